// Placing the 3D object ruler: moving the pointer over a scene's frame makes the object under it
// the scene's current one and draws the picture and layer again; the same object, a point
// outside every frame, or a ruler not being placed change nothing.
#include <vector>

#include "canvas/controller/snap_gestures.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

struct TSceneRulerDoc : TControllerDoc {
    TSceneRulerDoc() {
        Tools().SetBrush();
        // Chosen as the main window chooses it: the document's scenes follow the ruler.
        Snap().kind = kSnap3D;
        RedrawDimmedScenes(*view);
        Snap().editing = true;
        layer = doc->AddVectorLayer(nullptr, false, false);
        EXPECT_NE(layer, nullptr);
        scene = layer->GetVectorList().AddObject(nullptr);
        scene->SetOwner(doc.get());
        // The 640 x 480 frame covers the whole document: picture = document + (192, 144).
        EXPECT_TRUE(MakeStarterScene(*scene, kW / 2, kH / 2, kW, kH));
        EXPECT_TRUE(layer->RefreshAll(true));
        doc->SetActiveLayer(0);
    }
    CMangaSnapState& Snap() { return *core.GetSnapState(); }
    int Current() const { return scene->Get3DList()->GetCurrent(); }
    // A document point whose pick is the box, searched down the frame's middle column.
    bool BoxPoint(double& x, double& y) {
        for (int py = 144; py < 144 + kH; ++py)
            if (scene->GetScene().Pick(TRect(0, 0, 640, 480), 320, py) == 1) {
                x = 320 - 192;
                y = py - 144;
                return true;
            }
        return false;
    }
    CMangaLayer* layer = nullptr;
    CShapeObject* scene = nullptr;
};

uint64_t Sum(const CImageTile<CImage32, 128>& image) {
    uint64_t sum = 0;
    for (int y = 0; y < image.height; y += 2)
        for (int x = 0; x < image.width; x += 2) sum += image.GetPixel(x, y) & 0xffffff;
    return sum;
}

TEST(SnapRulerScene, ThePointerChoosesTheObjectUnderIt) {
    TSceneRulerDoc d;
    ASSERT_EQ(d.Current(), 1);  // the box
    const uint64_t boxPicture = Sum(d.scene->image32);
    const uint64_t boxLayer = Sum(d.layer->GetImage32());
    // Empty ground in the corner picks the stage.
    d.ctl->OnMove(2, 2);
    EXPECT_EQ(d.Current(), 0);
    EXPECT_TRUE(d.scene->Get3DList()->IsSelected(0));
    EXPECT_FALSE(d.scene->Get3DList()->IsSelected(1));
    EXPECT_NE(Sum(d.scene->image32), boxPicture);
    EXPECT_NE(Sum(d.layer->GetImage32()), boxLayer);
    EXPECT_FALSE(PickRulerSceneObject(*d.view, 2, 2));

    double x = 0, y = 0;
    ASSERT_TRUE(d.BoxPoint(x, y));
    d.ctl->OnMove(x, y);
    EXPECT_EQ(d.Current(), 1);
    EXPECT_EQ(Sum(d.scene->image32), boxPicture);
    // Nothing is painted or recorded.
    EXPECT_TRUE(d.Labels().empty());
}

TEST(SnapRulerScene, OutsideEveryFrameOrNotPlacingNothingChanges) {
    TSceneRulerDoc d;
    EXPECT_FALSE(PickRulerSceneObject(*d.view, -193, 2));
    EXPECT_FALSE(PickRulerSceneObject(*d.view, 2, 336));
    EXPECT_EQ(d.Current(), 1);
    // The frame's last column still belongs to it.
    EXPECT_TRUE(PickRulerSceneObject(*d.view, 447, 2));
    EXPECT_EQ(d.Current(), 0);
    d.scene->Get3DList()->SetCurrent(1);
    d.Snap().editing = false;
    d.ctl->OnMove(2, 2);
    EXPECT_EQ(d.Current(), 1);
}

