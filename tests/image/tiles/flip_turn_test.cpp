// Whole-image flips and turns at every depth against a pixel-by-pixel reference that copies the
// image, clears it and sets every pixel through the image's own setter; round trips, the corner
// cases of quarter turns, counters, failures that must leave the image alone, and the pastes of
// plain 1-bit and 8-bit images.
#include "image/tiles/flip_turn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"
#include "tests/base/system/jumping_clock.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace flip_turn_test {

using namespace tile_test;

// The turns as the reference steps them: copy, clear (or resize), then every position of every
// tile of the copy that has a block or a non-zero fill set through SetPixel at its new place.
template <class T>
void ReferenceTurn(Tile<T>& image, int turn) {
    Tile<T> copy;
    ASSERT_TRUE(copy.CopyFrom(image));
    const int w = image.width, h = image.height;
    const bool quarter = turn == kTurnClockwise || turn == kTurnCounterClockwise;
    if (quarter)
        ASSERT_TRUE(image.Resize(h, w));
    else
        image.ClearToDefault();
    for (int row = 0; row < copy.rows; ++row) {
        for (int col = 0; col < copy.columns; ++col) {
            if (!copy.IsTileAllocated(col, row) && copy.GetTileFill(col, row) == 0) continue;
            for (int j = 0; j < 128; ++j) {
                for (int i = 0; i < 128; ++i) {
                    const int x = col * 128 + i, y = row * 128 + j;
                    const Pix<T> v = (x < w && y < h) ? copy.GetPixel(x, y) : Pix<T>(0);
                    int nx = x, ny = y;
                    switch (turn) {
                        case kTurnClockwise:
                            nx = h - 1 - y, ny = x;
                            break;
                        case kTurnCounterClockwise:
                            nx = y, ny = w - 1 - x;
                            break;
                        case kTurnFlipHorizontal:
                            nx = w - 1 - x;
                            break;
                        case kTurnFlipVertical:
                            ny = h - 1 - y;
                            break;
                        case kTurnHalf:
                            nx = w - 1 - x, ny = h - 1 - y;
                            break;
                    }
                    image.SetPixel(nx, ny, v);
                }
            }
        }
    }
}

// What a test compares: size, every pixel, and per cell its block and fill.
template <class T>
struct TState {
    int width = 0, height = 0;
    std::vector<Pix<T>> pixels;
    std::vector<int> blocks;
    std::vector<Pix<T>> fills;
    bool operator==(const TState& o) const {
        return width == o.width && height == o.height && pixels == o.pixels && blocks == o.blocks &&
               fills == o.fills;
    }
};
template <class T>
TState<T> StateOf(const Tile<T>& image) {
    TState<T> s;
    s.width = image.width, s.height = image.height;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) s.pixels.push_back(image.GetPixel(x, y));
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            s.blocks.push_back(image.IsTileAllocated(c, r));
            s.fills.push_back(image.GetTileFill(c, r));
        }
    }
    return s;
}
template <class T>
std::vector<uint64_t> Counters(const Tile<T>& image) {
    std::vector<uint64_t> out;
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.columns; ++c) out.push_back(image.GetCounter(c, r));
    return out;
}

