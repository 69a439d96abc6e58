// A tool dispatcher made without an owner answers pointer events with requests; a real canvas
// controller that carries them out ends where its own dispatcher's events leave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/controller/tool_requests.h"
#include "canvas/input/pointer_event.h"
#include "engine/selection/selection.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace dispatch_answer_test {

using controller_test::FakeNow;
using controller_test::kCtrl;
using controller_test::kKeyA;
using controller_test::kSpace;
using controller_test::PaintTwoLayers;
using controller_test::TControllerDoc;

// Passes every request on to the real owner and keeps a copy.
struct TForwarder {
    CMangaCanvasController& owner;
    std::vector<TToolRequest> carried;

    int CarryOut(const TToolRequest& request) {
        carried.push_back(request);
        return owner.CarryOut(request);
    }
    void FillToolContext(TToolContext& context, double x, double y) const {
        owner.FillToolContext(context, x, y);
    }
};

// A dispatcher of its own over the owner's document, view and tools, with its own gesture
// state and no link to the owner.
struct TOwnerless {
    TControllerDoc& t;
    std::vector<TPoint2> shapePoints;
    CVectorEditTool tool;
    TForwarder forwarder{*t.ctl, {}};
    uint64_t now = 1000;

    explicit TOwnerless(TControllerDoc& doc) : t(doc) {
        TDispatchLinks links;
        links.view = t.view.get();
        links.toolState = t.core.GetToolState();
        links.options = t.core.GetBrushManager();
        links.snapState = t.core.GetSnapState();
        links.settings = t.core.GetSettings();
        links.brushTool = t.ctl->GetBrushTool();
        links.shapePreview = t.ctl->GetShapePreview();
        links.shapePoints = &shapePoints;
        tool.SetLinks(links);
        TToolContext context;
        t.ctl->FillToolContext(context, 0, 0);
        tool.ResetState(context);
    }

    // The owner's state just before the event, as the owner fills it; a move with drag set is
    // the drag the canvas runs after it.
    int Event(int32_t kind, double x, double y, bool drag = false) {
        const TPointerEvent e =
            MakePointerEvent(*t.view, kind, x, y, TPenInput(1.0), -1, kButtonLeft, now);
        TToolContext context;
        t.ctl->FillToolContext(context, e.x, e.y);
        TToolAnswer answer;
        if (kind == TPointerEvent::kPress)
            answer = tool.OnPress(1, e, context);
        else if (kind == TPointerEvent::kRelease)
            answer = tool.OnRelease(1, e, context);
        else if (drag)
            answer = tool.OnDrag(1, e, context);
        else
            answer = tool.OnMove(e, context);
        return RunToolAnswer(tool, std::move(answer), forwarder);
    }
    // As the fixture's gesture of two points at one place.
    int Click(double x, double y) {
        int flags = Event(TPointerEvent::kPress, x, y);
        now += 8;
        flags |= Event(TPointerEvent::kMove, x, y);
        flags |= Event(TPointerEvent::kMove, x, y, true);
        now += 8;
        return flags | Event(TPointerEvent::kRelease, x, y);
    }
    // A press at the first view point, a move and a drag to each next one and a release at the
    // last, as the fixture's gesture.
    int Gesture(const std::vector<TPoint2>& points) {
        int flags = Event(TPointerEvent::kPress, points.front().x, points.front().y);
        for (size_t i = 1; i < points.size(); ++i) {
            now += 8;
            flags |= Event(TPointerEvent::kMove, points[i].x, points[i].y);
            flags |= Event(TPointerEvent::kMove, points[i].x, points[i].y, true);
        }
        now += 8;
        return flags | Event(TPointerEvent::kRelease, points.back().x, points.back().y);
    }
    // The last request of the kind carried out, or null.
    const TToolRequest* Last(EToolRequest kind) const {
        for (auto r = forwarder.carried.rbegin(); r != forwarder.carried.rend(); ++r)
            if (r->kind == kind) return &*r;
        return nullptr;
    }
    // The first three arguments of each request of the kind carried out.
    std::vector<std::vector<double>> Carried(EToolRequest kind) const {
        std::vector<std::vector<double>> out;
        for (const TToolRequest& r : forwarder.carried)
            if (r.kind == kind) out.emplace_back(r.args, r.args + 3);
        return out;
    }
};

