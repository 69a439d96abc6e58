/*
 * Checks the pieces that draw a four-cornered image patch, and the transform record that holds its
 * corners and mesh. TQuadPoints keeps up to four destination and source pairs, CQuadFiller turns
 * pairs of those points into edges and finds where a scan line meets them, and CQuadPlotter writes
 * one sample into a tiled or plain image of 1 to 64 bits per pixel. The filler points into the
 * quad's own points, so the quad must outlive it. Much of the table work concerns limits: full
 * slots, indexes outside the store, coverage thresholds and settings out of range.
 */
#include "image/transform/quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/transform/transform.h"

namespace quad_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::CImageTile1;
using neet::CImageTile16;
using neet::CImageTile32;
using neet::CImageTile64;
using neet::CImageTile8;
using neet::CQuadFiller;
using neet::CQuadPlotter;
using neet::CTransform;
using neet::TBitSample;
using neet::TPoint2;
using neet::TQuadPoint;
using neet::TQuadPoints;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 4 x 4 destination square whose source values differ at each corner (u from 10, v from 20), so
// any exchange can be traced to the corner it came from.
TQuadPoints Square() {
    TQuadPoints q;
    q.AddPoint(0, 0, 10, 20);
    q.AddPoint(4, 0, 11, 21);
    q.AddPoint(4, 4, 12, 22);
    q.AddPoint(0, 4, 13, 23);
    return q;
}

// --- Points --------------------------------------------------------------------------------

TEST(QuadPoints, FifthPointIsRefusedAndTheFourStay) {
    TQuadPoints q = Square();
    EXPECT_FALSE(q.AddPoint(99, 99, 99, 99));
    ASSERT_EQ(q.count, 4);
    double x = -1, y = -1;
    // The refused fifth point must not have overwritten a slot, so corners 2 and 3 are read back.
    q.GetXY(x, y, 2);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    TQuadPoint p;
    q.CopyPoint(p, 3);
    EXPECT_EQ(p.u, 13);
    EXPECT_EQ(p.v, 23);
    q.Clear();
    EXPECT_EQ(q.count, 0);
    EXPECT_TRUE(q.AddPoint(1, 2, 3, 4));
    // After Clear the next point goes into slot 0 again.
    EXPECT_EQ(q.PointAt(0)->x, 1);
}

TEST(QuadPoints, IndexesOutsideTheStoreGiveDefinedValues) {
    const TQuadPoints q = Square();
    EXPECT_EQ(q.PointAt(-1), nullptr);
    EXPECT_EQ(q.PointAt(4), nullptr);
    double x = 7, y = 7;
    // Index 4 is one past the last slot. The outputs are set to 0 instead of keeping the 7 they
    // came in with, so a caller that does not check still gets a defined value.
    q.GetXY(x, y, 4);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    TQuadPoint p;
    p.x = 5;
    q.CopyPoint(p, -1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.u, 0);
}

TEST(QuadPoints, MirrorsExchangeSourcePairsOnly) {
    TQuadPoints q = Square();
    q.MirrorH();
    // Corners 0-1 and 2-3 exchange (u, v).
    EXPECT_EQ(q.points[0].u, 11);
    EXPECT_EQ(q.points[1].u, 10);
    EXPECT_EQ(q.points[2].v, 23);
    EXPECT_EQ(q.points[3].v, 22);
    EXPECT_EQ(q.points[0].x, 0);
    EXPECT_EQ(q.points[1].x, 4);
    q.MirrorH();
    // Mirroring twice the same way must restore each pair, since it is a plain exchange.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.points[i].u, 10 + i);
        EXPECT_EQ(q.points[i].v, 20 + i);
    }
    q.MirrorV();
    // Corners 0-3 and 1-2 exchange (u, v).
    EXPECT_EQ(q.points[0].u, 13);
    EXPECT_EQ(q.points[3].u, 10);
    EXPECT_EQ(q.points[1].v, 22);
    EXPECT_EQ(q.points[2].v, 21);
    EXPECT_EQ(q.points[3].y, 4);
}

