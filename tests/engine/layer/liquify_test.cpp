// Liquify of a layer from its backup through a displacement map (every depth and mode, repeated
// steps, parallel and serial runs, missing and extreme displacements, offsets that are not whole
// tiles), and the backup tile exchange and marking.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/parallel.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"

namespace neet {
namespace liquify_test {

// Checks that a liquify step redraws a layer by reading, for each document pixel, the saved
// original at that pixel plus the 16.16 displacement held in a map. Step marks the dragged
// rectangle in the backup grid, collects the newly touched cells and passes them to ApplyLiquify,
// which saves those cells and then draws from the backup. That order matters, since a cell that
// was not handed over has no saved original to read. The last tests leave the map aside and check
// the tile exchange between image and backup and the marks in the grid.
constexpr int kW = 300;
constexpr int kH = 200;
constexpr int32_t kOne = 65536;  // one pixel in 16.16

// The low half holds the x displacement, the high half y. The cast to uint32_t keeps a negative dx
// from sign-extending into the y half: Move(-kOne / 2, 0) is 0x00000000FFFF8000, and Move(-1, -1)
// is all ones.
uint64_t Move(int32_t dx, int32_t dy) {
    return uint64_t(uint32_t(dx)) | (uint64_t(uint32_t(dy)) << 32);
}

// The document is declared before the layer that receives its raw pointer, so it is destroyed
// after the layer. The map keeps the document's size even when a test asks for a larger layer.
struct Fixture {
    std::unique_ptr<CMangaEngine> doc = MakeTestDocument(kW, kH);
    CMangaLayer layer;
    CMangaLayer::Image64 map{kW, kH};
    explicit Fixture(int32_t kind, int w = kW, int h = kH) {
        EXPECT_TRUE(layer.Init(kind, w, h, doc.get()));
    }
    // One drag step as the document makes it: the rectangle marked in the backup grid (layer
    // coordinates), the cells touched for the first time handed over.
    bool Step(int mode, const TRect& documentRect) {
        std::vector<TRect> cells;
        // The grid works in layer coordinates while ApplyLiquify takes the rectangle in document
        // coordinates, so just this copy is shifted. With offset (-37, -11) the document corner
        // (0, 0) becomes (37, 11).
        TRect inLayer = documentRect;
        inLayer.x -= layer.GetOffsetX();
        inLayer.y -= layer.GetOffsetY();
        layer.GetBackupGrid().MarkRect(inLayer);
        // A cell taken by an earlier step is not listed again. If it were, the step would be told
        // to save pixels that are already displaced.
        layer.GetBackupGrid().TakeDirtyRects(cells);
        return layer.ApplyLiquify(cells, map, mode, documentRect);
    }
    bool StepAll(int mode) { return Step(mode, TRect(kW, kH)); }
};

template <class Img>
std::vector<uint64_t> Pixels(const Img& img) {
    // Row by row, so pixel (x, y) is found at y * width + x. Widening to 64 bits gives snapshots
    // of all depths one type to compare.
    std::vector<uint64_t> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) out.push_back(img.GetPixel(x, y));
    return out;
}

// A pattern with a different value in (almost) every pixel, for each depth.
template <class Img>
void Paint(Img& img) {
    using P = typename Img::Pixel;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint64_t v = uint64_t(x * 7 + y * 13 + 1);
            // One bit cannot tell pixels apart, so that depth gets blocks of 3 x 5 pixels. In the
            // two deepest cases the shift binds tighter than the or, so alpha stays full and the
            // scrambled product fills the colour bits below it.
            if constexpr (Img::kBitsPerPixel == 1)
                img.SetPixel(x, y, P((x / 3 + y / 5) & 1));
            else if constexpr (Img::kBitsPerPixel == 8)
                img.SetPixel(x, y, P(v & 0xFF));
            else if constexpr (Img::kBitsPerPixel == 16)
                img.SetPixel(x, y, P(v * 31));
            else if constexpr (Img::kBitsPerPixel == 32)
                img.SetPixel(x, y, P(0xFF000000u | uint32_t(v * 2654435761u) >> 8));
            else
                img.SetPixel(x, y, P(0xFFFF000000000000ull | (v * 0x9E3779B97F4A7C15ull) >> 16));
        }
}

