// Brush kinds: the option lists they install, when a list is kept or rebuilt, the fixed unified
// brushes and the kind predicates.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "brush/model/brush_info.h"

namespace neet {
namespace brush_kinds_test {

// Checks brush kinds by table: a test puts a CBrushInfo into a known state, switches its kind or
// resets it to a preset, then compares the result with fixed expectations. KindCases holds the
// expected option lists, which ExpectRows compares field by field, while Dump flattens the table
// to a string for before-and-after comparisons. ScribbledPen and MessyBrush start from values that
// differ from most expected ones, so that a skipped write shows up. Setting the kind a brush
// already has keeps its options, so tests that want a fresh list first move the brush to another
// kind. BrushOff and BrushOn do the same job for the predicates, with the inputs that matter
// turned off or on.
struct TOptionRow {
    const char* label;  // UTF-8
    int32_t min;
    int32_t max;
    int32_t def;
    // Added to the stored value to get the shown one: a stored 50 with offset -50 reads as 0.
    int32_t offset;
    // Slot number of another row in the same list, or -1 for none. The jitter rows of kind 11 hold
    // 4 and those of kind 13 hold 6, the slot of "前景色の適用" in each list, so inserting a row above
    // it means changing these numbers too.
    int32_t dependsOn;
    uint8_t needsTips;
};

// Expected state after SetType(kind) on a ScribbledPen. That brush starts with its pressure input
// at 0, so setsPressTrans false means the input was left alone, and true means SetType switched it
// on.
struct TKindCase {
    int32_t kind;
    std::vector<TOptionRow> rows;  // empty: no options
    bool setsPressTrans;
};

// Rows shared by several kinds.
const TOptionRow kMixEase = {"混ざりやすさ", 0, 100, 70, 0, -1, 0};
const TOptionRow kMixRefill = {"色補充", 0, 100, 30, 0, -1, 0};
const TOptionRow kRotAlong = {"沿って回転", 0, 1, 1, 0, -1, 0};
// Stored as 0 to 100 and shown as -50 to 50, which puts the default in the middle of the range.
const TOptionRow kRotAngle = {"回転角", 0, 100, 50, -50, -1, 0};
// Differs from kRotRandomOn in the default alone: the bitmap kinds 11 and 12 start at 0, the
// scatter kinds 13 to 15 at 100.
const TOptionRow kRotRandomOff = {"ランダム回転", 0, 100, 0, 0, -1, 0};
const TOptionRow kRotRandomOn = {"ランダム回転", 0, 100, 100, 0, -1, 0};
// Used by kind 13. Kinds 14 and 15 take the strong set, which raises the default strength from 20
// to 80 and the size from 30 to 50; the third row is the same in both.
const TOptionRow kScatterWeak[] = {{"散布強さ", 1, 100, 20, 0, -1, 0},
                                   {"粒子サイズ", 5, 100, 30, 0, -1, 0},
                                   {"粒子ランダム", 0, 100, 20, 0, -1, 0}};
const TOptionRow kScatterStrong[] = {{"散布強さ", 1, 100, 80, 0, -1, 0},
                                     {"粒子サイズ", 5, 100, 50, 0, -1, 0},
                                     {"粒子ランダム", 0, 100, 20, 0, -1, 0}};

// Covers kinds 0 to 19. Kind 20 has no entry because SetType does not switch to it. The position
// of a row in its list is its slot number, so the order of rows is part of what is tested.
const std::vector<TKindCase>& KindCases() {
    static const std::vector<TKindCase> cases = {
        {0, {}, false},
        {1, {}, false},
        {2, {kMixEase, kMixRefill}, false},
        {3, {{"貫通消し", 0, 1, 0, 0, -1, 0}}, false},
        {4, {}, false},
        {5, {{"ふち幅 (%)", 5, 80, 25, 0, -1, 0}, {"色の入れ替え", 0, 1, 0, 0, -1, 0}}, false},
        {6, {{"ふち幅 (px)", 1, 100, 2, 0, -1, 0}, {"色の入れ替え", 0, 1, 0, 0, -1, 0}}, false},
        {7, {{"ぼかし量", 0, 100, 40, 0, -1, 0}}, false},
        {8, {{"柔らかさ", 0, 100, 50, 0, -1, 0}}, false},
        {9, {}, false},
        {10, {}, false},
        {11,
         {{"描画間隔", 2, 100, 50, 0, -1, 0},
          kRotAlong,
          kRotAngle,
          kRotRandomOff,
          {"前景色の適用", 0, 1, 1, 0, -1, 0},
          {"色ジッター", 0, 100, 0, 0, 4, 0},
          {"色相ジッター", 0, 100, 0, 0, 4, 0},
          {"ランダム回転2", 0, 100, 0, 0, -1, 0},
          {"ランダム素材", 0, 1, 0, 0, -1, 1}},
         false},
        {12,
         {{"描画間隔", 2, 100, 25, 0, -1, 0},
          kRotAlong,
          kRotAngle,
          kRotRandomOff,
          kMixEase,
          kMixRefill,
          {"ランダム回転2", 0, 100, 0, 0, -1, 0},
          {"ランダム素材", 0, 1, 0, 0, -1, 1}},
         true},
        {13,
         {kScatterWeak[0],
          kScatterWeak[1],
          kScatterWeak[2],
          kRotAlong,
          kRotAngle,
          kRotRandomOn,
          {"前景色の適用", 0, 1, 1, 0, -1, 0},
          {"色ジッター", 0, 100, 40, 0, 6, 0},
          {"色相ジッター", 0, 100, 0, 0, 6, 0}},
         true},
        {14,
         {kScatterStrong[0], kScatterStrong[1], kScatterStrong[2], kRotAlong, kRotAngle,
          kRotRandomOn, kMixEase, kMixRefill},
         true},
        {15,
         {kScatterStrong[0], kScatterStrong[1], kScatterStrong[2], kRotAlong, kRotAngle,
          kRotRandomOn},
         true},
        {16, {}, false},
        {17, {{"前景色の適用", 0, 1, 0, 0, -1, 0}, {"トーン化する", 0, 1, 0, 0, -1, 0}}, false},
        {18,
         {{"前景色の適用", 0, 1, 1, 0, -1, 0},
          {"色相", 0, 100, 0, 0, -1, 0},
          {"色相ジッター", 0, 100, 0, 0, -1, 0},
          {"一巡だけ描画", 0, 1, 0, 0, -1, 0},
          {"繰り返し描画", 0, 1, 1, 0, -1, 1},
          {"ランダム描画", 0, 1, 0, 0, -1, 1}},
         false},
        {19, {}, false},
    };
    return cases;
}

// Reads the first parameter set alone, and takes any nonzero input as on.
bool PressTrans(const CBrushInfo& b) {
    return b.GetParam(0).uOpacityControl.inputs[kControlPressure] != 0;
}

// Looks at rows.size() slots and no further, so callers check the count and the remaining slots
// themselves. The longest list has 9 rows, which fits the table.
void ExpectRows(const CBrushScriptParam& o, const std::vector<TOptionRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // The EXPECT checks carry on after a failure, so the slot number is needed to tell which
        // row a message belongs to.
        SCOPED_TRACE(testing::Message() << "slot " << i);
        const TOptionRow& r = rows[i];
        EXPECT_EQ(WStringToUtf8(o.names[i]), std::string(r.label));
        EXPECT_EQ(o.mins[i], r.min);
        EXPECT_EQ(o.maxs[i], r.max);
        EXPECT_EQ(o.defaults[i], r.def);
        // The current value is compared with the default as well, so this helper suits a freshly
        // built list and not one whose values were edited.
        EXPECT_EQ(o.values[i], r.def);
        EXPECT_EQ(o.offsets[i], r.offset);
        EXPECT_EQ(o.dependsOn[i], r.dependsOn);
        EXPECT_EQ(o.needsTips[i], r.needsTips);
    }
}

// Every row of the table, for comparing whole tables.
std::string Dump(const CBrushScriptParam& o) {
    // The count comes first and then every slot, including those past the count, so leftover rows
    // take part in the comparison. The liquify settings are not in the string and have to be
    // checked separately.
    std::string s = std::to_string(o.count) + "|";
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        s += WStringToUtf8(o.names[i]) + "," + WStringToUtf8(o.toolTips[i]) + "," +
             std::to_string(o.values[i]) + "," + std::to_string(o.mins[i]) + "," +
             std::to_string(o.maxs[i]) + "," + std::to_string(o.defaults[i]) + "," +
             std::to_string(o.offsets[i]) + "," + std::to_string(o.dependsOn[i]) + "," +
             std::to_string(o.needsTips[i]) + ";";
    }
    return s;
}

