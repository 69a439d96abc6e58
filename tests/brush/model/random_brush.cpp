/*
 * Fills a brush with random settings from a seeded generator and compares two brushes member by
 * member, so that tests can tell whether both hold the same state. Filling starts at the brush and
 * goes down through its parameter sets to their tips, gradient and control curves; comparing
 * follows the same tree. One generator is shared by the whole descent, so the order of the draws
 * decides the values, and a draw added in the middle changes those after it. A setting that is
 * filled but not compared goes unnoticed when it differs, so the two halves have to grow together.
 */
#include "random_brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace neet {
namespace test {

namespace {

// Wraps the caller's generator by reference, so the helpers all draw from one sequence; a copied
// generator would repeat the same numbers. It must not outlive that generator.
class CRandom {
public:
    explicit CRandom(std::mt19937& rng) : rng_(rng) {}

    // Both ends are included, and lo must not be greater than hi. The distribution is built anew
    // for each call, so the generator holds the only state.
    int32_t Int(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
    }
    double Real(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    // Gives 0 or 1, not a full byte: it fills the on/off settings.
    uint8_t Byte() { return static_cast<uint8_t>(Int(0, 1)); }
    uint32_t Word() { return static_cast<uint32_t>(rng_()); }
    // Int yields 0..99, so 25 is true for the 25 values 0..24, 0 is never true and 100 is always
    // true.
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // Short names with a non-ASCII letter now and then.
    std::wstring Text() {
        static const wchar_t kLetters[] = L"abcXYZ_ 09\u00E9\u7B46.";
        std::wstring s;
        // A length of 0 is possible, so empty texts occur as well.
        const int n = Int(0, 12);
        // The array holds 13 letters and the closing null, so its size is 14 and the last usable
        // index is 14 - 2 = 12. Without the 2, the null could end up inside a name.
        for (int i = 0; i < n; ++i)
            s += kLetters[Int(0, static_cast<int>(std::size(kLetters)) - 2)];
        return s;
    }

private:
    std::mt19937& rng_;
};

void RandomCurve(CEditCurve& curve, CRandom& r) {
    // A quarter of the curves are reset, so that brushes mix reset curves with curves made of
    // points.
    if (r.Chance(25)) {
        curve.Reset();
        return;
    }
    const int n = r.Int(2, 5);
    std::vector<TPoint2> points;
    double x = r.Real(0.0, 0.3);
    for (int i = 0; i < n; ++i) {
        points.emplace_back(x, r.Real(0.0, 1.0));
        // Each step is at least 0.05, so x strictly rises. The steps add up to less than 0.7, so
        // from a start of at most 0.3 the points stay below 1: with five points the last is at
        // most 0.3 + 4 * 0.14 = 0.86.
        x += r.Real(0.05, 0.7 / n);
    }
    // Stretches the curve to at least 0.7. Taking the larger value means the last point can only
    // move right, which keeps the points in order.
    points.back().x = std::max(points.back().x, r.Real(0.7, 1.0));
    curve.SetPoints(points);
}

void RandomControl(CBrushControl& control, CRandom& r) {
    for (int i = 0; i < kControlInputCount; ++i) {
        control.inputs[i] = r.Byte();
        RandomCurve(control.curves[i], r);
    }
    // Comes after the loop, since the tables have to be made from the new curves and not from the
    // old ones.
    control.BuildTables();
}

// Hue takes both signs, while light, saturation and alpha are window widths and start at 0.
void RandomJitter(TColorJitter& j, CRandom& r) {
    j.cs = r.Int(0, 1);
    j.hue = r.Int(-100, 100);
    j.light = r.Int(0, 100);
    j.sat = r.Int(0, 100);
    j.alpha = r.Int(0, 100);
}

void RandomTip(CBrushTip& tip, CRandom& r) {
    // The texts mix absolute and relative commands, straight lines, cubic and quadratic curves,
    // the shorthand t and a path with two figures, so that outlines of different shapes get
    // compared.
    static const char* const kPaths[] = {
        "M 0 0 L 10 5 L 0 10 L 3 5 Z",
        "M 0 0 C 5 -5 10 5 10 10 Z",
        "M 1 1 H 9 V 9 H 1 Z M 3 3 L 7 3 L 5 7 Z",
        "m 0 0 q 5 10 10 0 t 10 0 z",
    };
    tip.uType = r.Int(0, 3);
    tip.uFile = r.Text();
    tip.path.uPathRule = r.Int(0, 1);
    // The index range must follow the number of texts above. A text that does not parse marks the
    // test as failed but lets the filling go on, so the remaining draws stay the same.
    if (!tip.ParsePath(kPaths[r.Int(0, 3)])) ADD_FAILURE() << "path text not parsed";
    tip.uStrokeColor = r.Byte();
    tip.uColor = r.Int(0, 4);
    tip.uLayerIndex = r.Int(0, 5);
    tip.uOpacity = r.Int(0, 100);
    tip.uMul = r.Int(1, 400);
    tip.uTransformX = r.Int(1, 200);
    tip.uTransformY = r.Int(1, 200);
    tip.uWeight = r.Int(0, 100);
    tip.uRotType = r.Int(0, 2);
    tip.uRotDeg = r.Real(-180, 180);
    tip.uRotRandomPer = r.Real(0, 100);
    tip.uRotStrokeRandomPer = r.Real(0, 100);
    tip.uSoftEdge = r.Byte();
    tip.uSoftEdgeHardness = r.Real(0, 1);
    tip.softEdgeMode = r.Int(0, 1);
    // Takes a raw 32-bit word, so the alpha byte is random too.
    tip.uColorSpec = r.Word();
    RandomJitter(tip.colorJitter, r);
}

void RandomStops(std::vector<TGradientStop>& stops, CRandom& r) {
    stops.clear();
    const int n = r.Int(2, 6);
    for (int i = 0; i < n; ++i) {
        TGradientStop s;
        // Spreads the stops evenly in rising order with the ends on 0 and 1: five stops sit at 0,
        // 0.25, 0.5, 0.75 and 1.
        s.position = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
        s.colourType = r.Int(0, 2);
        s.colour = r.Word();
        s.alpha = r.Real(0, 1);
        s.interpolation = r.Int(0, 5);
        stops.push_back(s);
    }
}

void RandomGradient(CGradient& g, CRandom& r) {
    // The three arguments may be drawn in a different order by another compiler, so a seed
    // promises the same gradient only within one build.
    g.Reset(r.Text(), r.Int(0, 2), r.Int(0, 2));
    g.antiAlias = r.Int(0, 1);
    g.hue = r.Int(0, 360);
    g.repeat = r.Int(1, 32);
    RandomStops(g.stops, r);
    // Must come after the first set of stops and before the second: the saved stops are indexed
    // below and need to exist by then.
    g.SetRevertPoint();
    // The live gradient moves away from its revert point.
    RandomStops(g.stops, r);
    // Two fixed, different alphas make the live and saved lists differ whatever was drawn. A copy
    // that mixes up the two lists can then not pass by chance.
    g.stops[0].alpha = 0.25;
    g.savedStops[0].alpha = 0.75;
    // The added star sets the live name apart from the one the gradient had at its revert point.
    g.name += L"*";
    g.stored = r.Int(0, 1);
    g.importFileName = r.Text();
}

void RandomParam(CBrushParam& p, CRandom& r) {
    p.uEnabled = r.Byte();
    p.uMerge = r.Int(0, 3);
    p.uBlend = r.Int(0, 24);
    p.uDraw = r.Int(0, 1);
    p.uStrokeColor = r.Int(0, 5);
    p.uStrokeMix = r.Int(0, 3);
    p.uInterval = r.Real(0.01, 10);
    // Empties the list first, so a brush that already has tips ends up with exactly tipCount of
    // them.
    p.tips.clear();
    const int tipCount = r.Int(2, 5);
    // Each tip is filled before the next one is added, so no reference to a tip is kept while the
    // list grows.
    for (int i = 0; i < tipCount; ++i) RandomTip(p.AddTip(), r);
    p.controlPressure = r.Real(0, 1);
    p.controlSpeed = r.Real(0, 1);
    // A fraction of 0..1 here, unlike the tip's member of the same name, which is a whole number
    // up to 100.
    p.uOpacity = r.Real(0, 1);
    p.uOpacityByInterval = r.Byte();
    p.uSizeMul = r.Real(0.1, 3);
    p.uAA = r.Int(0, 2);
    p.uAASoftness = r.Int(0, 10);
    p.uStrokeColorSpec = r.Word();
    RandomGradient(p.uGrad, r);
    p.uPrioritizeAA = r.Byte();
    p.uOfsXPer = r.Real(-100, 100);
    p.uOfsYPer = r.Real(-100, 100);
    p.wcAroundEnabled = r.Byte();
    p.uWcAround = r.Int(0, 100);
    p.uWcBrush = r.Int(0, 100);
    p.uWcMix = r.Int(0, 100);
    p.uWcWater = r.Int(0, 100);
    p.uWcExt = r.Int(0, 100);
    p.rollState[0] = r.Real(-1, 1);
    p.rollState[1] = r.Real(-1, 1);
    p.scatterEnabled = r.Byte();
    p.uTimes = r.Real(1, 50);
    p.uSizePer = r.Real(0, 100);
    p.uRandomPer = r.Real(0, 100);
    p.uSpread = r.Real(0, 5);
    p.uPoint = r.Byte();
    p.uPointDensityPer = r.Real(0, 300);
    p.uColorOfs.cs = r.Int(0, 1);
    p.uColorOfs.hue = r.Int(-180, 180);
    // Light and saturation are signed offsets here, while in the jitter they are widths from 0 up.
    p.uColorOfs.light = r.Int(-100, 100);
    p.uColorOfs.sat = r.Int(-100, 100);
    RandomJitter(p.uColorJitter, r);
    p.pressureMul = r.Real(0.5, 2);
    p.tipOrder = r.Int(0, 5);
    p.tipIndexOrder = r.Int(0, 1);
    p.uDrawCount = r.Int(0, 5);
    p.tipIndexList.clear();
    // One entry per tip, each a valid index. Repeats are allowed, so some tips may be missing from
    // the list.
    for (int i = 0; i < tipCount; ++i) p.tipIndexList.push_back(r.Int(0, tipCount - 1));
    p.textureFile = r.Text();
    p.textureEnabled = r.Byte();
    p.uTarget = r.Int(0, 1);
    p.uOp = r.Int(0, 2);
    p.uEffect = r.Real(0, 1);
    p.uInvert = r.Byte();
    p.uInvertErasing = r.Byte();
    p.textureSizeMul = r.Real(0.1, 4);
    p.uBrightness = r.Int(-100, 100);
    p.uContrast = r.Int(-100, 100);
    p.uRandomOfs = r.Byte();
    p.scatterCarry[0] = r.Real(0, 1);
    p.scatterCarry[1] = r.Real(0, 100);
    // Relies on GetControl giving a control for each index below kControlCount, as the result is
    // used without a check.
    for (int c = 0; c < CBrushParam::kControlCount; ++c) RandomControl(*p.GetControl(c), r);
}

void RandomOptions(CBrushScriptParam& o, CRandom& r) {
    o.count = r.Int(0, CBrushScriptParam::kSlotCount);
    // Fills all the slots and not only the first count of them, because ExpectSameOptions compares
    // them all.
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        o.names[i] = r.Text();
        o.toolTips[i] = r.Text();
        // The lowest maximum, 11, lies above the highest minimum, 10, so the range is never empty.
        // Both limits have to be drawn before the value and the default that are picked between
        // them.
        o.mins[i] = r.Int(-10, 10);
        o.maxs[i] = r.Int(11, 400);
        o.values[i] = r.Int(o.mins[i], o.maxs[i]);
        o.defaults[i] = r.Int(o.mins[i], o.maxs[i]);
        o.offsets[i] = r.Int(-5, 5);
        o.dependsOn[i] = r.Int(-1, 9);
        o.needsTips[i] = r.Byte();
    }
    o.dotSize = r.Int(1, 8);
    o.liquify.mode = r.Int(0, 3);
    o.liquify.amount = r.Int(0, 100);
    o.liquify.value2 = r.Int(0, 200);
    o.liquify.value3 = r.Int(0, 5);
    o.liquify.flag = r.Byte();
    o.scriptFile = r.Text();
    o.useBase = r.Byte();
    o.baseX = r.Real(-1, 500);
    o.baseY = r.Real(-1, 500);
    o.anchorX = r.Real(0, 500);
    o.anchorY = r.Real(0, 500);
    o.dabFlag = r.Byte();
}

void RandomPP(TBrushPP& pp, CRandom& r) {
    pp.enabled = r.Byte();
    pp.ppStylusMul = r.Real(0.5, 2);
    pp.ppFingerMul = r.Real(0.5, 2);
    // Each fade length is at most 0.5, so the two together do not pass 1. The ink pool lengths
    // below have no such limit and can add up to 2.
    pp.ppFadeInLen = r.Real(0, 0.5);
    pp.ppFadeOutLen = r.Real(0, 0.5);
    pp.ppFadeFunc = r.Int(0, 1);
    pp.ppInkPoolInLen = r.Real(0, 1);
    pp.ppInkPoolInAdd = r.Real(0, 1);
    pp.ppInkPoolInRandom = r.Real(0, 1);
    pp.ppInkPoolOutLen = r.Real(0, 1);
    pp.ppInkPoolOutAdd = r.Real(0, 1);
    pp.ppInkPoolOutRandom = r.Real(0, 1);
    pp.ppInkFunc = r.Int(0, 1);
}

}  // namespace

// Advances the caller's generator, so two calls in a row with the same one give different brushes.
void RandomizeBrush(CBrushInfo& brush, std::mt19937& rng) {
    CRandom r(rng);
    brush.kind = r.Int(0, kBrushKindCount - 1);
    CBrushProperty& prop = brush.property;
    prop.uDest = r.Int(0, 2);
    prop.uOrder = r.Int(0, 1);
    prop.uEraser = r.Byte();
    prop.uEraseThrough = r.Byte();
    prop.uEraseThroughType = r.Int(0, 2);
    prop.uTriLinear = r.Byte();
    prop.uOldTextureApply = r.Byte();
    prop.uUpdateDeltaMinPx = r.Real(0.01, 2);
    for (CBrushParam& p : prop.params) RandomParam(p, r);
    brush.name = r.Text();
    brush.group = r.Int(-1, 20);
    brush.blend = r.Int(0, 24);
    brush.SetSize(r.Real(0.1, 2000), true);
    // The current size gets its own draw after SetSize, and ExpectSameBrush checks curR, R and
    // minR one by one, so a mix-up among them shows.
    brush.SetCurrentSize(r.Real(0.1, 2000));
    brush.SetMinSize(r.Real(0, 1));
    brush.alpha = r.Real(0, 1);
    RandomPP(brush.pp, r);
    brush.control = r.Real(0.2, 3);
    brush.correction = r.Int(-1, 100);
    brush.sizePower = r.Real(0.2, 3);
    brush.opacityPower = r.Real(0.2, 3);
    RandomOptions(brush.options, r);
    // Comes last, when the settings are in place. Half of the brushes skip it, so both prepared
    // and unprepared tables turn up across seeds.
    if (r.Chance(50)) brush.PrepareTables(r.Word(), r.Word());
}

// Starts a new generator from the seed, so the same seed draws the same settings within one build,
// however many brushes were made before.
CBrushInfo MakeRandomBrush(uint32_t seed) {
    std::mt19937 rng(seed);
    CBrushInfo brush;
    RandomizeBrush(brush, rng);
    return brush;
}

// Works only where the two objects are called a and b. The member text is pasted after the dot, so
// indexes, nested members and calls such as IsNewFigure() work too, and it is printed to name the
// member that differs.
#define EXPECT_SAME(field) EXPECT_EQ(a.field, b.field) << #field

// Checks the points, the samples and the tables apart, so a copied curve with stale tables is
// still caught.
void ExpectSameControl(const CBrushControl& a, const CBrushControl& b) {
    for (int i = 0; i < kControlInputCount; ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        EXPECT_SAME(inputs[i]);
        EXPECT_SAME(curves[i].IsIdentity());
        // Compared as a plain condition, so a failure prints one word rather than the contents of
        // both lists.
        EXPECT_TRUE(a.curves[i].ControlPoints() == b.curves[i].ControlPoints()) << "points";
        EXPECT_TRUE(a.curves[i].Samples() == b.curves[i].Samples()) << "samples";
        EXPECT_TRUE(a.tables[i] == b.tables[i]) << "table";
    }
}

namespace {

void ExpectSamePath(const CVectorPath& a, const CVectorPath& b) {
    // Leaves only this function on a mismatch, before the loop could ask b for a segment it lacks.
    // The caller goes on with its other members.
    ASSERT_EQ(a.GetSegmentCount(), b.GetSegmentCount());
    for (int i = 0; i < a.GetSegmentCount(); ++i) {
        // Runs the same check over both segment lists by calling each getter through a member
        // pointer. The getters return pointers, which are dereferenced at once, so i must stay
        // below the segment count.
        for (const auto& get : {&CVectorPath::GetSegmentX, &CVectorPath::GetSegmentY}) {
            const TSegment& s = *(a.*get)(i);
            const TSegment& t = *(b.*get)(i);
            EXPECT_TRUE(s.x1 == t.x1 && s.y1 == t.y1 && s.x2 == t.x2 && s.y2 == t.y2)
                << "segment " << i;
        }
    }
    EXPECT_SAME(GetFigureFlags());
    EXPECT_SAME(IsNewFigure());
    EXPECT_SAME(GetStartPoint());
    EXPECT_SAME(GetCurrentPoint());
}

void ExpectSameJitter(const TColorJitter& a, const TColorJitter& b) {
    EXPECT_SAME(cs);
    EXPECT_SAME(hue);
    EXPECT_SAME(light);
    EXPECT_SAME(sat);
    EXPECT_SAME(alpha);
}

void ExpectSameStops(const std::vector<TGradientStop>& a, const std::vector<TGradientStop>& b) {
    // The loop takes its length from a, so lists of different size must stop here or b would be
    // read past its end.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        const TGradientStop& s = a[i];
        const TGradientStop& t = b[i];
        EXPECT_EQ(s.position, t.position) << "position";
        EXPECT_EQ(s.colourType, t.colourType) << "colourType";
        EXPECT_EQ(s.colour, t.colour) << "colour";
        EXPECT_EQ(s.alpha, t.alpha) << "alpha";
        EXPECT_EQ(s.interpolation, t.interpolation) << "interpolation";
    }
}

// A template because the 32-bit and 64-bit gradient tables are passed to the same checks, which
// need only the same member names in both.
template <class Table>
void ExpectSameTable(const Table& a, const Table& b) {
    EXPECT_TRUE(a.table == b.table) << "gradient table";
    EXPECT_SAME(level);
    EXPECT_SAME(type);
    EXPECT_SAME(spread);
    EXPECT_SAME(antialias);
}

void ExpectSameOptions(const CBrushScriptParam& a, const CBrushScriptParam& b) {
    EXPECT_SAME(count);
    // Slots past count are compared as well, so leftover contents there count as a difference.
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_SAME(names[i]);
        EXPECT_SAME(toolTips[i]);
        EXPECT_SAME(values[i]);
        EXPECT_SAME(mins[i]);
        EXPECT_SAME(maxs[i]);
        EXPECT_SAME(defaults[i]);
        EXPECT_SAME(offsets[i]);
        EXPECT_SAME(dependsOn[i]);
        EXPECT_SAME(needsTips[i]);
    }
    EXPECT_SAME(dotSize);
    EXPECT_SAME(liquify.mode);
    EXPECT_SAME(liquify.amount);
    EXPECT_SAME(liquify.value2);
    EXPECT_SAME(liquify.value3);
    EXPECT_SAME(liquify.flag);
    EXPECT_SAME(scriptFile);
    EXPECT_SAME(useBase);
    EXPECT_SAME(baseX);
    EXPECT_SAME(baseY);
    EXPECT_SAME(anchorX);
    EXPECT_SAME(anchorY);
    EXPECT_SAME(dabFlag);
}

