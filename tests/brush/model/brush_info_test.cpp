/*
 * Checks the brush settings object together with its property sets and script option rows: default
 * values, copying, clamping setters, the lists of files a brush uses, and the upgrades of old
 * option values. Brushes with many fields filled come from a seeded generator, and a
 * field-by-field comparison judges the copies. Each new brush draws its serial from a shared
 * counter, so two brushes built from one seed differ in that field and the tests line it up before
 * comparing. Most tests start from a default brush, change a few fields and look at what a call
 * alters and what it leaves.
 */
#include "brush/model/brush_info.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "brush/model/tip_image.h"
#include "random_brush.h"

namespace neet {
namespace brush_info_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(BrushInfo, DefaultBrush) {
    // The call itself takes a number from the counter, so the next brush built must get before +
    // 1. Another brush built in between would break the check.
    const int32_t before = NextBrushSerial();
    const CBrushInfo b;
    EXPECT_EQ(b.serial, before + 1);
    EXPECT_EQ(b.kind, kBrushPen);
    EXPECT_EQ(b.name, L"NONAME");
    EXPECT_EQ(b.curR, 10.0);
    EXPECT_EQ(b.R, 10.0);
    EXPECT_EQ(b.minR, 0.0);
    EXPECT_EQ(b.alpha, 1.0);
    EXPECT_EQ(b.blend, 1);
    EXPECT_EQ(b.group, -1);
    EXPECT_EQ(b.correction, -1);
    EXPECT_EQ(b.control, 1.0);
    EXPECT_EQ(b.sizePower, 1.0);
    EXPECT_EQ(b.opacityPower, 1.0);
    EXPECT_EQ(b.tablesReady, 0);
    EXPECT_EQ(b.pp.enabled, 0);
    EXPECT_EQ(b.pp.ppFadeInLen, 0.5);
    EXPECT_EQ(b.CountEnabledParams(), 1);
    EXPECT_EQ(b.GetParam(0).uEnabled, 1);
    EXPECT_EQ(b.GetParam(1).uEnabled, 0);
    EXPECT_EQ(b.GetParam(2).uEnabled, 0);
    // Disabled sets have a tip as well, so GetTip(0) can be used on any of the three sets of a new
    // brush.
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(b.GetParam(n).GetTipCount(), 1);
        EXPECT_EQ(b.GetParam(n).GetTip(0).uType, kTipCircle);
    }

    const CBrushProperty& p = b.property;
    EXPECT_EQ(p.uDest, 1);
    EXPECT_EQ(p.uOrder, 0);
    EXPECT_EQ(p.uEraser, 0);
    EXPECT_EQ(p.uEraseThrough, 0);
    EXPECT_EQ(p.uEraseThroughType, 0);
    EXPECT_EQ(p.uTriLinear, 1);
    EXPECT_EQ(p.uOldTextureApply, 0);
    EXPECT_EQ(p.uUpdateDeltaMinPx, 0.01);
    EXPECT_FALSE(p.IsMergeClipping());

    const CBrushScriptParam& o = b.options;
    EXPECT_EQ(o.count, 0);
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        EXPECT_EQ(o.names[i], L"name");
        EXPECT_TRUE(o.toolTips[i].empty());
        EXPECT_EQ(o.values[i], 50);
        EXPECT_EQ(o.mins[i], 0);
        EXPECT_EQ(o.maxs[i], 100);
        EXPECT_EQ(o.defaults[i], 50);
        EXPECT_EQ(o.offsets[i], 0);
        EXPECT_EQ(o.dependsOn[i], -1);
        EXPECT_EQ(o.needsTips[i], 0);
    }
    EXPECT_EQ(o.dotSize, 1);
    EXPECT_EQ(o.liquify.mode, 0);
    EXPECT_EQ(o.liquify.amount, 10);
    EXPECT_EQ(o.liquify.value2, 100);
    EXPECT_EQ(o.liquify.value3, 1);
    EXPECT_EQ(o.liquify.flag, 0);
    EXPECT_TRUE(o.scriptFile.empty());
    EXPECT_EQ(o.useBase, 0);
    // With -1 in both coordinates there is no base point. HasScriptBase, tested further down,
    // relies on this.
    EXPECT_EQ(o.baseX, -1.0);
    EXPECT_EQ(o.baseY, -1.0);
    EXPECT_EQ(o.anchorX, 0.0);
    EXPECT_EQ(o.anchorY, 0.0);
    EXPECT_EQ(o.dabFlag, 0);
}

