// The reference panel's files without the window: the list file's keys, picture reading with its
// refusals before decoding, the 2048 reduction (checked against ImageMagick's box filter), copy
// names that never meet an existing file, copies that pngcheck accepts, and the rule that only
// files directly in the reference folder are ever deleted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/io/settings_file.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "formats/mdp/mdp_file.h"
#include "image/plain/image.h"
#include "tests/ui/panels/reference_test_files.h"
#include "ui/panels/reference/reference_files.h"

namespace reference_files_test {

// The trailing slash matters: callers append bare file names, and the copy tests expect results of
// the form folder + name with nothing added between.
QString Folder(const QTemporaryDir& dir) {
    return dir.path() + "/";
}

// The ASSERT here leaves only this helper, so a failed open is recorded but the calling test runs
// on. The QFile destructor closes and flushes on return, so code that reads the path next sees all
// the bytes.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An unreadable file and an empty one both give an empty array, so comparing the result with
// expected non-empty content fails in either case.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using reference_test_files::Pattern;
using reference_test_files::PngHeaderOnly;
using reference_test_files::SavePicture;

// Index 0 has the bare key and every later index is written one higher: index 1 gives "path2" and
// index 7 gives "path8".
TEST(ReferenceList, KeysAreNumberedFromTheSecondPicture) {
    const struct {
        int index;
        const char* key;
    } cases[] = {{0, "path"}, {1, "path2"}, {2, "path3"}, {7, "path8"}};
    for (const auto& c : cases) EXPECT_EQ(referenceListKey(c.index), QString(c.key)) << c.index;
}

// Gaps close up instead of leaving empty entries: path2 is absent and path4 has no value, so the
// picture under path3 comes back second and the one under path8 third. A picture's place in the
// list is therefore not tied to the number in its key.
TEST(ReferenceList, MissingKeysAreSkippedAndKeysPastEightNeverRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = Folder(dir) + "ReferenceNew.ini";
    WriteBytes(file, "path=/a.png\npath3=/c.png\npath4=\npath8=/h.png\npath9=/i.png\n");
    std::unique_ptr<QSettings> settings = neet::NewIniSettings(file.toStdWString());
    EXPECT_EQ(readReferenceList(*settings), (QStringList{"/a.png", "/c.png", "/h.png"}));
}

// Ten paths go in and only the first kReferenceMaxPictures come back, so a list that is too long
// is cut at the end and is not an error.
TEST(ReferenceList, WritingReplacesTheFileWholeAndAnEmptyListRemovesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = Folder(dir) + "ReferenceNew.ini";
    // Of the two old keys, path5 is one the new list also uses, while stale is not. Only stale can
    // show whether the new keys were merged into the old file or replaced it.
    WriteBytes(file, "stale=1\npath5=/old.png\n");
    QStringList paths;
    for (int i = 0; i < 10; ++i) paths << QString("/p%1.png").arg(i);
    ASSERT_TRUE(writeReferenceList(file, paths));
    std::unique_ptr<QSettings> settings = neet::NewIniSettings(file.toStdWString());
    EXPECT_EQ(readReferenceList(*settings), paths.mid(0, kReferenceMaxPictures));
    EXPECT_FALSE(settings->contains("stale"));
    EXPECT_FALSE(settings->contains("path9"));
    // The reader is released before the file is removed, so no QSettings object is still attached
    // to the path when its absence is checked.
    settings.reset();
    ASSERT_TRUE(writeReferenceList(file, {}));
    EXPECT_FALSE(QFile::exists(file));
}

// Sides of exactly 2048 stay as they are. Above that, the longer side becomes 2048 and the other
// is scaled and rounded down: 2049 x 100 gives 100 * 2048 / 2049 = 99.95, so 99, and 4000 x 1000
// gives 512.
TEST(ReferenceShrink, ThresholdIsTheLimitItself) {
    const struct {
        int width, height;
        bool reduced;
        int outWidth, outHeight;
    } cases[] = {
        {2048, 2048, false, 2048, 2048}, {2049, 100, true, 2048, 99}, {4000, 1000, true, 2048, 512},
        {1000, 4000, true, 512, 2048},   {2048, 1, false, 2048, 1},   {100, 2049, true, 99, 2048},
    };
    for (const auto& c : cases) {
        auto image = std::make_unique<neet::CImage32>();
        ASSERT_TRUE(image->Resize(c.width, c.height));
        EXPECT_EQ(shrinkReferenceImage(image, kReferenceMaxSide), c.reduced) << c.width;
        EXPECT_EQ(image->width, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image->height, c.outHeight) << c.width << "x" << c.height;
    }
}

// Only sizes are compared, because JPEG and a GIF palette may change pixel values. "b.JPG" also
// shows that the case of the extension does not matter.
TEST(ReferenceRead, EachImageKindAndMdpReadsAndLargePicturesAreReduced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage small = Pattern(40, 30);
    const struct {
        const char* name;
        const char* format;
    } files[] = {{"a.png", "PNG"},
                 {"b.JPG", "JPEG"},
                 {"c.bmp", "BMP"},
                 {"d.gif", "GIF"},
                 {"e.jpeg", "JPEG"}};
    for (const auto& f : files) {
        const QString path = Folder(dir) + f.name;
        ASSERT_TRUE(SavePicture(small, path, f.format)) << f.name;
        std::unique_ptr<neet::CImage32> image;
        QSize original;
        ASSERT_EQ(readReferencePicture(path, image, &original), EReferenceRead::kOk) << f.name;
        EXPECT_EQ(image->width, 40) << f.name;
        EXPECT_EQ(image->height, 30) << f.name;
        EXPECT_EQ(original, QSize(40, 30)) << f.name;
    }
    const QString large = Folder(dir) + "large.png";
    ASSERT_TRUE(Pattern(4000, 1000).save(large, "PNG"));
    std::unique_ptr<neet::CImage32> image;
    QSize original;
    ASSERT_EQ(readReferencePicture(large, image, &original), EReferenceRead::kOk);
    // The size handed out is the one before reduction, so a caller can still tell the file's own
    // 4000 x 1000 from the 2048 x 512 it holds in memory.
    EXPECT_EQ(original, QSize(4000, 1000));
    EXPECT_EQ(image->width, 2048);
    EXPECT_EQ(image->height, 512);
}

// The three left columns are opaque green and the rest fully transparent, so one probe on each
// side tells the layer from the background: (1, 1) must stay green and (5, 3) must show the blue
// of bgColor.
TEST(ReferenceRead, MdpIsFlattenedOverItsBackground) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    neet::CMangaManager core;
    std::unique_ptr<neet::CMangaEngine> document = core.NewEngine();
    neet::CImage32 layer;
    ASSERT_TRUE(layer.Resize(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) *layer.PixelPtr(x, y) = x < 3 ? 0xff00ff00u : 0x00000000u;
    ASSERT_TRUE(document->InitializeFromImage32(layer));
    // With the checker off, the flat bgColor is the one colour expected behind transparent pixels.
    document->checkerBG = false;
    document->bgColor = 0xff0000ffu;
    const QString path = Folder(dir) + "doc.mdp";
    neet::MDPSaveOptions options;
    ASSERT_TRUE(neet::SaveMDP(*document, path.toStdWString(), options));
    std::unique_ptr<neet::CImage32> image;
    // The original size is optional; a caller that has no use for it passes null.
    ASSERT_EQ(readReferencePicture(path, image, nullptr), EReferenceRead::kOk);
    ASSERT_EQ(image->width, 6);
    ASSERT_EQ(image->height, 4);
    EXPECT_EQ(*image->PixelPtr(1, 1), 0xff00ff00u);
    EXPECT_EQ(*image->PixelPtr(5, 3), 0xff0000ffu);
}

// Each refused before or while decoding, with the caller's image untouched.
TEST(ReferenceRead, BadFilesFailAndMissingOnesAreTold) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = Folder(dir);
    // Real PNG bytes, used below both cut short and whole under other extensions.
    QByteArray png;
    {
        const QString whole = f + "whole.png";
        ASSERT_TRUE(Pattern(64, 64).save(whole, "PNG"));
        png = ReadBytes(whole);
    }
    WriteBytes(f + "empty.png", QByteArray());
    // Half the file keeps the signature and header intact, so the picture looks valid until its
    // pixel data runs out.
    WriteBytes(f + "truncated.png", png.left(png.size() / 2));
    // The file is 33 bytes long yet declares 40000 x 40000, which at four bytes a pixel would need
    // 6.4 GB. The declared size has to be looked at before memory is taken for it.
    WriteBytes(f + "huge.png", PngHeaderOnly(40000, 40000));
    // Here only one side is long: 32761 x 16 is just 524,176 pixels, a small picture by area.
    WriteBytes(f + "over.png", PngHeaderOnly(32761, 16));
    // The length is given because the text holds a zero byte after "rezorid". Without it
    // QByteArray would stop there and keep 7 of the 31 bytes.
    WriteBytes(f + "damaged.mdp", QByteArray("rezorid\0garbage-garbage-garbage", 31));
    // These are the bytes of a valid PNG, so the refusal of this file and the next comes from the
    // extension and not from the content.
    WriteBytes(f + "picture.txt", png);
    WriteBytes(f + "picture.psd", png);
    // A folder with a picture's name exists on disk, so it must give kFailed; kMissing is for a
    // path where nothing is found.
    QDir().mkpath(f + "folder.png");
    const struct {
        const char* name;
        EReferenceRead result;
    } cases[] = {
        {"empty.png", EReferenceRead::kFailed},   {"truncated.png", EReferenceRead::kFailed},
        {"huge.png", EReferenceRead::kFailed},    {"over.png", EReferenceRead::kFailed},
        {"damaged.mdp", EReferenceRead::kFailed}, {"picture.txt", EReferenceRead::kFailed},
        {"picture.psd", EReferenceRead::kFailed}, {"folder.png", EReferenceRead::kFailed},
        {"gone.png", EReferenceRead::kMissing},
    };
    for (const auto& c : cases) {
        // A fresh null pointer for each case, so a null afterwards shows that the failed read
        // stored nothing.
        std::unique_ptr<neet::CImage32> image;
        EXPECT_EQ(readReferencePicture(f + c.name, image, nullptr), c.result) << c.name;
        EXPECT_EQ(image, nullptr) << c.name;
    }
}

