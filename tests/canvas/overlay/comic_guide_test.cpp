// The comic guide: frame and crop-mark geometry of a single page and a spread, bad records and
// resolutions, and the drawn guide with its reference pictures.
#include "canvas/overlay/comic_guide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "overlay_reference.h"

namespace neet {
namespace comic_guide_test {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;

void ExpectLine(const TGuideLine& l, double x0, double y0, double x1, double y1, bool mark) {
    EXPECT_NEAR(l.a.x, x0, kEps);
    EXPECT_NEAR(l.a.y, y0, kEps);
    EXPECT_NEAR(l.b.x, x1, kEps);
    EXPECT_NEAR(l.b.y, y1, kEps);
    EXPECT_EQ(l.cropMark, mark);
}

// A page of w x h centimetres with a bleed, the inner frame half the page.
CMangaComicGuide Page(double w, double h, double bleed, bool spread = false, double spine = 0) {
    CMangaComicGuide g;
    g.visible = true;
    g.spread = spread;
    g.bleed = bleed;
    g.spineWidth = spine;
    g.outerWidth = w;
    g.outerHeight = h;
    g.innerWidth = w / 2;
    g.innerHeight = h / 2;
    return g;
}

TComicGuideFrame Frame(int w, int h, int dpi, double zoom, double cx, double cy) {
    TComicGuideFrame f;
    f.documentWidth = w;
    f.documentHeight = h;
    f.dpi = dpi;
    f.zoom = zoom;
    f.centre = TPoint2(cx, cy);
    return f;
}

TEST(ComicGuideLayout, SinglePageAt350DpiHalfZoom) {
    const CMangaComicGuide g = Page(10, 10, 0.3);
    const TComicGuideFrame f = Frame(2000, 2000, 350, 0.5, 80, 60);
    const TComicGuideSizes s = ComicGuideSizes(g, f);
    EXPECT_NEAR(2 * s.bleed, 82.677165354330711, kEps);
    EXPECT_NEAR(s.cross, CmToPixels(0.25, 350), kEps);
    EXPECT_NEAR(s.cross, 34.448818897637793, kEps);

    const std::vector<TGuideLine> lines = LayoutComicFrames(g, f);
    ASSERT_EQ(lines.size(), 14u);  // bleed, finished and inner frames, centre cross
    // Bleed frame 41.34 screen pixels larger than the finished frame in each dimension.
    const double bleedW = lines[0].b.x - lines[0].a.x;
    const double finishedW = lines[4].b.x - lines[4].a.x;
    const double bleedH = lines[2].b.y - lines[2].a.y;
    const double finishedH = lines[6].b.y - lines[6].a.y;
    EXPECT_NEAR(bleedW - finishedW, 41.338582677165356, kEps);
    EXPECT_NEAR(bleedH - finishedH, 41.338582677165356, kEps);
    EXPECT_NEAR(finishedW, CmToPixels(10, 350) * 0.5, kEps);
    // Finished frame: top, bottom, left, right edge around the centre.
    const double hx = CmToPixels(10, 350) * 0.25;
    ExpectLine(lines[4], 80 - hx, 60 - hx, 80 + hx, 60 - hx, false);
    ExpectLine(lines[5], 80 - hx, 60 + hx, 80 + hx, 60 + hx, false);
    ExpectLine(lines[6], 80 - hx, 60 - hx, 80 - hx, 60 + hx, false);
    ExpectLine(lines[7], 80 + hx, 60 - hx, 80 + hx, 60 + hx, false);
    EXPECT_NEAR(lines[8].b.x - lines[8].a.x, finishedW / 2, kEps);  // inner frame
    ExpectLine(lines[12], 80, 60 - s.cross, 80, 60 + s.cross, false);
    ExpectLine(lines[13], 80 - s.cross, 60, 80 + s.cross, 60, false);
}

TEST(ComicGuideLayout, InnerFrameOnlyWhenBothSidesArePositive) {
    const TComicGuideFrame f = Frame(1000, 1000, 254, 1.0, 500, 500);
    for (double w : {0.0, -1.0, 3.0}) {
        for (double h : {0.0, 3.0}) {
            CMangaComicGuide g = Page(4, 4, 0.3);
            g.innerWidth = w;
            g.innerHeight = h;
            EXPECT_EQ(LayoutComicFrames(g, f).size(), w > 0 && h > 0 ? 14u : 10u) << w << " " << h;
        }
    }
}

// At 254 dpi a centimetre is 100 pixels: a 4 cm page with a 0.3 cm bleed at zoom 1 on a
// 1000 x 1000 document.
TEST(ComicGuideLayout, SinglePageCropMarks) {
    const CMangaComicGuide g = Page(4, 4, 0.3);
    const TComicGuideFrame f = Frame(1000, 1000, 254, 1.0, 500, 500);
    EXPECT_NEAR(ComicGuideSizes(g, f).markLength, 100, kEps);  // 2 cm shortened to 1000 / 10
    const std::vector<TGuideLine> m = LayoutCropMarks(g, f);
    ASSERT_EQ(m.size(), 20u);
    // Top-left corner of the bleed frame at (270, 270); the finished edge 30 further in.
    ExpectLine(m[0], 270, 270, 270, 170, true);
    ExpectLine(m[1], 300, 270, 300, 170, true);
    ExpectLine(m[2], 270, 270, 170, 270, true);
    ExpectLine(m[3], 270, 300, 170, 300, true);
    // Top-right, bottom-left, bottom-right mirror it.
    ExpectLine(m[4], 730, 270, 730, 170, true);
    ExpectLine(m[5], 700, 270, 700, 170, true);
    ExpectLine(m[6], 730, 270, 830, 270, true);
    ExpectLine(m[7], 730, 300, 830, 300, true);
    ExpectLine(m[8], 270, 730, 270, 830, true);
    ExpectLine(m[9], 300, 730, 300, 830, true);
    ExpectLine(m[10], 270, 730, 170, 730, true);
    ExpectLine(m[11], 270, 700, 170, 700, true);
    ExpectLine(m[12], 730, 730, 730, 830, true);
    ExpectLine(m[13], 700, 730, 700, 830, true);
    ExpectLine(m[14], 730, 730, 830, 730, true);
    ExpectLine(m[15], 730, 700, 830, 700, true);
    // Centre marks: top, bottom, left, right.
    ExpectLine(m[16], 500, 270, 500, 170, true);
    ExpectLine(m[17], 500, 730, 500, 830, true);
    ExpectLine(m[18], 270, 500, 170, 500, true);
    ExpectLine(m[19], 730, 500, 830, 500, true);
}

TEST(ComicGuideLayout, MarkLengthIsTwoCentimetresOrShorterOnSmallDocuments) {
    const CMangaComicGuide g = Page(4, 4, 0.3);
    // 500 x 500 at zoom 1 and 350 dpi: 275.6 pixels shortened to 50.
    EXPECT_NEAR(ComicGuideSizes(g, Frame(500, 500, 350, 1.0, 0, 0)).markLength, 50, kEps);
    // Exactly at the switch: 2 cm = 200 pixels at 254 dpi, (w + h) / 20 = 200.
    EXPECT_NEAR(ComicGuideSizes(g, Frame(2000, 2000, 254, 1.0, 0, 0)).markLength, 200, kEps);
    EXPECT_NEAR(ComicGuideSizes(g, Frame(3000, 3000, 254, 0.5, 0, 0)).markLength, 100, kEps);
}

TEST(ComicGuideLayout, SpreadWithoutSpineTouchesAtTheCentre) {
    const CMangaComicGuide g = Page(4, 4, 0.3, true, 0);
    const TComicGuideFrame f = Frame(1000, 1000, 254, 1.0, 1000, 500);
    const std::vector<TGuideLine> frames = LayoutComicFrames(g, f);
    ASSERT_EQ(frames.size(), 28u);  // per page: bleed, finished, inner, cross
    // Left page centred at 800: bleed frame from 570 (one bleed outside) to the spine at 1000.
    ExpectLine(frames[0], 570, 270, 1000, 270, false);
    ExpectLine(frames[4], 600, 300, 1000, 300, false);
    ExpectLine(frames[12], 800, 450, 800, 550, false);  // its cross: 0.5 cm each way
    // Right page centred at 1200: bleed frame from the spine to 1430.
    ExpectLine(frames[14], 1000, 270, 1430, 270, false);
    ExpectLine(frames[18], 1000, 300, 1400, 300, false);

    const std::vector<TGuideLine> marks = LayoutCropMarks(g, f);
    ASSERT_EQ(marks.size(), 24u);
    ExpectLine(marks[0], 1000, 270, 1000, 170, true);
    ExpectLine(marks[1], 1000, 730, 1000, 830, true);
    int atCentre = 0;
    for (const TGuideLine& l : marks) atCentre += l.a.x == 1000 && l.b.x == 1000;
    EXPECT_EQ(atCentre, 2);  // once at the top, once at the bottom
    // Left page: outer corners, its own top and bottom marks, the left mark.
    ExpectLine(marks[2], 570, 270, 570, 170, true);
    ExpectLine(marks[3], 600, 270, 600, 170, true);
    ExpectLine(marks[6], 570, 730, 570, 830, true);
    ExpectLine(marks[10], 800, 270, 800, 170, true);
    ExpectLine(marks[11], 800, 730, 800, 830, true);
    ExpectLine(marks[12], 570, 500, 470, 500, true);
    // Right page mirrors it.
    ExpectLine(marks[13], 1430, 270, 1430, 170, true);
    ExpectLine(marks[14], 1400, 270, 1400, 170, true);
    ExpectLine(marks[21], 1200, 270, 1200, 170, true);
    ExpectLine(marks[23], 1430, 500, 1530, 500, true);
}

TEST(ComicGuideLayout, SpreadWithSpine) {
    const CMangaComicGuide g = Page(4, 4, 0.3, true, 0.5);
    const TComicGuideFrame f = Frame(1000, 1000, 254, 1.0, 1000, 500);
    const std::vector<TGuideLine> frames = LayoutComicFrames(g, f);
    ASSERT_EQ(frames.size(), 34u);
    ExpectLine(frames[0], 975, 300, 1025, 300, false);    // spine rectangle, page high
    ExpectLine(frames[4], 1000, 450, 1000, 550, false);   // cross at the centre
    ExpectLine(frames[6], 545, 270, 975, 270, false);     // left bleed frame, page centred at 775
    ExpectLine(frames[20], 1025, 270, 1455, 270, false);  // right one, page centred at 1225
    const std::vector<TGuideLine> marks = LayoutCropMarks(g, f);
    ASSERT_EQ(marks.size(), 28u);
    ExpectLine(marks[2], 1025, 270, 1025, 170, true);
    ExpectLine(marks[3], 1025, 730, 1025, 830, true);
    ExpectLine(marks[4], 975, 270, 975, 170, true);
    ExpectLine(marks[5], 975, 730, 975, 830, true);
    ExpectLine(marks[6], 545, 270, 545, 170, true);
}

TEST(ComicGuideLayout, NoResolutionCollapsesPhysicalSizes) {
    const CMangaComicGuide g = Page(4, 4, 0.3, false);
    const TComicGuideFrame f = Frame(1000, 1000, 0, 1.0, 50, 40);
    for (const TGuideLine& l : LayoutComicFrames(g, f)) ExpectLine(l, 50, 40, 50, 40, false);
    for (const TGuideLine& l : LayoutCropMarks(g, f)) ExpectLine(l, 50, 40, 50, 40, true);
    // Pixel sizes keep their size; the bleed is still 0.
    CMangaComicGuide px = g;
    px.outerWidthUnit = 0;
    px.outerHeightUnit = 0;
    px.outerWidth = 100;
    px.outerHeight = 60;
    const std::vector<TGuideLine> lines = LayoutComicFrames(px, f);
    ExpectLine(lines[0], 0, 10, 100, 10, false);
    ExpectLine(lines[4], 0, 10, 100, 10, false);
    // A negative resolution counts as none.
    const std::vector<TGuideLine> negative = LayoutComicFrames(g, Frame(1000, 1000, -300, 1, 5, 5));
    for (const TGuideLine& l : negative) ExpectLine(l, 5, 5, 5, 5, false);
}

TEST(ComicGuideLayout, OnePixelDocumentGetsTinyMarks) {
    const TComicGuideFrame f = Frame(1, 1, 350, 1.0, 0.5, 0.5);
    EXPECT_NEAR(ComicGuideSizes(Page(4, 4, 0.3), f).markLength, 0.1, kEps);
    EXPECT_EQ(LayoutCropMarks(Page(4, 4, 0.3), f).size(), 20u);
}

// A 600 x 400 document at 100 dpi shown at a quarter in a 160 x 120 view, centred.
class ComicGuideDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { overlay_test::EnsureGuiApplication(); }
    void SetUp() override {
        SetUIScale(1.0);
        ASSERT_TRUE(doc.Initialize(600, 400, kLayer32bpp));
        doc.SetDpi(100);
        doc.comicGuide = Page(4, 8, 0.3);
        doc.comicGuide.innerWidth = 3;
        doc.comicGuide.innerHeight = 7;
        view = std::make_unique<CMangaView>(&doc);
        ASSERT_TRUE(view->SetSize(160, 120));
        Place(0.25, 0, false);
        target.Resize(160, 120);
        Fill(target, 0xffd8d8d8u);
    }
    void Place(double zoom, double angle, bool flip) {
        view->GetParam()->SetZoom(zoom);
        view->GetParam()->SetAngle(angle);
        view->GetParam()->SetFlipX(flip);
        view->PlaceDocumentPoint(300, 200, 80, 60);
    }
    CMangaViewPainter& Painter() { return *view->GetPainter(); }
    int CountNot(uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x) n += *target.PixelPtr(x, y) != colour;
        return n;
    }

