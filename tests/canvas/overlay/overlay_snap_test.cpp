// The grid, the pixel lattice, the snap rulers and the symmetry ruler: reviewed pictures of every
// kind, the exact line positions and opacities, the thresholds of the lattice and the ruler
// spacings, the state the rulers write back, and absurd settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/geometry/segment.h"
#include "base/geometry/symmetry.h"
#include "base/numeric/math_util.h"
#include "base/system/ui_scale.h"
#include "brush/model/brush_info.h"
#include "image/plain/image_ops.h"
#include "overlay_fixture.h"
#include "overlay_reference.h"

namespace neet {
namespace overlay_snap_test {

using overlay_test::CompareWithReference;
using overlay_test::CountNot;
using overlay_test::CountVisible;
using overlay_test::Scene;

// Checks the lines that the view's painter lays over a document, by three routes. The picture
// tests build a Scene, set its state, render it and compare the screen with a stored PNG or with a
// second scene. The WorkTest cases skip rendering: Prepare fixes scale and origin, then the
// painter draws straight onto a white image whose coloured columns can be computed by hand. The
// later symmetry and curve ruler tests draw on a bare overlay image and read its pixels, or the
// areas that the painter kept from its last draw. Brush symmetry is process-wide, so tests that
// write it hold a SymmetryGuard.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The colour a span of colour at the opacity gives over a white pixel.
uint32_t OverWhite(uint32_t colour, int opacity) {
    // The expected colour comes from the image library's own blend on a single pixel, so the tests
    // pin down opacities and need not repeat the rounding of the blend.
    CImage32 one(1, 1);
    Fill(one, kWhite);
    HLineBlend(one, 0, 0, 0, colour, opacity);
    return GetPixel(one, 0, 0);
}

// Keeps the process-wide brush symmetry as it was.
class SymmetryGuard {
public:
    // GetBrushSymmetry returns a reference that tests write through, so the old value has to be
    // held as a copy.
    SymmetryGuard() : saved(GetBrushSymmetry()) {}
    // Running in the destructor restores the symmetry even when a failed ASSERT leaves the test
    // body early.
    ~SymmetryGuard() { GetBrushSymmetry() = saved; }

private:
    TSymmetry saved;
};

// --- Pictures ------------------------------------------------------------------------------------

struct TGridPicture {
    // Both the stem of the PNG under data/ and the label of a failure; renaming a case means
    // renaming its picture.
    const char* name;
    // Document size in pixels; the view stays at 160 x 120 in each case.
    int dw, dh;
    double zoom;
    int unit;
    bool gridShown;
    bool lattice;
};

TEST(OverlayGridPictures, EveryGridKindAndTheLattice) {
    overlay_test::EnsureGuiApplication();
    const TGridPicture cases[] = {
        {"grid_pixels", 140, 100, 1.0, kGridPixels, true, false},
        {"grid_cm", 140, 100, 1.0, kGridCentimetres, true, false},
        {"grid_cm_sublines", 36, 26, 4.0, kGridCentimetres, true, false},
        {"grid_mm", 140, 100, 1.0, kGridMillimetres, true, false},
        {"grid_divisions", 140, 100, 1.0, kGridDivisions, true, false},
        {"lattice_zoom6", 20, 14, 6.0, kGridCentimetres, false, true},
        {"lattice_zoom8_divisions", 18, 12, 8.0, kGridDivisions, true, true},
    };
    for (const TGridPicture& c : cases) {
        Scene scene(c.dw, c.dh, 160, 120, c.zoom);
        // At 72 dpi a centimetre is about 28.3 pixels. At zoom 1 that is far below the 100 pixels
        // from which centimetre sub-lines appear; at zoom 4 it is about 113, which is why only
        // grid_cm_sublines is there to show them.
        scene.doc.dpi = 72;
        CMangaGridSetting& g = scene.Settings().grid;
        g.unit = c.unit;
        g.gridShown = c.gridShown;
        g.pixelGridShown = c.lattice;
        // Each unit has spacing fields of its own, so they are filled alike for all cases and
        // c.unit decides which of them count.
        g.pixelX = 20;
        g.pixelY = 15;
        g.mmX = g.mmY = 5.0;
        g.divX = 3;
        g.divY = 2;
        EXPECT_EQ(CompareWithReference(scene.Render(), c.name), "") << c.name;
    }
}

TEST(OverlayGridPictures, LatticeFromItsMinimumZoomOnly) {
    // Exactly at the minimum zoom the lattice shows; just below it nothing does.
    for (double zoom : {6.0, 5.99}) {
        Scene scene(30, 20, 160, 120, zoom);
        scene.Settings().grid.pixelGridShown = true;
        // An untouched scene at the same zoom is the yardstick, so the test needs no stored
        // picture and does not depend on how the document itself is scaled.
        Scene plain(30, 20, 160, 120, zoom);
        const bool same = Equals(scene.Render(), plain.Render());
        EXPECT_EQ(same, zoom < 6.0) << zoom;
    }
}

TEST(OverlayGridPictures, LatticeReplacesEveryGridKindButDivisions) {
    // Holds the picture of the first unit, against which the later units are compared.
    std::unique_ptr<CImage32> first;
    // The bare 4 is expected to give the same lattice as the three named units.
    for (int unit : {int(kGridPixels), int(kGridCentimetres), int(kGridMillimetres), 4}) {
        Scene scene(30, 20, 160, 120, 6.0);
        scene.Settings().grid.unit = unit;
        scene.Settings().grid.gridShown = true;
        scene.Settings().grid.pixelGridShown = true;
        const CImage32& screen = scene.Render();
        if (!first) {
            // Copied because the scene, and its screen with it, is gone at the end of this round.
            first.reset(new CImage32(screen));
            continue;
        }
        EXPECT_TRUE(Equals(*first, screen)) << unit;
    }
    Scene divided(30, 20, 160, 120, 6.0);
    divided.Settings().grid.unit = kGridDivisions;
    divided.Settings().grid.gridShown = true;
    divided.Settings().grid.pixelGridShown = true;
    // With divisions the grid lines are drawn along with the lattice, so the picture must differ
    // from the lattice alone.
    EXPECT_FALSE(Equals(*first, divided.Render()));
}

struct TSnapPicture {
    const char* name;
    int kind;
    // Draws the ruler in its editing state, which has a picture of its own for the parallel and
    // curve kinds.
    bool editing;
};

// Fills in the state of several ruler kinds at once, so that one setup serves them all and only
// kind selects what is drawn. Tests that need another angle, centre or point change it after this
// call, which would otherwise overwrite it.
void SetUpSnap(Scene& scene, int kind, bool editing) {
    CMangaSnapState& snap = scene.Snap();
    snap.kind = kind;
    snap.editing = editing;
    snap.angle = 0.5;
    snap.centreX = 70;
    snap.centreY = 55;
    snap.cursor = TPoint2(120, 30);
    // Points 0 and 1 give one line and points 2 and 3 the other; the vanishing point is where the
    // two meet when extended.
    snap.vanish[0] = TPoint2(10, 100);
    snap.vanish[1] = TPoint2(60, 70);
    snap.vanish[2] = TPoint2(150, 100);
    snap.vanish[3] = TPoint2(110, 75);
    snap.vanishCount = 4;
    snap.points = {TPoint2(30, 60), TPoint2(60, 40), TPoint2(100, 80), TPoint2(130, 50)};
    // The grid snap ruler takes its spacing from the ordinary grid settings, hence a plain 20
    // pixel grid here.
    scene.Settings().grid.unit = kGridPixels;
    scene.Settings().grid.pixelX = 20;
    scene.Settings().grid.pixelY = 20;
    snap.parallelX = 40;
    snap.parallelY = 30;
}

TEST(OverlaySnapPictures, EverySnapRulerKind) {
    overlay_test::EnsureGuiApplication();
    const TSnapPicture cases[] = {
        {"snap_parallel", kSnapParallel, false},
        {"snap_parallel_editing", kSnapParallel, true},
        {"snap_crisscross", kSnapCrisscross, false},
        {"snap_vanishing", kSnapVanishing, false},
        {"snap_radial", kSnapRadial, false},
        {"snap_circle", kSnapCircle, false},
        {"snap_curve", kSnapCurve, false},
        {"snap_curve_editing", kSnapCurve, true},
        {"snap_grid", kSnapGrid, false},
    };
    for (const TSnapPicture& c : cases) {
        Scene scene(160, 120, 160, 120);
        SetUpSnap(scene, c.kind, c.editing);
        EXPECT_EQ(CompareWithReference(scene.Render(), c.name), "") << c.name;
    }
}

// Compares with a scene that has no ruler at all: the ruler must vanish when snapRulerShown is off
// and when the view tool is active, and snapAllTools must bring it back for that same tool.
TEST(OverlaySnapPictures, HiddenUnlessShownAndForStrokeTools) {
    Scene plain(160, 120, 160, 120);
    const CImage32& reference = plain.Render();
    for (int kind : {kSnapParallel, kSnapRadial, kSnapCurve}) {
        Scene off(160, 120, 160, 120);
        SetUpSnap(off, kind, false);
        off.Settings().snapRulerShown = false;
        EXPECT_TRUE(Equals(reference, off.Render())) << kind;
        Scene otherTool(160, 120, 160, 120);
        SetUpSnap(otherTool, kind, false);
        otherTool.tools.tool = kToolView;
        EXPECT_TRUE(Equals(reference, otherTool.Render())) << kind;
        // The same scene is rendered again, so the new setting also has to take effect without the
        // view being rebuilt.
        otherTool.Settings().snapAllTools = true;
        EXPECT_FALSE(Equals(reference, otherTool.Render())) << kind;
    }
}

struct TSymmetryPicture {
    const char* name;
    // The axis matters to mirroring, the count to rotation, and columns and rows to tiling; the
    // cases still fill in the fields their mode has no use for.
    int mode, axis, count, columns, rows;
    bool half;
    double ox, oy;
};

TEST(OverlaySymmetryPictures, MirrorRotationAndTiling) {
    overlay_test::EnsureGuiApplication();
    SymmetryGuard guard;
    const TSymmetryPicture cases[] = {
        {"symmetry_mirror_vertical", TSymmetry::kMirror, TSymmetry::kVertical, 2, 2, 2, false, 12,
         0},
        {"symmetry_mirror_horizontal", TSymmetry::kMirror, TSymmetry::kHorizontal, 2, 2, 2, false,
         0, -10},
        {"symmetry_mirror_line", TSymmetry::kMirror, TSymmetry::kLine, 2, 2, 2, false, 0, 0},
        {"symmetry_rotation6", TSymmetry::kRotation, 0, 6, 2, 2, false, 10, 5},
        {"symmetry_tiling", TSymmetry::kTiling, 0, 2, 3, 2, false, 0, 0},
        {"symmetry_tiling_half", TSymmetry::kTiling, 0, 2, 3, 2, true, 0, 0},
    };
    for (const TSymmetryPicture& c : cases) {
        Scene scene(140, 100, 160, 120);
        TSymmetry& s = GetBrushSymmetry();
        // Starts from defaults, since the symmetry is shared by the process and would otherwise
        // carry offsets and counts over from the previous case.
        s = TSymmetry();
        s.mode = c.mode;
        s.mirrorAxis = c.axis;
        s.count = c.count;
        s.columns = c.columns;
        s.rows = c.rows;
        s.halfOffset = c.half;
        s.offsetX = c.ox;
        s.offsetY = c.oy;
        // Set for each case, though it is there for the mirror about a free line.
        s.line = TSegment(30, 10, 100, 90);
        EXPECT_EQ(CompareWithReference(scene.Render(), c.name), "") << c.name;
    }
}

// --- Exact numbers -------------------------------------------------------------------------------

// A view whose work image is a plain image at the given render scale and origin, so the grid and
// ruler lines land at exactly known columns.
class WorkTest : public ::testing::Test {
protected:
    WorkTest() : scene(100, 100, 160, 120) {}
    // Puts document column c at work column c * scale + ox, and rows likewise with oy. The scales
    // and origin are written straight into the view, so the drawing call has to come after this
    // one. The image is also wiped to white, which drops whatever an earlier call in the same test
    // drew.
    void Prepare(double zoom, double scale, int ox, int oy, int w, int h) {
        scene.view->GetParam()->SetZoom(zoom);
        scene.view->renderScale = scale;
        // The two scales multiply back to the zoom: zoom 5.9 at render scale 4 leaves 1.475 for
        // the later step.
        scene.view->residualScale = zoom / scale;
        scene.view->workOriginX = ox;
        scene.view->workOriginY = oy;
        work.Resize(w, h);
        Fill(work, kWhite);
    }
    // Columns of row y that are not white, with their colours.
    std::vector<std::pair<int, uint32_t>> Row(int y) const {
        // Suited to a row that no horizontal line falls on, because such a line would colour the
        // whole row. The tests therefore read row 1 of a strip three rows high.
        std::vector<std::pair<int, uint32_t>> out;
        for (int x = 0; x < work.width; ++x)
            if (GetPixel(work, x, y) != kWhite) out.push_back({x, GetPixel(work, x, y)});
        return out;
    }
    Scene scene;
    CImage32 work;
};

TEST_F(WorkTest, LatticeLinesAndTheirOpacities) {
    // Zoom 6, scale 6: lattice lines at 6 i from i = 1, each followed by a white line; 32, plus
    // 32 at multiples of 8, plus 48 more at multiples of 64.
    scene.Settings().grid.pixelGridShown = true;
    // The document's 100 pixels take 600 columns; the 20 spare ones would show a line drawn past
    // its right edge.
    Prepare(6.0, 6.0, 0, 0, 620, 3);
    scene.Painter().DrawGrid(work, TRect(0, 0, 620, 3));
    // The white companion lines do not show up here, as they are white on white; only the dark
    // lines are listed.
    const auto row = Row(1);
    ASSERT_EQ(row.size(), 100u);  // i = 1 .. 100 at columns 6 .. 600
    for (const auto& [x, colour] : row) {
        ASSERT_EQ(x % 6, 0) << x;
        const int i = x / 6;
        // The additions stack: i = 8 gives 32 + 32 = 64, and i = 64, a multiple of both, gives 32
        // + 32 + 48 = 112.
        const int opacity = 32 + (i % 8 == 0 ? 32 : 0) + (i % 64 == 0 ? 48 : 0);
        EXPECT_EQ(colour, OverWhite(0xFF000000u, opacity)) << i;
    }
    EXPECT_EQ(OverWhite(0xFF000000u, 112), GetPixel(work, 384, 1));
    EXPECT_EQ(GetPixel(work, 0, 1), kWhite);  // no line on the document's left edge
}

TEST_F(WorkTest, PixelGridEveryTenthLineStronger) {
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.unit = kGridPixels;
    scene.Settings().grid.pixelX = 5;
    // The origin of 3 shifts the grid: line i is at column 3 + 5 i, so the lines run from 8 to
    // 103, the last one on the document's right edge.
    Prepare(1.0, 1.0, 3, 0, 120, 3);
    scene.Painter().DrawGrid(work, TRect(0, 0, 120, 3));
    const auto row = Row(1);
    ASSERT_EQ(row.size(), 20u);  // i = 1 .. 100 / 5
    for (const auto& [x, colour] : row) {
        const int i = (x - 3) / 5;
        EXPECT_EQ((x - 3) % 5, 0);
        // Of the 20 lines only i = 10 at column 53 and i = 20 at column 103 have the stronger
        // opacity.
        EXPECT_EQ(colour, OverWhite(0xFF0000FFu, i % 10 == 0 ? 64 : 32)) << i;
    }
}

TEST_F(WorkTest, MillimetreGridBelowTheLatticeHasOnlyMainLines) {
    scene.doc.dpi = 254;  // 10 pixels a millimetre
    scene.Settings().grid.gridShown = true;
    // The lattice is asked for as well, but zoom 5.9 is below its minimum of 6, so the millimetre
    // grid must be drawn in its place.
    scene.Settings().grid.pixelGridShown = true;
    scene.Settings().grid.unit = kGridMillimetres;
    scene.Settings().grid.mmX = 2.0;
    // Lines follow the render scale and not the zoom: 2 mm are 20 document pixels, times 4 makes
    // 80 columns.
    Prepare(5.9, 4.0, 0, 0, 420, 3);
    scene.Painter().DrawGrid(work, TRect(0, 0, 420, 3));
    const auto row = Row(1);
    // 100 pixels are 10 mm: lines at 2, 4, 6, 8 and 10 mm, every 80 work pixels, all at 64.
    ASSERT_EQ(row.size(), 5u);
    for (size_t k = 0; k < row.size(); ++k) {
        EXPECT_EQ(row[k].first, int(80 * (k + 1)));
        EXPECT_EQ(row[k].second, OverWhite(0xFF0000FFu, 64));
    }
}

TEST_F(WorkTest, CentimetreSubLinesFromAHundredPixelsACentimetre) {
    // 254 dpi: a centimetre is 100 pixels. Scale 1 reaches the threshold exactly.
    scene.doc.dpi = 254;
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.unit = kGridCentimetres;
    for (double scale : {1.0, 0.99}) {
        // A centimetre measures 100 * scale work pixels, so 1.0 gives exactly 100 and keeps the
        // sub-lines, while 0.99 gives 99 and drops them.
        Prepare(scale, scale, 0, 0, 110, 3);
        scene.Painter().DrawGrid(work, TRect(0, 0, 110, 3));
        const auto row = Row(1);
        if (scale == 1.0) {
            // Sub-lines every 10 pixels (48 at the fifth), the main line at 100 over its sub-line.
            ASSERT_EQ(row.size(), 10u);
            EXPECT_EQ(row[0].first, 10);
            EXPECT_EQ(row[0].second, OverWhite(0xFF0000FFu, 32));
            // Index 4 is the fifth sub-line, at column 50.
            EXPECT_EQ(row[4].second, OverWhite(0xFF0000FFu, 48));
            EXPECT_EQ(row[9].first, 100);
            // Two blends lie on top of each other in this column, so its colour cannot equal that
            // of a single blend at 64.
            EXPECT_NE(row[9].second, OverWhite(0xFF0000FFu, 64));
        } else {
            ASSERT_EQ(row.size(), 1u);
            EXPECT_EQ(row[0].second, OverWhite(0xFF0000FFu, 64));
        }
    }
}

// n divisions have n - 1 lines between them, so 3 give 2 and 1 gives none; zero and negative
// counts also give none. A billion divisions must end in 100 coloured columns, as many as the
// document is wide, and not in a billion steps.
TEST_F(WorkTest, DivisionGridAndItsLimits) {
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.unit = kGridDivisions;
    const struct {
        int divisions;
        size_t lines;
    } cases[] = {{3, 2}, {2, 1}, {1, 0}, {0, 0}, {-4, 0}, {1000000000, 100}};
    for (const auto& c : cases) {
        scene.Settings().grid.divX = c.divisions;
        Prepare(1.0, 1.0, 0, 0, 110, 3);
        scene.Painter().DrawGrid(work, TRect(0, 0, 110, 3));
        EXPECT_EQ(Row(1).size(), c.lines) << c.divisions;
    }
    scene.Settings().grid.divX = 3;
    Prepare(1.0, 1.0, 0, 0, 110, 3);
    scene.Painter().DrawGrid(work, TRect(0, 0, 110, 3));
    EXPECT_EQ(Row(1)[0].first, 33);  // floor(100 / 3)
    EXPECT_EQ(Row(1)[1].first, 66);
}

TEST_F(WorkTest, GridLinesStayInTheAreaAndTheDocument) {
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.unit = kGridPixels;
    scene.Settings().grid.pixelX = scene.Settings().grid.pixelY = 10;
    // The document starts at work pixel (20, 10), so vertical lines are at 30, 40, 50 and on, and
    // horizontal ones at 20, 30, 40 and on. Of these only the parts within columns 25 to 74 and
    // rows 15 to 54 may appear.
    Prepare(1.0, 1.0, 20, 10, 160, 130);
    scene.Painter().DrawGrid(work, TRect(25, 15, 50, 40));
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 160; ++x)
            if (x < 25 || x >= 75 || y < 15 || y >= 55)
                ASSERT_EQ(GetPixel(work, x, y), kWhite) << x << "," << y;
    // Guards against an empty picture passing the loop above: column 30 and row 30 both carry a
    // line.
    EXPECT_NE(GetPixel(work, 30, 30), kWhite);
}

TEST_F(WorkTest, GridGivesWayToTheSnapRuler) {
    scene.Settings().grid.gridShown = true;
    scene.Settings().grid.unit = kGridPixels;
    scene.Settings().grid.pixelX = scene.Settings().grid.pixelY = 10;
    const TRect area(0, 0, 110, 110);
    // Redraws the grid on a fresh white image and tells whether anything appeared. The image stays
    // as drawn, so the pixel checks after a call look at that call's result.
    auto draws = [&]() {
        Prepare(1.0, 1.0, 0, 0, 110, 110);
        scene.Painter().DrawGrid(work, area);
        return CountNot(work, kWhite) > 0;
    };
    EXPECT_TRUE(draws());
    // Hidden while any snap ruler is on, when asked.
    scene.Settings().hideGridWhileSnapping = true;
    scene.Snap().kind = kSnapRadial;
    EXPECT_FALSE(draws());
    scene.Snap().kind = kSnapOff;
    EXPECT_TRUE(draws());
    // Has to be off before the next case, or the grid would be hidden for this reason and the grid
    // snap ruler would prove nothing.
    scene.Settings().hideGridWhileSnapping = false;
    // The grid snap ruler draws the grid itself (in red) for the brush family.
    scene.Snap().kind = kSnapGrid;
    EXPECT_FALSE(draws());
    scene.Painter().DrawSnapRuler(work, area);
    EXPECT_EQ(GetPixel(work, 10, 5), OverWhite(0xFFFF0000u, 32));
    scene.tools.tool = kToolView;
    // The snap grid does not apply to the view tool, so the ordinary blue grid comes back at the
    // same place.
    EXPECT_TRUE(draws());
    EXPECT_EQ(GetPixel(work, 10, 5), OverWhite(0xFF0000FFu, 32));
}

TEST_F(WorkTest, ScriptBrushBaseMarker) {
    CBrushInfo brush;
    brush.kind = kBrushScript;
    brush.options.useBase = 1;
    brush.options.baseX = 40;
    brush.options.baseY = 30;
    scene.view->SetCurrentBrush(&brush);
    // The marker belongs to the brush and must be drawn by DrawSnapRuler even with no snap ruler
    // on.
    scene.Snap().kind = kSnapOff;
    Prepare(1.0, 1.0, 0, 0, 100, 100);
    scene.Painter().DrawSnapRuler(work, TRect(0, 0, 100, 100));
    // A cross of 30 interface pixels each way, a companion-coloured square and a snap-coloured
    // one inside it, all half opaque.
    const int m = ScaleUI(30);
    EXPECT_NE(GetPixel(work, 40 + m, 30), kWhite);
    // Two pixels past the end of the arm, which leaves one pixel of slack for how the line ends.
    EXPECT_EQ(GetPixel(work, 40 + m + 2, 30), kWhite);
    EXPECT_NE(GetPixel(work, 40, 30 - m), kWhite);
    EXPECT_EQ((GetPixel(work, 40, 30) >> 16) & 0xFF, 0xFFu);
    // Not in use, or at (-1, -1): nothing.
    brush.options.baseX = brush.options.baseY = -1;
    Prepare(1.0, 1.0, 0, 0, 100, 100);
    // The brush is not set again after its base changed: the view holds the pointer and reads the
    // options as it draws.
    scene.Painter().DrawSnapRuler(work, TRect(0, 0, 100, 100));
    EXPECT_EQ(CountNot(work, kWhite), 0);
    // The brush is a local that dies with this function, while the fixture's scene lives on, so
    // the view must let go of it here.
    scene.view->SetCurrentBrush(nullptr);
}

TEST_F(WorkTest, ParallelSpacingIsClamped) {
    // Horizontal lines (angle 0) every step rows around the view centre; ny = 120 / step.
    SetUpSnap(scene, kSnapParallel, false);
    // Replaces the 0.5 from SetUpSnap, so that the lines are level and a single column can find
    // them.
    scene.Snap().angle = 0;
    // Gives the rows at which the ruler crosses column 5 for a spacing. The image is 400 rows
    // high, more than the view's 120, so that lines below the view are counted too.
    auto rows = [&](double spacing) {
        scene.Painter().SnapRulerEdit().parallelSpacing = spacing;
        Prepare(1.0, 1.0, 0, 0, 160, 400);
        scene.Painter().DrawSnapRuler(work, TRect(0, 0, 160, 400));
        std::vector<int> out;
        for (int y = 0; y < 400; ++y)
            if (GetPixel(work, 5, y) != kWhite) out.push_back(y);
        return out;
    };
    // The view centre is document (50, 50): lines at 50 + k step, k = -ny .. ny - 1, of which
    // those from row 0 on show.
    auto expected = [](int step, int ny) {
        // Step 10 with ny = 12 gives rows 0 to 160, which is 17 lines; step 50 with ny = 2 gives
        // 0, 50 and 100, as k = -2 falls at row -50.
        std::vector<int> out;
        for (int k = -ny; k < ny; ++k)
            if (50 + k * step >= 0) out.push_back(50 + k * step);
        return out;
    };
    const std::vector<int> tenth = rows(0.1), fifth = rows(0.2);
    EXPECT_EQ(fifth, expected(10, 12));
    // The lower limit is 0.2: a spacing of 0.1 draws the same 10-row step.
    EXPECT_EQ(tenth, fifth);
    // 12 is held at 10: a 500-row step, which leaves no line in a 120-pixel view.
    EXPECT_TRUE(rows(12.0).empty());
    EXPECT_TRUE(rows(10.0).empty());
    EXPECT_EQ(rows(1.0), expected(50, 2));
}

TEST_F(WorkTest, VanishingPointStoredOrResetWhenParallel) {
    SetUpSnap(scene, kSnapVanishing, false);
    Prepare(1.0, 1.0, 0, 0, 200, 200);
    scene.Painter().DrawSnapRuler(work, TRect(0, 0, 200, 200));
    // Lines (10,100)-(60,70) and (150,100)-(110,75) meet at (246.67 - ...) on the left line's
    // extension; the point is stored truncated.
    TPoint2 meet;
    ASSERT_TRUE(TSegment(10, 100, 60, 70).Intersect(TSegment(150, 100, 110, 75), meet));
    // The lines meet at about (81.43, 57.14), beyond the ends of both segments, so 81 and 57 are
    // stored.
    EXPECT_EQ(scene.Snap().vanishX, int(meet.x));
    EXPECT_EQ(scene.Snap().vanishY, int(meet.y));
    EXPECT_EQ(scene.Snap().vanishCount, 4);
    EXPECT_GT(CountNot(work, kWhite), 0);
    // Both lines now fall 30 rows over 50 columns, so they have no meeting point.
    scene.Snap().vanish[2] = TPoint2(10, 50);
    scene.Snap().vanish[3] = TPoint2(60, 20);  // parallel to the first line
    Fill(work, kWhite);
    scene.Painter().DrawSnapRuler(work, TRect(0, 0, 200, 200));
    // Drawing writes to the snap state: parallel lines clear the points and the stored position,
    // and nothing is painted.
    EXPECT_EQ(scene.Snap().vanishCount, 0);
    EXPECT_EQ(scene.Snap().vanishX, 0);
    EXPECT_EQ(scene.Snap().vanishY, 0);
    EXPECT_EQ(CountNot(work, kWhite), 0);
}

TEST_F(WorkTest, CircleRingSpacingFollowsTheDocumentSize) {
    // Below 1000 pixels of width plus height the rings are 30 interface pixels apart, else 100.
    // Ring 1's dash at angle 0 is a vertical dash at Q.x + r.
    for (int w : {400, 600}) {
        // 400 + 500 = 900 is below the limit of 1000 and 600 + 500 = 1100 above it.
        ASSERT_TRUE(scene.doc.SetCanvasSize(w, 500));
        SetUpSnap(scene, kSnapCircle, false);
        // A centre near the left edge leaves room for a ring of radius 100 in the 200-pixel image.
        scene.Snap().centreX = 10;
        scene.Snap().centreY = 100;
        Prepare(1.0, 1.0, 0, 0, 200, 200);
        scene.Painter().DrawSnapRuler(work, TRect(0, 0, 200, 200));
        const int r = w == 400 ? ScaleUI(30) : 100;
        EXPECT_NE(GetPixel(work, 10 + r, 100), kWhite) << w;
        EXPECT_EQ((GetPixel(work, 10 + r, 100) >> 16) & 0xFF, 0xFFu) << w;
        EXPECT_EQ(GetPixel(work, 10 + r + 1, 100) & 0xFFFFFFu, 0xFFFFFFu) << w;
        // The radius of the other spacing must stay empty. At interface scale 1 the close rings
        // lie at 30, 60, 90 and 120, so none of them falls on 100.
        const int other = w == 400 ? 100 : ScaleUI(30);
        EXPECT_EQ(GetPixel(work, 10 + other, 100), kWhite) << w;
    }
}

TEST_F(WorkTest, SnapLinesStayInTheArea) {
    for (int kind : {kSnapParallel, kSnapCrisscross, kSnapVanishing, kSnapRadial, kSnapCircle}) {
        // Editing is on, so whatever that state adds to a ruler has to keep to the area too.
        SetUpSnap(scene, kind, true);
        Prepare(1.0, 1.0, 0, 0, 160, 120);
        const TRect area(40, 30, 50, 40);
        scene.Painter().DrawSnapRuler(work, area);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                if (!area.Contains(x, y)) ASSERT_EQ(GetPixel(work, x, y), kWhite) << kind;
    }
}

// --- Overlay rulers ------------------------------------------------------------------------------

TEST(OverlaySymmetry, RotationRaysPointClockwiseFromUp) {
    SymmetryGuard guard;
    Scene scene(100, 100, 100, 100);
    TSymmetry s;
    s.mode = TSymmetry::kRotation;
    s.count = 3;
    CImage32 overlay(100, 100);
    Fill(overlay, 0);
    scene.Painter().DrawSymmetryRuler(overlay, TRect(0, 0, 100, 100), s);
    // Centre (50, 50), every coordinate less one on the screen: the rays start at (49, 49).
    auto hit = [&](double degrees) {
        // Looks 30 pixels along the ray from (49, 49). With y growing downwards, sine for x and
        // minus cosine for y make 0 degrees point up and larger angles turn clockwise; 120 degrees
        // lands on (75, 64).
        const double a = degrees * kPi / 180;
        const int x = int(49 + 30 * std::sin(a) + 0.5), y = int(49 - 30 * std::cos(a) + 0.5);
        // Searches the 3 x 3 pixels around the point, since a slanted line may be rounded to a
        // neighbouring pixel, and ignores alpha.
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                n += (GetPixel(overlay, x + dx, y + dy) & 0xFFFFFFu) == 0x00B000u;
        return n > 0;
    };
    EXPECT_TRUE(hit(0));
    EXPECT_TRUE(hit(120));
    EXPECT_TRUE(hit(240));
    // Three rays are 120 degrees apart, so 60 and 180 lie midway between two of them.
    EXPECT_FALSE(hit(60));
    EXPECT_FALSE(hit(180));
    EXPECT_EQ(GetPixel(overlay, 49, 20), 0xA000B000u);  // opacity 160 over nothing
}

TEST(OverlaySymmetry, OnlyForTheToolsThatUseIt) {
    SymmetryGuard guard;
    Scene scene(100, 100, 100, 100);
    TSymmetry s;
    s.mode = TSymmetry::kMirror;
    CImage32 overlay(100, 100);
    const struct {
        int tool;
        // Read together with the fill tool: it shows the ruler in mode 0 and not in mode 6.
        int fillMode;
        bool shown;
    } cases[] = {{kToolBrush, 0, true}, {kToolView, 0, false}, {kToolFill, 0, true},
                 {kToolFill, 6, false}, {kToolMove, 0, false}, {kToolOperation, 0, false}};
    for (const auto& c : cases) {
        scene.tools.tool = c.tool;
        scene.tools.fillMode = c.fillMode;
        Fill(overlay, 0);
        scene.Painter().DrawSymmetryRuler(overlay, TRect(0, 0, 100, 100), s);
        EXPECT_EQ(CountVisible(overlay) > 0, c.shown) << c.tool << " " << c.fillMode;
    }
    // Off, or tiling without cells, draws nothing.
    scene.tools.tool = kToolBrush;
    for (int mode : {0, 3}) {
        s.mode = mode;
        s.columns = 0;
        Fill(overlay, 0);
        scene.Painter().DrawSymmetryRuler(overlay, TRect(0, 0, 100, 100), s);
        EXPECT_EQ(CountVisible(overlay), 0) << mode;
    }
}

TEST(OverlaySymmetry, FreeLineMeetsTheDocumentEdges) {
    Scene scene(100, 80, 100, 80);
    CImage32 overlay(100, 80);
    const struct {
        // Two points that only give a direction: the line is extended to the document's edges, so
        // the one-pixel segment at y = 40 crosses the full width. The slanted case meets the edges
        // at (0, 0) and (80, 80).
        TSegment line;
        bool drawn;
    } cases[] = {
        {TSegment(10, 10, 20, 20), true},      // the diagonal through two corners, kept once each
        {TSegment(0, 40, 1, 40), true},        // horizontal across
        {TSegment(-50, -10, 50, -10), false},  // above the document
        {TSegment(5, 5, 5, 5), false},         // no direction
    };
    for (const auto& c : cases) {
        Fill(overlay, 0);
        scene.Painter().DrawSymmetryFreeLine(overlay, c.line);
        EXPECT_EQ(CountVisible(overlay) > 0, c.drawn) << c.line.x1 << "," << c.line.y1;
    }
}

TEST(OverlayCurveRuler, ClosesNearTheFirstPointAndCtrlHidesTheRubberBand) {
    Scene scene(160, 120, 160, 120);
    SetUpSnap(scene, kSnapCurve, true);
    CImage32 overlay(160, 120);
    CMangaSnapState& snap = scene.Snap();
    snap.points = {TPoint2(30, 30), TPoint2(90, 30), TPoint2(90, 90)};
    // The pointer far away: an open curve through the points and on to the pointer.
    snap.cursor = TPoint2(20, 100);
    Fill(overlay, 0);
    scene.Painter().DrawCurveRuler(overlay, TRect(0, 0, 160, 120));
    // Each draw replaces the kept areas, so the polyline is read again after each one. The overlay
    // is not cleared in between because only the polyline is compared.
    std::vector<TPoint2> line = scene.Painter().CurveRulerAreas().polyline;
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.back().x, 20, 1e-6);
    EXPECT_NEAR(line.back().y, 100, 1e-6);
    // Within the handle size of the first point: it closes and the pointer is dropped.
    snap.cursor = TPoint2(33, 33);
    scene.Painter().DrawCurveRuler(overlay, TRect(0, 0, 160, 120));
    line = scene.Painter().CurveRulerAreas().polyline;
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.back().x, 30, 1e-6);
    EXPECT_NEAR(line.back().y, 30, 1e-6);
    // Holding Ctrl: no rubber band, an open curve ending at the last point.
    snap.cursor = TPoint2(20, 100);
    scene.doc.ctrlDown = true;
    scene.Painter().DrawCurveRuler(overlay, TRect(0, 0, 160, 120));
    line = scene.Painter().CurveRulerAreas().polyline;
    ASSERT_FALSE(line.empty());
    EXPECT_NEAR(line.back().x, 90, 1e-6);
    EXPECT_NEAR(line.back().y, 90, 1e-6);
}

