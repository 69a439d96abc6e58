// PSD files written in the test by other programs (psd-tools, ImageMagick) from small pictures,
// and the CMYK files against ImageMagick's Little CMS conversion to sRGB. Each test says why it
// skips when its program is not installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/psd/psd_reader.h"
#include "image/plain/image.h"
#include "tests/formats/psd/psd_test_util.h"

namespace psd_others_test {

using neet::CImage32;
using neet::CMangaEngine;
using neet::CPSDReader;
using psd_test_util::LayerPixel;
using psd_test_util::TestDataPath;

// Debian's own programs: the python3 on PATH may be another install without psd-tools.
const char* kPython = "/usr/bin/python3";
const char* kConvert = "/usr/bin/convert";

bool RunProgram(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1)) return false;  // however long a loaded machine takes
    if (output) *output = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool HavePsdTools() {
    return QFile::exists(kPython) && RunProgram(kPython, {"-c", "import psd_tools"});
}

bool HaveConvert() {
    return QFile::exists(kConvert) && RunProgram(kConvert, {"-version"});
}

QImage Picture(int w, int h, int seed, int alpha) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba((x * 40 + seed) & 255, (y * 50 + seed * 3) & 255,
                                 (x * y * 7 + seed) & 255, alpha));
    return image;
}

// Mean and largest channel difference between our picture and the reference, over pixels the
// reference has opaque.
void Differences(const CImage32& ours, const QImage& reference, double* mean, int* largest) {
    const QImage ref = reference.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    *largest = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) {
            const QRgb r = ref.pixel(x, y);
            if (qAlpha(r) != 255) continue;
            const uint32_t o = ours.RowPtr(y)[x];
            const int d[3] = {std::abs(qRed(r) - int((o >> 16) & 255)),
                              std::abs(qGreen(r) - int((o >> 8) & 255)),
                              std::abs(qBlue(r) - int(o & 255))};
            for (int v : d) {
                sum += v;
                *largest = std::max(*largest, v);
            }
            count += 3;
        }
    *mean = count ? sum / count : 0;
}

TEST(PsdFromOtherPrograms, ImageMagickLayersOpenWithTheirPixels) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage bottom = Picture(9, 7, 1, 255);
    const QImage top = Picture(9, 7, 90, 128);
    ASSERT_TRUE(bottom.save(dir.filePath("bottom.png")));
    ASSERT_TRUE(top.save(dir.filePath("top.png")));
    // The first picture is the merged one; the others become layers, bottom first.
    QString log;
    ASSERT_TRUE(RunProgram(kConvert,
                           {dir.filePath("bottom.png"), dir.filePath("bottom.png"),
                            dir.filePath("top.png"), dir.filePath("made.psd")},
                           &log))
        << log.toStdString();
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(reader.OpenPSD(dir.filePath("made.psd").toStdWString(), &doc, nullptr));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            ASSERT_EQ(LayerPixel(*doc.GetLayer(0), x, y), bottom.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(LayerPixel(*doc.GetLayer(1), x, y), top.pixel(x, y)) << x << "," << y;
        }
}

TEST(PsdFromOtherPrograms, PsdToolsPictureOpensWithItsPixels) {
    if (!HavePsdTools()) GTEST_SKIP() << "python3-psd-tools is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = Picture(6, 5, 33, 255);
    ASSERT_TRUE(picture.save(dir.filePath("in.png")));
    const QString script =
        "import sys\nfrom PIL import Image\nfrom psd_tools import PSDImage\n"
        "PSDImage.frompil(Image.open(sys.argv[1]).convert('RGB')).save(sys.argv[2])\n";
    QString log;
    ASSERT_TRUE(
        RunProgram(kPython, {"-c", script, dir.filePath("in.png"), dir.filePath("made.psd")}, &log))
        << log.toStdString();
    CMangaEngine doc;
    CPSDReader reader;
    ASSERT_TRUE(reader.OpenPSD(dir.filePath("made.psd").toStdWString(), &doc, nullptr));
    ASSERT_EQ(doc.GetLayers()->GetCount(), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(LayerPixel(*doc.GetLayer(0), x, y), picture.pixel(x, y)) << x << "," << y;
}

// Our CMYK conversion against ImageMagick's with Little CMS, both to sRGB, perceptual: within 1.5
// levels on average and 24 at most (the two use different sRGB profiles, and ImageMagick
// converts at 16 bits, so deep colours near the gamut's edge round apart).
TEST(PsdFromOtherPrograms, CmykFilesMatchImageMagicksSrgbConversion) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString srgb =
        QString::fromStdString(TestDataPath("icc/debian-icc-profiles-free/sRGB.icc"));
    const struct {
        const char* file;
        bool profile;  // an embedded profile, else the plain formula on both sides
    } cases[] = {
        {"psd/ag-psd/read/cmyk/src.psd", true},
        {"psd/psd-tools/colormodes/4x4_8bit_cmyk.psd", true},
        {"psd/psd-tools/cmyk-spot.psd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = QString::fromStdString(TestDataPath(c.file));
        const QString ref = dir.filePath("ref.png");
        QFile::remove(ref);
        QStringList args = {source + "[0]"};
        if (c.profile)
            args << "-intent"
                 << "Perceptual"
                 << "-profile" << srgb;
        else
            args << "-colorspace"
                 << "sRGB";
        args << "-alpha"
             << "off"
             << "PNG24:" + ref;
        QString log;
        ASSERT_TRUE(RunProgram(kConvert, args, &log)) << log.toStdString();
        CImage32 ours;
        ASSERT_TRUE(neet::ReadPSDMergedImage(source.toStdWString(), ours));
        const QImage reference(ref);
        ASSERT_EQ(reference.width(), ours.Width());
        ASSERT_EQ(reference.height(), ours.Height());
        double mean = 0;
        int largest = 0;
        Differences(ours, reference, &mean, &largest);
        EXPECT_LE(mean, 1.5);
        EXPECT_LE(largest, 24);
        // The document opens too, its pixels through the same conversion.
        CMangaEngine doc;
        CPSDReader reader;
        ASSERT_TRUE(reader.OpenPSD(source.toStdWString(), &doc, nullptr));
        EXPECT_EQ(reader.UsedCmykProfile(), c.profile);
    }
}

}  // namespace psd_others_test
