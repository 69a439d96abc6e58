// The round handle's two discs, shared by the handles and the debug point markers.
#pragma once

#include <cstdint>

namespace neet {

class CImage32;

// An outer disc of the diameter centred on (x, y) and an inner one of 0.6 of it, anti-aliased.
void FillHandleDisc(CImage32& target, int x, int y, double diameter, uint32_t outer,
                    uint32_t inner);

}  // namespace neet
