#include "formats/bmp/bmp_codec.h"

#include "formats/bmp/bmp_writer.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffBitmap(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "BM", 2);
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Where Qt's reader cannot seek to the pixels or reads fewer rows than there are, it still
// reports success with whatever its buffer held, so the pixels must lie in the file before it is
// asked: the data offset inside the file, and for uncompressed rows every row present with its
// padding, which Qt's reader reads whole.
bool PixelsLieInFile(const uint8_t* data, size_t size) {
    if (size < 18) return false;
    const uint64_t offset = Le32(data + 10);
    if (offset >= size) return false;
    const uint32_t header = Le32(data + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    if (header == 12 && size >= 26) {
        width = Le16(data + 18);
        height = Le16(data + 20);
        bits = Le16(data + 24);
    } else if (header >= 40 && size >= 34) {
        width = int32_t(Le32(data + 18));
        height = int32_t(Le32(data + 22));
        bits = Le16(data + 28);
        compression = Le32(data + 30);
    } else {
        return true;  // a header Qt judges itself
    }
    // Run-length and embedded JPEG or PNG data have no fixed length; 0, 3 and 6 are plain rows.
    const bool plainRows = compression == 0 || compression == 3 || compression == 6;
    if (!plainRows || width <= 0 || height == 0 || bits == 0 || bits > 32) return true;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    const uint64_t rowBits = uint64_t(width) * bits;
    const uint64_t needed = (rowBits + 31) / 32 * 4 * rows;
    return needed <= size - offset;
}

ECodecStatus ReadBitmap(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (out) *out = TDecodedPicture();
    if (!out || !data || !SniffBitmap(data, size)) return ECodecStatus::kUnsupported;
    if (!PixelsLieInFile(data, size)) return ECodecStatus::kCorrupt;
    return ReadPictureWithQt(data, size, out);
}

ECodecStatus WriteBitmap(const CImage32& image, const TEncodeOptions& options,
                         std::vector<uint8_t>* out) {
    return options.keepAlpha ? EncodeBMP32(image, options.dpi, out)
                             : EncodeBMP24(image, options.dpi, out);
}

}  // namespace

TCodec MakeBmpCodec() {
    return MakeCodec("BMP", {"bmp"}, SniffBitmap, ReadBitmap, WriteBitmap);
}

}  // namespace neet
