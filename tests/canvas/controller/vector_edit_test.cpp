// The operation tool on a vector layer through the controller's pointer entries: what the hover
// finds at the handle radius, box handles, frame edges and vertices dragged, anchors added with
// Shift and dropped with Ctrl, every refusal, and the history steps each gesture leaves.
#include <cmath>
#include <string>

#include "canvas/controller/vector_edit.h"
#include "canvas/view/view_param.h"
#include "engine/render/drawer.h"
#include "engine/vector/vector_layer.h"
#include "image/plain/pixel_access.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace controller_test {
namespace {

using Points = std::vector<TPoint2>;

// A vector layer over the document's first layer, current, with the operation tool on it.
struct TVectorDoc : TControllerDoc {
    CMangaLayer* layer = nullptr;
    int32_t layerIndex = -1;

    TVectorDoc() {
        layer = doc->AddVectorLayer(&layerIndex, false, false);
        EXPECT_NE(layer, nullptr);
        doc->SetActiveLayer(layerIndex);
        Tools().tool = kToolOperation;
        Tools().operationMode = 0;
    }
    CShapeList& List() { return layer->GetVectorList().GetList(); }
    CShapeObject* Shape(int i) { return List().GetItem(i); }
    // Each added shape becomes current and alone selected.
    CShapeObject* AddRect(int x, int y, int w, int h) {
        CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
        s->SetOwner(doc.get());
        s->SetRect(x, y, w, h);
        return s;
    }
    CShapeObject* AddPoints(int kind, const Points& pts) {
        CShapeObject* s = layer->GetVectorList().AddObject(nullptr);
        s->SetOwner(doc.get());
        if (kind == kShapePolygon) s->SetPolygon(pts, false, 1.0);
        if (kind == kShapeFrame) s->SetFrame(pts, 2.0);
        if (kind == kShapeLine) s->SetLine(pts, false, 1.0, 2.0);
        return s;
    }
    TOperationHover& Hover() { return ctl->operationHover; }
    void HoverAt(double x, double y) { ctl->OnMove(x, y); }
    int Click(double x, double y) { return Gesture(1, {{x, y}}); }
};

const Points kSquare = {{100, 100}, {160, 100}, {160, 160}, {100, 160}};

TEST(VectorEditHover, TheHandleRadiusHitsBelowSevenPixelsAndMissesAtSeven) {
    struct Case {
        double x, y;
        bool anchor;
        int handle;
    };
    // Handle 0 of the box (40, 40, 60, 40) lies at (40, 40); the box's outside above it.
    const Case cases[] = {
        {40.0, 40.0 - 6.999, true, 0}, {40.0, 33.0, false, -1}, {40.0 - 7.0, 40.0, false, -1},
        {40.0 - 6.0, 40.0, true, 0},   {100.0, 86.5, true, 4},  {70.0, 40.0 - 7.5, false, -1},
        {70.0, 40.0 - 3.0, true, 1},
    };
    TVectorDoc d;
    d.AddRect(40, 40, 60, 40);
    for (const Case& c : cases) {
        d.HoverAt(c.x, c.y);
        EXPECT_EQ(d.Hover().anchorHit, c.anchor) << c.x << "," << c.y;
        if (c.anchor) {
            EXPECT_EQ(d.Hover().handle, c.handle) << c.x << "," << c.y;
            EXPECT_EQ(d.Hover().shape, 0);
            EXPECT_EQ(d.Hover().layer, d.layerIndex);
        }
    }
}

TEST(VectorEditHover, BodiesSegmentsAndEdgesOfSelectedShapesOnly) {
    TVectorDoc d;
    d.AddRect(10, 10, 30, 30);          // 0, left unselected below
    d.AddPoints(kShapeFrame, kSquare);  // 1, current and selected
    d.HoverAt(130, 130);                // inside the frame
    EXPECT_TRUE(d.Hover().bodyHit);
    EXPECT_FALSE(d.Hover().anchorHit);
    d.HoverAt(130, 103);  // the top edge's middle handle
    EXPECT_TRUE(d.Hover().anchorHit);
    EXPECT_TRUE(d.Hover().edgeHit);
    EXPECT_EQ(d.Hover().handle, 4 + 0);
    EXPECT_FALSE(d.Hover().segmentHit);  // an anchor hit clears the segment
    d.HoverAt(145, 102);                 // on the top edge, away from its handles
    EXPECT_TRUE(d.Hover().segmentHit);
    EXPECT_EQ(d.Hover().segment, 0);
    EXPECT_DOUBLE_EQ(d.Hover().insertPoint.x, 145.0);
    EXPECT_DOUBLE_EQ(d.Hover().insertPoint.y, 100.0);
    // The unselected rectangle shows nothing: no handle, no body.
    d.HoverAt(10, 10);
    EXPECT_FALSE(d.Hover().anchorHit);
    d.HoverAt(20, 20);
    EXPECT_FALSE(d.Hover().bodyHit);
}

TEST(VectorEditHover, AnAnchorOfOneOfTwoSelectedShapesIsABody) {
    TVectorDoc d;
    d.AddRect(40, 40, 60, 40);
    d.AddPoints(kShapePolygon, kSquare);
    d.List().SetSelected(0, true);
    d.HoverAt(40, 40);
    EXPECT_FALSE(d.Hover().anchorHit);
    EXPECT_TRUE(d.Hover().bodyHit);
}

TEST(VectorEditHover, NothingOffVectorLayersOrBadPoints) {
    TVectorDoc d;
    d.AddRect(40, 40, 60, 40);
    d.HoverAt(std::nan(""), 40);
    EXPECT_FALSE(d.Hover().anchorHit);
    EXPECT_FALSE(HitTestVectorObjects(*d.ctl, INFINITY, 40, d.Hover()));
    d.doc->SetActiveLayer(0);  // the raster layer below
    d.HoverAt(40, 40);
    EXPECT_FALSE(d.Hover().anchorHit);
    EXPECT_EQ(d.Hover().layer, -1);
}

TEST(VectorEditHandles, TheTopLeftHandlePastTheBottomRightGivesAPositiveBox) {
    struct Case {
        int handle;
        double hx, hy, tx, ty;
        TRect want;
    };
    // Box (40, 40, 60, 40): right 100, bottom 80.
    const Case cases[] = {
        {0, 40, 40, 120, 100, TRect(100, 80, 20, 20)}, {0, 40, 40, 50, 45, TRect(50, 45, 50, 35)},
        {4, 100, 80, 20, 30, TRect(20, 30, 20, 10)},   {1, 70, 40, 10, 90, TRect(40, 80, 60, 10)},
        {3, 100, 60, 150, 0, TRect(40, 40, 110, 40)},  {7, 40, 60, 30.7, 0, TRect(30, 40, 70, 40)},
    };
    for (const Case& c : cases) {
        TVectorDoc d;
        d.AddRect(40, 40, 60, 40);
        d.HoverAt(c.hx, c.hy);
        ASSERT_EQ(d.Hover().handle, c.handle);
        d.Gesture(1, {{c.hx, c.hy}, {(c.hx + c.tx) / 2, (c.hy + c.ty) / 2}, {c.tx, c.ty}});
        const TRect& b = d.Shape(0)->box;
        EXPECT_EQ(b.x, c.want.x) << c.handle;
        EXPECT_EQ(b.y, c.want.y) << c.handle;
        EXPECT_EQ(b.w, c.want.w) << c.handle;
        EXPECT_EQ(b.h, c.want.h) << c.handle;
        EXPECT_EQ(d.Labels(), std::vector<std::string>{"Anchor (Rect)"}) << c.handle;
        d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
        EXPECT_EQ(d.Shape(0)->box.x, 40) << c.handle;
        EXPECT_EQ(d.Shape(0)->box.w, 60) << c.handle;
        EXPECT_EQ(d.Shape(0)->box.h, 40) << c.handle;
    }
}

TEST(VectorEditHandles, AFrameEdgeMovesBothEndsAndAVertexFollowsThePointer) {
    TVectorDoc d;
    CShapeObject* frame = d.AddPoints(kShapeFrame, kSquare);
    d.Gesture(1, {{130, 100}, {131, 110}, {133, 121}});  // top edge's middle, down 21, right 3
    EXPECT_EQ(frame->points, (Points{{103, 121}, {163, 121}, {160, 160}, {100, 160}}));
    d.Gesture(1, {{160, 160}, {170.5, 175.25}});  // a vertex goes where the pointer is
    EXPECT_EQ(frame->points[2], TPoint2(170.5, 175.25));
    // With Shift the vertex moves by the whole-pixel delta along the longer axis only.
    d.Press(kShift);
    d.Gesture(1, {{100, 160}, {104.9, 190.5}});
    d.Release(kShift);
    EXPECT_EQ(frame->points[3], TPoint2(100, 190));
    EXPECT_EQ(d.Labels(),
              (std::vector<std::string>{"Anchor (Move)", "Anchor (Move)", "Anchor (Move)"}));
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Shape(0)->points, kSquare);
}

