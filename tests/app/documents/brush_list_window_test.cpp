// The brush list in the real main window's brush dock: the default sets of a first start, a row
// click that activates (signal, cursor brush of the view) and a stroke that paints exactly as the
// preset does, the same row again, next and previous at the ends, the opacity commands at their
// bounds, header clicks, drags past 65 % of a row, Space panning, the wheel, the eraser tool's
// list, search, and the Brush menu's states while search results are shown.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_brush_folder.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_top.h"

namespace documents_test {
namespace {

class BrushListWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QDockWidget* dock = window->dock(kDockBrush);
        ASSERT_NE(dock, nullptr);
        dock->show();
        // The size and opacity rows of the brush control keep their height in the same column:
        // a window of a common screen's size leaves the list room for the rows dragged across.
        window->resize(1600, 1000);
        window->resizeDocks({dock}, {500}, Qt::Vertical);
        neet::InstallKeyStateTracker();
        Settle();
        QObject::connect(List(), &WidgetBrushList::debugLine,
                         [this](const QString& line) { lines << line; });
    }

    WidgetBrushList* List() { return window->brushPanel()->list(); }
    neet::CBrushManager* Manager() { return neet::CMangaManager::Instance().GetBrushManager(); }
    // The middle of display row `row` of the list, scrolled to show it when it is out of sight.
    QPoint Row(int row) {
        const int h = List()->view().rowHeight();
        QScrollBar* bar = List()->scrollBar();
        if (row * h < bar->value() || (row + 1) * h > bar->value() + List()->height())
            bar->setValue(std::max(0, row * h - List()->height() / 2));
        return QPoint(30, row * h + h / 2 - bar->value());
    }
    void Click(int row) {
        QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(row));
        Settle();
    }
    void Key(int key, QEvent::Type type) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(List(), &event);
    }

    QStringList lines;
};

TEST_F(BrushListWindowTest, FirstStartShowsTheBuiltinsAndSevenErasers) {
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
    EXPECT_EQ(int(List()->brushes(WidgetBrushList::kModeEraser).size()),
              WidgetBrushList::kDefaultEraserCount);
    EXPECT_EQ(List()->listMode(), WidgetBrushList::kModeBrush);
    EXPECT_EQ(Manager()->GetCurrentBrush(), &List()->brushes(WidgetBrushList::kModeBrush)[0]);
    // The eraser tool shows and activates the eraser list; the brush tool goes back.
    window->setEraserTool();
    EXPECT_EQ(List()->listMode(), WidgetBrushList::kModeEraser);
    EXPECT_EQ(Manager()->GetCurrentBrush(), &List()->brushes(WidgetBrushList::kModeEraser)[0]);
    window->setBrushTool();
    EXPECT_EQ(Manager()->GetCurrentBrush(), &List()->brushes(WidgetBrushList::kModeBrush)[0]);
}

TEST_F(BrushListWindowTest, RowClickActivatesForTheCanvasAndTheSameRowChangesNothing) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    QSignalSpy activated(List(), &WidgetBrushList::brushActivated);
    Click(2);
    ASSERT_EQ(activated.count(), 1);
    neet::CBrushInfo* entry = &List()->brushes(WidgetBrushList::kModeBrush)[2];
    EXPECT_EQ(activated.at(0).at(0).value<neet::CBrushInfo*>(), entry);
    EXPECT_EQ(Manager()->GetCurrentBrush(), entry);
    EXPECT_EQ(canvas->view()->GetCurrentBrush(), entry);
    lines.clear();
    Click(2);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(lines.contains("Brush Not Changed"));
}

