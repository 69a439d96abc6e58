// The sprite kernels against a plain reference written from their arithmetic: every destination
// pixel of the unclipped frame visited, the source sampled through SampleFixed, the coverage
// steps in order. Tables of fractional positions, scales, angles, mirrors, masks, textures,
// falloffs and level weights, plus the refusals (NaN, huge, zero, divisor 0).
#include "image/raster/blt_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/raster/falloff.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace blt_rect_test {

// --- The reference -------------------------------------------------------------------------

uint32_t RefTexture(const TPaintContext32& ctx, int x, int y, uint32_t c) {
    // The texture is anchored to destination coordinates plus an offset, so it stays put when the
    // sprite moves.
    const uint32_t t = SampleWrap(*ctx.texture, ctx.textureX + x, ctx.textureY + y);
    const uint32_t s = uint32_t(ctx.textureStrength);
    if (ctx.textureMode == 0) {
        // Blends plain and textured coverage by strength. Adding 1 and then folding in the high
        // byte divides by 255, rounding down: strength 0 and c = 100 give 25501, then 25600 >> 8 =
        // 100, so c comes back unchanged.
        const uint64_t u = uint64_t(255 - s) * c + uint64_t(s) * MulByte(t, c) + 1;
        return uint32_t((u + (u >> 8)) >> 8);
    }
    if (ctx.textureMode == 1) {
        // Subtracts the inverted texel and stops at 0: at full strength t = 200 takes away 55, so
        // coverage 100 becomes 45 and coverage 40 becomes 0.
        uint32_t m = 255 - t;
        if (s != 255) m = MulByte(s, m);
        return c > m ? c - m : 0;
    }
    if (ctx.textureMode == 2) {
        // Strength scales the whole product here, so strength 0 removes the coverage, while in
        // modes 0 and 1 it leaves the coverage as it was.
        c = MulByte(t, c);
        return s != 255 ? MulByte(s, c) : c;
    }
    // Every other mode ignores the texture; the tests use mode 7 to reach this.
    return c;
}

// Geometry that RefSteps needs beyond the context. A default-made one means an unrotated sprite
// without a clip mask, which is what RefAA passes.
struct TRefRot {
    bool rotated = false;
    double cx = 0, cy = 0;
    int r = 0;
    const CImageTile<CImage8, 128>* clip = nullptr;
    int clipX = 0, clipY = 0;
};

// Applies clip, texture and falloff in a fixed order, with textureFirst moving the texture ahead
// of the falloff. The order shows in the result because subtraction and scaling don't commute:
// from 255, with a texture that takes 55 and a falloff of 128, texture first gives 100 and falloff
// first gives 73.
uint32_t RefSteps(const TPaintContext32& ctx, const TRefRot& g, int x, int y, uint32_t c) {
    if (g.rotated && g.clip) {
        // The mask has its own origin, reached by adding the clip offset; a pixel that lands
        // outside the mask loses all its coverage.
        const int mx = x + g.clipX, my = y + g.clipY;
        if (mx < 0 || my < 0 || mx >= g.clip->width || my >= g.clip->height)
            c = 0;
        else if (g.clip->GetPixel(mx, my) != 255)
            c = MulByte(g.clip->GetPixel(mx, my), c);
    }
    if (ctx.texture && ctx.textureFirst) c = RefTexture(ctx, x, y, c);
    if (ctx.falloff && !g.rotated) {
        const CFalloffTable& f = *ctx.falloff;
        const int dx = x - f.centerXi, dy = y - f.centerYi;
        const int r2 = dx * dx + dy * dy;
        // The radius test comes first, so pixels beyond the limit never index the table. The
        // divisor must not be 0 here.
        c = r2 >= f.radiusSq ? 0 : MulByte(f.table[r2 * 4 / f.indexScale], c);
    } else if (ctx.falloff) {
        // Rotated sprites measure from the pixel's centre to the exact sprite centre and evaluate
        // the curve directly; of the falloff record only power is read.
        const double d2 = std::pow(x + 0.5 - g.cx, 2) + std::pow(y + 0.5 - g.cy, 2);
        // The zero test avoids 0 / 0 when the radius is 0 too. With radius 0 and any other
        // distance the quotient is infinite, so the next line gives 0.
        const double d = d2 == 0 ? 0.0 : std::sqrt(d2) / g.r;
        c = d < 1 ? uint32_t(BrushFalloff(d, ctx.falloff->power) * c) : 0;
    }
    if (ctx.texture && !ctx.textureFirst) c = RefTexture(ctx, x, y, c);
    return c;
}

