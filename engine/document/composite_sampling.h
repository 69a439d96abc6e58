// The per-pixel layer blend the scaled preview uses, by blend-mode id.
#pragma once

namespace neet {

struct TPixel32;

// Blends source into destination with the straight-alpha kernel of blend mode `mode` (1 normal
// .. 24 hard mix) at strength 0..255 (clamped). "Through" and unknown ids leave it unchanged.
void BlendLayerPixel32(int mode, TPixel32& destination, const TPixel32& source, int strength);

}  // namespace neet