// Every kind of cell: random blocks, a block of zeros, a block of one value, blockless cells with
// a non-zero fill, blockless cells at 0, and cells whose last pixels lie outside the image.
template <class T>
void MakeFixture(Tile<T>& image, int w, int h, uint32_t seed, Pix<T> defaultFill = 0) {
    image.defaultFill = defaultFill;
    ASSERT_TRUE(image.Resize(w, h));
    image.ClearToDefault();
    std::mt19937_64 rng(seed);
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            const int kind = static_cast<int>(rng() % 5);
            const int x0 = c * 128, y0 = r * 128;
            const int x1 = std::min(x0 + 128, w), y1 = std::min(y0 + 128, h);
            switch (kind) {
                case 0:  // random block
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) image.SetPixel(x, y, Value<T>(rng() | 1));
                    for (int k = 0; k < 40; ++k)
                        image.SetPixel(x0 + int(rng() % 128), y0 + int(rng() % 128), 0);
                    break;
                case 1:  // a block of zeros
                    image.SetTileValue(c, r, Value<T>(0x0101010101010101ull));
                    ASSERT_NE(image.GetTile(c, r), nullptr);
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) image.SetPixel(x, y, 0);
                    break;
                case 2:  // blockless, non-zero fill
                    image.SetTileValue(c, r, Value<T>(0x8765432187654321ull));
                    break;
                case 3:  // blockless, fill 0
                    image.SetTileValue(c, r, 0);
                    break;
                default:  // a block of one value beside one odd pixel
                    image.SetTileValue(c, r, Value<T>(0x2222222222222223ull));
                    image.SetPixel(x0, y0, Value<T>(0x5555555555555554ull));
                    break;
            }
        }
    }
}

template <class T>
class FlipTurnTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(FlipTurnTest, Depths);

constexpr int kTurns[] = {kTurnClockwise, kTurnCounterClockwise, kTurnFlipHorizontal,
                          kTurnFlipVertical, kTurnHalf};

TYPED_TEST(FlipTurnTest, EveryTurnMatchesTheReferenceOnOddSizes) {
    using T = TypeParam;
    struct TCase {
        int w, h;
        uint32_t seed;
    };
    const TCase cases[] = {{300, 130, 1}, {130, 300, 2}, {256, 256, 3}, {129, 1, 4},
                           {1, 257, 5},   {1, 1, 6},     {385, 383, 7}, {0, 0, 8}};
    for (const TCase& c : cases) {
        for (int turn : kTurns) {
            SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " turn " << turn);
            Tile<T> image, expected;
            MakeFixture(image, c.w, c.h, c.seed);
            MakeFixture(expected, c.w, c.h, c.seed);
            ReferenceTurn(expected, turn);
            ASSERT_TRUE(TurnTiled(image, turn));
            EXPECT_TRUE(StateOf(image) == StateOf(expected));
        }
    }
}

// A non-zero default fill: a blockless zero cell maps to the cleared value, which is the default
// fill unless a quarter turn changes the grid.
TYPED_TEST(FlipTurnTest, NonZeroDefaultFillMatchesTheReference) {
    using T = TypeParam;
    const Pix<T> fill = Value<T>(0x0F0F0F0F0F0F0F0Full);
    for (int turn : kTurns) {
        for (int side : {200, 256}) {
            SCOPED_TRACE(::testing::Message() << "turn " << turn << " height " << side);
            Tile<T> image, expected;
            MakeFixture(image, 256, side, 11, fill);
            MakeFixture(expected, 256, side, 11, fill);
            ReferenceTurn(expected, turn);
            ASSERT_TRUE(TurnTiled(image, turn));
            EXPECT_TRUE(StateOf(image) == StateOf(expected));
        }
    }
}

TYPED_TEST(FlipTurnTest, RoundTripsRestoreEveryPixel) {
    using T = TypeParam;
    Tile<T> image;
    MakeFixture(image, 300, 130, 21);
    const TState<T> before = StateOf(image);
    struct TTrip {
        int first, second, times;
    };
    const TTrip trips[] = {{kTurnFlipHorizontal, kTurnFlipHorizontal, 1},
                           {kTurnFlipVertical, kTurnFlipVertical, 1},
                           {kTurnHalf, kTurnHalf, 1},
                           {kTurnClockwise, kTurnCounterClockwise, 1},
                           {kTurnCounterClockwise, kTurnClockwise, 1},
                           {kTurnClockwise, kTurnClockwise, 2}};
    for (const TTrip& t : trips) {
        SCOPED_TRACE(::testing::Message() << t.first << " then " << t.second);
        for (int k = 0; k < t.times; ++k) {
            ASSERT_TRUE(TurnTiled(image, t.first));
            ASSERT_TRUE(TurnTiled(image, t.second));
        }
        // Blockless filled cells come back as blocks and zero blocks as fills: the pixels and the
        // size are what must return.
        const TState<T> now = StateOf(image);
        EXPECT_EQ(now.width, before.width);
        EXPECT_EQ(now.height, before.height);
        EXPECT_TRUE(now.pixels == before.pixels);
    }
}

