// Comic manuscripts in the real window: File > New on the comic tab with "Yonkoma (Title)",
// View > Comic Guide Settings (OK one "Change ComicGuide" step that Undo takes back, Cancel
// none), the snap ruler placed on the canvas, and rectangle selection of layers and shapes with
// the Operation tool.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/material/layer_overlay.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/comic/dialog_comic_guide.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_new_image.h"

namespace documents_test {
namespace {

// Drives a real main window through its actions, mouse and keys, then checks the engine state
// behind it. A dialog is answered by a lambda queued on the script before the action that opens it
// is triggered, so the queueing must come first; the script's counters then tell whether the
// lambda ran and whether some other dialog went unanswered. Document results are read from the
// canvas's engine and from its history steps. Ruler results are read from the snap state of the
// shared manager, which is not tied to one canvas.
class ComicPagesWindowTest : public DocumentWindowTest {
protected:
    // The base set-up has to run first, as it provides the window used here. The key presses in
    // the tests are sent to this window, so it must be active; a failed assertion in SetUp keeps
    // the test body from running.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1200, 800);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    // File > New on the comic tab with the template entry and resolution; OK.
    WidgetCanvas* NewComic(int entry, const char* dpi) {
        const size_t before = window->canvasList().size();
        // An ASSERT in this lambda leaves only the lambda, not the test, so the checks after the
        // trigger are still reached when the wrong dialog appears.
        script->push([entry, dpi](QWidget* modal) {
            auto* dialog = qobject_cast<DialogNew*>(modal);
            ASSERT_NE(dialog, nullptr) << "the New dialog was expected";
            QTabWidget* tabs = dialog->tabWidget();
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(1).center());
            // Confirms that the click really changed the tab before the comic fields are filled
            // in; accepting on the other tab would make an ordinary image.
            ASSERT_EQ(dialog->currentTab(), 1);
            WidgetNewComic* tab = dialog->comicTab();
            // The text is set as if typed, so resolutions that the list does not offer can be
            // tried as well.
            tab->dpiBox()->setEditText(QString::fromLatin1(dpi));
            tab->templateBox()->setCurrentIndex(entry);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        Trigger(window->form()->action_FileNew);
        EXPECT_EQ(script->remaining(), 0);
        // Without this count, a dialog that created nothing could go unnoticed, because the
        // current canvas would then be an earlier document. The check does not stop the test, so
        // callers still test the returned pointer.
        EXPECT_EQ(window->canvasList().size(), before + 1);
        return window->currentCanvas();
    }
    // Returns a reference to the manager's own state: what a test writes reaches the window, and
    // later changes by the window show through the same reference.
    neet::CMangaSnapState& Snap() { return *neet::CMangaManager::Instance().GetSnapState(); }
};

TEST_F(ComicPagesWindowTest, NewYonkomaTitlePageHasItsGuideAndPanelLayer) {
    WidgetCanvas* canvas = NewComic(kComicTemplateYonkomaTitle, "300");
    ASSERT_NE(canvas, nullptr);
    const neet::CMangaEngine* e = canvas->engine();
    // B4 with 5 mm bleed at 300 dpi: 3035.43 + 118.11 by 4299.21 + 118.11.
    EXPECT_EQ(e->GetWidth(), 3154);
    // Paper and bleed are summed before rounding: 3153.54 gives 3154, whereas rounding the two
    // parts first would give 3035 + 118 = 3153. The height, 4417.32, rounds down.
    EXPECT_EQ(e->GetHeight(), 4417);
    EXPECT_EQ(e->GetDpi(), 300);
    const neet::CMangaComicGuide& g = e->comicGuide;
    EXPECT_TRUE(g.defined);
    EXPECT_TRUE(g.visible);
    // The guide keeps centimetres: 25.7 is the page width and the 0.5 below is the 5 mm bleed.
    EXPECT_DOUBLE_EQ(g.outerWidth, 25.7);
    EXPECT_DOUBLE_EQ(g.innerHeight, 30.0);
    EXPECT_DOUBLE_EQ(g.bleed, 0.5);
    EXPECT_FALSE(g.spread);
    ASSERT_EQ(e->GetLayers()->GetCount(), 2);
    EXPECT_EQ(e->GetLayer(0)->GetName(), L"Panels");
    // Ten frames, each put in front of the ones before: the right column's last panel first.
    const neet::CMangaLayerOverlay& panels = e->GetLayer(0)->GetOverlay();
    ASSERT_EQ(panels.GetCount(), 10);
    // The inner frame in pixels, from centimetres: about 2503.94 by 3543.31. Centred on the page,
    // its top left corner falls near (325.03, 436.85), which is what the frame helper is given.
    const double iw = 21.2 * 300 / 2.54, ih = 30.0 * 300 / 2.54;
    const QVector<QRectF> frames =
        yonkomaFrames(kComicTemplateYonkomaTitle, 3154 / 2.0 - iw / 2, 4417 / 2.0 - ih / 2, iw, ih);
    // Item 0 is the frontmost, so the list runs backwards against the helper's order: item 0 is
    // frame 9 and item 9 is frame 0. Positions are cut to whole pixels, not rounded.
    for (int i = 0; i < 10; ++i) {
        const neet::TRect r = panels.GetItem(i)->geometry.GetRect();
        EXPECT_EQ(r.x, int(frames[9 - i].left())) << i;
        EXPECT_EQ(r.y, int(frames[9 - i].top())) << i;
    }
    EXPECT_FALSE(e->GetLayer(1)->GetOverlay().HasItems());
    // The frames are drawn into the panel layer's material image.
    EXPECT_NE(
        panels.GetImage().GetPixel(int(frames[0].left()) + 2, int(frames[0].center().y())) >> 24,
        0u);
    // The layer without frames is the current one, so work on the new page does not start on the
    // panels.
    EXPECT_EQ(e->GetLayers()->GetCurrent(), 1);
    EXPECT_TRUE(window->form()->action_ViewComicSettings->isEnabled());
    EXPECT_TRUE(window->form()->action_ViewComicShow->isChecked());
    // The tab's values are remembered for the next opening.
    QSettings* config = window->config();
    EXPECT_EQ(config->value("newDialog/comicTemplate2").toInt(), kComicTemplateYonkomaTitle);
    EXPECT_EQ(config->value("newDialog/comicDpi").toString(), "300");
    EXPECT_EQ(config->value("newDialog/tabIndex").toInt(), 1);
    // The second opening is only looked at and rejected; its values can come only from what the
    // first OK stored.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogNew*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentTab(), 1);
        EXPECT_EQ(dialog->comicTab()->templateBox()->currentIndex(), kComicTemplateYonkomaTitle);
        EXPECT_TRUE(dialog->comicTab()->frameWidthBox()->isEnabled());
        EXPECT_EQ(dialog->comicTab()->captionLabel()->text(), "1.35 mm");
        dialog->reject();
    });
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(ComicPagesWindowTest, APlainComicPageAndOneBeyondTheCap) {
    WidgetCanvas* canvas = NewComic(kComicTemplateA4, "600");
    ASSERT_NE(canvas, nullptr);
    // 21 cm plus twice 5 mm is 22 cm, at 600 dpi 5196.85, so 5197; the height is 30.7 cm, 7251.97,
    // so 7252.
    EXPECT_EQ(canvas->engine()->GetWidth(), 5197);
    EXPECT_EQ(canvas->engine()->GetHeight(), 7252);
    // This template brings no panels, so there is no second layer for them.
    EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), 1);
    // A resolution far too fine: each side held to 20000, the document at most 2400 dpi.
    WidgetCanvas* huge = NewComic(kComicTemplateB4, "2000000000");
    ASSERT_NE(huge, nullptr);
    // Even at the capped 2400 dpi the page would be about 25228 by 35339 pixels, so both sides
    // meet the 20000 limit and the page loses its proportions.
    EXPECT_EQ(huge->engine()->GetWidth(), 20000);
    EXPECT_EQ(huge->engine()->GetHeight(), 20000);
    EXPECT_EQ(huge->engine()->GetDpi(), 2400);
}