// A pen whose table has been scribbled over, so that every row a kind writes is seen written.
CBrushInfo ScribbledPen() {
    CBrushInfo b;
    CBrushScriptParam& o = b.options;
    for (int i = 0; i < CBrushScriptParam::kSlotCount; ++i) {
        o.names[i] = L"old";
        o.toolTips[i] = L"tip";
        // No expected row contains a 7, so a numeric field that a kind forgets to write fails the
        // comparison.
        o.values[i] = o.mins[i] = o.maxs[i] = o.defaults[i] = 7;
        o.offsets[i] = o.dependsOn[i] = 7;
        o.needsTips[i] = 7;
    }
    // No kind has exactly three options, so a count that was not updated is noticed.
    o.count = 3;
    // Cleared so that a kind which sets the flag can be told from one that leaves it.
    b.GetParam(0).uOpacityControl.inputs[kControlPressure] = 0;
    return b;
}

TEST(BrushKinds, SetTypeInstallsEachKindsOptions) {
    for (const TKindCase& c : KindCases()) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        CBrushInfo b = ScribbledPen();
        // Start away from the kind, so that even kind 0 is really set.
        b.kind = c.kind == kBrushPen ? kBrushAir : kBrushPen;
        b.SetType(c.kind);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.options.count, static_cast<int32_t>(c.rows.size()));
        ExpectRows(b.options, c.rows);
        EXPECT_EQ(PressTrans(b), c.setsPressTrans);
        // Rows past the list, and every tool tip, are not touched.
        for (size_t i = c.rows.empty() ? 0 : c.rows.size(); i < 10; ++i) {
            // A kind with two options must leave slots 2 to 9 as they were; only the count tells
            // readers that those rows are stale.
            EXPECT_EQ(b.options.names[i], L"old") << i;
            EXPECT_EQ(b.options.values[i], 7) << i;
        }
        for (int i = 0; i < 10; ++i) EXPECT_EQ(b.options.toolTips[i], L"tip") << i;
    }
}