    CMangaEngine doc;
    std::unique_ptr<CMangaView> view;
    CImage32 target;
};

TEST_F(ComicGuideDrawTest, UsesTheDocumentResolutionNotTheGuides) {
    CMangaEngine d;
    ASSERT_TRUE(d.Initialize(200, 200, kLayer32bpp));
    d.SetDpi(254);
    d.comicGuide = Page(1, 1, 0.3);
    d.comicGuide.dpi = 600;
    CMangaView v(&d);
    ASSERT_TRUE(v.SetSize(200, 200));
    v.GetParam()->SetZoom(1.0);
    v.PlaceDocumentPoint(100, 100, 100, 100);
    CImage32 out(200, 200);
    Fill(out, 0xffffffffu);
    v.GetPainter()->SetClipRect(TRect());
    DrawComicGuide(*v.GetPainter(), out);
    // The finished frame's top edge at 100 - 50 lands on row 49 (rounded up, less one); the
    // bleed frame's 30 pixels above it.
    EXPECT_NE(*out.PixelPtr(120, 49), 0xffffffffu);
    EXPECT_EQ(*out.PixelPtr(120, 48), 0xffffffffu);
    EXPECT_NE(*out.PixelPtr(120, 19), 0xffffffffu);
    const uint32_t frame = *out.PixelPtr(120, 49);
    EXPECT_GT(frame & 0xff, frame >> 16 & 0xff);  // cyan: blue above red
}

