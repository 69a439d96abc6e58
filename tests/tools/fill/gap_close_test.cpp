// Gap closing against a reference built from OpenCV's dilate, erode and flood fill by the same
// steps: walls closed over the gap, the region enclosed from the seed, the plugs the closing
// added near it, and the region walked over open ground inside the closed walls and on through
// the plugs it meets.
#include "tools/fill/gap_close.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <queue>
#include <random>

namespace neet {
namespace {

cv::Mat Square(int n) {
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * n + 1, 2 * n + 1));
}

// Grows with nothing coming in from outside; shrinks with the outside never eroding.
cv::Mat GrowBy(const cv::Mat& m, int n) {
    if (n <= 0) return m.clone();
    cv::Mat out;
    cv::dilate(m, out, Square(n), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}
cv::Mat ShrinkBy(const cv::Mat& m, int n) {
    if (n <= 0) return m.clone();
    cv::Mat out;
    cv::erode(m, out, Square(n), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    return out;
}

// 4-connected pixels from the seed where allowed is set.
cv::Mat Component(const cv::Mat& allowed, std::vector<cv::Point> seeds) {
    cv::Mat out = cv::Mat::zeros(allowed.size(), CV_8UC1);
    std::queue<cv::Point> q;
    for (const cv::Point& p : seeds)
        if (allowed.at<uint8_t>(p) && !out.at<uint8_t>(p)) {
            out.at<uint8_t>(p) = 255;
            q.push(p);
        }
    while (!q.empty()) {
        const cv::Point p = q.front();
        q.pop();
        for (const cv::Point d :
             {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            const cv::Point n = p + d;
            if (n.x < 0 || n.y < 0 || n.x >= allowed.cols || n.y >= allowed.rows) continue;
            if (!allowed.at<uint8_t>(n) || out.at<uint8_t>(n)) continue;
            out.at<uint8_t>(n) = 255;
            q.push(n);
        }
    }
    return out;
}

cv::Mat Reference(const cv::Mat& bank, cv::Point seed, int gap) {
    cv::Mat boundary = ShrinkBy(GrowBy(bank, gap), gap - 1);
    cv::Mat enclosedMask = cv::Mat::zeros(bank.rows + 2, bank.cols + 2, CV_8UC1);
    cv::floodFill(boundary, enclosedMask, seed, cv::Scalar(0), nullptr, cv::Scalar(1),
                  cv::Scalar(1),
                  4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    const cv::Mat enclosed = enclosedMask(cv::Rect(1, 1, bank.cols, bank.rows)).clone();
    boundary = ShrinkBy(boundary | enclosed, 1);
    // Plugs: walls of tiles near the enclosed region, closed by 2, less the walls themselves.
    cv::Mat plugs = bank.clone();
    const int cols = (bank.cols + 127) / 128, rows = (bank.rows + 127) / 128;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int x0 = std::max(0, (c - 1) * 128), y0 = std::max(0, (r - 1) * 128);
            const int x1 = std::min(bank.cols, (c + 2) * 128),
                      y1 = std::min(bank.rows, (r + 2) * 128);
            if (cv::countNonZero(enclosed(cv::Rect(x0, y0, x1 - x0, y1 - y0))) == 0) {
                const cv::Rect tile(c * 128, r * 128, std::min(128, bank.cols - c * 128),
                                    std::min(128, bank.rows - r * 128));
                plugs(tile).setTo(0);
            }
        }
    plugs = ShrinkBy(GrowBy(plugs, 2), 2);
    cv::subtract(plugs, bank, plugs);
    const uint8_t f = bank.at<uint8_t>(seed);
    cv::Mat open = (bank == f) & (boundary != 0) & (plugs == 0);
    const cv::Mat first = Component(open, {seed});
    // The plugs the first region touches, walked on through plug pixels.
    std::vector<cv::Point> entries;
    for (int y = 0; y < bank.rows; ++y)
        for (int x = 0; x < bank.cols; ++x) {
            // A scan stops at another bank value before it looks at the plugs, so a seed on a
            // wall never meets the plugs of open ground.
            if (plugs.at<uint8_t>(y, x) != 255 || bank.at<uint8_t>(y, x) != f) continue;
            bool touches = false;
            for (const cv::Point d :
                 {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
                const cv::Point n(x + d.x, y + d.y);
                if (n.x >= 0 && n.y >= 0 && n.x < bank.cols && n.y < bank.rows &&
                    first.at<uint8_t>(n))
                    touches = true;
            }
            if (touches) entries.push_back(cv::Point(x, y));
        }
    return first | Component(plugs == 255, entries);
}

TEST(GapCloseTest, RegionsEqualAnOpenCvReferenceOnBrokenOutlines) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 200 + int(rng() % 120), h = 160 + int(rng() % 100);
        cv::Mat bank = cv::Mat::zeros(h, w, CV_8UC1);
        // Boxes with breaks of random widths on random sides.
        for (int k = 0; k < 3; ++k) {
            const int x0 = 5 + int(rng() % (w / 2)), y0 = 5 + int(rng() % (h / 2));
            const int bw = 20 + int(rng() % (w / 2 - 10)), bh = 20 + int(rng() % (h / 2 - 10));
            cv::rectangle(bank, cv::Rect(x0, y0, bw, bh), cv::Scalar(255), 1 + int(rng() % 2));
            const int breakWidth = 1 + int(rng() % 30);
            cv::rectangle(bank, cv::Rect(x0 + bw / 3, y0 - 2, breakWidth, 6), cv::Scalar(0), -1);
        }
        const int gap = 1 + int(rng() % 15);
        cv::Point seed(int(rng() % w), int(rng() % h));
        const cv::Mat expected = Reference(bank, seed, gap);

        CImageTile8 ours(w, h), region(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ours.SetPixel(x, y, bank.at<uint8_t>(y, x));
        ASSERT_TRUE(FillBankRegion(seed.x, seed.y, nullptr, ours, region, gap));
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mismatches += (region.GetPixel(x, y) != 0) != (expected.at<uint8_t>(y, x) != 0);
        EXPECT_EQ(mismatches, 0) << "trial " << trial << " gap " << gap;
    }
}

// The count is the number of pixels the region holds, for runs met from either side and for the
// second phase through plugs.
TEST(GapCloseTest, CountEqualsTheRegionsPixels) {
    struct TCase {
        const char* name;
        int w, h;
        std::vector<cv::Rect> walls;   // filled with 255
        std::vector<cv::Rect> breaks;  // cleared again
        cv::Point seed;
        int gap;
    };
    const std::vector<TCase> cases = {
        {"open ground", 40, 30, {}, {}, {20, 15}, 2},
        {"one pixel cell", 9, 9, {{3, 3, 3, 3}}, {{4, 4, 1, 1}}, {4, 4}, 1},
        {"one row", 30, 3, {{0, 0, 30, 1}, {0, 2, 30, 1}}, {}, {0, 1}, 1},
        {"seed at the right end", 30, 3, {{0, 0, 30, 1}, {0, 2, 30, 1}}, {}, {29, 1}, 1},
        {"closed box", 60, 50, {{10, 10, 30, 20}}, {{11, 11, 28, 18}}, {20, 20}, 3},
        {"box with a bridged break",
         60,
         50,
         {{10, 10, 30, 20}},
         {{11, 11, 28, 18}, {20, 10, 3, 1}},
         {25, 15},
         3},
        {"box with a wide break",
         60,
         50,
         {{10, 10, 30, 20}},
         {{11, 11, 28, 18}, {15, 10, 20, 1}},
         {25, 15},
         2},
    };
    for (const TCase& c : cases) {
        cv::Mat bank = cv::Mat::zeros(c.h, c.w, CV_8UC1);
        for (const cv::Rect& r : c.walls) bank(r).setTo(255);
        for (const cv::Rect& r : c.breaks) bank(r).setTo(0);
        CImageTile8 ours(c.w, c.h), region(c.w, c.h), boundary, plugs;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) ours.SetPixel(x, y, bank.at<uint8_t>(y, x));
        ASSERT_TRUE(PrepareBank(c.seed.x, c.seed.y, ours, boundary, plugs, c.gap)) << c.name;
        TFloodResult result;
        ASSERT_TRUE(
            FloodFillBank(ours, region, plugs, boundary, c.seed.x, c.seed.y, 255, nullptr, &result))
            << c.name;
        int64_t set = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) set += region.GetPixel(x, y) != 0;
        EXPECT_GT(set, 0) << c.name;
        EXPECT_EQ(int64_t(result.count), set) << c.name;
    }
}

}  // namespace
}  // namespace neet
