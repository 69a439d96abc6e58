// Shape records: style defaults, kind tests, setters, bounds, handles, scaling, turning and
// copying.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/document/document.h"
#include "engine/vector/shape_object.h"

namespace neet {
namespace shape_object_test {

// EXPECT_TRUE and not ASSERT_TRUE, since the latter needs a function returning void. The shapes
// are given doc.get(), a plain pointer, so the caller must keep the result alive as long as they
// use it.
std::unique_ptr<CMangaEngine> MakeDoc(int w, int h, int dpi) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->SetCanvasSize(w, h));
    doc->SetDpi(dpi);
    return doc;
}

std::vector<TPoint2> Pts(std::initializer_list<TPoint2> list) {
    return std::vector<TPoint2>(list);
}

TEST(ShapeStyle, DefaultsAndResetAgree) {
    TShapeStyle s;
    EXPECT_EQ(s.kind, 0);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.colour, 0xff000000u);
    EXPECT_EQ(s.opacity, 255);
    EXPECT_FALSE(s.aa);
    EXPECT_EQ(s.r, 1);
    EXPECT_EQ(s.roundRate, 1.0);
    EXPECT_TRUE(s.curve);
    EXPECT_EQ(s.dpi, 600);
    EXPECT_EQ(s.repeatx, 1);
    EXPECT_EQ(s.innerWidth, 21.2);
    EXPECT_EQ(s.outerHeight, 36.4);
    EXPECT_EQ(s.cutSize, 0.5);
    EXPECT_FALSE(s.open);
    TShapeStyle changed;
    // Reset is checked through these four fields alone. A field added to the style needs a changed
    // value here and a check below, or its being left out of Reset goes unnoticed.
    changed.kind = 5;
    changed.name = L"x";
    changed.r = 9;
    changed.open = true;
    changed.Reset();
    EXPECT_EQ(changed.kind, s.kind);
    EXPECT_EQ(changed.name, s.name);
    EXPECT_EQ(changed.r, s.r);
    EXPECT_EQ(changed.open, s.open);
}

