/*
 * Cuts blit blocks, rectangles, scaled blits and lines down to the part that lies within images or
 * a rectangle, rewriting the caller's values and returning false when nothing is left. The integer
 * clippers compute in 64 bits and narrow at the end; the others work in doubles. Both line
 * clippers first turn away segments wholly beyond one edge, then one cuts along the major axis
 * alone and the other against the four edges in turn.
 */
#include "image/plain/blit.h"

#include <climits>
#include <cmath>

#include "base/geometry/segment.h"
#include "image/plain/image.h"

namespace neet {

namespace {
int Saturate(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Truncation toward zero that is defined for any double.
long long TruncLL(double v) {
    // Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and large
    // values stop just inside the 64-bit range.
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return 9000000000000000000LL;
    if (v <= -9.0e18) return -9000000000000000000LL;
    return static_cast<long long>(v);
}
}  // namespace

bool ClipBlt(int srcWidth, int srcHeight, int dstWidth, int dstHeight, BltRect& b) {
    // 64-bit working copy: the rules are the int rules, without overflow on extreme records.
    long long sx = b.srcX, sy = b.srcY, w = b.width, h = b.height, dx = b.dstX, dy = b.dstY;
    if (dx + w <= 0 || dy + h <= 0 || dx >= dstWidth || dy >= dstHeight || sx >= srcWidth ||
        sy >= srcHeight || sx + w < 0 || sy + h < 0)
        return false;
    // The far source end is cut while sx may still be negative: with srcWidth 10, sx -3 and w 20,
    // w becomes 13, then 10 once the three missing columns come off, and dx moves right by 3.
    if (sx + w >= srcWidth) w = srcWidth - sx;
    if (sy + h >= srcHeight) h = srcHeight - sy;
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    if (dx + w > dstWidth) w = dstWidth - dx;
    if (dy + h > dstHeight) h = dstHeight - dy;
    b = BltRect(Saturate(sx), Saturate(sy), Saturate(w), Saturate(h), Saturate(dx), Saturate(dy));
    // A negative source origin can push dx past dstWidth, which makes w zero or negative; this
    // test catches that after b is written.
    return w >= 1 && h >= 1;
}

bool ClipBlt(const CImageBase& src, const CImageBase& dst, BltRect& b) {
    return ClipBlt(src.width, src.height, dst.width, dst.height, b);
}

bool ClipRect(int width, int height, TRect& r) {
    const long long right = static_cast<long long>(r.x) + r.w;
    const long long bottom = static_cast<long long>(r.y) + r.h;
    // An image without pixels keeps nothing, whatever the rectangle.
    if (width <= 0 || height <= 0 || r.w <= 0 || r.h <= 0 || r.x >= width || r.y >= height ||
        right <= 0 || bottom <= 0)
        return false;
    long long x = r.x, y = r.y, w = r.w, h = r.h;
    // right is already x + w, so it is the width left from column 0: x -4 and w 10 leave 6.
    if (x < 0) {
        w = right;
        x = 0;
    }
    if (y < 0) {
        h = bottom;
        y = 0;
    }
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    r = TRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    return true;
}

bool ClipRect(const CImageBase& image, TRect& r) {
    return ClipRect(image.width, image.height, r);
}

// Works on copies and writes b only on success; kx and ky come from the sizes given and stay fixed
// through the cuts.
bool ClipScaledBlt(double srcWidth, double srcHeight, double dstWidth, double dstHeight,
                   TScaledBlt& b) {
    double sx = b.srcX, sy = b.srcY, sw = b.srcW, sh = b.srcH;
    double dx = b.dstX, dy = b.dstY, dw = b.dstW, dh = b.dstH;
    if (dw <= 0 || dh <= 0) return false;
    const double kx = sw / dw;
    const double ky = sh / dh;
    // srcX -4 at kx 2 takes 2 off dw and adds 2 to dx, so this goes before the destination test,
    // which then sees the moved dx.
    if (sx < 0) {
        dw -= -sx / kx;
        dx += -sx / kx;
        sx = 0;
    }
    if (sy < 0) {
        dh -= -sy / ky;
        dy += -sy / ky;
        sy = 0;
    }
    if (dx < 0) {
        dw += dx;
        sw += dx * kx;
        sx -= dx * kx;
        dx = 0;
    }
    if (dy < 0) {
        dh += dy;
        sh += dy * ky;
        sy -= dy * ky;
        dy = 0;
    }
    if (dx + dw > dstWidth) dw = dstWidth - dx;
    if (dy + dh > dstHeight) dh = dstHeight - dy;
    // The source end is measured as sx + dw * kx and its overrun comes off dw in destination
    // pixels: sx 90, dw 8 and kx 2 end at 106, so a source 100 wide leaves dw 5.
    if (sx + dw * kx > srcWidth) dw -= (sx + dw * kx - srcWidth) / kx;
    if (sy + dh * ky > srcHeight) dh -= (sy + dh * ky - srcHeight) / ky;
    dw = std::ceil(dw);
    dh = std::ceil(dh);
    // The negated tests also turn away NaN, which a zero source size would give.
    if (!(dw + dx > 0) || !(dh + dy > 0) || !(dstWidth > dx) || !(dstHeight > dy) || !(dw > 0) ||
        !(dh > 0) || !(sw > 0) || !(sh > 0))
        return false;
    b.scaleX = kx;
    b.scaleY = ky;
    // Moves the source start back to match the whole destination pixel that holds dy or dx: dx
    // 2.25 at kx 2 lowers sx by 0.5. The fraction itself stays in the stored destination origin.
    sy -= (dy - std::trunc(dy)) * ky;
    sx -= (dx - std::trunc(dx)) * kx;
    if (sy < 0) sy = 0;
    if (sx < 0) sx = 0;
    b.srcX = sx;
    b.srcY = sy;
    b.srcW = sw;
    b.srcH = sh;
    b.dstX = dx;
    b.dstY = dy;
    b.dstW = dw;
    b.dstH = dh;
    return true;
}

namespace {

// The edges of a clip rectangle as doubles.
struct TClipEdges {
    explicit TClipEdges(const TRect& r)
        : left(r.x),
          top(r.y),
          right(static_cast<double>(r.x) + r.w),
          bottom(static_cast<double>(r.y) + r.h) {}
    // Whether the segment lies wholly beyond one edge.
    bool Misses(double x0, double y0, double x1, double y1) const {
        return (x0 < left && x1 < left) || (y0 < top && y1 < top) || (x0 > right && x1 > right) ||
               (y0 > bottom && y1 > bottom);
    }
    double left, top, right, bottom;
};

// The segment ordered along its major axis a (b the other) and cut to lo..hi on that axis, the
// other coordinate moved along the slope.
void ClipAlongMajor(double& a0, double& b0, double& a1, double& b1, double lo, double hi,
                    bool& swapped) {
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
        swapped = true;
    }
    // A single point has no slope; 0 avoids dividing zero by zero and leaves b0 and b1 alone.
    const double slope = a1 != a0 ? (b1 - b0) / (a1 - a0) : 0.0;
    if (a0 < lo) {
        b0 += (lo - a0) * slope;
        a0 = lo;
    }
    if (a1 > hi) {
        b1 -= (a1 - hi) * slope;
        a1 = hi;
    }
}

}  // namespace

bool ClipLine(double& x0, double& y0, double& x1, double& y1, const TRect& r, bool& swapped,
              bool& xMajor) {
    swapped = false;
    xMajor = true;
    const TClipEdges e{r};
    if (e.Misses(x0, y0, x1, y1)) return false;
    const double left = e.left, top = e.top, right = e.right, bottom = e.bottom;
    if (std::fabs(x0 - x1) > std::fabs(y0 - y1)) {
        ClipAlongMajor(x0, y0, x1, y1, left, right, swapped);
    } else {
        xMajor = false;
        ClipAlongMajor(y0, x0, y1, x1, top, bottom, swapped);
    }
    return true;
}

bool ClipSegmentToRect(double& x0, double& y0, double& x1, double& y1, const TRect& r) {
    const TClipEdges e{r};
    if (e.Misses(x0, y0, x1, y1)) return false;
    const double left = e.left, top = e.top, right = e.right, bottom = e.bottom;
    auto inside = [&](double px, double py) {
        const long long ix = TruncLL(px);
        const long long iy = TruncLL(py);
        return left <= ix && ix < right && top <= iy && iy < bottom;
    };
    if (inside(x0, y0) && inside(x1, y1)) return true;

    TPoint2 hit;
    TSegment edge;
    // Each end that lies beyond the edge's line (beyond tells) moves to where the segment meets
    // the edge.
    auto cut = [&](double ax, double ay, double bx, double by, auto beyond) {
        // hit is shared by reference: the beyond tests compare against the point just found, and
        // the segment is rebuilt from ends that earlier edges may have moved.
        edge.Set(ax, ay, bx, by);
        if (!TSegment(x0, y0, x1, y1).Intersect(edge, hit)) return;
        if (beyond(x0, y0)) x0 = hit.x, y0 = hit.y;
        if (beyond(x1, y1)) x1 = hit.x, y1 = hit.y;
    };
    // Top, bottom, left, right, each with the points as the earlier edges left them.
    cut(left, top, right, top, [&](double, double y) { return y < hit.y; });
    cut(left, bottom, right, bottom, [&](double, double y) { return y > hit.y; });
    cut(left, top, left, bottom, [&](double x, double) { return x < hit.x; });
    cut(right, top, right, bottom, [&](double x, double) { return x > hit.x; });
    // The x test compares whole columns, so ends at 10.2 and 10.9 both lie on a left edge of 10,
    // while the y test is exact. A false from here can leave the ends already moved.
    const long long ix0 = TruncLL(x0), ix1 = TruncLL(x1);
    if ((ix0 == r.x && ix1 == r.x) || (ix0 == right && ix1 == right)) return false;
    if ((y0 == top && y1 == top) || (y0 == bottom && y1 == bottom)) return false;
    return true;
}

}  // namespace neet
