// The layer list in the real main window's layer dock, driven with mouse, wheel and key events
// on an open document: visibility by click, drag, Shift and Alt; selection by Ctrl and Shift;
// selecting pixels from a thumbnail; drags into folders with their undo; scrolling by hand, by
// wheel and past the edges; double clicks; no document; queued strokes.
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/window/main_window_docks.h"
#include "app/window/refresh_flags.h"
#include "base/system/key_state.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/selection/selection.h"
#include "image/qt/screen_image.h"
#include "tests/app/documents/documents_support.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace documents_test {
namespace {

class LayerListWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QDockWidget* dock = window->dock(kDockLayer);
        ASSERT_NE(dock, nullptr);
        dock->show();
        // The size and opacity rows of the brush control keep their height in the same column:
        // a window of a common screen's size leaves the list room for the rows dragged across.
        window->resize(1600, 1000);
        window->resizeDocks({dock}, {600}, Qt::Vertical);
        neet::InstallKeyStateTracker();
        Settle();
    }

    WidgetLayerList* List() { return window->layerPanel()->list(); }
    neet::CMangaEngine* Doc() { return canvas->engine(); }
    neet::CMangaLayer* At(int i) { return Doc()->GetLayer(i); }

    // A document with L0, A, B inside the folder F, and T; rows from the top T, F, B, A, L0.
    // extra plain layers go on top of T.
    void OpenTree(int extra = 0) {
        canvas = NewDocument(64, 48, 72);
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine* doc = Doc();
        doc->GetLayer(0)->SetName(L"L0");
        auto append = [&](int32_t kind, const wchar_t* name) {
            int32_t index = -1;
            neet::CMangaLayer* l = doc->layers.Append(&index);
            EXPECT_TRUE(l->Init(kind, 64, 48, doc));
            l->SetId(doc->GetMaxLayerId() + 1);
            l->SetName(name);
            return l;
        };
        neet::CMangaLayer* a = append(neet::kLayer32bpp, L"A");
        neet::CMangaLayer* b = append(neet::kLayer32bpp, L"B");
        neet::CMangaLayer* f = append(neet::kLayerFolder, L"F");
        append(neet::kLayer32bpp, L"T");
        for (int i = 0; i < extra; ++i)
            append(neet::kLayer32bpp, (L"X" + std::to_wstring(i)).c_str());
        a->SetParentId(f->GetId());
        b->SetParentId(f->GetId());
        doc->RebuildParentIndices();
        for (int i = 0; i < doc->layers.GetCount(); ++i) doc->GetLayer(i)->RefreshAll(true);
        doc->SetActiveLayer(0);
        List()->updateScrollBar();
        Settle();
        ASSERT_GE(List()->height(), 5 * Row()) << "the dock leaves the list too short";
    }

    static int Row() { return LayerListView::rowHeight(); }
    // A point in the row (0 at the top) at x.
    static QPoint In(int row, int x, int dy = 20) { return QPoint(x, row * Row() + dy); }
    // The middle of the eye cell of the row, past its indent.
    QPoint Eye(int row) {
        if (!canvas) return In(row, 10);
        std::vector<neet::CMangaLayer*> layers;
        std::vector<int32_t> indices;
        Doc()->GetPanelLayers(layers, indices);
        const int position = int(indices.size()) - 1 - row - List()->scrollBar()->value() / Row();
        const int layer = List()->view().layerAtRow(&canvas->controller()->Frame(), position);
        return In(row, List()->view().indentOf(Doc(), layer) + LayerListView::iconSize() / 2);
    }
    static QPoint Name(int row) { return In(row, 150); }

    void Send(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : button;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, QPointF(at), List()->mapToGlobal(at), b, held, modifiers);
        QApplication::sendEvent(List(), &event);
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Send(QEvent::MouseMove, at, modifiers);
        Send(QEvent::MouseButtonPress, at, modifiers);
        Send(QEvent::MouseButtonRelease, at, modifiers);
    }
    void Drag(QPoint from, const std::vector<QPoint>& through) {
        Send(QEvent::MouseMove, from);
        Send(QEvent::MouseButtonPress, from);
        for (QPoint p : through) Send(QEvent::MouseMove, p);
        Send(QEvent::MouseButtonRelease, through.back());
    }
    void Undo() {
        canvas->undo();
        Settle();
    }

    std::vector<bool> Visible() {
        std::vector<bool> v;
        for (int i = 0; i < Doc()->layers.GetCount(); ++i) v.push_back(At(i)->GetVisible() != 0);
        return v;
    }
    // (id, parent id) bottom to top.
    std::vector<std::pair<int, int>> Tree() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < Doc()->layers.GetCount(); ++i)
            out.emplace_back(At(i)->GetId(), At(i)->GetParentId());
        return out;
    }
    std::vector<int32_t> Selected() { return Doc()->layers.GetSelectedIndices(); }

    WidgetCanvas* canvas = nullptr;
};

