// The GIF entry of the codec table: read through Qt (the first frame), written by our encoder.
#pragma once

#include "formats/registry/codec_registry.h"

namespace neet {

// Recognises "GIF87a" and "GIF89a"; writes one frame, transparent below alpha 128 when asked.
TCodec MakeGifCodec();

}  // namespace neet
