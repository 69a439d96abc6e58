// The 3D layer command: a vector layer whose one shape holds the starter scene, framed around
// the view's centre, as one step that undo and redo give back exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/vector_layer.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace add_3d_layer_test {

// A headless view whose middle shows a chosen document point.
class CCentredView : public CMangaDocumentView {
public:
    explicit CCentredView(CMangaEngine* e) : CMangaDocumentView(e) {}
    // The tests place the view by setting cx and cy before they call AddLayer; no scrolling, zoom
    // or window is involved.
    void GetViewCentre(double& x, double& y) const override {
        x = cx;
        y = cy;
    }
    double cx = 0.0;
    double cy = 0.0;
};

// Members are built in this order: view and undo take the address of doc, and the controller takes
// both of them, so doc has to stay first.
struct TDoc {
    TDoc(int w, int h) {
        EXPECT_TRUE(doc.Initialize(w, h, kLayer32bpp));
        // Cleared here so that a later IsModified can only come from the command under test.
        doc.ClearModified();
    }
    CMangaEngine doc;
    CCentredView view{&doc};
    CMangaUndo undo{&doc};
    CMangaController controller{&view, &undo};

    // Returns null instead of failing when the layer is absent, is not a vector layer or holds no
    // shape. The pointer belongs to the layer's list, so it is fetched again after every undo and
    // redo.
    const CShapeObject* Scene(int layer) const {
        const CMangaLayer* l = doc.GetLayer(layer);
        if (!l || l->GetKind() != kLayerVector || l->GetVectorList().GetCount() < 1) return nullptr;
        return l->GetVectorList().GetItem(0);
    }
};

TEST(Add3DLayer, FrameIsCentredOnTheViewAndHeldOntoTheCanvas) {
    // The frame is 640 by 480, so its corner is the centre less 320 and 240: 1000, 1500 gives 680,
    // 1260. The centre is first held within 0 to the canvas size, so -1 acts as 0 and 2001 as
    // 2000, while the frame itself may hang over the edge, as at -320, -240.
    const struct {
        double cx, cy;
        TRect frame;
    } cases[] = {
        {1000, 1500, {680, 1260, 640, 480}},  {0, 0, {-320, -240, 640, 480}},
        {-1, -1, {-320, -240, 640, 480}},     {2000, 3000, {1680, 2760, 640, 480}},
        {2001, 3001, {1680, 2760, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy);
        TDoc d(2000, 3000);
        d.view.cx = c.cx;
        d.view.cy = c.cy;
        d.controller.AddLayer(kAdd3D, false);
        const CShapeObject* scene = d.Scene(1);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->box, c.frame);
    }
}

TEST(Add3DLayer, OneStepThatUndoesAndRedoesExactly) {
    TDoc d(800, 600);
    d.view.cx = 400;
    d.view.cy = 300;
    const TDocumentDigest before = DigestDocument(d.doc);
    d.controller.AddLayer(kAdd3D, false);
    ASSERT_EQ(d.undo.GetCount(), 1);
    const std::vector<int> slots = d.undo.GetUndoableSlots();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(d.undo.GetUndoItem(slots[0])->label, "Layer Add (3D)");
    EXPECT_TRUE(d.doc.IsModified());
    ASSERT_EQ(d.doc.layers.GetCount(), 2);
    EXPECT_EQ(d.doc.layers.GetCurrent(), 1);
    const CShapeObject* scene = d.Scene(1);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->Get3DList()->GetCount(), 2);
    EXPECT_EQ(scene->Get3DList()->GetItem(0)->name, L"Stage");
    EXPECT_EQ(scene->Get3DList()->GetItem(1)->name, L"Box1");
    const TDocumentDigest after = DigestDocument(d.doc);
    // The layer shows the scene's picture inside the frame, and nothing outside it.
    const CImageTile<CImage32, 128>& image = d.doc.GetLayer(1)->GetImage32();
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) {
            // Centre 400, 300 puts the frame at 80, 60; its right and bottom ends, 720 and 540,
            // are exclusive.
            const bool inside = x >= 80 && x < 720 && y >= 60 && y < 540;
            // Taking off the frame's corner turns a layer position into one in the scene's own
            // picture.
            ASSERT_EQ(image.GetPixel(x, y), inside ? scene->image32.GetPixel(x - 80, y - 60) : 0u)
                << x << "," << y;
        }
    CImageTile<CImage32, 128> drawn;
    // Undo takes the layer away, so the pixels are copied out to have something to compare each
    // redone layer with.
    ASSERT_TRUE(drawn.CopyFrom(image));

    // Repeated so that state lost or left over by one undo and redo shows up in the next.
    for (int cycle = 0; cycle < 3; ++cycle) {
        int code = -1;
        d.undo.Undo(&d.doc, &d.view, &code);
        EXPECT_EQ(code, UNDO_LAYER_ADD);
        EXPECT_EQ(DigestDocument(d.doc), before);
        d.undo.Redo(&d.doc, &d.view, &code);
        EXPECT_EQ(DigestDocument(d.doc), after);
        const CShapeObject* again = d.Scene(1);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->Get3DList()->GetCount(), 2);
        EXPECT_EQ(again->Get3DList()->GetItem(1)->name, L"Box1");
        const CImageTile<CImage32, 128>& now = d.doc.GetLayer(1)->GetImage32();
        for (int y = 0; y < 600; y += 2)
            for (int x = 0; x < 800; x += 2)
                ASSERT_EQ(now.GetPixel(x, y), drawn.GetPixel(x, y)) << x << "," << y;
    }
}

}  // namespace add_3d_layer_test
}  // namespace neet