TEST(ShapeKinds, TestsTable) {
    // Kinds 0..12 against: not comic, box, size box, position, polyline, point list.
    const struct {
        // Box kinds 1, 3 and 6 are also size boxes and have a position; kind 12 has both without
        // being a box. Kind 9 is a point list but no polyline: SetCurve keeps its points in
        // curvePoints, with a third value to each.
        int kind;
        bool notComic, box, sizeBox, position, polyline, pointList;
    } cases[] = {
        {0, true, false, false, false, false, false},   {1, true, true, true, true, false, false},
        {2, true, false, false, false, true, true},     {3, true, true, true, true, false, false},
        {5, true, false, false, false, true, true},     {6, true, true, true, true, false, false},
        {7, true, false, false, true, false, false},    {8, true, false, false, true, false, false},
        {9, true, false, false, false, false, true},    {10, true, false, false, false, true, true},
        {11, false, false, false, false, false, false}, {12, true, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(IsNotComicKind(c.kind), c.notComic);
        EXPECT_EQ(IsBoxKind(c.kind), c.box);
        EXPECT_EQ(IsSizeBoxKind(c.kind), c.sizeBox);
        EXPECT_EQ(IsPositionKind(c.kind), c.position);
        EXPECT_EQ(IsPolylineKind(c.kind), c.polyline);
        EXPECT_EQ(IsPointListKind(c.kind), c.pointList);
    }
}

TEST(ShapeObject, SettersGiveKindAndValues) {
    CShapeObject o;
    EXPECT_EQ(o.GetKind(), 0);
    o.SetRect(10.9, -3.7, 20.5, 8.2);
    EXPECT_EQ(o.GetKind(), 1);
    // Numbers are cut towards zero, so -3.7 becomes -3 and not -4, and the width is cut on its
    // own: 20.5 gives 20, though a right edge at 31.4 cut to 31 would make it 21.
    EXPECT_EQ(o.box, TRect(10, -3, 20, 8));
    o.SetEllipse(1.5, 2.5, 3.5, 4.5);
    EXPECT_EQ(o.GetKind(), 3);
    EXPECT_EQ(o.box, TRect(1, 2, 3, 4));
    // A frame dragged up and left is normalised.
    o.SetRectFrame(100, 50, -40, -20, 3.9);
    EXPECT_EQ(o.GetKind(), 6);
    EXPECT_EQ(o.box, TRect(60, 30, 40, 20));
    EXPECT_EQ(o.style.r, 3);
    o.SetPolygon(Pts({{0, 0}, {4, 0}, {0, 4}}), true, 0.5);
    EXPECT_EQ(o.GetKind(), 2);
    EXPECT_TRUE(o.style.round);
    EXPECT_EQ(o.style.roundRate, 0.5);
    EXPECT_EQ(o.points.size(), 3u);
    o.SetLine(Pts({{0, 0}, {4, 0}}), false, 1.0, 8.7);
    EXPECT_EQ(o.GetKind(), 10);
    EXPECT_EQ(o.style.r, 8);
    o.SetFrame(Pts({{0, 0}, {4, 0}, {4, 4}}), 2.2);
    EXPECT_EQ(o.GetKind(), 5);
    EXPECT_EQ(o.style.r, 2);
    o.SetCurve({{1, 2, 3}}, 4.5, 0.25, false);
    EXPECT_EQ(o.GetKind(), 9);
    EXPECT_EQ(o.style.r, 4);
    EXPECT_EQ(o.style.m, 0.25);
    EXPECT_FALSE(o.style.curve);
    o.SetText(L"T 1");
    EXPECT_EQ(o.GetKind(), 8);
    EXPECT_EQ(o.depth, 32);
    EXPECT_EQ(o.style.name, L"T 1");
}

TEST(ShapeObject, NumbersBeyondIntSaturate) {
    CShapeObject o;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    o.SetRect(1e300, -1e300, nan, 3e9);
    // Converting a double outside the range of int is undefined in C++, so the value has to be
    // clamped first: 3e9 stops at 2147483647. NaN compares false with both limits and needs its
    // own answer, 0.
    EXPECT_EQ(o.box, TRect(INT32_MAX, INT32_MIN, 0, INT32_MAX));
    o.SetRect(10, 10, 10, 10);
    o.Scale(1e300, 1e300, false);
    EXPECT_EQ(o.box, TRect(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));
    o.SetLine(Pts({{0, 0}, {1, 1}}), false, 1, 1e20);
    EXPECT_EQ(o.style.r, INT32_MAX);
    // Bounds of such a line stay a rectangle without overflow.
    const TRect b = o.GetBounds();
    // Points 0 to 1 are 2 wide; grown by r on both sides that is 2 + 2 * 2147483647 = 2^32, which
    // would wrap to 0 in 32 bits.
    EXPECT_GT(b.w, 0);
}

TEST(ShapeObject, BoundsPerKind) {
    auto doc = MakeDoc(1000, 800, 600);
    struct Case {
        const char* label;
        std::function<void(CShapeObject&)> make;
        TRect bounds;
    };
    // Points count as whole pixels, so both ends are included: 10 to 49 is 40 wide. The line adds
    // r on both sides, 11 + 2 * 3 = 17 wide and 1 + 2 * 3 = 7 high, starting at 10 - 3 = 7; the
    // curve likewise gives 1 + 2 * 2 = 5.
    const Case cases[] = {
        {"rect", [](CShapeObject& o) { o.SetRect(5, 6, 7, 8); }, TRect(5, 6, 7, 8)},
        {"polygon",
         [](CShapeObject& o) {
             o.SetPolygon(Pts({{10, 20}, {49, 20}, {10, 39}}), false, 1);
         },
         TRect(10, 20, 40, 20)},
        // 80 x 41 rounded: grown by 80/8 = 10 and 41/8 = 5.
        {"round polygon",
         [](CShapeObject& o) {
             o.SetPolygon(Pts({{0, 0}, {79, 0}, {79, 40}}), true, 1);
         },
         TRect(-10, -5, 100, 51)},
        {"line grown by r",
         [](CShapeObject& o) {
             o.SetLine(Pts({{10, 10}, {20, 10}}), false, 1, 3);
         },
         TRect(7, 7, 17, 7)},
        {"frame not grown",
         [](CShapeObject& o) {
             o.SetFrame(Pts({{0, 0}, {9, 0}, {9, 9}}), 5);
         },
         TRect(0, 0, 10, 10)},
        {"curve grown by r",
         [](CShapeObject& o) {
             o.SetCurve({{5, 5, 1}}, 2, 0, true);
         },
         TRect(3, 3, 5, 5)},
        {"comic is the canvas", [](CShapeObject& o) { o.SetComic(L"c"); }, TRect(0, 0, 1000, 800)},
        {"empty is 1 x 1", [](CShapeObject& o) { o.SetPolygon({}, false, 1); }, TRect(0, 0, 1, 1)},
        {"zero width is 1", [](CShapeObject& o) { o.SetRect(4, 4, 0, 6); }, TRect(4, 4, 1, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CShapeObject o;
        // The owner must be set before GetBounds, because a comic takes its bounds from the size
        // of the document's canvas.
        o.SetOwner(doc.get());
        c.make(o);
        EXPECT_EQ(o.GetBounds(), c.bounds);
    }
}

TEST(ShapeObject, BitmapBoundsAndHandlesUseTheDisplayedSize) {
    auto doc = MakeDoc(1000, 800, 600);
    CImageTile<CImage32, 128> image(100, 50);
    CShapeObject o;
    o.SetOwner(doc.get());
    ASSERT_TRUE(o.SetBitmap32FromTile(image, kShapeBitmap));
    EXPECT_EQ(o.box, TRect(0, 0, 100, 50));
    o.style.dpi = 300;  // q = 2
    o.style.zoomx = 0.5;
    o.style.zoomy = 0.5;
    o.style.repeatx = 3;
    // One copy shows 100 * 2 * 0.5 = 100 by 50 * 2 * 0.5 = 50. The bounds cover the three copies,
    // 300 wide, while handle 4 and GetBoundsInt describe the first copy alone.
    EXPECT_EQ(o.GetBounds(), TRect(0, 0, 300, 50));
    EXPECT_EQ(o.GetHandle(4).x, 100.0);
    EXPECT_EQ(o.GetHandle(4).y, 50.0);
    const TRectD d = o.GetBoundsInt();
    EXPECT_EQ(d.w, 100.0);
    EXPECT_EQ(d.h, 50.0);
    // A resolution of 0 or less would divide by zero: the bitmap keeps its pixel size.
    for (int dpi : {0, -300}) {
        SCOPED_TRACE(dpi);
        o.style.dpi = dpi;
        EXPECT_EQ(o.GetBitmapScale(), 1.0);
        EXPECT_EQ(o.GetBounds(), TRect(0, 0, 150, 25));
    }
    // Repeats of 10^9 saturate instead of overflowing.
    o.style.dpi = 600;
    o.style.repeatx = 1000000000;
    o.style.repeaty = 1000000000;
    EXPECT_EQ(o.GetBounds().w, INT32_MAX);
}

TEST(ShapeObject, HandlesInAndOutOfRange) {
    CShapeObject o;
    o.SetRect(10, 20, 31, 41);
    // Handles run clockwise from the top left, corners at even numbers and edge middles at odd
    // ones; 10 + 31 / 2.0 = 25.5 keeps its half, while GetCenter cuts it to 25.
    const TPoint2 expect[8] = {{10, 20}, {25.5, 20}, {41, 20}, {41, 40.5},
                               {41, 61}, {25.5, 61}, {10, 61}, {10, 40.5}};
    EXPECT_EQ(o.GetHandleCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(o.GetHandle(i), expect[i]) << i;
    EXPECT_EQ(o.GetHandle(8), TPoint2(0, 0));
    EXPECT_EQ(o.GetHandle(-1), TPoint2(0, 0));
    int cx = 0, cy = 0;
    o.GetCenter(cx, cy);
    EXPECT_EQ(cx, 25);
    EXPECT_EQ(cy, 40);
}

TEST(ShapeObject, ScaleTable) {
    CShapeObject frame;
    frame.SetFrame(Pts({{10, 10}, {20, 10}, {20, 30}}), 5);
    frame.Scale(2, 3, false);
    // r is a single whole number, so one factor has to serve both axes: 5 at 2 across and 3 down
    // becomes 12, between 10 and 15.
    EXPECT_EQ(frame.style.r, 12);
    EXPECT_EQ(frame.points[2], TPoint2(40, 90));
    CShapeObject poly;
    poly.SetPolygon(Pts({{10, 10}, {20, 10}, {20, 30}}), false, 1);
    poly.style.r = 5;
    poly.Scale(2, 3, true);
    EXPECT_EQ(poly.style.r, 5);
    EXPECT_EQ(poly.points[0], TPoint2(10, 10));
    // With true the scaling is about (10, 10) and not the origin: 10 + (20 - 10) * 2 = 30 and 10 +
    // (30 - 10) * 3 = 70. A polygon's r stays as it is.
    EXPECT_EQ(poly.points[2], TPoint2(30, 70));
    CShapeObject rect;
    rect.SetRect(10, 10, 10, 10);
    rect.Scale(1.5, 2, true);
    EXPECT_EQ(rect.box, TRect(10, 10, 15, 20));
    rect.Scale(2, 0.5, false);
    EXPECT_EQ(rect.box, TRect(20, 5, 30, 10));
    CShapeObject empty;
    empty.SetLine({}, false, 1, 4);
    empty.Scale(3, 3, false);
    // Without points there is nothing to scale, and r keeps its 4 too.
    EXPECT_EQ(empty.style.r, 4);
}

TEST(ShapeObject, RotateTurnsPointsButNotBoxes) {
    CShapeObject rect;
    rect.SetRect(10, 10, 20, 20);
    rect.Rotate(1.0, 0, 0);
    // Rotate leaves this box alone, angle included, so tests that need a turned rectangle write
    // angle directly.
    EXPECT_EQ(rect.box, TRect(10, 10, 20, 20));
    EXPECT_EQ(rect.angle, 0.0);
    CShapeObject line;
    line.SetLine(Pts({{10, 0}, {0, 0}}), false, 1, 1);
    line.Rotate(M_PI / 2, 0, 0);
    EXPECT_NEAR(line.points[0].x, 0, 1e-12);
    // A positive angle takes +x towards +y, clockwise on a screen where y grows downwards. The
    // cosine of M_PI / 2 is not quite 0 in floating point, so the check needs a tolerance.
    EXPECT_NEAR(line.points[0].y, 10, 1e-12);
}

TEST(ShapeObject, OffsetByKind) {
    CShapeObject rect, line, curve, comic;
    rect.SetRect(1, 2, 3, 4);
    line.SetLine(Pts({{1, 2}}), false, 1, 1);
    curve.SetCurve({{1, 2, 7}}, 1, 0, true);
    comic.SetComic(L"c");
    for (CShapeObject* o : {&rect, &line, &curve, &comic}) o->Offset(10, -5);
    EXPECT_EQ(rect.box, TRect(11, -3, 3, 4));
    EXPECT_EQ(line.points[0], TPoint2(11, -3));
    EXPECT_EQ(curve.curvePoints[0].x, 11);
    // The third value of a curve point takes no part in a move and must come through unchanged.
    EXPECT_EQ(curve.curvePoints[0].z, 7);
    EXPECT_EQ(comic.box, TRect());
    rect.SetPosition(50, 60);
    line.SetPosition(50, 60);
    EXPECT_EQ(rect.GetX(), 50);
    // A line is no position kind, so GetX gives 0 even after SetPosition, and although Offset had
    // put its first point at x = 11.
    EXPECT_EQ(line.GetX(), 0);
}

TEST(ShapeObject, CanvasTurnsOfARectangle) {
    auto doc = MakeDoc(1000, 800, 600);
    struct Case {
        const char* label;
        void (CShapeObject::*op)();
        TRect box;
    };
    // Across, 1000 - 100 - 200 = 700; down, 800 - 50 - 100 = 650. The quarter turns swap width and
    // height: left gives x = old y and y = 1000 - 100 - 200, right gives x = 800 - 50 - 100 and y
    // = old x.
    const Case cases[] = {
        {"mirror", &CShapeObject::FlipHorizontal, TRect(700, 50, 200, 100)},
        {"upside down", &CShapeObject::FlipVertical, TRect(100, 650, 200, 100)},
        {"180", &CShapeObject::Rotate180, TRect(700, 650, 200, 100)},
        {"left", &CShapeObject::Rotate90, TRect(50, 700, 100, 200)},
        {"right", &CShapeObject::Rotate270, TRect(650, 100, 100, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CShapeObject o;
        o.SetOwner(doc.get());
        o.SetRect(100, 50, 200, 100);
        (o.*c.op)();
        EXPECT_EQ(o.box, c.box);
    }
}

TEST(ShapeObject, CanvasTurnsOfPointsAndBitmaps) {
    auto doc = MakeDoc(1000, 800, 600);
    CShapeObject poly;
    poly.SetOwner(doc.get());
    poly.SetPolygon(Pts({{0, 0}, {1000, 0}, {3, 4}}), false, 1);
    poly.Rotate90();
    // Rotate90 turns left: x becomes the old y and y becomes 1000 - x. Points are taken as edges,
    // not pixels, so the canvas width itself is used and not 999.
    EXPECT_EQ(poly.points[0], TPoint2(0, 1000));
    EXPECT_EQ(poly.points[1], TPoint2(0, 0));

    // 300 dpi bitmap 100 x 50, zoom 0.5 at (10, 20) in a 600 dpi document: 1000 - (100 + 10).
    CImageTile<CImage32, 128> image(100, 50);
    image.SetPixel(0, 0, 0xff112233u);
    CShapeObject bmp;
    bmp.SetOwner(doc.get());
    ASSERT_TRUE(bmp.SetBitmap32FromTile(image, kShapeBitmap));
    bmp.style.dpi = 300;
    bmp.style.zoomx = bmp.style.zoomy = 0.5;
    bmp.SetPosition(10, 20);
    bmp.FlipHorizontal();
    EXPECT_EQ(bmp.box.x, 890);
    EXPECT_EQ(bmp.image32.GetPixel(99, 0), 0xff112233u);
    // Three copies across mirror by their whole extent: 1000 - (300 + 890).
    bmp.style.repeatx = 3;
    bmp.FlipHorizontal();
    EXPECT_EQ(bmp.box.x, -190);
    // A 600 dpi bitmap in a 300 dpi document: 1000 - (100 * 0.5 + 10).
    auto low = MakeDoc(1000, 800, 300);
    CShapeObject small;
    small.SetOwner(low.get());
    ASSERT_TRUE(small.SetBitmap32FromTile(image, kShapeBitmap));
    small.SetPosition(10, 0);
    small.FlipHorizontal();
    EXPECT_EQ(small.box.x, 940);
}

TEST(ShapeObject, TwoMirrorsRestore) {
    auto doc = MakeDoc(999, 777, 600);
    CShapeObject rect, poly, line;
    for (CShapeObject* o : {&rect, &poly, &line}) o->SetOwner(doc.get());
    rect.SetRect(13, 17, 101, 57);
    rect.angle = 0.3;
    // The fractions are quarters and halves, which doubles hold exactly, so a canvas size minus a
    // coordinate, taken twice, returns the very same number and EXPECT_EQ is fair.
    poly.SetPolygon(Pts({{1.25, 2.5}, {300.75, 9}, {40, 500.5}}), false, 1);
    line.SetLine(Pts({{0, 0}, {998.5, 776.25}}), false, 1, 4);
    for (void (CShapeObject::*op)() :
         {&CShapeObject::FlipHorizontal, &CShapeObject::FlipVertical, &CShapeObject::Rotate180}) {
        // The state is saved anew for each operation, so one that fails to restore does not also
        // fail those after it.
        const TRect box = rect.box;
        const double angle = rect.angle;
        const auto p = poly.points;
        const auto l = line.points;
        for (int k = 0; k < 2; ++k)
            for (CShapeObject* o : {&rect, &poly, &line}) (o->*op)();
        EXPECT_EQ(rect.box, box);
        EXPECT_EQ(rect.angle, angle);
        EXPECT_EQ(poly.points, p);
        EXPECT_EQ(line.points, l);
    }
}

TEST(ShapeObject, MirroredRotatedRectangleTurnsTheOtherWay) {
    // The drawn corners of a turned rectangle, mirrored, must be the mirror of its corners.
    auto doc = MakeDoc(400, 300, 600);
    CShapeObject o;
    o.SetOwner(doc.get());
    o.SetRect(100, 50, 120, 40);
    o.angle = 0.4;
    TShapeGeometry before, after;
    o.BuildGeometry(before, TShapeDrawParam());
    o.FlipHorizontal();
    o.BuildGeometry(after, TShapeDrawParam());
    ASSERT_EQ(before.fill.size(), 4u);
    ASSERT_EQ(after.fill.size(), 4u);
    // Corner i of the mirror is the mirror of corner (1 - i) mod 4 (left and right swap).
    const int partner[4] = {1, 0, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after.fill[i].x, 400 - before.fill[partner[i]].x, 1e-9) << i;
        // If the angle kept its sign, the box would be mirrored but lean the same way, and the y
        // values would differ.
        EXPECT_NEAR(after.fill[i].y, before.fill[partner[i]].y, 1e-9) << i;
    }
}

TEST(ShapeObject, CopyIsDeep) {
    auto doc = MakeDoc(200, 200, 600);
    // A second document shows that the owner is the one passed to CopyFrom, not the source's.
    auto other = MakeDoc(200, 200, 600);
    auto source = std::make_unique<CShapeObject>();
    source->SetOwner(doc.get());
    CImageTile<CImage8, 128> image(20, 10);
    image.SetPixel(3, 4, 200);
    ASSERT_TRUE(source->SetBitmap8FromTile(image, kShapeBitmap));
    source->style.name = L"Bitmap 3";
    source->angle = 0.5;
    source->points = Pts({{1, 2}});
    CShapeObject copy;
    copy.CopyFrom(*source, other.get());
    // The source goes before the checks, so a copy that still shared its pixels or points would be
    // reading freed memory.
    source.reset();
    EXPECT_EQ(copy.GetOwner(), other.get());
    EXPECT_EQ(copy.GetKind(), kShapeBitmap);
    EXPECT_EQ(copy.depth, 8);
    EXPECT_EQ(copy.image8.GetPixel(3, 4), 200);
    EXPECT_EQ(copy.style.name, L"Bitmap 3");
    EXPECT_EQ(copy.angle, 0.5);
    EXPECT_EQ(copy.points.size(), 1u);
    EXPECT_EQ(copy.box, TRect(0, 0, 20, 10));
}

}  // namespace shape_object_test
}  // namespace neet
