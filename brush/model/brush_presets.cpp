// The preset table: one row per preset operation, applied to a brush that was just reset.

#include "brush/model/brush_presets.h"

#include <QtCore/qglobal.h>

#include <atomic>
#include <utility>

#include "brush/model/brush_info.h"

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from there.
static void InitEmbeddedBrushImages() {
    // The argument has to match the base name of the Qt resource collection. Qt needs this
    // explicit call when the collection is linked in from a static library, where its automatic
    // registration may be dropped by the linker.
    Q_INIT_RESOURCE(brush_images);
}

namespace neet {
namespace {

// The positive values are bits and can be combined. kPressReset is -1, which has all bits set, so
// it must be compared for equality before any bit is tested; otherwise it would read as size and
// opacity both on.
enum : int {
    kPressSize = 1,
    kPressOpacity = 2,
    kPressReset = -1,  // the tip-image and pattern kinds keep both pressure flags as reset
};

// Marks a column that ApplyRow must not write. It is compared exactly, which works because the
// rows hold this very constant and no real opacity or effect strength is negative.
constexpr double kKeep = -1.0;
// The star rows use all four pairs; a row with a fifth would not compile until this is raised.
constexpr int kMaxPresetOptions = 4;

// Rows are filled by position, so a field added or moved here means editing each row of kRows in
// the same way.
struct TPresetRow {
    int operation;  // N of MakePresetN
    int32_t kind;
    double size;
    // Either a combination of the two bits or kPressReset alone.
    int press;
    double minR;
    double alpha;  // kKeep leaves the reset 1.0
    int softEdge;  // -1 leaves the first tip's flag as it is
    const wchar_t* texture;
    // Read only when the row also names a texture, so the 0 in rows without one has no effect.
    // kKeep leaves the strength the set already has.
    double textureEffect;
    const wchar_t* tip;  // file of the first tip, also the name under ":/images_brush/"
    // Unused pairs are zero-filled, and {0, 0} is also a real setting (option 0 to value 0), so
    // the count is what tells the two apart.
    int optionCount;
    int options[kMaxPresetOptions][2];  // option index, value
    double firstSetOpacity;             // kKeep leaves it
    bool fade;                          // pen post-processing with both fades at 0.5
};

// clang-format off
const TPresetRow kRows[] = {
    {28, kBrushPen, 15, kPressSize, 0.0, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {29, kBrushPen, 15, kPressSize, 0.0, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, true},
    {32, kBrushPen, 10, kPressSize | kPressOpacity, 0.3, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {30, kBrushAir, 12, kPressSize | kPressOpacity, 0.1, 0.75, -1, L"preset_canvas.mdp", 0.25, nullptr, 0, {}, kKeep, false},
    {31, kBrushAir, 12, kPressSize | kPressOpacity, 0.1, 0.75, -1, L"preset_sketch.mdp", 0.25, nullptr, 0, {}, kKeep, false},
    {22, kBrushErase, 8.5, kPressSize | kPressOpacity, 0.6, 1.0, 0, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {2, kBrushAir, 50, kPressSize | kPressOpacity, 0.8, 0.2, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {1, kBrushAir, 100, kPressSize | kPressOpacity, 0.8, 0.2, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {35, kBrushWc, 80, kPressSize | kPressOpacity, 0.5, 0.7, 1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {34, kBrushWc, 80, kPressSize | kPressOpacity, 0.5, 0.75, 1, L"preset_noise.mdp", 0.25, nullptr, 0, {}, kKeep, false},
    {19, kBrushBlur, 80, kPressSize | kPressOpacity, 0.8, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {25, kBrushFinger, 50, kPressSize, 0.6, 1.0, -1, nullptr, 0, nullptr, 0, {}, 0.2, false},
    {27, kBrushMix, 100, kPressSize | kPressOpacity, 0.7, 0.3, 1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {26, kBrushMix, 70, kPressSize | kPressOpacity, 0.7, 0.2, 0, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {21, kBrushEdge, 15, kPressSize, 0.2, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {20, kBrushEdge2, 15, kPressSize, 0.2, 1.0, -1, nullptr, 0, nullptr, 0, {}, kKeep, false},
    {8, kBrushBitmapWc, 80, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_hirafude_rnd.png", 3, {{0, 10}, {1, 1}, {3, 0}}, kKeep, false},
    {10, kBrushScatterWc, 100, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_leaf.png", 2, {{1, 30}, {2, 40}}, kKeep, false},
    {9, kBrushScatterWc, 100, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_leaf2.png", 2, {{1, 30}, {2, 40}}, kKeep, false},
    {7, kBrushScatter, 150, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_flower.png", 2, {{2, 50}, {7, 30}}, kKeep, false},
    {11, kBrushScatter, 150, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_particle.png", 3, {{1, 20}, {2, 100}, {7, 40}}, kKeep, false},
    {18, kBrushScatter, 100, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_star.png", 4, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}, kKeep, false},
    {16, kBrushScatter, 100, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_star2.png", 4, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}, kKeep, false},
    {17, kBrushScatter, 100, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_star3.png", 4, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}, kKeep, false},
    {15, kBrushRoller, 60, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_stalk.png", 0, {}, kKeep, false},
    {13, kBrushRoller, 60, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_stalk2.png", 0, {}, kKeep, false},
    {14, kBrushRoller, 60, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_stalk3.png", 0, {}, kKeep, false},
    {6, kBrushRoller, 30, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_arrow.png", 0, {}, kKeep, false},
    {12, kBrushRoller, 80, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_ramen.png", 0, {}, kKeep, false},
    {5, kBrushBitmap, 80, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_brelvane.png", 2, {{0, 60}, {4, 0}}, kKeep, false},
    {3, kBrushPattern, 80, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_brelvane2.png", 0, {}, kKeep, false},
    {4, kBrushRoller, 80, kPressReset, 0.8, kKeep, -1, nullptr, 0, L"bb_brelvane3.png", 2, {{0, 0}, {2, 100}}, kKeep, false},
    {23, kBrushErase, 50, kPressSize | kPressOpacity, 0.6, 1.0, 1, L"preset_canvas.mdp", kKeep, nullptr, 0, {}, kKeep, false},
    {24, kBrushErase, 50, kPressSize | kPressOpacity, 0.6, 1.0, 1, L"preset_sketch.mdp", kKeep, nullptr, 0, {}, kKeep, false},
};
// clang-format on

const TPresetRow* FindRow(int operation) {
    // Operation numbers are unique in the table, so the order of rows does not matter. Null comes
    // back for 0, which the script presets carry, and for 33, which has no row.
    for (const TPresetRow& row : kRows)
        if (row.operation == operation) return &row;
    return nullptr;
}

// Writes only what the row names. Fields marked to be kept, and the post-processing switch of a
// row without fade, stay as the brush had them, which is why the caller starts from a reset brush.
void ApplyRow(CBrushInfo& brush, const TPresetRow& row, std::wstring name) {
    brush.SetType(row.kind);
    // Here only the size and the minimum size are set, and the pressure flags are not passed on.
    // In the other branch a press of 3 gives true for both flags, and a press of 1 gives size
    // alone.
    if (row.press == kPressReset) {
        brush.SetSize(row.size, true);
        brush.SetMinSize(row.minR);
    } else {
        brush.SetPreset(row.size, (row.press & kPressSize) != 0, (row.press & kPressOpacity) != 0,
                        row.minR);
    }
    if (row.alpha != kKeep) brush.alpha = row.alpha;
    CBrushParam& set = brush.GetParam(0);
    // The test is for 0 or more because 0 is a real request to switch the soft edge off; only -1
    // skips it. EnsureTips also creates the first tip if the list is empty.
    if (row.softEdge >= 0) set.EnsureTips(0).uSoftEdge = static_cast<uint8_t>(row.softEdge);
    if (row.texture) set.SetTextureFile(row.texture);
    // The two textured erasers carry kKeep here, so they take a texture file but no strength of
    // their own.
    if (row.textureEffect != kKeep && row.texture) set.SetTextureEffect(row.textureEffect);
    if (row.tip) {
        CBrushTip& tip = set.EnsureTips(0);
        // The type must change along with the file: the default tip is a circle, and
        // IsSingleBmpTip, for one, goes by the type.
        tip.uType = kTipBmp;
        tip.SetFile(row.tip);
    }
    // For operation 8 the pairs {0, 10}, {1, 1} and {3, 0} set options 0, 1 and 3 and leave option
    // 2 at its current value.
    for (int k = 0; k < row.optionCount; ++k) {
        const int slot = row.options[k][0];
        // A slot that this brush does not have is skipped rather than written beyond its option
        // count.
        if (slot < brush.options.count) brush.options.values[slot] = row.options[k][1];
    }
    if (row.firstSetOpacity != kKeep) set.uOpacity = row.firstSetOpacity;
    if (row.fade) {
        brush.pp.enabled = 1;
        // ResetNoFade keeps the enabled flag set just above but zeroes both fade lengths, so
        // SetFadeLengths has to follow it. The lengths 0.5 and 0.5 add up to exactly 1 and are
        // stored unscaled; curve 1 is "smooth".
        brush.pp.ResetNoFade();
        brush.pp.SetFadeLengths(0.5, 0.5, 1);
    }
    brush.name = std::move(name);
}

// An operation without a row leaves the brush untouched, its name included, and reports nothing.
void ApplyOperation(CBrushInfo& brush, int operation, std::wstring name) {
    if (const TPresetRow* row = FindRow(operation)) ApplyRow(brush, *row, std::move(name));
}

// The brush-list order: preset number -> operation (0 for the script presets) and English name.
struct TListEntry {
    int operation;
    // Not usable as a key: numbers 6 and 7 are both "AirBrush", with sizes 50 and 100.
    const wchar_t* name;
    // Null for table presets. A non-null file is what selects the script path in MakePresetBrush;
    // the operation is then not looked at.
    const wchar_t* script;
};

// The position in this array is the preset number, so an entry inserted in the middle renumbers
// all that follow. The size is fixed by kPresetBrushCount: surplus entries do not compile, but a
// count that is too high leaves entries with a null name at the end.
const TListEntry kList[kPresetBrushCount] = {
    {28, L"Pen", nullptr},
    {29, L"Pen (Fade In/Out)", nullptr},
    {32, L"Pencil", nullptr},
    {30, L"Pencil (Canvas)", nullptr},
    {31, L"Pencil (Sketchbook)", nullptr},
    {22, L"Eraser", nullptr},
    {2, L"AirBrush", nullptr},
    {1, L"AirBrush", nullptr},
    {35, L"Watercolor", nullptr},
    {34, L"Watercolor (Bleeding)", nullptr},
    {19, L"Blur", nullptr},
    {25, L"Smudge", nullptr},
    {27, L"Mix", nullptr},
    {26, L"Mix2", nullptr},
    {21, L"Edge Pen", nullptr},
    {20, L"Edge Pen2", nullptr},
    {8, L"Flat Brush", nullptr},
    {10, L"Leaf", nullptr},
    {9, L"Leaf2", nullptr},
    {7, L"Flower", nullptr},
    {11, L"Particle", nullptr},
    {18, L"Star", nullptr},
    {16, L"Star2", nullptr},
    {17, L"Star3", nullptr},
    {15, L"Stalk", nullptr},
    {13, L"Stalk2", nullptr},
    {14, L"Stalk3", nullptr},
    {6, L"Arrow", nullptr},
    {12, L"Raimon", nullptr},
    {0, L"Marker", L"marker.bs"},
    {0, L"Fluffy", L"moco.bs"},
    {0, L"Symmetry", L"symm_x.bs"},
    {0, L"Symmetry Rotate", L"symm_rot.bs"},
    {0, L"Symmetry Rotate 2", L"symm_rot2.bs"},
    {0, L"Thorn", L"thorn.bs"},
    {0, L"Kakeami", L"kakeami.bs"},
    {0, L"Polka Dot", L"mizutama.bs"},
    {0, L"Analog Pen", L"analog.bs"},
    {5, L"Brelvane", nullptr},
    {3, L"Brelvane2", nullptr},
    {4, L"Brelvane3", nullptr},
};

}  // namespace

// The number in these method names is the operation in kRows, not the position in the brush list:
// operation 1 sits at list number 7, while list number 1 is operation 29. The caller's name is
// used in place of the one in kList.
void CBrushInfo::MakePreset1(std::wstring name) {
    ApplyOperation(*this, 1, std::move(name));
}
void CBrushInfo::MakePreset2(std::wstring name) {
    ApplyOperation(*this, 2, std::move(name));
}
// Operations 3, 4 and 5 use sibling images with three different kinds: pattern, roller and bitmap.
void CBrushInfo::MakePreset3(std::wstring name) {
    ApplyOperation(*this, 3, std::move(name));
}
void CBrushInfo::MakePreset4(std::wstring name) {
    ApplyOperation(*this, 4, std::move(name));
}
void CBrushInfo::MakePreset5(std::wstring name) {
    ApplyOperation(*this, 5, std::move(name));
}
void CBrushInfo::MakePreset6(std::wstring name) {
    ApplyOperation(*this, 6, std::move(name));
}
void CBrushInfo::MakePreset7(std::wstring name) {
    ApplyOperation(*this, 7, std::move(name));
}
void CBrushInfo::MakePreset8(std::wstring name) {
    ApplyOperation(*this, 8, std::move(name));
}
void CBrushInfo::MakePreset9(std::wstring name) {
    ApplyOperation(*this, 9, std::move(name));
}
void CBrushInfo::MakePreset10(std::wstring name) {
    ApplyOperation(*this, 10, std::move(name));
}
void CBrushInfo::MakePreset11(std::wstring name) {
    ApplyOperation(*this, 11, std::move(name));
}
void CBrushInfo::MakePreset12(std::wstring name) {
    ApplyOperation(*this, 12, std::move(name));
}
void CBrushInfo::MakePreset13(std::wstring name) {
    ApplyOperation(*this, 13, std::move(name));
}
void CBrushInfo::MakePreset14(std::wstring name) {
    ApplyOperation(*this, 14, std::move(name));
}
void CBrushInfo::MakePreset15(std::wstring name) {
    ApplyOperation(*this, 15, std::move(name));
}
void CBrushInfo::MakePreset16(std::wstring name) {
    ApplyOperation(*this, 16, std::move(name));
}
void CBrushInfo::MakePreset17(std::wstring name) {
    ApplyOperation(*this, 17, std::move(name));
}
void CBrushInfo::MakePreset18(std::wstring name) {
    ApplyOperation(*this, 18, std::move(name));
}
void CBrushInfo::MakePreset19(std::wstring name) {
    ApplyOperation(*this, 19, std::move(name));
}
void CBrushInfo::MakePreset20(std::wstring name) {
    ApplyOperation(*this, 20, std::move(name));
}
void CBrushInfo::MakePreset21(std::wstring name) {
    ApplyOperation(*this, 21, std::move(name));
}
void CBrushInfo::MakePreset22(std::wstring name) {
    ApplyOperation(*this, 22, std::move(name));
}
// Operations 23 and 24 have rows but no entry in kList, so MakePresetBrush never reaches them;
// MakePresetEraser does.
void CBrushInfo::MakePreset23(std::wstring name) {
    ApplyOperation(*this, 23, std::move(name));
}
void CBrushInfo::MakePreset24(std::wstring name) {
    ApplyOperation(*this, 24, std::move(name));
}
// The one row that also sets the opacity of the first parameter set, to 0.2.
void CBrushInfo::MakePreset25(std::wstring name) {
    ApplyOperation(*this, 25, std::move(name));
}
void CBrushInfo::MakePreset26(std::wstring name) {
    ApplyOperation(*this, 26, std::move(name));
}
void CBrushInfo::MakePreset27(std::wstring name) {
    ApplyOperation(*this, 27, std::move(name));
}
void CBrushInfo::MakePreset28(std::wstring name) {
    ApplyOperation(*this, 28, std::move(name));
}
// Same row as operation 28 except for the fade flag, which no other row sets.
void CBrushInfo::MakePreset29(std::wstring name) {
    ApplyOperation(*this, 29, std::move(name));
}
void CBrushInfo::MakePreset30(std::wstring name) {
    ApplyOperation(*this, 30, std::move(name));
}
void CBrushInfo::MakePreset31(std::wstring name) {
    ApplyOperation(*this, 31, std::move(name));
}
void CBrushInfo::MakePreset32(std::wstring name) {
    ApplyOperation(*this, 32, std::move(name));
}
// The numbering skips 33 here just as kRows does.
void CBrushInfo::MakePreset34(std::wstring name) {
    ApplyOperation(*this, 34, std::move(name));
}
void CBrushInfo::MakePreset35(std::wstring name) {
    ApplyOperation(*this, 35, std::move(name));
}

// False means n is out of range, and then neither the brush nor scriptError has been touched. A
// script that fails to load still returns true, so the text in scriptError is the only sign of it.
// Table presets do not write scriptError, so a reused string keeps its earlier content.
bool MakePresetBrush(CBrushInfo& brush, int n, std::string* scriptError) {
    if (n < 0 || n >= kPresetBrushCount) return false;
    const TListEntry& entry = kList[n];
    // A fresh brush rather than SetDefault alone: the reset keeps the parameter sets and the
    // post-processing switch, so a texture, tip or fade of the brush's previous preset would
    // carry over into this one.
    CBrushInfo fresh;
    fresh.SetDefault();
    brush = fresh;
    if (entry.script) {
        brush.SetTypeScript();
        // The file name has to be in place before the load below, which gets no other hint of
        // which script to read.
        brush.options.scriptFile = entry.script;
        // The script gives the option table, its defaults and the size; a script missing from
        // the script folder leaves a brush without options that paints nothing.
        const std::string error = brush.LoadFreshScriptParams();
        if (scriptError) *scriptError = error;
        // Set after the load so that the list name is the one that stays.
        brush.name = entry.name;
        return true;
    }
    // Entries with operation 0 all have a script and have returned above, and the other operations
    // in kList all have a row, so this call always finds one.
    ApplyOperation(brush, entry.operation, entry.name);
    return true;
}

// Unlike MakePresetBrush, this does not begin with a fresh brush: what the eraser row does not set
// stays as the caller passed it in.
bool MakePresetEraser(CBrushInfo& brush, int n) {
    if (n < 0 || n >= kPresetEraserCount) return false;
    if (n == 0)
        brush.MakePreset23(L"Eraser (Canvas)");
    else
        brush.MakePreset24(L"Eraser (Sketchbook)");
    return true;
}

void InitBrushImageResources() {
    static std::atomic<bool> done{false};
    // exchange sets the flag and returns its old value in one atomic step, so only one caller ever
    // sees false and registers the images, even when several threads arrive together.
    if (!done.exchange(true)) InitEmbeddedBrushImages();
}

// Number 17 leads to operation 10 and gives ":/images_brush/bb_leaf.png". The result is empty for
// a number out of range, a script preset or a row without a tip image, such as number 0.
std::wstring GetPresetTipResource(int n) {
    if (n < 0 || n >= kPresetBrushCount) return std::wstring();
    const TPresetRow* row = FindRow(kList[n].operation);
    if (kList[n].script || !row || !row->tip) return std::wstring();
    // The prefix is made a std::wstring first because two plain wide-character pointers cannot be
    // joined with +.
    return std::wstring(L":/images_brush/") + row->tip;
}

std::wstring GetPresetScriptFile(int n) {
    // The range test must stay ahead of the kList access, which relies on it. Number 29 gives
    // "marker.bs"; table presets give an empty string.
    if (n < 0 || n >= kPresetBrushCount || !kList[n].script) return std::wstring();
    return kList[n].script;
}

}  // namespace neet
