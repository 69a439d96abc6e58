// Tiled sources handed to the spans tile by tile from the tiles themselves give the same pixels
// as rows copied whole into the row buffer first (the way masked rows still go): a mask list
// whose one entry has no mask changes nothing but the path, so the two are compared directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace in_place_rows_test {

const TCompositeMaskList kNoOpMasks = {TCompositeMask{}};

// Tiles of every state along a row: allocated with random pixels, unallocated at a non-zero
// fill, unallocated at 0, allocated but all zero.
template <class Tiled>
void FillMixed(Tiled& image, std::mt19937& rng) {
    using Pixel = typename Tiled::Pixel;
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.columns; ++c) {
            // Row 0 runs through the states 0, 1, 2, 3, 0, 1 and row 1 starts at 2, so a tile
            // never has a neighbour of its own state beside, above or below it.
            switch ((c + 2 * r) % 4) {
                case 0:
                    // The last tiles reach past the image, so the bounds are cut: a width of 700
                    // ends inside the tile of columns 640 to 767. The pixel is shifted by 16 twice
                    // because one shift by 32 is undefined for a 32-bit type. There the second
                    // draw drops out; in 64 bits it fills the upper half.
                    for (int y = r * 128; y < std::min(image.height, r * 128 + 128); y += 1)
                        for (int x = c * 128; x < std::min(image.width, c * 128 + 128); x += 1)
                            image.SetPixel(x, y, Pixel(rng()) | Pixel(rng()) << 16 << 16);
                    break;
                case 1:
                    image.SetTileValue(c, r, Pixel(0x80402010u));
                    break;
                case 2:
                    break;
                default:
                    // Called for its side effect: the tile gets a block, whose pixels stay 0.
                    image.GetTile(c, r);
                    break;
            }
        }
    }
}

TEST(InPlaceRowsTest, TiledOntoTiledMatchesTheBufferedRows) {
    const PaintOp ops[] = {
        kOpReplace, kOpUnion, kOpNormal, kOpMul, kOpAdd, kOpDiff, static_cast<PaintOp>(52)};
    // The fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    CImageTile<CImage32, 128> src(700, 300);
    FillMixed(src, rng);
    CImageTile<CImage32, 128> base(650, 330);
    FillMixed(base, rng);
    // (destination x, y, source x, y, w, h): aligned, unaligned, and cut at both ends.
    const int rects[][6] = {{0, 0, 0, 0, 700, 300},
                            {37, 5, 0, 0, 700, 300},
                            {-61, 40, 3, 7, 500, 200},
                            {130, 129, 250, 1, 129, 130}};
    for (PaintOp op : ops) {
        // In the third rectangle 61 columns are cut on the left, so destination column 0 takes
        // source column 3 + 61 = 64. In the fourth the source meets a tile edge after 6 columns
        // (250 to 256) and the destination after 126 (130 to 256), so the pieces of the two do not
        // line up.
        for (const auto& r : rects) {
            for (int opacity : {255, 77}) {
                CImageTile<CImage32, 128> a(650, 330), b(650, 330);
                // Both images start from the same base, so a difference can come only from the
                // path taken.
                ASSERT_TRUE(a.CopyFrom(base));
                ASSERT_TRUE(b.CopyFrom(base));
                TPaintContext32 ca, cb;
                InitPaintContext32(ca, op);
                ca.opacity = uint8_t(opacity);
                // Copied before either run, because Composite writes the dirty rectangle and
                // position into its context, and these are compared below.
                cb = ca;
                const bool ra = Composite(ca, a, r[0], r[1], src, r[2], r[3], r[4], r[5]);
                const bool rb =
                    Composite(cb, b, r[0], r[1], src, r[2], r[3], r[4], r[5], &kNoOpMasks);
                EXPECT_EQ(ra, rb);
                EXPECT_EQ(ca.dirty, cb.dirty);
                EXPECT_EQ(ca.x, cb.x);
                for (int y = 0; y < 330; ++y)
                    for (int x = 0; x < 650; ++x)
                        ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y))
                            << "op " << op << " at " << x << ", " << y << " rect " << r[0] << ", "
                            << r[1] << " opacity " << opacity;
            }
        }
    }
}

TEST(InPlaceRowsTest, TiledOntoPlainMatchesTheBufferedRowsForEveryDepth) {
    std::mt19937 rng(9);
    CImageTile<CImage64, 128> src64(400, 260);
    FillMixed(src64, rng);
    CImageTile<CImage32, 128> src32(400, 260);
    FillMixed(src32, rng);
    CImage32 base32(333, 270);
    CImage64 base64(333, 270);
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 333; ++x) {
            base32.RowPtr(y)[x] = rng();
            // Which of the two draws comes first is not fixed by the language, but it does not
            // matter: both results start from this one base.
            base64.RowPtr(y)[x] = uint64_t(rng()) << 32 | rng();
        }
    CImage8 texture(61, 37);
    for (int i = 0; i < 61 * 37; ++i) texture.pixels[i] = uint8_t(rng());
    for (PaintOp op : {kOpNormal, kOpMul, kOpReplace}) {
        for (bool textured : {false, true}) {
            TPaintContext32 c32;
            InitPaintContext32(c32, op);
            c32.opacity = 200;
            if (textured) c32.texture = &texture;
            TPaintContext64 c64;
            InitPaintContext64(c64);
            c64.op = op;
            c64.opacity = 50000;
            if (textured) c64.texture = &texture;

            CImage32 a32(333, 270), b32(333, 270);
            Paste(a32, 0, 0, base32);
            Paste(b32, 0, 0, base32);
            TPaintContext32 ca = c32, cb = c32;
            // The offset cuts both sides: destination columns 0 to 332 take source columns 45 to
            // 377. Rows 0 to 2 and 263 to 269 lie outside the copy and keep the base.
            BltTiledToImage(ca, a32, -45, 3, src64, 0, 0, 400, 260);
            BltTiledToImage(cb, b32, -45, 3, src64, 0, 0, 400, 260, &kNoOpMasks);
            EXPECT_TRUE(Equals(a32, b32)) << "64 to 32, op " << op << " textured " << textured;

            CImage64 a64(333, 270), b64(333, 270);
            Paste(a64, 0, 0, base64);
            Paste(b64, 0, 0, base64);
            TPaintContext64 da = c64, db = c64;
            // Nine source rows are cut at the top and the right side is cut at column 332, so
            // source columns 5 to 266 land on 71 to 332.
            BltTiledToImage(da, a64, 71, -9, src32, 5, 0, 390, 260);
            BltTiledToImage(db, b64, 71, -9, src32, 5, 0, 390, 260, &kNoOpMasks);
            // Both loops test the flag, so the comparison ends at the first different pixel and
            // reports once instead of once per pixel.
            bool same = true;
            for (int y = 0; y < 270 && same; ++y)
                for (int x = 0; x < 333 && same; ++x) same = a64.RowPtr(y)[x] == b64.RowPtr(y)[x];
            EXPECT_TRUE(same) << "32 to 64, op " << op << " textured " << textured;
        }
    }
}

}  // namespace in_place_rows_test
}  // namespace neet
