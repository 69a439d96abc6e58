// Ruler strips: tick tables in every unit at their thresholds, flips and rotations, bad input,
// and the drawn strips and their reference pictures.
#include "canvas/overlay/rulers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/system/ui_scale.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "overlay_reference.h"

namespace neet {
namespace rulers_test {

constexpr double kPi = 3.14159265358979323846;

// (position, tick drawn, length, width, label) of one entry.
struct TTick {
    int pos;
    bool tick;
    int length;
    int width;
    const wchar_t* text;
};

void ExpectTicks(const std::vector<TRulerTick>& got, const std::vector<TTick>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].pos, want[i].pos);
        EXPECT_EQ(got[i].tick, want[i].tick);
        if (want[i].tick) {
            EXPECT_EQ(got[i].length, want[i].length);
            EXPECT_EQ(got[i].width, want[i].width);
        }
        EXPECT_EQ(got[i].text, std::wstring(want[i].text));
        EXPECT_EQ(got[i].bold, got[i].text == L"0");
    }
}

std::vector<int> Positions(const std::vector<TRulerTick>& ticks, bool labelled) {
    std::vector<int> out;
    for (const TRulerTick& t : ticks)
        if (!labelled || !t.text.empty()) out.push_back(t.pos);
    return out;
}

std::vector<std::wstring> Labels(const std::vector<TRulerTick>& ticks) {
    std::vector<std::wstring> out;
    for (const TRulerTick& t : ticks)
        if (!t.text.empty()) out.push_back(t.text);
    return out;
}

class RulerLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { SetUIScale(1.0); }

    static TRulerAxis Axis(int unit, int dpi, double zoom, int length, double origin = 0,
                           int strip = 100000) {
        TRulerAxis a;
        a.unit = unit;
        a.dpi = dpi;
        a.zoom = zoom;
        a.documentLength = length;
        a.origin = origin;
        a.stripLength = strip;
        return a;
    }
};

TEST_F(RulerLayoutTest, StripSizesFollowTheInterfaceScale) {
    EXPECT_EQ(RulerTopHeight(), 20);
    EXPECT_EQ(RulerLeftWidth(), 35);
    SetUIScale(1.5);
    EXPECT_EQ(RulerTopHeight(), 30);
    EXPECT_EQ(RulerLeftWidth(), 53);  // ceil(52.5)
    SetUIScale(1.0);
}

