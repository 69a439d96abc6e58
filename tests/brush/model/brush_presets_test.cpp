// The built-in presets as a table: kind, sizes, pressure flags, minimum, opacity, options, tip or
// texture, and English name; the script presets read their scripts from the embedded copies.
#include "brush/model/brush_presets.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <vector>

#include "base/io/convert.h"
#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/script/script_resources.h"

using namespace neet;

namespace brush_presets_test {

// One row of the preset table. The numbers 29 to 37 have no row, because those presets are made
// from scripts and have a test of their own.
struct TExpected {
    // The number passed to MakePresetBrush. Rows are looked up by it and not by their position, so
    // the table may have gaps.
    int n;
    const wchar_t* name;
    int32_t kind;
    double size;
    int pressSize;     // 1 on, 0 off
    int pressOpacity;  // 1 on, 0 off
    double minR;
    double alpha;
    const wchar_t* tip;      // first tip's file, or null
    const wchar_t* texture;  // first set's texture file, or null
    double textureEffect;    // checked when a texture is named
    // Pairs of option index and expected value. Options that are not listed are not compared, so
    // an empty list says nothing about them.
    std::vector<std::pair<int, int>> options;
};

// clang-format off
const TExpected kTable[] = {
    {0, L"Pen", kBrushPen, 15, 1, 0, 0.0, 1.0, nullptr, nullptr, 0, {}},
    {1, L"Pen (Fade In/Out)", kBrushPen, 15, 1, 0, 0.0, 1.0, nullptr, nullptr, 0, {}},
    {2, L"Pencil", kBrushPen, 10, 1, 1, 0.3, 1.0, nullptr, nullptr, 0, {}},
    {3, L"Pencil (Canvas)", kBrushAir, 12, 1, 1, 0.1, 0.75, nullptr, L"preset_canvas.mdp", 0.25, {}},
    {4, L"Pencil (Sketchbook)", kBrushAir, 12, 1, 1, 0.1, 0.75, nullptr, L"preset_sketch.mdp", 0.25, {}},
    {5, L"Eraser", kBrushErase, 8.5, 1, 1, 0.6, 1.0, nullptr, nullptr, 0, {}},
    {6, L"AirBrush", kBrushAir, 50, 1, 1, 0.8, 0.2, nullptr, nullptr, 0, {}},
    {7, L"AirBrush", kBrushAir, 100, 1, 1, 0.8, 0.2, nullptr, nullptr, 0, {}},
    {8, L"Watercolor", kBrushWc, 80, 1, 1, 0.5, 0.7, nullptr, nullptr, 0, {}},
    {9, L"Watercolor (Bleeding)", kBrushWc, 80, 1, 1, 0.5, 0.75, nullptr, L"preset_noise.mdp", 0.25, {}},
    {10, L"Blur", kBrushBlur, 80, 1, 1, 0.8, 1.0, nullptr, nullptr, 0, {}},
    {11, L"Smudge", kBrushFinger, 50, 1, 0, 0.6, 1.0, nullptr, nullptr, 0, {}},
    {12, L"Mix", kBrushMix, 100, 1, 1, 0.7, 0.3, nullptr, nullptr, 0, {}},
    {13, L"Mix2", kBrushMix, 70, 1, 1, 0.7, 0.2, nullptr, nullptr, 0, {}},
    {14, L"Edge Pen", kBrushEdge, 15, 1, 0, 0.2, 1.0, nullptr, nullptr, 0, {}},
    {15, L"Edge Pen2", kBrushEdge2, 15, 1, 0, 0.2, 1.0, nullptr, nullptr, 0, {}},
    {16, L"Flat Brush", kBrushBitmapWc, 80, 1, 1, 0.8, 1.0, L"bb_hirafude_rnd.png", nullptr, 0, {{0, 10}, {1, 1}, {3, 0}}},
    {17, L"Leaf", kBrushScatterWc, 100, 1, 1, 0.8, 1.0, L"bb_leaf.png", nullptr, 0, {{1, 30}, {2, 40}}},
    {18, L"Leaf2", kBrushScatterWc, 100, 1, 1, 0.8, 1.0, L"bb_leaf2.png", nullptr, 0, {{1, 30}, {2, 40}}},
    {19, L"Flower", kBrushScatter, 150, 1, 1, 0.8, 1.0, L"bb_flower.png", nullptr, 0, {{2, 50}, {7, 30}}},
    {20, L"Particle", kBrushScatter, 150, 1, 1, 0.8, 1.0, L"bb_particle.png", nullptr, 0, {{1, 20}, {2, 100}, {7, 40}}},
    {21, L"Star", kBrushScatter, 100, 1, 1, 0.8, 1.0, L"bb_star.png", nullptr, 0, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}},
    {22, L"Star2", kBrushScatter, 100, 1, 1, 0.8, 1.0, L"bb_star2.png", nullptr, 0, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}},
    {23, L"Star3", kBrushScatter, 100, 1, 1, 0.8, 1.0, L"bb_star3.png", nullptr, 0, {{0, 15}, {1, 30}, {2, 70}, {7, 70}}},
    {24, L"Stalk", kBrushRoller, 60, 1, 1, 0.8, 1.0, L"bb_stalk.png", nullptr, 0, {}},
    {25, L"Stalk2", kBrushRoller, 60, 1, 1, 0.8, 1.0, L"bb_stalk2.png", nullptr, 0, {}},
    {26, L"Stalk3", kBrushRoller, 60, 1, 1, 0.8, 1.0, L"bb_stalk3.png", nullptr, 0, {}},
    {27, L"Arrow", kBrushRoller, 30, 1, 1, 0.8, 1.0, L"bb_arrow.png", nullptr, 0, {}},
    {28, L"Raimon", kBrushRoller, 80, 1, 1, 0.8, 1.0, L"bb_ramen.png", nullptr, 0, {}},
    {38, L"Brelvane", kBrushBitmap, 80, 1, 1, 0.8, 1.0, L"bb_brelvane.png", nullptr, 0, {{0, 60}, {4, 0}}},
    {39, L"Brelvane2", kBrushPattern, 80, 1, 1, 0.8, 1.0, L"bb_brelvane2.png", nullptr, 0, {}},
    {40, L"Brelvane3", kBrushRoller, 80, 1, 1, 0.8, 1.0, L"bb_brelvane3.png", nullptr, 0, {{0, 0}, {2, 100}}},
};
// clang-format on

