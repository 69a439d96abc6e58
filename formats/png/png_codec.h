// The PNG entry of the codec table: animations through the program's own reader, still pictures
// through Qt's after a check of their chunks, and every PNG written by the program's own writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/registry/codec_registry.h"

namespace neet {

TCodec MakePngCodec();

// The chunk walk a still PNG passes before Qt decodes it: the signature, a valid IHDR first,
// every length inside the bytes, the CRCs of the critical chunks, PLTE for palette pictures, one
// run of IDAT and an IEND. kTooLarge for sizes past the document limit or the bytes present.
ECodecStatus CheckPNGChunks(const uint8_t* data, size_t size);

}  // namespace neet
