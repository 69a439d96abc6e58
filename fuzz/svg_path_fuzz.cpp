// SVG path data and the vector path: the text before the first NUL byte is parsed as path data
// (and as a decimal number); the bytes after it drive moves, scales, rotations, fitting and smooth
// curves through points. Every path keeps one figure flag per segment, flattens into finite
// points whose count stays bounded, and its bounds hold every flattened point.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/geometry/svg_path_parse.h"
#include "base/geometry/vector_path.h"
#include "fuzz/fuzz_input.h"

namespace svg_path_fuzz {

using neet::CVectorPath;
using neet::TPoint2;

// Flattening a path costs up to kMaxCurveSteps points per curve, so the harness flattens only
// the parsed and the final path, and only up to this many segments, to stay fast.
constexpr int kMostFlattened = 4;

// The far edge is start + size, rounded at the size of the coordinates involved.
bool NotBeyond(double v, double start, double size) {
    return v <= start + size + (std::fabs(v) + std::fabs(start) + std::fabs(size)) * 1e-15;
}

void CheckPath(const CVectorPath& path, bool flatten) {
    const int count = path.GetSegmentCount();
    FUZZ_CHECK(path.GetFigureFlags().size() == static_cast<size_t>(count));
    FUZZ_CHECK(path.GetSegmentX(count) == nullptr && path.GetSegmentY(-1) == nullptr);
    int figures = 0;
    for (int32_t f : path.GetFigureFlags()) {
        FUZZ_CHECK(f == 0 || f == 1);
        figures += f;
    }
    FUZZ_CHECK(count == 0 || path.GetFigureFlags()[0] == 1);
    FUZZ_CHECK(path.HasSeveralFigures() == (figures >= 2));
    if (!flatten || count > kMostFlattened) return;

    const size_t most = 1 + static_cast<size_t>(count) * (CVectorPath::kMaxCurveSteps + 1);
    std::vector<TPoint2> points;
    path.ToPoints(points);
    FUZZ_CHECK(points.size() <= most);
    std::vector<std::vector<TPoint2>> lines;
    path.Flatten(lines);
    FUZZ_CHECK(lines.size() == static_cast<size_t>(figures));
    size_t total = 0;
    const neet::TRectD bounds = path.GetBounds();
    for (const auto& line : lines) {
        total += line.size();
        for (const TPoint2& p : line) {
            FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
            FUZZ_CHECK(p.x >= bounds.x && NotBeyond(p.x, bounds.x, bounds.w));
            FUZZ_CHECK(p.y >= bounds.y && NotBeyond(p.y, bounds.y, bounds.h));
        }
    }
    FUZZ_CHECK(total <= most);
    FUZZ_CHECK(bounds.IsEmpty() == (total == 0));
    // ToPoints leaves out later figures' starts, so it never has more points than Flatten.
    FUZZ_CHECK(points.size() <= total);
}

void CheckParseDouble(const std::string& text) {
    double v = 0.5;
    if (!neet::ParseDouble(text, &v)) {
        FUZZ_CHECK(v == 0.5);
        return;
    }
    FUZZ_CHECK(std::isfinite(v));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    double back = 0.5;
    FUZZ_CHECK(neet::ParseDouble(buf, &back) && back == v);
}

}  // namespace svg_path_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace svg_path_fuzz;
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string text = all.substr(0, nul);
    CheckParseDouble(text);

    CVectorPath path;
    const bool ok = path.ParseSvg(text);
    // Every segment takes at least one character of the text.
    FUZZ_CHECK(path.GetSegmentCount() <= static_cast<int>(text.size()));
    // Without a letter or a number character there is no token, and nothing is drawn.
    if (text.find_first_of("-.0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
        std::string::npos) {
        FUZZ_CHECK(!ok && path.GetSegmentCount() == 0);
    }
    CheckPath(path, true);
    if (nul == std::string::npos) return 0;

    TFuzzInput in(data + nul + 1, size - nul - 1);
    while (!in.Empty()) {
        // Values are read before the call, in order: argument order differs between compilers,
        // and a kept input must replay the same way under the test build.
        const int op = in.Range(0, 7);
        double v[6];
        for (double& d : v) d = in.Double();
        switch (op) {
            case 0:
                path.Move(v[0], v[1]);
                break;
            case 1:
                path.Scale(v[0], v[1]);
                break;
            case 2:
                path.Rotate(v[0]);
                break;
            case 3:
                path.MoveCenterToOrigin();
                break;
            case 4:
                path.FitInto(v[0], v[1], v[2], v[3]);
                break;
            case 5: {
                std::vector<TPoint2> points(static_cast<size_t>(in.Range(0, 12)));
                for (TPoint2& p : points) {
                    p.x = in.Range(-500, 500);
                    p.y = in.Range(-500, 500);
                }
                if (in.Bool()) points.push_back(TPoint2(v[0], v[1]));
                const size_t before = static_cast<size_t>(path.GetSegmentCount());
                path.FromPolylineSmooth(points, in.Range(-4, 4) * 0.5);
                const size_t after = static_cast<size_t>(path.GetSegmentCount());
                FUZZ_CHECK(after == (points.size() < 3 ? before : points.size()));
                break;
            }
            case 6:
                path.CurveTo(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            default:
                path.LineTo(v[0], v[1]);
                break;
        }
        CheckPath(path, false);
    }
    CheckPath(path, true);
    return 0;
}