// A stroke after a row click is byte-equal to the same stroke with a fresh copy of the preset.
TEST_F(BrushListWindowTest, StrokeAfterARowClickPaintsAsThePreset) {
    for (int n : {0, 2, 6}) {
        WidgetCanvas* clicked = NewDocument(96, 64, 72);
        ASSERT_NE(clicked, nullptr);
        Click(n);
        ASSERT_EQ(Manager()->GetCurrentBrush(), &List()->brushes(WidgetBrushList::kModeBrush)[n]);
        const TDocumentCopy before = CopyDocument(clicked);
        Stroke(clicked, QPointF(10, 10), QPointF(80, 50), 12);
        const TDocumentCopy painted = CopyDocument(clicked);
        ASSERT_NE(painted.pixels, before.pixels) << n;

        WidgetCanvas* reference = NewDocument(96, 64, 72);
        ASSERT_NE(reference, nullptr);
        neet::CBrushInfo preset;
        ASSERT_TRUE(neet::MakePresetBrush(preset, n));
        Manager()->SetBrush(&preset);
        Manager()->tipCaches.LoadBrushImages(preset);
        Stroke(reference, QPointF(10, 10), QPointF(80, 50), 12);
        EXPECT_EQ(CopyDocument(reference).pixels, painted.pixels) << n;
        List()->activateCurrentBrush();
        Manager()->SetBrush(nullptr);
        List()->setCurrentIndex(0);
        CloseAll();
    }
}