TEST(VectorEditAnchors, ShiftClickInsertsAfterTheSegmentsFirstVertexAndAppendsOnTheClosing) {
    TVectorDoc d;
    CShapeObject* poly = d.AddPoints(kShapePolygon, kSquare);
    d.Press(kShift);
    d.HoverAt(160, 130);  // the right edge, segment 1
    ASSERT_TRUE(d.Hover().segmentHit);
    d.Click(160, 130);
    EXPECT_EQ(poly->points, (Points{{100, 100}, {160, 100}, {160, 130}, {160, 160}, {100, 160}}));
    d.HoverAt(100, 120);  // the closing edge from the last point back to the first
    ASSERT_EQ(d.Hover().segment, 4);
    d.Click(100, 120);
    d.Release(kShift);
    ASSERT_EQ(poly->points.size(), 6u);
    EXPECT_EQ(poly->points.back(), TPoint2(100, 120));
    EXPECT_EQ(d.Labels(), (std::vector<std::string>{"Anchor (Add)", "Anchor (Add)"}));
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Shape(0)->points, kSquare);
}

TEST(VectorEditAnchors, CtrlClickDropsAVertex) {
    TVectorDoc d;
    CShapeObject* poly = d.AddPoints(kShapePolygon, kSquare);
    d.Press(kCtrl);
    d.HoverAt(160, 160);
    d.Click(160, 160);
    d.Release(kCtrl);
    EXPECT_EQ(poly->points, (Points{{100, 100}, {160, 100}, {100, 160}}));
    EXPECT_EQ(d.Labels(), std::vector<std::string>{"Remove Vertex"});
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Shape(0)->points, kSquare);
    d.undo->Redo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Shape(0)->points, (Points{{100, 100}, {160, 100}, {100, 160}}));
}

