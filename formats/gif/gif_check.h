// The structure of a GIF file that reading its first frame relies on, checked before the bytes
// reach Qt's reader, which shows damaged frames (missing pixels, impossible code sizes) as if
// they were whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/registry/codec_registry.h"

namespace neet {

// kOk when the bytes hold a header, a logical screen, every block up to the first image and that
// image's whole pixel data: its LZW codes are valid and give at least width x height pixels.
// What follows the first frame is not looked at. kCorrupt for anything missing or invalid
// (including an LZW minimum code size of 0 or of 12 and more, whose codes cannot fit GIF's
// 12-bit limit), kTooLarge for a first frame larger than PictureFitsBytes lets the bytes describe,
// kUnsupported when the bytes are not a GIF.
ECodecStatus CheckGifFirstFrame(const uint8_t* data, size_t size);

}  // namespace neet
