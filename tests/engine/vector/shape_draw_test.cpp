// Shape geometry and drawing: polygons per kind, exact rectangles, fill rules, anti-aliasing
// switches, frames, bitmaps through their mip levels and repeats, and the anti-aliased edge
// against Qt's own polygon fill.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <memory>

#include "base/geometry/outline.h"
#include "engine/document/document.h"
#include "engine/vector/shape_object.h"

namespace neet {
namespace shape_draw_test {

using Tile32 = CImageTile<CImage32, 128>;

std::vector<TPoint2> Pts(std::initializer_list<TPoint2> list) {
    return std::vector<TPoint2>(list);
}

uint32_t Alpha(uint32_t p) {
    return p >> 24;
}

// ASSERT_TRUE returns from this helper alone, which is why the helper must return void. When
// drawing fails the test is marked as failed, but the caller carries on to its pixel checks.
void Draw(CShapeObject& o, Tile32& target, const TShapeDrawParam& param = TShapeDrawParam()) {
    ASSERT_TRUE(o.RasterizeAndComposite(target, param, 0));
}

TEST(ShapeGeometry, RectangleAtScaleTwo) {
    CShapeObject o;
    o.SetRect(10, 20, 30, 40);
    TShapeDrawParam p;
    p.sx = p.sy = 2;
    TShapeGeometry g;
    o.BuildGeometry(g, p);
    EXPECT_EQ(g.fill, Pts({{20, 40}, {80, 40}, {80, 120}, {20, 120}}));
    // The outline keeps document units. It runs through corners and edge midpoints in turn, (10 +
    // 40) / 2 = 25 across and (20 + 60) / 2 = 40 down, and repeats its start to close: nine
    // points.
    EXPECT_EQ(g.outline, Pts({{10, 20},
                              {25, 20},
                              {40, 20},
                              {40, 40},
                              {40, 60},
                              {25, 60},
                              {10, 60},
                              {10, 40},
                              {10, 20}}));
    EXPECT_TRUE(g.rings.empty());
}

TEST(ShapeGeometry, OutlinesAreShiftedButNotScaled) {
    CShapeObject poly;
    poly.SetPolygon(Pts({{0, 0}, {10, 0}, {0, 10}}), false, 1);
    TShapeDrawParam p;
    p.sx = p.sy = 2;
    p.ox = 5;
    p.tx = 1;
    TShapeGeometry g;
    poly.BuildGeometry(g, p);
    EXPECT_EQ(g.outline, Pts({{5, 0}, {15, 0}, {5, 10}, {5, 0}}));
    // ox is added before scaling and tx after it: (0 + 5) * 2 + 1 = 11 and (10 + 5) * 2 + 1 = 31.
    // The outline above took ox alone.
    EXPECT_EQ(g.fill, Pts({{11, 0}, {31, 0}, {11, 20}}));
    // GetOutlinePoints takes no parameters, so this overload has to run first: the shift of 5 in
    // the points below can only have come from p.
    poly.BuildGeometry(p);
    // The outline points the rectangle selection tests: the outline, then each edge's midpoint.
    const std::vector<TPoint2> outline = poly.GetOutlinePoints();
    // Four outline points, the repeated start among them, and four midpoints. Index 4 lies between
    // (5, 0) and (15, 0). Index 7 fits the pair of last and first point, which coincide at (5, 0),
    // so the midpoint falls there too.
    ASSERT_EQ(outline.size(), 8u);
    EXPECT_EQ(outline[4], TPoint2(10, 0));
    EXPECT_EQ(outline[7], TPoint2(5, 0));
}

TEST(ShapeGeometry, KindsWithoutPolygons) {
    CShapeObject line, curve, comic;
    line.SetLine(Pts({{3, 3}}), false, 1, 4);
    curve.SetCurve({{1, 1, 1}, {5, 5, 1}}, 2, 0, true);
    comic.SetComic(L"c");
    for (CShapeObject* o : {&line, &curve, &comic}) {
        TShapeGeometry g;
        o->BuildGeometry(g, TShapeDrawParam());
        EXPECT_TRUE(g.fill.empty());
        EXPECT_TRUE(g.rings.empty());
    }
}

TEST(ShapeGeometry, FrameRingsNeverThinnerThanOnePixel) {
    // r = 0 at scale 1, r = 2 at scale 0.25 (0.5) and r = 4 at 0.25 (exactly 1) all give 1.
    const struct {
        int r;
        double s;
        double inner;
    } cases[] = {{0, 1.0, 1.0}, {2, 0.25, 1.0}, {4, 0.25, 1.0}, {3, 1.0, 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        CShapeObject o;
        o.SetRectFrame(0, 0, 400, 200, c.r);
        TShapeDrawParam p;
        p.sx = p.sy = c.s;
        TShapeGeometry g;
        o.BuildGeometry(g, p);
        ASSERT_EQ(g.rings.size(), 2u);
        // rings[0] is the inner edge of the frame. The box starts at (0, 0), so the left and top
        // of these bounds are the drawn thickness itself.
        const TRectD inner = CPolygon::GetBounds(g.rings[0]);
        EXPECT_NEAR(inner.x, c.inner, 1e-9);
        EXPECT_NEAR(inner.y, c.inner, 1e-9);
        EXPECT_TRUE(g.fill.empty());
    }
}

TEST(ShapeDraw, OpacityTwoFiftyFiveReplacesTwoFiftyFourComposites) {
    const struct {
        int opacity;
        uint32_t under;
        uint32_t expect;
    } cases[] = {
        {255, 0x80ffffffu, 0xffff0000u},  // replaced, alpha included
        {255, 0x00000000u, 0xffff0000u},
        {254, 0x00000000u, 0xfeff0000u},  // over nothing: the colour at its opacity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        Tile32 t(64, 64);
        t.FillRect(0, 0, 64, 64, c.under);
        CShapeObject o;
        o.SetRect(10, 10, 20, 20);
        o.style.colour = 0x00ff0000u;  // alpha of the colour plays no part
        o.style.opacity = uint8_t(c.opacity);
        Draw(o, t);
        EXPECT_EQ(t.GetPixel(15, 15), c.expect);
        EXPECT_EQ(t.GetPixel(5, 5), c.under);
    }
    // 254 over opaque white keeps the white's full alpha, where a replace would write 254.
    Tile32 t(64, 64);
    t.FillRect(0, 0, 64, 64, 0xffffffffu);
    CShapeObject o;
    o.SetRect(10, 10, 20, 20);
    o.style.colour = 0xffff0000u;
    o.style.opacity = 254;
    Draw(o, t);
    EXPECT_EQ(Alpha(t.GetPixel(15, 15)), 255u);
    // Blending at 254 leaves 1/255 of the white, about 1 in green and blue. Opaque pure red here
    // would mean that 254 had been handled like 255.
    EXPECT_NE(t.GetPixel(15, 15), 0xffff0000u);
}

TEST(ShapeDraw, ExactRectangleFloorsTheLeftAndCeilsTheWidth) {
    // 105 * 0.1 = 10.5 to 202 * 0.1 = 20.2: from x = 10, 10 wide.
    Tile32 t(64, 64);
    CShapeObject o;
    o.SetRect(105, 0, 97, 100);
    TShapeDrawParam p;
    p.sx = p.sy = 0.1;
    Draw(o, t, p);
    EXPECT_EQ(t.GetPixel(9, 5), 0u);
    EXPECT_EQ(t.GetPixel(10, 5), 0xff000000u);
    EXPECT_EQ(t.GetPixel(19, 5), 0xff000000u);
    // The ceiling is taken of the width, 20.2 - 10.5 = 9.7 to 10, and not of the right edge:
    // rounding 20.2 up to 21 would have covered column 20.
    EXPECT_EQ(t.GetPixel(20, 5), 0u);
    EXPECT_EQ(t.GetPixel(10, 9), 0xff000000u);
    EXPECT_EQ(t.GetPixel(10, 10), 0u);
    // Clipped to the target, also far outside it.
    CShapeObject far;
    far.SetRect(-1e9, -1e9, 2e9, 2e9);
    Tile32 u(32, 32);
    Draw(far, u);
    EXPECT_EQ(u.GetPixel(31, 31), 0xff000000u);
}

TEST(ShapeDraw, FillRulesOnASelfCrossingPolygon) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    std::vector<TPoint2> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns 144 degrees and so skips a corner; five steps make 720 degrees, two full
        // turns round the centre. The start at -90 degrees puts the first tip at the top, (50,
        // 10), since y grows downwards.
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star.emplace_back(50 + 40 * std::cos(a), 50 + 40 * std::sin(a));
    }
    for (bool oddEven : {true, false}) {
        SCOPED_TRACE(oddEven);
        Tile32 t(100, 100);
        CShapeObject o;
        o.SetPolygon(star, false, 1);
        o.style.oddEven = oddEven;
        Draw(o, t);
        // A winding count of 2 is even, so the odd-even rule leaves a hole, while the winding rule
        // fills whatever is not 0. The tips are wound once and are filled under both.
        EXPECT_EQ(t.GetPixel(50, 50), oddEven ? 0u : 0xff000000u);
        EXPECT_EQ(t.GetPixel(50, 15), 0xff000000u);  // a point of the star
    }
}

TEST(ShapeDraw, AntiAliasingModes) {
    // The table gives the rule: mode 0 follows the shape's own switch, mode 1 turns smoothing on
    // and mode 2 turns it off, whatever the shape says.
    const struct {
        uint32_t mode;
        bool own;
        bool partial;
    } cases[] = {{0, false, false}, {0, true, true},  {1, false, true},
                 {1, true, true},   {2, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.own);
        Tile32 t(64, 64);
        CShapeObject o;
        // None of the three edges is horizontal or vertical, so smoothing has to leave partly
        // covered pixels along them; an upright rectangle on whole pixels would not tell the modes
        // apart.
        o.SetPolygon(Pts({{2, 2}, {60, 10}, {20, 60}}), false, 1);
        o.style.aa = c.own;
        TShapeDrawParam p;
        p.aaMode = c.mode;
        Draw(o, t, p);
        int partial = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t a = Alpha(t.GetPixel(x, y));
                partial += a > 0 && a < 255;
            }
        EXPECT_EQ(partial > 0, c.partial) << partial;
    }
}