// Runs f(image, backup) with the images of the layer's kind.
template <class F>
void WithKind(CMangaLayer& l, F f) {
    // f is compiled for all five depths, so its body has to be valid for each pixel type. An
    // ASSERT that fails inside f leaves f alone, and the test carries on after WithKind.
    switch (l.GetKind()) {
        case kLayer1bpp:
            f(l.GetImage1(), l.GetBackup1());
            break;
        case kLayer8bpp:
            f(l.GetImage8(), l.GetBackup8());
            break;
        case kLayer16bpp:
            f(l.GetImage16(), l.GetBackup16());
            break;
        case kLayer32bpp:
            f(l.GetImage32(), l.GetBackup32());
            break;
        case kLayer64bpp:
            f(l.GetImage64(), l.GetBackup64());
            break;
        default:
            FAIL() << "kind " << l.GetKind();
    }
}

// 16-bit layers are absent because liquify leaves them alone, as OtherKindsAreLeftUntouched
// checks.
const int32_t kRasterKinds[] = {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp};

TEST(Liquify, ZeroFieldReproducesTheBackupInEveryKindAndMode) {
    for (int32_t kind : kRasterKinds)
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode);
            Fixture f(kind);
            WithKind(f.layer, [&](auto& image, auto& backup) {
                Paint(image);
                const auto before = Pixels(image);
                f.map.SetPixel(5, 5, 0);  // an allocated tile of zeros, beside absent ones
                ASSERT_TRUE(f.StepAll(mode));
                EXPECT_EQ(Pixels(image), before);
                // The step covers all 3 x 2 tiles, so the backup must now hold the whole original,
                // including the partial tiles at the right and bottom.
                EXPECT_EQ(Pixels(backup), before);
            });
        }
}

TEST(Liquify, HalfPixelLeftTakesTheLeftPixelNearestAndTheMixBilinear) {
    Fixture f(kLayer8bpp);
    CMangaLayer::Image8& image = f.layer.GetImage8();
    // Neighbours differ by 4: pixel 40 holds 160, pixel 41 holds 164. A half-and-half mix gives
    // 162, a value that no pixel of the row has.
    for (int x = 0; x < kW; ++x) image.SetPixel(x, 10, uint8_t((x * 4) & 0xFF));
    f.map.SetPixel(41, 10, Move(-kOne / 2, 0));
    ASSERT_TRUE(f.StepAll(0));
    EXPECT_EQ(image.GetPixel(41, 10), 160);  // pixel 40 (floor of 40.5)
    EXPECT_EQ(image.GetPixel(42, 10), 168);  // not moved
    Fixture g(kLayer8bpp);
    for (int x = 0; x < kW; ++x) g.layer.GetImage8().SetPixel(x, 10, uint8_t((x * 4) & 0xFF));
    g.map.SetPixel(41, 10, Move(-kOne / 2, 0));
    ASSERT_TRUE(g.StepAll(1));
    EXPECT_EQ(g.layer.GetImage8().GetPixel(41, 10), 162);  // halfway between 160 and 164
}

TEST(Liquify, SamplingBeyondTheEdgeIsTransparentInEveryMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Fixture f(kLayer32bpp);
        CMangaLayer::Image32& image = f.layer.GetImage32();
        image.Clear(0xFF336699u);
        // The last column read from one pixel left stays inside; from one pixel right it leaves.
        for (int y = 0; y < kH; ++y) {
            // Whole-pixel moves leave nothing to mix, so the three modes must agree. Column 298
            // reads 299, column 299 reads 300 and column 0 reads -3; the last two are outside and
            // must become 0, not repeat the edge colour.
            f.map.SetPixel(kW - 2, y, Move(kOne, 0));
            f.map.SetPixel(kW - 1, y, Move(kOne, 0));
            f.map.SetPixel(0, y, Move(-kOne * 3, 0));
        }
        ASSERT_TRUE(f.StepAll(mode));
        EXPECT_EQ(image.GetPixel(kW - 2, 50), 0xFF336699u);
        EXPECT_EQ(image.GetPixel(kW - 1, 50), 0u);
        EXPECT_EQ(image.GetPixel(0, 50), 0u);
        EXPECT_EQ(image.GetPixel(1, 50), 0xFF336699u);
    }
}

