// Comic materials on the real window: Layer > Material > Add Panel Material frames the page, a
// drag of the divide tool cuts the frame, Divide makes a 2 x 3 grid, the operation tool moves a
// frame (a click records nothing), and a save and reopen keeps every material and pixel. The
// operation tool's toolbar under the current material raises, lowers, deletes, turns bitmaps
// and opens the frame's properties; handles stretch.
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <cmath>

#include "app/form/main_window_form.h"
#include "app/window/option_bars.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/tool_options.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image_ops.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_material.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/widgets/widget_color_picker.h"

namespace documents_test {
namespace material_window_test {

class MaterialWindow : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        DialogFileChooser::set(nullptr);
        DocumentWindowTest::TearDown();
    }
    const neet::CMangaLayerOverlay& Materials(WidgetCanvas* canvas) {
        neet::CMangaEngine* doc = canvas->engine();
        return doc->GetLayer(doc->GetLayers()->GetCurrent())->GetOverlay();
    }
    // The centre of toolbar button b where the view last drew it.
    QPointF Button(WidgetCanvas* canvas, int b) {
        const neet::TRect bar = canvas->view()->GetPainter()->materialToolbar;
        return QPointF(bar.x + neet::kMaterialButtonSize * b + neet::kMaterialButtonSize / 2,
                       bar.y + neet::kMaterialButtonSize / 2);
    }
    int InkOnRow(WidgetCanvas* canvas, int y) {
        int n = 0;
        for (int x = 0; x < Materials(canvas).GetWidth(); ++x)
            n += Materials(canvas).GetImage().GetPixel(x, y) != 0;
        return n;
    }
    void AddPanel(int width) {
        script->push([width](QWidget* modal) {
            auto* dialog = qobject_cast<DialogMaterialKoma*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setValue(width);
            dialog->accept();
        });
        Trigger(window->form()->action_LayerAddKoma);
    }
    QueuedOpenChooser chooser;
};