// What the cases look at after the click.
struct TState {
    int current = -1;
    double zoom = 0.0;
    uint32_t colour = 0;
    bool penDown = false;
    int flags = 0;

    bool operator==(const TState& o) const {
        return current == o.current && zoom == o.zoom && colour == o.colour &&
               penDown == o.penDown && flags == o.flags;
    }
};

TState Observe(TControllerDoc& t, bool penDown, int flags) {
    TState s;
    s.current = t.doc->GetLayers()->GetCurrent();
    s.zoom = t.view->GetParam()->GetZoom();
    s.colour = t.Options().GetForeColor();
    s.penDown = penDown;
    s.flags = flags;
    return s;
}

TEST(DispatchAnswer, AnOwnerlessDispatchersRequestsActAsTheOwnersOwnEvents) {
    struct {
        const char* name;
        std::function<void(TControllerDoc&)> setup;
        std::pair<double, double> at;
        EToolRequest kind;
        std::vector<double> args;
    } cases[] = {
        {"A held picks the layer under the press at the release",
         [](TControllerDoc& t) { t.Press(kKeyA); },
         {100, 10},
         EToolRequest::kPickLayer,
         {100, 10, 0}},
        {"Space and Ctrl held zoom in one step at the release",
         [](TControllerDoc& t) {
             t.Press(kSpace);
             t.Press(kCtrl);
         },
         {40, 30},
         EToolRequest::kZoomIn,
         {40, 30, 0}},
        {"the eyedropper picks the composite colour at the press",
         [](TControllerDoc& t) { t.Tools().SetEyedropper(); },
         {10.5, 30.5},
         EToolRequest::kPickColor,
         {10, 30, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TControllerDoc own;
        PaintTwoLayers(own);
        c.setup(own);
        const int ownFlags = own.Gesture(1, {c.at, c.at});
        const TState expected = Observe(own, own.Dispatcher().penDown, ownFlags);

        TControllerDoc other;
        PaintTwoLayers(other);
        c.setup(other);
        const TState before = Observe(other, false, 0);
        TOwnerless ownerless(other);
        const int flags = ownerless.Click(c.at.first, c.at.second);
        EXPECT_EQ(ownerless.Carried(c.kind), std::vector<std::vector<double>>{c.args});
        EXPECT_TRUE(Observe(other, ownerless.tool.penDown, flags) == expected);
        // The click changed something: the case checks a real effect.
        EXPECT_FALSE(Observe(other, false, 0) == before);
        // The owner's own dispatcher saw nothing of it.
        EXPECT_FALSE(other.Dispatcher().penDown);
        EXPECT_EQ(other.Dispatcher().pressDocX, 0.0);
    }
}

// Zoom 2 on the middle of the shapes, so that view and document pixels differ: the view shows
// document pixels 16 to 144 across and 22 to 118 down.
void ZoomToTwo(TControllerDoc& t) {
    t.view->GetParam()->SetZoom(2.0);
    t.view->CenterOn(80, 70);
}

// A current vector layer with the operation tool on it; the rectangles are added in order, the
// last one selected.
void VectorShapes(TControllerDoc& t, const std::vector<TRect>& rects) {
    int index = -1;
    CMangaLayer* layer = t.doc->AddVectorLayer(&index, false, false);
    ASSERT_NE(layer, nullptr);
    t.doc->SetActiveLayer(index);
    for (const TRect& r : rects) {
        CShapeObject* shape = layer->GetVectorList().AddObject(nullptr);
        shape->SetOwner(t.doc.get());
        shape->SetRect(r.x, r.y, r.w, r.h);
    }
    t.Tools().tool = kToolOperation;
    t.Tools().operationMode = 0;
}

// The current layer's shapes (box and selection) and the snap ruler, as numbers.
std::vector<double> Shapes(TControllerDoc& t) {
    std::vector<double> out;
    const CMangaLayer* layer = t.doc->GetLayer(t.doc->GetLayers()->GetCurrent());
    if (layer && layer->IsVector()) {
        const CShapeList& list = layer->GetVectorList().GetList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const TRect& b = list.GetItem(i)->box;
            out.insert(out.end(), {double(b.x), double(b.y), double(b.w), double(b.h),
                                   double(list.IsSelected(i))});
        }
    }
    const CMangaSnapState& snap = *t.core.GetSnapState();
    out.insert(out.end(), {double(snap.editing), double(snap.ellipse)});
    for (const TPoint2& p : snap.points) out.insert(out.end(), {p.x, p.y});
    return out;
}

TEST(DispatchAnswer, PointerRequestsCarryThePointsTheirCommandsRead) {
    using TField = TPoint2 TToolPointer::*;
    // The field of the last request of the kind, the view or document point of the gesture
    // given by its index (the press first).
    struct TExpect {
        EToolRequest kind;
        TField field;
        size_t point;
        bool view;
    };
    const EToolRequest kHover = EToolRequest::kHoverObjects, kPress = EToolRequest::kPressObjects,
                       kDrag = EToolRequest::kDragObjects, kRelease = EToolRequest::kReleaseObjects,
                       kEllipse = EToolRequest::kSetRulerEllipse;
    struct {
        const char* name;
        std::function<void(TControllerDoc&)> setup;
        std::vector<TPoint2> points;  // document pixels
        std::vector<TExpect> expect;
    } cases[] = {
        {"the operation tool drags a rectangle's corner handle",
         [](TControllerDoc& t) { VectorShapes(t, {TRect(40, 40, 60, 40)}); },
         {{40, 40}, {30, 25}},
         {{kHover, &TToolPointer::view, 1, true},
          {kPress, &TToolPointer::doc, 0, false},
          {kDrag, &TToolPointer::doc, 1, false},
          {kDrag, &TToolPointer::snap, 1, false},
          {kDrag, &TToolPointer::pressSnap, 0, false},
          {kRelease, &TToolPointer::view, 1, true}}},
        {"a rubber band of the operation tool selects the shapes it meets",
         [](TControllerDoc& t) {
             VectorShapes(t, {TRect(40, 40, 20, 20), TRect(110, 90, 20, 20)});
         },
         {{30, 30}, {50, 45}, {70, 65}},
         {{kRelease, &TToolPointer::pressDoc, 0, false},
          {kRelease, &TToolPointer::doc, 2, false},
          {kRelease, &TToolPointer::view, 2, true}}},
        {"a Ctrl drag lays the curve ruler as an ellipse",
         [](TControllerDoc& t) {
             t.Tools().SetBrush();
             t.core.GetSnapState()->kind = kSnapCurve;
             t.core.GetSnapState()->editing = true;
             t.Press(kCtrl);
         },
         {{60, 50}, {75, 60}, {90, 70}},
         {{kEllipse, &TToolPointer::pressDoc, 0, false}, {kEllipse, &TToolPointer::doc, 2, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPoint2> view;
        TControllerDoc own;
        ZoomToTwo(own);
        c.setup(own);
        for (const TPoint2& p : c.points) {
            TPoint2 v;
            own.view->DocumentToScreen(p.x, p.y, v.x, v.y);
            view.push_back(v);
        }
        std::vector<std::pair<double, double>> gesture;
        for (const TPoint2& v : view) gesture.emplace_back(v.x, v.y);
        own.Gesture(1, gesture);
        const std::vector<double> expected = Shapes(own);

        TControllerDoc other;
        ZoomToTwo(other);
        c.setup(other);
        const std::vector<double> before = Shapes(other);
        TOwnerless ownerless(other);
        ownerless.Gesture(view);
        for (const TExpect& e : c.expect) {
            const TToolRequest* r = ownerless.Last(e.kind);
            ASSERT_NE(r, nullptr) << int(e.kind);
            const TPoint2 want = e.view ? view[e.point] : c.points[e.point];
            EXPECT_NEAR((r->pointer.*e.field).x, want.x, 1e-9) << int(e.kind);
            EXPECT_NEAR((r->pointer.*e.field).y, want.y, 1e-9) << int(e.kind);
        }
        // Carried out on the real owner, whose own dispatcher saw nothing, they leave the
        // document as the owner's own events do, and the gesture changed it.
        EXPECT_EQ(Shapes(other), expected);
        EXPECT_EQ(other.Labels(), own.Labels());
        EXPECT_NE(Shapes(other), before);
        EXPECT_FALSE(other.Dispatcher().IsPenDown());
    }
}

TEST(DispatchAnswer, AnOperationPressCarriesWhetherItMayEditTheLayer) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "editable");
        TControllerDoc t;
        VectorShapes(t, {TRect(40, 40, 60, 40)});
        t.doc->GetLayer(t.doc->GetLayers()->GetCurrent())->SetLocked(locked);
        TOwnerless ownerless(t);
        ownerless.Gesture({{40, 40}, {30, 25}});
        const TToolRequest* press = ownerless.Last(EToolRequest::kPressObjects);
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->Flag(1), !locked);
        // The handle follows the drag only where the press may edit.
        const TRect box = t.doc->GetLayer(t.doc->GetLayers()->GetCurrent())
                              ->GetVectorList()
                              .GetList()
                              .GetItem(0)
                              ->box;
        EXPECT_EQ(box.x == 40 && box.y == 40, locked);
    }
}