TEST(QuadPoints, OffsetAndScaleMovesDestinationsOfCountedPoints) {
    TQuadPoints q;
    q.AddPoint(3, 4, 5, 6);
    q.points[1].x = 100;  // beyond count: untouched
    // The offset is added before scaling: (3 + 1) x 2 = 8 and (4 - 1) x 2 = 6. The other order
    // would give 7 and 7.
    q.OffsetAndScale(2, 1, -1);
    EXPECT_EQ(q.points[0].x, 8);
    EXPECT_EQ(q.points[0].y, 6);
    EXPECT_EQ(q.points[0].u, 5);
    EXPECT_EQ(q.points[0].v, 6);
    EXPECT_EQ(q.points[1].x, 100);

    TQuadPoints empty;
    empty.points[0].x = 3;
    empty.OffsetAndScale(2, 1, -1);
    EXPECT_EQ(empty.points[0].x, 3);

    // A count damaged past 4 still stays inside the store.
    TQuadPoints bad = Square();
    // The loop has to stop at the four stored points whatever the count says. Corner 3 still
    // moves, from x = 0 to 1.
    bad.count = 1000;
    bad.OffsetAndScale(1, 1, 1);
    EXPECT_EQ(bad.points[3].x, 1);
    EXPECT_FALSE(bad.AddPoint(0, 0, 0, 0));
}

TEST(Length2, Table) {
    EXPECT_EQ(neet::Length2(TPoint2(3, 4)), 5);
    EXPECT_EQ(neet::Length2(TPoint2(-3, -4)), 5);
    EXPECT_EQ(neet::Length2(TPoint2(0, 0)), 0);
    EXPECT_EQ(neet::Length2(TPoint2(-0.0, 0)), 0);
    // NaN passes through instead of turning into a length of 0.
    EXPECT_TRUE(std::isnan(neet::Length2(TPoint2(kNaN, 1))));
}

// --- Edges ---------------------------------------------------------------------------------

TEST(QuadFiller, FifthEdgeAndNullPointsAreRefused) {
    TQuadPoints q = Square();
    CQuadFiller f;
    // The modulo closes the outline: the fourth edge goes from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.AddEdge(q.PointAt(i), q.PointAt((i + 1) % 4)));
    EXPECT_FALSE(f.AddEdge(q.PointAt(0), q.PointAt(2)));
    EXPECT_EQ(f.count, 4);
    // Edges keep the addresses of the points, not copies, so the points must stay in place for as
    // long as the filler is used.
    EXPECT_EQ(f.edges[3].b, q.PointAt(0));
    f.Clear();
    EXPECT_FALSE(f.AddEdge(nullptr, q.PointAt(0)));
    EXPECT_EQ(f.count, 0);
}

TEST(QuadFiller, InterpolateCoversTopNotBottom) {
    TQuadPoints q;
    q.AddPoint(10, 2, 0, 100);  // bottom listed first
    q.AddPoint(0, -2, 8, 0);
    q.AddPoint(5, 5, 0, 0);
    CQuadFiller f;
    // Edge 0 is given bottom point first, so the filler has to order its ends by y itself.
    f.AddEdge(q.PointAt(0), q.PointAt(1));
    f.AddEdge(q.PointAt(1), q.PointAt(2));
    f.AddEdge(q.PointAt(2), q.PointAt(2));  // degenerate: horizontal
    double x = -1, u = -1, v = -1;

    ASSERT_TRUE(f.Interpolate(0, -2, x, u, v));  // exactly on the top point
    EXPECT_EQ(x, 0);
    EXPECT_EQ(u, 8);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(f.Interpolate(0, 2, x, u, v));  // exactly on the bottom point
    // y = 0 is halfway between -2 and 2, so each value is the mean of both ends: x = (0 + 10) / 2,
    // u = (8 + 0) / 2, v = (0 + 100) / 2.
    ASSERT_TRUE(f.Interpolate(0, 0, x, u, v));
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(u, 4);
    EXPECT_DOUBLE_EQ(v, 50);
    EXPECT_FALSE(f.Interpolate(0, -2.0000001, x, u, v));
    // A horizontal edge covers no scan line, and interpolating along it would divide by a height
    // of 0.
    EXPECT_FALSE(f.Interpolate(2, 5, x, u, v));
    EXPECT_FALSE(f.Interpolate(3, 0, x, u, v));   // not added
    EXPECT_FALSE(f.Interpolate(-1, 0, x, u, v));  // not a slot
    EXPECT_FALSE(f.Interpolate(0, kNaN, x, u, v));
}