TEST_F(MaterialWindow, PanelsAreAddedCutDividedMovedAndSaved) {
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_NE(canvas, nullptr);
    // The gaps as the divide tool's bar sets them: the bar's values reach the tool options, so
    // values earlier tests left in the bar would otherwise come back.
    const OptionDivideBar& bar = window->optionBars().divide;
    bar.kerningUnit->setCurrentIndex(0);
    bar.kerning->setValue(4);
    bar.leadingUnit->setCurrentIndex(0);
    bar.leading->setValue(8);
    neet::CMangaManager::Instance().GetBrushManager()->divideX = 4;
    neet::CMangaManager::Instance().GetBrushManager()->divideUnitX = 0;
    neet::CMangaManager::Instance().GetBrushManager()->divideY = 8;
    neet::CMangaManager::Instance().GetBrushManager()->divideUnitY = 0;

    // Add Panel Material: a frame a thirtieth of the width inside the page, 4 pixels wide.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMaterialKoma*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setValue(4);
        dialog->accept();
    });
    Trigger(window->form()->action_LayerAddKoma);
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(Materials(canvas).GetCount(), 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Add Material (Koma)");
    const neet::CMaterialItem& frame = Materials(canvas).GetItem(0)->geometry;
    EXPECT_EQ(frame.x0, 13);
    EXPECT_EQ(frame.x1, 387);
    EXPECT_EQ(frame.frameWidth, 4);
    EXPECT_EQ(window->lastKomaLineWidth(), 4);

    // The divide tool is chosen; a vertical drag across the frame cuts it with a 4-pixel gap.
    const size_t stepsBefore = HistorySteps(canvas).size();
    Stroke(canvas, QPointF(200, 4), QPointF(200, 296), 6);
    ASSERT_EQ(Materials(canvas).GetCount(), 2);
    EXPECT_EQ(HistorySteps(canvas).size(), stepsBefore + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Div Frame (Material)");
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.x1, 198);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.x0, 202);
    // A drag that ends inside a frame cuts nothing.
    Stroke(canvas, QPointF(100, 4), QPointF(100, 150), 4);
    EXPECT_EQ(Materials(canvas).GetCount(), 2);

    // Divide 2 x 3 of the current (right) frame.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMaterialDivide*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->horizontalSpin()->setValue(2);
        dialog->verticalSpin()->setValue(3);
        dialog->accept();
    });
    Trigger(window->form()->action_LayerMaterialDivide);
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(Materials(canvas).GetCount(), 7);
    EXPECT_EQ(NewestStepLabel(canvas), "Div Frame (Vector)");
    // 1 x 1 does nothing.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMaterialDivide*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->horizontalSpin()->setValue(1);
        dialog->verticalSpin()->setValue(1);
        dialog->accept();
    });
    Trigger(window->form()->action_LayerMaterialDivide);
    EXPECT_EQ(Materials(canvas).GetCount(), 7);

    // The operation tool: a click on the left frame picks it and records nothing; a drag moves it.
    Trigger(window->form()->action_ToolOp);
    const size_t beforeClick = HistorySteps(canvas).size();
    Stroke(canvas, QPointF(100, 150), QPointF(100, 150), 1);
    EXPECT_EQ(HistorySteps(canvas).size(), beforeClick);
    EXPECT_EQ(Materials(canvas).GetCurrent(), 0);
    Stroke(canvas, QPointF(100, 150), QPointF(110, 165), 5);
    EXPECT_EQ(HistorySteps(canvas).size(), beforeClick + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Move Material");
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.x0, 23);
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.y0, 28);
    // Undo puts it back; redo moves it again.
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.x0, 13);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.x0, 23);

    // Saved and opened again: the same materials and pixels.
    const QString path = TempPath("panels.mdp");
    neet::MDPSaveOptions save;
    ASSERT_TRUE(neet::SaveMDP(*canvas->engine(), path.toStdWString(), save));
    const TDocumentCopy saved = CopyDocument(canvas);
    const neet::CImageTile<neet::CImage32, 128>& drawn = Materials(canvas).GetImage();
    std::vector<uint32_t> drawnPixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) drawnPixels.push_back(drawn.GetPixel(x, y));
    std::vector<neet::CMaterialItem> kept;
    for (int i = 0; i < Materials(canvas).GetCount(); ++i)
        kept.push_back(Materials(canvas).GetItem(i)->geometry);
    CloseAll();
    chooser.answers << path;
    Trigger(window->form()->action_FileOpen);
    Settle();
    ASSERT_FALSE(window->canvasList().empty());
    WidgetCanvas* again = window->canvasList().back();
    EXPECT_TRUE(script->texts.isEmpty()) << script->texts.join("|").toStdString();
    ASSERT_EQ(Materials(again).GetCount(), int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        const neet::CMaterialItem& g = Materials(again).GetItem(int(i))->geometry;
        EXPECT_EQ(g.x0, kept[i].x0) << i;
        EXPECT_EQ(g.y1, kept[i].y1) << i;
        EXPECT_EQ(g.frameWidth, kept[i].frameWidth) << i;
    }
    const TDocumentCopy reopened = CopyDocument(again);
    EXPECT_EQ(reopened.pixels, saved.pixels);
    std::vector<uint32_t> reopenedPixels;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            reopenedPixels.push_back(Materials(again).GetImage().GetPixel(x, y));
    EXPECT_EQ(reopenedPixels, drawnPixels);
    EXPECT_EQ(drawnPixels[size_t(28 * 400 + 23)], 0xff000000u);
}

// The Layer menu's material entries as a user finds them: Property for any frame, Divide for a
// rectangular one, Rasterize while the layer holds materials.
TEST_F(MaterialWindow, TheMaterialEntriesFollowTheCurrentFrame) {
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& f = *window->form();
    struct TEntries {
        bool property, divide, rasterize;
    };
    auto shown = [&] {
        f.menu_Layer->popup(window->mapToGlobal(QPoint(20, 20)));
        const TEntries e{f.action_LayerMaterialProperty->isEnabled(),
                         f.action_LayerMaterialDivide->isEnabled(),
                         f.action_LayerRasterizeMaterial->isEnabled()};
        f.menu_Layer->close();
        Settle();
        return e;
    };
    TEntries e = shown();
    EXPECT_FALSE(e.property);
    EXPECT_FALSE(e.divide);
    EXPECT_FALSE(e.rasterize);

    AddPanel(4);
    ASSERT_EQ(Materials(canvas).GetCount(), 1);
    ASSERT_EQ(Materials(canvas).GetCurrentItem()->kind, neet::kMaterialFrameRect);
    e = shown();
    EXPECT_TRUE(e.property);
    EXPECT_TRUE(e.divide);
    EXPECT_TRUE(e.rasterize);

    // A slanted cut leaves four-cornered frames that are no longer rectangles.
    Stroke(canvas, QPointF(150, 4), QPointF(250, 296), 6);
    ASSERT_EQ(Materials(canvas).GetCount(), 2);
    ASSERT_EQ(Materials(canvas).GetCurrentItem()->kind, neet::kMaterialFramePoly);
    e = shown();
    EXPECT_TRUE(e.property);
    EXPECT_FALSE(e.divide);
    EXPECT_TRUE(e.rasterize);

    // A locked layer still shows its frames' entries, but takes no new panel.
    Trigger(f.action_LayerLock);
    e = shown();
    EXPECT_TRUE(e.property);
    EXPECT_FALSE(f.action_LayerAddKoma->isEnabled());
}