TEST_F(RulerLayoutTest, CentimetresAt350DpiMarkEveryMillimetre) {
    // u = 137.795 pixels per centimetre; 1000 pixels are 72.57 cm tenths... 72 ticks past 0.
    const std::vector<TRulerTick> ticks = LayoutRulerTicks(Axis(kRulerCm, 350, 1.0, 1000));
    ASSERT_EQ(ticks.size(), 73u);
    ExpectTicks({ticks.begin(), ticks.begin() + 12}, {{0, true, 15, 2, L"0"},
                                                      {13, true, 4, 1, L""},
                                                      {27, true, 4, 1, L""},
                                                      {41, true, 4, 1, L""},
                                                      {55, true, 4, 1, L""},
                                                      {68, true, 8, 1, L""},
                                                      {82, true, 4, 1, L""},
                                                      {96, true, 4, 1, L""},
                                                      {110, true, 4, 1, L""},
                                                      {124, true, 4, 1, L""},
                                                      {137, true, 15, 1, L"1"},
                                                      {151, true, 4, 1, L""}});
    EXPECT_EQ(ticks.back().pos, 992);
    EXPECT_EQ(Labels(ticks),
              (std::vector<std::wstring>{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7"}));
    EXPECT_EQ(Positions(ticks, true), (std::vector<int>{0, 137, 275, 413, 551, 688, 826, 964}));
    // Ticks at 0, 10 and 20 cm are twice as wide.
    const std::vector<TRulerTick> long20 = LayoutRulerTicks(Axis(kRulerCm, 350, 0.1, 10000));
    for (const TRulerTick& t : long20) {
        if (t.text == L"10" || t.text == L"20" || t.text == L"0") {
            EXPECT_EQ(t.width, 2);
        } else if (t.text == L"5") {
            EXPECT_EQ(t.width, 1);
        }
    }
}

TEST_F(RulerLayoutTest, TickSizesFollowTheInterfaceScale) {
    SetUIScale(2.0);
    const std::vector<TRulerTick> ticks = LayoutRulerTicks(Axis(kRulerCm, 350, 1.0, 100));
    SetUIScale(1.0);
    // Lengths 8, 16 and 30, widths 2 and 4; 13.78 pixels apart is still more than 8.
    ExpectTicks(ticks, {{0, true, 30, 4, L"0"},
                        {13, true, 8, 2, L""},
                        {27, true, 8, 2, L""},
                        {41, true, 8, 2, L""},
                        {55, true, 8, 2, L""},
                        {68, true, 16, 2, L""},
                        {82, true, 8, 2, L""},
                        {96, true, 8, 2, L""}});
}

TEST_F(RulerLayoutTest, TicksBeyondTheStripAreLeftOut) {
    const std::vector<TRulerTick> ticks = LayoutRulerTicks(Axis(kRulerCm, 350, 1.0, 1000, 0, 496));
    EXPECT_EQ(ticks.back().pos, 496);  // j = 36 at 496.06; j = 37 would be at 509
    EXPECT_EQ(ticks.size(), 37u);
    // An origin left of the strip starts with the first tick that lands on it.
    const std::vector<TRulerTick> shifted =
        LayoutRulerTicks(Axis(kRulerCm, 350, 1.0, 1000, -20.5, 100));
    EXPECT_EQ(shifted.front().pos, 7);  // floor(2 * 13.78 - 20.5)
}

// Inches make the pixels per unit u equal the resolution at zoom 1, so each threshold is hit
// exactly.
TEST_F(RulerLayoutTest, PhysicalThresholdsOnTheirValues) {
    // u = 50: every tenth; u = 49: whole units only.
    std::vector<TRulerTick> t50 = LayoutRulerTicks(Axis(kRulerInch, 50, 1.0, 100));
    EXPECT_EQ(Positions(t50, false), (std::vector<int>{0,  5,  10, 15, 20, 25, 30, 35, 40, 45, 50,
                                                       55, 60, 65, 70, 75, 80, 85, 90, 95, 100}));
    EXPECT_EQ(t50[5].length, 8);
    std::vector<TRulerTick> t49 = LayoutRulerTicks(Axis(kRulerInch, 49, 1.0, 98));
    ExpectTicks(t49, {{0, true, 15, 2, L"0"}, {49, true, 15, 1, L"1"}, {98, true, 15, 1, L"2"}});

    // u = 12 keeps the numbers (those more than 20 pixels apart), u = 11 drops every one.
    std::vector<TRulerTick> t12 = LayoutRulerTicks(Axis(kRulerInch, 12, 1.0, 24));
    EXPECT_EQ(Labels(t12), (std::vector<std::wstring>{L"0", L"2"}));
    std::vector<TRulerTick> t11 = LayoutRulerTicks(Axis(kRulerInch, 11, 1.0, 22));
    ExpectTicks(t11, {{0, true, 15, 2, L""}, {11, true, 15, 1, L""}, {22, true, 15, 1, L""}});

    // Numbers must lie more than 20 pixels apart: at u = 20 every other one is left out, though
    // its tick stays.
    std::vector<TRulerTick> t20 = LayoutRulerTicks(Axis(kRulerInch, 20, 1.0, 60));
    ExpectTicks(t20, {{0, true, 15, 2, L"0"},
                      {20, true, 15, 1, L""},
                      {40, true, 15, 1, L"2"},
                      {60, true, 15, 1, L""}});
    EXPECT_EQ(Labels(LayoutRulerTicks(Axis(kRulerInch, 21, 1.0, 63))).size(), 4u);

    // Ticks must lie more than 4 pixels apart: at u = 4 every other whole unit, except that
    // every tenth unit always shows.
    std::vector<TRulerTick> t4 = LayoutRulerTicks(Axis(kRulerInch, 4, 1.0, 400));
    EXPECT_EQ(Positions(t4, false).size(), 51u);
    EXPECT_EQ(t4[1].pos, 8);
    EXPECT_EQ(t4[25].pos, 200);
}

TEST_F(RulerLayoutTest, PixelLevelsAppearWhenNinesFit) {
    // "9999" 28 pixels wide gives 35 pixels a level needs.
    auto axis = [&](double zoom, int length) {
        TRulerAxis a = Axis(kRulerPixel, 350, zoom, length);
        a.labelWidth = 28;
        return a;
    };
    // Zoom 1: the hundreds, each numbered.
    ExpectTicks(LayoutRulerTicks(axis(1.0, 300)), {{0, true, 15, 2, L"0"},
                                                   {100, true, 15, 1, L"100"},
                                                   {200, true, 15, 1, L"200"},
                                                   {300, true, 15, 1, L"300"}});
    // Zoom 0.35 is the last with hundreds; below it only thousands (and the origin).
    EXPECT_EQ(Positions(LayoutRulerTicks(axis(0.35, 1000)), false).size(), 11u);
    ExpectTicks(LayoutRulerTicks(axis(0.34, 2000)),
                {{0, true, 15, 2, L"0"}, {340, true, 15, 2, L"1000"}, {680, true, 15, 2, L"2000"}});
    // Zoom 3.5: tens join (35 pixels apart, numbered since 35 > 30); 3.4 not yet.
    ExpectTicks(LayoutRulerTicks(axis(3.5, 30)), {{0, true, 15, 2, L"0"},
                                                  {35, true, 8, 1, L"10"},
                                                  {70, true, 8, 1, L"20"},
                                                  {105, true, 8, 1, L"30"}});
    EXPECT_EQ(LayoutRulerTicks(axis(3.4, 30)).size(), 1u);
    // Zoom 4: tens 40 apart, numbered.
    EXPECT_EQ(Labels(LayoutRulerTicks(axis(4.0, 100))).size(), 11u);
    // From zoom 35 every pixel, every fifth numbered; tens twice as wide.
    const std::vector<TRulerTick> ones = LayoutRulerTicks(axis(35.0, 10));
    ExpectTicks(ones, {{0, true, 15, 2, L"0"},
                       {35, true, 4, 1, L""},
                       {70, true, 4, 1, L""},
                       {105, true, 4, 1, L""},
                       {140, true, 4, 1, L""},
                       {175, true, 4, 1, L"5"},
                       {210, true, 4, 1, L""},
                       {245, true, 4, 1, L""},
                       {280, true, 4, 1, L""},
                       {315, true, 4, 1, L""},
                       {350, true, 8, 2, L"10"}});
    EXPECT_EQ(LayoutRulerTicks(axis(34.9, 10)).size(), 2u);  // the origin and ten
    // Numbers need more than 30 pixels: tens exactly 30 apart (zoom 3, "9999" 24 wide) number
    // every other one.
    TRulerAxis close = axis(3.0, 40);
    close.labelWidth = 24;
    EXPECT_EQ(Labels(LayoutRulerTicks(close)), (std::vector<std::wstring>{L"0", L"20", L"40"}));
}

TEST_F(RulerLayoutTest, FlippedStripNumbersTowardsTheLeft) {
    TRulerAxis a = Axis(kRulerCm, 254, 1.0, 300, 250, 400);  // 100 pixels per centimetre
    a.reversed = true;
    const std::vector<TRulerTick> ticks = LayoutRulerTicks(a);
    EXPECT_EQ(Positions(ticks, true), (std::vector<int>{250, 150, 50}));
    EXPECT_EQ(Labels(ticks), (std::vector<std::wstring>{L"0", L"1", L"2"}));
    EXPECT_EQ(ticks[1].pos, 240);
}

TEST_F(RulerLayoutTest, RotatedStripRunsBothWaysHalfAsFarAgain) {
    TRulerAxis a = Axis(kRulerPixel, 72, 1.0, 200, 500, 1000);
    a.labelWidth = 28;
    a.rotated = true;
    // 300 ticks each way: 0..300 then 0..-300 (numbered without sign).
    const std::vector<TRulerTick> ticks = LayoutRulerTicks(a);
    EXPECT_EQ(Positions(ticks, true), (std::vector<int>{500, 600, 700, 800, 500, 400, 300, 200}));
    EXPECT_EQ(Labels(ticks), (std::vector<std::wstring>{L"0", L"100", L"200", L"300", L"0", L"100",
                                                        L"200", L"300"}));
    TRulerAxis cm = Axis(kRulerCm, 254, 1.0, 100, 500, 1000);  // 1 cm of document
    cm.rotated = true;
    const std::vector<TRulerTick> both = LayoutRulerTicks(cm);
    EXPECT_EQ(both.size(), 32u);  // 15 tenths each way and the origin twice
    EXPECT_EQ(both[15].pos, 650);
    EXPECT_EQ(both.back().pos, 350);
}

TEST_F(RulerLayoutTest, NoResolutionLeavesOnlyTheOrigin) {
    for (int unit : {kRulerCm, kRulerInch}) {
        for (int dpi : {0, -72}) {
            ExpectTicks(LayoutRulerTicks(Axis(unit, dpi, 1.0, 1000, 10, 200)),
                        {{10, true, 15, 2, L""}});
        }
    }
    // Pixels need no resolution.
    EXPECT_EQ(LayoutRulerTicks(Axis(kRulerPixel, 0, 1.0, 300)).size(), 4u);
}

TEST_F(RulerLayoutTest, ZoomLimitsAndAbsurdInputStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int unit : {kRulerCm, kRulerInch, kRulerPixel}) {
        SCOPED_TRACE(unit);
        // The zoom table's ends on the largest document.
        for (double zoom : {1.0 / 64, 64.0}) {
            TRulerAxis a = Axis(unit, 600, zoom, 32760, 7, 16384);
            a.rotated = true;
            const std::vector<TRulerTick> ticks = LayoutRulerTicks(a);
            ASSERT_FALSE(ticks.empty());
            for (const TRulerTick& t : ticks) {
                EXPECT_GE(t.pos, 0);
                EXPECT_LE(t.pos, 16384);
            }
        }
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, nan, 100)).empty());
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, 0.0, 100)).empty());
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, -2.0, 100)).empty());
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, 1.0, 100, nan)).empty());
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, 1.0, 100, inf)).empty());
        // Positions far past the int range are skipped, not converted.
        EXPECT_EQ(LayoutRulerTicks(Axis(unit, 600, 1e300, 100)).size(), 1u);
        EXPECT_TRUE(LayoutRulerTicks(Axis(unit, 600, 1.0, 100, -1e300)).empty());
        // Resolutions and lengths that would ask for billions of ticks are held.
        EXPECT_LE(LayoutRulerTicks(Axis(unit, 1, 1e-9, 2000000000, 0, 100)).size(), 25000u);
        // A 1 x 1 document.
        EXPECT_FALSE(LayoutRulerTicks(Axis(unit, 350, 1.0, 1)).empty());
    }
    EXPECT_EQ(LayoutRulerTicks(Axis(kRulerPixel, 350, 64.0, 1)).size(), 2u);
    TRulerAxis noWidth = Axis(kRulerPixel, 350, 1.0, 20);
    noWidth.labelWidth = nan;
    EXPECT_EQ(LayoutRulerTicks(noWidth).size(), 21u);  // every level shows
}