bool PressSize(const CBrushInfo& b) {
    // The control's inputs are indexed by source, and a nonzero pressure entry means that pen
    // pressure drives the size.
    return b.GetParam(0).uSizeControl.inputs[kControlPressure] != 0;
}
bool PressOpacity(const CBrushInfo& b) {
    return b.GetParam(0).uOpacityControl.inputs[kControlPressure] != 0;
}

// A fresh brush is made for each row, so no setting of an earlier preset can satisfy a later row.
// The trace names the preset number in a failure.
TEST(BrushPresets, EveryParametricPresetMatchesItsRow) {
    for (const TExpected& e : kTable) {
        SCOPED_TRACE(e.n);
        CBrushInfo brush;
        ASSERT_TRUE(MakePresetBrush(brush, e.n));
        EXPECT_EQ(brush.name, e.name);
        EXPECT_EQ(brush.kind, e.kind);
        EXPECT_DOUBLE_EQ(brush.R, e.size);
        // The current size must follow the nominal one, otherwise a newly chosen preset would
        // still have another working size.
        EXPECT_DOUBLE_EQ(brush.curR, e.size);
        EXPECT_EQ(PressSize(brush), e.pressSize != 0);
        EXPECT_EQ(PressOpacity(brush), e.pressOpacity != 0);
        EXPECT_DOUBLE_EQ(brush.minR, e.minR);
        EXPECT_DOUBLE_EQ(brush.alpha, e.alpha);
        const CBrushParam& set = brush.GetParam(0);
        if (e.tip) {
            // Stops the test before GetTip(0) is read from a set without tips.
            ASSERT_GE(set.GetTipCount(), 1);
            EXPECT_EQ(set.GetTip(0).GetFile(), e.tip);
            EXPECT_EQ(set.GetTip(0).uType, kTipBmp);
            // The tip holds the bare file name, while the resource function returns the full path
            // in the embedded images. Both have to name the same file.
            EXPECT_EQ(GetPresetTipResource(e.n), std::wstring(L":/images_brush/") + e.tip);
        } else {
            // Without a tip image the resource path is empty, which
            // EveryTipImageIsEmbeddedAndHasInk relies on to skip such presets.
            EXPECT_EQ(GetPresetTipResource(e.n), L"");
        }
        if (e.texture) {
            EXPECT_EQ(set.GetTextureFile(), e.texture);
            EXPECT_DOUBLE_EQ(set.GetTextureEffect(), e.textureEffect);
        } else {
            EXPECT_EQ(set.GetTextureFile(), L"");
        }
        for (const auto& option : e.options) {
            // The index must be below the option count of the brush kind before it is used on the
            // values.
            ASSERT_LT(option.first, brush.options.count);
            EXPECT_EQ(brush.options.values[option.first], option.second) << option.first;
        }
        // An empty script name tells these presets apart from the script presets.
        EXPECT_EQ(GetPresetScriptFile(e.n), L"");
    }
}

