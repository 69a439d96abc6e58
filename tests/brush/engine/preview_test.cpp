// Brush previews: the test stroke's geometry, repeatable pixels, every built-in preset painting
// something, the backgrounds, the badges, brushes whose pictures fail, and what a preview leaves
// behind (the caller's brush, the script preview flag).
#include "brush/engine/preview.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/numeric/random.h"
#include "base/system/resource_folders.h"
#include "base/system/theme_colors.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/painter_helpers.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "brush/model/stroke_input.h"
#include "brush/model/tip_image.h"
#include "brush/script/script_resources.h"
#include "engine/document/work_buffer.h"
#include "image/plain/image_ops.h"

using namespace neet;

namespace preview_test {

// Most tests render at this size, and the fixed coordinates in the checks depend on it. For
// example, (100, 30) is the middle of the stroke, (199, 59) is the last pixel, and half the
// height, 30, is the limit for the drawn brush size. Changing either number means working those
// out again.
constexpr int kW = 200;
constexpr int kH = 60;

// Pixels of the preview that differ from the brush's bare background.
int CountChanged(const CBrushInfo& brush, const CImageTile<CImage32, 128>& out) {
    // The bare background is drawn afresh at the size of `out`, with this brush's own settings. It
    // starts from zero so that a kind whose background is transparent compares against transparent
    // pixels.
    CImage32 background(out.width, out.height);
    Fill(background, 0u);
    brush.DrawPreviewBackground(background);
    int changed = 0;
    // Each pixel adds 0 or 1, whatever the size of the difference. Erased pixels count as well,
    // since grey turned transparent differs from the background, so the same count serves pens and
    // erasers.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            changed += out.GetPixel(x, y) != *background.PixelPtr(x, y);
    return changed;
}

// The sizes are compared first, so the loop reads both pictures within the same bounds. Only pixel
// values matter here, not how either picture stores its tiles.
bool SameTiles(const CImageTile<CImage32, 128>& a, const CImageTile<CImage32, 128>& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Script, image and texture folders of their own, with the built-in scripts and a script that
// draws only while a preview renders.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The slash at the end is needed because file names are appended to `root` directly, as in
        // `root + L"preview_only.bs"`.
        root = QDir(dir.path()).absolutePath().toStdWString() + L"/";
        // The three folders are settings shared by the whole process. They have to be read before
        // the Set calls below replace them, or TearDown would have nothing to put back.
        savedScripts = GetScriptFolder();
        savedImages = GetBrushImageFolder();
        savedTextures = GetBrushFolder5();
        SetScriptFolder(root);
        SetBrushImageFolder(root);
        SetBrushFolder5(root);
        ASSERT_TRUE(CopyBuiltInScripts(root));
        QFile script(QString::fromStdWString(root + L"preview_only.bs"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The ellipse is guarded by bs_preview(), so a picture with ink in it proves that the flag
        // was on while the script ran. The local QFile closes when SetUp returns, which puts the
        // text on disk before the test body runs.
        script.write(
            "function main(x, y, p)\n"
            "  if bs_preview() then bs_ellipse(x, y, 8, 8, 0, 0, 0, 0, 255) end\n"
            "  return 0\n"
            "end\n");
    }
    void TearDown() override {
        SetScriptFolder(savedScripts);
        SetBrushImageFolder(savedImages);
        SetBrushFolder5(savedTextures);
        // Dark theme is process-wide too. Switching it off here keeps a test that turned it on
        // from changing the colours of the tests that follow.
        SetDarkTheme(false);
    }

    // Deletes the folder when the fixture is destroyed. That is after TearDown, so the folder
    // settings have already been pointed elsewhere by then.
    QTemporaryDir dir;
    std::wstring root, savedScripts, savedImages, savedTextures;
};

TEST(PreviewStroke, GeometryPressureAndSpeed) {
    // Both pen modes must give the same path, pressure and speed. Only the azimuth differs, 0.25
    // for mode 1 and 0.75 for mode 0.
    for (uint8_t rightHanded : {1, 0}) {
        SetPreviewPenMode(rightHanded);
        CBrushInfo brush;
        brush.SetSize(50, true);
        CStrokeInput input;
        MakePreviewStroke(kW, kH, brush, input);
        ASSERT_EQ(input.GetCount(), kPreviewPointCount);
        EXPECT_EQ(input.GetBrush(), &brush);
        // Half of the height 60 is 30, so a brush of 50 is drawn at 30. Only `curR` is reduced;
        // `R` keeps the size that was set.
        EXPECT_DOUBLE_EQ(brush.curR, 30.0);  // at most half the height
        EXPECT_DOUBLE_EQ(brush.R, 50.0);
        // The stroke keeps 10 pixels clear at either end: 200 - 10 = 190 at point 64. It starts at
        // mid-height, 60 / 2 = 30.
        EXPECT_DOUBLE_EQ(input.GetPoint(0)->x, 10.0);
        EXPECT_DOUBLE_EQ(input.GetPoint(64)->x, 190.0);
        EXPECT_DOUBLE_EQ(input.GetPoint(0)->y, 30.0);
        // min(50, 15) = 15, so the path reaches 30 - 15 = 15 a quarter of the way along and 30 +
        // 15 = 45 at three quarters. The tolerance allows for rounding in the curve.
        EXPECT_NEAR(input.GetPoint(16)->y, 15.0, 1e-9);  // the swing is min(200/4, 60/4)
        EXPECT_NEAR(input.GetPoint(48)->y, 45.0, 1e-9);
        for (int i = 0; i < kPreviewPointCount; ++i) {
            const TStrokePoint& p = *input.GetPoint(i);
            EXPECT_GE(p.y, 15.0 - 1e-9);
            EXPECT_LE(p.y, 45.0 + 1e-9);
            EXPECT_DOUBLE_EQ(p.pen.altitude, 1.0);
            EXPECT_DOUBLE_EQ(p.pen.azimuth, rightHanded ? 0.25 : 0.75);
        }
        // Pressure peaks at the middle point and falls to zero at both ends, while speed grows
        // along the stroke: 32 / 64 = 0.5 halfway and 64 / 64 = 1 at the end.
        EXPECT_DOUBLE_EQ(input.GetPoint(32)->pen.pressure, 1.0);
        EXPECT_DOUBLE_EQ(input.GetPoint(32)->speed, 0.5);
        EXPECT_NEAR(input.GetPoint(0)->pen.pressure, 0.0, 1e-12);
        EXPECT_NEAR(input.GetPoint(64)->pen.pressure, 0.0, 1e-12);
        EXPECT_DOUBLE_EQ(input.GetPoint(64)->speed, 1.0);
    }
    // The pen mode outlives the loop, which ends on 0, so it is set back to 1 for the code that
    // runs next.
    SetPreviewPenMode(1);

    // A small brush keeps its size.
    CBrushInfo small;
    // 12 is below the limit of 30, so nothing is reduced.
    small.SetSize(12, true);
    CStrokeInput input;
    MakePreviewStroke(kW, kH, small, input);
    EXPECT_DOUBLE_EQ(small.curR, 12.0);
}

TEST(PreviewStroke, FadesRewriteThePressures) {
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 1));  // the pen with fades
    CStrokeInput input;
    // Without fades, point 32 has pressure 1.0, as the geometry test shows. A value strictly
    // between 0 and 1 therefore means that the fades replaced it.
    MakePreviewStroke(kW, kH, brush, input);
    // The taper follows the stroke's length, not the recorded pressure.
    EXPECT_LT(input.GetPoint(32)->pen.pressure, 1.0);
    EXPECT_GT(input.GetPoint(32)->pen.pressure, 0.0);
}