// Shared last step of RefAA and RefRot. For 8-bit sources the sample is coverage, scaled by the
// opacity and painted in the context's colour; for 32-bit sources the sample is the colour and the
// opacity alone is the coverage.
void RefPixel(const TPaintContext32& ctx, const TRefRot& g, CImage32& dst, int x, int y,
              uint32_t sample, bool coverage) {
    uint32_t* d = dst.PixelPtr(x, y);
    // PixelPtr gives null off the canvas, so the callers can walk the whole unclipped frame. A
    // sample of 0 paints nothing, whatever the later steps would make of it.
    if (!d || sample == 0) return;
    uint32_t c = coverage ? MulByte(sample, ctx.opacity) : ctx.opacity;
    c = RefSteps(ctx, g, x, y, c);
    const TPixel32 colour = coverage ? ctx.colour : TPixel32::FromWord(sample);
    BlendLayerNormal32(*reinterpret_cast<TPixel32*>(d), colour, uint8_t(c));
}

template <class Img>
uint32_t Sample(const Img& img, int x, int y) {
    // The type of the output variable must match the image, a byte for CImage8 and a word
    // otherwise; the result is widened so that the callers can treat both alike.
    typename std::conditional<std::is_same<Img, CImage8>::value, uint8_t, uint32_t>::type v = 0;
    SampleFixed(img, x, y, v);
    return v;
}

template <class Img>
void RefAA(const TPaintContext32& ctx, CImage32& dst, double x, double y, const Img& src) {
    // Uses floor, not a cast, so that negative positions also round down: -5.75 starts at column
    // -6.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const int x1 = x0 + src.width, y1 = y0 + src.height;
    // Offset of the first pixel into the source in 16.16 fixed point, zero or negative. At x =
    // 1.25 it is -16384, a quarter pixel before the source's left edge.
    const int fx0 = int((x0 - x) * 65536), fy0 = int((y0 - y) * 65536);
    if (x1 + 1 < 0 || y1 + 1 < 0 || x0 >= dst.width || y0 >= dst.height) return;
    // Both ends are included, giving one row and one column more than the source has; a fractional
    // position spreads its last pixels into them. A 32-wide sprite at 1.25 covers columns 1 to 33.
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px)
            RefPixel(ctx, TRefRot{}, dst, px, py,
                     Sample(src, fx0 + 65536 * (px - x0), fy0 + 65536 * (py - y0)),
                     std::is_same<Img, CImage8>::value);
}

// Mixes two samples byte by byte with weight w out of 255, rounding down: 100 and 200 at w = 127
// give 149. Weight 0 returns a and weight 255 returns b exactly, so the end weights show a single
// level.
template <class Img>
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
    uint32_t out = 0;
    // An 8-bit sample has just one channel, so the loop stops after the lowest byte.
    for (int shift = 0; shift < (std::is_same<Img, CImage8>::value ? 8 : 32); shift += 8) {
        const uint32_t u = (255 - w) * ((a >> shift) & 255) + w * ((b >> shift) & 255) + 1;
        out |= (((u + (u >> 8)) >> 8) & 255) << shift;
    }
    return out;
}

