// Brush pictures read from real MDP documents through the readers the format installs: a
// multi-layer tip, paper textures, the built-in paper textures, and documents that are empty,
// cut short or hold a thousand layers. Also the generator of the built-in paper textures.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cmath>
#include <cstdint>
#include <string>

#include "base/io/file.h"
#include "base/system/resource_folders.h"
#include "brush/engine/brush_engine.h"
#include "brush/engine/preview.h"
#include "brush/model/brush_images.h"
#include "brush/model/brush_info.h"
#include "brush/model/mdp_brush_loaders.h"
#include "brush/model/tip_image.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_variants.h"
#include "image/plain/image_ops.h"
#include "tests/formats/mdp/mdp_test_util.h"

namespace neet {
namespace brush_images_test {

// --- The built-in paper textures ------------------------------------------------------------

constexpr int kPaperSide = 128;

// Works in unsigned 32-bit arithmetic, which wraps the same way everywhere. Equal inputs must give
// equal results on any machine, because the stored textures are compared with freshly generated
// ones pixel by pixel.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth value noise of the given period that wraps at the texture's side, 0..1.
double ValueNoise(int x, int y, int period, uint32_t seed) {
    // The period has to divide 128, as 2, 4, 8 and 16 do; otherwise the last cell would be cut off
    // and the texture would show a seam.
    const int cells = kPaperSide / period;
    const int cx = x / period, cy = y / period;
    const double fx = double(x % period) / period, fy = double(y % period) / period;
    // Lattice values at the cell corners. The remainder makes the texture wrap: with period 16
    // there are 8 cells, and x = 127 lies in cell 7, whose right neighbour 8 becomes cell 0.
    const auto at = [&](int i, int j) {
        return (Hash(uint32_t(i % cells), uint32_t(j % cells), seed) & 0xFFFF) / 65535.0;
    };
    // Eases the blend so that its slope is zero at the cell borders, which hides the lattice: a
    // fraction of 0.25 becomes 0.15625, while 0, 0.5 and 1 stay as they are.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const double bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Independent noise for each pixel, in 0..1, with no blending between neighbours. It needs no
// wrapping, since no pixel depends on the one next to it.
double White(int x, int y, uint32_t seed) {
    return (Hash(uint32_t(x), uint32_t(y), seed) & 0xFFFF) / 65535.0;
}

// Clamps before scaling, because a value above 1 would otherwise wrap round in 8 bits and turn
// dark ink light. 1.05 gives 255, and 0.5 gives 127.5, which rounds to 128.
uint8_t Ink(double v) {
    return uint8_t(std::lround(std::min(std::max(v, 0.0), 1.0) * 255.0));
}

// The paper grain of each built-in texture, as ink (0 none, 255 full): woven canvas, cloth
// threads, soft noise, fine noise and sketchbook grain. Each wraps at its side.
void MakePaperGrain(const std::wstring& name, CImage8& out) {
    const double pi = 3.14159265358979323846;
    out.Resize(kPaperSide, kPaperSide);
    for (int y = 0; y < kPaperSide; ++y) {
        uint8_t* row = out.RowPtr(y);
        for (int x = 0; x < kPaperSide; ++x) {
            double v = 0.0;
            // The noise calls below use a different seed each, so the layers of noise in one
            // texture do not line up with each other.
            if (name == L"preset_canvas.mdp") {
                // Waves of 8 pixels fit 16 times into the side, so they meet at the edges. The
                // weights keep the sum between 0.1 and 0.9, clear of the clamp.
                const double warp = std::sin(2 * pi * x / 8.0), weft = std::sin(2 * pi * y / 8.0);
                v = 0.35 + 0.25 * warp * weft + 0.2 * ValueNoise(x, y, 4, 1) + 0.1 * White(x, y, 2);
            } else if (name == L"preset_cloth.mdp") {
                // Squares of 4 pixels alternate like a chessboard between a thread that is rounded
                // across x and one rounded across y. The pattern repeats after 8 pixels, so it
                // wraps at 128.
                const bool over = ((x / 4) + (y / 4)) % 2 == 0;
                const double thread =
                    over ? std::sin(pi * (x % 4) / 4.0) : std::sin(pi * (y % 4) / 4.0);
                v = 0.2 + 0.4 * thread + 0.2 * ValueNoise(x, y, 16, 3);
            } else if (name == L"preset_noise.mdp") {
                v = 0.6 * ValueNoise(x, y, 16, 4) + 0.3 * ValueNoise(x, y, 8, 5) +
                    0.1 * White(x, y, 6);
            } else if (name == L"preset_noise2.mdp") {
                v = 0.3 + 0.5 * White(x, y, 7) + 0.2 * ValueNoise(x, y, 4, 8);
            } else {  // the sketchbook
                // The cube pushes most of the white noise towards zero, 0.5 becoming 0.125, which
                // leaves sparse dark specks. Any name without a branch above ends up here, so a
                // new texture needs its own branch.
                v = 0.45 * ValueNoise(x, y, 8, 9) + 0.25 * ValueNoise(x, y, 2, 10) +
                    0.3 * std::pow(White(x, y, 11), 3.0);
            }
            row[x] = Ink(v);
        }
    }
}

// The document is built from an 8-bit picture, so its bottom layer is grey, which is what the
// texture reader requires. Returns false if either building or saving fails.
bool SaveGrey(const CImage8& picture, const std::wstring& path) {
    CMangaEngine document;
    if (!document.InitializeFromImage8(picture)) return false;
    MDPSaveOptions options;
    return SaveMDP(document, path, options);
}

// Writes the built-in paper textures into the folder named by BRELVANE_PRESET_TEXTURE_DIR (run by
// hand with --gtest_also_run_disabled_tests after changing a texture; the repository keeps them in
// brush/model/images/).
TEST(PresetPaperTextures, DISABLED_WriteThem) {
    const QString target = qEnvironmentVariable("BRELVANE_PRESET_TEXTURE_DIR");
    if (target.isEmpty()) GTEST_SKIP() << "BRELVANE_PRESET_TEXTURE_DIR names no folder";
    // absolutePath() leaves off the trailing slash, and the file names are appended directly.
    const std::wstring folder = QDir(target).absolutePath().toStdWString() + L"/";
    for (const wchar_t* name : kPresetTextures) {
        CImage8 grain;
        MakePaperGrain(name, grain);
        EXPECT_TRUE(SaveGrey(grain, folder + name));
    }
}

// --- Reading brush pictures from MDP documents ----------------------------------------------

class MdpBrushImages : public ::testing::Test {
protected:
    // The folders and the loaders are global to the process, so they are saved here before being
    // replaced, and TearDown puts them back for the tests that follow. Both folders point to the
    // scratch directory, so tips and textures are found there by plain file name.
    void SetUp() override {
        savedImages = GetBrushImageFolder();
        savedTextures = GetBrushFolder5();
        savedLoaders = GetMdpBrushLoaders();
        folder = dir.Path(L"");
        SetBrushImageFolder(folder);
        SetBrushFolder5(folder);
        InstallMdpBrushLoaders();
    }
    void TearDown() override {
        SetBrushImageFolder(savedImages);
        SetBrushFolder5(savedTextures);
        SetMdpBrushLoaders(savedLoaders);
    }

    // Layers of 32 bits, each with a black square of side 6 + 2i in its corner.
    void SaveLayers(const std::wstring& name, int count) {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(24, 24));
        for (int i = 0; i < count; ++i) {
            CMangaLayer* layer = doc.GetLayers()->Append(nullptr);
            ASSERT_NE(layer, nullptr) << i;
            ASSERT_TRUE(layer->Init(kLayer32bpp, 24, 24, &doc));
            // The size identifies the layer: 6, 8 and 10 for the first three. It reaches the
            // canvas side of 24 at layer 9 and stays there, so later layers can only be told apart
            // by index.
            const int side = std::min(6 + 2 * i, 24);
            layer->GetImage32().FillRect(0, 0, side, side, 0xFF000000u);
        }
        MDPSaveOptions options;
        ASSERT_TRUE(SaveMDP(doc, folder + name, options)) << options.resultCode;
    }
    // Builds a brush of the given kind whose first tip is a picture file. The file is only named
    // here; the tests load it through the caches.
    static CBrushInfo TipBrush(int32_t kind, const std::wstring& file) {
        CBrushInfo brush;
        brush.SetType(kind);
        CBrushTip& tip = brush.GetParam(0).EnsureTips(0);
        tip.uType = kTipBmp;
        tip.SetFile(file);
        return brush;
    }

    CScratchDir dir;
    std::wstring folder;
    std::wstring savedImages, savedTextures;
    TMdpBrushLoaders savedLoaders;
    CBrushTipCacheSet caches;
};

TEST_F(MdpBrushImages, AMultiLayerTipGivesOneTipPerLayer) {
    SaveLayers(L"three.mdp", 3);
    CBrushInfo brush = TipBrush(kBrushScatter, L"three.mdp");
    EXPECT_TRUE(caches.LoadClassicImages(brush));
    ASSERT_EQ(caches.caches[0].CountFilled(), 3);
    // The widths are those of the black squares, not of the 24-pixel canvas, so the loader trims a
    // layer to what is painted on it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(caches.caches[0].GetImageAt(i)->Width(), 6 + 2 * i);

    // Converted to the unified kind, the brush names the layers tip by tip and loads them so.
    ASSERT_TRUE(brush.ConvertForMenu());
    const CBrushParam& set = brush.GetParam(0);
    ASSERT_EQ(set.GetTipCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.GetTip(i).uLayerIndex, i);
    EXPECT_TRUE(caches.LoadBrushImages(brush));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(caches.caches[0].GetImageAt(i), nullptr);
        EXPECT_EQ(caches.caches[0].GetImageAt(i)->layerIndex, i);
    }
    CImage32 preview(200, 60);
    // Starts as the opposite of the expected value, so the check below passes only if
    // RenderPreview sets it.
    bool loaded = false;
    CBrushEngine::RenderPreview(brush, preview, 0, &loaded);
    EXPECT_TRUE(loaded);
}

TEST_F(MdpBrushImages, EmptyAndCutShortDocumentsFailAndTheBrushStillPaints) {
    SaveLayers(L"whole.mdp", 2);
    const std::vector<uint8_t> bytes = ReadBytes(folder + L"whole.mdp");
    ASSERT_GT(bytes.size(), 100u);
    ASSERT_TRUE(WriteBytes(folder + L"empty.mdp", {}));
    ASSERT_TRUE(WriteBytes(folder + L"cut.mdp",
                           std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));
    for (const wchar_t* name : {L"empty.mdp", L"cut.mdp"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        CBrushInfo tip = TipBrush(kBrushBitmap, name);
        EXPECT_FALSE(caches.LoadClassicImages(tip));
        ASSERT_NE(caches.caches[0].GetImageAt(0), nullptr);
        // A failed load still leaves a tip one pixel wide in the first slot, so there is a picture
        // to paint with.
        EXPECT_EQ(caches.caches[0].GetImageAt(0)->Width(), 1);

        CBrushInfo pen;
        pen.SetSize(20, true);
        pen.GetParam(0).SetTextureFile(name);
        EXPECT_FALSE(caches.LoadClassicImages(pen));
        // The texture pointer stays null after the failure, so the pen paints without paper grain.
        EXPECT_EQ(pen.GetParam(0).textureSource, nullptr);

        CImage32 preview(200, 60);
        bool loaded = true;
        CBrushEngine::RenderPreview(pen, preview, 0, &loaded);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(*preview.PixelPtr(2, 2), 0xFF000000u);  // the failure badge
        // The alpha at the centre of the preview is not zero, so the stroke was drawn in spite of
        // the missing texture.
        EXPECT_NE(*preview.PixelPtr(100, 30) >> 24, 0u);  // and the stroke
    }
}

TEST_F(MdpBrushImages, AThousandLayersFillOneCacheAndNoMore) {
    SaveLayers(L"many.mdp", 1000);
    EXPECT_EQ(CountMDPLayers(folder + L"many.mdp"), 1000);
    CBrushInfo brush = TipBrush(kBrushScatter, L"many.mdp");
    caches.LoadClassicImages(brush);
    // The loader has to stop at the cache's slot count even though the file offers 1000 layers;
    // writing on would run past the slots.
    EXPECT_LE(caches.caches[0].CountFilled(), CBrushTipCache::kSlotCount);
    ASSERT_TRUE(brush.ConvertForMenu());
    EXPECT_EQ(brush.GetParam(0).GetTipCount(), CBrushTipCache::kSlotCount);
    // Every tip reads the document again, so a few of them stand for all: the first layers and
    // the last one.
    CBrushParam& set = brush.GetParam(0);
    // The first three tips keep layers 0 to 2, and the fourth is pointed at the last layer. Its
    // square would be 6 + 2 * 999 wide but is limited to the canvas, hence the width of 24 below.
    set.tips.resize(4);
    set.GetTip(3).uLayerIndex = 999;
    EXPECT_TRUE(caches.LoadBrushImages(brush));
    EXPECT_EQ(caches.caches[0].CountFilled(), 4);
    EXPECT_EQ(caches.caches[0].GetImageAt(3)->layerIndex, 999);
    EXPECT_EQ(caches.caches[0].GetImageAt(3)->Width(), 24);
}

TEST_F(MdpBrushImages, AGreyBottomLayerIsAPaperTexture) {
    CImage8 grain(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) grain.RowPtr(y)[x] = uint8_t(x * 6 + y);
    ASSERT_TRUE(SaveGrey(grain, folder + L"paper.mdp"));
    CBrushInfo pen;
    // The name is in capitals, so the check for an MDP file must not depend on case. The file gets
    // this name only afterwards, which works because it is opened by the load and not when the
    // name is set.
    pen.GetParam(0).SetTextureFile(L"PAPER.MDP");
    ASSERT_TRUE(QFile::rename(QString::fromStdWString(folder + L"paper.mdp"),
                              QString::fromStdWString(folder + L"PAPER.MDP")));
    EXPECT_TRUE(caches.LoadClassicImages(pen));
    const CImage8& texture = caches.textureSources[0];
    ASSERT_EQ(texture.Width(), 40);
    ASSERT_EQ(texture.Height(), 30);
    // The steps stay within 8 bits: the largest sample, x = 36 and y = 28, is 244. At x = 39 and y
    // = 29 the value 263 would have wrapped to 7 and no longer match the formula.
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9) EXPECT_EQ(texture.PixelPtr(x, y)[0], x * 6 + y);
    // The parameter points into the cache set and owns no copy, so the caches must outlive any use
    // of the brush's texture.
    EXPECT_EQ(pen.GetParam(0).textureSource, &texture);

    // A document whose bottom layer is not grey is no texture.
    SaveLayers(L"colour.mdp", 1);
    // The pen still holds the texture from the successful load, so this also shows that a failed
    // load clears the old pointer instead of leaving the previous paper in place.
    pen.GetParam(0).SetTextureFile(L"colour.mdp");
    EXPECT_FALSE(caches.LoadClassicImages(pen));
    EXPECT_EQ(pen.GetParam(0).textureSource, nullptr);
}

TEST_F(MdpBrushImages, TheBuiltInPaperTexturesAreGreyDocumentsOfTheirGenerator) {
    ASSERT_TRUE(CopyPresetTextures(folder));
    for (const wchar_t* name : kPresetTextures) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        CImage8 loaded;
        ASSERT_TRUE(LoadMDPBottomLayer8(loaded, folder + name));
        CImage8 expected;
        // Runs the generator again, so a change to MakePaperGrain without rewriting the stored
        // textures makes this test fail.
        MakePaperGrain(name, expected);
        ASSERT_EQ(loaded.Width(), expected.Width());
        ASSERT_EQ(loaded.Height(), expected.Height());
        // Mismatches are counted and checked once, since a check per pixel could print 16384
        // failures for a single texture.
        int differ = 0;
        for (int y = 0; y < kPaperSide; ++y)
            for (int x = 0; x < kPaperSide; ++x)
                differ += loaded.PixelPtr(x, y)[0] != expected.PixelPtr(x, y)[0];
        EXPECT_EQ(differ, 0);
    }
    // A copy the user replaced is kept.
    ASSERT_TRUE(WriteBytes(folder + L"preset_noise.mdp", {1, 2, 3}));
    // Three bytes are no valid document, yet the copy succeeds and leaves them: an existing file
    // is kept by name, whatever it contains.
    EXPECT_TRUE(CopyPresetTextures(folder));
    EXPECT_EQ(ReadBytes(folder + L"preset_noise.mdp").size(), 3u);
}

}  // namespace brush_images_test
}  // namespace neet