TEST(BrushPresets, PresetSpecificSettings) {
    // One brush is reused on purpose: each preset is built over the one before it, so the order of
    // the calls is part of the test.
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 1));  // the pen with fades
    EXPECT_EQ(brush.pp.enabled, 1);
    EXPECT_DOUBLE_EQ(brush.pp.ppFadeInLen, 0.5);
    EXPECT_DOUBLE_EQ(brush.pp.ppFadeOutLen, 0.5);
    EXPECT_EQ(brush.pp.ppFadeFunc, 1);
    // Built over the previous preset, nothing of it carries over: fades, textures, tips.
    ASSERT_TRUE(MakePresetBrush(brush, 0));
    EXPECT_EQ(brush.pp.enabled, 0);
    // Preset 3 brings a canvas texture and 16 an image tip. The steps after them show that 16
    // drops the texture and that 2 returns to a round tip without a file.
    ASSERT_TRUE(MakePresetBrush(brush, 3));
    ASSERT_TRUE(MakePresetBrush(brush, 16));
    EXPECT_EQ(brush.GetParam(0).GetTextureFile(), L"");
    ASSERT_TRUE(MakePresetBrush(brush, 2));
    EXPECT_EQ(brush.GetParam(0).GetTip(0).uType, kTipCircle);
    EXPECT_EQ(brush.GetParam(0).GetTip(0).GetFile(), L"");

    ASSERT_TRUE(MakePresetBrush(brush, 11));  // smudge: the first set's opacity
    // This opacity belongs to the parameter set and is separate from brush.alpha, which the table
    // expects to be 1 for the same preset.
    EXPECT_DOUBLE_EQ(brush.GetParam(0).uOpacity, 0.2);

    // Soft edges: the eraser switches it off, the water colour and first mix on, the second off.
    const std::pair<int, int> soft[] = {{5, 0}, {8, 1}, {9, 1}, {12, 1}, {13, 0}};
    for (const auto& s : soft) {
        ASSERT_TRUE(MakePresetBrush(brush, s.first));
        ASSERT_GE(brush.GetParam(0).GetTipCount(), 1) << s.first;
        EXPECT_EQ(brush.GetParam(0).GetTip(0).uSoftEdge, s.second) << s.first;
    }
}

// Presets 6 and 7 share a name and differ in size, so the name alone cannot identify a preset.
// Presets 21 to 23 share kind, size and options and differ in the tip image.
TEST(BrushPresets, TwinsDifferOnlyWhereTheTableSays) {
    CBrushInfo a, b;
    ASSERT_TRUE(MakePresetBrush(a, 6));
    ASSERT_TRUE(MakePresetBrush(b, 7));
    EXPECT_EQ(a.name, b.name);
    EXPECT_DOUBLE_EQ(a.R, 50);
    EXPECT_DOUBLE_EQ(b.R, 100);
    for (int n : {22, 23}) {
        ASSERT_TRUE(MakePresetBrush(a, 21));
        ASSERT_TRUE(MakePresetBrush(b, n));
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_DOUBLE_EQ(a.R, b.R);
        // Equal counts are required first, since the loop indexes both value arrays by the count
        // of a.
        ASSERT_EQ(a.options.count, b.options.count);
        for (int k = 0; k < a.options.count; ++k)
            EXPECT_EQ(a.options.values[k], b.options.values[k]);
        EXPECT_NE(a.GetParam(0).GetTip(0).GetFile(), b.GetParam(0).GetTip(0).GetFile());
    }
}

// When the brush already has the kind of the preset, its option values are not reset to defaults
// first. Values the user has set therefore survive where the preset names no option of its own.
TEST(BrushPresets, APresetOnABrushOfItsKindOverwritesOnlyItsOptions) {
    CBrushInfo brush;
    brush.SetType(kBrushScatter);
    // The preset writes option 7, so the table needs at least eight entries.
    ASSERT_GT(brush.options.count, 7);
    // The marker 3 differs from both preset values, 50 and 30, so each option shows whether it was
    // written.
    for (int k = 0; k < brush.options.count; ++k) brush.options.values[k] = 3;
    brush.MakePreset7(L"Flower");  // options 2 and 7 only
    for (int k = 0; k < brush.options.count; ++k) {
        const int expected = k == 2 ? 50 : k == 7 ? 30 : 3;
        EXPECT_EQ(brush.options.values[k], expected) << k;
    }
    EXPECT_EQ(brush.name, L"Flower");
}