TEST(OverlayCurveRuler, EditBoxAreasAreKeptPerView) {
    Scene scene(160, 120, 160, 120);
    SetUpSnap(scene, kSnapCurve, false);
    // A second view of the same document that never draws the ruler.
    CMangaView second(&scene.doc);
    ASSERT_TRUE(second.SetSize(160, 120));
    second.CenterDocument();
    CImage32 overlay(160, 120);
    Fill(overlay, 0);
    scene.Painter().DrawCurveRuler(overlay, TRect(0, 0, 160, 120));
    const TCurveRulerAreas& a = scene.Painter().CurveRulerAreas();
    // The box: the curve's bounds grown by 15, at least 150 wide; the title bar above it.
    EXPECT_EQ(a.titleBar.h, ScaleUI(24));
    // Halving an odd shortfall loses a pixel: a box 145 wide lacks 5, gains 2 on each side and
    // ends at 149.
    EXPECT_GE(a.titleBar.w, ScaleUI(150) - 1);  // half the shortfall each side
    // The buttons run from the left with gaps of 2, and close sits at the right end. At interface
    // scale 1 rotate covers offsets 2 to 21 and flipV starts at 24; 20 plus a margin of 2 above
    // and below fills the 24 of the bar.
    EXPECT_EQ(a.rotateButton, TRect(a.titleBar.x + ScaleUI(2), a.titleBar.y + ScaleUI(2),
                                    ScaleUI(20), ScaleUI(20)));
    EXPECT_EQ(a.closeButton.Right(), a.titleBar.Right() - ScaleUI(2));
    EXPECT_EQ(a.flipVButton.x, a.rotateButton.Right() + ScaleUI(2));
    EXPECT_EQ(a.mirrorButton.x, a.flipVButton.Right() + ScaleUI(2));
    EXPECT_EQ(a.resizeCorner.w, ScaleUI(16));
    // The other view's painter kept nothing: each view hit-tests its own picture.
    EXPECT_TRUE(second.GetPainter()->CurveRulerAreas().polyline.empty());
    EXPECT_EQ(second.GetPainter()->CurveRulerAreas().titleBar, TRect());
}

