// The page object of comic manuscripts: templates, crop marks and guides for a page and a spread,
// hidden guides, the band offset, thin outlines, refused measures and the thumbnail.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "engine/vector/comic_page.h"
#include "engine/vector/shape_geometry.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/shape_style.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace neet {
namespace comic_page_test {

using Tile32 = CImageTile<CImage32, 128>;

// At 254 dpi one centimetre is exactly 100 pixels.
constexpr int kDpi = 254;

bool Black(const Tile32& t, int x, int y) {
    return t.GetPixel(x, y) == 0xff000000u;
}
bool Blue(const Tile32& t, int x, int y) {
    const uint32_t p = t.GetPixel(x, y);
    return (p >> 24) != 0 && (p & 0xffffffu) == 0x0040ffu;
}
bool Clear(const Tile32& t, int x, int y) {
    return t.GetPixel(x, y) >> 24 == 0;
}

TShapeStyle B4() {
    TShapeStyle s;
    s.kind = kShapeComic;
    CComicTemplate().ApplyTo(s);
    return s;
}

TEST(ComicTemplate, PresetsAndDefault) {
    const struct {
        void (CComicTemplate::*set)();
        double ow, oh, iw, ih;
    } cases[] = {{&CComicTemplate::SetA4, 21.0, 29.7, 18.0, 26.8},
                 {&CComicTemplate::SetA5, 14.8, 21.0, 12.5, 18.0},
                 {&CComicTemplate::SetB4, 25.7, 36.4, 21.2, 30.0},
                 {&CComicTemplate::SetB5, 18.2, 25.7, 14.9, 21.9}};
    for (const auto& c : cases) {
        CComicTemplate t;
        t.open = true;
        t.openOffset = 3;
        (t.*c.set)();
        EXPECT_EQ(t.outerWidth, c.ow);
        EXPECT_EQ(t.outerHeight, c.oh);
        EXPECT_EQ(t.innerWidth, c.iw);
        EXPECT_EQ(t.innerHeight, c.ih);
        EXPECT_EQ(t.cutSize, 0.5);
        EXPECT_FALSE(t.open);
        EXPECT_EQ(t.openOffset, 0.0);
    }
    // The style's own defaults are B4 too.
    const TShapeStyle style;
    const CComicTemplate b4;
    EXPECT_EQ(style.outerWidth, b4.outerWidth);
    EXPECT_EQ(style.innerHeight, b4.innerHeight);
    EXPECT_EQ(style.cutSize, b4.cutSize);
}

TEST(ComicPage, SinglePageMarksAndGuides) {
    // 3000 x 4000 canvas: centre (1500, 2000), trim 2570 x 3640, bleed 50, marks 200 long.
    Tile32 t(3000, 4000);
    ASSERT_TRUE(DrawComicPage(t, B4(), 3000, 4000, kDpi, TShapeDrawParam(), 0));
    const int xL = 165, xR = 2835, yT = 130, yB = 3870;
    // Top-left corner: verticals at the bleed and trim edges, three pixels thick, going up.
    for (int x : {xL - 1, xL, xL + 1, xL + 50}) EXPECT_TRUE(Black(t, x, 100)) << x;
    EXPECT_TRUE(Clear(t, xL + 2, 100));
    EXPECT_TRUE(Clear(t, xL - 2, 100));
    // Horizontals at the bleed and trim edges going left.
    for (int y : {yT - 1, yT, yT + 1, yT + 50}) EXPECT_TRUE(Black(t, 100, y)) << y;
    // Bottom-right corner.
    EXPECT_TRUE(Black(t, xR, 3900));
    EXPECT_TRUE(Black(t, xR - 50, 3900));
    EXPECT_TRUE(Black(t, 2900, yB));
    EXPECT_TRUE(Black(t, 2900, yB - 50));
    // Centre marks above, below and beside the bleed.
    EXPECT_TRUE(Black(t, 1500, 50));
    EXPECT_TRUE(Black(t, 1500, 3950));
    EXPECT_TRUE(Black(t, 50, 2000));
    EXPECT_TRUE(Black(t, 2950, 2000));
    // Inner frame 2120 x 3000 from (440, 500): two outlines, the second one pixel outside.
    EXPECT_TRUE(Blue(t, 440, 1000));
    EXPECT_TRUE(Blue(t, 439, 1000));
    EXPECT_TRUE(Clear(t, 441, 1000));
    EXPECT_TRUE(Blue(t, 1000, 500));
    // Trim and bleed rectangles.
    EXPECT_TRUE(Blue(t, 215, 1000));
    EXPECT_TRUE(Blue(t, 165, 1000));
    // Centre cross, 100 pixels each way, two pixels thick.
    EXPECT_TRUE(Blue(t, 1450, 2000));
    EXPECT_TRUE(Blue(t, 1450, 1999));
    EXPECT_TRUE(Blue(t, 1500, 1950));
    EXPECT_TRUE(Blue(t, 1499, 1950));
    EXPECT_TRUE(Clear(t, 1450, 2001));
}

TEST(ComicPage, HiddenGuidesLeaveOnlyTheMarks) {
    Tile32 t(3000, 4000);
    TShapeDrawParam p;
    p.hideGuides = true;
    ASSERT_TRUE(DrawComicPage(t, B4(), 3000, 4000, kDpi, p, 0));
    EXPECT_TRUE(Clear(t, 440, 1000));
    EXPECT_TRUE(Clear(t, 1450, 2000));
    EXPECT_TRUE(Black(t, 165, 100));
    EXPECT_TRUE(Black(t, 1500, 50));
}

TEST(ComicPage, SpreadWithoutOffsetMeetsAtTheCentre) {
    TShapeStyle s = B4();
    s.open = true;
    Tile32 t(6000, 4000);
    ASSERT_TRUE(DrawComicPage(t, s, 6000, 4000, kDpi, TShapeDrawParam(), 0));
    // Page centres 3000 -/+ 1285; the vertical centre marks sit there, none at the canvas centre.
    EXPECT_TRUE(Black(t, 1715, 50));
    EXPECT_TRUE(Black(t, 4285, 3950));
    EXPECT_TRUE(Clear(t, 3000, 50));
    EXPECT_TRUE(Clear(t, 3000, 3950));
    // Whole-spread corners: xL = 3000 - 2570 - 50.
    EXPECT_TRUE(Black(t, 380, 100));
    EXPECT_TRUE(Black(t, 430, 100));
    EXPECT_TRUE(Black(t, 5620, 100));
    // Each page has its cross; the two trim rectangles touch at the canvas centre.
    EXPECT_TRUE(Blue(t, 1715 - 50, 2000));
    EXPECT_TRUE(Blue(t, 4285 + 50, 2000));
    EXPECT_TRUE(Blue(t, 3000, 1000));
    // An offset of 1 cm pushes each page 100 pixels out.
    s.openOffset = 1.0;
    Tile32 u(6000, 4000);
    ASSERT_TRUE(DrawComicPage(u, s, 6000, 4000, kDpi, TShapeDrawParam(), 0));
    EXPECT_TRUE(Black(u, 1615, 50));
    EXPECT_TRUE(Black(u, 4385, 50));
    EXPECT_TRUE(Black(u, 280, 100));
}

TEST(ComicPage, BandOffsetMovesEverythingUp) {
    Tile32 whole(3000, 4000);
    ASSERT_TRUE(DrawComicPage(whole, B4(), 3000, 4000, kDpi, TShapeDrawParam(), 0));
    for (int band : {0, 3, 15}) {
        SCOPED_TRACE(band);
        Tile32 t(3000, 256);
        DrawComicPage(t, B4(), 3000, 4000, kDpi, TShapeDrawParam(), -128 * band);
        int differences = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 3000; ++x)
                differences += t.GetPixel(x, y) != whole.GetPixel(x, y + 128 * band);
        EXPECT_EQ(differences, 0);
    }
}