void ExpectSamePP(const TBrushPP& a, const TBrushPP& b) {
    EXPECT_SAME(enabled);
    EXPECT_SAME(ppStylusMul);
    EXPECT_SAME(ppFingerMul);
    EXPECT_SAME(ppFadeInLen);
    EXPECT_SAME(ppFadeOutLen);
    EXPECT_SAME(ppFadeFunc);
    EXPECT_SAME(ppInkPoolInLen);
    EXPECT_SAME(ppInkPoolInAdd);
    EXPECT_SAME(ppInkPoolInRandom);
    EXPECT_SAME(ppInkPoolOutLen);
    EXPECT_SAME(ppInkPoolOutAdd);
    EXPECT_SAME(ppInkPoolOutRandom);
    EXPECT_SAME(ppInkFunc);
}

}  // namespace

void ExpectSameTip(const CBrushTip& a, const CBrushTip& b) {
    EXPECT_SAME(uType);
    EXPECT_SAME(uFile);
    EXPECT_SAME(path.parsed);
    EXPECT_SAME(path.uPathRule);
    EXPECT_SAME(path.uPath);
    // Compares the outline besides the text it was parsed from, so a path whose text was copied
    // but whose outline was not fails here.
    ExpectSamePath(a.path.outline, b.path.outline);
    EXPECT_SAME(uStrokeColor);
    EXPECT_SAME(uColor);
    EXPECT_SAME(uLayerIndex);
    EXPECT_SAME(uOpacity);
    EXPECT_SAME(uMul);
    EXPECT_SAME(uTransformX);
    EXPECT_SAME(uTransformY);
    EXPECT_SAME(uWeight);
    EXPECT_SAME(uRotType);
    EXPECT_SAME(uRotDeg);
    EXPECT_SAME(uRotRandomPer);
    EXPECT_SAME(uRotStrokeRandomPer);
    EXPECT_SAME(uSoftEdge);
    EXPECT_SAME(uSoftEdgeHardness);
    EXPECT_SAME(softEdgeMode);
    EXPECT_SAME(uColorSpec);
    ExpectSameJitter(a.colorJitter, b.colorJitter);
}

