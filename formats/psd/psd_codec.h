// The PSD entry of the codec table.
#pragma once

#include "formats/registry/codec_registry.h"

namespace neet {

// "PSD": found by "8BPS" and opened as a document by the window (layers and all); its read gives
// the merged picture, for drops and imports that want one image.
TCodec MakePsdCodec();

}  // namespace neet