// Walks the box around the rotated sprite and maps each destination pixel back into the source.
// Passing level1 mixes in a second, half-size image; a null level1 means plain sampling of src.
template <class Img>
void RefRot(const TPaintContext32& ctx, CImage32& dst, double cx, double cy, double s, double a,
            const Img& src, const Img* level1, double weight, int mirror,
            const CImageTile<CImage8, 128>* clip, int clipX, int clipY) {
    // Scale 0 has no inverse, and 1 / s is needed below.
    if (s == 0) return;
    double ew = 0, eh = 0;
    TRect(0, 0, src.width, src.height).RotatedExtent(a, ew, eh);
    // Half sizes are rounded up to whole pixels, so the box covers the sprite. A 32-pixel square
    // at scale 1 and angle 0 has half size 16; centred on 100 it spans columns 84 to 116, 33 in
    // all.
    const int hw = int(std::ceil(s * 0.5 * ew)), hh = int(std::ceil(s * 0.5 * eh));
    TRefRot g{true, cx, cy, 0, clip, clipX, clipY};
    // Falloff radius, the distance from the centre to the box corner cut to a whole number: half
    // sizes 16 and 16 give 22.
    g.r = hw * hw + hh * hh > 0 ? int(std::sqrt(double(hw * hw + hh * hh))) : 0;
    const int x0 = int(std::floor(cx - hw)), x1 = x0 + 2 * hw;
    const int y0 = int(std::floor(cy - hh)), y1 = y0 + 2 * hh;
    const int centreX = int(src.width * 0.5 * 65536), centreY = int(src.height * 0.5 * 65536);
    const double inv = 1 / s;
    // Source step for one destination column in 16.16, cut toward zero. Along a row the source
    // moves by these steps alone, so the truncation adds up from column to column.
    const int dx = int(std::cos(a) * inv * 65536), dy = int(std::sin(a) * inv * 65536);
    // The weight is cut to a byte, so 0.5 becomes 127 and 0.975 becomes 248.
    const uint32_t w = uint32_t(weight * 255);
    for (int y = y0; y <= y1; ++y) {
        // Each row starts afresh from doubles at column x0, even when x0 is off the canvas. Code
        // that skips hidden columns must still land on the same accumulated steps, or its samples
        // drift from these.
        const double u = (x0 - cx) * inv, v = (y - cy) * inv;
        // Subtracting 32768 moves the position by half a source pixel. In the 32-pixel example
        // column 84 then reads at -0.5, half on the edge, and column 116 at 31.5.
        int sx = centreX + int((std::cos(a) * u - std::sin(a) * v) * 65536) - 32768;
        int sy = centreY + int((std::sin(a) * u + std::cos(a) * v) * 65536) - 32768;
        for (int x = x0; x <= x1; ++x, sx += dx, sy += dy) {
            // Mirroring acts on the finished position, 1 along x and 2 along y, so the stepping is
            // the same for all three settings.
            const int px = mirror == 1 ? src.width * 65536 - sx - 1 : sx;
            const int py = mirror == 2 ? src.height * 65536 - sy - 1 : sy;
            uint32_t sample = Sample(src, px, py);
            // The second level is half the size, hence the halved coordinates; the integer
            // division rounds toward zero. Mixing comes before opacity, clip and texture are
            // applied.
            if (level1) sample = Mix<Img>(sample, Sample(*level1, px / 2, py / 2), w);
            RefPixel(ctx, g, dst, x, y, sample, std::is_same<Img, CImage8>::value);
        }
    }
}

// --- Fixtures ------------------------------------------------------------------------------

TPaintContext32 Context() {
    // Neutral starting context: full opacity with neither texture nor falloff, so RefSteps returns
    // the coverage unchanged. Tests override just the fields they study. The colour matters for
    // 8-bit sprites only.
    TPaintContext32 ctx;
    ctx.slot = -1;
    ctx.op = kOpReplace;
    ctx.opacity = 255;
    ctx.linear = false;
    ctx.colour = TPixel32::FromWord(0xFF000000u);
    ctx.texture = nullptr;
    ctx.textureMode = 1;
    ctx.textureStrength = 255;
    ctx.falloff = nullptr;
    return ctx;
}

// Repeatable noise: the generator wraps at 32 bits and depends on the seed alone. Words below
// 0x10000000 become 0, so each pixel is either fully clear or has an alpha of at least 16.
CImage32 Sprite32(int w, int h, uint32_t seed) {
    CImage32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // A few clear pixels, the rest of every alpha.
            img.RowPtr(y)[x] = (seed >> 28) == 0 ? 0u : seed;
        }
    return img;
}

void MakeSprite8(CImage8& img, int w, int h, uint32_t seed) {
    img.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a generator repeat after short
            // periods.
            img.RowPtr(y)[x] = uint8_t(seed >> 24);
        }
}

// Half-transparent background whose value changes from pixel to pixel, so blends affect both
// colour and alpha and a shifted sprite shows up. It must stay a pure function of size and
// position, since Unchanged rebuilds it to compare.
CImage32 Canvas(int w, int h) {
    CImage32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.RowPtr(y)[x] = 0x80406080u + uint32_t(x * 7 + y * 3);
    return img;
}

// Counts the rows that differ, not the pixels. Both images must have the same size, as only a's
// dimensions are used.
int Differences(const CImage32& a, const CImage32& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        n += std::memcmp(a.RowPtr(y), b.RowPtr(y), size_t(a.width) * 4) != 0;
    return n;
}

bool Unchanged(const CImage32& img) {
    return Differences(img, Canvas(img.width, img.height)) == 0;
}

// --- Unrotated -----------------------------------------------------------------------------

