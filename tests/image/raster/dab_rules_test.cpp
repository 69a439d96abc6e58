// Round dabs and per-tile dab renderers against a plain pixel-by-pixel statement of their rules,
// over random dabs and styles: the renderers split rows into ranges and pick templates per row,
// this walks every pixel and tests every setting where it applies.
#include <cmath>
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/dab.h"
#include "image/raster/dab_tile.h"
#include "image/raster/falloff.h"

namespace neet {
namespace dab_rules_test {

// Divides by 255, rounding down: 254 gives 0, 255 gives 1 and 65025 gives 255. It is exact for the
// product of two 8-bit values. Given a 16-bit value times an 8-bit one it can come out one low, as
// 65535 * 255 gives 65534, and several rules below turn on that.
uint64_t R8(uint64_t z) {
    return (z + 1 + ((z + 1) >> 8)) >> 8;
}
// The same division for 65535, exact for the product of two 16-bit values, so 65535 * 65535 gives
// back 65535.
uint64_t R16(uint64_t z) {
    return (z + 1 + ((z + 1) >> 16)) >> 16;
}

// Ties an image type to its style, its renderer and its number range, so that RefDab and
// CheckAgainstReference are written once. kBits is the size of a pixel, while kFull is the top of
// the opacity scale: 32-bit pixels have 255 and 64-bit ones 65535, the range of one channel.
template <class Img>
struct TRef;
template <>
struct TRef<CImageTile1> {
    using Style = TDabStyle8;
    static constexpr int kBits = 1;
    static constexpr uint64_t kFull = 255;
    static bool Render(const Style& s, CImageTile1& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab1(s, i, c, t);
    }
};
template <>
struct TRef<CImageTile8> {
    using Style = TDabStyle8;
    static constexpr int kBits = 8;
    static constexpr uint64_t kFull = 255;
    static bool Render(const Style& s, CImageTile8& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab8(s, i, c, t);
    }
};
template <>
struct TRef<CImageTile16> {
    using Style = TDabStyle16;
    static constexpr int kBits = 16;
    static constexpr uint64_t kFull = 65535;
    static bool Render(const Style& s, CImageTile16& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab16(s, i, c, t);
    }
};
template <>
struct TRef<CImageTile32> {
    using Style = TDabStyle32;
    static constexpr int kBits = 32;
    static constexpr uint64_t kFull = 255;
    static bool Render(const Style& s, CImageTile32& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab32(s, i, c, t);
    }
};
template <>
struct TRef<CImageTile64> {
    using Style = TDabStyle64;
    static constexpr int kBits = 64;
    static constexpr uint64_t kFull = 65535;
    static bool Render(const Style& s, CImageTile64& i, const TCircle& c, const TDabTarget& t) {
        return RenderDab64(s, i, c, t);
    }
};

// The new pixel of one depth from the old one and the dab's value.
template <int Bits, class Style>
uint64_t RefWrite(const Style& s, uint64_t old, uint64_t v) {
    // Widened first: two 16-bit factors would otherwise be multiplied as int and could overflow.
    const uint64_t colour = s.colour;
    if constexpr (Bits == 1) {
        // The value plays no part at this depth, so a pixel that should stay as it is must be
        // dropped by RefDab before it gets here.
        return colour & 1;
    } else if constexpr (Bits == 8 || Bits == 16) {
        constexpr uint64_t full = Bits == 8 ? 255 : 65535;
        constexpr int shift = Bits == 8 ? 8 : 16;
        auto rf = [](uint64_t z) { return Bits == 8 ? R8(z) : R16(z); };
        // The value itself becomes the pixel and the colour is not read. For hard 8-bit dabs
        // RefDab has already multiplied the colour in through maxLevel.
        if (s.maxMode) return v > old ? v : old;
        // Must come before the union case: a full value replaces the pixel even there. With colour
        // 100 over 200 the union formula would give 221, not 100.
        if (v == full) return colour;
        // Union adds both parts and takes off their product, so the pixel does not get darker.
        // Colour 200 at value 128 over 100 gives 161, where the plain mix below gives 150.
        if (s.unionBlend) {
            const uint64_t p = colour * v, q = old * full;
            const uint64_t sum = p + q + 1 - rf(p) * rf(q);
            return (sum + (sum >> shift)) >> shift;
        }
        // Both products are summed before the one division, so rounding happens once. Dividing
        // each part by itself could lose a level.
        const uint64_t z = (full - v) * old + colour * v + 1;
        return (z + (z >> shift)) >> shift;
    } else if constexpr (Bits == 32) {
        const uint64_t oa = old >> 24, ca = colour >> 24;
        // Without compositing, the expected pixel comes from the library's own blend, so this case
        // checks which pixels are painted and with what value, and follows BlendNormal32 if that
        // changes.
        if (!s.composite) {
            TPixel32 p = TPixel32::FromWord(uint32_t(old));
            BlendNormal32(p, TPixel32::FromWord(uint32_t(colour)), uint8_t(v));
            return p.ToWord();
        }
        // A clear pixel has no colour worth mixing, so the dab's colour goes in whole and only its
        // alpha is scaled: alpha 200 at value 128 gives 100.
        if (oa == 0) return v == 255 ? colour : (colour & 0xFFFFFF) | (R8(ca * v) << 24);
        if (ca == 255 && v == 255) return colour;
        // An opaque pixel stays opaque. The colour's alpha and the value merge into one weight k,
        // and the three colour channels are mixed by it separately.
        if (oa == 255) {
            const uint64_t k = R8(ca * v);
            uint64_t out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                const uint64_t z = ((colour >> sh) & 255) * k + ((old >> sh) & 255) * (255 - k) + 1;
                out |= ((z + (z >> 8)) >> 8) << sh;
            }
            return out;
        }
        TPixel32 p = TPixel32::FromWord(uint32_t(old));
        BlendLayerNormal32(p, TPixel32::FromWord(uint32_t(colour)), uint8_t(v));
        return p.ToWord();
    } else {
        // The same cases as for 32 bits, in the same order, with 16-bit channels and the alpha in
        // the top 16 bits.
        const uint64_t oa = old >> 48, ca = colour >> 48;
        if (!s.composite) {
            TPixel64 p = TPixel64::FromWord(old);
            BlendNormal64(p, TPixel64::FromWord(colour), uint16_t(v));
            return p.ToWord();
        }
        if (oa == 0)
            return v == 65535 ? colour : (colour & 0xFFFFFFFFFFFFull) | (R16(ca * v) << 48);
        if (ca == 65535 && v == 65535) return colour;
        if (oa == 65535) {
            const uint64_t k = R16(ca * v);
            uint64_t out = 0xFFFFull << 48;
            for (int sh = 0; sh < 48; sh += 16) {
                const uint64_t z =
                    ((colour >> sh) & 65535) * k + ((old >> sh) & 65535) * (65535 - k) + 1;
                out |= ((z + (z >> 16)) >> 16) << sh;
            }
            return out;
        }
        TPixel64 p = TPixel64::FromWord(old);
        BlendLayerNormal64(p, TPixel64::FromWord(colour), uint16_t(v));
        return p.ToWord();
    }
}

// The serial renderer, pixel by pixel; squares truncated after squaring as the renderer does.
template <class Img>
void RefDab(const typename TRef<Img>::Style& s, Img& img, const TCircle& c, const TDabTarget& t) {
    constexpr int kBits = TRef<Img>::kBits;
    TRect rect = CircleBounds(c);
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(c.r > 0) || !ClipRect(img.width, img.height, rect)) return;
    const double r = c.r;
    const bool small = r <= 3;
    // Distances are in eighths of a pixel. Truncating after squaring matters: radius 2.3 gives
    // 18.4 squared, 338, while truncating 18.4 first would give 324 and a smaller dab.
    const int64_t outer2 = int64_t((r * 8) * (r * 8));
    // A circle two pixels further in. A pixel whose top left corner lies inside it is wholly
    // covered, since its far corner is less than 1.5 pixels further out.
    const int64_t inner2 = r - 2 > 0 ? int64_t(((r - 2) * 8) * ((r - 2) * 8)) : 0;
    const int64_t cx8 = int64_t(c.x * 8), cy8 = int64_t(c.y * 8);
    const int64_t e = s.supersample;
    const int64_t re2 = int64_t((e * r) * (e * r));
    const int64_t cxE = int64_t(e * c.x), cyE = int64_t(e * c.y);
    const int64_t tableScale = int64_t(r * 4);
    // The ceiling of 8-bit max mode: colour 200 at opacity 128 gives 100. Other depths compute it
    // but do not use it, so it does not matter that a 64-bit colour may wrap here.
    const uint64_t maxLevel = uint64_t(s.colour) * s.opacity / 255;
    CFalloffTable table;
    // The opacity is built into the table, so a value read from it must not be multiplied by the
    // opacity again.
    if (s.falloff) BuildFalloffTable(table, r, s.opacity, s.falloffKind, s.falloffPower);
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        for (int x = rect.x; x < rect.Right(); ++x) {
            const uint64_t old = img.GetPixel(x, y);
            if (kBits == 8 && s.maxMode && old >= maxLevel) continue;
            // Offsets of the pixel's left and top edges from the centre. The falloff branch below
            // measures from the middle of the pixel instead, hence its extra 4 eighths.
            const int64_t l = 8 * int64_t(x) - cx8, tp = 8 * int64_t(y) - cy8;
            int count;
            uint64_t v;
            if (s.falloff) {
                const int64_t dx = cx8 - 8 * x - 4, dy = cy8 - 8 * y - 4;
                const int64_t d2 = dx * dx + dy * dy;
                if (d2 >= outer2) continue;
                // Above radius 3 both squares lose their low 8 bits before the division, which
                // changes the entry picked. For radius 10 and d2 3200 the index is 40 * 12 / 25 =
                // 19, where the full squares would give 20.
                const int64_t k2 = small ? d2 : d2 >> 8, o2 = small ? outer2 : outer2 >> 8;
                const int64_t index = o2 == 0 ? 0 : tableScale * k2 / o2;
                v = uint32_t(table.table[index]);
                // Needed for 1-bit images above all, where RefWrite would set the pixel whatever
                // the value.
                if (v == 0) continue;
                // A count of 4 skips the coverage sampling below. Larger soft dabs fade out
                // through their table alone, while small ones are also weighted by coverage,
                // except at 1 bit.
                count = small && kBits != 1 ? 1 : 4;
            } else {
                if (small) {
                    // Small dabs are sampled at each pixel, because corners can miss them: radius
                    // 0.4 in the middle of a pixel has outer2 10, while each corner is at 32.
                    count = 1;
                } else if (l * l + tp * tp < inner2) {
                    count = 4;
                } else {
                    const int64_t rr = l + 8, b = tp + 8;
                    // Counts the pixel's corners inside the circle. None drops the pixel, four
                    // means full coverage, and one to three sends it on to be sampled.
                    count = (l * l + tp * tp < outer2) + (rr * rr + tp * tp < outer2) +
                            (l * l + b * b < outer2) + (rr * rr + b * b < outer2);
                    if (count == 0) continue;
                }
                v = kBits == 8 && s.maxMode ? maxLevel : s.opacity;
            }
            if (t.mask) {
                const uint64_t m = t.mask->GetPixel(x + t.maskDx, y + t.maskDy);
                if (kBits == 1) {
                    if (m < 128) continue;
                } else {
                    if (m == 0) continue;
                    // A mask of 255 has to leave the value alone. R8 would turn 65535 into 65534,
                    // and the pixel would be mixed instead of replaced.
                    if (m < 255) v = R8(v * m);
                }
            }
            if (count != 4) {
                int64_t hits = 0, samples = 0;
                // Samples sit at the top left of their cells, and the steps skip columns or rows:
                // with e 5 and stepX 2 the columns are 0, 2 and 4. Offset 0 is taken whatever the
                // step, so samples is at least 1.
                for (int64_t j = 0; j * s.stepY < e; ++j) {
                    for (int64_t i = 0; i * s.stepX < e; ++i) {
                        const int64_t sx = e * x - cxE + i * s.stepX,
                                      sy = e * y - cyE + j * s.stepY;
                        hits += sx * sx + sy * sy < re2;
                        ++samples;
                    }
                }
                // Rounds down, so half coverage is 127 and fails the 128 thresholds below, while
                // three samples of four give 191 and pass.
                uint64_t cov = uint64_t(hits * 255 / samples);
                if (kBits == 1) {
                    if (cov < 128) continue;
                } else {
                    if (!s.antiAlias) {
                        if (cov < 128) continue;
                        cov = 255;
                    }
                    // Runs even when coverage was raised to 255, which takes a 16-bit 65535 down
                    // to 65534. Zero coverage is not skipped either: over a clear pixel,
                    // compositing then stores the dab's colour with alpha 0.
                    v = R8(v * cov);
                }
            }
            // Dither comes after mask and coverage, so these thin out the pattern instead of
            // fading it: a pixel that passes gets the full value. The noise is compared on an
            // 8-bit scale, so 16-bit values are shifted down first.
            if (s.dither) {
                const uint64_t n = uint64_t(DabNoise(x, y));
                if (TRef<Img>::kFull == 255) {
                    if (n > v) continue;
                    if (kBits != 1) v = 255;
                } else {
                    if (n > (v >> 8)) continue;
                    v = 65535;
                }
            }
            // Applied after dither, so the texture still shades the pixels dither has raised to
            // full. 1-bit and 32-bit dabs ignore it.
            if (t.texture && kBits != 1 && kBits != 32) v = R8(v * SampleWrap(*t.texture, x, y));
            img.SetPixel(x, y, static_cast<typename Img::Pixel>(RefWrite<kBits>(s, old, v)));
        }
    }
}

