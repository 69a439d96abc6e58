/*
 * Lets the filter window tests drive a dialog from its menu entry and judge the result by numbers
 * instead of by eye. Pixels of the view's cache copies or of the active layer are folded into
 * sums, and document digests taken before and after show what changed. The fixture installs its
 * own clock, so a preview's pause passes when a test moves gFilterNow and sends a tick, not by
 * waiting. Dialog answers are queued on the script before the menu entry is triggered, because the
 * trigger runs the modal dialog and returns after it has closed.
 */
#include "tests/app/filters/filter_test_support.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QtTest/QTest>
#include <memory>

#include "app/diag/diagnostic_windows.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "text/messages/tool_text.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {

std::atomic<int64_t> gFilterNow{0};
std::atomic<int64_t> gFilterStep{0};

int64_t FilterTestClock() {
    // A still clock is only read: a reading on another thread that wrote back what it had read
    // could undo a step the test had just made.
    const int64_t step = gFilterStep.load();
    // fetch_add returns the old value, so the step is added again to give this reading its own new
    // time: from 100000 with step 150 the readings are 100150, then 100300.
    return step == 0 ? gFilterNow.load() : gFilterNow.fetch_add(step) + step;
}

namespace {

// The sum depends on pixel order and wraps modulo 2^64: from 1, pixels 2 and 3 give 33, then 1026.
// A null or empty image leaves the sum as it was.
template <class Image>
void Fold(uint64_t& sum, const Image* image) {
    if (!image) return;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) sum = sum * 31 + uint64_t(image->GetPixel(x, y));
}

void FoldEntry(uint64_t& sum, const neet::TViewLayerCacheEntry* e) {
    Fold(sum, e->image64.get());
    Fold(sum, e->image32.get());
    Fold(sum, e->image8.get());
    Fold(sum, e->image1.get());
}

}  // namespace

uint64_t CacheCopySum(WidgetCanvas* canvas) {
    const neet::CMangaViewLayerCache* cache = canvas->canvas()->GetView()->GetLayerCache();
    if (!cache->IsActive() || cache->GetCount() == 0) return 0;
    uint64_t sum = 0;
    FoldEntry(sum, cache->GetEntry(0));
    return sum;
}

uint64_t CacheCopiesSum(WidgetCanvas* canvas) {
    const neet::CMangaViewLayerCache* cache = canvas->canvas()->GetView()->GetLayerCache();
    if (!cache->IsActive() || cache->GetCount() == 0) return 0;
    // Starting at 1 lets zero pixels count too: from 0, a blank copy would fold to 0 and look like
    // no cache.
    uint64_t sum = 1;
    for (int i = 0; i < cache->GetCount(); ++i) {
        const neet::TViewLayerCacheEntry* e = cache->GetEntry(i);
        FoldEntry(sum, e);
        // Mixing in the index tells apart equal pixels that belong to different layers.
        sum = sum * 7 + uint64_t(e->layerIndex);
    }
    return sum;
}

// Needs an active layer, since the current item is used without a check.
uint64_t LayerSum(WidgetCanvas* canvas) {
    neet::CMangaLayer* l = canvas->engine()->layers.GetCurrentItem();
    uint64_t sum = 0;
    Fold(sum, &l->GetImage64());
    Fold(sum, &l->GetImage32());
    Fold(sum, &l->GetImage8());
    return sum;
}

// sendEvent runs the handler before it returns and does not take ownership, so the event can live
// on the stack.
void SendTick(QObject& receiver, int timerId) {
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&receiver, &event);
}

void Tick(DialogFilterFrame& dialog) {
    SendTick(dialog, dialog.previewTimer());
}

QStringList RowLabels(QWidget* dialog) {
    QStringList out;
    // A std::function, because the lambda has to call itself.
    std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            // Spacers and nested layouts have no widget, and the cast of null gives null. A label
            // inside a child widget's own layout is not reached, as the walk follows nested
            // layouts only.
            if (auto* l = qobject_cast<QLabel*>(item->widget())) out << l->text();
            walk(item->layout());
        }
    };
    walk(dialog->layout());
    return out;
}

