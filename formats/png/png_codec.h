// The PNG entry of the codec table: every PNG, still or animated, read and written by the
// program's own codec.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/registry/codec_registry.h"

namespace neet {

TCodec MakePngCodec();

}  // namespace neet
