/*
 * Loads small files written into a temporary folder and checks the pixels, the return value and
 * the dpi and depth outputs. LoadImageByExtension picks its reader from the extension argument and
 * not from the path, so several tests pass an extension that disagrees with the file. The Qt
 * reader in turn goes by content. Images are filled with a known colour before a load that should
 * fail, which shows whether the loader touched them.
 */
#include "image/qt/image_load.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"

namespace image_load_test {

class ImageLoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::wstring Path(const std::wstring& name) const {
        return m_dir.path().toStdWString() + L"/" + name;
    }
    // A 3 x 2 picture saved by Qt in the given format.
    std::wstring Save(const std::wstring& name, const char* format) const {
        QImage q(3, 2, QImage::Format_ARGB32);
        q.fill(0xFF204060u);
        // The one red pixel sits in the last column of the last row, so a swapped axis or flipped
        // row order shows up in the checks.
        q.setPixel(2, 1, 0xFFFF0000u);
        const std::wstring path = Path(name);
        // A fatal ASSERT works only in functions returning void, so these helpers use EXPECT and
        // return the path even after a failure.
        EXPECT_TRUE(q.save(QString::fromStdWString(path), format));
        return path;
    }
    std::wstring WriteBytes(const std::wstring& name, const QByteArray& bytes) const {
        const std::wstring path = Path(name);
        QFile f(QString::fromStdWString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is flushed and closed when f goes out of scope here, before the caller reads
        // the path.
        return path;
    }

    QTemporaryDir m_dir;
};

// Suffixes are matched whole, without the dot and regardless of case.
TEST_F(ImageLoadTest, QtImageSuffixes) {
    const struct {
        const wchar_t* suffix;
        bool qt;
    } cases[] = {{L"jpg", true},   {L"JPEG", true},  {L"jpe", true},  {L"PNG", true},
                 {L"bmp", true},   {L"Gif", true},   {L"tif", false}, {L"psd", false},
                 {L".png", false}, {L"pngx", false}, {L"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(neet::IsQtImageSuffix(c.suffix), c.qt) << std::wstring(c.suffix).size();
}

TEST_F(ImageLoadTest, QtBranchLoadsAnyOtherExtensionFromANonAsciiPath) {
    const std::wstring path = Save(L"テクスチャ_ü.png", "PNG");
    neet::CImage32 img;
    int dpi = 0;
    // An impossible depth serves as a marker that the Qt branch leaves this output alone, whereas
    // dpi is set to 600.
    int depth = -7;
    ASSERT_TRUE(neet::LoadImageByExtension(img, path, L".png", dpi, depth));
    EXPECT_EQ(dpi, 600);
    EXPECT_EQ(depth, -7);  // only readers that know it set the depth
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 0xFF204060u);
    EXPECT_EQ(neet::GetPixel(img, 2, 1), 0xFFFF0000u);

    // The format comes from the content, not from the extension.
    const std::wstring misnamed = Save(L"really_a_bmp.jpg", "BMP");
    ASSERT_TRUE(neet::LoadImageByExtension(img, misnamed, L".jpg", dpi, depth));
    EXPECT_EQ(neet::GetPixel(img, 2, 1), 0xFFFF0000u);
}

// The same file is loaded twice and only the extension argument differs. The lower-case form does
// not reach the Qt reader: the call fails, yet it still sets dpi and turns alpha 0x00 into 0xFF in
// the existing pixels. The upper-case form is read by Qt.
TEST_F(ImageLoadTest, BmpExtensionIsCaseSensitive) {
    const std::wstring path = Save(L"pic.bmp", "BMP");
    neet::CImage32 img(2, 1);
    neet::Fill(img, 0x00123456u);
    int dpi = 0;
    int depth = 0;
    EXPECT_FALSE(neet::LoadImageByExtension(img, path, L".bmp", dpi, depth));
    EXPECT_EQ(dpi, 600);
    EXPECT_EQ(img.width, 2);  // not read: the current pixels made opaque
    EXPECT_EQ(neet::GetPixel(img, 1, 0), 0xFF123456u);

    EXPECT_TRUE(neet::LoadImageByExtension(img, path, L".BMP", dpi, depth));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(neet::GetPixel(img, 2, 1), 0xFFFF0000u);
}

TEST_F(ImageLoadTest, PsdAndTiffWithoutAnInstalledReaderReadNothing) {
    // The content is a valid PNG that Qt could read, so the failure shows that these extensions
    // never fall through to the Qt reader. Unlike with .bmp, the alpha of the old pixels stays as
    // it was.
    const std::wstring path = Save(L"pic.tif", "PNG");
    for (const wchar_t* ext : {L".psd", L".tif", L".tiff"}) {
        neet::CImage32 img(2, 2);
        neet::Fill(img, 0x01020304u);
        int dpi = 0;
        int depth = 32;
        EXPECT_FALSE(neet::LoadImageByExtension(img, path, ext, dpi, depth));
        EXPECT_EQ(dpi, 600);
        EXPECT_EQ(img.width, 2);
        EXPECT_EQ(neet::GetPixel(img, 1, 1), 0x01020304u);
    }
}

TEST_F(ImageLoadTest, UnreadableFilesFailWithoutTouchingTheImage) {
    // 17 bytes are the 8-byte PNG signature, the 8 characters of text after it and the literal's
    // closing zero. The signature is recognised, but decoding has to fail.
    const std::wstring corrupt =
        WriteBytes(L"bad.png", QByteArray("\x89PNG\r\n\x1a\n garbage", 17));
    const std::wstring empty = WriteBytes(L"empty.png", QByteArray());
    for (const std::wstring& path : {corrupt, empty, Path(L"missing.png"), std::wstring()}) {
        neet::CImage32 img(2, 2);
        neet::Fill(img, 0x01020304u);
        int dpi = 0;
        int depth = 0;
        EXPECT_FALSE(neet::LoadImageByExtension(img, path, L".png", dpi, depth));
        EXPECT_EQ(img.width, 2);
        EXPECT_EQ(neet::GetPixel(img, 1, 1), 0x01020304u);

        // ReadQImage must likewise leave its output alone when it fails.
        QImage kept(1, 1, QImage::Format_ARGB32);
        EXPECT_FALSE(neet::ReadQImage(kept, path));
        EXPECT_EQ(kept.width(), 1);
    }
}

TEST_F(ImageLoadTest, ReadQImageDetectsTheFormat) {
    const std::wstring path = Save(L"画像.gif_is_png", "PNG");
    QImage q;
    ASSERT_TRUE(neet::ReadQImage(q, path));
    EXPECT_EQ(q.size(), QSize(3, 2));
    EXPECT_EQ(q.pixel(2, 1), 0xFFFF0000u);
}

TEST_F(ImageLoadTest, LoadImageFileFallsBackToOneTransparentPixel) {
    const std::wstring path = Save(L"icon.png", "PNG");
    neet::CImage32 img;
    ASSERT_TRUE(neet::LoadImageFile(path, img));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(neet::GetPixel(img, 2, 1), 0xFFFF0000u);

    // A missing file still returns true, so a caller can detect the fallback only by the 1 x 1
    // size. The 3 x 2 picture from the previous load must be gone.
    EXPECT_TRUE(neet::LoadImageFile(Path(L"missing.png"), img));
    EXPECT_EQ(img.width, 1);
    EXPECT_EQ(img.height, 1);
    EXPECT_EQ(neet::GetPixel(img, 0, 0), 0u);
    // A leading ':' is a file name, never one of Qt's resources.
    EXPECT_TRUE(neet::LoadImageFile(L":/qt-project.org/qmessagebox/images/qtlogo-64.png", img));
    EXPECT_EQ(img.width, 1);
}

}  // namespace image_load_test