// Fills an image with random, clear or opaque pixels. Random 16-bit alphas would hardly ever be
// exactly 0 or 65535, so without the last two kinds those branches of RefWrite would go almost
// untested.
template <class Img>
void Randomise(Img& img, std::mt19937& rng) {
    std::uniform_int_distribution<uint64_t> any;
    const int kind = int(rng() % 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            uint64_t v = any(rng);
            if (kind == 1) v = 0;                                       // clear
            if (kind == 2 && TRef<Img>::kBits == 32) v |= 0xFF000000u;  // opaque colour
            if (kind == 2 && TRef<Img>::kBits == 64) v |= 0xFFFFull << 48;
            img.SetPixel(x, y, static_cast<typename Img::Pixel>(v));
        }
    }
}

// Paints the same random dab with the renderer and with RefDab on equal images and compares the
// whole of both. One seeded generator supplies all the choices, so a failure repeats, but adding
// or removing a draw changes all the rounds after it.
template <class Img>
void CheckAgainstReference(int rounds, uint32_t seed) {
    using Style = typename TRef<Img>::Style;
    constexpr uint64_t kFull = TRef<Img>::kFull;
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    CImageTile8 mask(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) mask.SetPixel(x, y, uint8_t(rng() % 3 == 0 ? 255 : rng()));
    // Two mask tiles get a single value each instead of pixels: 0, which blocks the dab, and 140,
    // which passes the 1-bit threshold and weakens the value at other depths.
    mask.ClearTile(1, 1);
    mask.SetTileValue(1, 1, 0);
    mask.ClearTile(0, 1);
    mask.SetTileValue(0, 1, 140);
    // Far smaller than the dabs' positions and with odd sides, so sampling has to wrap, and
    // differently in x and y.
    CImage8 texture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) texture.PixelPtr(x, y)[0] = uint8_t(rng());
    for (int round = 0; round < rounds; ++round) {
        Style s;
        // Drawn as 64 bits and cut to the colour's width, since one call of rng gives only 32.
        s.colour = static_cast<decltype(s.colour)>(std::uniform_int_distribution<uint64_t>()(rng));
        s.opacity = static_cast<decltype(s.opacity)>(rng() % 2 ? kFull : rng() % (kFull + 1));
        s.antiAlias = rng() % 3 != 0;
        s.supersample = 1 + int(rng() % 6);
        s.stepX = 1 + int(rng() % 2);
        s.stepY = 1 + int(rng() % 3);
        s.composite = rng() % 4 != 0;
        s.unionBlend = rng() % 3 == 0;
        s.maxMode = rng() % 4 == 0;
        s.falloff = rng() % 3 == 0;
        s.falloffKind = int(rng() % 3);
        s.falloffPower = rng() % 2 ? 1.0 : uni(0.5, 3);
        s.dither = rng() % 5 == 0;
        TDabTarget t;
        if (rng() % 3 == 0) {
            t.mask = &mask;
            t.maskDx = int(rng() % 80) - 40;
            t.maskDy = int(rng() % 80) - 40;
        }
        if (rng() % 3 == 0) t.texture = &texture;
        // Three dabs in four have a radius below 6, around the switch at 3. Centres lie about the
        // tile edge at 128, and even the largest dab ends by 220, inside the image.
        const double r = rng() % 4 ? uni(0.2, 6) : uni(6, 60);
        const TCircle c{uni(100, 160), uni(100, 160), r};
        Img img(250, 240), ref(250, 240);
        Randomise(img, rng);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) ref.SetPixel(x, y, img.GetPixel(x, y));
        ASSERT_TRUE(TRef<Img>::Render(s, img, c, t));
        RefDab(s, ref, c, t);
        // Differences are counted first so that a bad round gives one message with its settings,
        // not one for each pixel.
        int diffs = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) diffs += img.GetPixel(x, y) != ref.GetPixel(x, y);
        ASSERT_EQ(diffs, 0) << "round " << round << " r " << r << " at " << c.x << ", " << c.y
                            << " aa " << s.antiAlias << " e " << s.supersample << " falloff "
                            << s.falloff << " mask " << (t.mask != nullptr) << " texture "
                            << (t.texture != nullptr) << " dither " << s.dither << " max "
                            << s.maxMode << " union " << s.unionBlend;
    }
}