void ExpectSameGradient(const CGradient& a, const CGradient& b) {
    EXPECT_SAME(name);
    EXPECT_SAME(type);
    EXPECT_SAME(spread);
    EXPECT_SAME(antiAlias);
    EXPECT_SAME(hue);
    EXPECT_SAME(repeat);
    EXPECT_SAME(savedName);
    EXPECT_SAME(savedType);
    EXPECT_SAME(savedSpread);
    EXPECT_SAME(savedAntiAlias);
    EXPECT_SAME(savedHue);
    EXPECT_SAME(savedRepeat);
    // Live and saved stops are checked separately; RandomGradient makes the two lists differ, so a
    // swap is caught.
    ExpectSameStops(a.stops, b.stops);
    ExpectSameStops(a.savedStops, b.savedStops);
    EXPECT_SAME(stored);
    EXPECT_SAME(importFileName);
}

void ExpectSameParam(const CBrushParam& a, const CBrushParam& b) {
    EXPECT_SAME(uEnabled);
    EXPECT_SAME(uMerge);
    EXPECT_SAME(uBlend);
    EXPECT_SAME(uDraw);
    EXPECT_SAME(uStrokeColor);
    EXPECT_SAME(uStrokeMix);
    EXPECT_SAME(uInterval);
    // Does not stop on a mismatch, so the remaining settings are still reported. The loop below
    // therefore runs only to the end of the shorter list.
    EXPECT_EQ(a.tips.size(), b.tips.size());
    for (size_t i = 0; i < std::min(a.tips.size(), b.tips.size()); ++i) {
        SCOPED_TRACE("tip " + std::to_string(i));
        ExpectSameTip(a.tips[i], b.tips[i]);
    }
    EXPECT_SAME(tipCache);
    EXPECT_SAME(controlPressure);
    EXPECT_SAME(controlSpeed);
    EXPECT_SAME(uOpacity);
    EXPECT_SAME(uOpacityByInterval);
    EXPECT_SAME(uSizeMul);
    EXPECT_SAME(uAA);
    EXPECT_SAME(uAASoftness);
    EXPECT_SAME(uStrokeColorSpec);
    ExpectSameGradient(a.uGrad, b.uGrad);
    // RandomParam does not fill these tables directly, yet they must agree, so a copy has to carry
    // derived data as well as settings.
    ExpectSameTable(a.gradTable32, b.gradTable32);
    ExpectSameTable(a.gradTable64, b.gradTable64);
    EXPECT_SAME(uPrioritizeAA);
    EXPECT_SAME(uOfsXPer);
    EXPECT_SAME(uOfsYPer);
    EXPECT_SAME(wcAroundEnabled);
    EXPECT_SAME(uWcAround);
    EXPECT_SAME(uWcBrush);
    EXPECT_SAME(uWcMix);
    EXPECT_SAME(uWcWater);
    EXPECT_SAME(uWcExt);
    EXPECT_SAME(rollState[0]);
    EXPECT_SAME(rollState[1]);
    EXPECT_SAME(scatterEnabled);
    EXPECT_SAME(uTimes);
    EXPECT_SAME(uSizePer);
    EXPECT_SAME(uRandomPer);
    EXPECT_SAME(uSpread);
    EXPECT_SAME(uPoint);
    EXPECT_SAME(uPointDensityPer);
    EXPECT_SAME(uColorOfs.cs);
    EXPECT_SAME(uColorOfs.hue);
    EXPECT_SAME(uColorOfs.light);
    EXPECT_SAME(uColorOfs.sat);
    ExpectSameJitter(a.uColorJitter, b.uColorJitter);
    EXPECT_SAME(pressureMul);
    EXPECT_SAME(tipOrder);
    EXPECT_SAME(tipIndexOrder);
    EXPECT_SAME(uDrawCount);
    EXPECT_SAME(tipIndexList);
    // The filling code does not set these three texture members or tipCache above. They are
    // compared with whatever they hold.
    EXPECT_SAME(textureSource);
    EXPECT_SAME(textureScaled);
    EXPECT_SAME(textureMask);
    EXPECT_SAME(textureFile);
    EXPECT_SAME(textureEnabled);
    EXPECT_SAME(uTarget);
    EXPECT_SAME(uOp);
    EXPECT_SAME(uEffect);
    EXPECT_SAME(uInvert);
    EXPECT_SAME(uInvertErasing);
    EXPECT_SAME(textureSizeMul);
    EXPECT_SAME(uBrightness);
    EXPECT_SAME(uContrast);
    EXPECT_SAME(uRandomOfs);
    EXPECT_SAME(scatterCarry[0]);
    EXPECT_SAME(scatterCarry[1]);
    for (int c = 0; c < CBrushParam::kControlCount; ++c) {
        // The labels nest, so a failure deep inside reads as a path such as set, control and
        // input, each with its number.
        SCOPED_TRACE("control " + std::to_string(c));
        ExpectSameControl(*a.GetControl(c), *b.GetControl(c));
    }
}