TEST(QuadFiller, TwoEdgesMeetingAtAPointReportItOnce) {
    // A diamond: its right vertex (4, 2) ends the upper right edge and starts the lower one.
    TQuadPoints q;
    q.AddPoint(2, 0, 0, 0);
    q.AddPoint(4, 2, 0, 0);
    q.AddPoint(2, 4, 0, 0);
    q.AddPoint(0, 2, 0, 0);
    CQuadFiller f;
    for (int i = 0; i < 4; ++i) f.AddEdge(q.PointAt(i), q.PointAt((i + 1) % 4));
    // At y = 2 both side vertices are hit. The upper edges end there and do not count, the lower
    // edges start there and do, which makes 2; counting both ends would give 4 and upset the
    // pairing of left and right.
    for (double y : {0.0, 2.0, 3.9999}) {
        int hits = 0;
        double x, u, v;
        for (int i = 0; i < 4; ++i) hits += f.Interpolate(i, y, x, u, v);
        EXPECT_EQ(hits, 2) << y;
    }
    int hits = 0;
    double x, u, v;
    for (int i = 0; i < 4; ++i) hits += f.Interpolate(i, 4.0, x, u, v);
    // The lowest vertex belongs to no edge, because each edge leaves out its bottom point.
    EXPECT_EQ(hits, 0);
}

// --- Plots ---------------------------------------------------------------------------------

TEST(QuadPlotter, WideCoverage) {
    // The result is the plain product, 255 x 254 = 64770, except for full on both sides. There the
    // product 65025 is replaced by 65535, so that a full sample can be stored unchanged.
    EXPECT_EQ(CQuadPlotter::WideCoverage(255, 255), 65535);
    EXPECT_EQ(CQuadPlotter::WideCoverage(255, 254), 64770);
    EXPECT_EQ(CQuadPlotter::WideCoverage(254, 255), 64770);
    EXPECT_EQ(CQuadPlotter::WideCoverage(0, 255), 0);
    // Seen through the 16-bit plot: a full level at full coverage stores, one below blends.
    CQuadPlotter p;
    CImageTile16 t(4, 1);
    p.Plot(t, 0, 0, uint16_t(65535), 255);
    p.Plot(t, 1, 0, uint16_t(65535), 254);
    EXPECT_EQ(t.GetPixel(0, 0), 65535);
    EXPECT_EQ(t.GetPixel(1, 0), 64769);  // 64770 x 65535 >> 16
    CImage16 plain(2, 1);
    // The expected results assume a pixel of 0 underneath, so the plain image is zeroed first.
    neet::SetPixel(plain, 0, 0, 0);
    neet::SetPixel(plain, 1, 0, 0);
    p.Plot(plain, 0, 0, uint16_t(65535), 255);
    p.Plot(plain, 1, 0, uint16_t(65535), 254);
    EXPECT_EQ(neet::GetPixel(plain, 0, 0), 65535);
    EXPECT_EQ(neet::GetPixel(plain, 1, 0), 64769);
}

TEST(QuadPlotter, OneBitPlotsNeverClearABit) {
    CQuadPlotter p;
    CImageTile1 tile(16, 1);
    // Each pixel starts out set and only clear source samples are plotted, so any bit that changes
    // was cleared by the plot. Both kinds of 1-bit source, uint8_t and TBitSample, are tried on
    // both kinds of image.
    tile.Clear(1);
    CImage1 plain(16, 1);
    for (int x = 0; x < 16; ++x) neet::SetPixel(plain, x, 0, 1);
    for (int c : {0, 127, 128, 255}) {
        p.Plot(tile, 0, 0, uint8_t(0), c);
        p.Plot(tile, 1, 0, TBitSample{0}, c);
        p.Plot(plain, 0, 0, uint8_t(0), c);
        p.Plot(plain, 1, 0, TBitSample{0}, c);
    }
    EXPECT_EQ(tile.GetPixel(0, 0), 1);
    EXPECT_EQ(tile.GetPixel(1, 0), 1);
    EXPECT_EQ(neet::GetPixel(plain, 0, 0), 1);
    EXPECT_EQ(neet::GetPixel(plain, 1, 0), 1);

    // A set source bit is set from coverage 128 on.
    CImageTile1 clear(16, 1);
    CImage1 clearPlain(16, 1);
    for (int x = 0; x < 16; ++x) neet::SetPixel(clearPlain, x, 0, 0);
    p.Plot(clear, 0, 0, uint8_t(1), 127);
    p.Plot(clear, 1, 0, uint8_t(1), 128);
    p.Plot(clearPlain, 0, 0, uint8_t(1), 127);
    p.Plot(clearPlain, 1, 0, uint8_t(1), 128);
    EXPECT_EQ(clear.GetPixel(0, 0), 0);
    EXPECT_EQ(clear.GetPixel(1, 0), 1);
    EXPECT_EQ(neet::GetPixel(clearPlain, 0, 0), 0);
    EXPECT_EQ(neet::GetPixel(clearPlain, 1, 0), 1);
}

