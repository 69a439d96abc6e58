#include "formats/tiff/tiff_reader.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>

#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/numeric/bits.h"
#include "engine/document/document.h"
#include "formats/registry/builtin_codecs.h"
#include "image/plain/image.h"
#include "image/qt/image_load.h"

namespace neet {

namespace {

enum : uint16_t {
    kTagWidth = 256,
    kTagHeight = 257,
    kTagBitsPerSample = 258,
    kTagCompression = 259,
    kTagPhotometric = 262,
    kTagFillOrder = 266,
    kTagStripOffsets = 273,
    kTagSamplesPerPixel = 277,
    kTagRowsPerStrip = 278,
    kTagStripByteCounts = 279,
    kTagXResolution = 282,
    kTagYResolution = 283,
    kTagPlanarConfig = 284,
    kTagResolutionUnit = 296,
    kTagTileOffsets = 324,
};

enum : uint16_t { kTypeShort = 3, kTypeLong = 4, kTypeRational = 5 };

constexpr size_t kHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;
constexpr uint32_t kFirstDirectory = 8;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct TEntry {
    bool present = false;
    int order = 0;  // position in the directory
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {};  // the value itself, or the offset of the values

    uint32_t Offset() const { return Le32(field); }
    // A single SHORT or LONG value.
    uint32_t Scalar() const { return type == kTypeShort ? Le16(field) : Le32(field); }
};

// What the first directory says, each field with the TIFF default it takes when absent.
struct TDirectory {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t compression = 1;
    uint32_t photometric = 0;
    uint32_t samplesPerPixel = 1;
    uint32_t rowsPerStrip = UINT32_MAX;
    uint32_t planarConfig = 1;
    uint32_t fillOrder = 1;
    uint32_t resolutionUnit = 2;
    bool tiled = false;
    TEntry bitsPerSample;
    TEntry stripOffsets;
    TEntry stripByteCounts;
    TEntry xResolution;
    TEntry yResolution;
};

// Where the tags the reader uses go: into a number read as the entry's one value, or into a
// field kept whole (its values are read once the whole directory is known).
struct TTagPlace {
    uint16_t tag;
    uint32_t TDirectory::*value;
    TEntry TDirectory::*field;
};
constexpr TTagPlace kTagPlaces[] = {
    {kTagWidth, &TDirectory::width, nullptr},
    {kTagHeight, &TDirectory::height, nullptr},
    {kTagBitsPerSample, nullptr, &TDirectory::bitsPerSample},
    {kTagCompression, &TDirectory::compression, nullptr},
    {kTagPhotometric, &TDirectory::photometric, nullptr},
    {kTagFillOrder, &TDirectory::fillOrder, nullptr},
    {kTagStripOffsets, nullptr, &TDirectory::stripOffsets},
    {kTagSamplesPerPixel, &TDirectory::samplesPerPixel, nullptr},
    {kTagRowsPerStrip, &TDirectory::rowsPerStrip, nullptr},
    {kTagStripByteCounts, nullptr, &TDirectory::stripByteCounts},
    {kTagXResolution, nullptr, &TDirectory::xResolution},
    {kTagYResolution, nullptr, &TDirectory::yResolution},
    {kTagPlanarConfig, &TDirectory::planarConfig, nullptr},
    {kTagResolutionUnit, &TDirectory::resolutionUnit, nullptr},
};

class CBytes {
public:
    CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Holds(uint64_t offset, uint64_t n) const {
        return offset <= m_size && n <= m_size - offset;
    }
    const uint8_t* At(uint64_t offset) const { return m_data + offset; }