TEST(BltRectAA, MatchesTheReferenceAtFractionalPositions) {
    const CImage32 a = Sprite32(32, 32, 1), b = Sprite32(31, 17, 2);
    CImage8 m;
    MakeSprite8(m, 32, 32, 3);
    // Covers whole, fractional, negative and border positions. At (-40, 10) the 32-wide sprite
    // ends at column -8 and must leave no trace; at (119.99, 79) it starts on the last column and
    // last row.
    const double positions[][2] = {{1, 1},       {1.25, 3.5},   {100 - 0.33 * 7, 0.2},
                                   {-5.75, -3},  {90.5, 60.9},  {-40, 10},
                                   {119.99, 79}, {0.0001, 2.75}};
    for (const auto& p : positions)
        for (int opacity : {255, 128, 64, 1}) {
            const std::string what =
                std::to_string(p[0]) + "," + std::to_string(p[1]) + " @" + std::to_string(opacity);
            TPaintContext32 ctx = Context();
            ctx.opacity = uint8_t(opacity);
            ctx.colour = TPixel32::FromWord(0xFF0000FFu);
            // All three sprites go onto one pair of canvases in the same order, so later blends
            // build on earlier ones and a single comparison covers the lot.
            CImage32 got = Canvas(120, 80), want = Canvas(120, 80);
            BltRectAA32(ctx, got, p[0], p[1], a, PixelBlendLayerNormal32);
            RefAA(ctx, want, p[0], p[1], a);
            BltRectAA32(ctx, got, p[1], p[0], b, PixelBlendLayerNormal32);
            RefAA(ctx, want, p[1], p[0], b);
            BltRectAA8(ctx, got, p[0] + 3, p[1], m, PixelBlendLayerNormal32);
            RefAA(ctx, want, p[0] + 3, p[1], m);
            EXPECT_EQ(Differences(got, want), 0) << what;
        }
}

TEST(BltRectAA, AWholePositionDrawsExactlyTheSourceAndAQuarterTouches33Columns) {
    const CImage32 a = Sprite32(32, 32, 5);
    TPaintContext32 ctx = Context();
    CImage32 clear(60, 60);
    // Starts from all-zero pixels, so anything nonzero afterwards was painted by the kernel.
    std::memset(clear.pixels, 0, size_t(60 * 60 * 4));
    CImage32 got(clear);
    BltRectAA32(ctx, got, 4, 6, a, PixelBlendLayerNormal32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= 4 && x < 36 && y >= 6 && y < 38;
            const uint32_t expected = inside ? a.RowPtr(y - 6)[x - 4] : 0u;
            // Normal blending over clear keeps the colour of every pixel with alpha.
            if (!inside || (expected >> 24) != 0) {
                ASSERT_EQ(got.RowPtr(y)[x], expected) << x << "," << y;
            }
        }
    std::memset(got.pixels, 0, size_t(60 * 60 * 4));
    BltRectAA32(ctx, got, 1.25, 0, a, PixelBlendLayerNormal32);
    // Starts outside the range on both sides, so an empty result fails instead of passing by
    // chance.
    int first = 60, last = -1;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            if (got.RowPtr(y)[x] != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 33);
    // ctx ends on the last row visited, at the first column.
    EXPECT_EQ(ctx.x, 1);
    // Position 0 plus height 32 gives row 32, the extra row that counts as visited even at a whole
    // position.
    EXPECT_EQ(ctx.y, 32);
}

// Opacity 64 on a full sample hands mul(255, 64) = 64 to the pixel function.
uint8_t gSeen = 0;
// Pixel function that leaves the destination alone and keeps the coverage of the latest call.
void Record(TPixel32*, const TPixel32*, uint8_t c) {
    gSeen = c;
}

TEST(BltRectAA, CoverageIsTheBytesProduct) {
    EXPECT_EQ(MulByte(255, 64), 64u);
    EXPECT_EQ(MulByte(255, 255), 255u);
    EXPECT_EQ(MulByte(0, 255), 0u);
    EXPECT_EQ(MulByte(128, 128), 64u);
    CImage8 full(4, 4);
    std::memset(full.pixels, 255, 16);
    TPaintContext32 ctx = Context();
    ctx.opacity = 64;
    CImage32 dst = Canvas(10, 10);
    // Cleared first so that an earlier value can't satisfy the check. Only the last call is kept,
    // so a final call with coverage 0 for the empty row or column past the sprite would fail the
    // test too.
    gSeen = 0;
    BltRectAA8(ctx, dst, 2, 2, full, Record);
    EXPECT_EQ(gSeen, 64);
}