// --- Absurd settings -----------------------------------------------------------------------------

TEST(OverlaySnapBadInput, AbsurdSettingsDrawWithinBounds) {
    // The test passes by reaching its end: nothing is compared, and a crash or an endless loop is
    // what would fail it.
    SymmetryGuard guard;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Scene scene(160, 120, 160, 120);
    CMangaGridSetting& g = scene.Settings().grid;
    g.gridShown = true;
    g.pixelGridShown = true;
    // A remainder by zero is undefined in C++, so the lattice must be drawn without taking one.
    g.latticeMajorPeriod = 0;
    CMangaSnapState& snap = scene.Snap();
    // Comparisons with NaN are false, so a limit written as plain less-than and greater-than tests
    // would let it through.
    snap.angle = nan;
    snap.vanishCount = 77;
    // At the edge of the int range, where adding even a small offset in int arithmetic would
    // overflow.
    snap.centreX = 2147483647;
    snap.centreY = -2147483647;
    scene.Painter().SnapRulerEdit().parallelSpacing = nan;
    for (int unit : {0, 1, 2, 3, 99}) {
        g.unit = unit;
        g.pixelX = 0;
        g.cmX = -1;
        g.mmX = nan;
        g.divX = -3;
        for (int kind : {1, 2, 3, 4, 5, 6, 8, 99}) {
            snap.kind = kind;
            // One zoom on each side of the lattice minimum of 6, so the settings above are met
            // both with and without the lattice.
            for (double zoom : {1.0 / 64, 64.0}) {
                scene.view->GetParam()->SetZoom(zoom);
                scene.Render();
            }
        }
    }
    // The loops leave unit and kind at 99 and the zoom at 64, and the renders from here on use
    // those values.
    scene.doc.dpi = 0;
    TSymmetry& s = GetBrushSymmetry();
    s.mode = TSymmetry::kRotation;
    s.count = -5;
    scene.Render();
    s.count = 2000000000;
    scene.Render();
    s.mode = TSymmetry::kTiling;
    s.columns = 1000000;
    s.rows = -1;
    scene.Render();
    // A million columns by a million rows are 10^12 cells, more than a 32-bit count holds and far
    // too many to visit one by one.
    s.rows = 1000000;
    s.offsetX = nan;
    scene.Render();
    SUCCEED();
}

}  // namespace overlay_snap_test
}  // namespace neet
