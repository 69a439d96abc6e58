// Plain-image blits, fills, bitwise operations, uniformity tests, mirrors, span drawing and the
// special passes.
#include "image/plain/image_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "image/plain/line_runs.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint_init.h"

namespace neet {
namespace image_ops_test {

// Gives each pixel an opaque word that encodes its position, so a misplaced copy shows up as a
// wrong number: (3, 2) holds 0xFF000000 | 2003. Positions stay distinct for widths up to 1000, and
// no pixel can equal the 0 that tests use as an untouched background.
CImage32 Numbered(int w, int h) {
    CImage32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(img, x, y, 0xFF000000u | uint32_t(y * 1000 + x));
    return img;
}

TEST(ImageOps, PasteClipsANegativePosition) {
    const CImage32 src = Numbered(20, 20);
    CImage32 dst(15, 15);
    Fill(dst, 0u);
    // The 20 x 20 source lands on columns and rows -10 to 9, so (0, 0) receives source (10, 10)
    // and (9, 9) receives (19, 19). Columns and rows 10 to 14 are beyond its end and keep the 0.
    EXPECT_TRUE(Paste(dst, -10, -10, src));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(GetPixel(dst, x, y), (x < 10 && y < 10) ? GetPixel(src, x + 10, y + 10) : 0u);
    CImage32 before(dst);
    // Both positions touch the image without overlapping it: column 15 is one past the right edge,
    // and -20 plus the width of 20 ends at column 0. A miss must return false and write nothing,
    // which the copy taken beforehand verifies.
    EXPECT_FALSE(Paste(dst, 15, 0, src));
    EXPECT_FALSE(Paste(dst, -20, 0, src));
    EXPECT_TRUE(Equals(dst, before));
}

TEST(ImageOps, CopyFromResizesAndCopiesEveryDepth) {
    CImage8 a(7, 5), b;
    // The largest value is 34 * 7 = 238, so nothing wraps in a byte and all 35 pixels differ.
    for (int i = 0; i < 35; ++i) a.pixels[i] = uint8_t(i * 7);
    CopyFrom(b, a);
    ASSERT_EQ(b.width, 7);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(b.pixels[i], a.pixels[i]);
    // A width of 13 is no multiple of 8, so the last pixel of a row sits in a partly used byte;
    // the bit at column 12 must survive the copy without spreading to column 11.
    CImage1 c(13, 3), d;
    Fill(c, 0);
    SetPixel(c, 12, 2, 1);
    CopyFrom(d, c);
    EXPECT_EQ(GetPixel(d, 12, 2), 1);
    EXPECT_EQ(GetPixel(d, 11, 2), 0);
}

TEST(ImageOps, BlendBlitUsesTheContext) {
    CImage32 dst(4, 1), src(4, 1);
    Fill(dst, 0xFF0000FFu);
    Fill(src, 0xFFFF0000u);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    // Opacity is set after the context is initialised and changed between blits. With 0 the blit
    // still returns true, because the answer tells whether the rectangles met and not whether a
    // pixel changed.
    ctx.opacity = 0;
    EXPECT_TRUE(Blt(dst, ctx, 0, 0, src, 0, 0, 4, 1));
    EXPECT_EQ(GetPixel(dst, 0, 0), 0xFF0000FFu);
    ctx.opacity = 255;
    // The rectangle is left, top, right, bottom with the right and bottom edges excluded, so 1 to
    // 2 covers column 1 alone and its neighbours stay blue.
    EXPECT_TRUE(BltSameRect(dst, ctx, src, TRect(1, 0, 2, 1)));
    EXPECT_EQ(GetPixel(dst, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(GetPixel(dst, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(GetPixel(dst, 3, 0), 0xFF0000FFu);
}

TEST(ImageOps, StretchPasteDoublesPixels) {
    CImage32 src(2, 2), dst(4, 4);
    SetPixel(src, 0, 0, 0xFF000001u);
    SetPixel(src, 1, 0, 0xFF000002u);
    SetPixel(src, 0, 1, 0xFF000003u);
    SetPixel(src, 1, 1, 0xFF000004u);
    Fill(dst, 0u);
    // Twice the size in both directions makes each source pixel a 2 x 2 block: columns 2 and 3
    // both read source column 1. No in-between colours may appear.
    EXPECT_TRUE(StretchPaste(dst, TRect(0, 0, 4, 4), src));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dst, x, y), GetPixel(src, x / 2, y / 2));
    EXPECT_FALSE(StretchPaste(dst, TRect(0, 0, 0, 4), src));
}

TEST(ImageOps, FillsClipAndReportMisses) {
    CImage1 bits(20, 3);
    Fill(bits, 0);
    // Columns -3 to 6 are cut to 0 to 6, and rows 1 to 5 to 1 and 2. The checks therefore sit at
    // column 6, the last one set, at column 7 just past it, and on row 0 above it.
    EXPECT_TRUE(FillRect(bits, -3, 1, 10, 5, 1));
    EXPECT_EQ(GetPixel(bits, 6, 1), 1);
    EXPECT_EQ(GetPixel(bits, 7, 1), 0);
    EXPECT_EQ(GetPixel(bits, 0, 0), 0);
    EXPECT_FALSE(FillRect(bits, 20, 0, 5, 5, 1));
    CImage16 m(5, 5);
    Fill(m, uint16_t(3));
    // Start and size, not two corners: columns and rows 1 and 2 are filled, and (3, 3) is the
    // first pixel diagonally outside.
    EXPECT_TRUE(FillRect(m, 1, 1, 2, 2, uint16_t(60000)));
    EXPECT_EQ(GetPixel(m, 2, 2), 60000);
    EXPECT_EQ(GetPixel(m, 3, 3), 3);
    CImage32 c(3, 3);
    Fill(c, 0u);
    EXPECT_TRUE(BlendAll(c, 0xFF00FF00u, 255));
    EXPECT_TRUE(IsAll(c, 0xFF00FF00u));
}

// --- Word fills against a word loop and the replace run they stand in for -------------------

template <class W>
void ExpectFillWordsMatchesALoop() {
    // Words of one repeated byte (memset) and of several, with the edges of each channel.
    const std::vector<W> values = {W(0),
                                   W(~W(0)),
                                   W(0x5A5A5A5A5A5A5A5Aull),
                                   W(0x0100FF7F80FE01FFull),
                                   W(0x80000000FFFF0001ull),
                                   W(0x12345678ABCDEF01ull)};
    // Every count to 300, and long runs around the 2048 bytes where the string store begins.
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 300; ++n) counts.push_back(n);
    for (size_t bytes : {1024, 2046, 2048, 2050, 4096, 8190}) {
        // One word fewer and one more than each length step over a switch of method at that size.
        // For 8-byte words 2048 gives 255, 256 and 257; for bytes 8190 gives the longest run,
        // 8191.
        counts.push_back(bytes / sizeof(W) - 1);
        counts.push_back(bytes / sizeof(W));
        counts.push_back(bytes / sizeof(W) + 1);
    }
    constexpr size_t kGuard = 4;
    // Room for the largest start and count together: 15 + 8191 = 8206 words, within the 16 + 8192
    // between the guards. The fixed alignment makes each start mean the same byte offset on every
    // run.
    alignas(64) W buf[kGuard + 16 + 8192 + kGuard];
    for (const W v : values) {
        for (size_t start = 0; start < 16; ++start) {  // every start within 16 bytes and more
            for (const size_t n : counts) {
                // The whole buffer is reset for every count; otherwise words left by an earlier,
                // longer fill could hide one that this fill missed. The marker 0xC3 equals none of
                // the tested values at any word size.
                std::fill(std::begin(buf), std::end(buf), W(0xC3));
                W* dst = buf + kGuard + start;
                FillWords(dst, n, v);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(dst[i], v) << start << " " << n << " " << i;
                // Words before the start and after the end must still hold the marker, which
                // catches a wide store that runs over either edge.
                for (W* p = buf; p < dst; ++p) ASSERT_EQ(*p, W(0xC3)) << start << " " << n;
                for (W* p = dst + n; p < std::end(buf); ++p)
                    ASSERT_EQ(*p, W(0xC3)) << start << " " << n;
            }
        }
    }
    // The cast gives the template a word type to work with, since a bare nullptr has none.
    FillWords(static_cast<W*>(nullptr), 10, W(1));  // nothing to write to: nothing happens
}

// The values are cut to each word size, so the byte version sees only 0, 0xFF, 0x5A and 1, some of
// them twice, while the wider ones also get words whose bytes differ.
TEST(ImageOps, FillWordsMatchesAWordLoop) {
    ExpectFillWordsMatchesALoop<uint8_t>();
    ExpectFillWordsMatchesALoop<uint16_t>();
    ExpectFillWordsMatchesALoop<uint32_t>();
    ExpectFillWordsMatchesALoop<uint64_t>();
}

// Fills the same rectangle in two images with identical random pixels, once through FillRect and
// once through FillRectWith, then compares the answers and every row. The random backdrop makes a
// pixel written outside the rectangle visible. The context is taken by value because its colour is
// replaced for every case; the caller chooses the operation and strength.
template <class Img, class W, class Ctx>
void ExpectFillRectMatchesTheRun(Ctx ctx) {
    const int w = 150, h = 37;
    struct TCase {
        int x, y, w, h;
    };
    // Whole image, full-width bands, rectangles cut on every side, and one column short of full
    // width. Then come the misses: just right of the image, just below it, ending at column 0, and
    // with a zero width or negative height.
    std::vector<TCase> cases = {{0, 0, w, h},       {0, 5, w, 20},    {0, 5, w + 10, 20},
                                {-4, -4, 300, 300}, {1, 0, w - 1, h}, {0, 0, w - 1, h},
                                {w, 0, 5, 5},       {0, h, 5, 5},     {-5, 0, 5, 5},
                                {3, 3, 0, 4},       {3, 3, 4, -1}};
    // Starts run from -8 to 151 in an image 150 wide, so some rectangles are cut at the left, many
    // at the right, and a few begin past the edge.
    for (int n = 1; n <= 300; ++n) cases.push_back({(n * 7) % 160 - 8, n % h, n, 1 + n % 3});
    uint64_t s = 77;
    for (const TCase& c : cases) {
        Img fast(w, h), run(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 6364136223846793005ull + 1442695040888963407ull;
                // The lowest bits of this kind of generator repeat after very few steps, so they
                // are shifted out before the word is cut to size.
                fast.RowPtr(y)[x] = run.RowPtr(y)[x] = W(s >> 11);
            }
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Widths divisible by 4 use a word made of one repeated byte and the others a random word,
        // so both sorts of value meet many widths and positions.
        const W v = c.w % 4 == 0 ? W(0x4242424242424242ull) : W(s >> 7);
        // The 32 and 64-bit contexts hold their colour as a pixel structure, the 8 and 16-bit ones
        // as a plain number. Only the branch for the current word size is compiled.
        if constexpr (sizeof(W) == 4) {
            ctx.colour = TPixel32::FromWord(v);
        } else if constexpr (sizeof(W) == 8) {
            ctx.colour = TPixel64::FromWord(v);
        } else {
            ctx.colour = v;
        }
        // The answers are compared too, so a rectangle that misses must be reported alike by both
        // routes.
        ASSERT_EQ(FillRect(fast, c.x, c.y, c.w, c.h, v), FillRectWith(run, ctx, c.x, c.y, c.w, c.h))
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // Comparing row by row over the pixel bytes alone keeps the test independent of how rows
        // follow each other in memory.
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(fast.RowPtr(y), run.RowPtr(y), w * sizeof(W)), 0)
                << c.x << "," << c.y << " " << c.w << "x" << c.h << " row " << y;
    }
    // The whole-image fill is the whole rectangle.
    Img all(w, h), run(w, h);
    Fill(all, W(0x0102030405060708ull));
    FillRect(run, 0, 0, w, h, W(0x0102030405060708ull));
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(all.RowPtr(y), run.RowPtr(y), w * sizeof(W)), 0) << y;
}

// FillRect stores the word itself; it used to run the replace context (16 bits: the mix at full
// strength), which must give the same pixels and the same answer.
TEST(ImageOps, FillRectMatchesTheReplaceRun) {
    TPaintContext8 c8;
    c8.op = kOpReplace;
    ExpectFillRectMatchesTheRun<CImage8, uint8_t>(c8);
    TPaintContext16 c16;
    // Unlike the other three, this context needs its strength set: 65535 is full scale at 16 bits,
    // and anything less would leave part of the old pixel in the mix.
    c16.op = kOpNormalKeepAlpha;
    c16.opacity = 65535;
    ExpectFillRectMatchesTheRun<CImage16, uint16_t>(c16);
    TPaintContext32 c32;
    c32.op = kOpReplace;
    ExpectFillRectMatchesTheRun<CImage32, uint32_t>(c32);
    TPaintContext64 c64;
    c64.op = kOpReplace;
    ExpectFillRectMatchesTheRun<CImage64, uint64_t>(c64);
}

TEST(ImageOps, BitOpKinds) {
    CImage8 a(2, 1);
    a.pixels[0] = 127;
    a.pixels[1] = 128;
    // Kind 4 is a threshold at the middle of the range: 127 falls to 0 and 128 rises to 255. The
    // 16-bit case below splits at 32767 and 32768 in the same way.
    BitOp(a, 4, 0);
    EXPECT_EQ(a.pixels[0], 0);
    EXPECT_EQ(a.pixels[1], 255);
    // Works on the result of the step before, where pixel 0 was left at 0.
    BitOp(a, 3, 0);
    EXPECT_EQ(a.pixels[0], 255);
    CImage16 b(2, 1);
    SetPixel(b, 0, 0, 32767);
    SetPixel(b, 1, 0, 32768);
    BitOp(b, 4, 0);
    EXPECT_EQ(GetPixel(b, 0, 0), 0);
    EXPECT_EQ(GetPixel(b, 1, 0), 65535);
    CImage64 c(1, 1);
    SetPixel(c, 0, 0, 0x1234ull);
    // At 64 bits kind 4 leaves the word alone, whereas kind 1 still combines: 0x1234 with 0xF0000
    // gives 0xF1234.
    BitOp(c, 4, 0);
    EXPECT_EQ(GetPixel(c, 0, 0), 0x1234ull);
    BitOp(c, 1, 0xF0000ull);
    EXPECT_EQ(GetPixel(c, 0, 0), 0xF1234ull);

    // On 32-bit pixels kind 4 thresholds the alpha only, so 0x80 becomes 0xFF, 0x7F becomes 0 and
    // the colour stays. Kinds 0 and 2 are a bitwise and and an exclusive or over the whole word,
    // alpha included.
    CImage32 d(1, 1);
    const struct {
        int kind;
        uint32_t in, value, out;
    } cases[] = {
        {0, 0xFF00FF00u, 0x0F0F0F0Fu, 0x0F000F00u},
        {2, 0xFF00FF00u, 0xFFFFFFFFu, 0x00FF00FFu},
        {4, 0x80112233u, 0, 0xFF112233u},
        {4, 0x7F112233u, 0, 0x00112233u},
        {5, 0x00123456u, 0xFF808080u, 0xFF808080u},  // transparent over a background
        {5, 0xFF123456u, 0xFF808080u, 0xFF123456u},
        {7, 0x40FFFFFFu, 0, 0x40FFFFFFu},            // white stays white, alpha kept
        {8, 0xFF000000u, 0x00ABCDEFu, 0xFFABCDEFu},  // black becomes opaque value colour
        {8, 0xFFFFFFFFu, 0x00ABCDEFu, 0x00ABCDEFu},
        {9, 0x12345678u, 0, 0x12345678u},  // unknown kinds do nothing
    };
    for (const auto& k : cases) {
        SetPixel(d, 0, 0, k.in);
        BitOp(d, k.kind, k.value);
        EXPECT_EQ(GetPixel(d, 0, 0), k.out) << "kind " << k.kind;
    }
    SetPixel(d, 0, 0, 0xFF000000u);
    // The formula gives alpha 255 and the value supplies the red, hence 0xFFFF0000.
    BitOp(d, 6, 0x00FF0000u);  // black: alpha ((255 - 0) * 256) >> 8
    EXPECT_EQ(GetPixel(d, 0, 0), 0xFFFF0000u);
}

TEST(ImageOps, UniformityTests) {
    // Nine columns put the last pixel of each row in a second byte. The value reported is the
    // pixel's 1, not the byte that holds it.
    CImage1 b(9, 2);
    Fill(b, 1);
    uint8_t v = 0;
    EXPECT_TRUE(IsUniform(b, v));
    EXPECT_EQ(v, 1);
    b.pixels[0] = 0x01;  // bit 0 set but not the whole byte
    EXPECT_FALSE(IsUniform(b, v));
    CImage64 c(3, 3);
    Fill(c, 0x1111222233334444ull);
    uint64_t w = 0;
    EXPECT_TRUE(IsUniform(c, w));
    EXPECT_EQ(w, 0x1111222233334444ull);
    // The odd pixel is the very last one, so a scan that stops early would still call the image
    // uniform.
    SetPixel(c, 2, 2, 0);
    EXPECT_FALSE(IsUniform(c, w));
    CImage8 d(4, 4);
    Fill(d, uint8_t(9));
    EXPECT_TRUE(IsAll(d, 9));
    EXPECT_FALSE(IsAll(d, 8));
}

TEST(ImageOps, TransparentCleanUp) {
    CImage32 a(2, 1);
    SetPixel(a, 0, 0, 0x00FFFFFFu);
    SetPixel(a, 1, 0, 0x01FFFFFFu);
    ClearTransparent(a);
    EXPECT_EQ(GetPixel(a, 0, 0), 0u);
    EXPECT_EQ(GetPixel(a, 1, 0), 0x01FFFFFFu);
    CImage64 b(1, 1);
    SetPixel(b, 0, 0, 0x0000FFFFFFFFFFFFull);
    ClearTransparent(b);
    EXPECT_EQ(GetPixel(b, 0, 0), 0u);
}

// Only colour under alpha 0 goes: the words on either side of that range stay, in rows where
// such a word is alone, first, last or absent, at widths on and off a vector's length.
TEST(ImageOps, TransparentCleanUpKeepsEveryWordOutsideTheClearRange) {
    const struct {
        uint32_t word, want;
    } cases[] = {{0u, 0u},
                 {1u, 0u},
                 {0x00FFFFFFu, 0u},
                 {0x00800000u, 0u},
                 {0x01000000u, 0x01000000u},
                 {0xFF000000u, 0xFF000000u},
                 {0xFFFFFFFFu, 0xFFFFFFFFu},
                 {0x80123456u, 0x80123456u}};
    for (int width : {1, 7, 8, 17, 128}) {
        for (const auto& c : cases) {
            // Middle and end positions place the word both in the body of a row and in what
            // remains after whole groups; at width 1 all three are column 0.
            for (int at : {0, width / 2, width - 1}) {
                CImage32 img(width, 2);
                // The background is opaque and so outside the cleared range. Row 0 never receives
                // the tested word and must come through unchanged.
                Fill(img, 0xFF102030u);
                SetPixel(img, at, 1, c.word);
                ClearTransparent(img);
                for (int x = 0; x < width; ++x) {
                    EXPECT_EQ(GetPixel(img, x, 0), 0xFF102030u);
                    EXPECT_EQ(GetPixel(img, x, 1), x == at ? c.want : 0xFF102030u)
                        << std::hex << c.word << std::dec << " width " << width << " at " << at;
                }
            }
        }
    }
}

TEST(ImageOps, SpanDrawing) {
    CImage32 img(12, 3);
    Fill(img, 0u);
    // The ends may come in either order and both are included: 10 to 2 paints columns 2 to 10.
    EXPECT_TRUE(HLineBlend(img, 10, 2, 1, 0xFF00FF00u, 255));
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(GetPixel(img, x, 1), (x >= 2 && x <= 10) ? 0xFF00FF00u : 0u) << x;
    // Columns -5 to -1 stop just short of the image, and row 3 in the next call is one past the
    // last; both report a miss.
    EXPECT_FALSE(HLineBlend(img, -5, -1, 1, 0xFF00FF00u, 255));
    EXPECT_FALSE(HLineBlend(img, 0, 5, 3, 0xFF00FF00u, 255));
    // Rows -4 to 40 are cut to 0 to 2. The column crosses the green line drawn above, so it meets
    // a clear pixel on row 0 and an opaque one on row 1, and must come out blue on both.
    EXPECT_TRUE(VLineBlend(img, 2, -4, 40, 0xFF0000FFu, 255));
    EXPECT_EQ(GetPixel(img, 2, 0), 0xFF0000FFu);  // transparent pixel: composited
    EXPECT_EQ(GetPixel(img, 2, 1), 0xFF0000FFu);  // opaque pixel: blended
    EXPECT_FALSE(VLineBlend(img, 12, 0, 2, 0xFF0000FFu, 255));
    CImage8 m(10, 2);
    Fill(m, uint8_t(0));
    EXPECT_TRUE(HLine(m, 3, 5, 0, 200, 255));
    EXPECT_EQ(GetPixel(m, 4, 0), 200);
    EXPECT_EQ(GetPixel(m, 6, 0), 0);
    // The ends are real numbers here; column 4 lies well inside them and so takes full coverage.
    EXPECT_TRUE(HLineAA(m, 2.0, 7.0, 1, 255, 255));
    EXPECT_EQ(GetPixel(m, 4, 1), 255);
    EXPECT_FALSE(HLineAA(m, 2.0, 7.0, 2, 255, 255));
    CImage32 g(1, 4);
    FillVerticalGradient(g, 0xFF000000u, 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(g, 0, 0), 0xFF000000u);
    // White over black at coverage 127 of 255 leaves 127 in each colour channel.
    EXPECT_EQ(GetPixel(g, 0, 2) & 0xFF, 127u);  // coverage 2 * 255 / 4
}

// Runs drawn together give what VLineBlend gives drawing them one after another: on opaque,
// translucent and clear pixels, with runs on the same column in either order, reversed ends,
// ends past the image, columns outside it, and no runs at all.
TEST(ImageOps, VerticalRunsDrawnTogetherEqualEachDrawnAlone) {
    // Each run is column, two end rows, colour and opacity, for an image of 11 columns and 10
    // rows. The third and fourth lists hold the same two runs in opposite order; they overlap on
    // rows 5 to 7, where the later one must end up on top. Others lie wholly above or below the
    // image, or have opacity 0.
    const std::vector<TVLineRun> lists[] = {
        {},
        {{3, 0, 9, 0xFF0000FFu, 64}},
        {{3, 2, 7, 0xFF0000FFu, 64}, {3, 5, 11, 0xFFFF0000u, 200}},
        {{3, 5, 11, 0xFFFF0000u, 200}, {3, 2, 7, 0xFF0000FFu, 64}},
        {{0, 9, 1, 0xFFFFFFFFu, 32}, {10, -6, 40, 0x8000FF00u, 255}, {5, 4, 4, 0xFF102030u, 128}},
        {{-1, 0, 9, 0xFF0000FFu, 255}, {11, 0, 9, 0xFF0000FFu, 255}, {4, 10, 12, 0xFFu, 255}},
        {{2, -9, -1, 0xFF0000FFu, 255}, {7, 3, 3, 0xFFFF00FFu, 0}, {7, 0, 9, 0xFF00FFFFu, 255}},
    };
    for (size_t k = 0; k < std::size(lists); ++k) {
        const std::vector<TVLineRun>& runs = lists[k];
        CImage32 together(11, 10);
        // Opaque rows, translucent rows and clear rows.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 11; ++x)
                SetPixel(together, x, y,
                         (y < 4   ? 0xFF000000u
                          : y < 7 ? 0x80000000u
                                  : 0u) |
                             (y >= 7 ? 0u : uint32_t(x * 20 + y * 7) * 0x010101u & 0x7F7F7Fu));
        // Copied before anything is drawn, so both methods start from the same pixels.
        CImage32 alone(together);
        VLinesBlend(together, runs.data(), runs.size());
        for (const TVLineRun& r : runs) VLineBlend(alone, r.x, r.y0, r.y1, r.colour, r.opacity);
        EXPECT_TRUE(Equals(together, alone)) << "list " << k;
    }
    // No image or no list: nothing happens.
    CImage32 empty;
    const TVLineRun run{0, 0, 3, 0xFFFFFFFFu, 255};
    VLinesBlend(empty, &run, 1);
    CImage32 one(2, 2);
    Fill(one, 0xFF101010u);
    VLinesBlend(one, nullptr, 3);
    EXPECT_EQ(GetPixel(one, 0, 0), 0xFF101010u);
}

// Hundreds of runs over a picture of random pixels (mostly opaque, as the view's, with
// translucent and clear ones among them) give what VLineBlend gives run by run: more runs than
// one batch, runs crossing on shared columns in list order, every colour alpha and opacity.
TEST(ImageOps, ManyVerticalRunsOverRandomPixelsEqualEachDrawnAlone) {
    // The seed is fixed and the standard defines this generator's output exactly, so a failure can
    // be repeated on any platform.
    std::mt19937 rng(20261216u);
    CImage32 together(97, 61);
    for (int y = 0; y < together.height; ++y)
        for (int x = 0; x < together.width; ++x) {
            // One pixel in eight is clear but keeps its random colour, one in eight has a random
            // alpha, and the rest are opaque. Kind and colour are drawn in separate statements,
            // which fixes the order in which numbers are taken.
            const uint32_t kind = rng() % 8;
            const uint32_t rgb = rng() & 0x00FFFFFFu;
            SetPixel(together, x, y,
                     rgb | (kind == 0   ? 0u
                            : kind == 1 ? (rng() & 0xFF000000u)
                                        : 0xFF000000u));
        }
    std::vector<TVLineRun> runs(300);
    for (TVLineRun& r : runs) {
        // Columns run from -2 to 98 for a width of 97, and rows from -5 to 65 for a height of 61,
        // so some runs miss or cross every edge. With 300 runs on 101 possible columns, about
        // three share each one, and the ends come in either order.
        r.x = int(rng() % 101) - 2;
        r.y0 = int(rng() % 71) - 5;
        r.y1 = int(rng() % 71) - 5;
        r.colour = rng();
        r.opacity = int(rng() % 256);
    }
    CImage32 alone(together);
    VLinesBlend(together, runs.data(), runs.size());
    for (const TVLineRun& r : runs) VLineBlend(alone, r.x, r.y0, r.y1, r.colour, r.opacity);
    // Counting the mismatches gives one failure that shows their extent, not a message for every
    // pixel.
    int different = 0;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x)
            different += GetPixel(together, x, y) != GetPixel(alone, x, y);
    EXPECT_EQ(different, 0);
}

