// The stroke colour record: its preview constructor and its colours and opacity per target depth.
// Grey, mask and 1-bit layers store ink, so their values grow as the colour darkens.
#include <cmath>

#include "base/numeric/pixel_value.h"
#include "brush/engine/brush_engine.h"
#include "brush/model/brush_info.h"

namespace neet {

namespace {

uint8_t Ink8(uint32_t colour) {
    return uint8_t(255 - GetLuminance32(colour));
}

bool Ink1(uint32_t colour) {
    return GetLuminance32(colour) < 128;
}

// Opacity on a scale of full; a broken or out-of-range opacity is held to 0..full.
int32_t ScaledOpacity(double opacity, int32_t full) {
    if (!(opacity > 0.0)) return 0;
    if (opacity >= 1.0) return full;
    return int32_t(opacity * full);
}

}  // namespace

TStrokeSettings::TStrokeSettings(const CBrushInfo& brush)
    : baseSize(brush.GetSize()), opacity(brush.alpha) {}

bool TStrokeSettings::GetFore1() const {
    return Ink1(foreground);
}

uint8_t TStrokeSettings::GetFore8() const {
    return Ink8(foreground);
}

uint16_t TStrokeSettings::GetFore16() const {
    return Widen8To16(Ink8(foreground));
}

bool TStrokeSettings::GetBack1() const {
    return Ink1(background);
}

uint8_t TStrokeSettings::GetBack8() const {
    return Ink8(background);
}

uint16_t TStrokeSettings::GetBack16() const {
    return Widen8To16(Ink8(background));
}

uint64_t TStrokeSettings::GetBack64() const {
    return ToPixel64(background);
}

int32_t TStrokeSettings::GetOpacity8() const {
    return ScaledOpacity(opacity, 255);
}

int32_t TStrokeSettings::GetOpacity16() const {
    return ScaledOpacity(opacity, 65535);
}

uint64_t ToPixel64(uint32_t colour) {
    return Pixel32To64(colour);
}

}  // namespace neet
