// The object ruler's shapes taken from the document: shown scene shapes of visible vector layers
// with their frames, offsets and the vanishing data of their pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/tools/ruler_snap.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/canvas/tools/tool_fixture.h"

namespace neet {
namespace ruler_objects_test {

using tool_test::TToolDoc;

// A vector layer on top holding a starter scene framed around (cx, cy); the raster layer
// beneath stays the active one.
CShapeObject* AddScene(CMangaEngine& doc, double cx, double cy, int* index = nullptr) {
    int at = -1;
    CMangaLayer* layer = doc.AddVectorLayer(&at, false, false);
    if (index) *index = at;
    if (!layer) return nullptr;
    CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
    s->SetOwner(&doc);
    if (!MakeStarterScene(*s, cx, cy, doc.GetWidth(), doc.GetHeight())) return nullptr;
    doc.SetActiveLayer(0);
    return s;
}

// The index of the vector layer holding shape, -1 when none does.
int LayerOf(CMangaEngine& doc, const CShapeObject* shape) {
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        const CMangaLayer* l = doc.GetLayer(i);
        if (!l || !l->IsVector()) continue;
        for (int j = 0; j < l->GetVectorList().GetCount(); ++j)
            if (l->GetVectorList().GetItem(j) == shape) return i;
    }
    return -1;
}

TEST(RulerObjects, ShownScenesOfVisibleVectorLayersInOrder) {
    TToolDoc d;
    CMangaEngine& doc = *d.doc;
    int base = -1;
    CShapeObject* first = AddScene(doc, 100, 90, &base);
    ASSERT_NE(first, nullptr);
    CMangaLayer* layer = doc.GetLayer(LayerOf(doc, first));
    layer->SetOffset(7, -3);
    // A rectangle and a hidden scene beside the first scene are passed over.
    layer->GetVectorList().AddObject(nullptr)->SetRect(0, 0, 5, 5);
    CShapeObject* hidden = layer->GetVectorList().AddObject(nullptr);
    ASSERT_TRUE(MakeStarterScene(*hidden, 0, 0, 10, 10));
    hidden->style.visible = false;
    int second = -1, third = -1;
    CShapeObject* secondScene = AddScene(doc, 20, 30, &second);
    ASSERT_NE(secondScene, nullptr);
    // A hidden layer's scene is passed over too.
    CShapeObject* thirdScene = AddScene(doc, 50, 50, &third);
    ASSERT_NE(thirdScene, nullptr);
    doc.GetLayer(LayerOf(doc, thirdScene))->SetVisible(0);

    std::vector<TRulerObjectShape> objects;
    CollectRulerObjects(doc, objects);
    ASSERT_EQ(objects.size(), 2u);
    // Layer order: bottom first, whichever scene was added first.
    EXPECT_LT(objects[0].layerIndex, objects[1].layerIndex);
    const bool firstIsBelow = LayerOf(doc, first) < LayerOf(doc, secondScene);
    const TRulerObjectShape& a = objects[firstIsBelow ? 0 : 1];
    const TRulerObjectShape& b = objects[firstIsBelow ? 1 : 0];
    EXPECT_EQ(a.layerIndex, LayerOf(doc, first));
    EXPECT_EQ(a.shapeIndex, 0);
    EXPECT_EQ(a.offsetX, 100 - 320 + 7);
    EXPECT_EQ(a.offsetY, 90 - 240 - 3);
    EXPECT_EQ(a.x, a.offsetX);
    EXPECT_EQ(a.w, 640);
    EXPECT_EQ(a.h, 480);
    EXPECT_EQ(a.vanishing.size(), first->GetScene().GetVanishingPoints().size());
    EXPECT_FALSE(a.vanishing.empty());
    EXPECT_EQ(a.angles, first->GetScene().GetVanishingDirections());
    EXPECT_EQ(b.layerIndex, LayerOf(doc, secondScene));
    EXPECT_EQ(b.offsetX, 20 - 320);
}

}  // namespace ruler_objects_test
}  // namespace neet