TEST(DabRules, OneBitMatchesThePixelRules) {
    CheckAgainstReference<CImageTile1>(60, 11);
}
TEST(DabRules, EightBitMatchesThePixelRules) {
    CheckAgainstReference<CImageTile8>(120, 12);
}
TEST(DabRules, SixteenBitMatchesThePixelRules) {
    CheckAgainstReference<CImageTile16>(120, 13);
}
TEST(DabRules, ColourMatchesThePixelRules) {
    CheckAgainstReference<CImageTile32>(80, 14);
}
TEST(DabRules, DeepColourMatchesThePixelRules) {
    CheckAgainstReference<CImageTile64>(80, 15);
}

// Pins how often tiles are fetched, not what is painted. The 20 rows make 1 + 2 * 19 = 39, while a
// single fetch for the whole dab would leave the counter at 1.
TEST(DabRules, SerialRowsFetchTheirTilesAsTheyGo) {
    // Every row gets its tile anew: the first fetch allocates (counter 1), each later row's
    // fetch of the allocated tile counts 2. Rows 54 to 73 of a dab of radius 10 at (64, 64).
    CImageTile8 img(256, 256);
    ASSERT_TRUE(RenderDab8(TDabStyle8(), img, {64, 64, 10}));
    EXPECT_EQ(img.GetCounter(0, 0), 1u + 2u * 19);
    // Across a tile boundary each side is fetched by each of its rows.
    CImageTile16 wide(256, 256);
    ASSERT_TRUE(RenderDab16(TDabStyle16(), wide, {128, 64, 10}));
    EXPECT_EQ(wide.GetCounter(0, 0), 1u + 2u * 19);
    EXPECT_EQ(wide.GetCounter(1, 0), 1u + 2u * 19);
}

