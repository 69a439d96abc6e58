// A tool dispatcher made without an owner answers pointer events with requests; a real canvas
// controller that carries them out ends where its own dispatcher's events leave it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/controller/tool_requests.h"
#include "canvas/input/pointer_event.h"
#include "tests/canvas/controller/controller_fixture.h"

namespace neet {
namespace dispatch_answer_test {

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

}  // namespace dispatch_answer_test
}  // namespace neet