QStringList ComboItems(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

void DragMiddleKnob(DialogFilterLevel& d, int toX) {
    WidgetLevelTrackbar* bar = d.inputBar();
    const int w = bar->model().rect().w;
    // The press aims at level 128 of 0 to 255, so the knob should still be at its middle value.
    // With a rect at x 10 and width 300 that is 150 + 10 = 160.
    const int from = int(128.0 / 255 * w) + bar->model().rect().x;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(from, bar->height() / 2));
    // A move has no button of its own; the held left button goes in the buttons state, which marks
    // it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, bar->height() / 2), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(toX, bar->height() / 2));
}

void DragMiddleKnobToQuarter(DialogFilterLevel& d) {
    const TrackbarModel& in = d.inputBar()->model();
    DragMiddleKnob(d, in.rect().x + in.rect().w / 4);
}

void FilterWindowTest::SetUp() {
    DocumentWindowTest::SetUp();
    // The clock is set before it is installed, so no reading through it sees the time or step a
    // previous test left.
    gFilterNow = 100000;
    gFilterStep = 0;
    neet::SetTimeSource(&FilterTestClock);
}

void FilterWindowTest::TearDown() {
    neet::SetTimeSource(nullptr);
    DocumentWindowTest::TearDown();
}

WidgetCanvas* FilterWindowTest::PaintedDocument(
    const FilterRows& rows, int width, int height,
    const std::function<void(neet::CMangaLayer&, int)>& paint) {
    WidgetCanvas* canvas = NewDocument(width, height, 72);
    if (!canvas) return nullptr;
    neet::CMangaEngine& e = *canvas->engine();
    // The new document's own layers go first, so that layer indexes match row indexes.
    e.layers.Clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        neet::CMangaLayer* l = neet::tree_fixture::AppendLayer(e, rows[i].kind);
        if (!l) return nullptr;
        paint(*l, int(i));
    }
    for (size_t i = 0; i < rows.size(); ++i) neet::tree_fixture::ApplyRow(e, int(i), rows[i]);
    neet::tree_fixture::FinishTree(e, rows);
    // Building must leave no steps behind, because the later checks count history steps from zero.
    canvas->canvas()->GetUndo()->ClearAll();
    canvas->canvas()->RebuildView();
    return canvas;
}