TEST(DispatchAnswer, AWaitingReleaseResumesAfterAnEventTheOwnerRunsInBetween) {
    // A zoom step of a running transform drags it: the owner runs a drag event of its own while
    // carrying out a request of the release, which still ends its gesture afterwards.
    TControllerDoc t;
    TOwnerless ownerless(t);
    t.Press(kSpace);
    t.Press(kCtrl);
    ownerless.Event(TPointerEvent::kPress, 40, 30);
    ASSERT_TRUE(ownerless.tool.penDown);
    const TPointerEvent release = MakePointerEvent(*t.view, TPointerEvent::kRelease, 40, 30,
                                                   TPenInput(1.0), -1, kButtonLeft, 1016);
    TToolContext context;
    t.ctl->FillToolContext(context, release.x, release.y);
    TToolAnswer answer = ownerless.tool.OnRelease(1, release, context);
    ASSERT_TRUE(answer.more);
    // The event in between is answered on its own and done.
    const TPointerEvent move = MakePointerEvent(*t.view, TPointerEvent::kMove, 50, 30,
                                                TPenInput(1.0), -1, kButtonLeft, 1016);
    TToolAnswer between = ownerless.tool.OnMove(move, context);
    RunToolAnswer(ownerless.tool, std::move(between), ownerless.forwarder);
    EXPECT_TRUE(ownerless.tool.penDown);
    RunToolAnswer(ownerless.tool, std::move(answer), ownerless.forwarder);
    EXPECT_FALSE(ownerless.tool.penDown);
    EXPECT_EQ(ownerless.Carried(EToolRequest::kEndPointerGesture).size(), 1u);
}