TEST(BrushInfo, SerialsFollowTheCounterAndCopiesKeepThem) {
    CBrushInfo a;
    CBrushInfo b;
    EXPECT_EQ(b.serial, a.serial + 1);
    CBrushInfo copy(b);
    EXPECT_EQ(copy.serial, b.serial);
    CBrushInfo assigned;
    // The serial that assigned drew when it was built is given up for that of a, so copies and
    // their source cannot be told apart by serial until NewSerial or SetDefault is called.
    assigned = a;
    EXPECT_EQ(assigned.serial, a.serial);
    copy.NewSerial();
    EXPECT_GT(copy.serial, b.serial);
    const int32_t old = assigned.serial;
    // A reset counts as a new brush and draws a new serial, which must also differ from the one
    // copy has just taken.
    assigned.SetDefault();
    EXPECT_NE(assigned.serial, old);
    EXPECT_NE(assigned.serial, copy.serial);
}

TEST(BrushInfo, SetDefaultKeepsTheSetsAndOptionRows) {
    CBrushInfo b = test::MakeRandomBrush(7);
    b.options.values[3] = 77;
    b.options.count = 5;
    b.property.params[1].uEnabled = 1;
    b.property.params[1].uInterval = 3.5;
    b.pp.enabled = 1;
    b.pp.ppFadeInLen = 0.1;
    b.tablesReady = 1;
    b.SetDefault();
    EXPECT_EQ(b.kind, kBrushPen);
    EXPECT_EQ(b.options.count, 0);
    // The reset sets count to 0 but leaves the row values in place, so 77 is still there.
    EXPECT_EQ(b.options.values[3], 77);
    // CBrushProperty::SetDefault would switch set 1 off. The brush's own reset must leave the sets
    // alone, so both the flag and the interval of 3.5 stay.
    EXPECT_EQ(b.property.params[1].uEnabled, 1);
    EXPECT_EQ(b.property.params[1].uInterval, 3.5);
    EXPECT_EQ(b.tablesReady, 0);
    EXPECT_EQ(b.pp.enabled, 1);  // the post-processing switch survives a reset
    EXPECT_EQ(b.pp.ppFadeInLen, 0.5);
    EXPECT_EQ(b.name, L"NONAME");
    EXPECT_EQ(b.curR, 10.0);
}

// Copies of random brushes: equal field by field, serial included, and independent afterwards.
TEST(BrushInfo, CopiesOfRandomBrushesAreEqualAndIndependent) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Built twice from one seed, so reference shares no storage with source. It serves below
        // as the untouched picture of what source has to look like.
        const CBrushInfo source = test::MakeRandomBrush(seed);
        const CBrushInfo reference = test::MakeRandomBrush(seed);
        // The generator is deterministic apart from the serial.
        CBrushInfo check(reference);
        // Each build draws its own serial, so without this line the comparison would fail on that
        // field alone.
        check.serial = source.serial;
        test::ExpectSameBrush(check, source);

        CBrushInfo constructed(source);
        test::ExpectSameBrush(constructed, source);
        CBrushInfo assigned;
        assigned = source;
        test::ExpectSameBrush(assigned, source);

        // Deep members of the copy change; the source does not see it.
        std::mt19937 rng(seed + 1000);
        test::RandomizeBrush(assigned, rng);
        // The edits below go into containers, tables and paths nested inside the copy. If copying
        // had shared any of that storage, the change would show up in source.
        CBrushParam& p = assigned.property.params[0];
        p.tips[0].ParsePath("M 0 0 L 1 0 L 1 1 Z");
        p.tips.push_back(CBrushTip());
        p.uSizeControl.curves[0].Invert();
        p.uSizeControl.tables[0].assign(65536, 3.0);
        p.uGrad.savedStops.clear();
        p.gradTable32.table.assign(65536, 0x12345678u);
        p.tipIndexList.push_back(99);
        assigned.options.names[9] = L"changed";
        assigned.pp.ppInkFunc = 7;
        // Source is compared with the separately built brush and not with one of its copies, since
        // a copy that shared storage would have changed along with it and hidden the fault.
        CBrushInfo sourceAgain(reference);
        sourceAgain.serial = source.serial;
        test::ExpectSameBrush(source, sourceAgain);
    }
}

