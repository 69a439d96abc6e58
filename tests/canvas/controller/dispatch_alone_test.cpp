// The tool dispatcher on its own: a document and its view, a recording stand-in for the owner
// that carries out the requests of its answers, and a hand-made context, without a canvas
// controller or a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/key_state.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/dispatch.h"
#include "canvas/controller/tool_commands.h"
#include "canvas/controller/tool_requests.h"
#include "canvas/core/manager.h"
#include "canvas/tools/brush_tool.h"
#include "canvas/tools/shape_preview.h"
#include "canvas/view/view.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/document/tool_state.h"
#include "engine/history/undo.h"

namespace neet {
namespace dispatch_alone_test {

// The document and the view are both made this size, so the pixels inside run from 0 up to but not
// including 200 across and 150 down. The edge cases at kW - 0.5, kW and kH depend on that.
constexpr int kW = 200;
constexpr int kH = 150;

// The held key is chosen by pointing the context's keyQuery at one of these functions, so no
// result depends on the real keyboard.
bool NoKeyHeld(int) {
    return false;
}
bool SpaceHeld(int vk) {
    return vk == kVkSpace;
}
bool ShiftHeld(int vk) {
    return vk == kVkShift;
}

// %g writes six significant digits and no trailing zeros, so 10.0 becomes "10" and 43.5 stays
// "43.5". The expected command strings are written in this form. The longest such text is well
// under 32 characters.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Each argument goes through double, so a bool is written as 0 or 1 and a count as a plain number.
// At least one argument is needed, since a range-for cannot run over an empty braced list;
// commands without arguments push their text directly.
template <class... T>
std::string Call(const char* name, T... args) {
    std::string out = std::string(name) + "(";
    bool first = true;
    for (const std::string& a : {Num(static_cast<double>(args))...}) {
        out += (first ? "" : ",") + a;
        first = false;
    }
    return out + ")";
}

// Records every request carried out as its command's name and arguments; the context it fills
// is the test's.
class CRecordingCommands {
public:
    // Keeps a reference to the test's context, not a copy, so whatever a test changes later is
    // what the next fill hands out.
    explicit CRecordingCommands(const TToolContext& owner) : owner(owner) {}

    std::vector<std::string> calls;
    mutable int fills = 0;  // contexts filled on the dispatcher's request

