/*
 * Keeps the list of reference pictures in an ini file, loads such pictures, and names, writes and
 * recognises the copies stored in a folder. Loading picks a reader by the file's suffix, works on
 * a local image, reduces it to the size limit and hands it over when everything succeeded. For a
 * copy, referenceCopyName first finds a free name and writeReferenceCopy then creates that file,
 * failing if the name was taken in between. The functions share no state; lists, images and
 * folders come from the caller.
 */
#include "ui/panels/reference/reference_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSettings>
#include <memory>

#include "base/geometry/rect.h"
#include "base/io/settings_file.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "formats/mdp/mdp_file.h"
#include "formats/registry/codec_registry.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"
#include "image/plain/resample.h"
#include "image/qt/image_load.h"

// Index 0 is "path", 1 is "path2" and 2 is "path3"; the key "path1" does not occur. Reader and
// writer both take their keys from here and must go on doing so.
QString referenceListKey(int index) {
    return index == 0 ? QStringLiteral("path") : QStringLiteral("path%1").arg(index + 1);
}

QStringList readReferenceList(QSettings& settings) {
    QStringList paths;
    for (int i = 0; i < kReferenceMaxPictures; ++i) {
        const QString path = settings.value(referenceListKey(i)).toString();
        // Empty or missing entries are skipped without ending the search: "path" and "path3" alone
        // give two pictures, which the next write stores as "path" and "path2".
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

bool writeReferenceList(const QString& listFile, const QStringList& paths) {
    // The old file goes first, because writing a shorter list over it would leave keys behind:
    // after three pictures shrink to one, "path2" and "path3" would still be read. An empty list
    // is stored as no file.
    QFile::remove(listFile);
    if (paths.isEmpty()) return true;
    std::unique_ptr<QSettings> settings = neet::NewIniSettings(listFile.toStdWString());
    if (!settings) return false;
    for (int i = 0; i < paths.size() && i < kReferenceMaxPictures; ++i)
        settings->setValue(referenceListKey(i), paths[i]);
    // Writes to disk now, so that the status below tells whether the writing worked.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

// True just when the image was replaced by a smaller one. False means either that it already fits
// or that reducing failed, with the image unchanged, so a caller who needs the limit kept has to
// check the size afterwards.
bool shrinkReferenceImage(std::unique_ptr<neet::CImage32>& image, int limit) {
    if (!image || (image->width <= limit && image->height <= limit)) return false;
    const neet::TRect size = neet::TRect::FitAspect(limit, limit, image->width, image->height);
    auto reduced = std::make_unique<neet::CImage32>();
    // A very thin picture can lose a side: 5000 x 1 under a limit of 1000 scales to a height of
    // 0.2. A side of 0 counts as failure.
    if (size.w <= 0 || size.h <= 0 || !reduced->Resize(size.w, size.h)) return false;
    if (!neet::ResampleImage32(*reduced, *image, 0, 0, size.w, size.h, neet::kResampleArea))
        return false;
    image = std::move(reduced);
    return true;
}

namespace {

// An image file through Qt's readers, its size read from the header and judged first.
bool ReadQtPicture(const QString& path, std::unique_ptr<neet::CImage32>& image) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly)) return false;
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // Judged before decoding, so an oversized picture costs no pixel memory. A format whose
        // reader cannot tell the size from the header is refused as well.
        if (!size.isValid() || size.width() > neet::kDocumentMaxSide ||
            size.height() > neet::kDocumentMaxSide)
            return false;
    }
    neet::TDecodedPicture picture;
    if (neet::ReadPictureWithQt(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                size_t(bytes.size()), &picture) != neet::ECodecStatus::kOk ||
        picture.frames.empty() || !picture.frames[0].image)
        return false;
    // Of a picture with several frames just the first is used.
    image = std::move(picture.frames[0].image);
    return image->width > 0 && image->height > 0;
}