TEST_F(RulerLayoutTest, ColoursAndMarker) {
    EXPECT_EQ(RulerColours(false, false).background, 0xffffffffu);
    EXPECT_EQ(RulerColours(false, false).ink, 0xff000000u);
    EXPECT_EQ(RulerColours(true, false).background, 0xff404040u);
    EXPECT_EQ(RulerColours(true, false).ink, 0xffe0e0e0u);
    for (bool dark : {false, true}) {
        EXPECT_EQ(RulerColours(dark, true).background, 0xff202020u);
        EXPECT_EQ(RulerColours(dark, true).ink, 0xffe0e0e0u);
    }
    EXPECT_EQ(RulerMarkerColour(false, false), 0xffff0000u);
    EXPECT_EQ(RulerMarkerColour(true, false), 0xffe0e0e0u);
    EXPECT_EQ(RulerMarkerColour(false, true), 0xffe0e0e0u);
}

// A 600 x 400 document at 350 dpi in a 160 x 120 view with its origin at (40, 30).
class RulerDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { overlay_test::EnsureGuiApplication(); }
    void SetUp() override {
        SetUIScale(1.0);
        SetDarkTheme(false);
        ASSERT_TRUE(doc.Initialize(600, 400, kLayer32bpp));
        doc.SetDpi(350);
        view = std::make_unique<CMangaView>(&doc);
        view->settings = &settings;
        ASSERT_TRUE(view->SetSize(160, 120));
    }
    void TearDown() override { SetDarkTheme(false); }

    void Place(int unit, double zoom, double angle, bool flip, int ox = 40, int oy = 30) {
        settings.rulerUnit = unit;
        view->GetParam()->SetZoom(zoom);
        view->GetParam()->SetAngle(angle);
        view->GetParam()->SetFlipX(flip);
        view->PlaceDocumentPoint(0, 0, ox, oy);
    }
    CMangaViewPainter& Painter() { return *view->GetPainter(); }

    // The marked strips as the view shows them: the top strip, then the left one over it.
    CImage32 Picture() {
        CImage32 picture(160, 120);
        Fill(picture, 0xffa0a0a0u);
        Paste<CImage32>(picture, 0, 0, Painter().HorizontalRulerWithCursor());
        Paste<CImage32>(picture, 0, 0, Painter().VerticalRulerWithCursor());
        return picture;
    }

    CMangaSettings settings;
    CMangaEngine doc;
    std::unique_ptr<CMangaView> view;
};