TEST(BltRectAA, TexturesAndFalloffFollowTheReference) {
    const CImage32 a = Sprite32(24, 20, 9);
    CImage8 m;
    MakeSprite8(m, 24, 20, 10);
    CImage8 texture;
    MakeSprite8(texture, 8, 8, 11);
    CFalloffTable table;
    BuildFalloffTable(table, 14.0, 255, 0, 2.0);
    ASSERT_NE(table.table, nullptr);
    // The unrotated falloff measures from this centre, which lies inside both sprites, so the
    // falloff cuts across them.
    table.SetCenter(20, 18);
    for (int mode : {0, 1, 2, 7})
        for (int strength : {255, 100, 0})
            for (bool first : {false, true})
                for (bool falloff : {false, true}) {
                    TPaintContext32 ctx = Context();
                    ctx.texture = const_cast<CImage8*>(&texture);
                    ctx.textureMode = mode;
                    ctx.textureStrength = strength;
                    ctx.textureFirst = first;
                    ctx.textureX = 3;
                    // A negative offset makes the texture lookup wrap from below zero as well as
                    // past the 8-pixel edge.
                    ctx.textureY = -5;
                    ctx.falloff = falloff ? &table : nullptr;
                    CImage32 got = Canvas(50, 40), want = Canvas(50, 40);
                    BltRectAA32(ctx, got, 8.4, 7.7, a, PixelBlendLayerNormal32);
                    RefAA(ctx, want, 8.4, 7.7, a);
                    BltRectAA8(ctx, got, 12.1, 9.9, m, PixelBlendLayerNormal32);
                    RefAA(ctx, want, 12.1, 9.9, m);
                    EXPECT_EQ(Differences(got, want), 0)
                        << mode << " " << strength << " " << first << " " << falloff;
                }
}

TEST(BltRectAA, ABrokenFalloffRecordDrawsNothing) {
    const CImage32 a = Sprite32(16, 16, 12);
    CFalloffTable table;
    BuildFalloffTable(table, 4.0, 255, 0, 2.0);
    ASSERT_NE(table.table, nullptr);
    // Divisor 0, and a limit far past what the table holds.
    const struct {
        int divisor;
        int limit;
    } cases[] = {{0, table.radiusSq}, {1, 1 << 30}};
    // Only the kernel runs here: RefSteps would divide by 0 or read past the table with these
    // records. The original limit was copied into the cases before the loop overwrites it.
    for (const auto& c : cases) {
        table.indexScale = c.divisor;
        table.radiusSq = c.limit;
        TPaintContext32 ctx = Context();
        ctx.falloff = &table;
        CImage32 got = Canvas(200, 200);
        BltRectAA32(ctx, got, 150, 150, a, PixelBlendLayerNormal32);
        // Far from the centre every index is past the table (or the divisor is 0): the pixel
        // function sees coverage 0, which leaves the pixels as they were.
        EXPECT_TRUE(Unchanged(got)) << c.divisor;
        BltRectAA32(ctx, got, 0, 0, a, PixelBlendLayerNormal32);
        // With divisor 1 the second draw near the origin must still paint, which shows that a bad
        // limit blocks only the indices beyond the table.
        if (c.divisor != 0) {
            EXPECT_FALSE(Unchanged(got));
        }
    }
}

// --- Rotated -------------------------------------------------------------------------------

TEST(BltRectRotAA, MatchesTheReferenceAcrossScalesAnglesAndMirrors) {
    // Odd sizes put the source centre on half a pixel, 2.5 for the 5-wide sprites, and the 5 by 7
    // mask would expose swapped width and height.
    const CImage32 a = Sprite32(32, 32, 21), t = Sprite32(5, 5, 22), s = Sprite32(3, 3, 23);
    CImage8 n;
    MakeSprite8(n, 5, 7, 24);
    for (double scale : {0.75, 1.0, 1.5, 0.3})
        for (int step = 0; step < 8; ++step)
            for (int mirror : {0, 1, 2}) {
                const double angle = step * 0.41;
                const double cx = 40.25 + step * 0.125, cy = 37.6 - step * 0.25;
                TPaintContext32 ctx = Context();
                ctx.colour = TPixel32::FromWord(0xFF00FF00u);
                CImage32 got = Canvas(90, 80), want = Canvas(90, 80);
                BltRectRotAA32(ctx, got, cx, cy, scale, angle, a, mirror, nullptr, 0, 0,
                               PixelBlendLayerNormal32);
                // The null pointer is cast because the template can't deduce Img from a bare
                // nullptr.
                RefRot(ctx, want, cx, cy, scale, angle, a, (const CImage32*)nullptr, 0, mirror,
                       nullptr, 0, 0);
                // Centred near the left edge, so the larger scales start the box off the canvas;
                // the next sprite does the same at the bottom right corner.
                BltRectRotAA32(ctx, got, 3, 8, scale, angle, s, mirror, nullptr, 0, 0,
                               PixelBlendLayerNormal32);
                RefRot(ctx, want, 3, 8, scale, angle, s, (const CImage32*)nullptr, 0, mirror,
                       nullptr, 0, 0);
                BltRectRotAA32(ctx, got, 86.5, 77.3, scale, angle, t, mirror, nullptr, 0, 0,
                               PixelBlendLayerNormal32);
                RefRot(ctx, want, 86.5, 77.3, scale, angle, t, (const CImage32*)nullptr, 0, mirror,
                       nullptr, 0, 0);
                BltRectRotAA8(ctx, got, 60.7, 20.1, scale, angle, n, mirror, nullptr, 0, 0,
                              PixelBlendLayerNormal32);
                RefRot(ctx, want, 60.7, 20.1, scale, angle, n, (const CImage8*)nullptr, 0, mirror,
                       nullptr, 0, 0);
                EXPECT_EQ(Differences(got, want), 0) << scale << " " << step << " " << mirror;
            }
}

