// Drawing aids of a document: the stored rulers and their list of ten, the conversions from and
// to the live ruler, guide lines, and the comic page guide's defaults, units, reset and crop
// marks, with the moves and scales the canvas operations apply to all of them.
#include "engine/document/drawing_aids.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric/math_util.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace drawing_aids_test {

using Tile32 = CImageTile<CImage32, 128>;
using Cells = std::set<std::pair<int, int>>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// --- Stored rulers ---------------------------------------------------------------------------

CMangaSnap Named(const std::wstring& name) {
    CMangaSnap s;
    s.name = name;
    return s;
}

std::vector<std::wstring> Names(const std::vector<CMangaSnap>& list) {
    std::vector<std::wstring> out;
    for (const CMangaSnap& s : list) out.push_back(s.name);
    return out;
}

// Nine stored plus one is ten, none dropped; ten plus one drops the oldest (the last).
TEST(StoredRulers, ListKeepsTheNewestTen) {
    std::vector<CMangaSnap> list;
    std::vector<std::wstring> want;
    for (int i = 0; i < 10; ++i) {
        StoreSnap(list, Named(std::to_wstring(i)));
        want.insert(want.begin(), std::to_wstring(i));
        EXPECT_EQ(Names(list), want);
    }
    ASSERT_EQ(list.size(), 10u);
    StoreSnap(list, Named(L"10"));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front().name, L"10");
    EXPECT_EQ(list.back().name, L"1");
    StoreSnap(list, Named(L"11"));
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.back().name, L"2");

    // A list read as longer than ten comes back to ten on the next store.
    std::vector<CMangaSnap> longList(14, Named(L"old"));
    StoreSnap(longList, Named(L"new"));
    EXPECT_EQ(longList.size(), 10u);
    EXPECT_EQ(longList.front().name, L"new");
}

TEST(StoredRulers, NewRecordAndClear) {
    CMangaSnap s;
    EXPECT_EQ(s.type, 0);
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.rad, 0.0);
    EXPECT_TRUE(s.points.empty());
    EXPECT_FALSE(s.ellipse || s.close);
    EXPECT_EQ(s.vanishCount, 0);
    EXPECT_EQ(s.vanish[3], TPoint2());

    s.type = 3;
    s.name = L"frame";
    s.rad = 1.5;
    s.x = 4;
    s.points.assign(3, TPoint2(1, 2));
    s.close = true;
    s.vanishCount = 2;
    s.Clear();
    EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(s.points.capacity(), 0u);
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.type, 3);
    EXPECT_EQ(s.rad, 1.5);
    EXPECT_EQ(s.x, 4);
    EXPECT_TRUE(s.close);
    EXPECT_EQ(s.vanishCount, 2);

    s.Init();
    EXPECT_EQ(s.type, 0);
    EXPECT_FALSE(s.close);
}

CMangaSnapState LiveRuler(int kind) {
    CMangaSnapState st;
    st.kind = kind;
    st.angle = 0.7;
    st.centreX = 33;
    st.centreY = 44;
    st.points = {{1, 2}, {3, 4}};
    st.savedPoints = {{9, 9}};
    st.ellipse = true;
    st.close = true;
    for (int i = 0; i < 4; ++i) st.vanish[i] = TPoint2(i, -i);
    st.vanishCount = 3;
    return st;
}

// A record already holding other values shows what each kind writes.
CMangaSnap Filled() {
    CMangaSnap s;
    s.type = 9;
    s.rad = -1;
    s.x = s.y = -5;
    s.points = {{-1, -1}};
    s.vanishCount = -7;
    return s;
}