// A document flattened over its background colour.
bool ReadMdpPicture(const QString& path, std::unique_ptr<neet::CImage32>& image) {
    // Declared before the document it creates, so that it is destroyed after it.
    neet::CMangaManager core;
    std::unique_ptr<neet::CMangaEngine> document = core.NewEngine();
    if (!document) return false;
    neet::MDPLoadOptions options = neet::MDPLoadOptions::ForOpening();
    if (!neet::LoadMDP(*document, path.toStdWString(), options, nullptr)) return false;
    // The load can succeed although single layers failed; such a document is refused, not shown
    // with parts missing.
    if (!options.failedLayers.empty()) return false;
    const int width = document->GetWidth();
    const int height = document->GetHeight();
    if (width <= 0 || height <= 0 || width > neet::kDocumentMaxSide ||
        height > neet::kDocumentMaxSide)
        return false;
    auto flat = std::make_unique<neet::CImage32>();
    if (!flat->Resize(width, height)) return false;
    neet::CMangaDrawOption option;
    option.background = document->GetBackgroundColor();
    if (!document->RenderToImage(nullptr, *flat, option, nullptr)) return false;
    image = std::move(flat);
    return true;
}

}  // namespace

// Leaves image and original untouched unless the result is kOk. A path that does not exist is
// kMissing; a folder, an unknown suffix or an unreadable file is kFailed.
EReferenceRead readReferencePicture(const QString& path, std::unique_ptr<neet::CImage32>& image,
                                    QSize* original) {
    const QFileInfo info(path);
    if (!info.exists()) return EReferenceRead::kMissing;
    if (!info.isFile()) return EReferenceRead::kFailed;
    const QString suffix = info.suffix().toLower();
    std::unique_ptr<neet::CImage32> picture;
    bool read = false;
    if (neet::IsQtImageSuffix(suffix.toStdWString()))
        read = ReadQtPicture(path, picture);
    else if (suffix == QLatin1String("mdp"))
        read = ReadMdpPicture(path, picture);
    if (!read) return EReferenceRead::kFailed;
    // Taken before shrinking, since the caller is told the size in the file.
    const QSize size(picture->width, picture->height);
    shrinkReferenceImage(picture, kReferenceMaxSide);
    // The result of the shrinking is not enough, as false also stands for a picture that already
    // fits; the size itself shows a failed reduction.
    if (picture->width > kReferenceMaxSide || picture->height > kReferenceMaxSide)
        return EReferenceRead::kFailed;
    image = std::move(picture);
    if (original) *original = size;
    return EReferenceRead::kOk;
}

// The folder is joined as it is and must end with a separator. Seconds 1700 and 42 milliseconds
// give "1700_42.png", then "1700_42_2.png" if taken. The double remainder keeps the second number
// in 0..999: 1234 gives 234, and -1 gives 999.
QString referenceCopyName(const QString& folder, int64_t seconds, int64_t milliseconds) {
    const QString stem =
        QStringLiteral("%1_%2").arg(seconds).arg(((milliseconds % 1000) + 1000) % 1000);
    QString name = folder + stem + QStringLiteral(".png");
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // tested too.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = folder + stem + QStringLiteral("_%1.png").arg(n);
    return name;
}

bool writeReferenceCopy(const QString& path, const QImage& image) {
    if (image.isNull()) return false;
    QFile file(path);
    // NewOnly: a file that appeared since the name was chosen is never replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    QImageWriter writer(&file, "png");
    bool ok = writer.write(image);
    // flush stands first so that it runs even after a failed write; close can still report an
    // error, which is why error() is read after it.
    ok = file.flush() && ok;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    // Removes a half-written copy. When the open above failed the function has already returned,
    // so a file belonging to someone else is not deleted.
    if (!ok) file.remove();
    return ok;
}

bool isReferenceCopy(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    // Refused as written, before anything resolves it.
    if (QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile()) return false;
    const QString parent = QFileInfo(file.canonicalFilePath()).canonicalPath();
    const QString own = QFileInfo(folder).canonicalFilePath();
    // Both sides are canonical, so a folder reached through a link still matches, while a file in
    // a subfolder does not. Paths that cannot be resolved come back empty, and without the two
    // tests a pair of them would count as equal.
    return !parent.isEmpty() && !own.isEmpty() && parent == own;
}
