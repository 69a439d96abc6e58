// The plain mask reference of the grow and shrink tests.
#include "tests/image/tiles/mask_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/geometry/polyline.h"

namespace neet {
namespace mask_reference {

// Both depths read alike.
template <class TMask>
TPlain CopyPlain(const TMask& m) {
    TPlain p;
    p.w = m.width;
    p.h = m.height;
    // Values are added row by row, so pixel (x, y) sits at index y * w + x, which the helpers
    // below rely on.
    p.v.reserve(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) p.v.push_back(m.GetPixel(x, y));
    return p;
}

TPlain ToPlain(const CImageTile8& m) {
    return CopyPlain(m);
}

TPlain ToPlain(const CImageTile1& m) {
    return CopyPlain(m);
}

TPlain Window(const TPlain& s, const std::vector<std::pair<int, int>>& rows, bool isMax,
              int outside) {
    TPlain out = s;
    auto extreme = [isMax](int a, int b) { return isMax ? std::max(a, b) : std::min(a, b); };
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            // The start value loses to any 8-bit pixel value or ties with it, so it never shifts
            // the result; an empty `rows` would return it unchanged.
            int e = isMax ? 0 : 255;
            for (const auto& r : rows) {
                const int sy = y + r.first, x0 = x - r.second, x1 = x + r.second;
                // A window row reaching past the image reads `outside` there.
                if (sy < 0 || sy >= s.h || x0 < 0 || x1 >= s.w) e = extreme(e, outside);
                // A row above or below the image has already given its `outside` and has no pixels
                // to read. One cut off at a side goes on with the part inside.
                if (sy < 0 || sy >= s.h) continue;
                const int* row = s.v.data() + size_t(sy) * s.w;
                for (int sx = std::max(x0, 0); sx <= std::min(x1, s.w - 1); ++sx)
                    e = extreme(e, row[sx]);
            }
            out.v[size_t(y) * s.w + x] = e;
        }
    }
    return out;
}

// The first pass leaves in each pixel the extreme of its own row, sides included, so the second
// only has to look up and down. For n = 10 that is 21 + 21 reads a pixel instead of 441.
TPlain Square(const TPlain& s, int n, bool isMax, int outside) {
    TPlain rows = Window(s, {{0, n}}, isMax, outside);
    TPlain out = s;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            int e = isMax ? 0 : 255;
            if (y - n < 0 || y + n >= s.h) e = isMax ? std::max(e, outside) : std::min(e, outside);
            for (int sy = std::max(y - n, 0); sy <= std::min(y + n, s.h - 1); ++sy) {
                const int v = rows.v[size_t(sy) * s.w + x];
                e = isMax ? std::max(e, v) : std::min(e, v);
            }
            out.v[size_t(y) * s.w + x] = e;
        }
    return out;
}

std::vector<std::pair<int, int>> DiscRows(int n) {
    TDiscSpans spans;
    MakeDiscSpans(spans, n);
    std::vector<std::pair<int, int>> rows;
    // Each two spans make one row: dy from the first, half-width from the second. Testing k + 1
    // keeps an empty list or an unpaired last span from being read past the end.
    for (size_t k = 0; k + 1 < spans.size(); k += 2)
        rows.push_back({spans[k].second, spans[k + 1].first});
    return rows;
}

TPlain Cross(const TPlain& s, int n) {
    TPlain a = Window(s, {{0, n}}, true, 0);
    std::vector<std::pair<int, int>> column;
    for (int dy = -n; dy <= n; ++dy) column.push_back({dy, 0});
    TPlain b = Window(s, column, true, 0);
    // Reading 0 outside cannot raise a maximum, so the image edge adds nothing to either arm.
    for (size_t i = 0; i < a.v.size(); ++i) a.v[i] = std::max(a.v[i], b.v[i]);
    return a;
}

void ExpectSame(const TPlain& got, const TPlain& want, const std::string& what) {
    // The sizes come first because the index below is valid for both lists only when they match. A
    // failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(got.w, want.w) << what;
    ASSERT_EQ(got.h, want.h) << what;
    // Equal lists say so at once; otherwise the walk names the first differing pixel.
    if (got.v == want.v) return;
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            ASSERT_EQ(got.v[size_t(y) * got.w + x], want.v[size_t(y) * got.w + x])
                << what << " at " << x << ", " << y;
}

}  // namespace mask_reference
}  // namespace neet