TEST(Liquify, RepeatedStepsRenderFromTheBackupNotFromTheLastResult) {
    Fixture f(kLayer32bpp);
    CMangaLayer::Image32& image = f.layer.GetImage32();
    Paint(image);
    const auto original = Pixels(image);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, Move(kOne * 3, 0));
    ASSERT_TRUE(f.StepAll(0));
    const auto once = Pixels(image);
    EXPECT_NE(once, original);
    // A displacement says where to read from, not where a pixel goes: pixel 10 with a move of +3
    // takes the original of pixel 13.
    EXPECT_EQ(image.GetPixel(10, 20), original[20 * kW + 13]);
    // The second step finds every cell taken: no new cells, the same field, the same result.
    ASSERT_TRUE(f.StepAll(0));
    EXPECT_EQ(Pixels(image), once);
    EXPECT_EQ(Pixels(f.layer.GetBackup32()), original);
    // A larger accumulated move is still measured from the original pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, Move(kOne * 5, 0));
    ASSERT_TRUE(f.Step(0, TRect(0, 0, kW, kH)));
    // Reading from the previous result would give the original of pixel 18 here, because pixel 15
    // had already been drawn from 3 pixels further right.
    EXPECT_EQ(image.GetPixel(10, 20), original[20 * kW + 15]);
}

TEST(Liquify, ParallelRunEqualsSerialRun) {
    constexpr int w = 700, h = 500;  // 6 x 4 tiles
    std::vector<uint64_t> results[2];
    for (int pass = 0; pass < 2; ++pass) {
        auto doc = MakeTestDocument(w, h);
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(kLayer32bpp, w, h, doc.get()));
        Paint(layer.GetImage32());
        CMangaLayer::Image64 map(w, h);
        // Seeding again in each pass gives both runs the same map. Moves of up to 20 pixels make
        // samples near a tile border read from neighbouring tiles, where a parallel run could
        // differ from a serial one.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int32_t> d(-20 * kOne, 20 * kOne);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) map.SetPixel(x, y, Move(d(rng), d(rng)));
        std::vector<TRect> cells;
        layer.GetBackupGrid().MarkRect(TRect(w, h));
        layer.GetBackupGrid().TakeDirtyRects(cells);
        // The setting is put back before the ASSERT on the result, which could otherwise leave the
        // test with the changed setting still in force for later tests.
        const bool was = IsMultiThreaded();
        SetMultiThreaded(pass == 1);
        const bool ok = layer.ApplyLiquify(cells, map, 1, TRect(w, h));
        SetMultiThreaded(was);
        ASSERT_TRUE(ok);
        results[pass] = Pixels(layer.GetImage32());
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(Liquify, MissingDisplacementTilesMoveNothing) {
    Fixture f(kLayer8bpp);
    CMangaLayer::Image8& image = f.layer.GetImage8();
    Paint(image);
    const auto original = Pixels(image);
    // Only the first tile of the map exists; its neighbours are absent.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) f.map.SetPixel(x, y, Move(kOne, 0));
    ASSERT_FALSE(f.map.IsTileAllocated(1, 0));
    ASSERT_TRUE(f.StepAll(0));
    // Pixel 127 lies in the allocated map tile and reads 128; pixel 128 lies in an absent one and
    // stays. Both therefore end with the original of pixel 128.
    EXPECT_EQ(image.GetPixel(127, 5), original[5 * kW + 128]);
    EXPECT_EQ(image.GetPixel(128, 5), original[5 * kW + 128]);
    EXPECT_EQ(image.GetPixel(200, 150), original[150 * kW + 200]);
    // A map without tiles at all (too small for the document) moves nothing either.
    Fixture g(kLayer8bpp);
    Paint(g.layer.GetImage8());
    g.map.Resize(0, 0);
    ASSERT_TRUE(g.StepAll(1));
    EXPECT_EQ(Pixels(g.layer.GetImage8()), original);
}

TEST(Liquify, MapTileStoredAsOneValueMovesLikeAnAllocatedOne) {
    Fixture f(kLayer8bpp);
    Paint(f.layer.GetImage8());
    const auto original = Pixels(f.layer.GetImage8());
    // Gives tile (1, 0), columns 128 to 255, a single value without allocating its pixels. Code
    // that took an unallocated tile to mean no displacement would leave pixel 130 alone instead of
    // drawing it from 132.
    f.map.SetTileValue(1, 0, Move(kOne * 2, 0));
    ASSERT_FALSE(f.map.IsTileAllocated(1, 0));
    ASSERT_TRUE(f.StepAll(0));
    EXPECT_EQ(f.layer.GetImage8().GetPixel(130, 7), original[7 * kW + 132]);
    EXPECT_EQ(f.layer.GetImage8().GetPixel(127, 7), original[7 * kW + 127]);
}

TEST(Liquify, ExtremeDisplacementsAreTransparentAndDefinedInEveryKindAndMode) {
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    // The first four reach about 32768 pixels, so position plus displacement can need more than 32
    // bits: pixel 1 with hi is 65536 + 2147483647. The last equals Move(-1, -1) and stays close to
    // its own pixel.
    const uint64_t moves[] = {Move(lo, lo), Move(hi, hi), Move(lo, hi), Move(hi, 0), ~uint64_t(0)};
    for (int32_t kind : kRasterKinds)
        for (int mode : {0, 1, 2, -1, 3, std::numeric_limits<int>::max()}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode);
            Fixture f(kind);
            WithKind(f.layer, [&](auto& image, auto&) {
                Paint(image);
                const auto original = Pixels(image);
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, moves[(x + y) % 5]);
                ASSERT_TRUE(f.StepAll(mode));
                // Every offset but all-ones (-1/65536 px in both) leaves the image: 0.
                for (int y = 0; y < kH; y += 7)
                    for (int x = 0; x < kW; x += 5) {
                        if ((x + y) % 5 != 4) {
                            ASSERT_EQ(image.GetPixel(x, y), 0u) << x << "," << y;
                        }
                    }
                // Modes outside 0..2 sample nearest: -1/65536 px floors to the pixel above left.
                if (mode != 1 && mode != 2) {
                    // 9 + 10 leaves remainder 4, so this pixel has the all-ones move and reads (8,
                    // 9).
                    EXPECT_EQ(image.GetPixel(9, 10), original[9 * kW + 8]);
                }
            });
        }
}