TYPED_TEST(FlipTurnTest, QuarterTurnCornersOf300By130) {
    using T = TypeParam;
    const Pix<T> a = Value<T>(0x1111111111111111ull), b = Value<T>(0x7777777777777777ull);
    const Pix<T> c = Value<T>(0x3333333333333333ull);
    Tile<T> cw(300, 130), ccw(300, 130);
    for (Tile<T>* image : {&cw, &ccw}) {
        image->SetPixel(0, 0, a);
        image->SetPixel(299, 129, b);
        image->SetPixel(299, 0, c);
    }
    ASSERT_TRUE(TurnTiled(cw, kTurnClockwise));
    EXPECT_EQ(cw.width, 130);
    EXPECT_EQ(cw.height, 300);
    EXPECT_EQ(cw.GetPixel(129, 0), a);  // the top-left pixel lands at the top right
    EXPECT_EQ(cw.GetPixel(0, 299), b);
    EXPECT_EQ(cw.GetPixel(129, 299), c);
    ASSERT_TRUE(TurnTiled(ccw, kTurnCounterClockwise));
    EXPECT_EQ(ccw.GetPixel(0, 299), a);
    EXPECT_EQ(ccw.GetPixel(129, 0), b);
    EXPECT_EQ(ccw.GetPixel(0, 0), c);
}

TYPED_TEST(FlipTurnTest, EmptyImageStaysWithoutBlocks) {
    using T = TypeParam;
    for (int turn : kTurns) {
        Tile<T> image(300, 130);
        ASSERT_TRUE(TurnTiled(image, turn));
        const bool quarter = turn == kTurnClockwise || turn == kTurnCounterClockwise;
        EXPECT_EQ(image.width, quarter ? 130 : 300);
        EXPECT_EQ(image.height, quarter ? 300 : 130);
        EXPECT_EQ(image.CountAllocatedTiles(), 0);
        EXPECT_FALSE(image.HasContent());
    }
}

// A blockless cell with a non-zero fill is written out pixel by pixel: where its pixels land,
// the result holds them in blocks, and cells it does not reach stay blockless.
TYPED_TEST(FlipTurnTest, BlocklessFilledCellLandsInBlocks) {
    using T = TypeParam;
    const Pix<T> fill = Value<T>(0x4444444444444445ull);
    Tile<T> image(300, 130);
    image.SetTileValue(0, 0, fill);  // pixels 0..127 x 0..127
    ASSERT_TRUE(TurnTiled(image, kTurnFlipHorizontal));
    // Columns 172..299 now hold the fill: cells 1 and 2 of both rows.
    for (int y : {0, 127})
        for (int x : {172, 299}) EXPECT_EQ(image.GetPixel(x, y), fill);
    EXPECT_EQ(image.GetPixel(171, 0), 0);
    EXPECT_EQ(image.GetPixel(172, 128), 0);
    EXPECT_EQ(image.GetPixel(299, 128), 0);
    EXPECT_TRUE(image.IsTileAllocated(1, 0));
    EXPECT_TRUE(image.IsTileAllocated(2, 0));
    EXPECT_FALSE(image.IsTileAllocated(0, 0));
    EXPECT_FALSE(image.IsTileAllocated(1, 1));
    EXPECT_EQ(image.GetTileFill(1, 0), 0);
}