// The rows are walked only where the source can be read: at quarter turns one coordinate stays
// put along a row, and at whole and near-whole centres the first and last readable columns sit
// exactly on the reach of the taps; mirrored both ways, 32- and 8-bit.
TEST(BltRectRotAA, RowReachAtQuarterTurnsAndWholeCentresFollowsTheReference) {
    const CImage32 a = Sprite32(17, 12, 31);
    CImage8 n;
    MakeSprite8(n, 9, 14, 32);
    constexpr double kQuarter = 1.5707963267948966;
    // At 1e-9 the sine times 65536 is far below 1, so the fixed-point step across the row is cut
    // to 0, as at angle 0.
    const double angles[] = {0.0, kQuarter, 2 * kQuarter, 3 * kQuarter, -kQuarter, 1e-9};
    // The near-whole centres are off by 0.00002, about 1.3 units of 1/65536: just enough to move a
    // row's start by a unit or so.
    const double centres[][2] = {{40, 30}, {40.5, 30.5}, {39.99998, 30.00002}, {0.5, 59.5}};
    for (double angle : angles)
        for (double scale : {1.0, 2.0, 0.5})
            for (const auto& c : centres)
                for (int mirror : {0, 1, 2}) {
                    TPaintContext32 ctx = Context();
                    ctx.colour = TPixel32::FromWord(0xFF0000FFu);
                    CImage32 got = Canvas(80, 60), want = Canvas(80, 60);
                    BltRectRotAA32(ctx, got, c[0], c[1], scale, angle, a, mirror, nullptr, 0, 0,
                                   PixelBlendLayerNormal32);
                    RefRot(ctx, want, c[0], c[1], scale, angle, a, (const CImage32*)nullptr, 0,
                           mirror, nullptr, 0, 0);
                    BltRectRotAA8(ctx, got, c[1], c[0], scale, angle, n, mirror, nullptr, 0, 0,
                                  PixelBlendLayerNormal32);
                    RefRot(ctx, want, c[1], c[0], scale, angle, n, (const CImage8*)nullptr, 0,
                           mirror, nullptr, 0, 0);
                    ASSERT_EQ(Differences(got, want), 0)
                        << angle << " " << scale << " " << c[0] << "," << c[1] << " " << mirror;
                    // Without this, two draws that both did nothing would compare as equal.
                    EXPECT_FALSE(Unchanged(got));
                }
}