TEST(Liquify, OffsetsThatAreNotWholeTilesMoveTheDocumentPixelTheMapNames) {
    // The layer is 364 x 264 and its offset is no multiple of 128, so the tiles of layer and map
    // do not line up. Looking up the map by layer coordinates would move the wrong pixel.
    Fixture f(kLayer32bpp, kW + 64, kH + 64);
    f.layer.SetOffset(-37, -11);
    CMangaLayer::Image32& image = f.layer.GetImage32();
    Paint(image);
    const auto original = Pixels(image);
    const int lw = kW + 64;
    // Document pixel (100, 50) is layer pixel (137, 61); it reads one pixel to its right.
    f.map.SetPixel(100, 50, Move(kOne, 0));
    ASSERT_TRUE(f.StepAll(0));
    EXPECT_EQ(image.GetPixel(137, 61), original[61 * lw + 138]);
    auto now = Pixels(image);
    // With the one moved pixel put back, comparing the whole image shows that no other pixel
    // changed.
    now[61 * lw + 137] = original[61 * lw + 137];
    EXPECT_EQ(now, original);
}

TEST(Liquify, ListedEmptyCellIsDrawnFromItsNeighbour) {
    Fixture f(kLayer8bpp);
    CMangaLayer::Image8& image = f.layer.GetImage8();
    image.FillRect(100, 0, 28, 128, 200);  // inside tile (0, 0) only
    // The tile has no pixels of its own, yet its cell is listed and must still be drawn: with a
    // move of -20, columns 128 to 147 receive the filled columns 108 to 127.
    ASSERT_FALSE(image.IsTileAllocated(1, 0));
    for (int y = 0; y < 128; ++y)
        for (int x = 128; x < 256; ++x) f.map.SetPixel(x, y, Move(-kOne * 20, 0));
    ASSERT_TRUE(f.StepAll(0));
    EXPECT_EQ(image.GetPixel(128, 3), 200);  // reads pixel 108
    EXPECT_EQ(image.GetPixel(147, 3), 200);  // reads pixel 127
    EXPECT_EQ(image.GetPixel(148, 3), 0);    // reads pixel 128
}