TYPED_TEST(FlipTurnTest, ChangedCellsRaiseTheirCounters) {
    using T = TypeParam;
    Tile<T> image(256, 256);
    image.SetPixel(5, 5, Value<T>(1));  // cell (0, 0) moves to cell (1, 0)
    const std::vector<uint64_t> before = Counters(image);
    ASSERT_TRUE(TurnTiled(image, kTurnFlipHorizontal));
    const std::vector<uint64_t> after = Counters(image);
    EXPECT_GT(after[0], before[0]);  // emptied
    EXPECT_GT(after[1], before[1]);  // filled
    EXPECT_EQ(after[2], before[2]);  // empty before and after
    EXPECT_EQ(after[3], before[3]);

    // A new grid starts past every old counter, and the written cell rises above that.
    Tile<T> wide(300, 130);
    wide.SetPixel(0, 0, Value<T>(1));
    const uint64_t wideMax = wide.MaxCounter();
    ASSERT_TRUE(TurnTiled(wide, kTurnClockwise));
    EXPECT_EQ(wide.GetCounter(0, 1), wideMax + 1);
    EXPECT_EQ(wide.GetCounter(1, 0), wideMax + 2);

    // Counting off: nothing moves.
    Tile<T> quiet(256, 256);
    quiet.SetPixel(5, 5, Value<T>(1));
    quiet.noCount = true;
    const std::vector<uint64_t> quietBefore = Counters(quiet);
    ASSERT_TRUE(TurnTiled(quiet, kTurnHalf));
    EXPECT_EQ(Counters(quiet), quietBefore);
}

// Every new block is made before the image is touched: a failure at the first, a middle or the
// last new block, or an unknown code, leaves size, pixels, blocks and counters as they were.
TYPED_TEST(FlipTurnTest, FailedBlockLeavesTheImageAsItWas) {
    using T = TypeParam;
    for (int turn : kTurns) {
        Tile<T> counted;
        MakeFixture(counted, 300, 130, 31);
        ASSERT_TRUE(TurnTiled(counted, turn));
        const int made = CountTurnBlocksMade();
        ASSERT_GT(made, 0);
        for (int failAt : {0, made / 2, made - 1}) {
            SCOPED_TRACE(::testing::Message() << "turn " << turn << " fail at " << failAt);
            Tile<T> image;
            MakeFixture(image, 300, 130, 31);
            const TState<T> before = StateOf(image);
            const std::vector<uint64_t> counters = Counters(image);
            SimulateTurnAllocationFailure(failAt);
            const bool ok = TurnTiled(image, turn);
            SimulateTurnAllocationFailure(-1);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(StateOf(image) == before);
            EXPECT_EQ(Counters(image), counters);
        }
        // One more than it needs: the turn goes through.
        Tile<T> image;
        MakeFixture(image, 300, 130, 31);
        SimulateTurnAllocationFailure(made);
        EXPECT_TRUE(TurnTiled(image, turn));
        SimulateTurnAllocationFailure(-1);
    }
    Tile<T> image;
    MakeFixture(image, 300, 130, 31);
    const TState<T> before = StateOf(image);
    EXPECT_FALSE(TurnTiled(image, 5));
    EXPECT_FALSE(TurnTiled(image, -1));
    EXPECT_TRUE(StateOf(image) == before);
    // With the failure switched off the same turn goes through.
    EXPECT_TRUE(TurnTiled(image, kTurnClockwise));
    EXPECT_EQ(image.width, 130);
}

// The image's own blocks carry the result: a turn of a fully painted, tile-aligned image makes
// one new block whatever its size; an unaligned one about a row of cells (4 x 3 cells here).
TYPED_TEST(FlipTurnTest, TurnsReuseTheImageBlocks) {
    using T = TypeParam;
    for (int turn : kTurns) {
        SCOPED_TRACE(::testing::Message() << "turn " << turn);
        Tile<T> image(512, 384);
        image.FillRect(0, 0, 512, 384, Value<T>(0x3535353535353535ull));
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.columns; ++c) ASSERT_NE(image.GetTile(c, r), nullptr);
        image.SetPixel(7, 9, Value<T>(0x7070707070707070ull));
        ASSERT_TRUE(TurnTiled(image, turn));
        EXPECT_EQ(CountTurnBlocksMade(), 1);
        EXPECT_EQ(image.CountAllocatedTiles(), 12);

        Tile<T> odd;
        MakeFixture(odd, 385, 383, 51);
        ASSERT_TRUE(TurnTiled(odd, turn));
        EXPECT_LE(CountTurnBlocksMade(), 6);
    }
}