TEST(BltRectRotAA, ClipMaskTextureAndFalloffFollowTheReference) {
    const CImage32 a = Sprite32(20, 14, 31);
    CImage8 n;
    MakeSprite8(n, 20, 14, 32);
    CImage8 texture;
    MakeSprite8(texture, 4, 4, 33);
    CImageTile<CImage8, 128> clip;
    // 150 columns go past the 128 of the tile type. With the offset of 100 used for the 8-bit
    // sprite, canvas column 28 reads mask column 128.
    ASSERT_TRUE(clip.Resize(150, 40));
    clip.FillRect(0, 0, 150, 40, 255);
    // Every third column gets a varying partial value while the others keep 255, so both the
    // scaling and the pass-through case of the mask occur side by side.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 130; x += 3) clip.SetPixel(x, y, uint8_t(x + y * 5));
    // No table is built: rotated sprites use just the power, unlike the unrotated test above.
    CFalloffTable falloff;
    falloff.power = 3.0;
    for (int mode : {0, 1, 2})
        for (bool withFalloff : {false, true})
            for (bool withClip : {false, true}) {
                TPaintContext32 ctx = Context();
                ctx.texture = const_cast<CImage8*>(&texture);
                ctx.textureMode = mode;
                ctx.textureStrength = 180;
                ctx.falloff = withFalloff ? &falloff : nullptr;
                const CImageTile<CImage8, 128>* mask = withClip ? &clip : nullptr;
                CImage32 got = Canvas(60, 50), want = Canvas(60, 50);
                BltRectRotAA32(ctx, got, 25.3, 24.8, 1.2, 0.7, a, 1, mask, 10, -3,
                               PixelBlendLayerNormal32);
                RefRot(ctx, want, 25.3, 24.8, 1.2, 0.7, a, (const CImage32*)nullptr, 0, 1, mask, 10,
                       -3);
                BltRectRotAA8(ctx, got, 30, 20, 0.9, 2.0, n, 2, mask, 100, 5,
                              PixelBlendLayerNormal32);
                RefRot(ctx, want, 30, 20, 0.9, 2.0, n, (const CImage8*)nullptr, 0, 2, mask, 100, 5);
                EXPECT_EQ(Differences(got, want), 0) << mode << withFalloff << withClip;
            }
}

TEST(BltRectRotAA, AngleZeroAtScaleOneHalvesTheEdges) {
    CImage32 a(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) a.RowPtr(y)[x] = 0xFFFF0000u;
    CImage32 dst(200, 200);
    std::memset(dst.pixels, 0, size_t(200 * 200 * 4));
    TPaintContext32 ctx = Context();
    BltRectRotAA32(ctx, dst, 100, 100, 1.0, 0.0, a, 0, nullptr, 0, 0, PixelBlendLayerNormal32);
    int first = 200, last = -1;
    for (int x = 0; x < 200; ++x)
        if (dst.RowPtr(100)[x] != 0) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    EXPECT_EQ(first, 84);
    EXPECT_EQ(last, 116);
    // The outermost columns sample the sprite's edge at half weight (within the sampler's
    // rounding), the inside whole.
    for (const uint32_t edge : {dst.RowPtr(100)[84], dst.RowPtr(100)[116], dst.RowPtr(84)[100]}) {
        // Half of 255 is 127.5, so 0x7F to 0x81 allows about one step of rounding either way.
        EXPECT_GE(edge >> 24, 0x7Fu);
        EXPECT_LE(edge >> 24, 0x81u);
    }
    // Column 85 reads at 0.5, between two opaque source pixels, so nothing is lost.
    EXPECT_EQ(dst.RowPtr(100)[85], 0xFFFF0000u);
    EXPECT_EQ(ctx.x, 84);
    EXPECT_EQ(ctx.y, 116);
}

TEST(BltRectRotTri, WeightsZeroOneAndBetween) {
    const CImage32 l0 = Sprite32(32, 32, 41), l1 = Sprite32(16, 16, 42);
    CImage8 m0, m1;
    MakeSprite8(m0, 32, 32, 43);
    MakeSprite8(m1, 16, 16, 44);
    for (double weight : {0.0, 1.0, 0.5, 0.975, 1.0 / 3})
        for (double angle : {0.0, 1.1}) {
            TPaintContext32 ctx = Context();
            ctx.colour = TPixel32::FromWord(0xFF00FF00u);
            CImage32 got = Canvas(90, 60), want = Canvas(90, 60);
            // The scale shrinks from 1 to 0.5 as the weight grows, so the geometry changes
            // together with the mix.
            BltRectRotTri32(ctx, got, 30.25, 29.5, 1 - 0.5 * weight, angle, l0, l1, weight, 0,
                            nullptr, 0, 0, PixelBlendLayerNormal32);
            RefRot(ctx, want, 30.25, 29.5, 1 - 0.5 * weight, angle, l0, &l1, weight, 0, nullptr, 0,
                   0);
            BltRectRotTri8(ctx, got, 65.5, 30, 0.8, angle, m0, m1, weight, 1, nullptr, 0, 0,
                           PixelBlendLayerNormal32);
            RefRot(ctx, want, 65.5, 30, 0.8, angle, m0, &m1, weight, 1, nullptr, 0, 0);
            EXPECT_EQ(Differences(got, want), 0) << weight << " " << angle;
        }
    // Weight 0 is level 0 alone; weight 1 level 1 alone (at level 0's geometry).
    TPaintContext32 ctx = Context();
    CImage32 tri = Canvas(80, 80), one = Canvas(80, 80);
    BltRectRotTri32(ctx, tri, 40, 40, 1, 0.3, l0, l1, 0.0, 0, nullptr, 0, 0,
                    PixelBlendLayerNormal32);
    BltRectRotAA32(ctx, one, 40, 40, 1, 0.3, l0, 0, nullptr, 0, 0, PixelBlendLayerNormal32);
    EXPECT_EQ(Differences(tri, one), 0);
}