// --- Per-tile renderers
// ---------------------------------------------------------------------------

template <class Tile>
struct TTileRef;
// The counterpart of TRef for renderers that paint one plain image as a tile. Large and small dabs
// share the entry point, and RefTile picks the matching rule by radius.
template <>
struct TTileRef<CImage8> {
    using Style = TDabStyle8;
    static constexpr uint64_t kFull = 255;
    static bool Paint(const Style& s, CImage8& t, const TDabTileJob& j) {
        return PaintDabTile8(s, t, j);
    }
};
template <>
struct TTileRef<CImage16> {
    using Style = TDabStyle16;
    static constexpr uint64_t kFull = 65535;
    static bool Paint(const Style& s, CImage16& t, const TDabTileJob& j) {
        return PaintDabTile16(s, t, j);
    }
};

template <uint64_t Full>
uint64_t RefTexture(const TDabTileJob& job, uint64_t v, int i, int j) {
    // The tile's origin is added so that the pattern runs on unbroken from one tile to the next.
    const uint64_t t =
        SampleWrap(*job.texture, job.textureX + job.tileX + i, job.textureY + job.tileY + j);
    const uint64_t s = uint64_t(job.textureStrength);
    // Strength fades between the untextured and the textured value. With v 200 and t 128, strength
    // 255 gives 100 and strength 0 gives 200.
    if (job.textureMode == 0) return R8((255 - s) * v + s * R8(v * t));
    if (job.textureMode == 1) {
        // Subtracts the inverse of the texture and stops at 0: t 155 cuts 100, so 200 becomes 100
        // and 80 becomes 0. The factor 257 stretches the cut to 16 bits, as 255 * 257 = 65535.
        uint64_t k = 255 - t;
        if (s != 255) k = R8(s * k);
        const uint64_t cut = Full == 255 ? k : 257 * k;
        return v > cut ? v - cut : 0;
    }
    // Here strength scales the whole result, so strength 0 gives 0, where mode 0 would give v
    // back.
    uint64_t w = R8(v * t);
    if (s != 255) w = R8(s * w);
    return w;
}