TEST(Liquify, UnlistedCellWithEmptyBackupKeepsItsPixels) {
    Fixture f(kLayer8bpp);
    CMangaLayer::Image8& image = f.layer.GetImage8();
    Paint(image);
    const auto original = Pixels(image);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, Move(kOne * 4, kOne));
    // Only the first cell's original is saved; the rest of the step's area has empty backups.
    ASSERT_TRUE(f.layer.ApplyLiquify({TRect(0, 0, 128, 128)}, f.map, 0, TRect(kW, kH)));
    // This pixel reads (14, 11) from the saved cell. The next two have a displacement too, but no
    // saved original, and drawing them from an empty backup would erase them.
    EXPECT_EQ(image.GetPixel(10, 10), original[11 * kW + 14]);
    EXPECT_EQ(image.GetPixel(130, 10), original[10 * kW + 130]);
    EXPECT_EQ(image.GetPixel(10, 150), original[150 * kW + 10]);
}

TEST(Liquify, OtherKindsAreLeftUntouched) {
    for (int32_t kind : {kLayer16bpp, kLayerFolder, kLayerVector, kLayerText, kLayerPen}) {
        SCOPED_TRACE(kind);
        Fixture f(kind);
        // Both depths get an image so that there are pixels a wrong step could change.
        f.layer.PrepareDepth(16);
        f.layer.PrepareDepth(32);
        f.layer.GetImage16().FillRect(0, 0, 50, 50, 0x1234);
        f.layer.GetImage32().FillRect(0, 0, 50, 50, 0xFF102030u);
        const auto i16 = Pixels(f.layer.GetImage16());
        const auto i32 = Pixels(f.layer.GetImage32());
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) f.map.SetPixel(x, y, Move(kOne * 5, 0));
        EXPECT_TRUE(f.StepAll(0));
        EXPECT_EQ(Pixels(f.layer.GetImage16()), i16);
        EXPECT_EQ(Pixels(f.layer.GetImage32()), i32);
        EXPECT_EQ(f.layer.GetBackup32().CountAllocatedTiles(), 0);
    }
}

TEST(Liquify, BackupOfAnotherSizeIsRefusedAndNothingChanges) {
    Fixture f(kLayer32bpp);
    Paint(f.layer.GetImage32());
    const auto original = Pixels(f.layer.GetImage32());
    // A 64 x 64 backup cannot hold the cells of a 300 x 200 image. The step has to refuse before
    // it writes anything, or the layer would be left partly displaced.
    ASSERT_TRUE(f.layer.GetBackup32().Resize(64, 64));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, Move(kOne, kOne));
    EXPECT_FALSE(f.StepAll(1));
    EXPECT_EQ(Pixels(f.layer.GetImage32()), original);
}

TEST(Liquify, BadCellsAndRectanglesAreHarmless) {
    Fixture f(kLayer8bpp);
    Paint(f.layer.GetImage8());
    const auto original = Pixels(f.layer.GetImage8());
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    // The second cell ends at -1, the third overflows int if its right edge is computed as x + w,
    // and the others lie outside, are empty or have a negative width. None may cause a tile to be
    // saved, which the count after the loop confirms.
    const std::vector<TRect> cells = {TRect(-128, -128, 128, 128), TRect(small, small, big, big),
                                      TRect(big - 5, 0, 128, 128), TRect(0, 0, 0, 0),
                                      TRect(128, 0, -5, 128)};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) f.map.SetPixel(x, y, Move(kOne, 0));
    for (const TRect& rect : {TRect(small, small, big, big), TRect(big, big, big, big),
                              TRect(0, 0, -100, -100), TRect()}) {
        EXPECT_TRUE(f.layer.ApplyLiquify(cells, f.map, 0, rect));
        EXPECT_EQ(Pixels(f.layer.GetImage8()), original);
    }
    EXPECT_EQ(f.layer.GetBackup8().CountAllocatedTiles(), 0);
    // An image and backup emptied to 0 x 0 have nothing to move.
    ASSERT_TRUE(f.layer.GetImage8().Resize(0, 0));
    // Resized along with the image, because a backup of a different size makes the step fail.
    ASSERT_TRUE(f.layer.GetBackup8().Resize(0, 0));
    EXPECT_TRUE(f.StepAll(2));
    EXPECT_EQ(f.layer.GetImage8().width, 0);
}