TEST_F(ComicGuideDrawTest, ClipRectangleSkipsLinesBeyondIt) {
    Painter().SetClipRect(TRect(0, 0, 4, 4));
    DrawComicGuide(Painter(), target);
    EXPECT_EQ(CountNot(0xffd8d8d8u), 0);
    Painter().SetClipRect(TRect());
    DrawComicGuide(Painter(), target);
    EXPECT_GT(CountNot(0xffd8d8d8u), 200);
}

TEST_F(ComicGuideDrawTest, BadRecordsDrawWhatIsFinite) {
    Painter().SetClipRect(TRect());
    doc.comicGuide.bleed = std::numeric_limits<double>::quiet_NaN();
    DrawComicGuide(Painter(), target);
    const int drawn = CountNot(0xffd8d8d8u);
    EXPECT_GT(drawn, 0);  // the finished and inner frames and the cross stay
    Fill(target, 0xffd8d8d8u);
    doc.comicGuide.bleed = 0.3;
    doc.comicGuide.outerWidth = 1e300;
    doc.comicGuide.spread = true;
    doc.comicGuide.spineWidth = std::numeric_limits<double>::infinity();
    DrawComicGuide(Painter(), target);
    doc.dpi = 0;
    DrawComicGuide(Painter(), target);
    for (double zoom : {1.0 / 64, 64.0}) {
        doc.comicGuide = Page(4, 8, 0.3, true, 0.5);
        Place(zoom, 1.0, true);
        DrawComicGuide(Painter(), target);
    }
    CMangaEngine tiny;
    ASSERT_TRUE(tiny.Initialize(1, 1, kLayer32bpp));
    tiny.comicGuide = Page(4, 4, 0.3);
    CMangaView small(&tiny);
    ASSERT_TRUE(small.SetSize(1, 1));
    CImage32 dot(1, 1);
    DrawComicGuide(*small.GetPainter(), dot);
}