TEST(QuadPlotter, OneBitOntoColourPaintsFromCoverage128) {
    CQuadPlotter p;
    p.colour = 0xFF102030u;
    CImageTile32 t(4, 1);
    p.Plot(t, 0, 0, TBitSample{1}, 127);
    p.Plot(t, 1, 0, TBitSample{1}, 128);
    p.Plot(t, 2, 0, TBitSample{1}, 255);
    EXPECT_EQ(t.GetPixel(0, 0), 0u);
    // Coverage 127 paints nothing, but 128 does not jump to full strength: the coverage still
    // weights the blend, and only 255 stores the colour as it is.
    EXPECT_EQ(t.GetPixel(1, 0), neet::PaintPixelValue32(0, 0xFF102030u, 128));
    EXPECT_EQ(t.GetPixel(2, 0), 0xFF102030u);
    // A clear bit paints the colour at alpha 0: an opaque pixel keeps its colour.
    t.SetPixel(3, 0, 0xFFAABBCCu);
    p.Plot(t, 3, 0, TBitSample{0}, 255);
    EXPECT_EQ(t.GetPixel(3, 0), 0xFFAABBCCu);
}

TEST(QuadPlotter, EightBitLevelOntoEightBitTable) {
    // Worked example for {128, 128, 128, 32}: f = mul(128, 128) = 64, then a = mul(128, 64) = 32,
    // where mul divides by 255 and rounds. Blending 0 toward 255 by 32 gives 32.
    struct Case {
        int opacity, level, coverage, expected;
    };
    // f = level, or mul(S, level) below full opacity; a = f at coverage 255, else mul(c, f);
    // the pixel (0) blends toward 255 by a.
    const Case cases[] = {
        {255, 128, 255, 128}, {128, 128, 255, 64}, {128, 128, 128, 32}, {255, 255, 255, 255},
        {255, 255, 254, 254}, {0, 255, 255, 0},    {255, 0, 255, 0},
    };
    for (const Case& k : cases) {
        CQuadPlotter p;
        p.opacity = k.opacity;
        CImageTile8 t(2, 1);
        CImage8 plain(2, 1);
        neet::SetPixel(plain, 0, 0, 0);
        p.Plot(t, 0, 0, uint8_t(k.level), k.coverage);
        p.Plot(plain, 0, 0, uint8_t(k.level), k.coverage);
        EXPECT_EQ(t.GetPixel(0, 0), k.expected) << k.opacity << " " << k.level << " " << k.coverage;
        EXPECT_EQ(neet::GetPixel(plain, 0, 0), k.expected);
    }
}

TEST(QuadPlotter, EightBitLevelOntoSixteenBit) {
    CQuadPlotter p;
    CImageTile16 t(4, 1);
    p.Plot(t, 0, 0, uint8_t(255), 255);  // blend of level x 256 at wide coverage
    // 255 x 256 = 65280, so a full 8-bit level does not reach 65535 on a 16-bit target.
    EXPECT_EQ(t.GetPixel(0, 0), 65280);
    p.maxWrite = true;
    p.Plot(t, 1, 0, uint8_t(200), 255);  // maximum of level x c
    // 200 x 255 = 51000. Taking the maximum means overlapping plots do not build up, and the
    // brighter 60000 in the next step stays.
    EXPECT_EQ(t.GetPixel(1, 0), 51000);
    t.SetPixel(2, 0, 60000);
    p.Plot(t, 2, 0, uint8_t(200), 255);
    EXPECT_EQ(t.GetPixel(2, 0), 60000);
    // The opacity scales the coverage of the maximum too: mul(255, 128) = 128.
    p.opacity = 128;
    p.Plot(t, 3, 0, uint8_t(200), 255);
    // The reduced coverage of 128 gives 200 x 128 = 25600.
    EXPECT_EQ(t.GetPixel(3, 0), 25600);
}