TEST_F(Preview, TheCallersBrushIsLeftAsItWas) {
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 6));  // airbrush of size 50
    brush.GetParam(0).SetTipCache(nullptr);
    CImageTile<CImage32, 128> out;
    RenderPreviewStroke(&brush, kW, kH, out, 0, nullptr);
    // Drawing at height 60 limits the size to 30. If that were applied to the caller's brush
    // instead of a copy, 30 would turn up here in place of 50.
    EXPECT_DOUBLE_EQ(brush.curR, 50.0);
    EXPECT_DOUBLE_EQ(brush.R, 50.0);
    EXPECT_EQ(out.width, kW);
    EXPECT_EQ(out.height, kH);
    EXPECT_GT(CountChanged(brush, out), 100);
}

TEST_F(Preview, TheSameBrushAndSeedGiveTheSamePixels) {
    for (int n : {19, 20, 21}) {  // scatter brushes: positions and sizes are drawn at random
        SCOPED_TRACE(n);
        CBrushInfo brush;
        ASSERT_TRUE(MakePresetBrush(brush, n));
        CBrushTipCacheSet caches;
        caches.LoadPreviewImages(brush);
        CImageTile<CImage32, 128> a, b, c;
        // `a` and `b` share seed 7 and must match. `c` has seed 8 and must differ, which shows
        // that the seed really reaches the brush; without it, a brush that drew nothing at random
        // would pass the first check too.
        RenderPreviewStroke(&brush, kW, kH, a, 7, nullptr);
        RenderPreviewStroke(&brush, kW, kH, b, 7, nullptr);
        RenderPreviewStroke(&brush, kW, kH, c, 8, nullptr);
        EXPECT_TRUE(SameTiles(a, b));
        EXPECT_FALSE(SameTiles(a, c));
    }
}

TEST_F(Preview, DisabledSetsLeftOutOfTheCopyChangeNoPixel) {
    std::vector<CBrushInfo> brushes(4);
    ASSERT_TRUE(MakePresetBrush(brushes[0], 0));
    ASSERT_TRUE(MakePresetBrush(brushes[1], 19));
    ASSERT_TRUE(MakePresetBrush(brushes[2], 38));
    // A unified brush whose middle set is off but carries settings of its own.
    CBrushInfo& unified = brushes[3];
    unified.SetTypeUnified();
    unified.SetSize(24, true);
    // Sets 0 and 2 are on and set 1 is off. The fixed colour and random offset given to set 1
    // below are there to make a difference in the picture if the disabled set took part.
    for (int k = 0; k < 3; ++k) unified.GetParam(k).uEnabled = k != 1;
    unified.GetParam(1).uStrokeColor = kStrokeColorSpec;
    unified.GetParam(1).uRandomOfs = 1;
    unified.GetParam(2).uOpacity = 0.5;
    for (CBrushInfo& brush : brushes) {
        SCOPED_TRACE(QString::fromStdWString(brush.name).toStdString());
        CBrushTipCacheSet caches;
        caches.LoadPreviewImages(brush);
        // The tables are made before either picture is drawn, so the preview and the whole copy
        // below start from the same ones.
        brush.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        CImageTile<CImage32, 128> out;
        RenderPreviewStroke(&brush, kW, kH, out, 5, nullptr);
        // The same stroke from a whole copy of the brush.
        SRand(5);
        // RenderPreviewStroke receives its seed as an argument, but the calls below have no such
        // parameter. SRand just above gives them the same 5, and nothing that draws random numbers
        // may be put between it and the render.
        CBrushInfo whole(brush);
        CStrokeInput input;
        MakePreviewStroke(kW, kH, whole, input);
        CImageTile<CImage32, 128> expected(kW, kH);
        RenderPreviewOnBackground(whole, input, expected, nullptr);
        EXPECT_TRUE(SameTiles(out, expected));
        // Two blank pictures would also be equal, so the stroke must be seen to have painted.
        EXPECT_GT(CountChanged(brush, out), 40);
    }
}