// Indices bottom to top: 0 L0, 1 A, 2 B, 3 F, 4 T. Rows: 0 T, 1 F, 2 B, 3 A, 4 L0.

TEST_F(LayerListWindowTest, EyeClickHidesOneStepAndUndoRestores) {
    OpenTree();
    const auto before = Visible();
    Click(Eye(3));
    EXPECT_FALSE(At(1)->GetVisible());
    auto expected = before;
    expected[1] = false;
    EXPECT_EQ(Visible(), expected);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Visible");
    Undo();
    EXPECT_EQ(Visible(), before);
}

// With the history switch off the change is made and nothing recorded.
TEST_F(LayerListWindowTest, EyeClickRecordsOnlyWhileTheSettingIsOn) {
    OpenTree();
    neet::CMangaSettings* settings = canvas->controller()->GetSettings();
    ASSERT_NE(settings, nullptr);
    settings->undoLayerVisible = false;
    Click(Eye(0));
    settings->undoLayerVisible = true;
    EXPECT_FALSE(At(4)->GetVisible());
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(LayerListWindowTest, EyeDragFlipsEachRowOnce) {
    OpenTree();
    At(2)->SetVisible(0);  // B hidden: the drag shows it
    // Down over F, B and A and back up over B: each flips once, to the opposite of its state.
    Drag(Eye(0), {Eye(1), Eye(2), Eye(3), Eye(2), Eye(1)});
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    Undo();
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true, false, true, true}));
}

TEST_F(LayerListWindowTest, ShiftEyeFlipsTheOthersAltEyeDoesNot) {
    OpenTree();
    Click(Eye(1), Qt::ShiftModifier);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false, true, false}));
    Click(Eye(1), Qt::AltModifier);
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
}

TEST_F(LayerListWindowTest, EyeOnOneOfSeveralSelectedHidesThemAll) {
    OpenTree();
    Click(Name(0), Qt::ControlModifier);  // T joins L0
    Click(Name(3), Qt::ControlModifier);  // and A
    ASSERT_EQ(Selected(), (std::vector<int32_t>{0, 1, 4}));
    Click(Eye(0));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true, true, false}));
}