// The textured erasers are numbered from 0 in a list of their own, apart from the brush presets.
// Unlike the plain eraser, preset 5, they have a soft edge.
TEST(BrushPresets, TexturedErasers) {
    const struct {
        int n;
        const wchar_t* name;
        const wchar_t* texture;
    } rows[] = {{0, L"Eraser (Canvas)", L"preset_canvas.mdp"},
                {1, L"Eraser (Sketchbook)", L"preset_sketch.mdp"}};
    for (const auto& row : rows) {
        CBrushInfo brush;
        ASSERT_TRUE(MakePresetEraser(brush, row.n));
        EXPECT_EQ(brush.name, row.name);
        EXPECT_EQ(brush.kind, kBrushErase);
        EXPECT_DOUBLE_EQ(brush.R, 50);
        EXPECT_DOUBLE_EQ(brush.minR, 0.6);
        EXPECT_TRUE(PressSize(brush));
        EXPECT_TRUE(PressOpacity(brush));
        EXPECT_EQ(brush.GetParam(0).GetTip(0).uSoftEdge, 1);
        EXPECT_EQ(brush.GetParam(0).GetTextureFile(), row.texture);
    }
}

TEST(BrushPresets, NumbersOutsideTheTablesLeaveTheBrush) {
    // The count itself is the first number past the end, so this covers both borders and one value
    // far outside.
    for (int n : {-1, kPresetBrushCount, 1000}) {
        CBrushInfo brush;
        brush.name = L"mine";
        // Name and size are set to values of the test's own, so a preset that changed the brush
        // before refusing the number would show.
        brush.SetSize(33, true);
        EXPECT_FALSE(MakePresetBrush(brush, n));
        EXPECT_EQ(brush.name, L"mine");
        EXPECT_DOUBLE_EQ(brush.R, 33);
        EXPECT_EQ(GetPresetTipResource(n), L"");
        EXPECT_EQ(GetPresetScriptFile(n), L"");
    }
    for (int n : {-1, kPresetEraserCount}) {
        CBrushInfo brush;
        brush.name = L"mine";
        EXPECT_FALSE(MakePresetEraser(brush, n));
        EXPECT_EQ(brush.name, L"mine");
    }
}

// A temporary script folder holding the built-in scripts for the length of a test.
struct TScriptFolder {
    QTemporaryDir dir;
    // The trailing slash is needed because the tests append file names directly to this string.
    const std::wstring folder = QDir(dir.path()).absolutePath().toStdWString() + L"/";
    // Read before the constructor body runs, and so still the folder that was in force earlier.
    const std::wstring previous = GetScriptFolder();
    TScriptFolder() { SetScriptFolder(folder); }
    // The body runs before the members are destroyed, so the old folder is back in force before
    // QTemporaryDir removes its directory.
    ~TScriptFolder() { SetScriptFolder(previous); }
};

TEST(BrushPresets, ScriptPresetsReadTheirEmbeddedScripts) {
    TScriptFolder scripts;
    const std::wstring& folder = scripts.folder;
    // Checked in the test and not in the constructor, because ASSERT macros return from the
    // function and cannot be used in a constructor.
    ASSERT_TRUE(scripts.dir.isValid());
    // The presets read their options from files in the script folder, so the copies must exist
    // before the first preset is made.
    ASSERT_TRUE(CopyBuiltInScripts(folder));

    const struct {
        int n;
        const wchar_t* name;
        const wchar_t* file;
    } rows[] = {{29, L"Marker", L"marker.bs"},
                {30, L"Fluffy", L"moco.bs"},
                {31, L"Symmetry", L"symm_x.bs"},
                {32, L"Symmetry Rotate", L"symm_rot.bs"},
                {33, L"Symmetry Rotate 2", L"symm_rot2.bs"},
                {34, L"Thorn", L"thorn.bs"},
                {35, L"Kakeami", L"kakeami.bs"},
                {36, L"Polka Dot", L"mizutama.bs"},
                {37, L"Analog Pen", L"analog.bs"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        CBrushInfo brush;
        ASSERT_TRUE(MakePresetBrush(brush, row.n));
        EXPECT_EQ(brush.kind, kBrushScript);
        EXPECT_EQ(brush.name, row.name);
        EXPECT_EQ(brush.options.scriptFile, row.file);
        EXPECT_EQ(GetPresetScriptFile(row.n), row.file);
        // At least one option shows that the script was found and read; with no script the count
        // is 0, as the end of this test checks.
        EXPECT_GE(brush.options.count, 1);
    }

    // A script the user changed is kept when the built-in ones are copied again.
    QFile edited(QString::fromStdWString(folder + L"marker.bs"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("-- mine\n");
    // Closing writes the text out before the copy looks at the folder, and the same QFile has to
    // be closed before it can be opened again.
    edited.close();
    // A file that is kept still counts as success, so callers may copy at each start without
    // losing edits.
    EXPECT_TRUE(CopyBuiltInScripts(folder));
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), QByteArray("-- mine\n"));

    // Without the script in the folder the preset has no options and still exists.
    SetScriptFolder(folder + L"missing/");
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 29));
    EXPECT_EQ(brush.options.count, 0);
}