TEST(ComicPage, ScaleAndTranslationOfTheView) {
    TShapeDrawParam p;
    p.sx = p.sy = 0.5;
    p.tx = 10;
    p.ty = 20;
    Tile32 t(1600, 2100);
    ASSERT_TRUE(DrawComicPage(t, B4(), 3000, 4000, kDpi, p, 0));
    // Centre (760, 1020); bleed edge 760 - 642.5 - 25; marks 100 long.
    EXPECT_TRUE(Black(t, 92, 60));
    EXPECT_TRUE(Black(t, 760, 10));
    EXPECT_TRUE(Clear(t, 700, 700));
}

TEST(ComicPage, BadMeasuresDrawNothing) {
    const double bad[] = {std::nan(""), INFINITY, -INFINITY};
    for (double v : bad) {
        for (int field = 0; field < 3; ++field) {
            TShapeStyle s = B4();
            TShapeDrawParam p;
            if (field == 0) s.outerWidth = v;
            if (field == 1) s.cutSize = v;
            if (field == 2) p.sx = v;
            Tile32 t(300, 300);
            EXPECT_FALSE(DrawComicPage(t, s, 300, 300, kDpi, p, 0));
            EXPECT_TRUE(Clear(t, 150, 150));
        }
    }
    // Absurd but finite measures are clipped, not overflowed.
    TShapeStyle s = B4();
    s.outerWidth = 1e300;
    s.cutSize = -1e300;
    Tile32 t(300, 300);
    EXPECT_TRUE(DrawComicPage(t, s, 300, 300, kDpi, TShapeDrawParam(), 0));
}