// One job of the large or small renderer, pixel by pixel.
template <class Tile>
void RefTile(const typename TTileRef<Tile>::Style& s, Tile& tile, const TDabTileJob& job) {
    constexpr uint64_t kFull = TTileRef<Tile>::kFull;
    auto rf = [](uint64_t z) { return kFull == 255 ? R8(z) : R16(z); };
    const bool large = job.r >= 50;
    const uint64_t colour = s.colour;
    const uint64_t maxLevel = colour * s.opacity / kFull;
    // Large.
    const int64_t bigR = int64_t(job.r);
    // Large dabs work in whole pixels, with centre and radius both cut down. The centre may lie
    // left of or above the tile, so floor is needed: -0.5 must become -1, where a cast would give
    // 0.
    const int64_t lcx = int64_t(std::floor(job.x - job.tileX)),
                  lcy = int64_t(std::floor(job.y - job.tileY));
    // Small.
    const double cx = job.x - job.tileX, cy = job.y - job.tileY, r = job.r;
    const int64_t cx8 = int64_t(std::floor(8 * cx)), cy8 = int64_t(std::floor(8 * cy));
    const int64_t outer2 = int64_t((r * 8) * (r * 8)), tableScale = int64_t(r * 4);
    const int64_t e = s.supersample;
    const int64_t cxE = int64_t(std::floor(e * cx)), cyE = int64_t(std::floor(e * cy));
    const int64_t re2 = int64_t((e * r) * (e * r));
    // Where the soft rim can begin, in eighths: radius 10 with softEdge 2 gives 80 - 24 = 56, or 7
    // pixels. The clamp at 0 keeps a negative distance from squaring into a real circle.
    const int64_t in8 = std::max<int64_t>(0, int64_t(r * 8) - (s.softEdge * 8 + 8));
    const int64_t inner2 = in8 * in8;
    int rim = s.antiAlias ? s.softEdge : 0;
    // A rim wider than the dab is cut to fit: radius 1.5 with softEdge 3 gets a rim of 2.
    if (s.antiAlias && s.softEdge > 0 && int64_t(r) < s.softEdge) rim = int(r) + 1;
    const bool threshold = !s.antiAlias && r <= 3;
    for (int j = job.y0; j < job.y0 + job.h; ++j) {
        for (int i = job.x0; i < job.x0 + job.w; ++i) {
            const uint64_t old = GetPixel(tile, i, j);
            uint64_t v;
            if (large) {
                const int64_t d2 = (i - lcx) * (i - lcx) + (j - lcy) * (j - lcy);
                if (d2 >= bigR * bigR) continue;
                // With a mask the job's strength is not applied; it only stands in when there is
                // no mask. The small branch does the same.
                if (job.mask) {
                    const uint64_t m = GetPixel(*job.mask, i, j);
                    if (m == 0) continue;
                    v = R8(uint64_t(s.opacity) * m);
                } else {
                    v = job.strength != 255 ? R8(uint64_t(s.opacity) * job.strength) : s.opacity;
                }
                // The table holds four entries to a pixel of radius. As d2 is below bigR squared
                // the index stays under 4 * bigR: radius 50 ends at 199.
                if (s.falloff) v = rf(v * job.falloff[d2 * 4 / bigR]);
                if (job.texture) v = RefTexture<kFull>(job, v, i, j);
                if (s.antiAlias) {
                    // The edge fades by squared distance, with no root taken. For radius 50 and
                    // softEdge 1 the band is 99 * 2 = 198, so a pixel 49 away has 2500 - 2401 = 99
                    // left and keeps half its value.
                    const int64_t o = (bigR * bigR - (bigR - 1) * (bigR - 1)) * (s.softEdge + 1);
                    if (bigR * bigR - d2 < o) v = v * uint64_t(bigR * bigR - d2) / uint64_t(o);
                }
            } else {
                if (s.maxMode && old >= maxLevel) continue;
                const int64_t l = 8 * int64_t(i) - cx8, t = 8 * int64_t(j) - cy8;
                int count = 1;
                if (r > 3) {
                    count = (l * l + t * t < outer2) + ((l + 8) * (l + 8) + t * t < outer2) +
                            (l * l + (t + 8) * (t + 8) < outer2) +
                            ((l + 8) * (l + 8) + (t + 8) * (t + 8) < outer2);
                    if (count == 0) continue;
                }
                v = s.opacity;
                // A hard dab above radius 3 is not sampled: a pixel with even one corner inside
                // gets the full opacity.
                if ((s.antiAlias || threshold) && count != 4) {
                    int64_t hits = 0, samples = 0;
                    for (int64_t y = 0; y * s.stepY < e; ++y) {
                        for (int64_t x = 0; x * s.stepX < e; ++x) {
                            const int64_t sx = e * i - cxE + x * s.stepX,
                                          sy = e * j - cyE + y * s.stepY;
                            hits += sx * sx + sy * sy < re2;
                            ++samples;
                        }
                    }
                    v = R8(v * uint64_t(hits * 255 / samples));
                }
                // Centre and distance are in single precision on purpose; doubles can change the
                // truncated value, as TinySoftDabWeighsBySinglePrecisionDistance shows.
                const float fx = (i + 0.5f) - float(cx), fy = (j + 0.5f) - float(cy);
                const float dist = std::sqrt(fx * fx + fy * fy);
                // The rim fades in a straight line over rim + 1 pixels: for radius 10 and rim 2, a
                // distance of 8.5 leaves 1.5 / 3, half the value.
                if (rim > 0 && l * l + t * t > inner2) {
                    if (dist >= float(r))
                        v = 0;
                    else if (float(r) - dist < rim + 1)
                        v = uint64_t(v * (float(r) - dist) / (rim + 1));
                }
                // Turns sampled coverage back into all or nothing. Half coverage at opacity 255
                // gives 127, which is not below 127, so it paints; RefDab's threshold of 128 drops
                // the same pixel.
                if (threshold) v = v < uint64_t(s.opacity >> 1) ? 0 : s.opacity;
                if (job.mask) {
                    const uint64_t m = GetPixel(*job.mask, i, j);
                    if (m == 0) continue;
                    // Unlike RefDab, a mask of 255 is multiplied in too, so a 16-bit 65535 becomes
                    // 65534 here.
                    v = R8(v * m);
                } else if (job.strength != 255) {
                    v = R8(v * job.strength);
                }
                if (s.falloff) {
                    // Tiny dabs work out the weight from the distance; larger ones read the table
                    // by squared distance, without RefDab's shift, so radius 10 and d2 3200 give
                    // index 20.
                    if (r <= 3) {
                        const double u = dist / r;
                        v = u < 1 ? uint64_t(v * BrushFalloff(u, s.falloffPower)) : 0;
                    } else {
                        const int64_t fx8 = cx8 - 8 * i - 4, fy8 = cy8 - 8 * j - 4;
                        const int64_t d2 = fx8 * fx8 + fy8 * fy8;
                        if (d2 >= outer2) continue;
                        v = rf(v * job.falloff[d2 * tableScale / outer2]);
                    }
                }
                if (job.texture) v = RefTexture<kFull>(job, v, i, j);
            }
            uint64_t out = old;
            if (s.maxMode) {
                // Max mode scales the colour by the value and keeps the brighter pixel. Large dabs
                // have no early test against maxLevel, so this comparison alone protects their
                // brighter pixels.
                const uint64_t h = v == kFull ? colour : rf(colour * v);
                if (h > old) out = h;
            } else if (v == kFull) {
                out = colour;
            } else {
                const uint64_t z = colour * v + (kFull - v) * old + 1;
                out = kFull == 255 ? (z + (z >> 8)) >> 8 : (z + (z >> 16)) >> 16;
            }
            *tile.PixelPtr(i, j) = static_cast<decltype(s.colour)>(out);
        }
    }
}