TEST(StoredRulers, FromStateByKind) {
    {
        CMangaSnap s = Filled();
        s.FromState(LiveRuler(kSnapParallel));
        EXPECT_EQ(s.type, 0);
        EXPECT_EQ(s.rad, 0.7);
        EXPECT_EQ(s.x, -5);
    }
    {
        CMangaSnap s = Filled();
        s.FromState(LiveRuler(kSnapVanishing));
        EXPECT_EQ(s.type, 4);
        EXPECT_EQ(s.vanishCount, 3);
        EXPECT_EQ(s.vanish[2], TPoint2(2, -2));
        EXPECT_EQ(s.rad, -1);
    }
    for (int kind : {4, 5}) {
        CMangaSnap s = Filled();
        s.FromState(LiveRuler(kind));
        EXPECT_EQ(s.type, kind == kSnapRadial ? 1 : 2);
        EXPECT_EQ(s.x, 33);
        EXPECT_EQ(s.y, 44);
        EXPECT_EQ(s.points.size(), 1u);
    }
    {
        CMangaSnap s = Filled();
        s.FromState(LiveRuler(kSnapCurve));
        EXPECT_EQ(s.type, 3);
        EXPECT_EQ(s.points, (std::vector<TPoint2>{{1, 2}, {3, 4}}));  // the working points
        EXPECT_TRUE(s.ellipse);
        EXPECT_TRUE(s.close);
    }
    // Off, crisscross, 3D, grid and guides have no stored form: the record stays.
    for (int kind : {0, 2, 7, 8, 9, 42, -1}) {
        CMangaSnap s = Filled();
        s.FromState(LiveRuler(kind));
        EXPECT_EQ(s.type, 9) << kind;
        EXPECT_EQ(s.rad, -1);
        EXPECT_EQ(s.points.size(), 1u);
        EXPECT_EQ(s.vanishCount, -7);
    }
    // Stored from a fresh record, such a kind gives a parallel ruler with its defaults.
    CMangaEngine doc;
    doc.StoreSnapFromState(LiveRuler(kSnapGrid), L"grid");
    ASSERT_EQ(doc.snaps.size(), 1u);
    EXPECT_EQ(doc.snaps[0].type, 0);
    EXPECT_EQ(doc.snaps[0].rad, 0.0);
    EXPECT_EQ(doc.snaps[0].name, L"grid");
}

TEST(StoredRulers, ToStateByType) {
    struct Case {
        int type;
        int kind;
    };
    const Case cases[] = {{0, kSnapParallel},
                          {1, kSnapRadial},
                          {2, kSnapCircle},
                          {3, kSnapCurve},
                          {4, kSnapVanishing}};
    CMangaSnap s;
    s.rad = 0.25;
    s.x = 70;
    s.y = 80;
    s.points = {{5, 6}, {7, 8}, {9, 1}};
    s.ellipse = true;
    s.vanish[1] = TPoint2(11, 12);
    s.vanishCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        s.type = c.type;
        CMangaSnapState st;
        st.editing = true;
        s.ToState(st);
        EXPECT_FALSE(st.editing);
        EXPECT_EQ(st.kind, c.kind);
        EXPECT_EQ(st.angle, c.type == 0 ? 0.25 : kPi / 4);
        EXPECT_EQ(st.centreX, c.type == 1 || c.type == 2 ? 70 : 10);
        EXPECT_EQ(st.points.size(), c.type == 3 ? 3u : 0u);
        EXPECT_EQ(st.vanishCount, c.type == 4 ? 2 : 0);
    }
    // Unknown types end editing and nothing else.
    for (int type : {5, -1}) {
        s.type = type;
        CMangaSnapState st;
        st.editing = true;
        s.ToState(st);
        EXPECT_FALSE(st.editing);
        EXPECT_EQ(st.kind, kSnapOff);
    }
    // A count past four from a damaged file is held at four.
    s.type = 4;
    s.vanishCount = 99;
    CMangaSnapState st;
    s.ToState(st);
    EXPECT_EQ(st.vanishCount, 4);
}

// Loading a stored curve sets both point lists and both ellipse flags: reverting straight away
// changes nothing.
TEST(StoredRulers, LoadedCurveSurvivesRevert) {
    CMangaSnap s;
    s.type = 3;
    s.points = {{1, 1}, {4, 2}, {8, 5}};
    s.ellipse = true;
    CMangaSnapState st;
    s.ToState(st);
    EXPECT_EQ(st.savedPoints, s.points);
    st.RevertCurve();
    EXPECT_EQ(st.points, s.points);
    EXPECT_TRUE(st.ellipse);
}

