// The table filters against ImageMagick on an opaque picture piped through convert (skipped with a
// message where ImageMagick is not installed): -negate equals Negative-Positive exactly, and
// -level black%,white%,gamma agrees with the level table within 1.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "filters/core/table_apply.h"
#include "image/plain/lut.h"
#include "tests/filters/core/magick_pipe.h"

namespace neet {
namespace imagemagick_table_test {

constexpr int kW = 300;
constexpr int kH = 170;

// Every byte value in every channel, then noise.
void Picture(CImageTile32& img) {
    img.Resize(kW, kH);
    std::mt19937 rng(5);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t v = y == 0 ? uint32_t(x & 255) : rng() & 0xFFFFFF;
            img.SetPixel(x, y, 0xFF000000u | (y == 0 ? v * 0x10101u : v));
        }
}

// The picture as rgb bytes through convert with the operators; empty when convert failed.
QByteArray Through(const CImageTile32& img, const QStringList& ops) {
    return magick_pipe::ConvertRgb(QStandardPaths::findExecutable(QStringLiteral("convert")), img,
                                   ops);
}

// The largest channel difference between the image and the bytes.
int MaxDifference(const CImageTile32& img, const QByteArray& theirs) {
    int worst = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.GetPixel(x, y);
            const uint8_t* t = reinterpret_cast<const uint8_t*>(theirs.constData()) +
                               (size_t(y) * img.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int((p >> (16 - 8 * c)) & 0xFF) - int(t[c])));
        }
    return worst;
}

CImageFilter Whole() {
    CImageFilter job;
    job.rect = TRect(0, 0, kW, kH);
    return job;
}

TEST(ImageMagickTable, NegateEqualsNegativePositive) {
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    CImageTile32 img;
    Picture(img);
    const QByteArray theirs = Through(img, {"-negate"});
    ASSERT_EQ(theirs.size(), kW * kH * 3);
    uint8_t t[256];
    MakeInvertTable8(t);
    ASSERT_TRUE(ApplyTable32(Whole(), img, t, t, t));
    EXPECT_EQ(MaxDifference(img, theirs), 0);
}

TEST(ImageMagickTable, LevelAgreesWithinOne) {
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        double low, high, gamma;
    };
    for (const Case& c : {Case{0.0, 1.0, 1.0}, Case{0.1, 0.9, 1.0}, Case{0.2, 0.7, 1.6},
                          Case{0.05, 0.95, 0.5}, Case{0.3, 0.31, 1.0}}) {
        CImageTile32 img;
        Picture(img);
        const QString level = QString("%1%,%2%,%3").arg(c.low * 100).arg(c.high * 100).arg(c.gamma);
        const QByteArray theirs = Through(img, {"-level", level});
        ASSERT_EQ(theirs.size(), kW * kH * 3) << level.toStdString();
        TLevelParam p;
        p.inputLow = c.low;
        p.inputHigh = c.high;
        p.gamma = c.gamma;
        uint8_t t[256];
        ASSERT_TRUE(MakeLevelTable8(p, t));
        ASSERT_TRUE(ApplyTable32(Whole(), img, t, t, t));
        EXPECT_LE(MaxDifference(img, theirs), 1) << level.toStdString();
    }
}

}  // namespace imagemagick_table_test
}  // namespace neet