TEST_F(Preview, PreviewsOnTwoThreadsStayRepeatable) {
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 19));
    CBrushTipCacheSet caches;
    caches.LoadPreviewImages(brush);
    // Rendered before either thread starts, this is the reference for what seed 3 gives
    // undisturbed.
    CImageTile<CImage32, 128> alone;
    RenderPreviewStroke(&brush, kW, kH, alone, 3, nullptr);
    // Each thread writes to a picture of its own and shares only the brush. Were the random
    // sequence shared as well, the two renders would take numbers from each other and the scatter
    // would move.
    CImageTile<CImage32, 128> first, second;
    std::thread t1([&] { RenderPreviewStroke(&brush, kW, kH, first, 3, nullptr); });
    std::thread t2([&] { RenderPreviewStroke(&brush, kW, kH, second, 3, nullptr); });
    // The lambdas hold references to the local pictures and brush, so both threads must have
    // finished before the comparison reads them and before the test returns.
    t1.join();
    t2.join();
    EXPECT_TRUE(SameTiles(alone, first));
    EXPECT_TRUE(SameTiles(alone, second));
}

TEST_F(Preview, EveryPresetPaintsSomethingVisible) {
    std::vector<CBrushInfo> brushes;
    for (int n = 0; n < kPresetBrushCount; ++n) {
        brushes.emplace_back();
        ASSERT_TRUE(MakePresetBrush(brushes.back(), n));
    }
    // Erasers join the same list. For them, painting means cutting through the grey background,
    // which CountChanged counts like ink.
    for (int n = 0; n < kPresetEraserCount; ++n) {
        brushes.emplace_back();
        ASSERT_TRUE(MakePresetEraser(brushes.back(), n));
    }
    for (size_t i = 0; i < brushes.size(); ++i) {
        CBrushInfo& brush = brushes[i];
        SCOPED_TRACE(testing::Message()
                     << i << " " << QString::fromStdWString(brush.name).toStdString());
        // Pictures are loaded in this second loop, after the vector has stopped growing, so no
        // brush is moved once its pictures are linked.
        CBrushTipCacheSet caches;
        caches.LoadPreviewImages(brush);
        CImageTile<CImage32, 128> out;
        const std::string error = RenderPreviewStroke(&brush, kW, kH, out, 0, nullptr);
        // An empty text means that no error was reported. The pixel count below is checked
        // separately, since a brush can finish without an error and still leave the background
        // bare; the bar is 40 of 200 x 60 = 12000 pixels.
        EXPECT_EQ(error, "");
        EXPECT_GT(CountChanged(brush, out), 40);
    }
}

TEST_F(Preview, EveryKindRendersOnItsBackground) {
    for (int32_t kind = 0; kind < kBrushKindCount; ++kind) {
        SCOPED_TRACE(kind);
        CBrushInfo brush;
        // Liquify and script brushes have setters of their own; the remaining kinds go through
        // SetType.
        if (kind == kBrushLiquify)
            brush.SetTypeLiquify();
        else if (kind == kBrushScript)
            brush.SetTypeScript();  // no script file: an error text, no crash
        else
            brush.SetType(kind);
        // Set once more after the setters, so that the kind under test is the loop's value
        // whichever branch ran.
        brush.kind = kind;
        brush.SetSize(20, true);
        CImageTile<CImage32, 128> out;
        // The returned text is deliberately not compared, because the script brush has no file and
        // reports an error. What matters is that the call returns and the picture has the
        // requested size.
        RenderPreviewStroke(&brush, kW, kH, out, 0, nullptr);
        EXPECT_EQ(out.width, kW);
        CImage32 image(kW, kH);
        RenderBrushPreview(brush, image, 0);
        bool loaded = false;
        CBrushEngine::RenderPreview(brush, image, 0, &loaded);
    }
}