TEST(StoredRulers, OffsetScaleAndTurn) {
    CMangaSnap s;
    s.x = 15;
    s.y = 7;
    s.rad = 0.0;
    s.points = {{10, 20}};
    s.vanish[0] = TPoint2(2, 4);
    s.Offset(128, -3);
    EXPECT_EQ(s.x, 143);
    EXPECT_EQ(s.y, 4);
    EXPECT_EQ(s.points[0], TPoint2(138, 17));
    EXPECT_EQ(s.vanish[0], TPoint2(130, 1));
    EXPECT_EQ(s.vanish[1], TPoint2(128, -3));

    ASSERT_TRUE(s.Scale(0.5, 2));
    EXPECT_EQ(s.x, 71);
    EXPECT_EQ(s.y, 8);
    EXPECT_EQ(s.points[0], TPoint2(69, 34));
    EXPECT_EQ(s.rad, 0.0);
    EXPECT_FALSE(s.Scale(kNaN, 1));
    EXPECT_FALSE(s.Scale(1, kInf));
    EXPECT_EQ(s.x, 71);

    // Mirror left to right in a 200-pixel-wide canvas: x goes to 199 - x.
    ASSERT_TRUE(s.Transform(-1, 0, 0, 1, 199, 0));
    EXPECT_EQ(s.x, 128);
    EXPECT_EQ(s.points[0], TPoint2(130, 34));
    EXPECT_NEAR(std::fabs(s.rad), kPi, 1e-12);
    EXPECT_FALSE(s.Transform(1, 0, 0, 1, kNaN, 0));
}

TEST(GuideLine, InitGivesTheDefaultColour) {
    CMangaGuide g;
    g.direction = 1;
    g.position = 3;
    g.color = 0;
    g.Init();
    EXPECT_EQ(g.direction, 0);
    EXPECT_EQ(g.position, 0.0);
    EXPECT_EQ(g.color, 0xFF00E0E0u);
}

// --- The document's aids together --------------------------------------------------------------

TEST(DocumentAids, OffsetAndScaleMoveGuidesRulersAndLiveRuler) {
    CMangaSnapState live;
    CMangaEngine doc;
    CMangaGuide v, h;
    v.direction = 0;
    v.position = 10.5;
    h.direction = 1;
    h.position = 20;
    doc.guides = {v, h};
    CMangaSnap r;
    r.x = 15;
    doc.snaps = {r};
    live.centreX = 15;

    // The canvas now starts at (-128, -4).
    doc.OffsetDrawingAids(128, 4, &live);
    EXPECT_EQ(doc.guides[0].position, 138.5);
    EXPECT_EQ(doc.guides[1].position, 24);
    EXPECT_EQ(doc.snaps[0].x, 143);
    EXPECT_EQ(live.centreX, 143);

    ASSERT_TRUE(doc.ScaleDrawingAids(0.5, 3, &live));
    EXPECT_EQ(doc.guides[0].position, 69.25);
    EXPECT_EQ(doc.guides[1].position, 72);
    EXPECT_EQ(doc.snaps[0].x, 71);
    EXPECT_EQ(live.centreX, 71);

    for (double bad : {kNaN, kInf}) {
        EXPECT_FALSE(doc.ScaleDrawingAids(bad, 1, &live));
        EXPECT_FALSE(doc.ScaleDrawingAids(1, bad, &live));
    }
    EXPECT_EQ(doc.guides[0].position, 69.25);
    EXPECT_EQ(doc.guides[1].position, 72);
    EXPECT_EQ(doc.snaps[0].x, 71);
    EXPECT_EQ(live.centreX, 71);
}

