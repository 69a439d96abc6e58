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

constexpr double kPi = 3.14159265358979323846;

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

// Distance of p from the line through a and b.
double OffLine(const TPoint2& a, const TPoint2& b, double x, double y) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs((x - a.x) * dy - (y - a.y) * dx) / std::hypot(dx, dy);
}

TEST(RulerObjects, AStrokeTowardAVanishingPointLiesOnItsLineAndPaintsAlongIt) {
    TToolDoc d;
    CMangaEngine& doc = *d.doc;
    int at = -1;
    CShapeObject* scene = AddScene(doc, tool_test::kW / 2, tool_test::kH / 2, &at);
    ASSERT_NE(scene, nullptr);
    CMangaLayer* sceneLayer = doc.GetLayer(LayerOf(doc, scene));
    ASSERT_NE(sceneLayer, nullptr);
    // The scene layer sits moved; the painted raster layer keeps its own place.
    sceneLayer->SetOffset(5, -4);
    d.Snap().kind = kSnap3D;
    const std::vector<TPoint2>& vanishing = scene->GetScene().GetVanishingPoints();
    ASSERT_FALSE(vanishing.empty());
    // The first vanishing point of the selected box, in document pixels.
    const TPoint2 v(vanishing[0].x + scene->box.x + 5, vanishing[0].y + scene->box.y - 4);
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    const TPoint2 press(100, 90);
    // A hand that drifts 4 degrees off the true line, toward the vanishing point.
    const double a = std::atan2(v.y - press.y, v.x - press.x) + 4 * kPi / 180;
    std::vector<TPoint2> stroke;
    for (double t = 0; t <= 60; t += 2)
        stroke.emplace_back(press.x + t * std::cos(a), press.y + t * std::sin(a));
    d.Stroke(stroke);

    const TRulerSnapChoice& c = d.tool->snapChoice;
    EXPECT_EQ(c.objectLayer, LayerOf(doc, scene));
    EXPECT_EQ(c.objectShape, 0);
    EXPECT_EQ(c.objectMarker, 0);
    // Edges meeting in one point each record it: the chosen entry is that point.
    ASSERT_GE(c.vanishIndex, 0);
    ASSERT_LT(size_t(c.vanishIndex), vanishing.size());
    const TPoint2& chosen = vanishing[size_t(c.vanishIndex)];
    EXPECT_NEAR(chosen.x + scene->box.x + 5, v.x, 1e-6);
    EXPECT_NEAR(chosen.y + scene->box.y - 4, v.y, 1e-6);
    const std::vector<TStrokePoint>& accepted = d.tool->GetAccepted();
    ASSERT_GE(accepted.size(), stroke.size());
    for (const TStrokePoint& p : accepted) EXPECT_LT(OffLine(press, v, p.x, p.y), 1e-9);
    // Every painted pixel lies within the brush's radius of the line, and the far end is painted.
    const CImageTile<CImage32, 128>& image = d.Layer(0)->GetImage32();
    int painted = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.GetPixel(x, y) >> 24) {
                ++painted;
                ASSERT_LE(OffLine(press, v, x + 0.5, y + 0.5), 4.0 + 1.0) << x << "," << y;
            }
    EXPECT_GT(painted, 60);
    const TStrokePoint& end = accepted.back();
    EXPECT_EQ(image.GetPixel(int(end.x), int(end.y)) >> 24, 255u);
    EXPECT_EQ(d.Steps(), 1);
}

}  // namespace ruler_objects_test
}  // namespace neet