TEST(DispatchAnswer, AMovesAnswerHoldsOnlyItsOwnRequests) {
    // The lists of carried-out answers are handed back for the next event to ask into: a lasso
    // finished with its points, then hovers, each answer only what its own event asked.
    TControllerDoc t;
    t.Tools().SetLasso();
    TOwnerless ownerless(t);
    ownerless.Gesture({{20, 20}, {80, 20}, {80, 70}, {20, 70}});
    ASSERT_NE(ownerless.Last(EToolRequest::kFinishShape), nullptr);
    for (double x : {30.0, 31.0, 32.0}) {
        SCOPED_TRACE(x);
        const TPointerEvent move = MakePointerEvent(*t.view, TPointerEvent::kMove, x, 40,
                                                    TPenInput(1.0), -1, kButtonLeft, 1100);
        TToolContext context;
        t.ctl->FillToolContext(context, move.x, move.y);
        TToolAnswer answer = ownerless.tool.OnMove(move, context);
        std::vector<EToolRequest> kinds;
        for (const TToolRequest& r : answer.requests) {
            kinds.push_back(r.kind);
            EXPECT_TRUE(r.points.empty());
            EXPECT_EQ(r.pointer.doc.x, x);
        }
        EXPECT_EQ(kinds, (std::vector<EToolRequest>{EToolRequest::kUpdateStatusText,
                                                    EToolRequest::kHoverObjects}));
        RunToolAnswer(ownerless.tool, std::move(answer), ownerless.forwarder);
    }
}

