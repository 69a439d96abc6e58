// PSD's entry in the codec table: files are recognised by "8BPS" and open as documents; a plain
// picture is written as a flat RGB or RGBA file.
#pragma once

#include "formats/registry/codec_registry.h"

namespace neet {

TCodec MakePsdCodec();

// The picture as a flat 8-bit RGB file (RGBA with options.keepAlpha), PackBits rows, with the
// resolution when options.dpi is above 0. kTooLarge past kPsdMaxSide.
ECodecStatus EncodeFlatPSD(const CImage32& image, const TEncodeOptions& options,
                           std::vector<uint8_t>* out);

}  // namespace neet