TEST(VectorEditMoves, TwoSelectedShapesMoveTogetherAsOneStep) {
    TVectorDoc d;
    d.AddRect(40, 40, 60, 40);
    d.AddPoints(kShapePolygon, kSquare);
    d.List().SetSelected(0, true);
    d.HoverAt(40, 40);  // the rectangle's handle: a body with two selected
    d.Gesture(1, {{40, 40}, {50, 45}, {52.6, 31.4}});
    EXPECT_EQ(d.Shape(0)->box.x, 53);  // the pending move rounds to whole pixels
    EXPECT_EQ(d.Shape(0)->box.y, 31);
    EXPECT_EQ(d.Shape(0)->box.w, 60);
    EXPECT_EQ(d.Shape(1)->points[0], TPoint2(113, 91));
    EXPECT_EQ(d.layer->GetMoveX(), 0);
    EXPECT_EQ(d.Labels(), std::vector<std::string>{"Move Vector"});
    d.undo->Undo(d.doc.get(), d.view.get(), nullptr);
    EXPECT_EQ(d.Shape(0)->box.x, 40);
    EXPECT_EQ(d.Shape(1)->points, kSquare);
    EXPECT_EQ(d.List().GetSelectedIndices(), (std::vector<int32_t>{0, 1}));
}

TEST(VectorEditAnchors, EachRefusalChangesNothing) {
    const Points triangle = {{100, 100}, {160, 100}, {130, 150}};
    struct Case {
        const char* what;
        int kind;
        Points pts;
        uint64_t key;
        double x, y;
        bool turned;
        bool otherCurrent;
    };
    const Case cases[] = {
        {"three-point polygon", kShapePolygon, triangle, kCtrl, 130, 150, false, false},
        {"two-point line", kShapeLine, {{100, 100}, {160, 140}}, kCtrl, 160, 140, false, false},
        {"frame edge middle", kShapeFrame, kSquare, kCtrl, 130, 100, false, false},
        {"turned view", kShapePolygon, kSquare, kShift, 160, 130, true, false},
        {"not the current shape", kShapePolygon, kSquare, kShift, 160, 130, false, true},
    };
    for (const Case& c : cases) {
        TVectorDoc d;
        CShapeObject* s = d.AddPoints(c.kind, c.pts);
        if (c.otherCurrent) {
            d.AddRect(0, 0, 10, 10);
            d.List().SetSelected(0, true);
            d.List().SetSelected(1, false);
        }
        if (c.turned) d.view->GetParam()->SetAngle(0.5);
        double vx = c.x, vy = c.y;
        d.view->DocumentToScreen(c.x, c.y, vx, vy);
        d.Press(c.key);
        d.HoverAt(vx, vy);
        d.Click(vx, vy);
        d.Release(c.key);
        EXPECT_EQ(s->points, c.pts) << c.what;
        EXPECT_TRUE(d.Labels().empty()) << c.what;
    }
}

