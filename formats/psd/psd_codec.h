// The PSD entry of the codec table.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/registry/codec_registry.h"

namespace neet {

// "PSD": found by "8BPS" and opened as a document by the window (layers and all); its read gives
// the merged picture, for drops and imports that want one image, and its write a flat picture.
TCodec MakePsdCodec();

// The picture as a flat 8-bit RGB file (RGBA with options.keepAlpha), PackBits rows, with the
// resolution when options.dpi is above 0. kTooLarge past kPsdMaxSide.
ECodecStatus EncodeFlatPSD(const CImage32& image, const TEncodeOptions& options,
                           std::vector<uint8_t>* out);

}  // namespace neet
