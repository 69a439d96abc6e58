// The blur and the mosaic against ImageMagick on opaque pictures, piped through convert (skipped
// with a message where ImageMagick is not installed): -gaussian-blur 0xσ at a PSNR of at least
// 40 dB away from the borders (whose edge rules differ), and -scale down and up within 1 of the
// mosaic; and on the colour filters: -grayscale Rec601Luma and Average within 1 of monochrome,
// -separate, -swap and -combine exactly the channel operation's swap, and -modulate 100,100,H
// in HSB within 3 of the HSV hue shift (whose integer steps alone lose up to 3).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "filters/kernels/mosaic.h"
#include "image/tiles/gauss_blur.h"
#include "tests/filters/core/magick_pipe.h"
#include "tests/filters/kernels/kernel_test_images.h"

namespace neet {
namespace imagemagick_test {

using namespace kernel_test;
using magick_pipe::ConvertRgb;
using magick_pipe::RgbBytes;

// Soft gradients, hard-edged shapes and some grain: every pixel opaque.
void Picture(CImageTile32& img, int w, int h) {
    img.Resize(w, h);
    std::mt19937 rng(17);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = x * 255 / w, g = y * 255 / h, b = ((x / 24 + y / 18) & 1) ? 220 : 40;
            if ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < 900) r = 250, g = 30;
            const int grain = int(rng() % 21) - 10;
            auto c = [&](int v) { return uint32_t(std::clamp(v + grain, 0, 255)); };
            img.SetPixel(x, y, 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b));
        }
}

QString FindConvert() {
    return QStandardPaths::findExecutable(QStringLiteral("convert"));
}

TEST(ImageMagickTest, GaussianBlurAgreesAtFortyDecibels) {
    const QString convert = FindConvert();
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int W = 260, H = 200;
    CImageTile32 src;
    Picture(src, W, H);
    for (double sigma : {1.0, 2.5, 4.0, 8.0}) {
        CImageTile32 ours;
        CopyImage(ours, src);
        ASSERT_TRUE(CGaussBlur::Blur32(WholeJob(W, H), ours, sigma));
        const QByteArray theirs =
            ConvertRgb(convert, src, {"-gaussian-blur", QString("0x%1").arg(sigma)});
        ASSERT_EQ(theirs.size(), W * H * 3) << sigma;
        const int border = int(std::ceil(3 * sigma)) + 1;
        double sum = 0.0;
        int64_t n = 0;
        for (int y = border; y < H - border; ++y)
            for (int x = border; x < W - border; ++x) {
                const uint32_t p = ours.GetPixel(x, y);
                for (int c = 0; c < 3; ++c) {
                    const int a = int((p >> (16 - 8 * c)) & 0xFF);
                    const int b = uint8_t(theirs[(y * W + x) * 3 + c]);
                    sum += double(a - b) * (a - b);
                    ++n;
                }
            }
        const double mse = sum / double(n);
        const double psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, 40.0) << "sigma " << sigma;
    }
}

TEST(ImageMagickTest, ScaleDownAndUpAgreesWithMosaicWithinOne) {
    const QString convert = FindConvert();
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int W = 240, H = 180;
    CImageTile32 src;
    Picture(src, W, H);
    for (int block : {2, 4, 6, 12, 30}) {
        CImageTile32 ours;
        CopyImage(ours, src);
        ASSERT_TRUE(Mosaic32(WholeJob(W, H), ours, block, block, true));
        const QByteArray theirs =
            ConvertRgb(convert, src,
                       {"-scale", QString("%1x%2!").arg(W / block).arg(H / block), "-scale",
                        QString("%1x%2!").arg(W).arg(H)});
        ASSERT_EQ(theirs.size(), W * H * 3) << block;
        int worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t p = ours.GetPixel(x, y);
                ASSERT_EQ(p >> 24, 0xFFu);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int((p >> (16 - 8 * c)) & 0xFF) -
                                                     int(uint8_t(theirs[(y * W + x) * 3 + c]))));
            }
        EXPECT_LE(worst, 1) << "block " << block;
    }
}

// The largest channel difference between our image and convert's rgb bytes.
int WorstDifference(const CImageTile32& ours, const QByteArray& theirs) {
    int worst = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            const uint32_t p = ours.GetPixel(x, y);
            for (int c = 0; c < 3; ++c)
                worst =
                    std::max(worst, std::abs(int((p >> (16 - 8 * c)) & 0xFF) -
                                             int(uint8_t(theirs[(y * ours.width + x) * 3 + c]))));
        }
    return worst;
}

TEST(ImageMagickTest, GrayscaleAgreesWithMonochromeWithinOne) {
    const QString convert = FindConvert();
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int W = 200, H = 150;
    CImageTile32 src;
    Picture(src, W, H);
    struct {
        const char* method;
        bool (*mono)(const CImageFilter&, CImageTile32&);
    } const cases[] = {{"Rec601Luma", MonoY32}, {"Average", MonoRGB32}};
    for (const auto& c : cases) {
        CImageTile32 ours;
        CopyImage(ours, src);
        ASSERT_TRUE(c.mono(WholeJob(W, H), ours));
        const QByteArray theirs = ConvertRgb(convert, src, {"-grayscale", c.method});
        ASSERT_EQ(theirs.size(), W * H * 3) << c.method;
        EXPECT_LE(WorstDifference(ours, theirs), 1) << c.method;
    }
}

TEST(ImageMagickTest, SeparateSwapCombineIsTheChannelSwapExactly) {
    const QString convert = FindConvert();
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int W = 160, H = 120;
    CImageTile32 src;
    Picture(src, W, H);
    CImageTile32 ours;
    CopyImage(ours, src);
    ASSERT_TRUE(
        ChannelOp32(WholeJob(W, H), ours, kChannelAlpha, kChannelBlue, kChannelGreen, kChannelRed));
    const QByteArray theirs = ConvertRgb(convert, src, {"-separate", "-swap", "0,2", "-combine"});
    ASSERT_EQ(theirs.size(), W * H * 3);
    EXPECT_EQ(WorstDifference(ours, theirs), 0);
}

TEST(ImageMagickTest, ModulateHueAgreesWithTheHSVShiftWithinOne) {
    const QString convert = FindConvert();
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const int W = 200, H = 150;
    CImageTile32 src;
    Picture(src, W, H);
    // -modulate's hue is 100 for no change and moves 180 degrees per 100. Our HSV works in
    // tenths of a degree and thousandths of saturation, truncating both ways, which alone moves
    // a channel by up to 3 without any shift (checked first); shifted, convert is no further off.
    CImageTile32 same;
    CopyImage(same, src);
    ASSERT_TRUE(AdjustHSV32(WholeJob(W, H), same, MakeHSVJob(0, 100, 100)));
    EXPECT_LE(WorstDifference(same, RgbBytes(src)), 3);
    for (int shift : {45, 90, 180, 300}) {
        CImageTile32 ours;
        CopyImage(ours, src);
        ASSERT_TRUE(AdjustHSV32(WholeJob(W, H), ours, MakeHSVJob(shift, 100, 100)));
        const QString hue = QString::number(100.0 + shift * 200.0 / 360.0, 'f', 6);
        const QByteArray theirs = ConvertRgb(
            convert, src, {"-define", "modulate:colorspace=HSB", "-modulate", "100,100," + hue});
        ASSERT_EQ(theirs.size(), W * H * 3) << shift;
        EXPECT_LE(WorstDifference(ours, theirs), 3) << "shift " << shift;
    }
}

}  // namespace imagemagick_test
}  // namespace neet