TEST(BltRectRot, SpritesAcrossTheBordersAreClippedLikeTheReference) {
    const CImage32 a = Sprite32(40, 30, 51);
    // The rotated box has half sizes 32 and 33, so each centre, even those off the canvas, still
    // reaches it: around (-10, 25) the columns run from -42 to 22.
    const double centres[][2] = {{0, 0}, {-10, 25}, {63, -7}, {70, 52}, {31.5, 60.2}};
    for (const auto& c : centres) {
        TPaintContext32 ctx = Context();
        CImage32 got = Canvas(64, 48), want = Canvas(64, 48);
        BltRectRotAA32(ctx, got, c[0], c[1], 1.3, 0.9, a, 0, nullptr, 0, 0,
                       PixelBlendLayerNormal32);
        RefRot(ctx, want, c[0], c[1], 1.3, 0.9, a, (const CImage32*)nullptr, 0, 0, nullptr, 0, 0);
        EXPECT_EQ(Differences(got, want), 0) << c[0] << "," << c[1];
    }
}

TEST(BltRectRot, ScaleZeroAndAbsurdGeometryDrawNothing) {
    const CImage32 a = Sprite32(32, 32, 61), b = Sprite32(16, 16, 62);
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // Each case spoils one or two values and keeps the rest usable, so each refusal is tested by
    // itself. The reference is left out because converting NaN or huge doubles to int is
    // undefined.
    const struct {
        double cx, cy, scale, angle;
    } cases[] = {{50, 50, 0, 0},   {nan, 50, 1, 0},  {50, nan, 1, 0},   {50, 50, nan, 0},
                 {50, 50, 1, nan}, {50, 50, inf, 0}, {1e9, 1e9, 1, 0},  {50, 50, 1e-300, 0},
                 {-inf, 0, 1, 0},  {50, 50, -1, 0},  {50, 50, 1e8, 0.5}};
    for (const auto& c : cases) {
        TPaintContext32 ctx = Context();
        CImage32 dst = Canvas(100, 100);
        BltRectRotAA32(ctx, dst, c.cx, c.cy, c.scale, c.angle, a, 0, nullptr, 0, 0,
                       PixelBlendLayerNormal32);
        BltRectRotTri32(ctx, dst, c.cx, c.cy, c.scale, c.angle, a, b, 0.5, 0, nullptr, 0, 0,
                        PixelBlendLayerNormal32);
        EXPECT_TRUE(Unchanged(dst)) << c.cx << " " << c.cy << " " << c.scale << " " << c.angle;
    }
    // A level weight that is not one.
    for (const double weight : {nan, 2.0, -0.5}) {
        TPaintContext32 ctx = Context();
        CImage32 dst = Canvas(100, 100);
        BltRectRotTri32(ctx, dst, 50, 50, 1, 0, a, b, weight, 0, nullptr, 0, 0,
                        PixelBlendLayerNormal32);
        EXPECT_TRUE(Unchanged(dst)) << weight;
    }
    // A large scale visits only the destination's pixels: it ends at once, clipped.
    TPaintContext32 ctx = Context();
    CImage32 dst = Canvas(100, 100);
    // Unclipped, this box would be over 43000 pixels on each side. Unlike 1e8 above, scale 1000 is
    // accepted and has to paint.
    BltRectRotAA32(ctx, dst, 50, 50, 1000, 0.5, a, 0, nullptr, 0, 0, PixelBlendLayerNormal32);
    EXPECT_FALSE(Unchanged(dst));
    // Each bad value is tried on one axis while the other stays at 5, so both coordinates need
    // their own check.
    for (const double v : {nan, inf, 1e9, -1e9}) {
        CImage32 d2 = Canvas(100, 100);
        BltRectAA32(ctx, d2, v, 5, a, PixelBlendLayerNormal32);
        BltRectAA32(ctx, d2, 5, v, a, PixelBlendLayerNormal32);
        EXPECT_TRUE(Unchanged(d2)) << v;
    }
}

}  // namespace blt_rect_test
}  // namespace neet