// A quarter turn to the right of a canvas 100 pixels tall, (x, y) -> (100 - y, x): vertical guides
// become horizontal ones at the same distance from the top, horizontal guides vertical ones.
TEST(DocumentAids, QuarterTurnExchangesGuideDirections) {
    CMangaSnapState live;
    CMangaEngine doc;
    CMangaGuide v, h;
    v.direction = 0;
    v.position = 30;
    h.direction = 1;
    h.position = 20;
    doc.guides = {v, h};
    CMangaSnap r;
    r.x = 15;
    r.y = 25;
    doc.snaps = {r};
    live.centreX = 40;
    live.centreY = 10;
    doc.comicGuide.defined = true;
    doc.comicGuide.outerWidth = 18;
    doc.comicGuide.outerHeight = 25;
    doc.comicGuide.innerWidth = 15;
    doc.comicGuide.innerHeight = 22;
    doc.comicGuide.outerHeightUnit = 2;

    ASSERT_TRUE(doc.TransformDrawingAids(0, -1, 1, 0, 100, 0, &live));
    EXPECT_EQ(doc.guides[0].direction, 1);
    EXPECT_EQ(doc.guides[0].position, 30);
    EXPECT_EQ(doc.guides[1].direction, 0);
    EXPECT_EQ(doc.guides[1].position, 80);
    EXPECT_EQ(doc.snaps[0].x, 75);
    EXPECT_EQ(doc.snaps[0].y, 15);
    EXPECT_EQ(live.centreX, 90);
    EXPECT_EQ(live.centreY, 40);
    EXPECT_EQ(doc.comicGuide.outerWidth, 25);
    EXPECT_EQ(doc.comicGuide.outerHeight, 18);
    EXPECT_EQ(doc.comicGuide.innerWidth, 22);
    EXPECT_EQ(doc.comicGuide.innerHeight, 15);
    EXPECT_EQ(doc.comicGuide.outerHeightUnit, 2);  // units stay where they are

    // A mirror left to right in a 200-pixel-wide canvas keeps the directions and the page.
    ASSERT_TRUE(doc.TransformDrawingAids(-1, 0, 0, 1, 200, 0, &live));
    EXPECT_EQ(doc.guides[0].direction, 1);
    EXPECT_EQ(doc.guides[0].position, 30);
    EXPECT_EQ(doc.guides[1].position, 120);
    EXPECT_EQ(doc.snaps[0].x, 125);
    EXPECT_EQ(doc.comicGuide.outerWidth, 25);

    // A spread, or a guide that is not defined, keeps its sides under a quarter turn.
    doc.comicGuide.spread = true;
    ASSERT_TRUE(doc.TransformDrawingAids(0, 1, -1, 0, 0, 100, &live));
    EXPECT_EQ(doc.comicGuide.outerWidth, 25);
    doc.comicGuide.spread = false;
    doc.comicGuide.defined = false;
    ASSERT_TRUE(doc.TransformDrawingAids(0, 1, -1, 0, 0, 100, &live));
    EXPECT_EQ(doc.comicGuide.outerWidth, 25);
}

// A tilted map has no guide lines to give, and values that are not finite none at all: both are
// refused before anything moves.
TEST(DocumentAids, TiltedOrBadMapsChangeNothing) {
    CMangaSnapState live;
    CMangaEngine doc;
    CMangaGuide v;
    v.position = 30;
    doc.guides = {v};
    CMangaSnap r;
    r.x = 15;
    doc.snaps = {r};
    live.centreX = 40;
    const double c = std::cos(0.5), s = std::sin(0.5);
    const double maps[][6] = {
        {c, -s, s, c, 0, 0},   {1, 0.5, 0, 1, 0, 0},  {0, 0, 0, 0, 0, 0},     {1, 0, 0, 0, 0, 0},
        {kNaN, 0, 0, 1, 0, 0}, {1, 0, 0, 1, kInf, 0}, {0, 1, 1, 0, 0, -kInf},
    };
    for (const auto& m : maps) {
        EXPECT_FALSE(doc.TransformDrawingAids(m[0], m[1], m[2], m[3], m[4], m[5], &live));
        EXPECT_EQ(doc.guides[0].direction, 0);
        EXPECT_EQ(doc.guides[0].position, 30);
        EXPECT_EQ(doc.snaps[0].x, 15);
        EXPECT_EQ(live.centreX, 40);
    }
}

TEST(DocumentAids, StoreLiveRulerUnderAName) {
    CMangaEngine doc;
    for (int i = 0; i < 11; ++i) {
        CMangaSnapState st;
        st.kind = kSnapRadial;
        st.centreX = i;
        doc.StoreSnapFromState(st, L"r" + std::to_wstring(i));
    }
    ASSERT_EQ(doc.snaps.size(), 10u);
    EXPECT_EQ(doc.snaps.front().name, L"r10");
    EXPECT_EQ(doc.snaps.front().type, 1);
    EXPECT_EQ(doc.snaps.front().x, 10);
    EXPECT_EQ(doc.snaps.back().name, L"r1");
}