// The second number is brought into 0 to 999, with negatives wrapping upwards: 12345 gives 345 and
// -1 gives 999. When the name is taken, a counter starting at 2 is added until a free one is
// found, so with the plain name and _2 on disk the answer is _3.
TEST(ReferenceCopy, NamesNeverMeetAnExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString f = Folder(dir);
    EXPECT_EQ(referenceCopyName(f, 1700000000, 12345), f + "1700000000_345.png");
    EXPECT_EQ(referenceCopyName(f, 5, -1), f + "5_999.png");
    WriteBytes(f + "1700000000_345.png", "first");
    WriteBytes(f + "1700000000_345_2.png", "second");
    // 345 and the 12345 used above reduce to the same name, so this call runs into both files just
    // written.
    const QString third = referenceCopyName(f, 1700000000, 345);
    EXPECT_EQ(third, f + "1700000000_345_3.png");
    // The writer refuses a name taken since it was chosen, and the file stays as it was.
    EXPECT_FALSE(writeReferenceCopy(f + "1700000000_345.png", Pattern(4, 4)));
    EXPECT_EQ(ReadBytes(f + "1700000000_345.png"), QByteArray("first"));
    ASSERT_TRUE(writeReferenceCopy(third, Pattern(4, 4)));
    EXPECT_EQ(QImage(third).size(), QSize(4, 4));
}

