// The bs_ functions that build shapes in the engine's drawing state, the polygon point list and
// the bezier path, and bs_fill, which draws and empties both. The lists live outside the Lua
// allocator, so each has a cap of its own; a list that reaches it is emptied (its memory given
// back) and the script stopped with a memory-limit error.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "base/geometry/vector_path.h"
#include "brush/engine/brush_engine.h"
#include "brush/script/script_api_internal.h"
#include "brush/script/script_context.h"
#include "image/raster/polygon.h"

namespace neet {

namespace {

// SVG path data spends at least two characters per segment ("h1"), so a text this long stays
// within the path's cap.
constexpr size_t kMaxSvgPathBytes = 2 * kScriptMaxBezierNodes;

// Swapping with a temporary hands the buffer over to be freed at the end of the statement; clear()
// would empty the list but keep its capacity.
void ReleasePolygon(TScriptDrawState& s) {
    std::vector<TPoint2>().swap(s.polygon);
}

// False when the list is full (it is then released).
bool AddPolygonPoint(TScriptDrawState& s, double x, double y) {
    // The test comes before the insertion, so the list can hold exactly 1,048,576 points. The call
    // that would add one more loses that point and all the earlier ones.
    if (s.polygon.size() >= kScriptMaxPolygonPoints) {
        ReleasePolygon(s);
        return false;
    }
    s.polygon.emplace_back(x, y);
    return true;
}

// Room for one more segment; false (the path released) when the path is full.
bool BezierHasRoom(TScriptDrawState& s) {
    // Called before a segment is appended, so a path of 1,048,575 segments takes one more and a
    // full one is dropped.
    if (size_t(s.bezier.GetSegmentCount()) < kScriptMaxBezierNodes) return true;
    s.bezier.Clear();
    return false;
}

template <class Edit>
void EditPoints(std::vector<TPoint2>& points, Edit edit) {
    for (TPoint2& p : points) edit(p);
}

// Shifts the points so that their mean lies at (0, 0). This is the mean of the vertices, not the
// middle of the bounding box: x values 0, 0 and 6 have the mean 2 and become -2, -2 and 4.
void MoveCenter(std::vector<TPoint2>& points) {
    if (points.empty()) return;
    double sx = 0.0, sy = 0.0;
    for (const TPoint2& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const double mx = sx / double(points.size()), my = sy / double(points.size());
    EditPoints(points, [&](TPoint2& p) {
        p.x -= mx;
        p.y -= my;
    });
}

// Bounding box as x, y, w, h; (0, 0, -1, -1) without points.
struct TRegion {
    // The answer for an empty shape. A single point gives w = h = 0 instead, so a script can tell
    // the two apart by the sign.
    double v[4] = {0.0, 0.0, -1.0, -1.0};
    bool any = false;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    // The first point sets both corners; starting from the zeros would stretch every box to the
    // origin. Points (5, 5) and (8, 9) end as 5, 5, 3, 4 after Finish.
    void Add(double x, double y) {
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    void Finish() {
        if (!any) return;
        v[0] = x0;
        v[1] = y0;
        v[2] = x1 - x0;
        v[3] = y1 - y0;
    }
};

// The return value tells Lua how many of the pushed numbers are results. Four pushes fit in the
// stack space Lua guarantees to a C function.
int PushRegion(lua_State* L, const TRegion& r) {
    for (double v : r.v) lua_pushnumber(L, v);
    return 4;
}

TRegion PolygonRegion(const std::vector<TPoint2>& points) {
    TRegion r;
    for (const TPoint2& p : points) r.Add(p.x, p.y);
    r.Finish();
    return r;
}

// Takes the four stored points of each segment without evaluating the curve, so the box need not
// fit the drawn outline tightly. The x values come from one TSegment and the y values from the
// other: xs->y1 is a horizontal coordinate here, paired with ys->y1.
TRegion BezierRegion(const CVectorPath& path) {
    TRegion r;
    for (int i = 0; i < path.GetSegmentCount(); ++i) {
        const TSegment* xs = path.GetSegmentX(i);
        const TSegment* ys = path.GetSegmentY(i);
        r.Add(xs->x1, ys->x1);
        r.Add(xs->y1, ys->y1);
        r.Add(xs->x2, ys->x2);
        r.Add(xs->y2, ys->y2);
    }
    r.Finish();
    return r;
}

// The path flattened as one polyline per figure (several) or as one polyline in all; false,
// with out emptied, when the points would pass the polygon cap.
bool FlattenCapped(const CVectorPath& path, bool several, TPolygonList& out) {
    out.clear();
    const std::vector<int32_t>& figures = path.GetFigureFlags();
    // Points of the finished polylines only; the one still growing is counted through out.back().
    size_t total = 0;
    for (int i = 0; i < path.GetSegmentCount(); ++i) {
        // The first segment opens a polyline whatever its flag says, so out.back() below exists.
        // With several set, flags 1, 0, 0, 1, 0 give two polylines, of three and two segments.
        if (out.empty() || (several && figures[size_t(i)])) {
            if (!out.empty()) total += out.back().size();
            out.emplace_back();
        }
        FlattenSegment(*path.GetSegmentX(i), *path.GetSegmentY(i), out.back());
        // Checked after each segment, so the list can overshoot the cap by no more than the points
        // of one segment before it is freed.
        if (total + out.back().size() > kScriptMaxPolygonPoints) {
            TPolygonList().swap(out);
            return false;
        }
    }
    return true;
}

// Draws the polygon list, then the path, and empties both. False when the path flattened past
// the cap (nothing of it drawn).
bool Fill(CBrushEngine& e, uint32_t colour, int alpha) {
    // The polygon list is drawn before the path is flattened, so it stays drawn even when the path
    // then fails, and the path lands on top of it.
    TScriptDrawState& s = e.scriptState;
    if (!s.polygon.empty()) {
        e.ScriptFillPolygon(s.polygon, colour, alpha);
        // Keeps the capacity for the next shape, unlike ReleasePolygon. It must follow the drawing
        // call, which borrows this list by reference.
        s.polygon.clear();
    }
    if (s.bezier.GetSegmentCount() == 0) return true;
    const bool several = s.bezier.HasSeveralFigures();
    TPolygonList lines;
    const bool ok = FlattenCapped(s.bezier, several, lines);
    // Emptied before the result is looked at, so a path that was too long is gone as well. The
    // figure question and the flattening need the segments and therefore come first.
    s.bezier.Reset();
    if (!ok) return false;
    if (several)
        e.ScriptFillPolygons(lines, colour, alpha);
    else if (!lines.empty())
        e.ScriptFillPolygon(lines[0], colour, alpha);
    return true;
}

// Replaces the path by the SVG path data; false for a text too long for the path's cap.
bool SetSvgPath(TScriptDrawState& s, const char* text, size_t length) {
    // The old path goes first, so it is lost even when the new text is refused or empty.
    s.bezier.Clear();
    // The limit is 2,097,152 bytes, which at two characters per segment is 1,048,576 segments.
    // Longer texts are refused before they are copied and parsed.
    if (length > kMaxSvgPathBytes) return false;
    if (!text || length == 0) return true;
    s.bezier.ParseSvg(std::string(text, length));
    // An exactly full path is accepted here; the next line or curve call then finds no room and
    // raises the error.
    if (size_t(s.bezier.GetSegmentCount()) > kScriptMaxBezierNodes) {
        s.bezier.Clear();
        return false;
    }
    return true;
}

}  // namespace

// --- Polygon list --------------------------------------------------------------------------------

int BsPolygon(lua_State* L) {
    // Arguments count from the end, so a call with the single argument 5 reads x = 0 and y = 5.
    const double x = ScriptArgNumber(L, 2, 0), y = ScriptArgNumber(L, 2, 1);
    CBrushEngine* e = GetScriptEngine(L);
    if (e && !AddPolygonPoint(e->scriptState, x, y))
        return RaiseScriptListLimit(L, "too many polygon points");
    return 0;
}

int BsPolygonMove(lua_State* L) {
    const double dx = ScriptArgNumber(L, 2, 0), dy = ScriptArgNumber(L, 2, 1);
    if (CBrushEngine* e = GetScriptEngine(L))
        EditPoints(e->scriptState.polygon, [&](TPoint2& p) {
            p.x += dx;
            p.y += dy;
        });
    return 0;
}

int BsPolygonMoveCenter(lua_State* L) {
    if (CBrushEngine* e = GetScriptEngine(L)) MoveCenter(e->scriptState.polygon);
    return 0;
}

// Scales about the origin, so a shape that should grow in place has to be centred first. A missing
// factor reads as 0 and flattens that axis.
int BsPolygonMul(lua_State* L) {
    const double sx = ScriptArgNumber(L, 2, 0), sy = ScriptArgNumber(L, 2, 1);
    if (CBrushEngine* e = GetScriptEngine(L))
        EditPoints(e->scriptState.polygon, [&](TPoint2& p) {
            p.x *= sx;
            p.y *= sy;
        });
    return 0;
}

// Turns the points about the origin by an angle in radians; a quarter turn takes (1, 0) to (0, 1).
int BsPolygonRotate(lua_State* L) {
    const double a = ScriptArgNumber(L, 1, 0);
    const double c = std::cos(a), s = std::sin(a);
    if (CBrushEngine* e = GetScriptEngine(L))
        EditPoints(e->scriptState.polygon, [&](TPoint2& p) {
            // Both results are worked out before either is stored, because the new y still needs
            // the old x.
            const double x = p.x * c - p.y * s, y = p.x * s + p.y * c;
            p.x = x;
            p.y = y;
        });
    return 0;
}

int BsPolygonRegion(lua_State* L) {
    // Without an engine the default region is pushed, so the script still receives four numbers.
    CBrushEngine* e = GetScriptEngine(L);
    return PushRegion(L, e ? PolygonRegion(e->scriptState.polygon) : TRegion());
}

int BsPolygonClear(lua_State* L) {
    if (CBrushEngine* e = GetScriptEngine(L)) ReleasePolygon(e->scriptState);
    return 0;
}

// --- Bezier path ---------------------------------------------------------------------------------

int BsBezierBegin(lua_State* L) {
    const double x = ScriptArgNumber(L, 2, 0), y = ScriptArgNumber(L, 2, 1);
    if (CBrushEngine* e = GetScriptEngine(L)) {
        // Clearing first is what sets this apart from BsBezierM, which starts a new figure and
        // keeps the earlier ones.
        e->scriptState.bezier.Clear();
        e->scriptState.bezier.MoveTo(x, y);
    }
    return 0;
}

int BsBezierM(lua_State* L) {
    const double x = ScriptArgNumber(L, 2, 0), y = ScriptArgNumber(L, 2, 1);
    // No room check here: the cap counts segments, and those are added by the line and curve
    // calls.
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.MoveTo(x, y);
    return 0;
}

int BsBezierL(lua_State* L) {
    const double x = ScriptArgNumber(L, 2, 0), y = ScriptArgNumber(L, 2, 1);
    CBrushEngine* e = GetScriptEngine(L);
    if (!e) return 0;
    if (!BezierHasRoom(e->scriptState)) return RaiseScriptListLimit(L, "the bezier path is full");
    e->scriptState.bezier.LineTo(x, y);
    return 0;
}

int BsBezierC(lua_State* L) {
    double v[6];
    // Read from the end as well: with four arguments given, v[0] and v[1] are 0 and the given
    // values fill v[2] to v[5].
    for (int i = 0; i < 6; ++i) v[i] = ScriptArgNumber(L, 6, i);
    CBrushEngine* e = GetScriptEngine(L);
    if (!e) return 0;
    if (!BezierHasRoom(e->scriptState)) return RaiseScriptListLimit(L, "the bezier path is full");
    e->scriptState.bezier.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    return 0;
}

int BsBezierV(lua_State* L) {
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = ScriptArgNumber(L, 4, i);
    CBrushEngine* e = GetScriptEngine(L);
    if (!e) return 0;
    if (!BezierHasRoom(e->scriptState)) return RaiseScriptListLimit(L, "the bezier path is full");
    e->scriptState.bezier.CurveToV(v[0], v[1], v[2], v[3]);
    return 0;
}

int BsBezierY(lua_State* L) {
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = ScriptArgNumber(L, 4, i);
    CBrushEngine* e = GetScriptEngine(L);
    if (!e) return 0;
    if (!BezierHasRoom(e->scriptState)) return RaiseScriptListLimit(L, "the bezier path is full");
    e->scriptState.bezier.CurveToY(v[0], v[1], v[2], v[3]);
    return 0;
}

int BsBezierSvgPath(lua_State* L) {
    const int index = ScriptArgIndex(L, 1, 0);
    size_t length = 0;
    // Index 0 is no valid stack position, hence the test. Lua returns null for a value that is
    // neither string nor number; that counts as empty data and just clears the path. The text
    // stays valid during parsing because the argument remains on the stack.
    const char* text = index ? lua_tolstring(L, index, &length) : nullptr;
    CBrushEngine* e = GetScriptEngine(L);
    if (e && !SetSvgPath(e->scriptState, text, text ? length : 0))
        return RaiseScriptListLimit(L, "the bezier path is full");
    return 0;
}

int BsBezierMove(lua_State* L) {
    const double dx = ScriptArgNumber(L, 2, 0), dy = ScriptArgNumber(L, 2, 1);
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.Move(dx, dy);
    return 0;
}

int BsBezierMoveCenter(lua_State* L) {
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.MoveCenterToOrigin();
    return 0;
}

int BsBezierMul(lua_State* L) {
    const double sx = ScriptArgNumber(L, 2, 0), sy = ScriptArgNumber(L, 2, 1);
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.Scale(sx, sy);
    return 0;
}

int BsBezierRotate(lua_State* L) {
    const double a = ScriptArgNumber(L, 1, 0);
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.Rotate(a);
    return 0;
}

int BsBezierRegion(lua_State* L) {
    CBrushEngine* e = GetScriptEngine(L);
    return PushRegion(L, e ? BezierRegion(e->scriptState.bezier) : TRegion());
}

int BsBezierClear(lua_State* L) {
    if (CBrushEngine* e = GetScriptEngine(L)) e->scriptState.bezier.Clear();
    return 0;
}

// --- Fill ----------------------------------------------------------------------------------------

int BsFill(lua_State* L) {
    // Channels wrap instead of clamping: 256 becomes 0 and -1 becomes 255. With three arguments
    // 255, 0, 0 the red is the missing one, so they read as green 255, blue 0 and alpha 0.
    const uint32_t colour =
        ScriptColour(ScriptArgByte(L, 4, 0), ScriptArgByte(L, 4, 1), ScriptArgByte(L, 4, 2));
    const int a = ScriptArgByte(L, 4, 3);
    CBrushEngine* e = GetScriptEngine(L);
    if (e && !Fill(*e, colour, a)) return RaiseScriptListLimit(L, "the bezier path is too long");
    return 0;
}

}  // namespace neet