TEST(SnapRulerScene, ChoosingAndLeavingTheRulerDimsAndBrightensThePicturesAtOnce) {
    TSceneRulerDoc d;
    ASSERT_TRUE(d.scene->GetScene().GetDim());
    EXPECT_FALSE(RedrawDimmedScenes(*d.view));
    const uint64_t dimPicture = Sum(d.scene->image32);
    const uint64_t dimLayer = Sum(d.layer->GetImage32());
    // Leaving the ruler: the picture and the layer are drawn again, brighter lines are darker
    // sums, and a second call finds nothing to do.
    d.Snap().kind = kSnapOff;
    EXPECT_TRUE(RedrawDimmedScenes(*d.view));
    EXPECT_FALSE(d.scene->GetScene().GetDim());
    EXPECT_LT(Sum(d.scene->image32), dimPicture);
    EXPECT_LT(Sum(d.layer->GetImage32()), dimLayer);
    EXPECT_FALSE(RedrawDimmedScenes(*d.view));
    // Another ruler keeps the pictures bright.
    d.Snap().kind = kSnapGrid;
    EXPECT_FALSE(RedrawDimmedScenes(*d.view));
    // Back to the 3D ruler: exactly the dimmed picture again; nothing is recorded.
    d.Snap().kind = kSnap3D;
    EXPECT_TRUE(RedrawDimmedScenes(*d.view));
    EXPECT_EQ(Sum(d.scene->image32), dimPicture);
    EXPECT_EQ(Sum(d.layer->GetImage32()), dimLayer);
    EXPECT_TRUE(d.Labels().empty());
}

// The document's only scene: an undo replaces the shapes with the ones it kept.
CShapeObject* SceneOf(CMangaEngine& doc) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        CMangaLayer* layer = doc.GetLayer(i);
        if (!layer || !layer->IsVector()) continue;
        CMangaLayerVector& shapes = layer->GetVectorList();
        for (int j = 0; j < shapes.GetCount(); ++j)
            if (CShapeObject* s = shapes.GetItem(j); s && s->GetKind() == kShapeScene) return s;
    }
    return nullptr;
}

// A scene drawn again under the 3D ruler stays dimmed. Undoing a whole-document step brings back
// the ruler it was taken under, and the scenes drawn after the undo follow that ruler, not the
// one chosen in between.
TEST(SnapRulerScene, ScenesDrawnAgainFollowTheRulerAnUndoBringsBack) {
    const struct {
        int32_t captured;
        int32_t between;
        bool dim;
    } cases[] = {{kSnapGrid, kSnap3D, false}, {kSnap3D, kSnapOff, true}};
    for (const auto& c : cases) {
        TSceneRulerDoc d;
        // As the manager links a document's history to the live ruler.
        d.undo->SetSnapState(&d.Snap());
        const uint64_t dimPicture = Sum(d.scene->image32);
        ASSERT_TRUE(d.scene->UpdateCache());
        EXPECT_TRUE(d.scene->GetScene().GetDim());
        EXPECT_EQ(Sum(d.scene->image32), dimPicture);

        d.Snap().kind = c.captured;
        RedrawDimmedScenes(*d.view);
        const uint64_t captured = Sum(d.scene->image32);
        ASSERT_TRUE(d.undo->PushAll(d.doc.get(), "whole", nullptr));
        d.Snap().kind = c.between;
        RedrawDimmedScenes(*d.view);
        ASSERT_NE(Sum(d.scene->image32), captured) << c.captured;

        int code = -1;
        d.undo->Undo(d.doc.get(), d.view.get(), &code);
        ASSERT_GE(code, 0);
        EXPECT_EQ(d.Snap().kind, c.captured);
        EXPECT_EQ(d.doc->GetDimScenes(), c.dim);
        CShapeObject* back = SceneOf(*d.doc);
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(back->UpdateCache());
        EXPECT_EQ(back->GetScene().GetDim(), c.dim) << c.captured;
        EXPECT_EQ(Sum(back->image32), c.dim ? dimPicture : captured) << c.captured;
    }
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