TEST_F(Preview, BackgroundsFollowTheKind) {
    // The checker follows the interface scale. At 1.0 a cell is 4 pixels wide, which is what puts
    // the next cell at x = 4.
    SetUIScale(1.0);
    const struct {
        int32_t kind;
        uint32_t at00;
        uint32_t at40;  // (4, 0): the next checker cell, or the same colour
    } rows[] = {{kBrushPen, 0u, 0u},
                {kBrushErase, kPreviewEraseBackground, kPreviewEraseBackground},
                {kBrushBlur, 0xFFFFFFFFu, 0xFF404040u},
                {kBrushFinger, 0xFFFFFFFFu, 0xFF404040u},
                {kBrushMix, 0xFFFFFFFFu, 0xFF404040u},
                {kBrushScatterMix, 0xFFFFFFFFu, 0xFF404040u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        CBrushInfo brush;
        brush.SetType(row.kind);
        CImage32 image(40, 8);
        Fill(image, 0u);
        brush.DrawPreviewBackground(image);
        // (0, 0) and (3, 3) are opposite corners of one cell and must agree, while (4, 0) is the
        // first pixel of its neighbour. Together they fix the cell at 4 x 4.
        EXPECT_EQ(*image.PixelPtr(0, 0), row.at00);
        EXPECT_EQ(*image.PixelPtr(4, 0), row.at40);
        EXPECT_EQ(*image.PixelPtr(3, 3), row.at00);
    }
    CBrushInfo liquify;
    liquify.SetTypeLiquify();
    CImage32 image(80, 8);
    liquify.DrawPreviewBackground(image);
    // Liquify uses much wider cells: x = 31 is the last white pixel of the first one and x = 32
    // the first grey pixel of the next.
    EXPECT_EQ(*image.PixelPtr(31, 0), 0xFFFFFFFFu);
    EXPECT_EQ(*image.PixelPtr(32, 0), 0xFFA0A0A0u);

    // A unified brush that mixes with the layer gets stripes; a transparent-colour pen the grey.
    CBrushInfo unified;
    unified.SetTypeUnified();
    unified.property.uDest = 2;
    unified.GetParam(0).uStrokeMix = kStrokeMixSmudge;
    unified.DrawPreviewBackground(image);
    // Columns 1, 2 and 4 read grey, white, grey, which fits stripes two pixels wide: 0 and 1 grey,
    // 2 and 3 white, 4 and 5 grey.
    EXPECT_EQ(*image.PixelPtr(1, 5), 0xFF808080u);
    EXPECT_EQ(*image.PixelPtr(2, 5), 0xFFFFFFFFu);
    EXPECT_EQ(*image.PixelPtr(4, 5), 0xFF808080u);
    CBrushInfo transparent;
    transparent.GetParam(0).uStrokeColor = kStrokeColorTrans;
    // The image still holds the stripes from above, so IsAll also proves that the grey background
    // covers every pixel.
    transparent.DrawPreviewBackground(image);
    EXPECT_TRUE(IsAll(image, kPreviewEraseBackground));
}

TEST_F(Preview, AnEraserCutsThroughTheGrey) {
    CBrushInfo brush;
    ASSERT_TRUE(MakePresetBrush(brush, 5));
    // 20 is under the limit of 30, so the eraser is drawn at its full size.
    brush.SetSize(20, true);
    CImageTile<CImage32, 128> out;
    RenderPreviewStroke(&brush, kW, kH, out, 0, nullptr);
    // The path runs from x = 10 to 190 and from y = 15 to 45, so these two corners lie away from
    // it and must keep the plain grey.
    EXPECT_EQ(out.GetPixel(0, 0), kPreviewEraseBackground);
    EXPECT_EQ(out.GetPixel(199, 59), kPreviewEraseBackground);
    // The top byte is alpha. Zero means that the background was removed here, not painted over
    // with another colour.
    EXPECT_EQ(out.GetPixel(100, 30) >> 24, 0u);  // the middle of the stroke, full pressure
}

TEST_F(Preview, BadgesMarkTransparentAndFixedColours) {
    SetUIScale(1.0);
    // `m` is the badge's distance from the top left corner and `s` its side. The badge thus covers
    // m to m + s - 1 both ways, and m + s is the first pixel outside it.
    const int m = ScaleUI(4), s = ScaleUI(14);
    CImage32 image(kW, kH);

    CBrushInfo trans;
    trans.GetParam(0).uStrokeColor = kStrokeColorTrans;
    RenderBrushPreview(trans, image, 0);
    EXPECT_EQ(*image.PixelPtr(m, m), 0xFF808080u);  // the frame
    EXPECT_EQ(*image.PixelPtr(m + s - 1, m + s - 1), 0xFF808080u);
    // The inside is a small checker of white and light grey. Either colour is accepted, so the
    // check does not depend on which cell this pixel falls in.
    const uint32_t inside = *image.PixelPtr(m + 2, m + 2);
    EXPECT_TRUE(inside == 0xFFFFFFFFu || inside == 0xFFE0E0E0u);
    EXPECT_NE(*image.PixelPtr(m + s, m + s), 0xFF808080u);

    CBrushInfo fixed;
    fixed.GetParam(0).uStrokeColor = kStrokeColorSpec;
    fixed.GetParam(0).uStrokeColorSpec = 0xFF20C040u;
    RenderBrushPreview(fixed, image, 0);
    EXPECT_EQ(*image.PixelPtr(m + s / 2, m + s / 2), 0xFF20C040u);
    const uint32_t frame = *image.PixelPtr(m, m);
    // The green channel of the fixed colour is 0xC0 = 192. Black at alpha 128 leaves 192 x 127 /
    // 255, about 95.6, and the tolerance of 1.5 around 96 allows for the rounding of the blend.
    EXPECT_NEAR(double((frame >> 8) & 0xFF), 0xC0 / 2.0, 1.5);  // black at alpha 128 over it
    // The stroke itself is in the fixed colour.
    int green = 0;
    // Row 30 is where the path crosses mid-height around x = 100. One exact match is enough, since
    // pixels at the stroke's edge may be blended with the checker.
    for (int x = 60; x < 140; ++x) green += *image.PixelPtr(x, 30) == 0xFF20C040u;
    EXPECT_GT(green, 0);

    // Unified brushes and the plain colours get no badge.
    CBrushInfo pen;
    RenderBrushPreview(pen, image, 0);
    CImage32 bare(kW, kH);
    // The expected checker comes from the same interface colours and cell size as the real one, so
    // no colour is fixed here. (m + 1, m + 1) would be inside a badge if there were one, and is
    // clear of the stroke.
    Checker(bare, UiCheckerColor1(), UiCheckerColor2(), 2 * UiCheckerCell());
    EXPECT_EQ(*image.PixelPtr(m + 1, m + 1), *bare.PixelPtr(m + 1, m + 1));
    CBrushInfo unified;
    unified.SetTypeUnified();
    // This is the same setting that earned the first brush its badge, so the missing badge here is
    // due to the brush being unified.
    unified.GetParam(0).uStrokeColor = kStrokeColorTrans;
    RenderBrushPreview(unified, image, 0);
    EXPECT_EQ(*image.PixelPtr(m + 1, m + 1), *bare.PixelPtr(m + 1, m + 1));
}

TEST_F(Preview, BrushesWhosePicturesFailStillPaintAndAreMarked) {
    const struct {
        const char* what;
        int32_t kind;
        const wchar_t* tip;
        const wchar_t* texture;
        bool paints;
    } rows[] = {{"missing tip", kBrushBitmap, L"missing.png", L"", false},
                {"missing PNG texture", kBrushPen, L"", L"missing.png", true},
                {"missing MDP texture", kBrushAir, L"", L"missing.mdp", true},
                {"all there", kBrushPen, L"", L"", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBrushInfo brush;
        brush.SetType(row.kind);
        brush.SetSize(20, true);
        // Only a row that names a tip file turns the brush into one with a picture tip; the
        // texture rows keep the tip of their kind.
        if (*row.tip) {
            CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
            tip.uType = kTipBmp;
            tip.SetFile(row.tip);
        }
        brush.GetParam(0).SetTextureFile(row.texture);
        CImage32 image(kW, kH);
        // Starts as true so that a false result must have been written by the call. The row with
        // nothing missing checks that it is not cleared without reason.
        bool loaded = true;
        // A picture that cannot be loaded is reported through `loaded` and the mark, not through
        // the error text, which stays for other failures.
        EXPECT_EQ(CBrushEngine::RenderPreview(brush, image, 0, &loaded), "");
        const bool failed = *row.tip || *row.texture;
        EXPECT_EQ(loaded, !failed);
        // The mark is a black frame with white inside: black at (2, 2) and (11, 11), white at (4,
        // 4) and (9, 9). Comparing the whole condition with `failed` also checks that an intact
        // brush gets no mark.
        EXPECT_EQ(*image.PixelPtr(2, 2) == 0xFF000000u && *image.PixelPtr(11, 11) == 0xFF000000u &&
                      *image.PixelPtr(4, 4) == 0xFFFFFFFFu && *image.PixelPtr(9, 9) == 0xFFFFFFFFu,
                  failed);
        int inked = 0;
        // Counting starts at x = 20, to the right of the mark, so that the mark is not taken for
        // ink. The backgrounds here are transparent, so any alpha above zero comes from the
        // stroke.
        for (int x = 20; x < kW; ++x)
            for (int y = 0; y < kH; ++y) inked += (*image.PixelPtr(x, y) >> 24) != 0;
        EXPECT_EQ(inked > 50, row.paints);
        // The caller's brush keeps its own links.
        EXPECT_EQ(brush.GetParam(0).tipCache, nullptr);
        EXPECT_EQ(brush.GetParam(0).textureSource, nullptr);
    }
}

TEST_F(Preview, ThumbnailsAreTheBareStroke) {
    CBrushInfo brush;
    brush.SetSize(20, true);
    CImage32 image(kW, kH);
    // A colour that cannot be mistaken for the result. Finding 0 in the corner afterwards shows
    // that the thumbnail clears what the picture held and adds no checker.
    Fill(image, 0xFF123456u);
    RenderBrushThumbnail(brush, image, 0);
    EXPECT_EQ(*image.PixelPtr(0, 0), 0u);
    EXPECT_EQ(*image.PixelPtr(100, 30) & 0x00FFFFFFu, 0u);
    // Alpha is allowed to fall a little short of 255, down to 0xF0 = 240, so the check does not
    // depend on a fully solid stroke.
    EXPECT_GE(*image.PixelPtr(100, 30) >> 24, 0xF0u);
}

TEST_F(Preview, DarkThemePreviewsPaintInTheLineColour) {
    SetDarkTheme(true);
    CBrushInfo brush;
    brush.SetSize(20, true);
    CImageTile<CImage32, 128> out;
    RenderPreviewStroke(&brush, kW, kH, out, 0, nullptr);
    // Only the colour bytes are compared; alpha has its own lower limit on the next line.
    EXPECT_EQ(out.GetPixel(100, 30) & 0x00FFFFFFu, UiLineColor() & 0x00FFFFFFu);
    EXPECT_GE(out.GetPixel(100, 30) >> 24, 0xF0u);
}

TEST_F(Preview, SizesOutsideTheRangeAndMissingBrushesDoNothing) {
    CBrushInfo brush;
    // A small picture with one marked pixel. If a refused call resized or cleared it, the width or
    // the mark would change.
    CImageTile<CImage32, 128> out(3, 3);
    out.SetPixel(1, 1, 0xFF010203u);
    // Each row breaks one bound: zero width, zero height, a negative width, a width one above the
    // limit and a height far above it.
    for (const auto& size : {std::pair<int, int>{0, 60},
                             {200, 0},
                             {-5, 60},
                             {kMaxPreviewSide + 1, 60},
                             {60, 100000}}) {
        EXPECT_EQ(RenderPreviewStroke(&brush, size.first, size.second, out, 0, nullptr), "");
        EXPECT_EQ(out.width, 3);
        EXPECT_EQ(out.GetPixel(1, 1), 0xFF010203u);
    }
    EXPECT_EQ(RenderPreviewStroke(nullptr, kW, kH, out, 0, nullptr), "");
    EXPECT_EQ(out.width, 3);
    CImage32 empty;
    EXPECT_EQ(RenderBrushPreview(brush, empty, 0), "");
    EXPECT_EQ(RenderBrushThumbnail(brush, empty, 0), "");
    EXPECT_EQ(CBrushEngine::RenderPreview(brush, empty, 0), "");
    // The edge: kMaxPreviewSide itself renders.
    CImageTile<CImage32, 128> tall;
    // Only the height is at the limit. Together with the refused kMaxPreviewSide + 1 above, this
    // shows that the limit itself is still allowed.
    RenderPreviewStroke(&brush, 8, kMaxPreviewSide, tall, 0, nullptr);
    EXPECT_EQ(tall.height, kMaxPreviewSide);
}

TEST_F(Preview, ScriptsSeeThePreviewFlagOnlyWhileAPreviewRenders) {
    CBrushInfo brush;
    brush.SetTypeScript();
    // A bare file name is enough, because the fixture has pointed the script folder at `root`.
    brush.options.scriptFile = L"preview_only.bs";
    brush.SetSize(10, true);
    std::vector<std::string> log;
    CImageTile<CImage32, 128> out;
    EXPECT_EQ(RenderPreviewStroke(&brush, kW, kH, out, 0, &log), "");
    EXPECT_GT(CountChanged(brush, out), 40);

    // A canvas stroke afterwards, on an engine of its own: the script draws nothing.
    CBrushWorkBuffer work;
    ASSERT_TRUE(work.Prepare(kW, kH));
    ASSERT_TRUE(work.ResizeStrokeImages(kW, kH));
    CImageTile<CImage32, 128> layer(kW, kH), backup(kW, kH);
    CBrushEngine engine;
    engine.SetCanvasInfo(kW, kH, 150, 0.0, 1.0);
    engine.SetTargetLayer32(nullptr, &layer, &backup, nullptr, &work);
    engine.targetDepth = kTarget32;
    engine.SetBrushKind(kBrushScript);
    CStrokeInput input;
    // The canvas stroke reuses the preview's points and the same brush, so a blank layer cannot be
    // blamed on a stroke that missed the canvas. The preview flag is what separates the two runs.
    MakePreviewStroke(kW, kH, brush, input);
    TStrokeSettings settings(brush);
    CDirtyTileGrid grid;
    grid.Resize(kW, kH, 128, true);
    TRect rect;
    engine.DrawWholeStroke(input, settings, rect, grid);
    EXPECT_FALSE(engine.scriptState.preview);
    // An empty error text rules out the other reason for a blank layer, namely a script that
    // failed before it could draw.
    EXPECT_EQ(engine.scriptState.errorText, "");
    // Drawing may create tiles without putting ink in them, so a layer that has tiles still passes
    // when its content has no width.
    EXPECT_FALSE(layer.HasAnyTile() && layer.GetContentBounds().w > 0);

    // A failing script reports its error and the preview still comes back.
    QFile bad(QString::fromStdWString(root + L"broken.bs"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("function main(x, y, p) return nosuchfunction() end\n");
    // `bad` stays in scope during the render below, so it has to be closed by hand for the text to
    // reach the disk before the script is read.
    bad.close();
    brush.options.scriptFile = L"broken.bs";
    EXPECT_NE(RenderPreviewStroke(&brush, kW, kH, out, 0, &log), "");
    EXPECT_EQ(out.width, kW);
}

bool SameImages(const CImage32& a, const CImage32& b) {
    // This check must come first: the loop takes pointers into both images using the size of `a`,
    // and would read outside a smaller `b`.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (*a.PixelPtr(x, y) != *b.PixelPtr(x, y)) return false;
    return true;
}

// A script that draws with bs_rand, one that fails and a brush of the defaults (and, where a test
// asks, every built-in preset and eraser), with their pictures loaded as the brush list keeps
// them.
class ThumbnailBatch : public Preview {
protected:
    void SetUp() override {
        // The base class has to run first, as `root`, which WriteScript uses, is set there.
        Preview::SetUp();
        // Each ellipse is shifted by bs_rand() % 9, so the picture depends on the seed the job was
        // given.
        WriteScript(L"scatter.bs",
                    "function main(x, y, p)\n"
                    "  bs_ellipse(x + bs_rand() % 9, y + bs_rand() % 9, 6, 6, 0, 0, 0, 0, 255)\n"
                    "  return 0\n"
                    "end\n");
        WriteScript(L"failing.bs", "function main(x, y, p) error('broken on purpose') end\n");
        // The positions are part of the contract with the tests: 0 is the scatter script, 1 the
        // failing one and 2 the default brush.
        brushes.resize(3);
        brushes[0] = ScriptBrush(L"scatter.bs");
        brushes[1] = ScriptBrush(L"failing.bs");
        brushes[2].SetSize(20, true);
        Load(0);
    }

    // Every built-in preset and eraser after the three brushes of SetUp.
    void AddPresets() {
        const size_t first = brushes.size();
        const int count = kPresetBrushCount + kPresetEraserCount;
        brushes.resize(first + size_t(count));
        for (int n = 0; n < count; ++n) {
            CBrushInfo& brush = brushes[first + size_t(n)];
            // One counter runs through both lists. Once n passes the last preset, subtracting
            // kPresetBrushCount starts the erasers at 0.
            ASSERT_TRUE(n < kPresetBrushCount ? MakePresetBrush(brush, n)
                                              : MakePresetEraser(brush, n - kPresetBrushCount));
        }
        Load(first);
    }

    void Load(size_t first) {
        // Cache set i belongs to brush i. Starting at `first` leaves the sets of brushes loaded
        // earlier as they are, so AddPresets can call this a second time.
        caches.resize(brushes.size());
        for (size_t i = first; i < brushes.size(); ++i) {
            caches[i].reset(new CBrushTipCacheSet);
            caches[i]->LoadPreviewImages(brushes[i]);
            brushes[i].PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        }
    }

    void WriteScript(const std::wstring& name, const char* text) {
        // The file is closed when the function returns, so a render started afterwards reads the
        // complete text.
        QFile script(QString::fromStdWString(root + name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(text);
    }

    static CBrushInfo ScriptBrush(const std::wstring& file) {
        CBrushInfo brush;
        brush.SetTypeScript();
        brush.options.scriptFile = file;
        brush.SetSize(10, true);
        return brush;
    }

    std::vector<CBrushInfo> brushes;
    // Held by pointer, so that a cache set stays at its address when AddPresets makes the vector
    // grow.
    std::vector<std::unique_ptr<CBrushTipCacheSet>> caches;
};

TEST_F(ThumbnailBatch, PixelsAndErrorsAreThoseOfOneCallEach) {
    AddPresets();
    // Sizes change along the batch so that the scene is both kept and rebuilt; the order is run
    // both ways so that no brush inherits what the one before it left.
    const int sizes[][2] = {{kW, kH}, {kW, kH}, {175, 35}, {kW, kH}, {64, 64}};
    const size_t count = brushes.size();
    std::vector<CImage32> single(count);
    std::vector<std::string> errors(count);
    for (size_t i = 0; i < count; ++i) {
        // The sizes repeat every five brushes: 0 and 1 share 200 x 60, 2 gets 175 x 35, 3 goes
        // back to 200 x 60 and 4 gets 64 x 64.
        const int* size = sizes[i % 5];
        ASSERT_TRUE(single[i].Resize(size[0], size[1]));
        Fill(single[i], 0xFF123456u);
        errors[i] = RenderBrushThumbnail(brushes[i], single[i], uint32_t(i % 3));
        // The corner must have changed for the failing script too, so an error does not leave the
        // old contents of the picture behind.
        EXPECT_NE(*single[i].PixelPtr(0, 0), 0xFF123456u) << i;
    }
    // The failing script's message is among them.
    EXPECT_NE(errors[1].find("broken on purpose"), std::string::npos);

    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        std::vector<CImage32> batch(count);
        std::vector<TThumbnailJob> jobs(count);
        for (size_t k = 0; k < count; ++k) {
            // `k` is the place in the batch and `i` the brush. Pictures, seeds and expected errors
            // all go by `i`, so both orders are compared with the same references.
            const size_t i = reversed ? count - 1 - k : k;
            ASSERT_TRUE(batch[i].Resize(single[i].Width(), single[i].Height()));
            Fill(batch[i], 0xFF123456u);
            jobs[k].brush = &brushes[i];
            jobs[k].destination = &batch[i];
            jobs[k].seed = uint32_t(i % 3);
            // A successful job must replace this with an empty text, or the comparison with
            // `errors[i]` fails.
            jobs[k].error = "left over";
        }
        RenderBrushThumbnails(jobs);
        for (size_t k = 0; k < count; ++k) {
            const size_t i = reversed ? count - 1 - k : k;
            SCOPED_TRACE(QString::fromStdWString(brushes[i].name).toStdString() + " #" +
                         std::to_string(i));
            EXPECT_TRUE(SameImages(batch[i], single[i]));
            EXPECT_EQ(jobs[k].error, errors[i]);
        }
    }
}

TEST_F(ThumbnailBatch, TheScriptSeedFollowsEachJob) {
    const CBrushInfo& scatter = brushes[0];
    CImage32 a(kW, kH), b(kW, kH), c(kW, kH);
    std::vector<TThumbnailJob> jobs(3);
    // The job with seed 5 sits between two with seed 4. `c` can equal `a` only if the sequence
    // restarts for each job and does not run on from the one before.
    jobs[0] = {&scatter, &a, 4, {}};
    jobs[1] = {&scatter, &b, 5, {}};
    jobs[2] = {&scatter, &c, 4, {}};
    RenderBrushThumbnails(jobs);
    EXPECT_TRUE(SameImages(a, c));
    EXPECT_FALSE(SameImages(a, b));
}

TEST_F(ThumbnailBatch, RefusedJobsAreSkippedAndTheirPicturesUntouched) {
    CBrushInfo brush;
    brush.SetSize(20, true);
    // A default picture is 1 x 1: still a size that renders, as one call renders it.
    CImage32 tiny, tinyAlone, tooWide(kMaxPreviewSide + 1, 2), good(kW, kH), expected(kW, kH);
    Fill(tooWide, 0xFF010203u);
    RenderBrushThumbnail(brush, expected, 0);
    RenderBrushThumbnail(brush, tinyAlone, 0);
    std::vector<TThumbnailJob> jobs(5);
    // Jobs 0 and 4 share `good`. The first has no brush and is refused, so the final picture must
    // come from the last job, which also shows that refusals do not end the batch.
    jobs[0] = {nullptr, &good, 0, {}};
    jobs[1] = {&brush, nullptr, 0, {}};
    jobs[2] = {&brush, &tiny, 0, {}};
    jobs[3] = {&brush, &tooWide, 0, {}};
    jobs[4] = {&brush, &good, 0, {}};
    RenderBrushThumbnails(jobs);
    EXPECT_TRUE(SameImages(tiny, tinyAlone));
    // This is the far corner of the refused picture, which must still hold its fill colour.
    EXPECT_EQ(*tooWide.PixelPtr(kMaxPreviewSide, 1), 0xFF010203u);
    EXPECT_TRUE(SameImages(good, expected));
    std::vector<TThumbnailJob> none;
    RenderBrushThumbnails(none);
}

// A unified brush painting with a gradient of its own and a pressure curve of its own, both
// shaped by `bend`.
CBrushInfo GradientBrush(double bend) {
    CBrushInfo brush;
    brush.SetTypeUnified();
    brush.SetSize(14, true);
    CBrushParam& set = brush.GetParam(0);
    set.uStrokeColor = kStrokeColorGrad;
    // The stops a new gradient comes with are removed first, so that it consists of exactly the
    // three added below.
    set.uGrad.stops.clear();
    set.uGrad.AddSpecStop(0xFFFF0000u, 1.0, TGradientStop::kLinear, 0.0);
    set.uGrad.AddSpecStop(0xFF00FF00u, 1.0, TGradientStop::kSmooth, bend);
    set.uGrad.AddSpecStop(0xFF0000FFu, 1.0, TGradientStop::kLinear, 1.0);
    set.uSizeControl.inputs[kControlPressure] = 1;
    // With `bend` 0.3 the middle point is (0.3, 0.7), above the diagonal; with 0.7 it is (0.7,
    // 0.3), below it. The same number also places the green stop, so both gradient and curve
    // differ between the two.
    set.uSizeControl.curves[kControlPressure].SetPoints({{0, 0}, {bend, 1 - bend}, {1, 1}});
    set.uOpacityControl.inputs[kControlSpeed] = 1;
    return brush;
}

// Previews keep the lookup tables of the brush before and make only those whose curve or
// gradient changed. Whatever the order, every brush paints as with tables made for it alone:
// the presets, brushes whose gradient and curve differ, and a brush whose curve is equal in
// points but not the same shape.
TEST_F(Preview, TablesKeptFromThePreviewBeforePaintAsFreshOnes) {
    std::vector<CBrushInfo> brushes;
    for (int n = 0; n < kPresetBrushCount; n += 6) {
        brushes.emplace_back();
        ASSERT_TRUE(MakePresetBrush(brushes.back(), n));
    }
    // These four are addressed from the end of the list. count - 4 has bend 0.3, count - 3 has
    // 0.7, count - 2 has 0.3 with its curve points set again, and count - 1 has 0.7 with the
    // middle stop changed from green to yellow.
    brushes.push_back(GradientBrush(0.3));
    brushes.push_back(GradientBrush(0.7));
    brushes.push_back(GradientBrush(0.3));
    brushes.back().GetParam(0).uSizeControl.curves[kControlPressure].SetPoints(
        {{0, 0}, {0.3, 0.7}, {1, 1}});
    brushes.push_back(GradientBrush(0.7));
    brushes.back().GetParam(0).uGrad.stops[1].colour = 0xFFFFFF00u;
    const size_t count = brushes.size();
    // The reference: each brush with its own tables, made before it is copied.
    std::vector<CImage32> fresh(count);
    for (size_t i = 0; i < count; ++i) {
        // Tables are made on a copy, because the brushes in the list must stay without any for the
        // renders further down.
        CBrushInfo own(brushes[i]);
        own.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
        ASSERT_TRUE(fresh[i].Resize(kW, kH));
        RenderBrushThumbnail(own, fresh[i], 0);
    }
    // These pairs must look different, or a table wrongly kept from the other brush would go
    // unnoticed. The first differs in curve and gradient, the second only in one stop's colour.
    EXPECT_FALSE(SameImages(fresh[count - 4], fresh[count - 3]));
    EXPECT_FALSE(SameImages(fresh[count - 3], fresh[count - 1]));
    // The first order puts the similar brushes next to each other and returns to them; the second
    // places presets in between, so tables are replaced and needed again.
    const std::vector<size_t> orders[] = {
        {count - 4, count - 3, count - 2, count - 1, count - 4, count - 1, count - 3},
        {0, count - 4, 1, count - 3, 0, count - 2, 2, count - 1, 1},
    };
    for (const auto& order : orders) {
        for (size_t i : order) {
            SCOPED_TRACE(i);
            // Confirms that the brush brings no tables, so the render has to make them or use
            // those it kept.
            ASSERT_EQ(brushes[i].tablesReady, 0);
            CImage32 image(kW, kH);
            RenderBrushThumbnail(brushes[i], image, 0);
            EXPECT_TRUE(SameImages(image, fresh[i]));
        }
    }
    // A brush that brings its own tables in between, then the brushes again.
    CBrushInfo own(brushes[count - 3]);
    own.PrepareTables(0xFF000000u, 0xFFFFFFFFu);
    CImage32 image(kW, kH);
    RenderBrushThumbnail(own, image, 0);
    EXPECT_TRUE(SameImages(image, fresh[count - 3]));
    // The render just before used tables supplied by the brush itself. Bend 0.3 and then 0.7 must
    // still come out right, so those tables may not be mistaken for the ones kept from earlier
    // previews.
    for (size_t i : {count - 4, count - 3}) {
        RenderBrushThumbnail(brushes[i], image, 0);
        EXPECT_TRUE(SameImages(image, fresh[i])) << i;
    }
}

}  // namespace preview_test
