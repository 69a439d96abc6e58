/*
 * Recognises a TIFF by its first four bytes and, on reading, has DecodeTIFFAs32 turn the data into
 * one 32-bit image, which becomes the only frame of the picture handed back.
 */
#include "formats/tiff/tiff_codec.h"

#include <cstring>
#include <memory>

#include "formats/tiff/tiff_reader.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffTiff(const uint8_t* head, size_t size) {
    // The size test comes first so that memcmp never runs past a shorter head.
    return size >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0);
}

ECodecStatus ReadTiffPicture(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    auto image = std::make_unique<CImage32>();
    int dpi = 0;
    int kind = 0;
    const ECodecStatus status = DecodeTIFFAs32(data, size, *image, dpi, kind);
    // On failure *out stays the empty picture assigned above.
    if (status != ECodecStatus::kOk) return status;
    TDecodedPicture picture;
    picture.dpi = dpi;
    picture.frames.resize(1);
    picture.frames[0].image = std::move(image);
    *out = std::move(picture);
    return ECodecStatus::kOk;
}

}  // namespace

TCodec MakeTiffCodec() {
    return MakeCodec("TIFF", {"tif", "tiff"}, SniffTiff, ReadTiffPicture, nullptr);
}

}  // namespace neet
