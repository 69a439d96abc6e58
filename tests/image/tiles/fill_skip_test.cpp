// The shortcuts of the tiled image that pass over work because of what a fill or an empty source
// row holds must give the pixels the full work gives: compositors over source rows without
// content against plain blits and the spans themselves, and pixel writers on unallocated tiles
// against the same writers on allocated tiles of the same content.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace fill_skip_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::CImageTile;
using neet::PaintOp;

template <class T>
using Tile = CImageTile<T, 128>;

template <class T>
typename Tile<T>::Pixel Word(uint64_t w) {
    using Pixel = typename Tile<T>::Pixel;
    return Tile<T>::kBitsPerPixel == 1 ? Pixel(w & 1) : Pixel(w);
}

// Every pixel of both images, as "x,y" of the first that differs.
template <class T>
std::string FirstDifference(const Tile<T>& a, const Tile<T>& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(uint64_t(a.GetPixel(x, y))) + " against " +
                       std::to_string(uint64_t(b.GetPixel(x, y)));
    return "";
}

// A 200 x 260 source whose first tile row has no content and whose second holds a few values,
// and a destination of one non-zero fill with a few other values in its second tile row: the
// rows the compositors may pass over meet unallocated destination tiles of a non-zero fill.
template <class T>
struct TEmptyRowsFixture {
    Tile<T> src{200, 260};
    Tile<T> dst{200, 260};
    TEmptyRowsFixture() {
        const uint64_t words[] = {0xFFFF'8000'4000'2000ull, 0x8000'FFFF'0000'1234ull, 1, ~0ull,
                                  0x0000'1111'2222'3333ull};
        for (int i = 0; i < 40; ++i) src.SetPixel(i * 5, 130 + i * 3, Word<T>(words[i % 5]));
        dst.Clear(Word<T>(0x8017'5E2A'9C3B'0017ull));  // 8 bits: 0x17, as the fuzzer found it
        for (int i = 0; i < 20; ++i) dst.SetPixel(199 - i * 7, 140 + i, Word<T>(words[i % 5]));
    }
};

template <class T>
typename Tile<T>::Context ContextOf(PaintOp op) {
    typename Tile<T>::Context ctx;
    ctx.op = op;
    ctx.opacity = typename Tile<T>::Context::Opacity(ctx.opacity / 3 * 2);
    return ctx;
}

// The tiled blit of every code against the plain blit of the same pixels; where the rule lets it
// pass over the empty rows, it must not have allocated the destination tiles there either.
template <class T>
void CheckBltOverEmptyRows() {
    for (int code = 0; code < neet::kOpCount; ++code) {
        const PaintOp op = static_cast<PaintOp>(code);
        TEmptyRowsFixture<T> f;
        T plainSrc, plainDst;
        f.src.ToImage(plainSrc);
        f.dst.ToImage(plainDst);
        const auto ctx = ContextOf<T>(op);
        ASSERT_TRUE(f.dst.Blt(ctx, 0, 0, f.src, 0, 0, 200, 260));
        ASSERT_TRUE(neet::Blt(plainDst, ctx, 0, 0, plainSrc, 0, 0, 200, 260));
        Tile<T> want(200, 260);
        want.SetFromImage(plainDst);
        EXPECT_EQ(FirstDifference(f.dst, want), "")
            << Tile<T>::kBitsPerPixel << " bits, code " << code;
        if (neet::MaySkipEmptySourceRows(ctx, f.src)) {
            EXPECT_FALSE(f.dst.IsTileAllocated(0, 0) || f.dst.IsTileAllocated(1, 0))
                << Tile<T>::kBitsPerPixel << " bits, code " << code;
        }
    }
}

TEST(EmptySourceRows, TiledBltMatchesThePlainBlitForEveryCode1) {
    CheckBltOverEmptyRows<CImage1>();
}
TEST(EmptySourceRows, TiledBltMatchesThePlainBlitForEveryCode8) {
    CheckBltOverEmptyRows<CImage8>();
}
TEST(EmptySourceRows, TiledBltMatchesThePlainBlitForEveryCode16) {
    CheckBltOverEmptyRows<CImage16>();
}
TEST(EmptySourceRows, TiledBltMatchesThePlainBlitForEveryCode32) {
    CheckBltOverEmptyRows<CImage32>();
}
TEST(EmptySourceRows, TiledBltMatchesThePlainBlitForEveryCode64) {
    CheckBltOverEmptyRows<CImage64>();
}

// The finding as the fuzzer gave it: code 30 turns an 8-bit 0x17 under an empty source into 0.
TEST(EmptySourceRows, EightBitAdd2OverAnEmptyRowPaintsAsThePlainBlit) {
    Tile<CImage8> src(64, 8), dst(64, 8);
    dst.Clear(0x17);
    neet::TPaintContext8 ctx;
    ctx.op = neet::kOpAdd2;
    ASSERT_TRUE(dst.Blt(ctx, 0, 0, src, 0, 0, 64, 8));
    EXPECT_EQ(dst.GetPixel(10, 3), 0);
}

// Same-depth composites walk the rows as Blt does, through the context's slot.
template <class T>
void CheckCompositeOverEmptyRows() {
    for (int code = 0; code < neet::kOpCount; ++code) {
        const PaintOp op = static_cast<PaintOp>(code);
        TEmptyRowsFixture<T> f;
        T plainSrc, plainDst;
        f.src.ToImage(plainSrc);
        f.dst.ToImage(plainDst);
        auto ctx = ContextOf<T>(op);
        ASSERT_TRUE(neet::Composite(ctx, f.dst, 0, 0, f.src, 0, 0, 200, 260));
        ASSERT_TRUE(neet::Blt(plainDst, ContextOf<T>(op), 0, 0, plainSrc, 0, 0, 200, 260));
        Tile<T> want(200, 260);
        want.SetFromImage(plainDst);
        EXPECT_EQ(FirstDifference(f.dst, want), "")
            << Tile<T>::kBitsPerPixel << " bits, code " << code;
    }
}

TEST(EmptySourceRows, CompositeMatchesThePlainBlitForEveryCode) {
    CheckCompositeOverEmptyRows<CImage1>();
    CheckCompositeOverEmptyRows<CImage8>();
    CheckCompositeOverEmptyRows<CImage16>();
    CheckCompositeOverEmptyRows<CImage32>();
    CheckCompositeOverEmptyRows<CImage64>();
}

// Pairs of depths: every pixel against the span of its source kind run on that one pixel.
template <class D, class S, class Run, class Paint>
void CheckCrossOverEmptyRows(Run run, Paint paint) {
    for (int code = 0; code < neet::kOpCount; ++code) {
        const PaintOp op = static_cast<PaintOp>(code);
        TEmptyRowsFixture<S> s;
        TEmptyRowsFixture<D> d;
        Tile<D> before(200, 260);
        before.CopyFrom(d.dst);
        auto ctx = ContextOf<D>(op);
        ASSERT_TRUE(run(ctx, d.dst, s.src));
        for (int y = 0; y < 260; y += 3)
            for (int x = 0; x < 200; x += 7) {
                const auto want = paint(ctx, before.GetPixel(x, y), s.src.GetPixel(x, y));
                ASSERT_EQ(d.dst.GetPixel(x, y), want)
                    << Tile<D>::kBitsPerPixel << " from " << Tile<S>::kBitsPerPixel
                    << " bits, code " << code << " at " << x << "," << y;
            }
    }
}

TEST(EmptySourceRows, CompositesBetweenDepthsMatchTheirSpans) {
    // 8-bit coverage onto 16 bits and 32-bit pixels onto 8 and 64 bits: codes that needed
    // coverage everywhere else paint under a zero source there.
    CheckCrossOverEmptyRows<CImage16, CImage8>(
        [](neet::TPaintContext16& c, Tile<CImage16>& d, const Tile<CImage8>& s) {
            return neet::Composite(c, d, 0, 0, s, 0, 0, 200, 260);
        },
        [](const neet::TPaintContext16& c, uint16_t p, uint8_t v) {
            return c.PaintPixelCoverage8(&p, &v);
        });
    CheckCrossOverEmptyRows<CImage8, CImage32>(
        [](neet::TPaintContext8& c, Tile<CImage8>& d, const Tile<CImage32>& s) {
            return neet::Composite(c, d, 0, 0, s, 0, 0, 200, 260);
        },
        [](const neet::TPaintContext8& c, uint8_t p, uint32_t v) {
            const neet::TPixel32 px = neet::TPixel32::FromWord(v);
            return c.PaintPixelImage32(&p, &px);
        });
    CheckCrossOverEmptyRows<CImage64, CImage32>(
        [](neet::TPaintContext64& c, Tile<CImage64>& d, const Tile<CImage32>& s) {
            return neet::Composite(c, d, 0, 0, s, 0, 0, 200, 260);
        },
        [](const neet::TPaintContext64& c, uint64_t p, uint32_t v) {
            const neet::TPixel64 d = neet::TPixel64::FromWord(p);
            const neet::TPixel32 px = neet::TPixel32::FromWord(v);
            return c.PaintPixelImage32(&d, &px).ToWord();
        });
}

// Tile-aligned compositing of 8-bit coverage passes over whole empty source tiles: on 8 bits most
// codes paint there.
TEST(EmptySourceRows, TileAlignedCompositeOfAnEmptyTileMatchesTheSpan) {
    for (bool parallel : {false, true}) {
        for (int code = 0; code < neet::kOpCount; ++code) {
            Tile<CImage8> src(512, 512), dst(512, 512);
            dst.Clear(0x17);
            src.SetPixel(300, 300, 200);  // one tile of content among fifteen empty ones
            neet::TPaintContext8 ctx;
            ctx.op = static_cast<PaintOp>(code);
            const neet::TRect all(0, 0, 512, 512);
            ASSERT_TRUE(parallel ? neet::CompositeTilesParallel(ctx, dst, 0, 0, src, all)
                                 : neet::CompositeTiles(ctx, dst, 0, 0, src, all));
            const uint8_t fill = 0x17, zero = 0;
            EXPECT_EQ(dst.GetPixel(10, 10), ctx.PaintPixelCoverage8(&fill, &zero))
                << "code " << code << (parallel ? " parallel" : " serial");
        }
    }
}

// --- Pixel writers on unallocated tiles ----------------------------------------------------------

// Each writer at the same pixel of an unallocated tile and of an allocated tile of the same fill:
// anything else leaves a seam along the tile border.
template <class T>
void CheckWritersAgreeAcrossTheFill(const std::vector<uint64_t>& fills,
                                    const std::vector<uint64_t>& values,
                                    const std::vector<int>& opacities) {
    using Pixel = typename Tile<T>::Pixel;
    for (uint64_t fw : fills)
        for (uint64_t vw : values)
            for (int o : opacities)
                for (int writer = 0; writer < 6; ++writer) {
                    const Pixel fill = Word<T>(fw), value = Word<T>(vw);
                    Tile<T> a(256, 128);
                    a.Clear(fill);
                    a.GetTile(1, 0);  // allocated, still all fill
                    auto write = [&](int x) {
                        switch (writer) {
                            case 0:
                                a.SetPixel(x, 5, value);
                                break;
                            case 1:
                                a.SetPixelMasked(x, 5, value, o);
                                break;
                            case 2:
                                a.BlendPixel(x, 5, value, o);
                                break;
                            case 3:
                                a.PaintPixel(x, 5, value, o);
                                break;
                            case 4:
                                a.MaxPixel(x, 5, value, o);
                                break;
                            default:
                                a.CoverPixel(x, 5, value, o);
                                break;
                        }
                    };
                    write(10);
                    write(138);
                    ASSERT_EQ(a.GetPixel(10, 5), a.GetPixel(138, 5))
                        << Tile<T>::kBitsPerPixel << " bits, writer " << writer << ", fill " << fw
                        << ", value " << vw << ", opacity " << o;
                    // The blends and the 64-bit maximum allocate a tile only for a change.
                    const bool kernelSkip =
                        writer == 2 || writer == 3 || (writer == 4 && Tile<T>::kBitsPerPixel == 64);
                    if (kernelSkip && a.GetPixel(10, 5) == fill) {
                        EXPECT_FALSE(a.IsTileAllocated(0, 0))
                            << Tile<T>::kBitsPerPixel << " bits, writer " << writer;
                    }
                }
}

TEST(FillSkip, WritersAgreeAcrossTheFillOnEveryDepth) {
    CheckWritersAgreeAcrossTheFill<CImage1>({0, 1}, {0, 1}, {0, 127, 128, 255});
    CheckWritersAgreeAcrossTheFill<CImage8>({0, 0x17, 0x80, 0xFF}, {0, 0x16, 0x17, 0x18, 0xFF},
                                            {0, 1, 128, 254, 255});
    CheckWritersAgreeAcrossTheFill<CImage16>({0, 0x1717, 0x8000, 0xFFFF},
                                             {0, 0x1716, 0x1717, 0x1718, 0xFFFF},
                                             {0, 1, 32768, 65534, 65535});
    CheckWritersAgreeAcrossTheFill<CImage32>(
        {0, 0x80FF0000u, 0x00FF0000u, 0xFF102030u},
        {0, 0x80FF0000u, 0x7FFF0000u, 0x81000000u, 0xFF102030u, 0x00FFFFFFu}, {0, 1, 128, 255});
    CheckWritersAgreeAcrossTheFill<CImage64>(
        {0, 0x8000'FFFF'0000'0000ull, 0x0000'FFFF'0000'0000ull, 0xFFFF'1000'2000'3000ull},
        {0, 0x8000'FFFF'0000'0000ull, 0x7FFF'FFFF'0000'0000ull, 0x7FFF'0000'0000'FFFFull,
         0x8001'0000'0000'0000ull, 0x0000'0000'FFFF'0000ull},
        {0, 1, 32768, 65535});
}

// The 64-bit maximum blends the colour in under a higher alpha: a fill above the value as a word
// still changes, and an unallocated tile must change with its allocated neighbour.
TEST(FillSkip, SixtyFourBitMaxPixelChangesAFillAboveTheValue) {
    const uint64_t fill = 0x8000'FFFF'0000'0000ull;   // half-transparent red
    const uint64_t value = 0x7FFF'0000'0000'FFFFull;  // below it as a word
    Tile<CImage64> a(256, 128);
    a.Clear(fill);
    a.GetTile(1, 0);
    a.MaxPixel(10, 5, value, 65535);
    a.MaxPixel(138, 5, value, 65535);
    const uint64_t want = neet::SourceOverMaxAlpha64(fill, value, 0x7FFF);
    ASSERT_NE(want, fill);
    EXPECT_EQ(a.GetPixel(138, 5), want);
    EXPECT_EQ(a.GetPixel(10, 5), want);
    // A transparent fill takes the colour.
    Tile<CImage64> b(128, 128);
    b.Clear(0x0000'FFFF'0000'0000ull);
    b.MaxPixel(3, 3, 0x0000'0000'FFFF'0000ull, 65535);
    EXPECT_EQ(b.GetPixel(3, 3),
              neet::SourceOverMaxAlpha64(0x0000'FFFF'0000'0000ull, 0x0000'0000'FFFF'0000ull, 0));
    // A value that the kernel leaves the fill for allocates nothing.
    Tile<CImage64> c(128, 128);
    c.Clear(fill);
    c.MaxPixel(3, 3, fill, 65535);
    EXPECT_EQ(c.CountAllocatedTiles(),
              neet::SourceOverMaxAlpha64(fill, fill, 0x8000) == fill ? 0 : 1);
}

// A translucent 16-bit value blended onto a fill equal to it changes it: the writer must see that.
TEST(FillSkip, SixteenBitBlendOfAValueOntoItselfIsNotSkipped) {
    uint16_t v = 0, o = 0;
    for (uint32_t tv = 1; tv < 65535 && !v; tv += 251)
        for (uint32_t to : {1u, 100u, 32768u, 65534u})
            if (neet::PaintValue16(uint16_t(tv), uint16_t(tv), int(to)) != tv) {
                v = uint16_t(tv);
                o = uint16_t(to);
                break;
            }
    ASSERT_NE(v, 0) << "no value found that blending onto itself changes";
    Tile<CImage16> a(256, 128);
    a.Clear(v);
    a.GetTile(1, 0);
    a.BlendPixel(10, 5, v, o);
    a.BlendPixel(138, 5, v, o);
    EXPECT_EQ(a.GetPixel(10, 5), neet::PaintValue16(v, v, o));
    EXPECT_EQ(a.GetPixel(138, 5), neet::PaintValue16(v, v, o));
}

}  // namespace fill_skip_test
