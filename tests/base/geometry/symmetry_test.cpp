#include "base/geometry/symmetry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/numeric/math_util.h"

namespace neet {
namespace symmetry_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

TPoint2 Copy(const TSymmetry& s, TPoint2 p, int index, int w = 100, int h = 100,
             TPoint2 ref = TPoint2()) {
    s.GetCopies(p.x, p.y, index, w, h, ref);
    return p;
}

void ExpectNear(const TPoint2& got, const TPoint2& want, const char* what, int index) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what << " copy " << index;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what << " copy " << index;
}

TEST(Symmetry, NewRecordHasNoRuler) {
    const TSymmetry s;
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.mirrorAxis, 0);
    EXPECT_EQ(s.count, 2);
    EXPECT_FALSE(s.mirrored);
    EXPECT_EQ(s.columns, 2);
    EXPECT_EQ(s.rows, 2);
    EXPECT_FALSE(s.halfOffset);
    EXPECT_EQ(s.offsetX, 0.0);
    EXPECT_EQ(s.offsetY, 0.0);
    EXPECT_EQ(s.line.x2, 100.0);
    EXPECT_EQ(s.line.y2, 100.0);
    EXPECT_EQ(s.GetCopyCount(), 1u);
    EXPECT_EQ(Copy(s, {10, 5}, 0), TPoint2(10, 5));
    TSymmetry unknown;
    unknown.mode = 7;
    EXPECT_EQ(unknown.GetCopyCount(), 1u);
    EXPECT_EQ(Copy(unknown, {10, 5}, 1), TPoint2(10, 5));
}

TEST(Symmetry, MirrorAxes) {
    TSymmetry s;
    s.mode = TSymmetry::kMirror;
    EXPECT_EQ(s.GetCopyCount(), 2u);
    EXPECT_EQ(Copy(s, {10, 5}, 0), TPoint2(10, 5));
    EXPECT_EQ(Copy(s, {10, 5}, 1), TPoint2(90, 5));
    s.offsetX = 5;  // the line moves to x = 55
    EXPECT_EQ(Copy(s, {10, 5}, 1), TPoint2(100, 5));

    s.mirrorAxis = TSymmetry::kHorizontal;
    s.offsetY = 10;  // y = 40 + 10 on an 80-pixel-high canvas
    EXPECT_EQ(Copy(s, {10, 5}, 1, 100, 80), TPoint2(10, 95));
    EXPECT_EQ(Copy(s, {10, 5}, 0, 100, 80), TPoint2(10, 5));

    s.mirrorAxis = TSymmetry::kLine;
    ExpectNear(Copy(s, {10, 5}, 1), {5, 10}, "diagonal", 1);
    s.line = TSegment(20, 20, 20, 20);  // a point: mirrored through it
    ExpectNear(Copy(s, {10, 5}, 1), {30, 35}, "point", 1);

    s.mirrorAxis = 5;  // not an axis: the copy stays where it was drawn
    EXPECT_EQ(Copy(s, {10, 5}, 1), TPoint2(10, 5));
}

TEST(Symmetry, RotationTurnsClockwiseOnScreen) {
    TSymmetry s;
    s.mode = TSymmetry::kRotation;
    s.count = 4;
    EXPECT_EQ(s.GetCopyCount(), 4u);
    const TPoint2 want[] = {{60, 50}, {50, 60}, {40, 50}, {50, 40}};
    for (int i = 0; i < 4; ++i) ExpectNear(Copy(s, {60, 50}, i), want[i], "n=4", i);
    EXPECT_EQ(Copy(s, {60, 50}, 0), TPoint2(60, 50));
}

TEST(Symmetry, RotationWithMirroredCopies) {
    TSymmetry s;
    s.mode = TSymmetry::kRotation;
    s.count = 4;
    s.mirrored = true;
    EXPECT_EQ(s.GetCopyCount(), 8u);
    const TPoint2 want[] = {{60, 50}, {50, 60}, {40, 50}, {50, 40},
                            {50, 40}, {60, 50}, {50, 60}, {40, 50}};
    for (int i = 0; i < 8; ++i) ExpectNear(Copy(s, {60, 50}, i), want[i], "on the x axis", i);
    // Off the axes the first mirrored copy is the reflection across the up-right diagonal.
    ExpectNear(Copy(s, {60, 45}, 4), {55, 40}, "off axis", 4);
    ExpectNear(Copy(s, {60, 45}, 5), {60, 55}, "off axis", 5);
}