TEST(ShapeDraw, AntiAliasedEdgesAgreeWithQtWithinTolerance) {
    // Tolerance: every pixel's alpha within 40 of Qt's, and the mean difference below 2.
    std::vector<TPoint2> pts;
    QPolygonF qpoly;
    for (int i = 0; i < 64; ++i) {
        const double a = 2 * M_PI * i / 64;
        const double r = i % 2 ? 70 : 100;
        // Radii 70 and 100 alternate to give a star of 32 points. The offsets 0.3 and 0.7 take it
        // off the pixel grid, and its reach of 128.7 + 100 = 228.7 stays inside the 256 pixels.
        pts.emplace_back(128 + r * std::cos(a) + 0.3, 128 + r * std::sin(a) + 0.7);
        qpoly << QPointF(pts.back().x, pts.back().y);
    }
    Tile32 t(256, 256);
    CShapeObject o;
    o.SetPolygon(pts, false, 1);
    o.style.aa = true;
    Draw(o, t);
    QImage q(256, 256, QImage::Format_ARGB32);
    q.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read: its destructor finishes
        // painting on q.
        QPainter painter(&q);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The default pen would stroke the outline as well and widen Qt's polygon, which this
        // comparison of fills would count as error.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0));
        painter.drawPolygon(qpoly, Qt::WindingFill);
    }
    int worst = 0;
    double sum = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Alpha is unsigned; without the cast to int a smaller value minus a larger one would
            // wrap to a huge number instead of going negative.
            const int d = std::abs(int(Alpha(t.GetPixel(x, y))) - qAlpha(q.pixel(x, y)));
            worst = std::max(worst, d);
            sum += d;
        }
    EXPECT_LE(worst, 40);
    EXPECT_LT(sum / (256 * 256), 2.0);
}