TEST(BrushKinds, PressTransIsOnlyEverSet) {
    // These are the four kinds with setsPressTrans in the table. The flag is already on here,
    // which adds the case that setting it again does not toggle it.
    for (int32_t kind : {12, 13, 14, 15}) {
        CBrushInfo b;
        b.GetParam(0).uOpacityControl.inputs[kControlPressure] = 1;
        b.SetType(kind);
        EXPECT_TRUE(PressTrans(b)) << kind;
        // Other kinds leave the flag as they find it.
        b.SetType(kBrushBitmap);
        EXPECT_TRUE(PressTrans(b)) << kind;
    }
}

TEST(BrushKinds, EachBuilderMatchesSetType) {
    // Pairs a member function with the kind it should produce, so that one loop can call every
    // builder through a pointer.
    struct TBuilder {
        void (CBrushInfo::*build)();
        int32_t kind;
    };
    // Kinds 15 and 16 are not in this list and are covered through SetType; kind 20 has its own
    // test because its builder is the way into that kind.
    const TBuilder builders[] = {
        {&CBrushInfo::SetTypePen, 0},        {&CBrushInfo::SetTypeAir, 1},
        {&CBrushInfo::SetTypeWc, 2},         {&CBrushInfo::SetTypeErase, 3},
        {&CBrushInfo::SetTypeDot, 4},        {&CBrushInfo::SetTypeEdge, 5},
        {&CBrushInfo::SetTypeEdge2, 6},      {&CBrushInfo::SetTypeBlur, 7},
        {&CBrushInfo::SetTypeFinger, 8},     {&CBrushInfo::SetTypeMix, 9},
        {&CBrushInfo::SetTypeScript, 10},    {&CBrushInfo::SetTypeBitmap, 11},
        {&CBrushInfo::SetTypeBitmapWc, 12},  {&CBrushInfo::SetTypeScatter, 13},
        {&CBrushInfo::SetTypeScatterWc, 14}, {&CBrushInfo::SetTypePattern, 17},
        {&CBrushInfo::SetTypeRoller, 18},    {&CBrushInfo::SetTypeUnified, 19},
    };
    for (const TBuilder& t : builders) {
        SCOPED_TRACE(testing::Message() << "kind " << t.kind);
        CBrushInfo viaBuilder = ScribbledPen();
        CBrushInfo viaSetType = ScribbledPen();
        // Both brushes must start from the same other kind: 1 when testing kind 0, otherwise 0.
        // Starting from the tested kind would make both calls keep the scribbled table, and the
        // dumps would match without anything being built.
        viaBuilder.kind = viaSetType.kind = t.kind == 0 ? 1 : 0;
        (viaBuilder.*t.build)();
        viaSetType.SetType(t.kind);
        EXPECT_EQ(viaBuilder.kind, t.kind);
        EXPECT_EQ(Dump(viaBuilder.options), Dump(viaSetType.options));
        EXPECT_EQ(PressTrans(viaBuilder), PressTrans(viaSetType));
        // The builder of the kind already set keeps the values.
        viaBuilder.options.values[0] = 3;
        // A rebuild would undo these edits: for kind 11 the count would return to 9 and the first
        // value to 50. For kinds without options the count is the telling part, since it would
        // drop to 0.
        viaBuilder.options.count = 5;
        (viaBuilder.*t.build)();
        EXPECT_EQ(viaBuilder.options.values[0], 3);
        EXPECT_EQ(viaBuilder.options.count, 5);
    }
}

TEST(BrushKinds, SameKindKeepsValuesAndSwitchingBackRebuilds) {
    for (const TKindCase& c : KindCases()) {
        // Without options there is no first row to take a minimum and default from.
        if (c.rows.empty()) continue;
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        CBrushInfo b;
        b.SetType(c.kind);
        // One above the minimum stays inside the range of every first row. For kind 5 this is 6
        // against a default of 25, so a rebuild would be visible.
        b.options.values[0] = c.rows[0].min + 1;
        b.SetType(c.kind);
        EXPECT_EQ(b.options.values[0], c.rows[0].min + 1);
        // The detour has to be a different kind, so blur itself goes by way of finger. Both have
        // one option and overwrite slot 0, after which the return must rewrite the whole list.
        b.SetType(c.kind == kBrushBlur ? kBrushFinger : kBrushBlur);
        b.SetType(c.kind);
        EXPECT_EQ(b.options.values[0], c.rows[0].def);
        ExpectRows(b.options, c.rows);
    }
}

TEST(BrushKinds, BitmapIntervalKeptOrReset) {
    CBrushInfo b;
    b.SetType(11);
    EXPECT_EQ(b.options.count, 9);
    EXPECT_EQ(WStringToUtf8(b.options.names[0]), "描画間隔");
    EXPECT_EQ(b.options.values[0], 50);
    // The rotation angle is shown as no rotation.
    EXPECT_EQ(b.options.values[2] + b.options.offsets[2], 0);
    b.options.values[0] = 80;
    b.SetType(11);
    EXPECT_EQ(b.options.values[0], 80);
    // Kind 12 writes its own interval of 25 into slot 0, and returning to kind 11 writes 50. The
    // edited 80 is therefore lost once the kind changes, even between two kinds that share the
    // row.
    b.SetType(12);
    b.SetType(11);
    EXPECT_EQ(b.options.values[0], 50);
}