// penGrids: the sub-sample grids the pen paints with (11, 16 or 25 cells, every fourth or fifth
// row or column), small dabs, often centred on the grid so that sub-samples fall exactly on the
// circle.
template <class Tile>
void CheckTilesAgainstReference(int rounds, uint32_t seed, bool penGrids = false) {
    using Style = typename TTileRef<Tile>::Style;
    constexpr uint64_t kFull = TTileRef<Tile>::kFull;
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    CImage8 mask(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) mask.PixelPtr(x, y)[0] = uint8_t(rng() % 3 ? rng() : 255);
    CImage8 texture(7, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) texture.PixelPtr(x, y)[0] = uint8_t(rng());
    for (int round = 0; round < rounds; ++round) {
        Style s;
        s.colour = static_cast<decltype(Style::colour)>(rng() % (kFull + 1));
        s.opacity = static_cast<decltype(Style::opacity)>(rng() % 2 ? kFull : rng() % (kFull + 1));
        s.antiAlias = rng() % 3 != 0;
        s.softEdge = int(rng() % 4);
        s.supersample = 1 + int(rng() % 5);
        s.stepX = 1 + int(rng() % 2);
        s.stepY = 1 + int(rng() % 2);
        s.maxMode = rng() % 4 == 0;
        s.falloff = rng() % 3 == 0;
        s.falloffPower = rng() % 2 ? 1.0 : uni(0.5, 3);
        const int pick = int(rng() % 4);
        // Half the dabs are 50 or larger, for the large rule; the rest are split between the tiny
        // ones up to 3 and the small ones between.
        double r = pick == 0 ? uni(0.3, 3) : pick == 1 ? uni(3, 49.99) : uni(50, 90);
        TDabTileJob job;
        job.tileX = 128 * int(rng() % 3);
        job.tileY = 128 * int(rng() % 3);
        job.x = job.tileX + uni(-20, 150);
        job.y = job.tileY + uni(-20, 150);
        if (penGrids) {
            const int grids[] = {11, 16, 25}, steps[] = {1, 4, 5};
            s.supersample = grids[rng() % 3];
            s.stepX = s.stepY = 1;
            (rng() % 2 ? s.stepX : s.stepY) = steps[rng() % 3];
            // Stays below 50, so pen grids test only the small rule. Half the radii are whole
            // numbers, which helps samples fall right on the circle.
            r = rng() % 2 ? double(1 + rng() % 49) : pick == 0 ? uni(0.3, 3) : uni(3, 49.99);
            if (rng() % 2) {
                const double e = s.supersample;
                // Puts the centre on a grid cell. With grid 16 and radius 5, a sample 48 and 64
                // cells away has 2304 + 4096 = 6400, equal to re2, and must not count as a hit.
                job.x = job.tileX + int(rng() % 170) - 20 + int(rng() % s.supersample) / e;
                job.y = job.tileY + int(rng() % 170) - 20 + int(rng() % s.supersample) / e;
            }
        }
        job.r = r;
        job.x0 = int(rng() % 40);
        job.y0 = int(rng() % 40);
        // The area is at least 50 pixels each way and stays inside the tile. The comparison covers
        // the whole tile, so painting outside the area fails too.
        job.w = 128 - job.x0 - int(rng() % 40);
        job.h = 128 - job.y0 - int(rng() % 40);
        CFalloffTable table;
        // Built at full opacity, because tile jobs multiply the opacity in separately, unlike
        // RefDab's table. The job keeps only a pointer, so the table has to live until Paint
        // returns.
        BuildFalloffTable(table, r, int(kFull), int(rng() % 3), s.falloffPower);
        job.falloff = table.table;
        if (rng() % 3 == 0) job.mask = &mask;
        job.strength = uint8_t(rng() % 2 ? 255 : rng());
        if (rng() % 2 == 0) {
            job.texture = &texture;
            // The origin can be negative, so on the first tile the texture is also sampled left of
            // and above its start.
            job.textureX = int(rng() % 50) - 25;
            job.textureY = int(rng() % 50) - 25;
            job.textureMode = int(rng() % 3);
            job.textureStrength = int(rng() % 2 ? 255 : rng() % 256);
        }
        Tile tile(128, 128), ref(128, 128);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const auto v = static_cast<decltype(Style::colour)>(rng() % (kFull + 1));
                *tile.PixelPtr(x, y) = v;
                *ref.PixelPtr(x, y) = v;
            }
        }
        ASSERT_TRUE(TTileRef<Tile>::Paint(s, tile, job));
        RefTile(s, ref, job);
        int diffs = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) diffs += GetPixel(tile, x, y) != GetPixel(ref, x, y);
        ASSERT_EQ(diffs, 0) << "round " << round << " r " << r << " aa " << s.antiAlias << " soft "
                            << s.softEdge << " falloff " << s.falloff << " mask "
                            << (job.mask != nullptr) << " texture " << (job.texture != nullptr)
                            << " max " << s.maxMode;
    }
}