// The menus are updated first so that the visible and enabled checks see the current document.
// Afterwards no dialog may have lacked an answer and no queued answer may be left over.
void FilterWindowTest::TriggerAnswered(QAction* action) {
    window->updateFilterMenu();
    window->updateLayerMenu();
    ASSERT_TRUE(action->isVisible());
    ASSERT_TRUE(action->isEnabled());
    Trigger(action);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

bool FilterWindowTest::CacheActive(WidgetCanvas* canvas) const {
    return canvas->canvas()->GetView()->GetLayerCache()->IsActive();
}

// Requires an empty history, not merely an unchanged one, so it suits documents that start without
// steps.
void FilterWindowTest::ExpectUntouched(WidgetCanvas* canvas, const neet::TDocumentDigest& before) {
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

void FilterWindowTest::ExpectOneStepUndone(WidgetCanvas* canvas,
                                           const neet::TDocumentDigest& before,
                                           const std::string& label) {
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), label);
    // Without this check, a filter that did nothing to the pixels would also pass the comparison
    // after undo.
    EXPECT_FALSE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_FALSE(CacheActive(canvas));
    window->updateEditMenu();
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

void FilterWindowTest::ExpectPreviewThenCancelAndOk(WidgetCanvas* canvas,
                                                    QAction* MainWindowForm::*action,
                                                    const std::function<bool(QWidget*)>& change,
                                                    const std::string& label,
                                                    const std::function<void()>& forget) {
    const neet::TDocumentDigest before = DocDigest(canvas);
    // Cancel comes first: it must restore the document, so one digest serves both rounds and the
    // single step found at the end can only come from OK.
    for (bool ok : {false, true}) {
        forget();
        Open(action, [&](QWidget* m) {
            auto* d = dynamic_cast<DialogFilterFrame*>(m);
            ASSERT_NE(d, nullptr);
            const uint64_t shown = CacheCopiesSum(canvas);
            EXPECT_NE(shown, 0u);
            // True means the change waits for the pause: the copies must stay the same until the
            // clock has moved on and a tick arrives. False means it must already show.
            if (change(m)) {
                EXPECT_TRUE(d->isPreviewPending());
                EXPECT_EQ(CacheCopiesSum(canvas), shown);
                gFilterNow += 10000;
                Tick(*d);
                EXPECT_FALSE(d->isPreviewPending());
            }
            EXPECT_NE(CacheCopiesSum(canvas), shown);
            ExpectUntouched(canvas, before);
            if (ok)
                d->accept();
            else
                d->reject();
        });
        EXPECT_FALSE(CacheActive(canvas));
        if (!ok) ExpectUntouched(canvas, before);
    }
    ExpectOneStepUndone(canvas, before, label);
}

void FilterWindowTest::ExpectStopDuringApplyRollsBack(WidgetCanvas* canvas,
                                                      const TFilterStopCase& c) {
    const neet::TDocumentDigest before = DocDigest(canvas);
    // The launcher stays installed after this call, so it shares ownership of the flag and holds a
    // copy of make instead of referring to this frame or to the case.
    auto applied = std::make_shared<bool>(false);
    const auto make = c.make;
    window->setFilterLauncher(c.id, [this, make, applied](WidgetCanvas& w) {
        std::unique_ptr<DialogFilterFrame> d(make(w.window()));
        neet::BeforeFilter(*w.canvas());
        if (d->exec() != 1) return;
        *applied = true;
        // Each clock reading now adds 150, so the apply seems to take long however fast it runs.
        gFilterStep = 150;
        // Posted, not sent: the key waits in the queue until events are processed during the
        // apply. The queue owns the event, hence the new.
        QCoreApplication::postEvent(
            window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        d->apply();
        gFilterStep = 0;
    });
    const auto change = c.change;
    script->push([change](QWidget* m) {
        if (change) change(m);
        static_cast<QDialog*>(m)->accept();
    });
    window->updateFilterMenu();
    Trigger(window->form()->*c.action);
    // Tells a stopped apply from one that never began, which would leave the document unchanged as
    // well.
    EXPECT_TRUE(*applied);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_FALSE(window->central()->processing()->isBusy());
}

void FilterWindowTest::ExpectApplyWithoutItsStep(WidgetCanvas* canvas,
                                                 QAction* MainWindowForm::*action, bool warns) {
    const neet::TDocumentDigest before = DocDigest(canvas);
    const bool withoutStep = ApplyWithoutItsStep(canvas, before, [&] {
        // The failure is armed inside the answer, once the dialog is open, so that building the
        // dialog cannot use it up.
        script->push([](QWidget* m) {
            // The history step's first allocation fails.
            neet::ArmAllocationFailure(1);
            static_cast<QDialog*>(m)->accept();
        });
        if (warns) script->button(QMessageBox::Ok);
        window->updateFilterMenu();
        Trigger(window->form()->*action);
    });
    ASSERT_TRUE(withoutStep);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
    if (warns) {
        ASSERT_EQ(script->texts.size(), 1);
        EXPECT_EQ(script->texts.back(), uiTextTool(kToolTextProcessFailed));
    } else {
        EXPECT_TRUE(script->texts.isEmpty());
    }
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_FALSE(window->central()->processing()->isBusy());
}

// Cuts off as many characters as `before` had, which relies on the log only growing: "ab" then
// "abcd" gives "cd".
QString FilterWindowTest::NewLog(const QString& before) const {
    return window->benchmarkWindow()->text().mid(before.size());
}

void FilterWindowTest::ExpectTimingLineOfOk(QAction* MainWindowForm::*action, const char* line) {
    // Taken before the run, so that an equal line from an earlier filter does not count.
    const QString log = window->benchmarkWindow()->text();
    Open(action, [](QWidget* m) { static_cast<QDialog*>(m)->accept(); });
    EXPECT_TRUE(NewLog(log).contains(line)) << line;
}

}  // namespace documents_test