TEST(BrushKinds, KindsWithoutOptionsLeaveTheOldRows) {
    // These are the kinds whose list in KindCases is empty.
    for (int32_t kind : {0, 1, 4, 9, 10, 16, 19}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        CBrushInfo b;
        b.SetType(kBrushBitmap);
        b.options.values[0] = 80;
        // Taken after the edit, so the 80 has to survive the change of kind as well as the labels
        // and ranges.
        const std::string before = Dump(b.options);
        b.SetType(kind);
        EXPECT_EQ(b.kind, kind);
        EXPECT_EQ(b.options.count, 0);
        // The count went from 9 to 0, which is the one expected difference. Putting 9 back lets
        // the whole table be compared as a string.
        b.options.count = 9;
        EXPECT_EQ(Dump(b.options), before);
    }
}

TEST(BrushKinds, Kind20OnlyThroughSetTypeLiquify) {
    CBrushInfo b;
    const std::string before = Dump(b.options);
    // A refused kind changes neither the current kind nor the table, so the same brush can serve
    // for the whole loop. The list takes in the values next to the valid range and both ends of
    // the integer range.
    for (int32_t kind : {20, 21, -1, 1000, INT_MAX, INT_MIN}) {
        b.SetType(kind);
        EXPECT_EQ(b.kind, kBrushPen) << kind;
        EXPECT_EQ(Dump(b.options), before) << kind;
    }
    b.SetType(kBrushEdge);
    // Overwritten first, so that the values checked below have to come from SetTypeLiquify rather
    // than from a new brush.
    b.options.liquify = {2, 3, 4, 5, 1};
    b.SetTypeLiquify();
    EXPECT_EQ(b.kind, kBrushLiquify);
    EXPECT_EQ(b.options.count, 0);
    const TLiquifySettings& l = b.options.liquify;
    EXPECT_EQ(l.mode, 0);
    EXPECT_EQ(l.amount, 10);
    EXPECT_EQ(l.value2, 100);
    EXPECT_EQ(l.value3, 1);
    EXPECT_EQ(l.flag, 0);
    // Setting it again keeps the settings in use.
    b.options.liquify.amount = 33;
    b.SetTypeLiquify();
    EXPECT_EQ(b.options.liquify.amount, 33);
    // Once the brush is of kind 20, SetType(20) does no harm either: the edited amount stays.
    b.SetType(20);
    EXPECT_EQ(b.options.liquify.amount, 33);
    b.SetType(kBrushPen);
    EXPECT_EQ(b.kind, kBrushPen);
}

TEST(BrushKinds, ScatterStrengthsOfThePart) {
    struct TScatter {
        int32_t kind;
        int32_t strength;
        int32_t size;
    };
    for (const TScatter& t : {TScatter{15, 80, 50}, TScatter{14, 80, 50}, TScatter{13, 20, 30}}) {
        CBrushInfo b;
        b.SetType(t.kind);
        EXPECT_EQ(b.options.values[0], t.strength) << t.kind;
        EXPECT_EQ(b.options.values[1], t.size) << t.kind;
        // Slot 5 is the random rotation: it follows the three scatter rows, the rotate-along
        // switch and the angle.
        EXPECT_EQ(b.options.values[5], 100) << t.kind;
    }
}

TEST(BrushKinds, UnifiedTurnsTexturesOffInEverySet) {
    CBrushInfo b;
    // Switched on in every set beforehand, because clearing just the first one would otherwise go
    // unnoticed.
    for (CBrushParam& set : b.property.params) set.textureEnabled = 1;
    b.SetType(kBrushUnified);
    for (const CBrushParam& set : b.property.params) EXPECT_EQ(set.textureEnabled, 0);
    // Already unified: a texture switched on again stays on.
    b.GetParam(1).textureEnabled = 1;
    // Both ways of setting the kind must notice that it is already set. If either ran the setup
    // again, the texture of set 1 would be cleared.
    b.SetType(kBrushUnified);
    b.SetTypeUnified();
    EXPECT_EQ(b.GetParam(1).textureEnabled, 1);
    // Other kinds do not touch it.
    b.SetType(kBrushPen);
    EXPECT_EQ(b.GetParam(1).textureEnabled, 1);
    EXPECT_EQ(b.GetParam(0).textureEnabled, 0);
}

TEST(BrushKinds, OptionHelpersIgnoreSlotsOutsideTheTable) {
    CBrushInfo b = ScribbledPen();
    const std::string before = Dump(b.options);
    // The arguments are slot numbers. The table has slots 0 to 9, so -1 and 10 are the nearest
    // values outside it.
    b.AddMixOptions(-1, 10);
    b.AddRotationOptions(10, -1, INT_MAX, true);
    b.AddScatterOptions(INT_MIN, 10, 11, false);
    EXPECT_EQ(Dump(b.options), before);
    // A slot inside the table next to one outside it is still written.
    b.AddMixOptions(9, 10);
    EXPECT_EQ(WStringToUtf8(b.options.names[9]), "混ざりやすさ");
    EXPECT_EQ(b.options.values[9], 70);
    // The angle is the second of the three slots, so it lands in slot 9, recognisable by its
    // offset of -50.
    b.AddRotationOptions(10, 9, 11, false);
    EXPECT_EQ(b.options.offsets[9], -50);
    // The helpers write rows but leave the count alone, so it is still the 3 from ScribbledPen.
    // Code that builds a list has to set the count itself.
    EXPECT_EQ(b.options.count, 3);
}