TEST(DabTileRules, EightBitTilesMatchThePixelRules) {
    CheckTilesAgainstReference<CImage8>(200, 21);
}
TEST(DabTileRules, SixteenBitTilesMatchThePixelRules) {
    CheckTilesAgainstReference<CImage16>(200, 22);
}
TEST(DabTileRules, PenGridsMatchThePixelRules) {
    CheckTilesAgainstReference<CImage8>(300, 23, true);
    CheckTilesAgainstReference<CImage16>(100, 24, true);
}

TEST(DabTileRules, TinySoftDabWeighsBySinglePrecisionDistance) {
    // The distance of a tiny soft dab is taken in single precision; in double this pixel's
    // weight would come out one higher.
    TDabStyle16 s;
    s.antiAlias = false;  // threshold mode: the value is the full opacity before the weight
    s.falloff = true;
    TDabTileJob job;
    job.x = 64.133400200601812;
    job.y = 64.137134207870844;
    job.r = 1.62;
    job.w = job.h = 128;
    CImage16 tile(128, 128);
    Fill(tile, 0);
    ASSERT_TRUE(PaintDabTileSmall16(s, tile, job));
    // The pixel at (64, 63) is measured from its middle. Its farthest corner is about 1.43 from
    // the centre, inside radius 1.62, so coverage is full and only the falloff lowers the value.
    const float dx = 64.5f - float(job.x), dy = 63.5f - float(job.y);
    const float dist = std::sqrt(dx * dx + dy * dy);
    const int expected = int(65535 * BrushFalloff(dist / job.r, 1));
    // Pins the formula to a number of its own, so a change in BrushFalloff shows up apart from a
    // change in the renderer.
    EXPECT_EQ(expected, 15965);
    EXPECT_EQ(GetPixel(tile, 64, 63), expected);
}

}  // namespace dab_rules_test
}  // namespace neet