TEST_F(LayerListWindowTest, CtrlAndShiftClicksSelect) {
    OpenTree();
    Click(Name(2), Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 2}));
    Click(Name(2), Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0}));
    Click(Name(0), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    Click(Name(3));  // a plain click on one of several: current on release, alone selected
    EXPECT_EQ(Doc()->layers.GetCurrent(), 1);
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(LayerListWindowTest, CtrlClickOnAThumbnailSelectsItsPixelsCtrlShiftAdds) {
    OpenTree();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) At(1)->GetImage32().SetPixel(x, y, 0xff000000u);  // A
    for (int y = 20; y < 25; ++y)
        for (int x = 30; x < 35; ++x) At(4)->GetImage32().SetPixel(x, y, 0xff000000u);  // T
    At(1)->RefreshAll(true);
    At(4)->RefreshAll(true);
    List()->update();
    Settle();
    List()->view().paintRows(nullptr, &canvas->controller()->Frame(), TLayerListKeys());
    const QPoint thumb(LayerListView::iconSize() * 2 + 4 + 20, 3 * Row() + 20);  // A's thumbnail
    Click(thumb, Qt::ControlModifier);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    neet::CMangaSelection* sel = Doc()->GetSelection(Doc()->currentSelection);
    EXPECT_EQ(sel->mask.GetPixel(5, 5), 255);
    EXPECT_EQ(sel->mask.GetPixel(32, 22), 0);
    const QPoint thumbT(LayerListView::iconSize() + 4 + 20, 20);
    Click(thumbT, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    EXPECT_EQ(sel->mask.GetPixel(5, 5), 255);
    EXPECT_EQ(sel->mask.GetPixel(32, 22), 255);
}

// Ctrl pressed and released on the canvas marks and unmarks the thumbnail under the pointer.
TEST_F(LayerListWindowTest, CanvasCtrlKeysFeedTheListsMark) {
    OpenTree();
    const QPoint thumbT(LayerListView::iconSize() + 4 + 20, 20);
    Send(QEvent::MouseMove, thumbT);
    EXPECT_EQ(List()->view().ctrlMark(), -1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    canvas->keyPress(&press);
    EXPECT_EQ(List()->view().ctrlMark(), 4);
    EXPECT_EQ(List()->view().ctrlMarkIsMask(), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    canvas->keyRelease(&release);
    EXPECT_EQ(List()->view().ctrlMark(), -1);
    Send(QEvent::MouseMove, Name(0));
    canvas->keyPress(&press);
    EXPECT_EQ(List()->view().ctrlMark(), -1);  // not on a thumbnail
    canvas->keyRelease(&release);
}

TEST_F(LayerListWindowTest, DragIntoAFolderIsOneStepUndoingOrderIdsAndParents) {
    OpenTree();
    const auto before = Tree();
    const int tId = At(4)->GetId();
    const int fId = At(3)->GetId();
    Drag(Name(0), {In(0, 150, 30), In(1, 150, 20)});
    const int t = Doc()->GetLayerIndexById(tId);
    EXPECT_EQ(At(t)->GetParentId(), fId);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    Undo();
    EXPECT_EQ(Tree(), before);
}

TEST_F(LayerListWindowTest, DragAmongThreeSelectedKeepsThemSelected) {
    OpenTree(1);                          // X0 on top: rows X0, T, F, B, A, L0
    Click(Name(3));                       // B current
    Click(Name(0), Qt::ControlModifier);  // X0
    Click(Name(1), Qt::ControlModifier);  // T
    ASSERT_EQ(Selected(), (std::vector<int32_t>{2, 4, 5}));
    std::vector<int> want = {At(2)->GetId(), At(4)->GetId(), At(5)->GetId()};
    // Pressed on T (one of several), dropped above the bottom row L0.
    Drag(Name(1), {In(3, 150), In(5, 150, 5)});
    std::vector<int> selectedIds;
    for (int32_t i : Selected()) selectedIds.push_back(At(i)->GetId());
    std::sort(selectedIds.begin(), selectedIds.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(selectedIds, want);
    EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
}

TEST_F(LayerListWindowTest, SpaceScrollsByHandWheelByRowEdgesAutoScroll) {
    OpenTree(40);
    QScrollBar* bar = List()->scrollBar();
    ASSERT_GT(bar->maximum(), 10 * Row());
    // The wheel: one row per event, whatever the delta; zero deltas do nothing.
    auto wheel = [&](QPoint angle, QPoint pixel) {
        QWheelEvent event(QPointF(50, 50), List()->mapToGlobal(QPoint(50, 50)), pixel, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(List(), &event);
    };
    wheel(QPoint(0, -360), QPoint());
    EXPECT_EQ(bar->value(), Row());
    wheel(QPoint(0, -1), QPoint());
    EXPECT_EQ(bar->value(), 2 * Row());
    wheel(QPoint(0, 120), QPoint());
    EXPECT_EQ(bar->value(), Row());
    wheel(QPoint(), QPoint(0, 3));  // pixels only: down
    EXPECT_EQ(bar->value(), 2 * Row());
    wheel(QPoint(), QPoint());
    EXPECT_EQ(bar->value(), 2 * Row());

    // Space held: the press scrolls by hand and changes nothing else.
    const auto visible = Visible();
    QTest::keyPress(List(), Qt::Key_Space);
    Drag(Eye(3), {Eye(2), QPoint(10, 3 * Row() + 20 - 55)});
    EXPECT_EQ(bar->value(), 2 * Row() + 55);
    QTest::keyRelease(List(), Qt::Key_Space);
    EXPECT_EQ(Visible(), visible);
    EXPECT_TRUE(HistorySteps(canvas).empty());

    // A drag held above the list scrolls up a row per tick of the 50 ms timer.
    bar->setValue(5 * Row());
    Send(QEvent::MouseMove, Name(1));
    Send(QEvent::MouseButtonPress, Name(1));
    Send(QEvent::MouseMove, QPoint(150, -5));
    QTimerEvent tick(List()->autoScrollTimerId());
    QApplication::sendEvent(List(), &tick);
    EXPECT_EQ(bar->value(), 4 * Row());
    QApplication::sendEvent(List(), &tick);
    EXPECT_EQ(bar->value(), 3 * Row());
    Send(QEvent::MouseMove, QPoint(150, List()->height() + 5));
    QApplication::sendEvent(List(), &tick);
    EXPECT_EQ(bar->value(), 4 * Row());
    Send(QEvent::MouseButtonRelease, QPoint(150, List()->height() + 5));
    QApplication::sendEvent(List(), &tick);  // no drag: no scroll
    EXPECT_EQ(bar->value(), 4 * Row());
}

TEST_F(LayerListWindowTest, DoubleClicks) {
    OpenTree();
    QSignalSpy properties(List(), &WidgetLayerList::propertiesRequested);
    Send(QEvent::MouseMove, Eye(3));
    Send(QEvent::MouseButtonPress, Eye(3));
    Send(QEvent::MouseButtonRelease, Eye(3));
    Send(QEvent::MouseButtonDblClick, Eye(3));
    Send(QEvent::MouseButtonRelease, Eye(3));
    EXPECT_TRUE(At(1)->GetVisible());  // toggled twice
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    EXPECT_EQ(properties.count(), 0);
    Send(QEvent::MouseButtonDblClick, Name(2));
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(properties.at(0).at(0).toInt(), 2);
}

// The gear at the right end of the current row asks for the current layer's editor.
TEST_F(LayerListWindowTest, GearAsksForTheCurrentLayersEditor) {
    OpenTree();
    QSignalSpy properties(List(), &WidgetLayerList::propertiesRequested);
    const QPoint gear(List()->view().gearLeft() + 4, 4 * Row() + Row() / 2);  // L0, current
    Click(gear);
    ASSERT_EQ(properties.count(), 1);
    EXPECT_EQ(properties.at(0).at(0).toInt(), 0);
    Click(QPoint(List()->view().gearLeft() - 40, 4 * Row() + Row() / 2));
    EXPECT_EQ(properties.count(), 1);
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(LayerListWindowTest, RightClickAsksForTheMenuWithTheRow) {
    OpenTree();
    QSignalSpy menu(List(), &WidgetLayerList::contextMenuRequested);
    Click(Name(1), Qt::NoModifier);
    Send(QEvent::MouseMove, Name(2));
    Send(QEvent::MouseButtonPress, Name(2), Qt::NoModifier, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, Name(2), Qt::NoModifier, Qt::RightButton);
    Send(QEvent::MouseMove, In(8, 150));
    Send(QEvent::MouseButtonPress, In(8, 150), Qt::NoModifier, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, In(8, 150), Qt::NoModifier, Qt::RightButton);
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu.at(0).at(1).toInt(), 2);
    EXPECT_EQ(menu.at(1).at(1).toInt(), -1);
    // The window shows its layer menu for each, closed here unchosen.
    EXPECT_EQ(script->popupsClosed, 2);
}

// The refresh for an active layer opens the folders around it and centres its row.
TEST_F(LayerListWindowTest, ActiveLayerRefreshOpensItsFoldersAndScrollsToIt) {
    OpenTree(40);
    At(3)->SetFolderOpen(0);  // F closed: A (index 1) has no row
    Doc()->SetActiveLayer(1);
    ASSERT_EQ(Doc()->GetPanelRow(1), -1);
    window->refreshPanels(RefreshFlag::LAYERACTIVE);
    EXPECT_TRUE(At(3)->GetFolderOpen());
    const int row = Doc()->GetPanelRow(1);
    EXPECT_EQ(row, 43);  // 40 above T, then T, F, B
    QScrollBar* bar = List()->scrollBar();
    const int centred = row * Row() + Row() / 2 - List()->view().image().Height() / 2;
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), centred));
    EXPECT_EQ(bar->maximum(), 45 * Row() - List()->view().image().Height());
}

TEST_F(LayerListWindowTest, NoDocumentNothingHappens) {
    ASSERT_EQ(window->currentCanvas(), nullptr);
    List()->updateScrollBar();
    EXPECT_EQ(List()->scrollBar()->maximum(), 0);
    QSignalSpy properties(List(), &WidgetLayerList::propertiesRequested);
    Click(Eye(0));
    Click(Name(0), Qt::ControlModifier);
    Send(QEvent::MouseButtonDblClick, Name(0));
    EXPECT_EQ(List()->view().layerIndexAt(nullptr), -1);
    EXPECT_EQ(properties.count(), 0);
}

// A drag of files is taken only where the drop could add a layer: no document, a current
// vector layer or a full document refuse it as it enters.
TEST_F(LayerListWindowTest, DragEnterTakesOnlyFilesTheDocumentCanTake) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(TempPath("a.png"))});
    QMimeData text;
    text.setText("a.png");
    const auto enters = [this](const QMimeData& data) {
        QDragEnterEvent event(In(0, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(List(), &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enters(files));  // no document

    OpenTree();
    EXPECT_TRUE(enters(files));
    EXPECT_FALSE(enters(text));

    int32_t index = -1;
    neet::CMangaLayer* vector = Doc()->layers.Append(&index);
    ASSERT_TRUE(vector->Init(neet::kLayerVector, 64, 48, Doc()));
    vector->SetId(Doc()->GetMaxLayerId() + 1);
    Doc()->RebuildParentIndices();
    Doc()->SetActiveLayer(index);
    EXPECT_FALSE(enters(files));
    Doc()->SetActiveLayer(0);
    EXPECT_TRUE(enters(files));

    while (Doc()->layers.GetCount() < neet::kDocumentMaxLayers) {
        int added = 0;
        ASSERT_NE(Doc()->Add8bppLayer(0, &added, true, false), nullptr);
    }
    EXPECT_FALSE(enters(files));
}

// The pointer on F's icon in the window's list: F's composite beside it, rendered once however
// often the list repaints, and again after a stroke inside F.
TEST_F(LayerListWindowTest, FolderPreviewIsRenderedOnceThenKept) {
    OpenTree();
    const LayerListView& view = List()->view();
    const QPoint icon = In(1, view.indentOf(Doc(), 3) + LayerListView::iconSize() + 10);
    Send(QEvent::MouseMove, icon);
    for (int i = 0; i < 4; ++i) List()->repaint();
    EXPECT_EQ(view.folderPreviewRenders(), 1);
    Send(QEvent::MouseMove, Name(1));
    List()->repaint();
    Send(QEvent::MouseMove, icon);
    List()->repaint();
    EXPECT_EQ(view.folderPreviewRenders(), 1);

    Doc()->SetActiveLayer(1);  // A, inside F
    Stroke(canvas, QPointF(10, 10), QPointF(40, 30), 6);
    ASSERT_TRUE(Drain(canvas));
    Send(QEvent::MouseMove, icon);
    List()->repaint();
    List()->repaint();
    EXPECT_EQ(view.folderPreviewRenders(), 2);
}

TEST_F(LayerListWindowTest, QueuedStrokesIgnoreListInput) {
    OpenTree();
    neet::CMangaManager::Instance().GetSettings()->canvasThread = true;
    canvas->strokePress(20, 20, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(canvas->canvasThread()->HasPending());
    const auto visible = Visible();
    Click(Eye(0));
    Drag(Name(0), {In(1, 150)});
    EXPECT_EQ(Visible(), visible);
    EXPECT_EQ(Doc()->layers.GetCurrent(), 0);
    canvas->strokeRelease(20, 20, neet::TPenInput(1.0), -1, WidgetCanvas::kKindLeft);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    neet::CMangaManager::Instance().GetSettings()->canvasThread = false;
}

}  // namespace
}  // namespace documents_test