// The option table, its values and the size a script preset took from its script.
std::wstring ScriptTable(const CBrushInfo& brush) {
    // One string makes two brushes comparable at once. std::to_wstring writes floating-point
    // numbers with six decimals, so a size of 30 appears as 30.000000.
    std::wstring t = std::to_wstring(brush.options.count) + L" size " +
                     std::to_wstring(brush.GetSize()) + L" min " + std::to_wstring(brush.minR);
    for (int i = 0; i < brush.options.count; ++i)
        t += L"; " + brush.options.names[i] + L" " + std::to_wstring(brush.options.mins[i]) +
             L".." + std::to_wstring(brush.options.maxs[i]) + L" = " +
             std::to_wstring(brush.options.values[i]);
    return t;
}

// Making a script preset again gives the same brush, and a script changed, broken or put back in
// between gives the brush of the text the folder holds at that moment.
TEST(BrushPresets, AScriptPresetIsMadeFromItsScriptsTextAtEachMaking) {
    TScriptFolder scripts;
    const std::wstring& folder = scripts.folder;
    ASSERT_TRUE(scripts.dir.isValid());
    ASSERT_TRUE(CopyBuiltInScripts(folder));
    QFile file(QString::fromStdWString(folder + L"marker.bs"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    // An ASSERT in here leaves only the lambda, not the test. Truncating matters because the new
    // text may be shorter than the old one.
    auto write = [&file](const QByteArray& text) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
    };
    // The lambda returns a string, so it must use EXPECT: ASSERT needs a function returning void.
    // Kind of script text aside, the preset must succeed and keep its name.
    auto make = [] {
        CBrushInfo brush;
        EXPECT_TRUE(MakePresetBrush(brush, 29));
        EXPECT_EQ(brush.name, L"Marker");
        return ScriptTable(brush);
    };

    const std::wstring first = make();
    EXPECT_GE(first.find(L';'), size_t(2)) << first;  // the built-in script has options
    // Making the preset twice from unchanged text must give the same table.
    EXPECT_EQ(make(), first);
    // param1 returns name, lowest, highest and initial value, and default_size returns size and
    // minimum. The brush is therefore expected to have one option, Width 0..50 = 7, size 30 and
    // minimum 0.25.
    write(
        "function param1() return 'Width', 0, 50, 7 end\n"
        "function default_size() return 30, 0.25 end\n"
        "function main(x, y, p) return 1 end\n");
    EXPECT_EQ(make(), L"1 size 30.000000 min 0.250000; Width 0..50 = 7");
    // The missing bracket keeps the script from loading, so the option count is 0. Only the first
    // two characters are compared, which leaves size and minimum open.
    write("function param1( return end\n");
    EXPECT_EQ(make().substr(0, 2), L"0 ");
    // With the old text back the first table must return, so neither the replacement nor the
    // broken script may leave anything behind.
    write(original);
    EXPECT_EQ(make(), first);
}

}  // namespace brush_presets_test

namespace brush_presets_test {

TEST(BrushPresets, EveryTipImageIsEmbeddedAndHasInk) {
    // Called before the loop because the images are opened through resource paths.
    InitBrushImageResources();
    for (int n = 0; n < kPresetBrushCount; ++n) {
        const std::wstring resource = GetPresetTipResource(n);
        if (resource.empty()) continue;
        SCOPED_TRACE(n);
        QImage image(QString::fromStdWString(resource));
        // QImage reports a missing or unreadable file as a null image and does not throw.
        ASSERT_FALSE(image.isNull());
        // A fixed format with an alpha channel gives the count below the same meaning for each
        // image file.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Counts the pixels whose alpha is above 128; each comparison adds 0 or 1.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        // More than a twentieth of the pixels must be inked. For a 100 by 100 image that means
        // more than 500, which rules out an empty or nearly empty tip.
        EXPECT_GT(inked, image.width() * image.height() / 20);
    }
}

}  // namespace brush_presets_test