// Fixed brushes ---------------------------------------------------------------------------------

// A brush far from every preset, to see what the presets reset.
CBrushInfo MessyBrush() {
    CBrushInfo b;
    b.SetType(kBrushBitmap);
    b.SetSize(5.0, true);
    b.SetMinSize(0.1);
    b.alpha = 0.3;
    b.blend = 4;
    b.property.uDest = 0;
    b.property.uEraser = 1;
    // A second enabled set, which a preset must switch off again for CountEnabledParams to give 1.
    b.property.params[1].uEnabled = 1;
    CBrushParam& set = b.GetParam(0);
    set.uStrokeMix = kStrokeMixSmudge;
    set.uInterval = 3.0;
    set.uDraw = kDrawRoller;
    // Adds a tip and then changes the shape of the first one, so a preset has to cut the list back
    // to one tip and also restore the circle.
    set.AddTip().uType = kTipBmp;
    set.GetTip(0).uType = kTipPath;
    // Pressure off and speed on is the reverse of what the presets 2 and 3 are expected to leave.
    set.uOpacityControl.inputs[kControlPressure] = 0;
    set.uOpacityControl.inputs[kControlSpeed] = 1;
    set.uOpacity = 0.4;
    set.uWcMix = 1;
    set.uPrioritizeAA = 0;
    return b;
}

// Holds what the five presets and the benchmark brush have in common. The caller must read the
// serial before the reset, since the check is only that it changed, not what it became.
void ExpectFixedUnified(const CBrushInfo& b, int32_t oldSerial) {
    EXPECT_EQ(b.kind, kBrushUnified);
    EXPECT_EQ(b.options.count, 0);
    EXPECT_NE(b.serial, oldSerial);
    EXPECT_EQ(b.property.uDest, 2);
    EXPECT_EQ(b.property.uEraser, 0);
    EXPECT_EQ(b.alpha, 1.0);
    EXPECT_EQ(b.blend, 1);
    EXPECT_EQ(b.CountEnabledParams(), 1);
    EXPECT_TRUE(PressTrans(b));
    EXPECT_EQ(b.GetParam(0).GetTipCount(), 1);
    EXPECT_EQ(b.GetParam(0).GetTip(0).uType, kTipCircle);
    EXPECT_EQ(b.GetParam(0).uDraw, kDrawNormal);
}

TEST(BrushKinds, SoftRoundPresets) {
    // The two presets are expected to agree in every field checked here apart from the stroke mix.
    struct TPreset {
        void (CBrushInfo::*reset)();
        int32_t mix;
    };
    for (const TPreset& p :
         {TPreset{&CBrushInfo::ResetAsPreset1, 3}, TPreset{&CBrushInfo::ResetAsPreset4, 2}}) {
        SCOPED_TRACE(testing::Message() << "mix " << p.mix);
        CBrushInfo b = MessyBrush();
        const int32_t serial = b.serial;
        (b.*p.reset)();
        ExpectFixedUnified(b, serial);
        const CBrushParam& set = b.GetParam(0);
        EXPECT_EQ(set.uStrokeMix, p.mix);
        // Doubles are compared exactly throughout these preset tests, so a preset that reached the
        // value by arithmetic with a rounding error would fail.
        EXPECT_EQ(set.uInterval, 0.025);
        EXPECT_EQ(set.GetTip(0).uSoftEdge, 1);
        EXPECT_EQ(set.GetTip(0).uSoftEdgeHardness, 2.0);
        // MessyBrush was sized to 5, and both radii have to move to 100 together.
        EXPECT_EQ(b.curR, 100.0);
        EXPECT_EQ(b.R, 100.0);
        EXPECT_EQ(b.minR, 0.7);
        // MessyBrush already has 0 here, so this shows that the preset does not raise it, whereas
        // presets 2 and 3 go to 1.
        EXPECT_EQ(set.uPrioritizeAA, 0);
    }
}

TEST(BrushKinds, Preset2And3ShapeTheOpacityCurve) {
    for (bool third : {false, true}) {
        SCOPED_TRACE(third ? "preset 3" : "preset 2");
        CBrushInfo b = MessyBrush();
        const int32_t serial = b.serial;
        if (third) {
            b.ResetAsPreset3();
        } else {
            b.ResetAsPreset2();
        }
        ExpectFixedUnified(b, serial);
        const CBrushParam& set = b.GetParam(0);
        EXPECT_EQ(set.uStrokeMix, third ? kStrokeMixWc : kStrokeMixNone);
        EXPECT_EQ(set.uInterval, 0.03);
        EXPECT_EQ(set.uPrioritizeAA, 1);
        EXPECT_EQ(b.minR, 0.55);
        EXPECT_EQ(b.curR, 10.0);
        EXPECT_EQ(set.GetTip(0).uSoftEdge, 0);
        const CBrushControl& c = set.uOpacityControl;
        EXPECT_EQ(c.inputs[kControlPressure], 1);
        EXPECT_EQ(c.inputs[kControlSpeed], 0);
        EXPECT_EQ(c.inputs[kControlAltitude], 0);
        EXPECT_EQ(c.inputs[kControlAzimuth], 0);
        // The middle point pulls the curve down: at half pressure the opacity factor is 0.2
        // instead of the 0.5 of a straight line, while both ends stay at 0 and 1.
        const std::vector<TPoint2>& pts = c.curves[kControlPressure].ControlPoints();
        // An ASSERT and not an EXPECT, because the lines below index three points. On failure it
        // leaves the whole test, so preset 3 is not tried if preset 2 fails here.
        ASSERT_EQ(pts.size(), 3u);
        EXPECT_EQ(pts[0].x, 0.0);
        EXPECT_EQ(pts[0].y, 0.0);
        EXPECT_EQ(pts[1].x, 0.5);
        EXPECT_EQ(pts[1].y, 0.2);
        EXPECT_EQ(pts[2].x, 1.0);
        EXPECT_EQ(pts[2].y, 1.0);
        EXPECT_FALSE(c.curves[kControlPressure].IsIdentity());
        // The remaining curves must stay straight, so the bend belongs to pressure alone.
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(c.curves[i].IsIdentity()) << i;
    }
}