// What a gesture leaves behind, as numbers: the state Observe reads, the shapes and the ruler,
// the current layer's pixels and selection summed, the history and the status texts.
struct TAfter {
    TState state;
    std::vector<double> shapes;
    uint64_t pixels = 0;
    std::vector<std::string> labels;
    std::wstring status, colour;
    double scrollX = 0.0, scrollY = 0.0;

    bool operator==(const TAfter& o) const {
        return state == o.state && shapes == o.shapes && pixels == o.pixels && labels == o.labels &&
               status == o.status && colour == o.colour && scrollX == o.scrollX &&
               scrollY == o.scrollY;
    }
};

TAfter After(TControllerDoc& t, int flags) {
    TAfter a;
    a.state = Observe(t, t.Dispatcher().penDown, flags);
    a.shapes = Shapes(t);
    const CMangaLayer* layer = t.doc->GetLayer(t.doc->GetLayers()->GetCurrent());
    const CMangaSelection* selection = t.doc->GetSelection(t.doc->currentSelection);
    for (int y = 0; y < controller_test::kH; ++y)
        for (int x = 0; x < controller_test::kW; ++x) {
            if (layer && layer->Is32bpp())
                a.pixels = a.pixels * 31 + layer->GetImage32().GetPixel(x, y);
            if (selection && selection->mask.tiles)
                a.pixels = a.pixels * 31 + selection->mask.GetPixel(x, y);
        }
    if (layer) a.pixels = a.pixels * 31 + uint64_t(layer->GetOffsetX() * 7 + layer->GetOffsetY());
    a.labels = t.Labels();
    a.status = t.ctl->GetStatusText();
    a.colour = t.ctl->GetColorText();
    a.scrollX = t.view->GetParam()->GetScrollX();
    a.scrollY = t.view->GetParam()->GetScrollY();
    return a;
}

TEST(DispatchAnswer, AMoveAndItsDragTogetherActAsTheMoveThenTheDrag) {
    // The canvas runs a lone contact's hover and drag as one call that reads the owner's state
    // once where the hover changed nothing of it: each tool ends as with the two calls.
    const std::vector<std::pair<double, double>> path = {{40, 40}, {46, 43}, {55, 50},
                                                         {70, 58}, {90, 60}, {100, 75}};
    struct {
        const char* name;
        std::function<void(TControllerDoc&)> setup;
    } cases[] = {
        {"brush stroke", [](TControllerDoc& t) { t.Tools().SetBrush(); }},
        {"eraser stroke", [](TControllerDoc& t) { t.Tools().SetEraser(); }},
        {"rectangle selection", [](TControllerDoc& t) { t.Tools().SetSelectShape0(); }},
        {"lasso", [](TControllerDoc& t) { t.Tools().SetLasso(); }},
        {"eyedropper drag",
         [](TControllerDoc& t) {
             t.Tools().SetEyedropper();
             t.Options().spoitDrag = 1;
         }},
        {"hand", [](TControllerDoc& t) { t.Tools().SetHand(); }},
        {"layer move", [](TControllerDoc& t) { t.Tools().SetMove(); }},
        {"operation tool on shapes",
         [](TControllerDoc& t) {
             VectorShapes(t, {TRect(40, 40, 60, 40), TRect(90, 70, 30, 30)});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TControllerDoc two;
        PaintTwoLayers(two);
        c.setup(two);
        const TAfter expected = After(two, two.Gesture(1, path));

        TControllerDoc one;
        PaintTwoLayers(one);
        c.setup(one);
        int flags = one.ctl->OnPress(1, path.front().first, path.front().second, 1.0);
        for (size_t i = 1; i < path.size(); ++i) {
            FakeNow() += 8;
            const TPointerEvent e =
                MakePointerEvent(*one.view, TPointerEvent::kMove, path[i].first, path[i].second,
                                 TPenInput(1.0), -1, kButtonLeft, uint64_t(FakeNow()));
            flags |= one.ctl->OnPointerMoveDrag(1, e);
        }
        FakeNow() += 8;
        flags |= one.ctl->OnRelease(1, path.back().first, path.back().second, 1.0);
        EXPECT_TRUE(After(one, flags) == expected);
    }
}

}  // namespace dispatch_answer_test
}  // namespace neet