    // The point is ignored: flags such as pointerInDocument are what the test set, not worked out
    // from the coordinates. The counter is mutable because this method is const.
    void FillToolContext(TToolContext& context, double, double) const {
        context = owner;
        ++fills;
    }
    void BeginPointerGesture(bool liquifyTool) {
        calls.push_back(Call("BeginPointerGesture", liquifyTool));
    }
    void EndPointerGesture() { calls.push_back("EndPointerGesture()"); }
    void ResetTool(bool resetKeys) { calls.push_back(Call("ResetTool", resetKeys)); }
    void ResetKeyState() { calls.push_back("ResetKeyState()"); }
    void RefreshView() { calls.push_back("RefreshView()"); }
    void UpdateStatusText(const TToolPointer&) { calls.push_back("UpdateStatusText()"); }
    void UpdatePickStatus(const TToolPointer&) { calls.push_back("UpdatePickStatus()"); }
    void DrawBaseCross(const TToolPointer&) { calls.push_back("DrawBaseCross()"); }
    bool BeginCtrlLatch() {
        calls.push_back("BeginCtrlLatch()");
        return false;
    }
    bool EndCtrlLatch() {
        calls.push_back("EndCtrlLatch()");
        return false;
    }
    // Only the number of points is recorded, so a test comparing this text does not check where
    // they lie.
    int BrushShape(const std::vector<TPoint2>& points, bool closed, bool curve) {
        calls.push_back(Call("BrushShape", points.size(), closed, curve));
        return 0;
    }
    // The points are dropped from the record. The returned flag comes back through Run, which is
    // how the long press test sees that the request was carried out.
    int FinishShape(const std::vector<TPoint2>&, bool) {
        calls.push_back("FinishShape()");
        return kRefreshShapeFinish;
    }
    int PickColorAt(int x, int y, bool invert) {
        calls.push_back(Call("PickColorAt", x, y, invert));
        return kRefreshColorChange;
    }
    // Recorded under the shorter name PickLayerAt, which is the one expected lists have to use.
    int PickLayerAtPoint(double x, double y, bool toggle) {
        calls.push_back(Call("PickLayerAt", x, y, toggle));
        return kRefreshLayerPick;
    }
    int ZoomInAt(double x, double y) {
        calls.push_back(Call("ZoomInAt", x, y));
        return kRefreshView;
    }
    int ZoomOutAt(double x, double y) {
        calls.push_back(Call("ZoomOutAt", x, y));
        return kRefreshView;
    }
    void ZoomByDrag(double x0, double y0, double x1, double y1, double amount) {
        calls.push_back(Call("ZoomByDrag", x0, y0, x1, y1, amount));
    }
    void SelectRect(double x, double y, double w, double h, double sw, double sh, int mode) {
        calls.push_back(Call("SelectRect", x, y, w, h, sw, sh, mode));
    }
    void SelectEllipse(double x, double y, double w, double h, double sw, double sh, int mode) {
        calls.push_back(Call("SelectEllipse", x, y, w, h, sw, sh, mode));
    }
    void SelectSuperEllipse(double x, double y, double w, double h, double sw, double sh,
                            double exponent, int mode) {
        calls.push_back(Call("SelectSuperEllipse", x, y, w, h, sw, sh, exponent, mode));
    }
    void SelectMove(int dx, int dy) { calls.push_back(Call("SelectMove", dx, dy)); }
    int SelectAuto(int x, int y, int combine) {
        calls.push_back(Call("SelectAuto", x, y, combine));
        return 0;
    }
    void SelectClear() { calls.push_back("SelectClear()"); }
    int FillShape(int32_t fillMode, const std::vector<TPoint2>& points) {
        calls.push_back(Call("FillShape", fillMode, points.size()));
        return 0;
    }
    int FillBucket(int x, int y) {
        calls.push_back(Call("FillBucket", x, y));
        return 0;
    }
    // Records the count, the first and last point and the Ctrl flag; points between them do not
    // show. The list must not be empty, because front() and back() are read.
    int FillBucketDrag(const std::vector<TPoint2>& points, bool ctrlHeld) {
        calls.push_back(Call("FillBucketDrag", points.size(), points.front().x, points.front().y,
                             points.back().x, points.back().y, ctrlHeld));
        return 0;
    }
    int DrawGradient(double x0, double y0, double x1, double y1) {
        calls.push_back(Call("DrawGradient", x0, y0, x1, y1));
        return 0;
    }
    int DividePanel(int x0, int y0, int x1, int y1, bool ctrl) {
        calls.push_back(Call("DividePanel", x0, y0, x1, y1, ctrl));
        return 0;
    }
    bool SetRulerEllipseFromDrag(const TPoint2&, const TPoint2&, bool check) {
        calls.push_back(Call("SetRulerEllipseFromDrag", check));
        return false;
    }
    void BeginLayerMove(bool axisConstrained) {
        calls.push_back(Call("BeginLayerMove", axisConstrained));
    }
    void DragLayers(double dx, double dy, bool set) {
        calls.push_back(Call("DragLayers", dx, dy, set));
    }
    int CommitMove(bool snap) {
        calls.push_back(Call("CommitMove", snap));
        return 0;
    }
    void ClearPendingMoves() { calls.push_back("ClearPendingMoves()"); }
    // An owner without shapes: the operation tool does nothing.
    int HoverObjects(const TToolPointer&) { return 0; }
    int PressObjects(int, bool, const TToolPointer&) { return 0; }
    int DragObjects(const TToolPointer&) { return 0; }
    int ReleaseObjects(int, const TToolPointer&) { return 0; }
    int DoubleClickObjects() { return 0; }