TEST(BrushKinds, Preset5IsAWetWash) {
    CBrushInfo b = MessyBrush();
    const int32_t serial = b.serial;
    b.ResetAsPreset5();
    ExpectFixedUnified(b, serial);
    const CBrushParam& set = b.GetParam(0);
    EXPECT_EQ(set.uStrokeMix, kStrokeMixWc);
    EXPECT_EQ(set.uInterval, 0.075);
    EXPECT_EQ(set.uWcMix, 100);
    EXPECT_EQ(set.uWcWater, 100);
    EXPECT_EQ(set.uWcExt, 0);
    // MessyBrush has an opacity of 0.4 and a mix of 1, so both 0.2 here and the 100 above must
    // have been written by the preset.
    EXPECT_EQ(set.uOpacity, 0.2);
    EXPECT_EQ(b.minR, 0.7);
    EXPECT_EQ(b.curR, 10.0);
}

TEST(BrushKinds, BenchmarkBrush) {
    CBrushInfo b = MessyBrush();
    const int32_t serial = b.serial;
    b.ResetAsBenchmark();
    ExpectFixedUnified(b, serial);
    const CBrushParam& set = b.GetParam(0);
    EXPECT_EQ(set.uPrioritizeAA, 1);
    EXPECT_EQ(set.uInterval, 0.05);
    EXPECT_EQ(set.uStrokeMix, kStrokeMixNone);
    // MessyBrush sets a minimum size of 0.1, so a zero shows that the reset covers this field too.
    EXPECT_EQ(b.minR, 0.0);
}

// Predicates ------------------------------------------------------------------------------------

// Kind-only predicates, in the order of the columns below.
std::string KindFlags(const CBrushInfo& b) {
    // The order must match the kindFlags column of PredicatesOverEveryKind, since the strings are
    // compared by position: character 0 is the script flag, character 9 the soft edge.
    const bool flags[] = {b.IsScriptBrush(),  b.IsUnified(),     b.IsKind20(),     b.IsBitmapKind(),
                          b.IsEdgeKind(),     b.IsScatterKind(), b.UsesTipImage(), b.UsesTexture(),
                          b.UsesWaterColor(), b.HasSoftEdge()};
    std::string s;
    for (bool f : flags) s += f ? '1' : '.';
    return s;
}

// Predicates that also read the sets, options or parameter block.
std::string SetFlags(const CBrushInfo& b) {
    // The two predicates that take a set number are asked about set 0, so BrushOn has to prepare
    // that set for both of them.
    const bool flags[] = {b.HasSoftEdgeTip(), b.UsesFlowScale(0),   b.UsesDrawColor(),
                          b.IsOpaqueEdge(),   b.AppliesForeColor(), b.IsEraseThrough(),
                          b.UsesRoller(),     b.IsScatterSet(0)};
    std::string s;
    for (bool f : flags) s += f ? '1' : '.';
    return s;
}

// Everything the set-dependent predicates look at, off.
CBrushInfo BrushOff(int32_t kind) {
    CBrushInfo b;
    // Assigned directly instead of through SetType, which would refuse 20 and out-of-range kinds,
    // and would install default options over the values chosen here.
    b.kind = kind;
    for (int i = 0; i < 10; ++i) b.options.values[i] = 0;
    b.alpha = 0.5;
    // For a unified brush 2 is the destination, among 0 to 3, that does not use the draw colour,
    // so it stands for off.
    b.property.uDest = 2;
    return b;
}

// Everything the set-dependent predicates look at, on.
CBrushInfo BrushOn(int32_t kind) {
    CBrushInfo b;
    b.kind = kind;
    // A 1 satisfies both kinds of option test: the fore colour needs a value above 0,
    // erase-through needs exactly 1.
    for (int i = 0; i < 10; ++i) b.options.values[i] = 1;
    b.alpha = 1.0;
    // Pressure is off even in the "on" brush, because an opaque edge requires alpha 1 without
    // pressure on opacity.
    b.GetParam(0).uOpacityControl.inputs[kControlPressure] = 0;
    b.property.uDest = 1;
    b.property.uEraser = 1;
    b.property.uEraseThrough = 1;
    b.GetParam(0).GetTip(0).uSoftEdge = 1;
    b.GetParam(0).GetTip(0).softEdgeMode = 0;
    b.GetParam(0).scatterEnabled = 1;
    // The roller goes on set 1 because a set drawn as a roller does not count as scattering. With
    // the two on separate sets, a unified brush can report both at once.
    b.GetParam(1).uEnabled = 1;
    b.GetParam(1).uDraw = kDrawRoller;
    return b;
}