TEST_F(ComicPagesWindowTest, ComicGuideSettingsOkIsOneStepAndCancelNone) {
    WidgetCanvas* canvas = NewDocument(4299, 6071, 600, false);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_FALSE(e->comicGuide.defined);
    QAction* settings = window->form()->action_ViewComicSettings;
    ASSERT_TRUE(settings->isEnabled());

    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogComicGuide*>(modal);
        ASSERT_NE(dialog, nullptr) << "the comic guide dialog was expected";
        EXPECT_EQ(dialog->sizeField(0)->text(), "17.6");
        dialog->reject();
    });
    Trigger(settings);
    // Cancel must leave neither a history step nor a guide, although the dialog had already filled
    // its fields with proposed values.
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_FALSE(e->comicGuide.defined);

    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogComicGuide*>(modal);
        ASSERT_NE(dialog, nullptr);
        QLineEdit* bleed = dialog->bleedField();
        // Selecting everything first makes the typed digit replace the old value instead of being
        // added to it.
        bleed->selectAll();
        QTest::keyClicks(bleed, "4");
        // The click goes near the left edge, onto the box itself, as the middle of a wide check
        // box can miss its clickable part. Spread is switched on before the spine width is typed.
        QTest::mouseClick(dialog->spreadBox(), Qt::LeftButton, {}, QPoint(4, 4));
        QLineEdit* spine = dialog->spineField();
        spine->selectAll();
        QTest::keyClicks(spine, "12");
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    Trigger(settings);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "Change ComicGuide");
    EXPECT_TRUE(e->comicGuide.defined);
    EXPECT_TRUE(e->comicGuide.visible);
    // The fields are in millimetres and the guide in centimetres: 4 becomes 0.4, and 12 becomes a
    // spine of 1.2. The outer width was not typed, so OK takes the 17.6 the dialog proposed.
    EXPECT_DOUBLE_EQ(e->comicGuide.bleed, 0.4);
    EXPECT_TRUE(e->comicGuide.spread);
    EXPECT_DOUBLE_EQ(e->comicGuide.spineWidth, 1.2);
    EXPECT_DOUBLE_EQ(e->comicGuide.outerWidth, 17.6);
    EXPECT_TRUE(window->form()->action_ViewComicShow->isEnabled());

    Trigger(window->form()->action_EditUndo);
    EXPECT_FALSE(e->comicGuide.defined);
    Trigger(window->form()->action_EditRedo);
    EXPECT_TRUE(e->comicGuide.defined);
    EXPECT_DOUBLE_EQ(e->comicGuide.bleed, 0.4);

    // With the guide: the dialog shows it, and Cancel keeps the one step.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogComicGuide*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->bleedField()->text(), "4");
        EXPECT_EQ(dialog->spineField()->text(), "12");
        EXPECT_TRUE(dialog->spineField()->isEnabled());
        dialog->reject();
    });
    Trigger(settings);
    // Still one step: undo and redo moved over it without adding any, and this Cancel added none.
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(ComicPagesWindowTest, ACurveRulerPlacedOnTheCanvasAndTheParallelRulerTurned) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    // With the brush active, a click that the ruler failed to take would paint, and the pixel
    // comparison below would show it.
    Trigger(window->toolActionBrush);
    const TDocumentCopy before = CopyDocument(canvas);
    neet::CMangaSnapState& s = Snap();
    // Resets the shared state in place, so points or a ruler left from earlier use cannot affect
    // the counts.
    s = neet::CMangaSnapState();
    Trigger(window->form()->action_SnapCurve);
    ASSERT_EQ(s.kind, neet::kSnapCurve);
    ASSERT_TRUE(s.editing);
    // A stroke that starts and ends at the same point acts as a click, and each one adds a point
    // to the curve.
    for (QPointF p : {QPointF(40, 40), QPointF(120, 40), QPointF(120, 120)})
        Stroke(canvas, p, p, 0);
    EXPECT_EQ(s.points.size(), 3u);
    Stroke(canvas, QPointF(43, 40), QPointF(43, 40), 0);  // 3 pixels from the first: closes
    EXPECT_TRUE(s.close);
    EXPECT_FALSE(s.editing);
    // The closing click is not stored as a fourth point; it ends the editing and the three points
    // are saved.
    EXPECT_EQ(s.savedPoints.size(), 3u);
    // No stroke was painted and no step recorded.
    const TDocumentCopy after = CopyDocument(canvas);
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_TRUE(HistorySteps(canvas).empty());

    // The parallel ruler follows the pointer while being set, in 15-degree steps with Ctrl.
    Trigger(window->form()->action_SnapParallel);
    Trigger(window->form()->action_SnapSettings);
    ASSERT_EQ(s.kind, neet::kSnapParallel);
    ASSERT_TRUE(s.editing);
    // The origin sits at the view's centre while the ruler is set.
    Settle();
    // Read only after settling, since the origin is moved to the view's centre; the pointer
    // positions below are offsets from it.
    const double ox = s.parallelX, oy = s.parallelY;
    QTest::keyPress(window.get(), Qt::Key_Control);
    // Chosen to tell the threshold apart from plain rounding: 7.97 degrees is past 7.5, so
    // rounding to the nearest 15 would give 15, not 0.
    const QPointF to(ox + 100, oy + 14);
    // A move with no button held: the ruler turns by hovering, and a click is what fixes it. Ctrl
    // is given in the event as well as pressed on the window.
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to.toPoint()), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(canvas, &move);
    Drain(canvas);
    QTest::keyRelease(window.get(), Qt::Key_Control);
    Settle();
    // atan(14 / 100) is 7.97 degrees: below 8, so it snaps to 0.
    EXPECT_NEAR(s.angle, 0.0, 1e-9);
    Stroke(canvas, QPointF(ox + 100, oy + 30), QPointF(ox + 100, oy + 30), 0);
    EXPECT_FALSE(s.editing);
    // Without Ctrl the angle is taken as it is, in radians: about 0.2915, or 16.7 degrees.
    EXPECT_NEAR(s.angle, std::atan2(30.0, 100.0), 1e-9);
    EXPECT_TRUE(HistorySteps(canvas).empty());
    Trigger(window->form()->action_SnapOff);
}

