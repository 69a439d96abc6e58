// The reference panel's files: the list file of picture paths, the PNG copies kept in the
// reference folder (their names, their writing and the rule for deleting them), and the reading
// of a picture file into a 32-bit image reduced to the panel's size limit.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QImage;
class QSettings;

namespace neet {
class CImage32;
}

// Pictures the panel holds at most; the list file has keys for no more.
constexpr int kReferenceMaxPictures = 8;
// Longer sides are reduced to this on import.
constexpr int kReferenceMaxSide = 2048;

// The list file's key of the picture at index: "path", then "path2" to "path8".
QString referenceListKey(int index);
// The paths under the keys "path" to "path8" in key order; a missing or empty key is skipped,
// keys past "path8" are never read.
QStringList readReferenceList(QSettings& settings);
// Removes the list file and, when paths is not empty, writes every path under its key (no more
// than kReferenceMaxPictures). False when the file could not be written.
bool writeReferenceList(const QString& listFile, const QStringList& paths);

// Replaces the image by one whose longer side is `limit`, keeping the aspect, by area averaging.
// False, image unchanged, when both sides already fit or the reduced image cannot be had.
bool shrinkReferenceImage(std::unique_ptr<neet::CImage32>& image, int limit);

// How a picture file read.
enum class EReferenceRead {
    kOk,
    kMissing,  // no such file
    kFailed,   // an unknown suffix, an undecodable, oversized or damaged file
};
// The picture of an image file (by suffix: png, jpg, jpeg, jpe, bmp, gif, any case) or an MDP
// document (composited over its background colour), reduced to kReferenceMaxSide. Image sizes
// are read from the header and refused past the document limit, or past what the file's bytes
// can hold, before anything is decoded. `image` is set only on kOk; `original`, when given,
// receives the size before the reduction.
EReferenceRead readReferencePicture(const QString& path, std::unique_ptr<neet::CImage32>& image,
                                    QSize* original);

// A new file name in folder (ending with "/") that names no existing file: seconds since 1970,
// "_", milliseconds modulo 1000 and ".png", with "_2", "_3", ... added before ".png" while taken.
QString referenceCopyName(const QString& folder, int64_t seconds, int64_t milliseconds);
// Writes the image as PNG into a file that did not exist before (never replacing one). False,
// with no file left behind, when the file cannot be made or written.
bool writeReferenceCopy(const QString& path, const QImage& image);

// Whether a list entry's file may be deleted on removal: a file (not a folder or link) whose
// canonical parent folder is the canonical reference folder. A path with ".." components, or
// one only under a like-named folder elsewhere, never is.
bool isReferenceCopy(const QString& path, const QString& folder);