// --- Comic page guide --------------------------------------------------------------------------

TEST(ComicGuide, NewDocumentDefaults) {
    CMangaEngine doc;
    const CMangaComicGuide& g = doc.comicGuide;
    EXPECT_FALSE(g.visible);
    EXPECT_FALSE(g.defined);
    EXPECT_FALSE(g.spread);
    EXPECT_EQ(g.dpi, 600);
    EXPECT_EQ(g.bleed, 0.3);
    EXPECT_EQ(g.spineWidth, 0.0);
    EXPECT_EQ(g.outerWidth, 10.0);
    EXPECT_EQ(g.outerHeight, 10.0);
    EXPECT_EQ(g.innerWidth, 5.0);
    EXPECT_EQ(g.innerHeight, 5.0);
    for (int u : {g.innerWidthUnit, g.innerHeightUnit, g.outerWidthUnit, g.outerHeightUnit})
        EXPECT_EQ(u, 1);
}

TEST(ComicGuide, ResetFitsAnA4PageAt300Dpi) {
    CMangaEngine doc;
    ASSERT_TRUE(doc.SetCanvasSize(2480, 3508));
    doc.SetDpi(300);
    CMangaComicGuide& g = doc.comicGuide;
    g.outerWidthUnit = 0;
    g.innerHeightUnit = 2;
    g.spineWidth = 0.5;
    g.spread = g.visible = g.defined = true;
    g.dpi = 350;
    const double margin = doc.ResetComicGuide();
    EXPECT_NEAR(g.outerWidth, 20.3973, 1e-4);
    EXPECT_NEAR(g.outerHeight, 29.1011, 1e-4);
    EXPECT_NEAR(margin, 3.0596, 1e-4);
    EXPECT_DOUBLE_EQ(margin, 0.15 * g.outerWidth);
    EXPECT_NEAR(g.innerWidth, 17.3377, 1e-4);
    EXPECT_NEAR(g.innerHeight, 26.0415, 1e-4);
    for (int u : {g.innerWidthUnit, g.innerHeightUnit, g.outerWidthUnit, g.outerHeightUnit})
        EXPECT_EQ(u, 1);
    // What the page's printing needs stays as it was.
    EXPECT_EQ(g.bleed, 0.3);
    EXPECT_EQ(g.spineWidth, 0.5);
    EXPECT_EQ(g.dpi, 350);
    EXPECT_TRUE(g.spread && g.visible && g.defined);
}

// Too small a page (or no resolution, or a bleed that is not a number) is raised to 0.1 cm.
TEST(ComicGuide, ResetRaisesTinyPages) {
    struct Case {
        int w, h, dpi;
        double bleed;
    };
    const Case cases[] = {
        {10, 10, 600, 0.3}, {10, 10, 0, 0.3}, {2480, 3508, 300, kNaN}, {0, 0, 600, 0.0}};
    for (const Case& c : cases) {
        CMangaComicGuide g;
        g.bleed = c.bleed;
        const double margin = g.Reset(c.w, c.h, c.dpi);
        EXPECT_DOUBLE_EQ(g.outerWidth, 0.1);
        EXPECT_DOUBLE_EQ(g.outerHeight, 0.1);
        EXPECT_DOUBLE_EQ(margin, 0.015);
        EXPECT_DOUBLE_EQ(g.innerWidth, 0.085);
        EXPECT_DOUBLE_EQ(g.innerHeight, 0.085);
    }
    // One side big enough, the other raised: the margin follows the smaller.
    CMangaComicGuide g;
    g.bleed = 0;
    EXPECT_DOUBLE_EQ(g.Reset(600, 1, 600), 0.015);
    EXPECT_DOUBLE_EQ(g.outerWidth, 2.54);
    EXPECT_DOUBLE_EQ(g.innerWidth, 2.525);
}

