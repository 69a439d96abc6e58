/*
 * Builds whole bitmap files in memory by appending to a caller's byte vector, and saves them to
 * disk on request. Each encoder has BeginFile check the size, reserve the room and append the
 * headers and colour table; FillRows then appends the rows. Tiled masks go through EncodeTiled,
 * which gathers one picture row from the tiles and hands it to a conversion for the depth, while
 * 24-bit and 32-bit pictures are read straight from their rows. The Save functions encode into a
 * local vector and go to the disk only once the encoding has succeeded.
 */
#include "formats/bmp/bmp_writer.h"

#include <cstring>
#include <new>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "32-bit rows are copied as they are");

#include "base/io/atomic_file.h"
#include "base/io/byte_order.h"
#include "base/numeric/bits.h"
#include "base/numeric/math_util.h"
#include "image/plain/image.h"
#include "image/qt/debug_dump.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

// Whole 32-bit words per row, as DibRowBytes counts them, in 64 bits: a 32-bit picture of
// 90 million pixels a row has more bits than an int holds.
size_t RowBytes(int width, int bitsPerPixel) {
    // Five pixels at 24 bits are 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes hold 15
    // bytes of pixels and one of padding.
    return static_cast<size_t>((int64_t(width) * bitsPerPixel + 31) / 32 * 4);
}

// Depths without a table give 0, so their rows start right after the info header. BmpFileBytes and
// BeginFile both count the table through this function and must agree on it.
int PaletteEntries(int bitsPerPixel) {
    return bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
}

