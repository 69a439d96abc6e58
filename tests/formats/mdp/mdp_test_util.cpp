/*
 * Gives the format tests a scratch directory, whole-file reads and writes, and an exact comparison
 * of two documents. CompareLayerPixels walks both layer lists in step, CompareLayer checks one
 * pair's properties, pixels and mask, and ComparePixels finds the first differing pixel. The first
 * difference ends the search and comes back as text to which each level adds its prefix, as in
 * "layer 2: mask: pixel (4, 0) 0 vs 255". An empty string means no difference was found.
 */
#include "tests/formats/mdp/mdp_test_util.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <sstream>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/tiles/tile_image.h"

namespace neet {

CScratchDir::CScratchDir() = default;

// Joins the name to the directory and creates nothing.
std::wstring CScratchDir::Path(const std::wstring& name) const {
    return dir.path().toStdWString() + L"/" + name;
}

// Hidden files are listed too, so a leftover with a leading dot shows up; subdirectories are left
// out.
std::vector<std::wstring> CScratchDir::Files() const {
    std::vector<std::wstring> out;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        out.push_back(name.toStdWString());
    return out;
}

// A file that cannot be opened gives the same empty vector as an empty file.
std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Truncating matters when a shorter version replaces a longer one: without it the old tail would
// remain. A partial write counts as failure.
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
           qint64(bytes.size());
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 0C 14 00 00
// gives 5132. Four bytes must be readable at p.
uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

namespace {

template <class T>
std::string ComparePixels(const CImageTile<T, 128>& a, const CImageTile<T, 128>& b) {
    // Checked first because the loops take their bounds from a and read b at the same positions.
    if (a.width != b.width || a.height != b.height) return "size differs";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                std::ostringstream s;
                // Without the cast an 8-bit pixel would be printed as a character.
                s << "pixel (" << x << ", " << y << ") " << uint64_t(a.GetPixel(x, y)) << " vs "
                  << uint64_t(b.GetPixel(x, y));
                return s.str();
            }
    return {};
}

std::string CompareLayer(const CMangaLayer& a, const CMangaLayer& b) {
    // Must come before the switch, which picks the image by a's kind and reads the same one from
    // b.
    if (a.GetKind() != b.GetKind()) return "kind differs";
    if (a.GetName() != b.GetName()) return "name differs";
    if (a.GetOffsetX() != b.GetOffsetX() || a.GetOffsetY() != b.GetOffsetY())
        return "offset differs";
    std::string diff;
    switch (a.GetKind()) {
        case kLayer1bpp:
            diff = ComparePixels(a.GetImage1(), b.GetImage1());
            break;
        case kLayer8bpp:
            diff = ComparePixels(a.GetImage8(), b.GetImage8());
            break;
        case kLayer16bpp:
            diff = ComparePixels(a.GetImage16(), b.GetImage16());
            break;
        case kLayer32bpp:
            diff = ComparePixels(a.GetImage32(), b.GetImage32());
            break;
        case kLayer64bpp:
            diff = ComparePixels(a.GetImage64(), b.GetImage64());
            break;
        // Layers of other kinds have no pixels compared; their name, offset and mask still count.
        default:
            break;
    }
    if (!diff.empty()) return "image: " + diff;
    // Once presence agrees, testing a alone is enough to dereference both masks below.
    if (a.HasMask() != b.HasMask()) return "mask presence differs";
    if (a.HasMask()) {
        const CMangaLayerMask& ma = *a.GetMask();
        const CMangaLayerMask& mb = *b.GetMask();
        if (ma.GetOffsetX() != mb.GetOffsetX() || ma.GetOffsetY() != mb.GetOffsetY())
            return "mask offset differs";
        diff = ComparePixels(ma.image, mb.image);
        if (!diff.empty()) return "mask: " + diff;
    }
    return {};
}

}  // namespace

std::string CompareLayerPixels(const CMangaEngine& expected, const CMangaEngine& actual) {
    const int n = expected.GetLayers()->GetCount();
    // Equal counts are needed first, because the loop uses the same index in both documents.
    if (actual.GetLayers()->GetCount() != n) return "layer count differs";
    for (int i = 0; i < n; ++i) {
        const std::string diff = CompareLayer(*expected.GetLayer(i), *actual.GetLayer(i));
        if (!diff.empty()) return "layer " + std::to_string(i) + ": " + diff;
    }
    return {};
}

}  // namespace neet