TEST_F(RulerDrawTest, StripsTakeTheViewSize) {
    EXPECT_EQ(Painter().HorizontalRuler().Width(), 160);
    EXPECT_EQ(Painter().HorizontalRuler().Height(), 20);
    EXPECT_EQ(Painter().VerticalRulerWithCursor().Width(), 35);
    EXPECT_EQ(Painter().VerticalRulerWithCursor().Height(), 120);
    ResizeRulers(Painter(), 0, 50);
    ResizeRulers(Painter(), 50, -1);
    EXPECT_EQ(Painter().HorizontalRuler().Width(), 160);
    EXPECT_EQ(Painter().VerticalRuler().Height(), 120);
}

// A view given a new size shows its strips, in the overlay too, as plain background until the
// next full update draws them: never what the allocator left in the new pixels. A strip that
// keeps its size keeps what was drawn on it.
TEST_F(RulerDrawTest, ResizedStripsHoldTheirBackgroundUntilDrawn) {
    struct Case {
        bool dark, flip;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SetDarkTheme(c.dark);
        view->GetParam()->SetFlipX(c.flip);
        ASSERT_TRUE(view->SetSize(300, 240));
        const uint32_t top = RulerColours(c.dark, c.flip).background;
        const uint32_t left = RulerColours(c.dark, false).background;
        const auto plain = [](const CImage32& strip, uint32_t colour) {
            for (int y = 0; y < strip.Height(); ++y)
                for (int x = 0; x < strip.Width(); ++x)
                    if (GetPixel(strip, x, y) != colour) return false;
            return true;
        };
        EXPECT_TRUE(plain(Painter().HorizontalRuler(), top)) << c.dark << c.flip;
        EXPECT_TRUE(plain(Painter().HorizontalRulerWithCursor(), top)) << c.dark << c.flip;
        EXPECT_TRUE(plain(Painter().VerticalRuler(), left)) << c.dark << c.flip;
        EXPECT_TRUE(plain(Painter().VerticalRulerWithCursor(), left)) << c.dark << c.flip;
        view->RedrawOverlays();
        const CImage32& overlay = *view->GetOverlayImage();
        EXPECT_EQ(GetPixel(overlay, 290, 10), top) << c.dark << c.flip;
        EXPECT_EQ(GetPixel(overlay, 10, 230), left) << c.dark << c.flip;

        SetPixel(Painter().HorizontalRuler(), 3, 3, 0xff00ff00u);
        ASSERT_TRUE(view->SetSize(300, 240));
        EXPECT_EQ(GetPixel(Painter().HorizontalRuler(), 3, 3), 0xff00ff00u);
        ASSERT_TRUE(view->SetSize(160, 120));
    }
}

