// The TIFF entry of the codec table: read only, through the program's own reader.
#pragma once

#include "formats/registry/codec_registry.h"

namespace neet {

// "TIFF": both byte orders are recognised ("II*\0" and "MM\0*"), so that a big-endian file is
// refused with kUnsupported rather than left unrecognised; only what DecodeTIFF takes is read,
// as one opaque 32-bit frame (bilevel and grey as black on white) with the file's dpi.
TCodec MakeTiffCodec();

}  // namespace neet
