// Look-up tables that map every 8-bit or 16-bit channel value to a new one, shared by the filters
// and by the brush texture preparation.
#pragma once

#include <cstdint>

namespace neet {

// Brightness and contrast, each -100..100: contrast c scales the distance from the middle by
// (c + 100) / 100 below 0 and by c / 100 x 3 + 1 above, then the brightness is added (times 256
// for the 16-bit table); entries are clamped to the channel range. A contrast outside -100..100
// is held to it, so that no table turns the values round.
void MakeBrightnessContrastTable8(int brightness, int contrast, uint8_t table[256]);
void MakeBrightnessContrastTable16(int brightness, int contrast, uint16_t table[65536]);

}  // namespace neet
