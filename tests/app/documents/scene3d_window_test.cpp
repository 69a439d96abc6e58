// Snap > Add 3D Perspective through the real window: one "Layer Add (3D)" step adding a vector
// layer whose scene (ground and box) is framed around the view's centre and shows on the
// canvas; Undo and Redo give the document back exactly; a full layer list takes nothing.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <string>

#include "app/form/main_window_form.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/vector/vector_layer.h"
#include "tests/app/documents/scene3d_window_fixture.h"

namespace documents_test {
namespace {

using Scene3DWindowTest = Scene3DWindowFixture;

TEST_F(Scene3DWindowTest, SnapMenuAddsA3DLayerAsOneStepThatUndoesExactly) {
    WidgetCanvas* canvas = NewDocument(900, 700, 72, false);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    const int before = e->GetLayers()->GetCount();
    const size_t steps = HistorySteps(canvas).size();
    const neet::TDocumentDigest empty = DocDigest(canvas);
    double cx = 0, cy = 0;
    canvas->view()->GetCenterInDocument(cx, cy);

    ASSERT_TRUE(ClickAdd3D());
    ASSERT_EQ(e->GetLayers()->GetCount(), before + 1);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Layer Add (3D)");
    neet::CMangaLayer* layer = Current(canvas);
    ASSERT_TRUE(layer->IsVector());
    ASSERT_EQ(layer->GetVectorList().GetCount(), 1);
    const neet::CShapeObject* scene = layer->GetVectorList().GetItem(0);
    ASSERT_EQ(scene->GetKind(), neet::kShapeScene);
    ASSERT_EQ(scene->Get3DList()->GetCount(), 2);
    EXPECT_EQ(scene->Get3DList()->GetItem(0)->name, L"Stage");
    EXPECT_EQ(scene->Get3DList()->GetItem(1)->name, L"Box1");
    const int left = int(std::min(900.0, std::max(0.0, cx))) - 320;
    const int top = int(std::min(700.0, std::max(0.0, cy))) - 240;
    EXPECT_EQ(scene->box, neet::TRect(left, top, 640, 480));
    // The canvas shows the picture: the frame's middle is no longer the empty page.
    const neet::TPoint2 middle(left + 320.0, top + 240.0);
    ASSERT_GE(middle.x, 0);
    ASSERT_GE(middle.y, 0);
    EXPECT_EQ(layer->GetImage32().GetPixel(int(middle.x), int(middle.y)) >> 24, 255u);
    const neet::TDocumentDigest added = DocDigest(canvas);

    Trigger(window->form()->action_EditUndo);
    EXPECT_EQ(e->GetLayers()->GetCount(), before);
    EXPECT_TRUE(neet::SameDocumentState(empty, DocDigest(canvas)))
        << neet::DescribeDigestDifference(empty, DocDigest(canvas));
    Trigger(window->form()->action_EditRedo);
    EXPECT_TRUE(neet::SameDocumentState(added, DocDigest(canvas)))
        << neet::DescribeDigestDifference(added, DocDigest(canvas));
    EXPECT_EQ(Current(canvas)->GetVectorList().GetItem(0)->Get3DList()->GetCount(), 2);

    // A full list takes no layer and records nothing.
    while (e->GetLayers()->GetCount() < 1024) ASSERT_NE(e->AddLayer(nullptr, true, false), nullptr);
    const size_t full = HistorySteps(canvas).size();
    ClickAdd3D();
    EXPECT_EQ(e->GetLayers()->GetCount(), 1024);
    EXPECT_EQ(HistorySteps(canvas).size(), full);
}

}  // namespace
}  // namespace documents_test