TEST(BrushKinds, PredicatesOverEveryKind) {
    struct TRow {
        int32_t kind;
        const char* kindFlags;  // script unified 20 bitmap edge scatter tip texture wc softEdge
        const char* off;        // softTip flow drawColor opaqueEdge fore eraseThrough roller scat
        const char* on;
    };
    // A dot is false and a 1 is true. For kind 3 the "on" string "11...1.." reads as soft tip,
    // flow scale and erase-through, all of which vanish in the "off" brush; kind 1 keeps its soft
    // tip and flow scale in both, so these follow from the kind.
    const TRow rows[] = {
        {0, ".......1..", "..1.....", "..1....."},  {1, ".......1..", "111.....", "111....."},
        {2, ".......111", "1.1.....", "111....."},  {3, ".......1.1", "........", "11...1.."},
        {4, "..........", "..1.....", "..1....."},  {5, "....1.....", "..1.....", "..11...."},
        {6, "....1.....", "..1.....", "..11...."},  {7, "..........", ".1......", ".1......"},
        {8, "..........", ".1......", ".1......"},  {9, ".........1", "........", "........"},
        {10, "1.........", "..1.....", "..1....."}, {11, "...1..11..", "..1.....", "..1.1..."},
        {12, "...1..111.", "..1.....", "..1....."}, {13, ".....111..", "..1....1", "..1.1..1"},
        {14, ".....1111.", "..1....1", "..1....1"}, {15, ".....11...", ".......1", ".......1"},
        {16, "..........", "..1.....", "..1....."}, {17, "......1..1", "..1.....", ".11....."},
        {18, "......1...", "..1...1.", "..1.1.1."}, {19, ".1....1111", "........", "111..111"},
        {20, "..1.......", ".11.....", ".11....."},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind);
        EXPECT_EQ(KindFlags(BrushOff(r.kind)), r.kindFlags);
        // The same string is expected from two brushes with opposite settings, which shows that
        // these ten predicates depend on the kind and not on those settings.
        EXPECT_EQ(KindFlags(BrushOn(r.kind)), r.kindFlags);
        EXPECT_EQ(SetFlags(BrushOff(r.kind)), r.off);
        EXPECT_EQ(SetFlags(BrushOn(r.kind)), r.on);
    }
    // Kinds outside 0..20 can do nothing special, but take the draw colour.
    for (int32_t kind : {-1, 21, INT_MAX, INT_MIN}) {
        EXPECT_EQ(KindFlags(BrushOn(kind)), "..........") << kind;
        EXPECT_EQ(SetFlags(BrushOn(kind)), "..1.....") << kind;
    }
}

TEST(BrushKinds, SoftEdgeTipReadsTheFirstSet) {
    for (int32_t kind : {3, 19}) {
        CBrushInfo b = BrushOff(kind);
        b.GetParam(1).GetTip(0).uSoftEdge = 1;
        EXPECT_FALSE(b.HasSoftEdgeTip()) << kind;
        // The soft edge is now on a later tip of the first set and still does not count: the
        // answer comes from the first tip of the first set.
        b.GetParam(0).AddTip().uSoftEdge = 1;
        EXPECT_FALSE(b.HasSoftEdgeTip()) << kind;
        b.GetParam(0).GetTip(0).uSoftEdge = 1;
        EXPECT_TRUE(b.HasSoftEdgeTip()) << kind;
        // A set without tips has no soft edge.
        b.GetParam(0).tips.clear();
        EXPECT_FALSE(b.HasSoftEdgeTip()) << kind;
    }
}

TEST(BrushKinds, FlowScaleReadsSetN) {
    // These are the kinds whose flow flag differs between BrushOff and BrushOn, so the soft edge
    // of the tip decides it.
    for (int32_t kind : {2, 3, 17, 19}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        CBrushInfo b = BrushOff(kind);
        b.GetParam(1).GetTip(0).uSoftEdge = 1;
        b.GetParam(1).GetTip(0).softEdgeMode = 0;
        EXPECT_FALSE(b.UsesFlowScale(0));
        EXPECT_TRUE(b.UsesFlowScale(1));
        // Set 2 exists but its tip has no soft edge, while the numbers in the next loop name no
        // set at all. Both cases give false.
        EXPECT_FALSE(b.UsesFlowScale(2));
        for (int n : {-1, 3, INT_MAX, INT_MIN}) EXPECT_FALSE(b.UsesFlowScale(n)) << n;
        // Only the unified kind asks for soft-edge mode 0.
        b.GetParam(1).GetTip(0).softEdgeMode = 1;
        EXPECT_EQ(b.UsesFlowScale(1), kind != kBrushUnified);
        b.GetParam(1).tips.clear();
        EXPECT_FALSE(b.UsesFlowScale(1));
    }
    // Kinds that always scale by flow do so for any set number.
    CBrushInfo air = BrushOff(kBrushAir);
    // The kind settles the answer before the set number matters, so even a number outside the sets
    // gives true.
    EXPECT_TRUE(air.UsesFlowScale(-1));
    EXPECT_TRUE(air.UsesFlowScale(7));
}