TEST_F(RulerDrawTest, StripShowsBaseLinesTicksAndNumbers) {
    Place(kRulerPixel, 1.0, 0, false);
    UpdateRulers(Painter());
    const CImage32& top = Painter().HorizontalRuler();
    // Base lines on the last two rows, background above.
    EXPECT_EQ(*top.PixelPtr(100, 19), 0xff000000u);
    EXPECT_EQ(*top.PixelPtr(100, 18), 0xff000000u);
    EXPECT_EQ(*top.PixelPtr(100, 17), 0xffffffffu);
    // The origin's long tick: two columns (39 and 40), rows 4..19.
    for (int x : {39, 40}) {
        EXPECT_EQ(*top.PixelPtr(x, 4), 0xff000000u) << x;
        EXPECT_EQ(*top.PixelPtr(x, 3), 0xffffffffu) << x;
    }
    EXPECT_EQ(*top.PixelPtr(41, 10), 0xffffffffu);
    // The tick at 100 document pixels, one column wide.
    EXPECT_EQ(*top.PixelPtr(140, 4), 0xff000000u);
    EXPECT_EQ(*top.PixelPtr(139, 4), 0xffffffffu);
    // Its number starts two pixels right of it.
    int ink = 0;
    for (int y = 2; y < 16; ++y)
        for (int x = 142; x < 160; ++x) ink += *top.PixelPtr(x, y) == 0xff000000u;
    EXPECT_GT(ink, 10);
    // The left strip: base columns 33 and 34, the origin's tick on rows 29 and 30.
    const CImage32& left = Painter().VerticalRuler();
    EXPECT_EQ(*left.PixelPtr(34, 100), 0xff000000u);
    EXPECT_EQ(*left.PixelPtr(33, 100), 0xff000000u);
    EXPECT_EQ(*left.PixelPtr(32, 100), 0xffffffffu);
    EXPECT_EQ(*left.PixelPtr(19, 29), 0xff000000u);
    EXPECT_EQ(*left.PixelPtr(19, 30), 0xff000000u);
    EXPECT_EQ(*left.PixelPtr(18, 30), 0xffffffffu);
}

