/*
 * Picks each colour from a dark and light pair at the moment of the call, so a theme change shows
 * at the next repaint.
 */
#include "base/system/theme_colors.h"

#include "base/system/ui_scale.h"

namespace neet {

namespace {

// The dark value comes first; swapped arguments would still compile.
uint32_t Pick(uint32_t dark, uint32_t light) {
    return IsDarkTheme() ? dark : light;
}

}  // namespace

uint32_t UiBackColor() {
    return Pick(0xFF202020u, 0xFFFFFFFFu);
}
uint32_t UiLineColor() {
    return Pick(0xFFC0C0C0u, 0xFF000000u);
}
uint32_t UiPreviewBackColor() {
    return Pick(0xFF505050u, 0xFFFFFFFFu);
}
uint32_t UiPreviewSizeColor() {
    return Pick(0xFFA0A0A0u, 0xFF808080u);
}
uint32_t UiPreviewMinSizeColor() {
    return Pick(0xFF707070u, 0xFF000000u);
}
uint32_t UiDeskColor() {
    return Pick(0xFF383838u, 0xFF707070u);
}
uint32_t UiCheckerColor1() {
    return Pick(0xFF585858u, 0xFFFFFFFFu);
}
uint32_t UiCheckerColor2() {
    return Pick(0xFF404040u, 0xFFE8E8E8u);
}
// Gives 8 below scale 2.0 and 16 from there up to the 3.0 limit.
int UiCheckerCell() {
    return ScaleUIStep(8);
}

}  // namespace neet