TEST_F(ComicPagesWindowTest, RectangleSelectionOfLayersAndShapes) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    int32_t a = -1, b = -1;
    // The call writes the new layer's index into its first argument, and the checks below compare
    // against these indices.
    e->AddLayer(&a, false, false)->GetImage32().FillRect(20, 20, 10, 10, 0xff203040u);
    e->AddLayer(&b, false, false)->GetImage32().FillRect(200, 120, 10, 10, 0xff203040u);
    e->SetActiveLayer(0);
    Trigger(window->toolActionOperation);
    QTest::mouseClick(window->optionBars().path.layers, Qt::LeftButton);
    Settle();
    Stroke(canvas, QPointF(5, 5), QPointF(250, 180), 4);
    // The drag encloses both squares. Layer 0 was active but has nothing drawn in the rectangle,
    // so it is not in the result.
    EXPECT_EQ(e->GetLayers()->GetSelectedIndices(), (std::vector<int32_t>{a, b}));
    QTest::keyPress(window.get(), Qt::Key_Control);
    Stroke(canvas, QPointF(190, 110), QPointF(230, 150), 2);
    QTest::keyRelease(window.get(), Qt::Key_Control);
    Settle();
    // With Ctrl the rectangle takes layers out: it covers only the square at (200, 120), which was
    // already selected, so the first layer stays.
    EXPECT_EQ(e->GetLayers()->GetSelectedIndices(), (std::vector<int32_t>{a}));
    EXPECT_TRUE(HistorySteps(canvas).empty());

    // Shapes: the objects mode on a vector layer.
    int32_t v = -1;
    neet::CMangaLayer* vector = e->AddVectorLayer(&v, false, false);
    e->SetActiveLayer(v);
    // Two 40-pixel squares, spanning x 20 to 60 and 150 to 190, far enough apart for each drag to
    // enclose just one.
    for (int x : {20, 150}) {
        neet::CShapeObject* r = vector->GetVectorList().AddObject(nullptr);
        r->SetOwner(e);
        r->SetRect(x, 40, 40, 40);
    }
    QTest::mouseClick(window->optionBars().path.objects, Qt::LeftButton);
    Settle();
    neet::CShapeList& list = vector->GetVectorList().GetList();
    Stroke(canvas, QPointF(10, 30), QPointF(70, 90), 3);
    EXPECT_EQ(list.GetSelectedIndices(), (std::vector<int32_t>{0}));
    QTest::keyPress(window.get(), Qt::Key_Shift);
    Stroke(canvas, QPointF(140, 30), QPointF(200, 90), 3);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    Settle();
    // Shift adds to the selection, where the drag before it, without a key, set it.
    EXPECT_EQ(list.GetSelectedIndices(), (std::vector<int32_t>{0, 1}));
    // Empty canvas: the nearest shape.
    Stroke(canvas, QPointF(250, 150), QPointF(270, 170), 2);
    // The drag touches neither shape. From its start at (250, 150) the second shape is about 92
    // pixels away and the first about 202, so the second is taken and replaces the former
    // selection.
    EXPECT_EQ(list.GetSelectedIndices(), (std::vector<int32_t>{1}));
}

}  // namespace
}  // namespace documents_test