TEST(VectorEditMoves, APressReleasedWhereItBeganChangesNothing) {
    TVectorDoc d;
    CShapeObject* rect = d.AddRect(40, 40, 60, 40);
    d.Gesture(1, {{40, 40}, {70, 70}, {40, 40}});
    EXPECT_EQ(rect->box.x, 40);
    EXPECT_EQ(rect->box.w, 60);
    d.Gesture(1, {{60, 60}, {80, 80}, {60, 60}});  // the body
    EXPECT_EQ(rect->box.x, 40);
    EXPECT_TRUE(d.Labels().empty());
}

// The layer's image as it stands against a whole rasterisation of its shapes now.
void ExpectWholeRasterisation(TVectorDoc& d, const char* what) {
    CImageTile<CImage32, 128> whole(kW, kH);
    RasterizeVectorObjectsBands(d.List(), kW, kH, whole, 0, d.layer->GetMoveX(),
                                d.layer->GetMoveY(), 1);
    const CImageTile<CImage32, 128>& image = d.layer->GetImage32();
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) differing += image.GetPixel(x, y) != whole.GetPixel(x, y);
    EXPECT_EQ(differing, 0) << what;
}

TEST(VectorEditMoves, EachDragStepRedrawsWhatAWholeRasterisationDraws) {
    TVectorDoc d;
    CShapeObject* rect = d.AddRect(20, 100, 120, 60);  // across the tile rows
    rect->style.colour = 0xff3060c0u;
    CShapeObject* line = d.AddPoints(kShapeLine, {{10, 10}, {240, 180}});
    line->style.aa = true;
    CShapeObject* poly = d.AddPoints(kShapePolygon, {{100, 100}, {200, 90}, {150, 170}});
    poly->style.aa = true;
    poly->style.opacity = 200;
    d.layer->RasterizeVector();
    ExpectWholeRasterisation(d, "start");
    // A vertex of the polygon across the tile edges, step by step.
    d.ctl->OnMove(200, 90);
    d.ctl->OnPress(1, 200, 90, 1.0);
    const std::pair<double, double> path[] = {{190, 120}, {140, 140}, {60, 30}, {250.5, 3.25}};
    for (const auto& p : path) {
        d.ctl->OnMove(p.first, p.second);
        d.ctl->OnDrag(1, p.first, p.second, 1.0);
        ExpectWholeRasterisation(d, "vertex");
    }
    d.ctl->OnRelease(1, path[3].first, path[3].second, 1.0);
    // Two selected shapes dragged by their body, the pending move drawn.
    d.List().SetSelected(0, true);
    d.ctl->OnMove(60, 130);
    d.ctl->OnPress(1, 60, 130, 1.0);
    for (const auto& p : {std::make_pair(90.0, 100.0), std::make_pair(200.0, 20.0)}) {
        d.ctl->OnMove(p.first, p.second);
        d.ctl->OnDrag(1, p.first, p.second, 1.0);
        ExpectWholeRasterisation(d, "body");
    }
    // The view's compositor draws the moved rectangle where the pointer took it: by (140, -110),
    // so its middle (80, 130) is at (220, 20) and its old place is left to the line alone.
    CMangaDrawOption o;
    o.Init();
    o.background = 0;
    CImage32 shown(kW, kH);
    d.doc->drawer->Draw(&shown, nullptr, o, 0, 0, -1);
    EXPECT_EQ(GetPixel(shown, 220, 20) & 0xffffffu, 0x3060c0u);
    EXPECT_EQ(GetPixel(shown, 30, 150), 0u);
}

TEST(VectorEditSelect, AClickPicksTheTopShapeAndADragSelectsWhatItMeets) {
    TVectorDoc d;
    d.AddRect(10, 10, 40, 40);
    d.AddRect(30, 30, 40, 40);
    d.AddPoints(kShapePolygon, kSquare);
    d.Click(35, 35);  // both rectangles: the upper one
    EXPECT_EQ(d.List().GetSelectedIndices(), (std::vector<int32_t>{1}));
    EXPECT_EQ(d.List().GetCurrent(), 1);
    d.Gesture(1, {{0, 0}, {50, 50}, {120, 120}});
    EXPECT_EQ(d.List().GetSelectedIndices(), (std::vector<int32_t>{0, 1, 2}));
    d.Press(kCtrl);
    d.Gesture(1, {{5, 5}, {15, 15}});
    d.Release(kCtrl);
    EXPECT_EQ(d.List().GetSelectedIndices(), (std::vector<int32_t>{1, 2}));
}

}  // namespace
}  // namespace controller_test
}  // namespace neet