TEST_F(MaterialWindow, TheToolbarRaisesLowersDeletesAndEditsAFrame) {
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_NE(canvas, nullptr);
    AddPanel(4);
    AddPanel(6);
    ASSERT_EQ(Materials(canvas).GetCount(), 2);
    Trigger(window->form()->action_ToolOp);
    Settle();
    ASSERT_GT(canvas->view()->GetPainter()->materialToolbar.w, 0);
    EXPECT_EQ(Materials(canvas).GetCurrent(), 1);
    auto click = [&](int b) {
        const QPointF at = Button(canvas, b);
        Stroke(canvas, at, at, 1);
    };

    // Up on the top material and rotate on a frame record nothing.
    size_t steps = HistorySteps(canvas).size();
    click(neet::kMaterialButtonUp);
    click(neet::kMaterialButtonRotate);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_EQ(Materials(canvas).GetCurrent(), 1);

    click(neet::kMaterialButtonDown);
    EXPECT_EQ(NewestStepLabel(canvas), "Lower");
    EXPECT_EQ(Materials(canvas).GetCurrent(), 0);
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.frameWidth, 6);
    steps = HistorySteps(canvas).size();
    click(neet::kMaterialButtonDown);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    click(neet::kMaterialButtonUp);
    EXPECT_EQ(NewestStepLabel(canvas), "Upper");
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.frameWidth, 6);

    // The properties button opens the frame's dialog; OK is one step, undone exactly. A press in
    // its picker writes the current layer's colour at once, and the step takes that back too.
    neet::CMangaLayer* layer =
        canvas->engine()->GetLayer(canvas->engine()->GetLayers()->GetCurrent());
    const uint32_t layerColour = layer->GetColor();
    steps = HistorySteps(canvas).size();
    const int rowBefore = InkOnRow(canvas, 150);
    bool shown = false;
    uint32_t picked = 0;
    auto pick = [layer](DialogMaterialProp* dialog) {
        QWidget* picker = dialog->picker();
        QTest::mousePress(picker, Qt::LeftButton, {},
                          QPoint(picker->width() / 2, picker->height() / 2));
        EXPECT_EQ(layer->GetColor(), dialog->color());
        QTest::mouseRelease(picker, Qt::LeftButton, {},
                            QPoint(picker->width() / 2, picker->height() / 2));
        EXPECT_EQ(layer->GetColor(), dialog->color());
        return dialog->color();
    };
    script->push([&shown, &picked, &pick](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMaterialProp*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->lineWidth(), 6);
        EXPECT_EQ(dialog->color(), 0xff000000u);
        dialog->widthSpinBox()->setValue(9);
        picked = pick(dialog);
        dialog->accept();
    });
    click(neet::kMaterialButtonProperty);
    Settle();
    EXPECT_TRUE(shown);
    EXPECT_NE(picked, layerColour);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.frameWidth, 9);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.colour, picked);
    EXPECT_EQ(layer->GetColor(), picked);
    // The wider band covers three more pixels of the row on each side.
    EXPECT_EQ(InkOnRow(canvas, 150), rowBefore + 6);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.frameWidth, 6);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.colour, 0xff000000u);
    EXPECT_EQ(layer->GetColor(), layerColour);
    EXPECT_EQ(InkOnRow(canvas, 150), rowBefore);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.frameWidth, 9);
    EXPECT_EQ(layer->GetColor(), picked);
    // Layer > Material > Property, cancelled: nothing, the layer's colour put back.
    steps = HistorySteps(canvas).size();
    script->push([picked](QWidget* modal) {
        auto* dialog = qobject_cast<DialogMaterialProp*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->widthSpinBox()->setValue(50);
        QWidget* picker = dialog->picker();
        QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_NE(dialog->color(), picked);
        dialog->reject();
    });
    Trigger(window->form()->action_LayerMaterialProperty);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.frameWidth, 9);
    EXPECT_EQ(layer->GetColor(), picked);

    // The right-middle handle stretches the frame's right edge.
    const neet::CMaterialItem before = Materials(canvas).GetItem(1)->geometry;
    const QPointF handle(before.x1, (before.y0 + before.y1) / 2);
    Stroke(canvas, handle, handle + QPointF(-20, 0), 4);
    EXPECT_EQ(NewestStepLabel(canvas), "Stretch Material");
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.x1, before.x1 - 20);
    EXPECT_EQ(Materials(canvas).GetItem(1)->geometry.x0, before.x0);

    // Delete takes the current material away; undo brings it back.
    click(neet::kMaterialButtonDelete);
    EXPECT_EQ(NewestStepLabel(canvas), "Delete Material");
    EXPECT_EQ(Materials(canvas).GetCount(), 1);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(Materials(canvas).GetCount(), 2);
}