TEST(ShapeDraw, FrameThickerThanHalfItsBoxIsFilledWhole) {
    // A 20 x 20 frame: at r = 9 a 2 x 2 hole stays, at 10 (exactly half) and beyond none.
    const struct {
        int r;
        bool hole;
    } cases[] = {{9, true}, {10, false}, {11, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        Tile32 t(64, 64);
        CShapeObject o;
        o.SetRectFrame(10, 10, 20, 20, c.r);
        Draw(o, t);
        // At r = 9 the hole spans 19 to 21 and holds pixel 20. At r = 40 the inner left edge would
        // be 50 and the inner right -10, a ring turned inside out, and the centre must still be
        // filled.
        EXPECT_EQ(t.GetPixel(20, 20), c.hole ? 0u : 0xff000000u);
        EXPECT_EQ(t.GetPixel(10, 10), 0xff000000u);
        EXPECT_EQ(t.GetPixel(30, 30), 0u);
    }
    // The same for a polygon frame.
    Tile32 t(64, 64);
    CShapeObject o;
    // No point of this triangle is farther than about 9 from an edge, well under the thickness of
    // 30. The pixel tested is next to the centroid, (26.7, 20.7).
    o.SetFrame(Pts({{10, 10}, {40, 12}, {30, 40}}), 30);
    Draw(o, t);
    EXPECT_EQ(t.GetPixel(27, 20), 0xff000000u);
}

TEST(ShapeDraw, MipLevelTable) {
    const double cut = std::ldexp(1.0, -10);
    // The level counts halvings, and the residual is g times 2 to that level. Below 1, halving
    // goes on while the residual is 0.5 or less: 0.3 becomes 0.6 at level 1, and 1.5 / 1024
    // becomes 0.75 at level 9. At 1 / 1024 and under there is no level, -1, and g comes back as it
    // was.
    const struct {
        double g;
        int level;
        double residual;
    } cases[] = {
        {2.0, 0, 2.0},        {1.0, 0, 1.0},    {0.5000001, 0, 0.5000001},
        {0.5, 1, 1.0},        {0.3, 1, 0.6},    {0.25, 2, 1.0},
        {cut * 1.5, 9, 0.75}, {cut, -1, cut},   {cut * 0.5, -1, cut * 0.5},
        {0.0, -1, 0.0},       {-1.0, -1, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        double residual = 0;
        EXPECT_EQ(ChooseMipLevel(c.g, residual), c.level);
        EXPECT_DOUBLE_EQ(residual, c.residual);
    }
    double residual = 0;
    EXPECT_EQ(ChooseMipLevel(std::nan(""), residual), -1);
}

// Columns of row y with any alpha.
int CoveredColumns(const Tile32& t, int y) {
    int n = 0;
    for (int x = 0; x < t.width; ++x) n += Alpha(t.GetPixel(x, y)) > 0;
    return n;
}

TEST(ShapeDraw, BitmapsThroughTheirLevels) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(400, 400));
    doc->SetDpi(600);
    Tile32 image(100, 100);
    image.FillRect(0, 0, 100, 100, 0xff00ff00u);
    CImageTile<CImage8, 128> image8(100, 100);
    image8.FillRect(0, 0, 100, 100, 255);
    const struct {
        int depth;
        double zoom;
        int columns;
    } cases[] = {
        {32, 1.0, 100}, {32, 2.0, 200}, {32, 0.3, 30},  // level 1 (50 wide) at 0.6
        {8, 2.0, 100},                                  // 8-bit bitmaps draw at their own size
        {8, 0.3, 50},                                   // and at power-of-two steps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.zoom);
        CShapeObject o;
        o.SetOwner(doc.get());
        if (c.depth == 32)
            ASSERT_TRUE(o.SetBitmap32FromTile(image, kShapeBitmap));
        else
            ASSERT_TRUE(o.SetBitmap8FromTile(image8, kShapeBitmap));
        o.style.zoomx = o.style.zoomy = c.zoom;
        Tile32 t(400, 400);
        Draw(o, t);
        // Row 10 lies inside even the smallest picture, 30 rows high. At zoom 0.3 the 32-bit
        // bitmap applies the residual 0.6 to its 50 columns, the 8-bit one does not.
        EXPECT_EQ(CoveredColumns(t, 10), c.columns);
    }
}