void ExpectSameBrush(const CBrushInfo& a, const CBrushInfo& b) {
    EXPECT_SAME(kind);
    EXPECT_SAME(property.uDest);
    EXPECT_SAME(property.uOrder);
    EXPECT_SAME(property.uEraser);
    EXPECT_SAME(property.uEraseThrough);
    EXPECT_SAME(property.uEraseThroughType);
    EXPECT_SAME(property.uTriLinear);
    EXPECT_SAME(property.uOldTextureApply);
    EXPECT_SAME(property.uUpdateDeltaMinPx);
    for (int n = 0; n < CBrushProperty::kParamCount; ++n) {
        SCOPED_TRACE("set " + std::to_string(n));
        ExpectSameParam(a.property.params[n], b.property.params[n]);
    }
    EXPECT_SAME(serial);
    // The prepared state counts as well: of two brushes with the same settings, one with its
    // tables ready and one without are reported as different.
    EXPECT_SAME(tablesReady);
    EXPECT_SAME(name);
    EXPECT_SAME(group);
    EXPECT_SAME(blend);
    EXPECT_SAME(curR);
    EXPECT_SAME(R);
    EXPECT_SAME(minR);
    EXPECT_SAME(alpha);
    ExpectSamePP(a.pp, b.pp);
    EXPECT_SAME(control);
    EXPECT_SAME(correction);
    EXPECT_SAME(sizePower);
    EXPECT_SAME(opacityPower);
    ExpectSameOptions(a.options, b.options);
}

#undef EXPECT_SAME

}  // namespace test
}  // namespace neet