// The anti-aliasing choice (global, on, off) survives every way of copying a brush: the list
// hands the manager and the thumbnail worker copies.
TEST(BrushInfo, CopiesKeepTheAntiAliasingChoice) {
    for (int32_t aa : {0, 1, 2}) {
        CBrushInfo source;
        source.aa = aa;
        const CBrushInfo constructed(source);
        EXPECT_EQ(constructed.aa, aa);
        CBrushInfo assigned;
        // Starts the target on a different choice (0 becomes 1, 1 becomes 2, 2 becomes 0), so a
        // forgotten field in the assignment cannot pass by luck.
        assigned.aa = (aa + 1) % 3;
        assigned = source;
        EXPECT_EQ(assigned.aa, aa);
        // The vector fills its elements by copy construction, the way a list of brushes would.
        const std::vector<CBrushInfo> list(3, source);
        EXPECT_EQ(list.back().aa, aa);
    }
}

TEST(BrushInfo, TipCachesAndTextureImagesAreSharedByPointer) {
    CBrushTipCache caches[3];
    CImage8 images[9];
    CBrushInfo source = test::MakeRandomBrush(3);
    for (int n = 0; n < 3; ++n) {
        CBrushParam& p = source.GetParam(n);
        p.SetTipCache(&caches[n]);
        // Three images per set: set 0 takes 0 to 2, set 1 takes 3 to 5 and set 2 takes 6 to 8. All
        // nine addresses differ, so a mix-up between sets or between the three pointers would be
        // noticed.
        p.textureSource = &images[3 * n];
        p.textureScaled = &images[3 * n + 1];
        p.textureMask = &images[3 * n + 2];
    }
    // The caches and images are local arrays, so no brush may free them: copies carry the
    // addresses and own nothing behind them.
    const CBrushInfo copy(source);
    CBrushInfo assigned;
    assigned = source;
    // The cast gives both entries the same pointer type, without which the braced list would not
    // compile: copy is const and assigned is not.
    for (const CBrushInfo* b : {&copy, static_cast<const CBrushInfo*>(&assigned)}) {
        for (int n = 0; n < 3; ++n) {
            const CBrushParam& p = b->GetParam(n);
            EXPECT_EQ(p.tipCache, &caches[n]);
            EXPECT_EQ(p.textureSource, &images[3 * n]);
            EXPECT_EQ(p.textureScaled, &images[3 * n + 1]);
            EXPECT_EQ(p.textureMask, &images[3 * n + 2]);
        }
    }
}

TEST(BrushInfo, SelfAssignmentChangesNothing) {
    CBrushInfo b = test::MakeRandomBrush(5);
    const CBrushInfo reference(b);
    CBrushInfo& alias = b;
    // An assignment that emptied its target before reading the source would lose everything here,
    // as both are the same object. Assign is tried separately below.
    b = alias;
    test::ExpectSameBrush(b, reference);
    b.Assign(b);
    test::ExpectSameBrush(b, reference);
}

