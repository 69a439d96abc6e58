/*
 * Produces the symmetric copies of drawn points for mirror, rotation and tiling modes.
 * GetCopyCount gives the number of copies, and GetCopies moves one point to its place in the copy
 * chosen by index, from 0 up to that count. The Expand methods apply GetCopies to whole lists in
 * place, so each index needs a fresh set of the original points.
 */
#include "base/geometry/symmetry.h"

#include <cmath>

#include "base/numeric/math_util.h"

namespace neet {

namespace {

int32_t ClampCount(int32_t v, int32_t most) {
    return v < 1 ? 1 : v > most ? most : v;
}

}  // namespace

void TSymmetry::SetTiling(int32_t columnCount, int32_t rowCount) {
    columns = ClampCount(columnCount, kMaxTiles);
    rows = ClampCount(rowCount, kMaxTiles);
}

// Counts are clamped here exactly as in GetCopies, so both agree on the range of index. Tiling
// adds a ring of one tile around the canvas: 3 columns by 2 rows give 5 * 4 = 20 copies.
uint32_t TSymmetry::GetCopyCount() const {
    switch (mode) {
        case kMirror:
            return 2;
        case kRotation: {
            const uint32_t n = static_cast<uint32_t>(ClampCount(count, kMaxRotationCopies));
            return mirrored ? 2 * n : n;
        }
        case kTiling:
            return static_cast<uint32_t>(ClampCount(columns, kMaxTiles) + 2) *
                   static_cast<uint32_t>(ClampCount(rows, kMaxTiles) + 2);
        default:
            return 1;
    }
}

void TSymmetry::GetCopies(double& x, double& y, int index, int w, int h, TPoint2 ref) const {
    const double cx = w * 0.5 + offsetX;
    const double cy = h * 0.5 + offsetY;
    switch (mode) {
        case kMirror:
            // In mirror and rotation modes copy 0 is the original; tiling has no such shortcut, as
            // its index 0 is the corner tile at column -1, row -1.
            if (index == 0) return;
            if (mirrorAxis == kVertical) {
                // With w = 100 and no offset, x = 30 becomes 70.
                x = (cx - x) + cx;
            } else if (mirrorAxis == kHorizontal) {
                y = (cy - y) + cy;
            } else if (mirrorAxis == kLine) {
                TPoint2 m;
                line.Reflect(TPoint2(x, y), m);
                x = m.x;
                y = m.y;
            }
            return;
        case kRotation: {
            if (index == 0) return;
            const int n = ClampCount(count, kMaxRotationCopies);
            const double dx = x - cx;
            const double dy = y - cy;
            if (!mirrored) {
                // With n = 4, index 1 turns by a quarter: (cx + 10, cy) goes to (cx, cy + 10).
                const double a = 2 * kPi / n * index;
                const double c = std::cos(a);
                const double s = std::sin(a);
                x = cx + dx * c - dy * s;
                y = cy + dx * s + dy * c;
                return;
            }
            const double sector = 2 * kPi / n;
            double theta = SafeAtan2(dy, dx);
            // Whole turns only: keeps the angle in the range the mirrored formula expects.
            if (theta < -kPi / 2) theta += 2 * kPi;
            if (theta > sector - kPi / 2) theta -= 2 * kPi;
            // Indexes below n rotate, the rest reflect and then rotate. For n = 4 a point at angle
            // 0 goes to -90 degrees at index 4 and back to 0 at index 5.
            const double a =
                index < n ? theta + index * sector : sector - theta - kPi + (index - n) * sector;
            const double d = std::sqrt(dx * dx + dy * dy);
            x = cx + d * std::cos(a);
            y = cy + d * std::sin(a);
            return;
        }
        case kTiling: {
            const int cols = ClampCount(columns, kMaxTiles);
            const int rowCount = ClampCount(rows, kMaxTiles);
            const double cw = double(w) / cols;
            const double ch = double(h) / rowCount;
            // Saturated so that a reference far off the canvas (or NaN) stays in int range.
            const int rc = TruncToInt(ref.x / cw);
            const int rr = TruncToInt(ref.y / ch);
            // 64-bit so that an index outside the copies cannot overflow on its way to a cell.
            const int64_t across = cols + 2;
            // The double remainder keeps column within 0..across-1 even for a negative index,
            // which makes the division for the row exact. With 2 columns, across is 4 and index 5
            // gives column 1, so tc = 0 and tr = 0.
            const int64_t column = (int64_t(index) % across + across) % across;
            const int tc = int(column) - 1;
            const int64_t tr = (int64_t(index) - column) / across - 1;
            // Shifts by whole tiles counted from the reference's tile: with cw = 100 and ref.x =
            // 250, rc is 2, so tc = 0 moves x by -200.
            x += (double(tc) - rc) * cw;
            y += (double(tr) - rr) * ch;
            // Parity is compared with the reference's column, so copies in that column keep their
            // height. A plain % would give -1 for column -1 and fail to match 1.
            if (halfOffset && PositiveMod(tc, 2) != PositiveMod(rc, 2)) y -= ch * 0.5;
            return;
        }
        default:
            return;
    }
}

// All points share one ref, so a stroke crossing a tile border shifts as a whole instead of being
// split.
void TSymmetry::ExpandPoints(std::vector<TPoint2>& points, int index, int w, int h,
                             TPoint2 ref) const {
    for (TPoint2& p : points) GetCopies(p.x, p.y, index, w, h, ref);
}

void TSymmetry::ExpandPolylines(std::vector<std::vector<TPoint2>>& lists, int index, int w, int h,
                                TPoint2 ref) const {
    for (std::vector<TPoint2>& list : lists) ExpandPoints(list, index, w, h, ref);
}

}  // namespace neet