TEST(Liquify, ReportsATileThatCouldNotBeHad) {
    Fixture f(kLayer8bpp);
    f.layer.GetImage8().FillRect(0, 0, 10, 10, 9);
    // Saving the filled tile needs a tile in the backup. When that cannot be had, the step returns
    // false and the image keeps its 9, since displacing pixels without a saved original would lose
    // them.
    f.layer.GetBackup8().SimulateAllocationFailure(true);
    EXPECT_FALSE(f.StepAll(0));
    f.layer.GetBackup8().SimulateAllocationFailure(false);
    EXPECT_EQ(f.layer.GetImage8().GetPixel(5, 5), 9);
}

// --- Backup exchange and marks -------------------------------------------------------------

TEST(BackupTiles, SwapTwiceRestoresBothImages) {
    for (int32_t kind : {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp}) {
        SCOPED_TRACE(kind);
        Fixture f(kind);
        auto run = [&](auto& image, auto& backup) {
            using P = typename std::decay_t<decltype(image)>::Pixel;
            Paint(image);
            // The backup gets an allocated tile at (1, 0) and one held as a single value at (2,
            // 1), which covers x from 256 and y from 128. The rest stays empty, so one swap meets
            // all three cases.
            backup.FillRect(130, 0, 20, 20, P(1));
            backup.SetTileValue(2, 1, P(1));
            const auto a = Pixels(image), b = Pixels(backup);
            ASSERT_TRUE(f.layer.SwapBackupTiles());
            EXPECT_EQ(image.GetPixel(135, 5), P(1));
            EXPECT_EQ(image.GetPixel(260, 150), P(1));
            EXPECT_EQ(backup.GetPixel(135, 5), P(a[5 * kW + 135]));
            // A cell with nothing in the backup keeps the image's pixels.
            EXPECT_EQ(image.GetPixel(5, 5), P(a[5 * kW + 5]));
            // The first swap left the image's tiles in the backup, so a second one brings them
            // back.
            ASSERT_TRUE(f.layer.SwapBackupTiles());
            EXPECT_EQ(Pixels(image), a);
            EXPECT_EQ(Pixels(backup), b);
        };
        WithKind(f.layer, run);
    }
}

TEST(BackupTiles, MarkSetsExactlyTheAllocatedBackupTiles) {
    Fixture f(kLayer32bpp);
    CDirtyTileGrid& grid = f.layer.GetBackupGrid();
    grid.MarkRect(TRect(0, 0, 10, 10));  // an earlier mark that the backup does not hold
    // 200 / 128 and 150 / 128 both give 1, so this allocates tile (1, 1), whose rectangle starts
    // at (128, 128).
    f.layer.GetBackup32().SetPixel(200, 150, 0xFF000001u);
    f.layer.GetBackup32().SetTileValue(0, 1, 0xFF000002u);  // a fill, not a tile
    f.layer.MarkBackupTiles();
    std::vector<TRect> rects;
    grid.GetDirtyRects(rects);
    // A single rectangle means that the earlier mark in cell (0, 0) was cleared and the filled
    // tile (0, 1) was not marked.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x, 128);
    EXPECT_EQ(rects[0].y, 128);
    const CDirtyTileGrid::Cell* cell = grid.GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->dirty);
    EXPECT_FALSE(cell->taken);
}

}  // namespace liquify_test
}  // namespace neet