TEST(ComicGuide, SizesInPixelsByTheirUnit) {
    CMangaComicGuide g;
    g.outerWidth = 10;
    g.outerHeight = 2;
    g.innerWidth = 350;
    g.innerHeight = 7;
    g.outerWidthUnit = 1;
    g.outerHeightUnit = 2;
    g.innerWidthUnit = 0;
    g.innerHeightUnit = 9;  // unknown: the value as it is
    EXPECT_DOUBLE_EQ(g.OuterWidthPx(254), 1000);
    EXPECT_DOUBLE_EQ(g.OuterHeightPx(300), 600);
    EXPECT_DOUBLE_EQ(g.InnerWidthPx(300), 350);
    EXPECT_DOUBLE_EQ(g.InnerHeightPx(300), 7);
    EXPECT_DOUBLE_EQ(g.OuterWidthPx(0), 0);
}

TEST(ComicGuide, UnitNamesExactAndCaseSensitive) {
    EXPECT_STREQ(CMangaComicGuide::UnitName(0), "px");
    EXPECT_STREQ(CMangaComicGuide::UnitName(1), "cm");
    EXPECT_STREQ(CMangaComicGuide::UnitName(2), "inch");
    EXPECT_STREQ(CMangaComicGuide::UnitName(3), "px");
    EXPECT_STREQ(CMangaComicGuide::UnitName(-1), "px");
    const std::pair<const char*, int> parsed[] = {
        {"inch", 2}, {"cm", 1},     {"px", 0},  {"CM", 0},
        {"Inch", 0}, {"inches", 0}, {"cm ", 0}, {"", 0},
    };
    for (const auto& p : parsed)
        EXPECT_EQ(CMangaComicGuide::ParseUnit(p.first), p.second) << p.first;
}

// --- Crop marks --------------------------------------------------------------------------------

// At 254 dpi a centimetre is 100 pixels: bleed 0.1 cm is 10 pixels, a mark 200 pixels long. The
// page is 400 by 600 pixels, so with the bleed the box is 420 by 620 round the image's centre.
CMangaComicGuide TestPage() {
    CMangaComicGuide g;
    g.bleed = 0.1;
    g.outerWidth = 400;
    g.outerHeight = 600;
    g.outerWidthUnit = g.outerHeightUnit = 0;
    return g;
}

Cells Painted(const Tile32& img) {
    Cells out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.GetPixel(x, y);
            if (p != 0) {
                EXPECT_EQ(p, 0xFF000000u) << x << "," << y;
                out.insert({x, y});
            }
        }
    return out;
}

// Vertical segments {x, y from, y to} and horizontal ones {y, x from, x to}, ends included.
Cells Marks(std::initializer_list<std::array<int, 3>> vertical,
            std::initializer_list<std::array<int, 3>> horizontal) {
    Cells out;
    for (const auto& v : vertical)
        for (int y = v[1]; y <= v[2]; ++y) out.insert({v[0], y});
    for (const auto& h : horizontal)
        for (int x = h[1]; x <= h[2]; ++x) out.insert({x, h[0]});
    return out;
}

// A 1200-pixel square: centre 600, box x 390..810 and y 290..910, every mark inside the image.
TEST(CropMarks, SinglePage) {
    Tile32 img(1200, 1200);
    ASSERT_TRUE(TestPage().DrawCropMarks(img, 254));
    const Cells want = Marks(
        {
            // Corner marks: on the box edge and 10 inside it, pointing up or down.
            {390, 90, 290},
            {400, 90, 290},
            {810, 90, 290},
            {800, 90, 290},
            {390, 910, 1110},
            {400, 910, 1110},
            {810, 910, 1110},
            {800, 910, 1110},
            // Centre marks.
            {600, 90, 290},
            {600, 910, 1110},
        },
        {
            {290, 190, 390},
            {300, 190, 390},
            {290, 810, 1010},
            {300, 810, 1010},
            {910, 190, 390},
            {900, 190, 390},
            {910, 810, 1010},
            {900, 810, 1010},
            {600, 190, 390},
            {600, 810, 1010},
        });
    EXPECT_EQ(Painted(img), want);
}