// Two different failures: the first path has no folder to be created in, while the second has a
// writable folder but a null picture. In the second case a file could be opened before the
// encoding fails, so its absence is checked as well.
TEST(ReferenceCopy, AnUnwritableCopyLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = Folder(dir) + "missing-folder/1_1.png";
    EXPECT_FALSE(writeReferenceCopy(path, Pattern(4, 4)));
    EXPECT_FALSE(writeReferenceCopy(Folder(dir) + "null.png", QImage()));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(Folder(dir) + "null.png"));
}

// The check goes by where the path leads as well as how it is written. "./1_1.png" passes, but
// "sub/../1_1.png" is refused although it names the same file. Subfolders, files that do not exist
// and the empty path are refused too.
TEST(ReferenceCopy, OnlyFilesDirectlyInTheFolderMayBeDeleted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = Folder(dir);
    const QString ref = root + "data/ref/";
    ASSERT_TRUE(QDir().mkpath(ref + "sub"));
    // This folder ends in the same data/ref as the real one, so comparing only the tail of the
    // path would wrongly accept its file.
    ASSERT_TRUE(QDir().mkpath(root + "elsewhere/data/ref"));
    WriteBytes(ref + "1_1.png", "copy");
    WriteBytes(ref + "sub/2_2.png", "nested");
    WriteBytes(root + "data/art.png", "user");
    WriteBytes(root + "elsewhere/data/ref/3_3.png", "look-alike");
    // The link itself lies directly in the reference folder but leads to the user's picture
    // outside it, and must not count as a copy.
    ASSERT_TRUE(QFile::link(root + "data/art.png", ref + "link.png"));
    const struct {
        QString path;
        bool deletable;
    } cases[] = {
        {ref + "1_1.png", true},
        {ref + "./1_1.png", true},
        {ref + "sub/2_2.png", false},
        {ref + "../art.png", false},
        {ref + "sub/../1_1.png", false},
        {root + "elsewhere/data/ref/3_3.png", false},
        {ref + "link.png", false},
        {ref + "gone.png", false},
        {ref + "sub", false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isReferenceCopy(c.path, ref), c.deletable) << c.path.toStdString();
    // With no reference folder given nothing qualifies, not even a file that passed above.
    EXPECT_FALSE(isReferenceCopy(ref + "1_1.png", QString()));
}

// Searches the executable path, so a machine without the tool skips the test and does not fail it.
bool HaveProgram(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// pngcheck takes every copy the panel writes: plain, reduced, and with transparency.
TEST(ReferenceTools, PngcheckAcceptsEveryCopy) {
    if (!HaveProgram("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage clear = Pattern(30, 20);
    // One fully transparent and one half transparent pixel, so that the written file needs a real
    // alpha channel.
    clear.setPixel(3, 3, 0x00000000u);
    clear.setPixel(4, 3, 0x80ff0000u);
    const QImage pictures[] = {Pattern(16, 16), clear, Pattern(1, 1)};
    int n = 0;
    for (const QImage& picture : pictures) {
        // The counter gives each picture its own name, which matters because writeReferenceCopy
        // refuses a path that already exists.
        const QString path = referenceCopyName(Folder(dir), 1, n++);
        ASSERT_TRUE(writeReferenceCopy(path, picture));
        QProcess check;
        check.start(QStringLiteral("pngcheck"), {QStringLiteral("-q"), path});
        // -1 waits without a time limit, so a slow machine cannot fail the test.
        ASSERT_TRUE(check.waitForFinished(-1));
        EXPECT_EQ(check.exitCode(), 0) << path.toStdString() << check.readAll().toStdString();
    }
}

// The 2048 reduction against ImageMagick's box filter on the same picture.
TEST(ReferenceTools, ReductionMatchesImageMagickBoxResize) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = Folder(dir) + "source.png";
    ASSERT_TRUE(Pattern(4000, 1000).save(source, "PNG"));
    std::unique_ptr<neet::CImage32> ours;
    ASSERT_EQ(readReferencePicture(source, ours, nullptr), EReferenceRead::kOk);
    ASSERT_EQ(ours->width, 2048);
    ASSERT_EQ(ours->height, 512);
    QProcess magick;
    // The "!" forces exactly 2048 x 512 whatever the proportions, and "rgb:-" sends bare 8-bit
    // triples to standard output with no header. The byte count can then be checked exactly: 2048
    // * 512 * 3 = 3,145,728.
    magick.start(convert, {source, QStringLiteral("-filter"), QStringLiteral("Box"),
                           QStringLiteral("-resize"), QStringLiteral("2048x512!"),
                           QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
    ASSERT_TRUE(magick.waitForFinished(-1));
    ASSERT_EQ(magick.exitCode(), 0) << magick.readAllStandardError().toStdString();
    const QByteArray theirs = magick.readAllStandardOutput();
    ASSERT_EQ(theirs.size(), 2048 * 512 * 3);
    double squared = 0.0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 2048; ++x) {
            const uint32_t p = *ours->PixelPtr(x, y);
            // Rows follow each other without padding, so pixel (1, 1) starts at byte 3 * 2049 =
            // 6147.
            const int at = 3 * (y * 2048 + x);
            // QByteArray holds char, which may be signed; without the cast to uint8_t a value of
            // 200 could read as -56 and spoil the difference.
            const int d[3] = {int((p >> 16) & 0xff) - uint8_t(theirs[at]),
                              int((p >> 8) & 0xff) - uint8_t(theirs[at + 1]),
                              int(p & 0xff) - uint8_t(theirs[at + 2])};
            for (int v : d) squared += double(v) * v;
        }
    }
    const double mse = squared / (2048.0 * 512.0 * 3.0);
    // Identical pictures have no error to divide by, so they get a fixed 99. The limit of 40 dB
    // stands for a mean squared error of about 6.5, or roughly 2.5 levels out of 255 per channel.
    const double psnr = mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GE(psnr, 40.0);
}

}  // namespace reference_files_test