    // Element i of a SHORT or LONG array: inside the entry when the array fits its 4 bytes.
    bool Element(const TEntry& e, uint32_t i, uint32_t& out) const {
        const uint64_t unit = e.type == kTypeShort ? 2 : e.type == kTypeLong ? 4 : 0;
        if (unit == 0 || i >= e.count) return false;
        const uint8_t* p = nullptr;
        if (unit * e.count <= 4) {
            p = e.field + unit * i;
        } else {
            const uint64_t at = uint64_t(e.Offset()) + unit * i;
            if (!Holds(at, unit)) return false;
            p = At(at);
        }
        out = unit == 2 ? Le16(p) : Le32(p);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Bytes of one value of a field type; 0 for a type TIFF does not define.
uint64_t TypeBytes(uint16_t type) {
    static const uint8_t kBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kBytes[type] : 0;
}

// False when the directory ends before the counted entries do. The count alone does not bound
// the walk: a count too large would take the bytes after the directory (the next-directory
// offset, values, pixels) for entries, and one of them could stand in for a real entry. So the
// walk also ends where the file ends and where the data the entries read so far point to begins,
// since no directory runs into its own values.
bool ReadDirectory(const CBytes& bytes, uint32_t offset, TDirectory& d) {
    const uint32_t count = Le16(bytes.At(offset));
    uint64_t at = uint64_t(offset) + 2;
    uint64_t limit = UINT64_MAX;
    const auto pointsTo = [&](uint64_t data) {
        if (data > offset) limit = std::min(limit, data);
    };
    uint32_t i = 0;
    for (; i < count && bytes.Holds(at, kEntryBytes) && at + kEntryBytes <= limit;
         ++i, at += kEntryBytes) {
        const uint8_t* p = bytes.At(at);
        TEntry e;
        e.present = true;
        e.order = static_cast<int>(i);
        e.type = Le16(p + 2);
        e.count = Le32(p + 4);
        std::memcpy(e.field, p + 8, 4);
        if (TypeBytes(e.type) * e.count > 4) pointsTo(e.Offset());
        const uint16_t tag = Le16(p);
        for (const TTagPlace& place : kTagPlaces) {
            if (place.tag != tag) continue;
            if (place.value)
                d.*place.value = e.Scalar();
            else
                d.*place.field = e;
        }
        if (tag == kTagStripOffsets) {
            uint32_t first = 0;
            if (bytes.Element(e, 0, first)) pointsTo(first);
        }
        if (tag == kTagTileOffsets) d.tiled = true;
    }
    return i == count;
}

// -1 when the bits-per-sample values lie outside the bytes.
int KindOf(const CBytes& bytes, const TDirectory& d) {
    uint32_t bits[3] = {1, 1, 1};
    const uint32_t listed = d.bitsPerSample.present ? d.bitsPerSample.count : 0;
    for (uint32_t i = 0; i < d.samplesPerPixel && i < 3; ++i) {
        // One listed value stands for every sample, as some writers give it.
        const uint32_t index = listed == 1 ? 0 : i;
        if (listed > 0 && !bytes.Element(d.bitsPerSample, index, bits[i])) return -1;
    }
    if (d.samplesPerPixel == 1 && bits[0] == 1) return kTiffBilevel;
    if (d.samplesPerPixel == 1 && bits[0] == 8) return kTiffGrey;
    if (d.samplesPerPixel == 3 && bits[0] == 8 && bits[1] == 8 && bits[2] == 8) return kTiffRgb;
    return kTiffUnreadable;
}

// Dots per inch from one resolution entry; 0 when it gives none.
int64_t ResolutionDpi(const CBytes& bytes, const TEntry& e, uint32_t unit) {
    if (!e.present || e.type != kTypeRational || !bytes.Holds(e.Offset(), 8)) return 0;
    const uint64_t numerator = Le32(bytes.At(e.Offset()));
    const uint64_t denominator = Le32(bytes.At(e.Offset()) + 4);
    if (denominator == 0) return 0;
    if (unit == 2) return static_cast<int64_t>(numerator / denominator);
    // Centimetres, rounded to whole dots per inch.
    if (unit == 3)
        return static_cast<int64_t>((numerator * 254 + denominator * 50) / (denominator * 100));
    return 0;
}

struct TStrip {
    uint64_t offset;
    uint32_t rows;
};

const uint8_t* BitReversal() {
    static const struct TTable {
        uint8_t v[256];
        TTable() {
            for (int i = 0; i < 256; ++i) {
                v[i] = static_cast<uint8_t>(i);
                ReverseBitOrder(v[i]);
            }
        }
    } table;
    return table.v;
}

// Rows of one strip into the target; the bytes were checked to be there.
void ReadRows1(const uint8_t* src, size_t rowBytes, int width, int y0, int rows, bool invert,
               CImage1& image) {
    uint8_t table[256];
    const uint8_t* reversal = BitReversal();
    const uint8_t flip = invert ? 0xFF : 0x00;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(reversal[i] ^ flip);
    // Bits past the width stay clear.
    const uint8_t lastMask = width % 8 == 0 ? 0xFF : static_cast<uint8_t>((1u << (width % 8)) - 1);
    for (int r = 0; r < rows; ++r, src += rowBytes) {
        uint8_t* dst = image.RowPtr(y0 + r);
        for (size_t i = 0; i < rowBytes; ++i) dst[i] = table[src[i]];
        dst[rowBytes - 1] &= lastMask;
    }
}

void ReadRows8(const uint8_t* src, size_t rowBytes, int y0, int rows, bool invert, CImage8& image) {
    for (int r = 0; r < rows; ++r, src += rowBytes) {
        uint8_t* dst = image.RowPtr(y0 + r);
        if (invert) {
            for (size_t x = 0; x < rowBytes; ++x) dst[x] = static_cast<uint8_t>(255 - src[x]);
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    }
}

void ReadRows24(const uint8_t* src, size_t rowBytes, int width, int y0, int rows, CImage32& image) {
    for (int r = 0; r < rows; ++r, src += rowBytes) {
        uint32_t* dst = image.RowPtr(y0 + r);
        // Four bytes from each pixel's red on, byte-swapped, hold red, green, blue and one
        // byte of the next pixel; only the last pixel's fourth byte may lie past the row.
        const int whole = width - 1;
        for (int x = 0; x < whole; ++x) {
            uint32_t word;
            std::memcpy(&word, src + 3 * size_t(x), 4);
            dst[x] = 0xFF000000u | __builtin_bswap32(word) >> 8;
        }
        const uint8_t* s = src + 3 * size_t(whole);
        dst[whole] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    }
}

// A whole file's bytes: mapped where the system allows, which spares copying a large file into
// fresh memory, else read into a buffer.
class CFileBytes {
public:
    bool Open(const std::wstring& path) {
        const int64_t size = GetFileSize(path);
        if (size <= 0 || size > kMaxPictureFileBytes) return false;
        m_file.setFileName(ToQtPath(path));
        if (m_file.open(QIODevice::ReadOnly) && m_file.size() == size) {
            m_data = m_file.map(0, size);
            m_size = static_cast<size_t>(size);
            if (m_data) return true;
        }
        m_file.close();
        if (!m_buffer.Load(path)) return false;
        m_data = m_buffer.GetData();
        m_size = static_cast<size_t>(m_buffer.GetSize());
        return true;
    }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    QFile m_file;
    CFileBuffer m_buffer;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace

ECodecStatus DecodeTIFF(const uint8_t* data, size_t size, CImage32* image32, CImage8* image8,
                        CImage1* image1, int& dpi, int& kind, TProgressFunc progress) {
    kind = kTiffUnreadable;
    if (!data || size < 4) return ECodecStatus::kUnsupported;
    if (data[0] != 'I' || data[1] != 'I' || Le16(data + 2) != 42) return ECodecStatus::kUnsupported;
    if (size < kHeaderBytes) return ECodecStatus::kCorrupt;
    if (Le32(data + 4) != kFirstDirectory) return ECodecStatus::kUnsupported;
    const CBytes bytes(data, size);
    if (!bytes.Holds(kFirstDirectory, 2)) return ECodecStatus::kCorrupt;
    TDirectory d;
    const bool whole = ReadDirectory(bytes, kFirstDirectory, d);

    if (d.width == 0 || d.height == 0) return ECodecStatus::kCorrupt;
    if (!d.stripOffsets.present && !d.tiled)
        return whole ? ECodecStatus::kUnsupported : ECodecStatus::kCorrupt;
    if (d.compression != 1 || d.tiled || d.photometric > 2 || d.fillOrder != 1 ||
        (d.planarConfig != 1 && d.samplesPerPixel > 1))
        return ECodecStatus::kUnsupported;
    const int found = KindOf(bytes, d);
    if (found < 0) return ECodecStatus::kCorrupt;
    if (found == kTiffUnreadable) return ECodecStatus::kUnsupported;
    kind = found;
    if (d.width > uint32_t(kDocumentMaxSide) || d.height > uint32_t(kDocumentMaxSide) ||
        !PictureFitsBytes(d.width, d.height, found, size))
        return ECodecStatus::kTooLarge;
    const int width = static_cast<int>(d.width);
    const int height = static_cast<int>(d.height);
    if ((found == kTiffBilevel && !image1) || (found == kTiffGrey && !image8) ||
        (found == kTiffRgb && !image32))
        return ECodecStatus::kUnsupported;

    // Every strip must lie whole in the bytes before a target is touched.
    const size_t rowBytes =
        found == kTiffBilevel ? (size_t(width) + 7) / 8 : size_t(width) * size_t(found / 8);
    const uint32_t rowsPerStrip = std::min(d.rowsPerStrip, d.height);
    if (rowsPerStrip == 0) return ECodecStatus::kCorrupt;
    const uint32_t stripCount = (d.height + rowsPerStrip - 1) / rowsPerStrip;
    if (d.stripOffsets.count < stripCount) return ECodecStatus::kCorrupt;
    std::vector<TStrip> strips(stripCount);
    for (uint32_t i = 0; i < stripCount; ++i) {
        uint32_t offset = 0;
        if (!bytes.Element(d.stripOffsets, i, offset)) return ECodecStatus::kCorrupt;
        const uint32_t rows = std::min(rowsPerStrip, d.height - i * rowsPerStrip);
        const uint64_t needed = uint64_t(rows) * rowBytes;
        uint32_t counted = 0;
        if (d.stripByteCounts.present &&
            (!bytes.Element(d.stripByteCounts, i, counted) || counted < needed))
            return ECodecStatus::kCorrupt;
        if (!bytes.Holds(offset, needed)) return ECodecStatus::kCorrupt;
        strips[i] = TStrip{offset, rows};
    }

    // Photometric 1 (black is zero) means ink is the inverse of the stored value.
    const bool invert = d.photometric == 1;
    bool resized = false;
    switch (found) {
        case kTiffBilevel:
            resized = image1->Resize(width, height);
            break;
        case kTiffGrey:
            resized = image8->Resize(width, height);
            break;
        default:
            resized = image32->Resize(width, height);
            break;
    }
    if (!resized) return ECodecStatus::kOutOfMemory;
    int y = 0;
    for (const TStrip& strip : strips) {
        const uint8_t* src = bytes.At(strip.offset);
        const int rows = static_cast<int>(strip.rows);
        switch (found) {
            case kTiffBilevel:
                ReadRows1(src, rowBytes, width, y, rows, invert, *image1);
                break;
            case kTiffGrey:
                ReadRows8(src, rowBytes, y, rows, invert, *image8);
                break;
            default:
                ReadRows24(src, rowBytes, width, y, rows, *image32);
                break;
        }
        for (int r = 0; r < rows; ++r) ReportProgress(progress, y + r, height);
        y += rows;
    }

    // The later of the two resolution entries wins.
    const TEntry* first = &d.xResolution;
    const TEntry* second = &d.yResolution;
    if (first->order > second->order) std::swap(first, second);
    for (const TEntry* e : {first, second}) {
        const int64_t value = ResolutionDpi(bytes, *e, d.resolutionUnit);
        if (value > 0 && value <= INT_MAX) dpi = static_cast<int>(value);
    }
    return ECodecStatus::kOk;
}

bool ReadTIFF(CImage32* image32, CImage8* image8, CImage1* image1, int& dpi, int& kind,
              const std::wstring& path, TProgressFunc progress) {
    kind = kTiffUnreadable;
    CFileBytes file;
    if (!file.Open(path)) return false;
    return DecodeTIFF(file.Data(), file.Size(), image32, image8, image1, dpi, kind, progress) ==
           ECodecStatus::kOk;
}

ECodecStatus DecodeTIFFAs32(const uint8_t* data, size_t size, CImage32& image, int& dpi,
                            int& kind) {
    // RGB goes straight into the image: the reader checks everything before it resizes.
    CImage8 grey;
    CImage1 bilevel;
    const ECodecStatus status = DecodeTIFF(data, size, &image, &grey, &bilevel, dpi, kind);
    if (status != ECodecStatus::kOk || kind == kTiffRgb) return status;
    const CImageBase& source = kind == kTiffGrey ? static_cast<const CImageBase&>(grey) : bilevel;
    if (!image.Resize(source.Width(), source.Height())) return ECodecStatus::kOutOfMemory;
    for (int y = 0; y < source.Height(); ++y) {
        uint32_t* dst = image.RowPtr(y);
        if (kind == kTiffGrey) {
            const uint8_t* src = grey.RowPtr(y);
            for (int x = 0; x < source.Width(); ++x)
                dst[x] = 0xFF000000u | (255u - src[x]) * 0x010101u;
        } else {
            const uint8_t* src = bilevel.RowPtr(y);
            for (int x = 0; x < source.Width(); ++x)
                dst[x] = (src[x >> 3] >> (x & 7)) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    return ECodecStatus::kOk;
}

bool ReadTIFFTexture(CImage32& image, const std::wstring& path, int& dpi, int& bitDepth) {
    CFileBytes file;
    if (!file.Open(path)) return false;
    int kind = kTiffUnreadable;
    const ECodecStatus status = DecodeTIFFAs32(file.Data(), file.Size(), image, dpi, kind);
    if (status != ECodecStatus::kOk) return false;
    bitDepth = kind;
    return true;
}

void InstallTiffTextureReader() {
    SetTiffTextureReader(&ReadTIFFTexture);
}

}  // namespace neet