TEST_F(BrushListWindowTest, NextAndPreviousFromTheMenuStopAtTheEnds) {
    MainWindowForm* f = window->form();
    const int last = neet::kPresetBrushCount - 1;
    Trigger(f->action_BrushPrev);
    EXPECT_EQ(List()->currentIndex(), 0);
    Trigger(f->action_BrushNext);
    EXPECT_EQ(List()->currentIndex(), 1);
    List()->setCurrentIndex(last);
    QSignalSpy activated(List(), &WidgetBrushList::brushActivated);
    Trigger(f->action_BrushNext);
    EXPECT_EQ(List()->currentIndex(), last);
    EXPECT_EQ(activated.count(), 0);
    Trigger(f->action_BrushPrev);
    EXPECT_EQ(List()->currentIndex(), last - 1);
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(BrushListWindowTest, OpacityCommandsStopAtOneAndZero) {
    MainWindowForm* f = window->form();
    neet::CBrushInfo* b = Manager()->GetCurrentBrush();
    QSignalSpy stepped(List(), &WidgetBrushList::brushOpacityStepped);
    b->alpha = 1.0;
    Trigger(f->action_BrushOpacityUp);
    EXPECT_EQ(b->alpha, 1.0);
    b->alpha = 0.03;
    Trigger(f->action_BrushOpacityDown);
    EXPECT_EQ(b->alpha, 0.0);
    Trigger(f->action_BrushOpacityUp);
    EXPECT_NEAR(b->alpha, 0.05, 1e-12);
    EXPECT_EQ(stepped.count(), 3);
}

TEST_F(BrushListWindowTest, HeaderClicksAndDropsOnAHeaderOrABrush) {
    auto& brushes = List()->brushes(WidgetBrushList::kModeBrush);
    List()->groups(WidgetBrushList::kModeBrush) = {{true, L"Inks"}};
    brushes[1].group = 0;
    List()->setCurrentIndex(0);
    List()->updateLayout();
    // Rows: Inks, brush 1, then brushes 0, 2, 3, ...
    Click(0);
    EXPECT_FALSE(List()->groups(WidgetBrushList::kModeBrush)[0].expanded);
    Click(0);
    EXPECT_TRUE(List()->groups(WidgetBrushList::kModeBrush)[0].expanded);
    // Drag brush 3 (row 4) onto the header: it joins the group.
    const int32_t moved = brushes[3].serial;
    const QPoint from = Row(4);
    QTest::mousePress(List(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, Row(0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List(), &move);
    QTest::mouseRelease(List(), Qt::LeftButton, Qt::NoModifier, Row(0));
    Settle();
    EXPECT_EQ(brushes[3].serial, moved);
    EXPECT_EQ(brushes[3].group, 0);
    // Drag brush 0 (row 3 now: Inks, 1, 3, 0, 2, 4) onto brush 4's row: it lands there and is
    // current.
    ASSERT_GE(List()->height(), 6 * List()->view().rowHeight());
    const int32_t source = brushes[0].serial;
    QTest::mousePress(List(), Qt::LeftButton, Qt::NoModifier, Row(3));
    QMouseEvent move2(QEvent::MouseMove, Row(5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List(), &move2);
    QTest::mouseRelease(List(), Qt::LeftButton, Qt::NoModifier, Row(5));
    Settle();
    EXPECT_EQ(brushes[4].serial, source);
    EXPECT_EQ(List()->currentIndex(), 4);
    EXPECT_EQ(Manager()->GetCurrentBrush(), &brushes[4]);
}

TEST_F(BrushListWindowTest, SpacePanAndWheelScrollTheList) {
    const int h = List()->view().rowHeight();
    QScrollBar* bar = List()->scrollBar();
    ASSERT_GT(bar->maximum(), 4 * h);
    bar->setValue(0);
    Key(Qt::Key_Space, QEvent::KeyPress);
    ASSERT_TRUE(neet::IsKeyDown(neet::kVkSpace));
    const int current = List()->currentIndex();
    QTest::mousePress(List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 3 * h));
    QMouseEvent move(QEvent::MouseMove, QPoint(30, h), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(List(), &move);
    QTest::mouseRelease(List(), Qt::LeftButton, Qt::NoModifier, QPoint(30, h));
    Key(Qt::Key_Space, QEvent::KeyRelease);
    EXPECT_EQ(bar->value(), 2 * h);
    EXPECT_EQ(List()->currentIndex(), current);
    EXPECT_TRUE(lines.contains(QString("ScrollPos Set: %1").arg(2 * h)));
    QWheelEvent wheel(QPointF(30, 30), List()->mapToGlobal(QPoint(30, 30)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(List(), &wheel);
    EXPECT_EQ(bar->value(), h);
}

TEST_F(BrushListWindowTest, SearchShowsFoundBrushesAndTheMenuCannotAddOrDelete) {
    WidgetBrushTop* top = window->brushPanel()->top();
    top->searchField()->setText("PENCIL");
    QTest::mouseClick(top->checkBox(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(List()->filtered(), 1);
    const auto& found = List()->shownBrushes();
    ASSERT_EQ(found.size(), 3u);
    for (const auto& b : found) EXPECT_EQ(b.name.find(L"Pencil"), 0u);
    EXPECT_EQ(Manager()->GetCurrentBrush(), &List()->brushes(WidgetBrushList::kModeBrush, 1)[0]);
    MainWindowForm* f = window->form();
    window->onBrushMenu();
    for (QAction* a : {f->action_BrushAdd, f->action_BrushAddGroup, f->action_BrushDuplicate,
                       f->action_BrushRemove, f->action_BrushImport})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    const size_t count = List()->brushes(WidgetBrushList::kModeBrush).size();
    window->onBrushAdd();
    window->onBrushRemove();
    EXPECT_EQ(List()->brushes(WidgetBrushList::kModeBrush).size(), count);
    QTest::mouseClick(top->checkBox(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(List()->filtered(), 0);
    window->onBrushMenu();
    EXPECT_TRUE(f->action_BrushAdd->isEnabled());
    EXPECT_TRUE(f->action_BrushRemove->isEnabled());
}

// The worker renders the thumbnails of the shown rows while the canvas thread paints strokes
// (the thread sanitizer's run checks the two share nothing unguarded).
TEST_F(BrushListWindowTest, ThumbnailsRebuildWhileTheCanvasThreadPaints) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    BrushListView& view = List()->view();
    ASSERT_EQ(view.style(), BrushListView::kStyleThumbnail);
    int64_t now = 1000000;
    view.setClock([&now] { return now; });
    view.clearThumbnailCache();
    List()->repaint();
    const int shown = view.requestCount();
    ASSERT_GT(shown, 2);
    now += BrushListView::kThumbStillMs;
    view.processThumbnailRequests();
    // Renders the window's own timer handed out before the clock was frozen may still be out.
    EXPECT_GE(view.pendingThumbnails(), shown);
    for (int i = 0; i < 4; ++i) Stroke(canvas, QPointF(5, 5 + 10 * i), QPointF(90, 10 + 10 * i), 8);
    // The window's own timers keep the event loop busy: poll, a millisecond at a time.
    for (int i = 0; i < 120000 && view.pendingThumbnails() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    EXPECT_EQ(view.pendingThumbnails(), 0);
    const auto& brushes = List()->brushes(WidgetBrushList::kModeBrush);
    for (int i = 0; i < shown; ++i)
        EXPECT_NE(view.thumbnail(brushes[size_t(i)].serial), nullptr) << i;
    view.setClock([] { return neet::GetTimeMs(); });
}

TEST_F(BrushListWindowTest, SimpleDisplayTogglesTheThumbnailStyle) {
    MainWindowForm* f = window->form();
    const int before = List()->listStyle();
    Trigger(f->action_BrushListSimple);
    EXPECT_NE(List()->listStyle(), before);
    Trigger(f->action_BrushListSimple);
    EXPECT_EQ(List()->listStyle(), before);
}

// A brush group added from the Brush menu and renamed from its header's context menu, both
// through the group dialog as a user fills it in.
TEST_F(BrushListWindowTest, AGroupIsAddedFromTheMenuAndRenamedFromItsHeader) {
    MainWindowForm* f = window->form();
    auto& groups = List()->groups(WidgetBrushList::kModeBrush);
    const size_t before = groups.size();
    QStringList offered;
    const auto answer = [this, &offered](const QString& name) {
        script->push([&offered, name](QWidget* modal) {
            auto* dialog = qobject_cast<DialogBrushFolder*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the group dialog was expected";
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            offered << dialog->nameField()->text();
            QTest::keyClicks(dialog->nameField(), name);
            QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    };
    answer("Inks");
    ASSERT_TRUE(ClickMenuEntry(f->menu_Brush, f->action_BrushAddGroup));
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(groups.size(), before + 1);
    EXPECT_EQ(groups.back().name, L"Inks");
    // The dialog offered "Untitled", selected, so the typed name replaced it.
    EXPECT_EQ(offered, QStringList{"Untitled"});

    // Right-click on the new group's header, then Name in its menu.
    const int group = int(groups.size()) - 1;
    int headerRow = -1;
    for (int row = 0; row < List()->view().rowCount() && headerRow < 0; ++row) {
        const QPoint at = Row(row);
        bool isGroup = false;
        if (List()->view().hitTest(at.x(), at.y(), isGroup) == group && isGroup) headerRow = row;
    }
    ASSERT_GE(headerRow, 0);
    List()->setMenusModal(false);
    // The pointer comes over the header first, as it does on its way to the click.
    QMouseEvent over(QEvent::MouseMove, Row(headerRow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(List(), &over);
    QTest::mouseClick(List(), Qt::RightButton, Qt::NoModifier, Row(headerRow));
    Settle();
    ASSERT_EQ(List()->groupUnderMenu(), group);
    QMenu* menu = nullptr;
    for (QWidget* w : List()->actionGroupName()->associatedWidgets())
        if (auto* m = qobject_cast<QMenu*>(w)) menu = m;
    ASSERT_NE(menu, nullptr);
    answer("Pencils");
    ASSERT_TRUE(ClickMenuEntry(menu, List()->actionGroupName()));
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(groups.size(), before + 1);
    EXPECT_EQ(groups.back().name, L"Pencils");
    EXPECT_EQ(offered, (QStringList{"Untitled", "Inks"}));
}

}  // namespace
}  // namespace documents_test