TEST(BrushKinds, UnifiedDrawColourFollowsTheDestination) {
    CBrushInfo b = BrushOff(kBrushUnified);
    // Indexed by uDest; destination 2 is the one that turns the draw colour off.
    const bool expected[] = {true, true, false, true};
    for (int32_t dest = 0; dest < 4; ++dest) {
        b.property.uDest = dest;
        EXPECT_EQ(b.UsesDrawColor(), expected[dest]) << dest;
    }
    // Other kinds ignore the destination.
    b.kind = kBrushPen;
    // Set back to 2 because the loop ended at 3; with 2 the unified kind would have answered
    // false.
    b.property.uDest = 2;
    EXPECT_TRUE(b.UsesDrawColor());
}

TEST(BrushKinds, OpaqueEdgeNeedsFullOpacityWithoutPressure) {
    for (int32_t kind : {5, 6}) {
        CBrushInfo b = BrushOn(kind);
        EXPECT_TRUE(b.IsOpaqueEdge());
        // There is no tolerance: an alpha just below 1 already makes the edge not opaque.
        b.alpha = 0.9999999;
        EXPECT_FALSE(b.IsOpaqueEdge());
        b.alpha = 1.0;
        b.GetParam(0).uOpacityControl.inputs[kControlPressure] = 1;
        EXPECT_FALSE(b.IsOpaqueEdge());
        // Only the pressure flag counts.
        b.GetParam(0).uOpacityControl.inputs[kControlPressure] = 0;
        b.GetParam(0).uOpacityControl.inputs[kControlSpeed] = 1;
        EXPECT_TRUE(b.IsOpaqueEdge());
    }
}

TEST(BrushKinds, ForeColourOptionsAboveZero) {
    struct TCase {
        int32_t kind;
        int slot;
    };
    // Each slot is where that kind's list has "前景色の適用". Kind 17 has such a row as well, but
    // AppliesForeColor stays false for it, as the predicate table shows.
    for (const TCase& c : {TCase{11, 4}, TCase{13, 6}, TCase{18, 0}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        CBrushInfo b = BrushOff(c.kind);
        // Only the kind's own slot counts.
        for (int i = 0; i < 10; ++i) b.options.values[i] = i == c.slot ? 0 : 1;
        EXPECT_FALSE(b.AppliesForeColor());
        // The test is for a value above 0, so 100 counts as on although the option's own range
        // ends at 1.
        const struct {
            int32_t value;
            bool applies;
        } values[] = {{-1, false}, {0, false}, {1, true}, {100, true}};
        for (const auto& v : values) {
            b.options.values[c.slot] = v.value;
            EXPECT_EQ(b.AppliesForeColor(), v.applies) << v.value;
        }
    }
}

TEST(BrushKinds, EraseThrough) {
    CBrushInfo eraser;
    eraser.SetType(kBrushErase);
    EXPECT_FALSE(eraser.IsEraseThrough());  // "貫通消し" at its default 0
    // Unlike the fore colour option, this one must be exactly 1, so 2 gives false.
    const struct {
        int32_t value;
        bool through;
    } values[] = {{-1, false}, {0, false}, {1, true}, {2, false}};
    for (const auto& v : values) {
        eraser.options.values[0] = v.value;
        EXPECT_EQ(eraser.IsEraseThrough(), v.through) << v.value;
    }
    CBrushInfo unified = BrushOff(kBrushUnified);
    // The unified kind ignores the option slot and needs both property flags; either one alone is
    // not enough.
    const struct {
        uint8_t eraser;
        uint8_t through;
        bool result;
    } flags[] = {{0, 0, false}, {1, 0, false}, {0, 1, false}, {1, 1, true}};
    for (const auto& f : flags) {
        unified.property.uEraser = f.eraser;
        unified.property.uEraseThrough = f.through;
        // The casts make the flags print as numbers, since a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(unified.IsEraseThrough(), f.result) << int(f.eraser) << int(f.through);
    }
}

TEST(BrushKinds, RollerOfAUnifiedBrushNeedsAnEnabledSet) {
    CBrushInfo b = BrushOff(kBrushUnified);
    // The last set is used to show that the search goes past the first one.
    b.GetParam(2).uDraw = kDrawRoller;
    EXPECT_FALSE(b.UsesRoller());
    b.GetParam(2).uEnabled = 1;
    EXPECT_TRUE(b.UsesRoller());
    // The set is still enabled, so it is the change of draw mode that ends the roller.
    b.GetParam(2).uDraw = 2;
    EXPECT_FALSE(b.UsesRoller());
}

TEST(BrushKinds, ScatterSetOfAUnifiedBrush) {
    CBrushInfo b = BrushOff(kBrushUnified);
    b.GetParam(1).scatterEnabled = 1;
    EXPECT_FALSE(b.IsScatterSet(0));
    EXPECT_TRUE(b.IsScatterSet(1));
    // The roller mode wins over scatterEnabled, which is still 1 in this set.
    b.GetParam(1).uDraw = kDrawRoller;
    EXPECT_FALSE(b.IsScatterSet(1));
    for (int n : {-1, 3, INT_MAX, INT_MIN}) EXPECT_FALSE(b.IsScatterSet(n)) << n;
    // The scatter kinds scatter whatever the sets say.
    CBrushInfo scatter = BrushOff(kBrushScatterMix);
    EXPECT_TRUE(scatter.IsScatterSet(2));
    // For these kinds the set number is not checked, so a caller cannot use the result to tell
    // whether the set exists.
    EXPECT_TRUE(scatter.IsScatterSet(-1));
}

}  // namespace brush_kinds_test
}  // namespace neet