struct TGuidePicture {
    const char* name;
    bool spread;
    double spine;
    double angle;
    bool flip;
};

void PrintTo(const TGuidePicture& c, std::ostream* os) {
    *os << c.name;
}

class ComicGuidePictureTest : public ComicGuideDrawTest,
                              public ::testing::WithParamInterface<TGuidePicture> {};

TEST_P(ComicGuidePictureTest, MatchesReviewedPicture) {
    const TGuidePicture& c = GetParam();
    doc.comicGuide.spread = c.spread;
    doc.comicGuide.spineWidth = c.spine;
    Place(0.25, c.angle, c.flip);
    Painter().SetClipRect(TRect(0, 0, 160, 120));
    DrawComicGuide(Painter(), target);
    EXPECT_EQ(overlay_test::CompareWithReference(target, c.name), "");
}

INSTANTIATE_TEST_SUITE_P(Pages, ComicGuidePictureTest,
                         ::testing::Values(TGuidePicture{"comic_single", false, 0, 0, false},
                                           TGuidePicture{"comic_spread", true, 0.5, 0, false},
                                           TGuidePicture{"comic_spread_rotated", true, 0.5, kPi / 9,
                                                         false}),
                         [](const ::testing::TestParamInfo<TGuidePicture>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace comic_guide_test
}  // namespace neet