TEST(Symmetry, MirroredCopiesAreReflectionsTurnedBySectors) {
    // Copy n + k is the drawn point reflected across the line through the centre at half a
    // sector clockwise from straight up, then turned by k sectors; copy k is the point turned.
    const TPoint2 points[] = {{60, 50}, {50, 20}, {20, 70}, {33, 41}, {80, 90}, {50, 50}};
    for (int n : {1, 3, 4, 5, 12}) {
        TSymmetry s;
        s.mode = TSymmetry::kRotation;
        s.count = n;
        s.mirrored = true;
        ASSERT_EQ(s.GetCopyCount(), 2u * n);
        const double sector = 2 * kPi / n;
        const double axis = sector / 2 - kPi / 2;
        const TSegment mirror(50, 50, 50 + std::cos(axis), 50 + std::sin(axis));
        for (const TPoint2& p : points) {
            TPoint2 m;
            mirror.Reflect(p, m);
            for (int k = 0; k < n; ++k) {
                const double c = std::cos(k * sector);
                const double sn = std::sin(k * sector);
                const TPoint2 turned(50 + (p.x - 50) * c - (p.y - 50) * sn,
                                     50 + (p.x - 50) * sn + (p.y - 50) * c);
                const TPoint2 turnedMirror(50 + (m.x - 50) * c - (m.y - 50) * sn,
                                           50 + (m.x - 50) * sn + (m.y - 50) * c);
                ExpectNear(Copy(s, p, k), turned, "turned", k);
                ExpectNear(Copy(s, p, n + k), turnedMirror, "mirrored", n + k);
            }
        }
    }
}

TEST(Symmetry, TilingMovesByWholeCells) {
    TSymmetry s;
    s.mode = TSymmetry::kTiling;
    EXPECT_EQ(s.GetCopyCount(), 16u);
    const TPoint2 ref(10, 10);  // cell (0, 0)
    EXPECT_EQ(Copy(s, {30, 20}, 0, 100, 100, ref), TPoint2(-20, -30));
    EXPECT_EQ(Copy(s, {30, 20}, 5, 100, 100, ref), TPoint2(30, 20));
    EXPECT_EQ(Copy(s, {30, 20}, 15, 100, 100, ref), TPoint2(130, 120));
    EXPECT_EQ(Copy(s, {30, 20}, 3, 100, 100, ref), TPoint2(130, -30));
    // A reference exactly on a cell border belongs to the cell after it.
    EXPECT_EQ(Copy(s, {60, 20}, 5, 100, 100, TPoint2(50, 49.9)), TPoint2(10, 20));
    EXPECT_EQ(Copy(s, {60, 20}, 6, 100, 100, TPoint2(49.9, 50)), TPoint2(110, -30));

    // Cells need not be square: 3 x 2 cells of 40 x 30 on 120 x 60.
    s.SetTiling(3, 2);
    EXPECT_EQ(s.GetCopyCount(), 20u);
    EXPECT_EQ(Copy(s, {50, 40}, 0, 120, 60, TPoint2(50, 40)), TPoint2(-30, -20));
    EXPECT_EQ(Copy(s, {50, 40}, 12, 120, 60, TPoint2(50, 40)), TPoint2(50, 40));
}

TEST(Symmetry, HalfOffsetShiftsColumnsOfTheOtherParity) {
    TSymmetry s;
    s.mode = TSymmetry::kTiling;
    s.halfOffset = true;
    // Row 0 holds copies 4..7, columns -1..2; the reference sits in column 0.
    const double shifted[] = {-25, 0, -25, 0};
    for (int column = -1; column <= 2; ++column) {
        const TPoint2 p = Copy(s, {30, 20}, 4 + column + 1, 100, 100, TPoint2(10, 10));
        EXPECT_EQ(p, TPoint2(30 + column * 50, 20 + shifted[column + 1])) << column;
    }
    // From column 1 the shift goes to columns 0 and 2 (and -1, which is odd, stays).
    EXPECT_EQ(Copy(s, {60, 20}, 4, 100, 100, TPoint2(60, 10)).y, 20.0);
    EXPECT_EQ(Copy(s, {60, 20}, 5, 100, 100, TPoint2(60, 10)).y, -5.0);
    EXPECT_EQ(Copy(s, {60, 20}, 7, 100, 100, TPoint2(60, 10)).y, -5.0);
}

TEST(Symmetry, SetTilingClampsToSixteen) {
    const struct {
        int columns, rows, wantColumns, wantRows;
    } cases[] = {
        {0, -5, 1, 1}, {1, 16, 1, 16}, {16, 17, 16, 16}, {3, 4, 3, 4}, {kIntMin, kIntMax, 1, 16}};
    for (const auto& c : cases) {
        TSymmetry s;
        s.SetTiling(c.columns, c.rows);
        EXPECT_EQ(s.columns, c.wantColumns) << c.columns;
        EXPECT_EQ(s.rows, c.wantRows) << c.rows;
    }
}