TEST(ComicPage, NarrowOutlineStillHasTwoEdges) {
    Tile32 t(20, 20);
    DrawRectOutline32(t, 5, 5, 1, 1, 0xff000000u, 255);
    EXPECT_TRUE(Black(t, 5, 5));
    EXPECT_TRUE(Black(t, 6, 5));
    EXPECT_TRUE(Black(t, 5, 6));
    EXPECT_TRUE(Black(t, 6, 6));
    EXPECT_TRUE(Clear(t, 7, 5));
    Tile32 u(20, 20);
    DrawRectOutline32(u, 2, 2, 10, 4, 0xff000000u, 255);
    EXPECT_TRUE(Black(u, 11, 2));
    EXPECT_TRUE(Black(u, 2, 5));
    EXPECT_TRUE(Black(u, 11, 4));
    EXPECT_TRUE(Clear(u, 12, 2));
    EXPECT_TRUE(Clear(u, 5, 3));
}

TEST(ComicPage, ThickLinesGrowTheWayTheirNamesSay) {
    Tile32 t(20, 20);
    DrawHLine2(t, 2, 10, 8, 10, 0xff000000u, 255);
    EXPECT_TRUE(Black(t, 5, 10) && Black(t, 5, 9) && Clear(t, 5, 11));
    DrawVLine2(t, 15, 2, 15, 6, 0xff000000u, 255);
    EXPECT_TRUE(Black(t, 15, 4) && Black(t, 14, 4) && Clear(t, 16, 4));
    Tile32 u(20, 20);
    DrawHLine3(u, 2, 10, 8, 10, 0xff000000u, 255);
    EXPECT_TRUE(Black(u, 5, 9) && Black(u, 5, 10) && Black(u, 5, 11) && Clear(u, 5, 12));
    DrawVLine3(u, 15, 2, 15, 6, 0xff000000u, 255);
    EXPECT_TRUE(Black(u, 14, 4) && Black(u, 15, 4) && Black(u, 16, 4) && Clear(u, 17, 4));
}

TEST(ComicPage, PageShapeDrawsOnItsDocument) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->Initialize(3000, 4000, kLayer32bpp));
    doc->SetDpi(kDpi);
    CShapeObject page;
    page.owner = doc.get();
    page.SetComic(L"page");
    Tile32 t(3000, 4000);
    ASSERT_TRUE(page.RasterizeAndComposite(t, TShapeDrawParam(), 0));
    EXPECT_TRUE(Black(t, 165, 100));
    EXPECT_TRUE(Blue(t, 440, 1000));
}

TEST(ComicPage, Thumbnails) {
    CImage32 single(28, 40);
    DrawComicThumbnail(single, false);
    EXPECT_EQ(GetPixel(single, 0, 0), 0xffffffffu);
    EXPECT_NE(GetPixel(single, 4, 4), 0xffffffffu);
    EXPECT_NE(GetPixel(single, 8, 20), 0xffffffffu);
    EXPECT_EQ(GetPixel(single, 6, 20), 0xffffffffu);
    CImage32 spread(40, 28);
    DrawComicThumbnail(spread, true);
    EXPECT_NE(GetPixel(spread, 20, 0), 0xffffffffu);
    EXPECT_NE(GetPixel(spread, 23, 10), 0xffffffffu);
    EXPECT_EQ(GetPixel(spread, 21, 10), 0xffffffffu);
    // Translucent black: grey, never fully black.
    EXPECT_NE(GetPixel(spread, 20, 0), 0xff000000u);
}

}  // namespace comic_page_test
}  // namespace neet