TEST(ImageOps, Mirrors) {
    CImage32 img = Numbered(3, 2);
    // Row 1 is reversed as well, from 1000, 1001, 1002 to 1002, 1001, 1000, which is why the
    // vertical mirror that follows brings 1002 to the top left.
    MirrorHorizontal(img);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFF000002u);
    EXPECT_EQ(GetPixel(img, 1, 0), 0xFF000001u);
    MirrorVertical(img);
    EXPECT_EQ(GetPixel(img, 0, 0), 0xFF000000u | 1002u);
    CImage8 m(2, 3);
    for (int i = 0; i < 6; ++i) m.pixels[i] = uint8_t(i);
    // With three rows the middle one stays in place: 0 1, 2 3, 4 5 becomes 4 5, 2 3, 0 1. The
    // horizontal mirror then works on that result and moves the 5 to the front.
    MirrorVertical(m);
    EXPECT_EQ(GetPixel(m, 0, 0), 4);
    EXPECT_EQ(GetPixel(m, 0, 1), 2);
    MirrorHorizontal(m);
    EXPECT_EQ(GetPixel(m, 0, 0), 5);
}

TEST(ImageOps, SpecialPasses) {
    CImage32 u(3, 1);
    SetPixel(u, 0, 0, 0x00405060u);
    SetPixel(u, 1, 0, 0xFF405060u);
    SetPixel(u, 2, 0, 0x80000040u);
    // Colour is divided by alpha: 0x40 under alpha 0x80 gives 64 * 255 / 128 = 127.5, cut to 0x7F.
    // Pixels with alpha 0, where no division is possible, and opaque ones keep their words.
    Unpremultiply(u);
    EXPECT_EQ(GetPixel(u, 0, 0), 0x00405060u);
    EXPECT_EQ(GetPixel(u, 1, 0), 0xFF405060u);
    EXPECT_EQ(GetPixel(u, 2, 0), 0x8000007Fu);

    CImage32 a = Numbered(5, 4), b = Numbered(5, 4), c(6, 4);
    EXPECT_EQ(DiffBounds(a, b), TRect());
    EXPECT_EQ(DiffBounds(a, c), TRect(0, 0, 5, 4));
    SetPixel(b, 1, 2, 0);
    SetPixel(b, 3, 1, 0);
    // The changed pixels are (1, 2) and (3, 1), so the result spans both although neither is a
    // corner pair by itself. Its right and bottom are the last differing column and row, 3 and 2.
    EXPECT_EQ(DiffBounds(a, b), TRect(1, 1, 3, 2));

    CImage64 d(2, 1);
    // Packs two signed 32-bit numbers into one pixel, x in the low half and y in the high. Each
    // goes through uint32_t first; widening -5 directly would fill the high half with ones and
    // destroy y.
    auto pair = [](int32_t x, int32_t y) {
        return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32);
    };
    SetPixel(d, 0, 0, pair(-5, 2));
    SetPixel(d, 1, 0, pair(3, -9));
    int mx = 0, my = 0;
    // The two maxima are found separately and by size without sign: 5 comes from the x of the
    // first pixel, 9 from the y of the second.
    MaxAbsDisplacement(d, mx, my);
    EXPECT_EQ(mx, 5);
    EXPECT_EQ(my, 9);
}

}  // namespace image_ops_test
}  // namespace neet