TEST(QuadPlotter, LevelsOntoColourTakeThePlotterRgb) {
    CQuadPlotter p;
    p.colour = 0x80123456u;  // its alpha is not used
    CImageTile32 t(4, 1);
    p.Plot(t, 0, 0, uint8_t(255), 255);
    // The level takes the place of the alpha, while red, green and blue come from the plotter.
    EXPECT_EQ(t.GetPixel(0, 0), 0xFF123456u);
    p.Plot(t, 1, 0, uint16_t(0xABCD), 255);
    // A 16-bit level supplies its high byte, 0xAB, as the alpha.
    EXPECT_EQ(t.GetPixel(1, 0), 0xAB123456u);
    // Level 0 paints a fully transparent colour: a transparent pixel stays transparent, an
    // opaque one unchanged.
    p.Plot(t, 2, 0, uint8_t(0), 255);
    EXPECT_EQ(t.GetPixel(2, 0) >> 24, 0u);
    t.SetPixel(3, 0, 0xFF000000u);
    p.opacity = 100;
    p.Plot(t, 3, 0, uint8_t(0), 200);
    EXPECT_EQ(t.GetPixel(3, 0), 0xFF000000u);
}

TEST(QuadPlotter, PixelSourcesOntoColourTargets) {
    CQuadPlotter p;
    CImageTile32 t32(4, 1);
    p.Plot(t32, 0, 0, uint32_t(0xFF405060u), 255);
    p.Plot(t32, 1, 0, uint64_t(0xFFFF1234ABCD5678ull), 255);
    EXPECT_EQ(t32.GetPixel(0, 0), 0xFF405060u);
    // Narrowing from 64 to 32 bits keeps the high byte of each 16-bit channel: FFFF, 1234, ABCD,
    // 5678 become FF, 12, AB, 56.
    EXPECT_EQ(t32.GetPixel(1, 0), 0xFF12AB56u);

    CImageTile64 t64(4, 1);
    p.Plot(t64, 0, 0, uint32_t(0xFF405060u), 255);
    p.Plot(t64, 1, 0, uint64_t(0xFFFF1234ABCD5678ull), 255);
    EXPECT_EQ(t64.GetPixel(0, 0), neet::Pixel32To64(0xFF405060u));
    EXPECT_EQ(t64.GetPixel(1, 0), 0xFFFF1234ABCD5678ull);

    CImage32 plain32(1, 1);
    neet::SetPixel(plain32, 0, 0, 0u);
    p.Plot(plain32, 0, 0, uint32_t(0xFF405060u), 255);
    EXPECT_EQ(neet::GetPixel(plain32, 0, 0), 0xFF405060u);
    CImage64 plain64(1, 1);
    neet::SetPixel(plain64, 0, 0, uint64_t(0));
    p.Plot(plain64, 0, 0, uint64_t(0xFFFF1234ABCD5678ull), 255);
    EXPECT_EQ(neet::GetPixel(plain64, 0, 0), 0xFFFF1234ABCD5678ull);

    // Half opacity over an opaque black pixel: mul(255, 128) = 128 on both kinds of target.
    p.opacity = 128;
    t32.SetPixel(2, 0, 0xFF000000u);
    p.Plot(t32, 2, 0, uint32_t(0xFFFFFFFFu), 255);
    EXPECT_EQ(t32.GetPixel(2, 0), neet::PaintPixelValue32(0xFF000000u, 0xFFFFFFFFu, 128));
    // White over black at weight 128 leaves 128 in the lowest channel.
    EXPECT_EQ(t32.GetPixel(2, 0) & 0xFFu, 128u);
}