// Starts the file in out: room for all of it, then the headers and the colour table; the rows
// follow with FillRows. False, out as it was, with the reason in status.
bool BeginFile(int width, int height, int bitsPerPixel, int dpi, std::vector<uint8_t>* out,
               ECodecStatus& status) {
    // The status is set ahead of each test to the reason that test would fail with, so every early
    // return already carries the right one.
    status = ECodecStatus::kUnsupported;
    const int64_t fileBytes = BmpFileBytes(width, height, bitsPerPixel);
    if (fileBytes < 0 || !out) return false;
    status = ECodecStatus::kTooLarge;
    // This has to come before the casts to 32 bits below: past it, the file size and the data size
    // both fit their header fields.
    if (fileBytes > kMaxBmpFileBytes) return false;
    status = ECodecStatus::kOutOfMemory;
    try {
        // Reserved, not resized: the rows are appended, so nothing is zeroed first.
        out->reserve(out->size() + static_cast<size_t>(fileBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    status = ECodecStatus::kOk;
    const int entries = PaletteEntries(bitsPerPixel);
    // 54 for 24-bit and 32-bit files, 62 for 1-bit and 1078 for 8-bit.
    const uint32_t dataOffset = kFileHeaderBytes + kInfoHeaderBytes + 4 * entries;
    const uint32_t dataBytes = static_cast<uint32_t>(fileBytes - dataOffset);
    const uint32_t pixelsPerMetre = dpi > 0 ? static_cast<uint32_t>(DpiToDotsPerMeter(dpi)) : 0;
    // Sized for the largest table, though only the first dataOffset bytes are appended. Fields
    // that are not set below, such as the reserved ones and the compression, rely on this zero
    // fill.
    uint8_t file[kFileHeaderBytes + kInfoHeaderBytes + 4 * 256] = {};
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file + 2, static_cast<uint32_t>(fileBytes));
    PutLE32(file + 10, dataOffset);
    PutLE32(file + 14, kInfoHeaderBytes);
    PutLE32(file + 18, static_cast<uint32_t>(width));
    // A positive height tells readers that the bottom row comes first, which is the order FillRows
    // writes.
    PutLE32(file + 22, static_cast<uint32_t>(height));
    PutLE16(file + 26, 1);
    PutLE16(file + 28, static_cast<uint32_t>(bitsPerPixel));
    // The 1-bit file leaves its image size 0, which an uncompressed bitmap may.
    PutLE32(file + 34, bitsPerPixel == 1 ? 0 : dataBytes);
    PutLE32(file + 38, pixelsPerMetre);
    PutLE32(file + 42, pixelsPerMetre);
    PutLE32(file + 46, static_cast<uint32_t>(entries));
    PutLE32(file + 50, static_cast<uint32_t>(entries));
    uint8_t* table = file + kFileHeaderBytes + kInfoHeaderBytes;
    // Entry 0 stays black from the zero fill; only entry 1, white, needs writing.
    if (entries == 2) PutLE32(table + 4, 0x00FFFFFFu);
    if (entries == 256) {
        // The product copies the grey into blue, green and red and leaves the fourth byte 0: entry
        // 128 becomes 0x00808080.
        for (int i = 0; i < 256; ++i) PutLE32(table + 4 * i, static_cast<uint32_t>(i) * 0x010101u);
    }
    out->insert(out->end(), file, file + dataOffset);
    return true;
}

// Appends the rows bottom-up: makeRow(y, scratch) gives image row y as rowBytes file bytes,
// written into scratch (whose padding stays zero) or found elsewhere. The room was reserved.
template <class MakeRow>
void FillRows(std::vector<uint8_t>* out, int height, size_t rowBytes, TProgressFunc progress,
              MakeRow makeRow) {
    // One scratch row serves the whole picture, so a makeRow that uses it must overwrite all its
    // pixel bytes each time and leave the padding alone.
    std::vector<uint8_t> scratch(rowBytes, 0);
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = makeRow(height - 1 - r, scratch.data());
        out->insert(out->end(), row, row + rowBytes);
        ReportProgress(progress, r, height);
    }
}

// A tiled mask's rows through convert(tile row bytes, file row).
template <class T, class Convert>
ECodecStatus EncodeTiled(const CImageTile<T, 128>& image, int bitsPerPixel, int dpi,
                         std::vector<uint8_t>* out, TProgressFunc progress, Convert convert) {
    // Remembered so that the headers BeginFile appends can be cut off again when the row buffer
    // below cannot be had. A null out is let through here because BeginFile refuses it.
    const size_t before = out ? out->size() : 0;
    ECodecStatus status;
    if (!BeginFile(image.width, image.height, bitsPerPixel, dpi, out, status)) return status;
    std::vector<uint8_t> span;
    try {
        // Room for whole tile columns, which can be wider than the picture when its width does not
        // end on a tile edge.
        span.resize(static_cast<size_t>(image.columns) * CImageTile<T, 128>::kTileRowElems);
    } catch (const std::bad_alloc&) {
        out->resize(before);
        return ECodecStatus::kOutOfMemory;
    }
    const size_t rowBytes = RowBytes(image.width, bitsPerPixel);
    FillRows(out, image.height, rowBytes, progress, [&](int y, uint8_t* row) {
        convert(image.GetSpan(span.data(), 0, y, image.width), row);
        return row;
    });
    return ECodecStatus::kOk;
}

// A lookup table built on the first call. The masks keep the leftmost pixel in the lowest bit, the
// file wants it in the highest, and ink must become index 0. A byte 0x01, ink in the leftmost
// pixel only, reverses to 0x80 and inverts to 0x7F: one black pixel, then seven white.
const uint8_t* ReversedInvertedBytes() {
    static const struct TTable {
        uint8_t v[256];
        TTable() {
            for (int i = 0; i < 256; ++i) {
                uint8_t b = static_cast<uint8_t>(i);
                ReverseBitOrder(b);
                v[i] = static_cast<uint8_t>(~b);
            }
        }
    } table;
    return table.v;
}

bool SaveBytes(const std::vector<uint8_t>& bytes, const std::wstring& path) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// The dump writers are held as plain function pointers, which carry no default arguments, so these
// wrappers supply the call without a progress function.
bool WriteDump1(const CImageTile<CImage1, 128>& image, const std::wstring& path, int dpi) {
    return SaveBMP1(image, path, dpi);
}
bool WriteDump8(const CImageTile<CImage8, 128>& image, const std::wstring& path, int dpi) {
    return SaveBMP8(image, path, dpi);
}
bool WriteDump32(const CImage32& image, const std::wstring& path, int dpi) {
    return SaveBMP32(image, path, dpi);
}

}  // namespace

int64_t BmpFileBytes(int width, int height, int bitsPerPixel) {
    if (width < 1 || height < 1) return -1;
    if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return -1;
    const int64_t rowBytes = static_cast<int64_t>(RowBytes(width, bitsPerPixel));
    // A 5 by 2 picture at 8 bits has rows of 8 bytes: 14 + 40 + 1024 + 16 = 1094.
    return kFileHeaderBytes + kInfoHeaderBytes + 4 * PaletteEntries(bitsPerPixel) +
           rowBytes * height;
}

