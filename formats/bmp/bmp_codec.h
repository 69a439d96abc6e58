// The BMP entry of the codec table: read through Qt, written by the program's own writers.
#pragma once

#include "formats/registry/codec_registry.h"

namespace neet {

// "BMP": files starting "BM" read by ReadPictureWithQt; written 32-bit when the options keep
// alpha, else 24-bit opaque, at the options' dpi.
TCodec MakeBmpCodec();

}  // namespace neet