TEST(Symmetry, CopiedRecordsWithBadCountsGiveSaneCopyCounts) {
    // Records arrive whole from files and presets, past SetTiling.
    const struct {
        int mode, count;
        bool mirrored;
        int columns, rows;
        unsigned want;
    } cases[] = {
        {2, -1, false, 2, 2, 1},
        {2, -1, true, 2, 2, 2},
        {2, 0, false, 2, 2, 1},
        {2, kIntMin, true, 2, 2, 2},
        {2, 1, false, 2, 2, 1},
        {2, 256, true, 2, 2, 512},
        {2, 257, false, 2, 2, 256},
        {2, kIntMax, true, 2, 2, 512},
        {3, 2, false, 0, 0, 9},
        {3, 2, false, -1, 2, 12},
        {3, 2, false, kIntMin, kIntMax, 54},
        {3, 2, false, 16, 16, 324},
        {3, 2, false, 17, 1000000, 324},
    };
    for (const auto& c : cases) {
        TSymmetry file;
        file.mode = c.mode;
        file.count = c.count;
        file.mirrored = c.mirrored;
        file.columns = c.columns;
        file.rows = c.rows;
        TSymmetry s;
        s = file;
        const unsigned n = s.GetCopyCount();
        ASSERT_EQ(n, c.want) << c.mode << " " << c.count << " " << c.columns << "x" << c.rows;
        // Every copy the count promises lands on a finite point.
        for (unsigned i = 0; i < n; ++i) {
            const TPoint2 p = Copy(s, {30, 20}, int(i), 100, 100, TPoint2(30, 20));
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.mode << " copy " << i;
        }
    }
    // A tiling record with no columns works as one column, the reference cell staying put.
    TSymmetry s;
    s.mode = TSymmetry::kTiling;
    s.columns = 0;
    s.rows = -3;
    EXPECT_EQ(Copy(s, {30, 20}, 4, 100, 100, TPoint2(30, 20)), TPoint2(30, 20));
    EXPECT_EQ(Copy(s, {30, 20}, 0, 100, 100, TPoint2(30, 20)), TPoint2(-70, -80));
}

TEST(Symmetry, ExpandPointsAndPolylinesMapEveryPoint) {
    TSymmetry s;
    s.mode = TSymmetry::kMirror;
    std::vector<TPoint2> points = {{10, 5}, {20, 6}, {50, 7}};
    s.ExpandPoints(points, 1, 100, 100, points[0]);
    EXPECT_EQ(points, (std::vector<TPoint2>{{90, 5}, {80, 6}, {50, 7}}));
    std::vector<std::vector<TPoint2>> lists = {{{10, 5}}, {}, {{0, 0}, {100, 1}}};
    s.ExpandPolylines(lists, 1, 100, 100, TPoint2(10, 5));
    EXPECT_EQ(lists[0], (std::vector<TPoint2>{{90, 5}}));
    EXPECT_TRUE(lists[1].empty());
    EXPECT_EQ(lists[2], (std::vector<TPoint2>{{100, 0}, {0, 1}}));
    // Tiling moves the whole shape by its first point's cell, even where it crosses a border,
    // with that first point passed from the list itself.
    s.mode = TSymmetry::kTiling;
    std::vector<TPoint2> shape = {{40, 10}, {60, 10}};
    s.ExpandPoints(shape, 6, 100, 100, shape[0]);
    EXPECT_EQ(shape, (std::vector<TPoint2>{{90, 10}, {110, 10}}));
}

TEST(Symmetry, NaNAndAbsurdInputsStayDefined) {
    TSymmetry s;
    for (int mode = 0; mode <= 3; ++mode) {
        s.mode = mode;
        for (bool mirrored : {false, true}) {
            s.mirrored = mirrored;
            for (int i : {0, 1, 2, 3, 15, -1, kIntMin, kIntMax}) {
                // NaN in, NaN or the point out; nothing undefined on the way.
                TPoint2 p = Copy(s, {kNaN, kNaN}, i, 100, 100, TPoint2(kNaN, kNaN));
                EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y)) << mode << " " << i;
                // A finite point with a NaN reference or an empty canvas stays finite.
                p = Copy(s, {30, 20}, i, 100, 100, TPoint2(kNaN, 1e300));
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << mode << " " << i;
                p = Copy(s, {30, 20}, i, 0, -5, TPoint2(30, 20));
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << mode << " " << i;
            }
        }
    }
    // A NaN reference counts as cell 0.
    s.mode = TSymmetry::kTiling;
    EXPECT_EQ(Copy(s, {30, 20}, 5, 100, 100, TPoint2(kNaN, kNaN)), TPoint2(30, 20));
}

// The ruler drag writes both coordinates of one record through the offset; copies taken earlier
// (stroke records, presets) keep theirs, and the whole record copies, the latch included.
TEST(Symmetry, CentreOffsetWritesInPlaceOnly) {
    TSymmetry s;
    s.mode = TSymmetry::kRotation;
    s.centreLatch = true;
    s.reservedInt = 3;
    const TSymmetry before = s;
    TSymmetry::TOffsetRef offset = s.GetCentreOffset();
    offset.x = 12.5;
    offset.y = -4.0;
    EXPECT_EQ(s.offsetX, 12.5);
    EXPECT_EQ(s.offsetY, -4.0);
    EXPECT_EQ(static_cast<const TSymmetry&>(s).GetCentreOffset(), TPoint2(12.5, -4.0));
    EXPECT_EQ(before.offsetX, 0.0);
    EXPECT_EQ(before.offsetY, 0.0);
    const TSymmetry copy = s;
    EXPECT_TRUE(copy.centreLatch);
    EXPECT_EQ(copy.reservedInt, 3);
    EXPECT_EQ(copy.offsetX, 12.5);
    EXPECT_FALSE(TSymmetry().centreLatch);
}

}  // namespace symmetry_test
}  // namespace neet