TEST(QuadPlotter, OutOfRangeSettingsAndPositionsWriteNothingWrongly) {
    // Opacities and coverages from a damaged file are held to 0..255 (no overflow under UBSan).
    CQuadPlotter p;
    p.opacity = std::numeric_limits<int32_t>::max();
    CImageTile16 t16(2, 1);
    p.Plot(t16, 0, 0, uint16_t(1000), 1 << 30);
    // Both settings are held to 255, so the level is stored in full. The opacity of -5 below is
    // held to 0 and leaves its pixel at 0.
    EXPECT_EQ(t16.GetPixel(0, 0), 1000);
    p.opacity = -5;
    p.Plot(t16, 1, 0, uint16_t(1000), 255);
    EXPECT_EQ(t16.GetPixel(1, 0), 0);
    EXPECT_EQ(t16.CountAllocatedTiles(), 1);

    // Writes outside the target are ignored and allocate nothing; so do writes that leave the
    // fill as it is (a 1-bit plot below coverage 128, a 16-bit blend at coverage 0).
    CQuadPlotter q;
    // Valid columns are 0 to 129 and valid rows 0 and 1, so each plot below lies just outside one
    // border.
    CImageTile32 t32(130, 2);
    q.Plot(t32, -1, 0, uint32_t(0xFFFFFFFFu), 255);
    q.Plot(t32, 130, 0, uint32_t(0xFFFFFFFFu), 255);
    q.Plot(t32, 0, 2, uint32_t(0xFFFFFFFFu), 255);
    CImageTile1 t1(8, 8);
    q.Plot(t1, 3, 3, uint8_t(1), 127);
    CImageTile16 zero(8, 8);
    q.Plot(zero, 3, 3, uint16_t(65535), 0);
    EXPECT_EQ(t32.CountAllocatedTiles(), 0);
    EXPECT_EQ(t1.CountAllocatedTiles(), 0);
    EXPECT_EQ(zero.CountAllocatedTiles(), 0);
    CImage8 plain(1, 1);
    neet::SetPixel(plain, 0, 0, 7);
    q.Plot(plain, 5, -5, uint8_t(255), 255);
    EXPECT_EQ(neet::GetPixel(plain, 0, 0), 7);
    CImage8 empty(0, 0);
    // An image without pixels has no valid position at all; the call only has to return without
    // touching memory.
    q.Plot(empty, 0, 0, uint8_t(255), 255);
}

// --- Transform record ----------------------------------------------------------------------

TEST(Transform, Defaults) {
    const CTransform t;
    EXPECT_TRUE(t.perspective);
    EXPECT_FALSE(t.GetFlipX());
    EXPECT_FALSE(t.GetFlipY());
    EXPECT_EQ(t.mode, CTransform::kModeFree);
    EXPECT_FALSE(t.inProgress);
    EXPECT_FALSE(t.applied);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.GetMeshColumns(), 5);
    EXPECT_EQ(t.GetMeshRows(), 5);
    // The last node of the default 5 x 5 mesh exists and starts at the origin.
    EXPECT_EQ(t.GetMeshPoint(4, 4)->x, 0);
}

TEST(Transform, CornersAndMeshPointsAreWritableInPlace) {
    CTransform t;
    // GetCorner hands out a pointer into the record, so writing through it changes the corner
    // itself. Outside 0 to 3 it gives null, unlike GetMeshPoint, which clamps.
    t.GetCorner(2)->x = 7;
    EXPECT_EQ(t.corners[2].x, 7);
    EXPECT_EQ(t.GetCorner(-1), nullptr);
    EXPECT_EQ(t.GetCorner(4), nullptr);
    t.flipY = true;
    EXPECT_TRUE(t.GetFlipY());

    *t.GetMeshPoint(4, 0) = TPoint2(1, 2);
    *t.GetMeshPoint(0, 4) = TPoint2(3, 4);
    // Indexes are clamped into the mesh.
    EXPECT_EQ(*t.GetMeshPoint(99, -3), TPoint2(1, 2));
    // Column -1 becomes 0 and row 5 becomes 4, which is the node (0, 4) written above.
    EXPECT_EQ(*t.GetMeshPoint(-1, 5), TPoint2(3, 4));
    EXPECT_EQ(t.GetMeshPoint(5, 5), t.GetMeshPoint(4, 4));
}

TEST(Transform, MeshSizeIsHeldSoAPointAlwaysExists) {
    CTransform t;
    t.SetMeshSize(3, 2);
    EXPECT_EQ(t.GetMeshColumns(), 3);
    EXPECT_EQ(t.GetMeshRows(), 2);
    // The nodes lie row by row in one block, so after 3 columns and 2 rows are set, node (2, 1) is
    // 1 x 3 + 2 = 5 places after the first.
    EXPECT_EQ(t.GetMeshPoint(2, 1) - t.GetMeshPoint(0, 0), 5);
    // Sizes below 1 are raised to 1, because clamping an index needs at least one node to clamp
    // to.
    t.SetMeshSize(0, -7);
    EXPECT_EQ(t.GetMeshColumns(), 1);
    EXPECT_EQ(t.GetMeshRows(), 1);
    EXPECT_EQ(t.GetMeshPoint(3, 3), t.GetMeshPoint(0, 0));
    t.SetMeshSize(std::numeric_limits<int>::max(), 2);
    // The upper limit keeps a huge column count from turning into a huge allocation.
    EXPECT_EQ(t.GetMeshColumns(), CTransform::kMaxMeshSize);
}

}  // namespace quad_test