TEST(ShapeDraw, RepeatsDrawOnceAtZeroAndOnlyWhatShows) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(64, 64));
    doc->SetDpi(600);
    Tile32 image(10, 10);
    image.FillRect(0, 0, 10, 10, 0xff0000ffu);
    // Counts of 0 and below still draw one copy. At 10^9 each way there would be 10^18 copies to
    // walk through, whereas seven across already span the 64 columns.
    const struct {
        int rx, ry;
        int columns;
        bool below;
    } cases[] = {{0, 0, 10, false},
                 {-5, 1, 10, false},
                 {2, 1, 20, false},
                 {2, 2, 20, true},
                 {1000000000, 1000000000, 64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry);
        CShapeObject o;
        o.SetOwner(doc.get());
        ASSERT_TRUE(o.SetBitmap32FromTile(image, kShapeBitmap));
        o.style.repeatx = c.rx;
        o.style.repeaty = c.ry;
        Tile32 t(64, 64);
        Draw(o, t);
        EXPECT_EQ(CoveredColumns(t, 5), c.columns);
        // Row 15 belongs to the second row of copies, rows 10 to 19, so it shows the effect of
        // repeaty on its own.
        EXPECT_EQ(t.GetPixel(5, 15) != 0, c.below);
    }
}

TEST(ShapeDraw, BitmapAtAZeroResolutionDrawsAtItsPixelSize) {
    auto doc = std::make_unique<CMangaEngine>();
    ASSERT_TRUE(doc->SetCanvasSize(64, 64));
    Tile32 image(10, 10);
    image.FillRect(0, 0, 10, 10, 0xff0000ffu);
    CShapeObject o;
    o.SetOwner(doc.get());
    ASSERT_TRUE(o.SetBitmap32FromTile(image, kShapeBitmap));
    o.style.dpi = 0;
    Tile32 t(64, 64);
    Draw(o, t);
    EXPECT_EQ(CoveredColumns(t, 5), 10);
}

TEST(ShapeDraw, HiddenTextAndOtherKinds) {
    Tile32 image(8, 8);
    image.FillRect(0, 0, 8, 8, 0xff000000u);
    CShapeObject text;
    ASSERT_TRUE(text.SetBitmap32FromTile(image, kShapeText));
    TShapeDrawParam p;
    // Drawing with the switch off first shows that the shape does appear, so the empty pixel in
    // the second pass is the work of hideText.
    for (bool hide : {false, true}) {
        p.hideText = hide;
        Tile32 t(16, 16);
        Draw(text, t, p);
        EXPECT_EQ(t.GetPixel(3, 3), hide ? 0u : 0xff000000u);
    }
}

}  // namespace shape_draw_test
}  // namespace neet