// Without a spine the two pages meet at the centre: centre marks there, and each page's outer
// corners, middle and outer edge. Pages: 790..1210 and 1210..1610 round a centre of 1200.
TEST(CropMarks, SpreadWithoutSpine) {
    CMangaComicGuide g = TestPage();
    g.spread = true;
    Tile32 img(2400, 1200);
    ASSERT_TRUE(g.DrawCropMarks(img, 254));
    const Cells want = Marks(
        {
            {790, 90, 290},
            {800, 90, 290},
            {790, 910, 1110},
            {800, 910, 1110},
            {1610, 90, 290},
            {1600, 90, 290},
            {1610, 910, 1110},
            {1600, 910, 1110},
            {1200, 90, 290},
            {1200, 910, 1110},  // spine centre
            {1000, 90, 290},
            {1000, 910, 1110},  // left page middle
            {1400, 90, 290},
            {1400, 910, 1110},  // right page middle
        },
        {
            {290, 590, 790},
            {300, 590, 790},
            {910, 590, 790},
            {900, 590, 790},
            {290, 1610, 1810},
            {300, 1610, 1810},
            {910, 1610, 1810},
            {900, 1610, 1810},
            {600, 590, 790},
            {600, 1610, 1810},
        });
    EXPECT_EQ(Painted(img), want);
}

// A 1 cm spine (100 pixels) adds four marks at its two sides and moves the pages apart by it.
TEST(CropMarks, SpreadWithSpine) {
    CMangaComicGuide g = TestPage();
    g.spread = true;
    g.spineWidth = 1.0;
    Tile32 img(2400, 1200);
    ASSERT_TRUE(g.DrawCropMarks(img, 254));
    const Cells want = Marks(
        {
            {740, 90, 290},
            {750, 90, 290},
            {740, 910, 1110},
            {750, 910, 1110},
            {1660, 90, 290},
            {1650, 90, 290},
            {1660, 910, 1110},
            {1650, 910, 1110},
            {1200, 90, 290},
            {1200, 910, 1110},
            {1150, 90, 290},
            {1150, 910, 1110},
            {1250, 90, 290},
            {1250, 910, 1110},
            {950, 90, 290},
            {950, 910, 1110},
            {1450, 90, 290},
            {1450, 910, 1110},
        },
        {
            {290, 540, 740},
            {300, 540, 740},
            {910, 540, 740},
            {900, 540, 740},
            {290, 1660, 1860},
            {300, 1660, 1860},
            {910, 1660, 1860},
            {900, 1660, 1860},
            {600, 540, 740},
            {600, 1660, 1860},
        });
    EXPECT_EQ(Painted(img), want);
}

// Marks running off the image are cut at its edge; a page far larger than the image leaves every
// mark outside, and sizes that are not numbers draw nothing at all.
TEST(CropMarks, ClippedMissingAndBad) {
    Tile32 small(1000, 1000);
    ASSERT_TRUE(TestPage().DrawCropMarks(small, 254));
    const Cells painted = Painted(small);
    EXPECT_TRUE(painted.count({290, 0}));    // top-left mark from 190 up, cut at row 0
    EXPECT_TRUE(painted.count({290, 999}));  // bottom-left mark down to the last row
    EXPECT_TRUE(painted.count({90, 190}));

    CMangaComicGuide huge = TestPage();
    huge.outerWidth = huge.outerHeight = 50000;
    Tile32 img(300, 300);
    EXPECT_FALSE(huge.DrawCropMarks(img, 254));
    EXPECT_EQ(img.CountAllocatedTiles(), 0);

    std::vector<CMangaComicGuide> bad(4, TestPage());
    bad[0].bleed = kNaN;
    bad[1].outerWidth = kInf;
    bad[2].spread = true;
    bad[2].spineWidth = kNaN;
    bad[3].outerHeight = -kInf;
    for (const CMangaComicGuide& g : bad) {
        Tile32 im(1200, 1200);
        EXPECT_FALSE(g.DrawCropMarks(im, 254));
        EXPECT_EQ(im.CountAllocatedTiles(), 0);
    }
    Tile32 empty;
    EXPECT_FALSE(TestPage().DrawCropMarks(empty, 254));
}

}  // namespace drawing_aids_test
}  // namespace neet