TEST_F(MaterialWindow, TheRotateButtonTurnsABitmapAboutItsCentre) {
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* doc = canvas->engine();
    // A placed picture, as a document read from a file brings it.
    neet::CImage32 picture(40, 20);
    neet::FillRect(picture, 0, 0, 40, 20, 0xff3080c0u);
    neet::CMaterialItem placed;
    placed.SetPlacement(200, 100, 1, 1, 0);
    neet::CMangaLayerOverlay& overlay = doc->GetLayer(doc->GetLayers()->GetCurrent())->GetOverlay();
    ASSERT_TRUE(overlay.AddBitmap(picture, placed, true));
    Trigger(window->form()->action_ToolOp);
    canvas->view()->UpdateAll();
    Settle();
    ASSERT_GT(canvas->view()->GetPainter()->materialToolbar.w, 0);

    // Properties do not apply to bitmaps: no dialog.
    const QPointF property = Button(canvas, neet::kMaterialButtonProperty);
    Stroke(canvas, property, property, 1);
    Settle();
    EXPECT_EQ(script->unanswered, 0);

    const size_t steps = HistorySteps(canvas).size();
    const QPointF from = Button(canvas, neet::kMaterialButtonRotate);
    const QPointF to(260, 100);
    Stroke(canvas, from, to, 6);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Rot Material");
    const double expected =
        std::atan2(to.y() - 100, to.x() - 200) - std::atan2(from.y() - 100, from.x() - 200);
    EXPECT_NEAR(overlay.GetItem(0)->geometry.rot, expected, 1e-9);
    EXPECT_EQ(overlay.GetItem(0)->geometry.x, 200);
    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(overlay.GetItem(0)->geometry.rot, 0.0);
    Trigger(window->form()->action_EditRedo);
    EXPECT_NEAR(overlay.GetItem(0)->geometry.rot, expected, 1e-9);
}

TEST_F(MaterialWindow, FramesTurnWithTheCanvas) {
    WidgetCanvas* canvas = NewDocument(400, 300, 350);
    ASSERT_NE(canvas, nullptr);
    AddPanel(4);
    ASSERT_EQ(Materials(canvas).GetCount(), 1);
    const neet::CMaterialItem before = Materials(canvas).GetItem(0)->geometry;
    ASSERT_EQ(before.x0, 13);
    ASSERT_EQ(before.x1, 387);
    // A clockwise quarter turn takes (x, y) to (300 - y, x): the frame stands upright.
    Trigger(window->form()->action_EditRotateRight);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(NewestStepLabel(canvas), "Rotate (Right)");
    const neet::CMaterialItem& turned = Materials(canvas).GetItem(0)->geometry;
    EXPECT_EQ(turned.x0, 13);
    EXPECT_EQ(turned.y0, 13);
    EXPECT_EQ(turned.x1, 287);
    EXPECT_EQ(turned.y1, 387);
    EXPECT_EQ(Materials(canvas).GetWidth(), 300);
    EXPECT_EQ(Materials(canvas).GetHeight(), 400);
    // The band is drawn where the frame now is.
    EXPECT_NE(Materials(canvas).GetImage().GetPixel(14, 200), 0u);
    Trigger(window->form()->action_EditUndo);
    const neet::CMaterialItem& back = Materials(canvas).GetItem(0)->geometry;
    EXPECT_EQ(back.x0, before.x0);
    EXPECT_EQ(back.y0, before.y0);
    EXPECT_EQ(back.x1, before.x1);
    EXPECT_EQ(back.y1, before.y1);
    EXPECT_EQ(Materials(canvas).GetWidth(), 400);
    Trigger(window->form()->action_EditRedo);
    EXPECT_EQ(Materials(canvas).GetItem(0)->geometry.y1, 387);
}

}  // namespace material_window_test
}  // namespace documents_test