TEST(BrushInfo, SizeSettersClampAndIgnoreNonFiniteValues) {
    struct Case {
        double size;
        bool both;
        double curR;
        double R;
    };
    // The range is 0.1 to 2000. With both set to false only curR follows, so 5000 gives curR =
    // 2000 while R keeps its default of 10. Infinity is not clamped to the nearer end: like NaN it
    // leaves the old sizes as they were.
    const Case cases[] = {
        {0.05, true, 0.1, 0.1},   {5000, false, 2000, 10},     {0.1, true, 0.1, 0.1},
        {2000, true, 2000, 2000}, {0.0999, false, 0.1, 10},    {2000.001, true, 2000, 2000},
        {-3, true, 0.1, 0.1},     {123.5, true, 123.5, 123.5}, {kNaN, true, 10, 10},
        {kInf, true, 10, 10},     {-kInf, false, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CBrushInfo b;
        b.SetSize(c.size, c.both);
        EXPECT_EQ(b.curR, c.curR);
        EXPECT_EQ(b.R, c.R);
        EXPECT_EQ(b.GetSize(), c.curR);
        CBrushInfo d;
        // SetCurrentSize clamps in the same way but leaves R at 10 in every row.
        d.SetCurrentSize(c.size);
        EXPECT_EQ(d.curR, c.curR);
        EXPECT_EQ(d.R, 10.0);
    }
}

TEST(BrushInfo, MinSizeRatioIsHeldToZeroToOne) {
    const double cases[][2] = {{-0.3, 0},    {1.7, 1},    {0, 0},      {1, 1},
                               {0.25, 0.25}, {kNaN, 0.5}, {kInf, 0.5}, {-kInf, 0.5}};
    for (const auto& c : cases) {
        CBrushInfo b;
        // Starts at 0.5, which is neither end of the range, so an ignored value can be told from a
        // clamped one: 1.7 gives 1, while infinity leaves 0.5.
        b.minR = 0.5;
        b.SetMinSize(c[0]);
        EXPECT_EQ(b.minR, c[1]) << c[0];
    }
}

TEST(BrushInfo, SetPresetSetsSizesFlagsAndRatio) {
    CBrushInfo b;
    b.SetPreset(25.0, false, true, 0.3);
    EXPECT_EQ(b.R, 25.0);
    EXPECT_EQ(b.curR, 25.0);
    EXPECT_EQ(b.minR, 0.3);
    EXPECT_EQ(b.GetParam(0).uSizeControl.inputs[kControlPressure], 0);
    EXPECT_EQ(b.GetParam(0).uOpacityControl.inputs[kControlPressure], 1);
    // A size that is not a number is skipped without giving up the rest of the call: R stays 25,
    // the two pressure inputs swap, and the ratio 9.0 is held to 1.
    b.SetPreset(kNaN, true, false, 9.0);
    EXPECT_EQ(b.R, 25.0);
    EXPECT_EQ(b.minR, 1.0);
    EXPECT_EQ(b.GetParam(0).uSizeControl.inputs[kControlPressure], 1);
    EXPECT_EQ(b.GetParam(0).uOpacityControl.inputs[kControlPressure], 0);
}

TEST(BrushInfo, AlphaTruncates) {
    // Worked values: 0.999 * 255 = 254.745 becomes 254, and 0.5 * 65535 = 32767.5 becomes 32767.
    // The field is written directly, so the getters themselves have to hold 1.5 and -0.2 to the
    // range and turn NaN into 0.
    const struct {
        double alpha;
        int32_t a255;
        int32_t a16;
    } cases[] = {{0.999, 254, 65469}, {1.0, 255, 65535}, {0.0, 0, 0}, {0.5, 127, 32767},
                 {1.5, 255, 65535},   {-0.2, 0, 0},      {kNaN, 0, 0}};
    for (const auto& c : cases) {
        CBrushInfo b;
        b.alpha = c.alpha;
        EXPECT_EQ(b.GetAlpha255(), c.a255) << c.alpha;
        EXPECT_EQ(b.GetAlpha16(), c.a16) << c.alpha;
    }
}

// Sets 0 and 2 draw, set 1 does not.
CBrushInfo BrushWithGap() {
    CBrushInfo b;
    b.GetParam(0).uEnabled = 1;
    b.GetParam(1).uEnabled = 0;
    b.GetParam(2).uEnabled = 1;
    // Each set gets a named picture, a named circle and an unnamed picture. The set number and a
    // letter are part of the names, so a result shows which set and tip it came from.
    for (int n = 0; n < 3; ++n) {
        CBrushParam& p = b.GetParam(n);
        p.GetTip(0).SetFile(L"tip" + std::to_wstring(n) + L"a.png");
        p.GetTip(0).uType = kTipBmp;
        CBrushTip& second = p.AddTip();
        second.SetFile(L"tip" + std::to_wstring(n) + L"b.png");
        second.uType = kTipCircle;
        // The reference second is no longer used from here on, as adding a tip can move the ones
        // already stored.
        p.AddTip().uType = kTipBmp;  // no file
        p.SetTextureFile(L"tex" + std::to_wstring(n) + L".png");
    }
    // Set 0 draws but has no texture, which lets the tests see how an empty name is treated.
    b.GetParam(0).SetTextureFile(L"");
    return b;
}

TEST(BrushInfo, FilesComeFromTheEnabledSets) {
    CBrushInfo b = BrushWithGap();
    const std::vector<std::wstring> all = {L"tip0a.png", L"tip0b.png", L"",
                                           L"tip2a.png", L"tip2b.png", L""};
    // For this brush kind circles are listed as well, and unnamed tips appear as empty strings, so
    // the list keeps one entry per tip. Set 1 is off and adds nothing.
    EXPECT_EQ(b.GetTipFiles(), all);
    // A file of the set that draws last is in use and must not be deleted.
    EXPECT_TRUE(b.UsesTipFile(L"tip2b.png"));
    EXPECT_TRUE(b.UsesTipFile(L"tip0a.png"));
    EXPECT_FALSE(b.UsesTipFile(L"tip1a.png"));
    EXPECT_FALSE(b.UsesTipFile(L"TIP0A.png"));
    // Unlike tips, an empty texture name is left out: set 0 draws without a texture, and tex2.png
    // is the sole entry.
    EXPECT_EQ(b.GetTextureFiles(), std::vector<std::wstring>{L"tex2.png"});
    EXPECT_TRUE(b.UsesTextureFile(L"tex2.png"));
    EXPECT_FALSE(b.UsesTextureFile(L"tex1.png"));

    // A unified brush lists picture tips only, so both circles drop out although they have file
    // names. The unnamed pictures stay.
    b.kind = kBrushUnified;
    const std::vector<std::wstring> bmp = {L"tip0a.png", L"", L"tip2a.png", L""};
    EXPECT_EQ(b.GetTipFiles(), bmp);

    for (int n = 0; n < 3; ++n) b.GetParam(n).uEnabled = 0;
    EXPECT_TRUE(b.GetTipFiles().empty());
    EXPECT_TRUE(b.GetTextureFiles().empty());
    EXPECT_FALSE(b.UsesTipFile(L"tip0a.png"));
    EXPECT_FALSE(b.UsesTextureFile(L"tex2.png"));
}

TEST(BrushInfo, ResourceKeyJoinsTipTextureAndScript) {
    CBrushInfo b = BrushWithGap();
    b.options.scriptFile = L"s.bs";
    // The key is the first tip file, the texture of set 0 and the script file, joined without a
    // separator. The texture is empty at this point and leaves no trace.
    EXPECT_EQ(b.GetResourceKey(), L"tip0a.pngs.bs");
    b.GetParam(0).SetTextureFile(L"t.png");
    EXPECT_EQ(b.GetResourceKey(), L"tip0a.pngt.pngs.bs");
    EXPECT_TRUE(b.UsesScriptFile(L"s.bs"));
    EXPECT_FALSE(b.UsesScriptFile(L"S.bs"));
    // With no tips left the key must not reach for tip 0; that part is then simply empty.
    b.GetParam(0).tips.clear();
    EXPECT_EQ(b.GetResourceKey(), L"t.pngs.bs");
}

TEST(BrushInfo, ScriptBaseNeedsTheScriptKindTheFlagAndAPoint) {
    CBrushInfo b;
    b.options.useBase = 1;
    // Flag and point are both in place now, so the pen kind is the one reason for the answer
    // false.
    b.options.baseX = 3;
    EXPECT_FALSE(b.HasScriptBase());
    EXPECT_FALSE(b.options.GetUseBase(b.kind));
    b.kind = kBrushScript;
    EXPECT_TRUE(b.HasScriptBase());
    EXPECT_TRUE(b.options.GetUseBase(b.kind));
    b.options.baseX = -1;
    EXPECT_FALSE(b.HasScriptBase());
    // One coordinate is enough, and 0 counts as a position: baseX is still -1 here.
    b.options.baseY = 0;
    EXPECT_TRUE(b.HasScriptBase());
    b.options.useBase = 0;
    EXPECT_FALSE(b.HasScriptBase());
    EXPECT_FALSE(b.options.GetUseBase(kBrushScript));
}

TEST(BrushScriptParam, SetDefaultKeepsLiquifyScriptAndAnchor) {
    CBrushScriptParam o;
    o.liquify.mode = 2;
    o.scriptFile = L"x.bs";
    o.anchorX = 4;
    o.count = 3;
    o.names[2] = L"size";
    o.dependsOn[1] = 0;
    o.baseX = 10;
    o.dabFlag = 1;
    // The reset works on part of the object: the liquify settings, the script file and the anchor
    // stay, while the rows, the count, the base point and dabFlag go back to their defaults.
    o.SetDefault();
    EXPECT_EQ(o.liquify.mode, 2);
    EXPECT_EQ(o.scriptFile, L"x.bs");
    EXPECT_EQ(o.anchorX, 4.0);
    EXPECT_EQ(o.count, 0);
    EXPECT_EQ(o.names[2], L"name");
    EXPECT_EQ(o.dependsOn[1], -1);
    EXPECT_EQ(o.baseX, -1.0);
    EXPECT_EQ(o.dabFlag, 0);
}

TEST(BrushScriptParam, ClampValues) {
    CBrushScriptParam o;
    const int32_t cases[][4] = {// value, min, max, result
                                {150, 0, 100, 100},   {-5, 2, 100, 2},    {0, 0, 100, 0},
                                {100, 0, 100, 100},   {101, 0, 100, 100}, {1, 2, 9, 2},
                                {INT_MIN, -3, 3, -3}, {INT_MAX, 0, 1, 1}, {7, 0, 100, 7},
                                {2, 2, 2, 2}};
    for (int i = 0; i < 10; ++i) {
        o.values[i] = cases[i][0];
        o.mins[i] = cases[i][1];
        o.maxs[i] = cases[i][2];
    }
    // The count is still 0 here, yet all ten rows are clamped, so the call does not stop at the
    // number of rows in use.
    o.ClampValues();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(o.values[i], cases[i][3]) << i;
}

TEST(BrushScriptParam, IsCheckbox) {
    CBrushScriptParam o;
    // A row is a checkbox when it runs from 0 to 1. Row 0 has its minimum of 0 by default; row 1
    // runs from 1 to 1 and does not qualify. Indices outside 0 to 9 must answer false without
    // reading the arrays.
    o.maxs[0] = 1;
    o.mins[1] = 1;
    o.maxs[1] = 1;
    o.maxs[9] = 1;
    EXPECT_TRUE(o.IsCheckbox(0));
    EXPECT_FALSE(o.IsCheckbox(1));
    EXPECT_FALSE(o.IsCheckbox(2));  // 0..100
    EXPECT_TRUE(o.IsCheckbox(9));
    EXPECT_FALSE(o.IsCheckbox(-1));
    EXPECT_FALSE(o.IsCheckbox(10));
    EXPECT_FALSE(o.IsCheckbox(INT_MAX));
}

TEST(BrushScriptParam, OptionUpgrades) {
    using Row = std::vector<int32_t>;
    // Upgrades 1 and 2 put 50 into row 2 and the old row 2 times 100 into row 3, so 2 becomes 200,
    // then move the following rows down by one. Upgrade 1 moves old rows 3 to 5 and loses old row
    // 6 (70); upgrade 2 moves rows 3 and 4, keeps row 6 and loses old row 5 (6).
    const struct {
        void (CBrushScriptParam::*upgrade)();
        Row before;
        Row after;
    } cases[] = {
        {&CBrushScriptParam::UpgradeOptions1,
         {30, 50, 2, 4, 5, 6, 70, 80, 90, 11},
         {30, 50, 50, 200, 4, 5, 6, 80, 90, 11}},
        {&CBrushScriptParam::UpgradeOptions2,
         {30, 50, 2, 4, 5, 6, 70, 80, 90, 11},
         {30, 50, 50, 200, 4, 5, 70, 80, 90, 11}},
        {&CBrushScriptParam::UpgradeOptions3,
         {30, 50, 20, 1, 1, 40, 0, 80, 90, 11},
         {30, 50, 20, 0, 50, 100, 1, 40, 0, 11}},
        {&CBrushScriptParam::UpgradeOptions4,
         {30, 50, 20, 1, 1, 40, 0, 80, 90, 11},
         {30, 50, 20, 0, 50, 100, 1, 40, 90, 11}},
        // Old values from damaged files do not overflow when they grow a hundredfold.
        {&CBrushScriptParam::UpgradeOptions1,
         {0, 0, INT_MAX, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 50, INT_MAX, 0, 0, 0, 0, 0, 0}},
        {&CBrushScriptParam::UpgradeOptions3,
         {0, 0, 0, INT_MIN, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 50, INT_MIN, 0, 0, 0, 0}},
    };
    // Upgrades 3 and 4 put 0 and 50 into rows 3 and 4 and the old row 3 times 100 into row 5, then
    // move later rows down by two. Upgrade 3 also moves old row 6 into row 8, so 90 becomes 0,
    // while upgrade 4 leaves row 8 at 90.
    for (size_t k = 0; k < std::size(cases); ++k) {
        CBrushScriptParam o;
        o.count = 4;
        o.names[3] = L"keep";
        o.maxs[5] = 7;
        for (int i = 0; i < 10; ++i) o.values[i] = cases[k].before[i];
        (o.*cases[k].upgrade)();
        EXPECT_EQ(Row(o.values, o.values + 10), cases[k].after) << k;
        // Only the values move. Names, limits and the count stay with their row numbers, even for
        // rows whose value came from another row.
        EXPECT_EQ(o.count, 4);
        EXPECT_EQ(o.names[3], L"keep");
        EXPECT_EQ(o.maxs[5], 7);
    }
}

TEST(BrushProperty, SetDefaultEnablesOnlyTheFirstSet) {
    CBrushProperty p;
    p.params[0].uEnabled = 0;
    p.params[2].uEnabled = 1;
    p.params[2].uInterval = 5;
    p.uOrder = 1;
    p.uTriLinear = 0;
    EXPECT_TRUE(p.IsMergeClipping());
    p.SetDefault();
    EXPECT_EQ(p.params[0].uEnabled, 1);
    EXPECT_EQ(p.params[1].uEnabled, 0);
    EXPECT_EQ(p.params[2].uEnabled, 0);
    // Sets are reset as a whole and not just switched on or off: the interval of set 2 goes from 5
    // back to 0.1.
    EXPECT_EQ(p.params[2].uInterval, 0.1);
    EXPECT_EQ(p.uOrder, 0);
    EXPECT_EQ(p.uTriLinear, 1);
    p.params[0].uMerge = kMergeMask;
    p.ResetFirstMerge();
    EXPECT_EQ(p.params[0].uMerge, kMergeNormal);
}

}  // namespace brush_info_test
}  // namespace neet