TYPED_TEST(FlipTurnTest, ImageKeepsWorkingAfterTheTurn) {
    using T = TypeParam;
    Tile<T> image;
    MakeFixture(image, 300, 130, 41);
    ASSERT_TRUE(TurnTiled(image, kTurnClockwise));
    // Row buffers follow the new column count: a fill through them reaches the last column.
    ASSERT_TRUE(image.FillRect(0, 299, 130, 1, Value<T>(0x6666666666666667ull)));
    EXPECT_EQ(image.GetPixel(129, 299), Value<T>(0x6666666666666667ull));
    EXPECT_NE(image.RowBuffer(15), nullptr);
}

std::vector<TProgressInfo> gReports;
bool Record(TProgressInfo* info) {
    gReports.push_back(*info);
    return false;  // asks to cancel; the turn must go on
}

// On a clock that lets every report through the throttle, the first tile row's report reaches
// the callback: 1 of the result's 3 tile rows. A cancel answer does not stop the turn.
TEST(FlipTurnNames, FirstReportIsTheFirstTileRowAndCancelIsIgnored) {
    Tile<CImage32> image(300, 130);
    image.SetPixel(0, 0, 0xFF000001u);
    TJumpingClockScope clock;
    gReports.clear();
    ASSERT_TRUE(TurnTiled(image, kTurnClockwise, Record));
    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports[0].kind, 0);
    EXPECT_DOUBLE_EQ(gReports[0].percent, 100.0 / 3.0);
    EXPECT_EQ(image.GetPixel(129, 0), 0xFF000001u);
}

// --- Pastes ----------------------------------------------------------------------------------

TEST(PasteImage, OneBitCopiesEveryBitAndClips) {
    CImage1 plain(10, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) SetPixel(plain, x, y, (x + y) % 3 == 0);
    Tile<CImage1> tiled(300, 130);
    tiled.Clear(1);  // set bits the clear ones must overwrite
    ASSERT_TRUE(PasteImage1(tiled, 125, 127, plain));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(tiled.GetPixel(125 + x, 127 + y), (x + y) % 3 == 0 ? 1 : 0) << x << "," << y;
    EXPECT_EQ(tiled.GetPixel(124, 127), 1);
    EXPECT_EQ(tiled.GetPixel(135, 127), 1);

    // Clipped at the top-left corner and wholly outside.
    Tile<CImage1> corner(20, 20);
    ASSERT_TRUE(PasteImage1(corner, -3, -1, plain));
    EXPECT_EQ(corner.GetPixel(0, 0), GetPixel(plain, 3, 1));
    EXPECT_EQ(corner.GetPixel(6, 1), GetPixel(plain, 9, 2));
    EXPECT_FALSE(PasteImage1(corner, 20, 0, plain));
    EXPECT_FALSE(PasteImage1(corner, -10, 0, plain));
}

TEST(PasteImage, EightBitCopiesEveryByteAndClips) {
    CImage8 plain(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) *plain.PixelPtr(x, y) = uint8_t(x * 60 + y);
    Tile<CImage8> tiled(200, 200);
    tiled.Clear(77);
    ASSERT_TRUE(PasteImage8(tiled, 126, 126, plain));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(tiled.GetPixel(126 + x, 126 + y), x * 60 + y) << x << "," << y;
    EXPECT_EQ(tiled.GetPixel(131, 126), 77);

    Tile<CImage8> edge(3, 3);
    ASSERT_TRUE(PasteImage8(edge, 1, -2, plain));
    EXPECT_EQ(edge.GetPixel(1, 0), 2);
    EXPECT_EQ(edge.GetPixel(2, 1), 60 + 3);
    CImage8 empty(0, 0);
    EXPECT_FALSE(PasteImage8(edge, 0, 0, empty));
    Tile<CImage8> none;
    EXPECT_FALSE(PasteImage8(none, 0, 0, plain));
}

}  // namespace flip_turn_test
}  // namespace neet