TEST_F(RulerDrawTest, FlipDarkensTheTopStripOnlyAndTheThemeBoth) {
    Place(kRulerCm, 0.5, 0, true);
    UpdateRulers(Painter());
    EXPECT_EQ(*Painter().HorizontalRuler().PixelPtr(150, 0), 0xff202020u);
    EXPECT_EQ(*Painter().VerticalRuler().PixelPtr(0, 110), 0xffffffffu);
    SetDarkTheme(true);
    Place(kRulerCm, 0.5, 0, false);
    UpdateRulers(Painter());
    EXPECT_EQ(*Painter().HorizontalRuler().PixelPtr(150, 0), 0xff404040u);
    EXPECT_EQ(*Painter().VerticalRuler().PixelPtr(0, 110), 0xff404040u);
    EXPECT_EQ(*Painter().VerticalRuler().PixelPtr(34, 110), 0xffe0e0e0u);
}

TEST_F(RulerDrawTest, CursorMarksCopiesAndLeavesStripsAlone) {
    Place(kRulerCm, 0.5, 0, false);
    Painter().SetRulerCursor(100, 80);
    UpdateRulers(Painter());
    const CImage32& top = Painter().HorizontalRuler();
    const CImage32& marked = Painter().HorizontalRulerWithCursor();
    EXPECT_EQ(*top.PixelPtr(100, 2), 0xffffffffu);
    for (int x : {100, 101}) {
        const uint32_t p = *marked.PixelPtr(x, 2);
        EXPECT_EQ(p >> 16 & 0xff, 0xffu) << x;    // half red over white
        EXPECT_NEAR(int(p & 0xff), 127, 1) << x;  // blue halved
    }
    EXPECT_EQ(*marked.PixelPtr(102, 2), 0xffffffffu);
    const CImage32& leftMarked = Painter().VerticalRulerWithCursor();
    EXPECT_NE(*leftMarked.PixelPtr(5, 80), 0xffffffffu);
    EXPECT_NE(*leftMarked.PixelPtr(5, 81), 0xffffffffu);
    EXPECT_EQ(*leftMarked.PixelPtr(5, 82), 0xffffffffu);
    // Corner box: white over rows 0..18 and columns 0..33, its outline 33 x 18 at half black.
    EXPECT_NEAR(int(*leftMarked.PixelPtr(0, 0) & 0xff), 128, 1);
    EXPECT_NEAR(int(*leftMarked.PixelPtr(32, 17) & 0xff), 128, 1);
    EXPECT_EQ(*leftMarked.PixelPtr(33, 10), 0xffffffffu);
    EXPECT_EQ(*leftMarked.PixelPtr(10, 10), 0xffffffffu);
    // Flipped: light grey marker.
    Place(kRulerCm, 0.5, 0, true);
    Painter().SetRulerCursor(100, 80);
    UpdateRulers(Painter());
    const uint32_t grey = *Painter().HorizontalRulerWithCursor().PixelPtr(100, 2);
    EXPECT_EQ(grey >> 16 & 0xff, grey & 0xff);
    // A marker far off the strips draws nothing and breaks nothing.
    Painter().SetRulerCursor(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    DrawRulerCursor(Painter());
}

TEST_F(RulerDrawTest, BadDocumentsAndZoomLimitsDrawWithoutTrouble) {
    for (double zoom : {1.0 / 64, 64.0}) {
        for (int unit : {kRulerCm, kRulerInch, kRulerPixel}) {
            Place(unit, zoom, 0.3, zoom > 1);
            UpdateRulers(Painter());
        }
    }
    doc.dpi = 0;  // as a damaged file could leave it
    Place(kRulerCm, 1.0, 0, false);
    UpdateRulers(Painter());
    // Only the origin's tick: the rest of the strip above the base lines stays background.
    const CImage32& top = Painter().HorizontalRuler();
    int ink = 0;
    for (int x = 45; x < 160; ++x)
        for (int y = 0; y < 18; ++y) ink += *top.PixelPtr(x, y) != 0xffffffffu;
    EXPECT_EQ(ink, 0);
    CMangaEngine tiny;
    ASSERT_TRUE(tiny.Initialize(1, 1, kLayer32bpp));
    CMangaView small(&tiny);
    ASSERT_TRUE(small.SetSize(1, 1));
    UpdateRulers(*small.GetPainter());
}

struct TRulerPicture {
    const char* name;
    int unit;
    double zoom;
    double angle;
    bool flip;
    int ox;  // where the document origin shows
    int oy;
};

void PrintTo(const TRulerPicture& c, std::ostream* os) {
    *os << c.name;
}

class RulerPictureTest : public RulerDrawTest,
                         public ::testing::WithParamInterface<TRulerPicture> {};

TEST_P(RulerPictureTest, MatchesReviewedPicture) {
    const TRulerPicture& c = GetParam();
    Place(c.unit, c.zoom, c.angle, c.flip, c.ox, c.oy);
    Painter().SetRulerCursor(120, 90);
    UpdateRulers(Painter());
    EXPECT_EQ(overlay_test::CompareWithReference(Picture(), c.name), "");
}

INSTANTIATE_TEST_SUITE_P(
    Units, RulerPictureTest,
    ::testing::Values(TRulerPicture{"rulers_cm", kRulerCm, 0.5, 0, false, 40, 30},
                      TRulerPicture{"rulers_inch", kRulerInch, 0.5, 0, false, 40, 30},
                      TRulerPicture{"rulers_px", kRulerPixel, 4.0, 0, false, 40, 30},
                      TRulerPicture{"rulers_cm_flipped", kRulerCm, 0.5, 0, true, 150, 30},
                      TRulerPicture{"rulers_px_rotated", kRulerPixel, 4.0, kPi / 6, false, 100,
                                    75}),
    [](const ::testing::TestParamInfo<TRulerPicture>& info) {
        return std::string(info.param.name);
    });

}  // namespace rulers_test
}  // namespace neet
