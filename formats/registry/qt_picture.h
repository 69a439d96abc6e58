// Pictures read through Qt's image readers (plain PNG, JPEG, BMP, GIF), with the size checked
// before a pixel is decoded, and the JPEG of a file's thumbnail written by Qt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/registry/codec_registry.h"

namespace neet {

// The first image of the bytes, as one 32-bit frame with its dpi and embedded ICC profile.
// kTooLarge, before decoding, when the header's size is past PictureFitsBytes at the depth the
// reader announces (GIF and JPEG count as 1 bit a pixel: their codes can stand for long runs);
// kUnsupported when no Qt reader takes the bytes; kCorrupt when the reader fails.
ECodecStatus ReadPictureWithQt(const uint8_t* data, size_t size, TDecodedPicture* out);

// The picture as an opaque JPEG of Qt's default quality, in a malloc'd block the caller frees (a
// thumbnail resource's writer). False, data null, when it cannot be made.
bool EncodeThumbnailJpeg(const CImage32& image, uint8_t** data, int64_t* size);

}  // namespace neet