    // The class derives from no interface, so its methods must fit by name and parameters what
    // CarryToolRequest calls on it. The int it returns holds the refresh flags of the command.
    int CarryOut(const TToolRequest& request) { return CarryToolRequest(*this, request); }

    // The calls without the status texts and the frame every gesture has.
    std::vector<std::string> Commands() const {
        // Entries are compared as whole strings, arguments included: ResetTool(0) is dropped,
        // while ResetTool(1) would stay in the list and fail a comparison. Both forms of
        // BeginPointerGesture are listed, so a test about that call has to read calls instead.
        static const std::vector<std::string> frame = {
            "UpdateStatusText()",     "UpdatePickStatus()", "BeginPointerGesture(0)",
            "EndPointerGesture()",    "ResetKeyState()",    "ResetTool(0)",
            "BeginPointerGesture(1)",
        };
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (std::find(frame.begin(), frame.end(), c) == frame.end()) out.push_back(c);
        return out;
    }

private:
    // Must outlive this object; TAlone declares its context before its commands for that reason.
    const TToolContext& owner;
};

// View and document share their size at zoom 1, so view and document pixels coincide.
struct TAlone {
    // Members are destroyed in reverse order, so the manager declared first outlives the document,
    // view, undo and tools that hold pointers into it. The same holds for tool, whose fields brush
    // and preview point to.
    CMangaManager core;
    std::unique_ptr<CMangaEngine> doc;
    std::unique_ptr<CMangaView> view;
    std::unique_ptr<CMangaUndo> undo;
    // Shared with the dispatcher through its links, so a test can count the points a shape has
    // collected so far.
    std::vector<TPoint2> shapePoints;
    TToolContext context;
    CRecordingCommands commands{context};
    std::unique_ptr<CVectorEditTool> tool;
    std::unique_ptr<CMangaBrushTool> brush;
    std::unique_ptr<CMangaShapePreview> preview;
    // The tests' clock in milliseconds. It moves only when a test or Gesture adds to it, and every
    // event takes its current value.
    uint64_t now = 1000;

    TAlone() {
        context.keyQuery = &NoKeyHeld;
        doc = core.NewEngine();
        // These are expectations because a fatal gtest assertion returns from its function in a
        // way a constructor does not allow. A failure is reported, but construction goes on.
        EXPECT_TRUE(doc->Initialize(kW, kH, kLayer32bpp));
        view = std::make_unique<CMangaView>(doc.get());
        EXPECT_TRUE(view->SetSize(kW, kH));
        undo = std::make_unique<CMangaUndo>(doc.get());
        // The dispatcher and its two tools refer to each other. It is created first so that its
        // brushPointer and previewInput have addresses to hand out, and gets its own links last,
        // once brush and preview exist.
        tool = std::make_unique<CVectorEditTool>();

        TBrushToolLinks brushLinks;
        brushLinks.engine = doc.get();
        brushLinks.undo = undo.get();
        brushLinks.view = view.get();
        brushLinks.brushManager = core.GetBrushManager();
        brushLinks.toolState = core.GetToolState();
        brushLinks.snapState = core.GetSnapState();
        brushLinks.settings = core.GetSettings();
        brushLinks.pointer = &tool->brushPointer;
        brush = std::make_unique<CMangaBrushTool>(brushLinks);

        TShapePreviewLinks previewLinks;
        previewLinks.view = view.get();
        previewLinks.engine = doc.get();
        previewLinks.toolState = core.GetToolState();
        previewLinks.options = core.GetBrushManager();
        previewLinks.snapState = core.GetSnapState();
        previewLinks.input = &tool->previewInput;
        preview = std::make_unique<CMangaShapePreview>(previewLinks);

        TDispatchLinks links;
        links.view = view.get();
        links.toolState = core.GetToolState();
        links.options = core.GetBrushManager();
        links.snapState = core.GetSnapState();
        links.settings = core.GetSettings();
        links.brushTool = brush.get();
        links.shapePreview = preview.get();
        links.shapePoints = &shapePoints;
        tool->SetLinks(links);
        // Comes after SetLinks, so the state is reset on a dispatcher that already has its view,
        // tools and options.
        tool->ResetState(context);
    }

