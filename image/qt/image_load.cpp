/*
 * Loads picture files into QImage or CImage32, sending most formats through one private helper
 * around Qt's reader and the PSD and TIFF extensions to callbacks registered at run time. The two
 * callback pointers are process-wide atomics, so setting and fetching them needs no lock, and a
 * format whose pointer is null simply fails to load.
 */
#include "image/qt/image_load.h"

#include <QImage>
#include <QImageReader>
#include <QString>
#include <atomic>

#include "base/io/folder.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/qt/qt_image.h"

namespace neet {

namespace {

constexpr int kDefaultTextureDpi = 600;

std::atomic<TTiffTextureReader> g_tiffReader{nullptr};
std::atomic<TPsdTextureReader> g_psdReader{nullptr};

// A null QImage is the one failure signal, for an empty path as for an unreadable file, so callers
// test isNull().
QImage ReadWithQt(const std::wstring& path) {
    if (path.empty()) return QImage();
    QImageReader reader(ToQtPath(path));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

}  // namespace

void SetTiffTextureReader(TTiffTextureReader reader) {
    g_tiffReader.store(reader);
}

TTiffTextureReader GetTiffTextureReader() {
    return g_tiffReader.load();
}

void SetPsdTextureReader(TPsdTextureReader reader) {
    g_psdReader.store(reader);
}

TPsdTextureReader GetPsdTextureReader() {
    return g_psdReader.load();
}

bool LoadImageFile(const std::wstring& path, CImage32& image) {
    const QImage loaded = ReadWithQt(path);
    if (!loaded.isNull() && QImageToImage32(loaded, image)) return true;
    image.Resize(1, 1);
    if (uint32_t* p = image.PixelPtr(0, 0)) *p = 0;
    return true;
}

bool ReadQImage(QImage& out, const std::wstring& path) {
    // Decoded into a local first, so a failed read leaves the caller's picture in place.
    QImage loaded = ReadWithQt(path);
    if (loaded.isNull()) return false;
    out = std::move(loaded);
    return true;
}

bool IsQtImageSuffix(const std::wstring& suffix) {
    const QString s = QString::fromStdWString(suffix).toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("jpe") ||
           s == QLatin1String("png") || s == QLatin1String("bmp") || s == QLatin1String("gif");
}

bool LoadImageByExtension(CImage32& image, const std::wstring& path, const std::wstring& extension,
                          int& dpi, int& bitDepth) {
    // Set before any branch, so failures and the Qt path report 600; the Qt path does not pass on
    // the file's own resolution.
    dpi = kDefaultTextureDpi;
    if (extension == L".bmp") {
        BitOp(image, 1, 0xFF000000u);
        return false;
    }
    if (extension == L".psd") {
        // Fetched once into a local, so the null test and the call use the same pointer even if
        // another thread replaces it in between.
        const TPsdTextureReader reader = GetPsdTextureReader();
        return reader && reader(image, path, dpi, bitDepth);
    }
    if (extension == L".tif" || extension == L".tiff") {
        const TTiffTextureReader reader = GetTiffTextureReader();
        return reader && reader(image, path, dpi, bitDepth);
    }
    const QImage loaded = ReadWithQt(path);
    if (loaded.isNull()) return false;
    return QImageToImage32(loaded, image);
}

}  // namespace neet