ECodecStatus EncodeBMP1(const CImageTile<CImage1, 128>& image, int dpi, std::vector<uint8_t>* out,
                        TProgressFunc progress) {
    const uint8_t* table = ReversedInvertedBytes();
    const int width = image.width;
    // Bytes of a row that hold pixels. Width 10 uses 2 of the 4 bytes in a file row; the other 2
    // are padding and stay zero.
    const size_t used = (static_cast<size_t>(width) + 7) / 8;
    // Pixels past the width read as no ink, so they come out white.
    const uint8_t lastMask = width % 8 == 0 ? 0xFF : static_cast<uint8_t>((1u << (width % 8)) - 1);
    return EncodeTiled(image, 1, dpi, out, progress, [&](const uint8_t* src, uint8_t* row) {
        for (size_t i = 0; i + 1 < used; ++i) row[i] = table[src[i]];
        // BeginFile has refused widths below 1 before a row is converted, so used is at least 1
        // and the index cannot wrap.
        row[used - 1] = table[src[used - 1] & lastMask];
    });
}

ECodecStatus EncodeBMP8(const CImageTile<CImage8, 128>& image, int dpi, std::vector<uint8_t>* out,
                        TProgressFunc progress) {
    const int width = image.width;
    return EncodeTiled(image, 8, dpi, out, progress, [&](const uint8_t* src, uint8_t* row) {
        // Density 0 becomes index 255, white, and full density 255 becomes index 0, black.
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(255 - src[x]);
    });
}

ECodecStatus EncodeBMP24(const CImage32& image, int dpi, std::vector<uint8_t>* out,
                         TProgressFunc progress) {
    // Tested before BeginFile, so nothing has been appended to out when an empty picture is
    // refused.
    if (!image.HasPixels()) return ECodecStatus::kUnsupported;
    ECodecStatus status;
    if (!BeginFile(image.Width(), image.Height(), 24, dpi, out, status)) return status;
    const int width = image.Width();
    const size_t rowBytes = RowBytes(width, 24);
    FillRows(out, image.Height(), rowBytes, progress, [&](int y, uint8_t* row) {
        const uint32_t* src = image.RowPtr(y);
        uint8_t* dst = row;
        for (int x = 0; x < width; ++x, dst += 3) {
            // Taking the low byte first gives the file's order: 0xFF102030 is written as 30 20 10.
            const uint32_t p = src[x];
            dst[0] = uint8_t(p);
            dst[1] = uint8_t(p >> 8);
            dst[2] = uint8_t(p >> 16);
        }
        return row;
    });
    return ECodecStatus::kOk;
}

ECodecStatus EncodeBMP32(const CImage32& image, int dpi, std::vector<uint8_t>* out,
                         TProgressFunc progress) {
    if (!image.HasPixels()) return ECodecStatus::kUnsupported;
    ECodecStatus status;
    if (!BeginFile(image.Width(), image.Height(), 32, dpi, out, status)) return status;
    // Four bytes a pixel always fill whole words, so this equals what RowBytes counted for the
    // file size and no padding is needed. The rows are therefore appended straight from the image,
    // leaving the scratch row unused.
    const size_t rowBytes = static_cast<size_t>(image.Width()) * 4;
    // 0xAARRGGBB words are blue, green, red, alpha in the memory of a little-endian machine: the
    // rows go in as they are.
    FillRows(out, image.Height(), rowBytes, progress,
             [&](int y, uint8_t*) { return reinterpret_cast<const uint8_t*>(image.RowPtr(y)); });
    return ECodecStatus::kOk;
}

bool SaveBMP1(const CImageTile<CImage1, 128>& image, const std::wstring& path, int dpi,
              TProgressFunc progress) {
    std::vector<uint8_t> bytes;
    // A failed encoding stops here before path is touched; the reason in the status is reduced to
    // false.
    return EncodeBMP1(image, dpi, &bytes, progress) == ECodecStatus::kOk && SaveBytes(bytes, path);
}

bool SaveBMP8(const CImageTile<CImage8, 128>& image, const std::wstring& path, int dpi,
              TProgressFunc progress) {
    std::vector<uint8_t> bytes;
    return EncodeBMP8(image, dpi, &bytes, progress) == ECodecStatus::kOk && SaveBytes(bytes, path);
}

bool SaveBMP24(const CImage32& image, const std::wstring& path, int dpi, TProgressFunc progress) {
    std::vector<uint8_t> bytes;
    return EncodeBMP24(image, dpi, &bytes, progress) == ECodecStatus::kOk && SaveBytes(bytes, path);
}

bool SaveBMP32(const CImage32& image, const std::wstring& path, int dpi, TProgressFunc progress) {
    std::vector<uint8_t> bytes;
    return EncodeBMP32(image, dpi, &bytes, progress) == ECodecStatus::kOk && SaveBytes(bytes, path);
}

void InstallBmpDumpWriters() {
    TDumpBmpWriters writers;
    writers.save1 = WriteDump1;
    writers.save8 = WriteDump8;
    writers.save32 = WriteDump32;
    SetDumpBmpWriters(writers);
}

}  // namespace neet