    CMangaToolState& Tools() { return *core.GetToolState(); }
    CBrushManager& Options() { return *core.GetBrushManager(); }

    // The point is in view pixels. The event says kButtonLeft even in the cases run with button 2;
    // those differ only in the button number passed to the handler. Advance now before calling,
    // since the time is taken here.
    TPointerEvent Event(int32_t kind, std::pair<double, double> p) const {
        return MakePointerEvent(*view, kind, p.first, p.second, TPenInput(1.0), -1, kButtonLeft,
                                now);
    }
    // A handler only returns an answer; its requests reach the recorder here. An answer that is
    // not run would leave them undone and its flags lost.
    int Run(TToolAnswer answer) { return RunToolAnswer(*tool, std::move(answer), commands); }
    int Press(int button, std::pair<double, double> p) {
        return Run(tool->OnPress(button, Event(TPointerEvent::kPress, p), context));
    }
    int Release(int button, std::pair<double, double> p) {
        return Run(tool->OnRelease(button, Event(TPointerEvent::kRelease, p), context));
    }
    // A press, drags through the points (each after the move handler, as the canvas runs them)
    // and a release at the last one, 8 ms apart.
    int Gesture(int button, const std::vector<std::pair<double, double>>& points) {
        // The list must hold at least one point. With a single point the loop is skipped and the
        // gesture is a press and a release at the same place, 8 ms apart. The flags of all steps
        // are combined.
        int flags = Press(button, points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            now += 8;
            flags |= Run(tool->OnMove(Event(TPointerEvent::kMove, points[i]), context));
            flags |= Run(tool->OnDrag(button, Event(TPointerEvent::kMove, points[i]), context));
        }
        now += 8;
        return flags | Release(button, points.back());
    }
};

// Each row runs one gesture on a fresh TAlone and compares the full list of commands, order
// included. In the first row the drag from (80,60) to (20,10) has to come out as corner (20,10)
// and size 60 by 50, whatever the drag direction.
TEST(DispatchAlone, EachGestureIssuesItsCommands) {
    using TSetup = std::function<void(TAlone&)>;
    struct {
        const char* name;
        TSetup setup;
        int button;
        std::vector<std::pair<double, double>> points;
        // The expected text also fixes each tool's rounding: the bucket takes 33.7 down to 33, the
        // gradient puts both 10.2 and 10.7 on the pixel centre 10.5. An empty list means nothing
        // beyond the calls that Commands leaves out.
        std::vector<std::string> commands;
    } cases[] = {
        {"rectangle select dragged from bottom-right to top-left",
         [](TAlone& t) { t.Tools().SetSelectShape0(); },
         1,
         {{80, 60}, {50, 40}, {20, 10}},
         {"SelectRect(20,10,60,50,60,50,0)"}},
        {"rectangle select combines by the held chord",
         [](TAlone& t) {
             t.Tools().SetSelectShape0();
             // Arrives as the last argument of SelectRect, which is 0 in the row above.
             t.context.combineMode = 1;
         },
         1,
         {{10, 10}, {30, 20}},
         {"SelectRect(10,10,20,10,20,10,1)"}},
        {"ellipse select",
         [](TAlone& t) { t.Tools().SetSelectShape1(); },
         1,
         {{10, 40}, {50, 20}},
         {"SelectEllipse(10,20,40,20,40,20,0)"}},
        {"the secondary button selects no box",
         [](TAlone& t) { t.Tools().SetSelectShape0(); },
         2,
         {{10, 10}, {30, 20}},
         {}},
        {"a chord that keeps the tool keys selects nothing",
         [](TAlone& t) {
             t.Tools().SetSelectShape0();
             t.context.toolKeys = false;
         },
         1,
         {{10, 10}, {30, 20}},
         {}},
        {"a press inside the selection moves it",
         [](TAlone& t) {
             t.Tools().SetSelectShape0();
             // The drag covers 20.4 by 9.6 pixels and is expected as 20 and 10, so the offset is
             // rounded to the nearest pixel; cutting off the fraction would give 9.
             t.context.pointerInSelection = true;
         },
         1,
         {{10, 10}, {30.4, 19.6}},
         {"SelectMove(20,10)"}},
        {"bucket with drag filling off fills once at the press point",
         [](TAlone& t) {
             t.Tools().SetBucket();
             // With drag filling off, the move to (60,60) has no effect. The next rows leave the
             // option as it starts: 33.5 to 43.5 is exactly 10 pixels and counts as a drag, while
             // 33.5 to 43.25 is 9.75 and remains a click at the press point.
             t.Options().bucketDrag = 0;
         },
         1,
         {{33.7, 44.2}, {60, 60}},
         {"FillBucket(33,44)"}},
        {"a bucket drag of 10 view pixels fills along it",
         [](TAlone& t) { t.Tools().SetBucket(); },
         1,
         {{33.5, 44.5}, {38.5, 44.5}, {43.5, 44.5}},
         {"FillBucketDrag(3,33.5,44.5,43.5,44.5,0)"}},
        {"a bucket drag short of 10 view pixels is a click",
         [](TAlone& t) { t.Tools().SetBucket(); },
         1,
         {{33.5, 44.5}, {43.25, 44.5}, {34, 44.5}},
         {"FillBucket(33,44)"}},
        {"bucket with Space held at the press fills nothing",
         [](TAlone& t) {
             t.Tools().SetBucket();
             // Only the key query reports Space; tempMode is left alone, so the query by itself
             // has to stop the fill.
             t.context.keyQuery = &SpaceHeld;
         },
         1,
         {{33, 44}},
         {}},
        {"bucket pressed outside the view fills nothing",
         [](TAlone& t) { t.Tools().SetBucket(); },
         1,
         {{-5, 44}},
         {}},
        {"bucket pressed on the view's last column fills",
         [](TAlone& t) { t.Tools().SetBucket(); },
         1,
         {{kW - 0.5, 44}},
         {"FillBucket(199,44)"}},
        {"bucket pressed just past the view fills nothing",
         [](TAlone& t) { t.Tools().SetBucket(); },
         1,
         {{kW, 44}},
         {}},
        {"magic wand selects at the press by the chord",
         [](TAlone& t) {
             t.Tools().SetMagicWand();
             // Passed on as the third argument of SelectAuto. The point (12.9, 8.1) is taken down
             // to pixel (12, 8), not to the nearest one.
             t.context.combineMode = 2;
         },
         1,
         {{12.9, 8.1}},
         {"SelectAuto(12,8,2)"}},
        {"eyedropper picks at the press",
         [](TAlone& t) { t.Tools().SetEyedropper(); },
         1,
         {{12.5, 7.9}},
         {"PickColorAt(12,7,0)"}},
        {"eyedropper with Shift held picks the other source",
         [](TAlone& t) {
             t.Tools().SetEyedropper();
             // The context is made by hand, so the held Shift is stated in all three fields to
             // keep them consistent. It turns the last argument of PickColorAt from 0 to 1.
             t.context.shiftChord = true;
             t.context.noKey = false;
             t.context.keyQuery = &ShiftHeld;
         },
         1,
         {{12.5, 7.9}},
         {"PickColorAt(12,7,1)"}},
        {"eyedropper outside the document picks nothing",
         [](TAlone& t) {
             t.Tools().SetEyedropper();
             // The point (12,7) lies within the document by its coordinates, so it is this flag
             // alone that prevents the pick.
             t.context.pointerInDocument = false;
         },
         1,
         {{12, 7}},
         {}},
        {"the secondary button picks at its release",
         [](TAlone& t) {
             t.Tools().SetBrush();
             // Changed in the manager's settings, which the dispatcher reaches through its link,
             // so it applies although the links were set earlier.
             t.core.GetSettings()->rightSpoit = true;
         },
         2,
         {{40, 30}},
         {"PickColorAt(40,30,0)"}},
        {"gradient from the press to the release",
         [](TAlone& t) { t.Tools().SetGradient(); },
         1,
         {{10.2, 10.7}, {50.9, 30.1}},
         {"DrawGradient(10.5,10.5,50.5,30.5)"}},
        {"move tool drags the layers and commits a vector layer's move",
         [](TAlone& t) {
             t.Tools().SetMove();
             // The whole drag is expected as a single DragLayers of 10 and 5. CommitMove follows
             // because layerVector is set; the next row does not set it and ends without one.
             t.Options().moveEachDrag = 0;
             t.context.layerVector = true;
         },
         1,
         {{20, 20}, {30, 25}},
         {"BeginLayerMove(0)", "DragLayers(10,5,1)", "CommitMove(1)"}},
        {"move tool picks the layer under the press first",
         [](TAlone& t) {
             t.Tools().SetMove();
             t.Options().moveEachDrag = 0;
             // The pick has to come before BeginLayerMove, so that the move starts on whichever
             // layer the pick leaves current.
             t.Options().movePickLayer = 1;
         },
         1,
         {{20, 20}, {30, 25}},
         {"PickLayerAt(20,20,0)", "BeginLayerMove(0)", "DragLayers(10,5,1)"}},
        {"move tool leaves a locked layer alone",
         [](TAlone& t) {
             t.Tools().SetMove();
             // Not even BeginLayerMove may be issued, so the owner never starts a move it would
             // have to undo.
             t.context.layerEditable = false;
         },
         1,
         {{20, 20}, {30, 25}},
         {}},
        {"lasso collects the drag and finishes at the release",
         [](TAlone& t) { t.Tools().SetLasso(); },
         1,
         {{10, 10}, {50, 10}, {50, 50}},
         {"FinishShape()"}},
        {"zoom-in chord zooms at the release point once",
         [](TAlone& t) {
             // No tool is chosen here: the temporary mode decides what the press does, and the
             // single entry shows that press and release together zoom only once.
             t.context.tempMode = kTempZoomIn;
             t.context.noKey = false;
         },
         1,
         {{40, 30}},
         {"ZoomInAt(40,30)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAlone t;
        // Runs after the constructor's reset, so the changes reach the dispatcher with the first
        // event.
        c.setup(t);
        t.Gesture(c.button, c.points);
        EXPECT_EQ(t.commands.Commands(), c.commands);
        // Also holds for the rows whose press was ignored: no gesture may stay open after its
        // release.
        EXPECT_FALSE(t.tool->penDown);
    }
}

TEST(DispatchAlone, SpaceHeldAtThePressPansInsteadOfDrawing) {
    for (bool space : {false, true}) {
        SCOPED_TRACE(space ? "Space" : "no key");
        TAlone t;
        t.Tools().SetBrush();
        if (space) {
            t.context.tempMode = kTempHand;
            t.context.noKey = false;
            t.context.keyQuery = &SpaceHeld;
        }
        const double scrollX = t.view->GetParam()->GetScrollX();
        const double scrollY = t.view->GetParam()->GetScrollY();
        t.Press(1, {50, 50});
        // The stroke starts at the press itself, before any drag.
        EXPECT_EQ(t.brush->IsStroking(), !space);
        t.now += 8;
        t.Run(t.tool->OnDrag(1, t.Event(TPointerEvent::kMove, {70, 60}), t.context));
        const bool scrolled = t.view->GetParam()->GetScrollX() != scrollX ||
                              t.view->GetParam()->GetScrollY() != scrollY;
        EXPECT_EQ(scrolled, space);
        t.now += 8;
        t.Release(1, {70, 60});
        // The stroke is one history step; the pan records none.
        EXPECT_EQ(t.undo->GetUndoableSlots().size(), space ? 0u : 1u);
        // The linked brush tool paints the stroke directly, so the latch calls are the only
        // commands that reach the owner. Panning likewise changes the view itself and asks for
        // none.
        const std::vector<std::string> stroke = {"BeginCtrlLatch()", "EndCtrlLatch()"};
        EXPECT_EQ(t.commands.Commands(), space ? std::vector<std::string>() : stroke);
    }
}

TEST(DispatchAlone, PressOutsideTheViewRegistersNothing) {
    // The far edges count as outside, at x = 200 and y = 150. The -0.5 would become 0 if it were
    // cut to an integer before the check, and 1e300 does not fit an integer at all.
    const std::pair<double, double> outside[] = {
        {-1, 10}, {10, -0.5}, {kW, 10}, {10, kH}, {1e300, 10}};
    for (const auto& p : outside) {
        // Shows only x, so the two points with x = 10 carry the same trace.
        SCOPED_TRACE(p.first);
        TAlone t;
        t.Tools().SetBrush();
        t.Press(1, p);
        EXPECT_FALSE(t.tool->penDown);
        EXPECT_FALSE(t.brush->IsStroking());
        // Reads the raw calls because Commands filters this one out. rfind from position 0 matches
        // only at the start of the text, whatever the arguments.
        for (const std::string& call : t.commands.calls)
            EXPECT_EQ(call.rfind("BeginPointerGesture", 0), std::string::npos) << call;
        // A release whose press was not registered must not issue a command or add a history step
        // either.
        t.Release(1, p);
        EXPECT_TRUE(t.commands.Commands().empty());
        EXPECT_TRUE(t.undo->GetUndoableSlots().empty());
    }
}

TEST(DispatchAlone, LongPressActsOnceAsADoubleClick) {
    TAlone t;
    // With this tool each click adds a point: two gestures leave two, and the third press adds its
    // own at once, before any release.
    t.Tools().SetSelectShape3();
    t.Gesture(1, {{20, 20}});
    t.Gesture(1, {{80, 20}});
    ASSERT_EQ(t.shapePoints.size(), 2u);
    t.Press(1, {80, 80});
    // The hold is measured from the time carried by the press event, which is the value of now at
    // this moment.
    const uint64_t pressed = t.now;
    ASSERT_EQ(t.shapePoints.size(), 3u);
    // Time comes from the caller: 1 ms short of the hold does nothing, the hold itself finishes
    // the shape, and later checks of the same press do nothing more.
    EXPECT_EQ(t.Run(t.tool->CheckLongPress(pressed + CVectorEditTool::kLongPressMs - 1, t.context)),
              0);
    EXPECT_TRUE(t.commands.Commands().empty());
    const int flags =
        t.Run(t.tool->CheckLongPress(pressed + CVectorEditTool::kLongPressMs, t.context));
    EXPECT_NE(flags & 0x100, 0);
    // This flag is what the recorder's FinishShape returned, so it shows that results of
    // carried-out requests reach the caller.
    EXPECT_NE(flags & kRefreshShapeFinish, 0);
    EXPECT_EQ(t.commands.Commands(), std::vector<std::string>{"FinishShape()"});
    EXPECT_EQ(
        t.Run(t.tool->CheckLongPress(pressed + 10 * CVectorEditTool::kLongPressMs, t.context)), 0);
    t.Release(1, {80, 80});
    EXPECT_EQ(t.commands.Commands(), std::vector<std::string>{"FinishShape()"});
    // A clock before the press (a wrapped or reset clock) does nothing either.
    t.Press(1, {90, 90});
    // The time lies 1 ms before the press. As an unsigned difference that would wrap to a huge
    // number and look like a very long hold.
    EXPECT_EQ(t.Run(t.tool->CheckLongPress(t.now - 1, t.context)), 0);
}

TEST(DispatchAlone, ASecondPressEndsTheFirstGestureAndReadsTheOwnerAgain) {
    TAlone t;
    t.Tools().SetMove();
    t.Options().moveEachDrag = 1;
    t.Press(1, {10, 10});
    EXPECT_EQ(t.commands.Commands(), std::vector<std::string>{"BeginLayerMove(0)"});
    // The second press comes with the owner's state from before the first gesture ended (the
    // layer then locked); the release that ends it commits the move, and the press acts on the
    // owner's state as it is afterwards.
    TToolContext before = t.context;
    // Changes only the copy. The recorder fills from t.context, where the layer is still editable,
    // so the second BeginLayerMove can come only from reading the owner again; the locked layer
    // row above shows that the stale state would issue nothing.
    before.layerEditable = false;
    t.now += 8;
    const int fills = t.commands.fills;
    t.Run(t.tool->OnPress(1, t.Event(TPointerEvent::kPress, {40, 40}), before));
    EXPECT_GT(t.commands.fills, fills);
    // The test sends no release: CommitMove(1) comes from the dispatcher ending the first gesture,
    // and it must stand before the new BeginLayerMove.
    EXPECT_EQ(t.commands.Commands(), (std::vector<std::string>{"BeginLayerMove(0)", "CommitMove(1)",
                                                               "BeginLayerMove(0)"}));
    EXPECT_TRUE(t.tool->penDown);
}

TEST(DispatchAlone, AScrolledPressKeepsItsDocumentPoint) {
    // The bucket measures its drag from the press in view pixels: 10 pixels is a drag, but not
    // once the view scrolled the press 10 pixels along with the pointer.
    const struct {
        double scroll;
        const char* command;
    } cases[] = {{0, "FillBucketDrag(2,33.5,44.5,43.5,44.5,0)"}, {10, "FillBucket(33,44)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        TAlone t;
        t.Tools().SetBucket();
        t.Press(1, {33.5, 44.5});
        // Moves the remembered press from 33.5 to 43.5 in view pixels, so the later pointer at
        // 43.5 is 0 pixels away and the gesture is a click. The fill still goes to document pixel
        // 33, not 43.
        t.tool->ScrollPress(c.scroll, 0);
        t.now += 8;
        const TPointerEvent drag = t.Event(TPointerEvent::kMove, {43.5, 44.5});
        t.Run(t.tool->OnMove(drag, t.context));
        t.Run(t.tool->OnDrag(1, drag, t.context));
        t.now += 8;
        t.Release(1, {43.5, 44.5});
        EXPECT_EQ(t.commands.Commands(), std::vector<std::string>{c.command});
    }
}

TEST(DispatchAlone, NonFiniteEventsChangeNothing) {
    TAlone t;
    t.Tools().SetBrush();
    const double nan = std::nan("");
    TPointerEvent e = t.Event(TPointerEvent::kPress, {10, 10});
    // Both coordinates are spoiled, since the event carries x and viewX separately.
    e.x = e.viewX = nan;
    t.Run(t.tool->OnPress(1, e, t.context));
    EXPECT_FALSE(t.tool->penDown);
    // The same dispatcher must still accept an ordinary press after the refused one.
    t.Press(1, {10, 10});
    ASSERT_TRUE(t.brush->IsStroking());
    TPointerEvent drag = t.Event(TPointerEvent::kMove, {20, 20});
    drag.y = std::numeric_limits<double>::infinity();
    t.Run(t.tool->OnDrag(1, drag, t.context));
    // Only y was infinite, while x was a valid 20. That docX stays at 10 shows the whole event is
    // dropped, not just the bad coordinate.
    EXPECT_EQ(t.tool->docX, 10.0);
    t.Release(1, {10, 10});
    // The refused drag does not break the stroke: the release ends it as one history step.
    EXPECT_EQ(t.undo->GetUndoableSlots().size(), 1u);
}

}  // namespace dispatch_alone_test
}  // namespace neet
