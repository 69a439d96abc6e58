// Colours that follow the light or dark interface theme, for the previews, thumbnails and the
// surround of the canvas (0xAARRGGBB, always opaque). They keep nothing: each call reads the
// dark-theme flag of ui_scale.h.
#pragma once

#include <cstdint>

namespace neet {

uint32_t UiBackColor();            // path-shape thumbnails and previews; dark brush previews
uint32_t UiLineColor();            // the shapes in those thumbnails; dark brush preview strokes
uint32_t UiPreviewBackColor();     // the brush size preview
uint32_t UiPreviewSizeColor();     // its disc of the brush size
uint32_t UiPreviewMinSizeColor();  // its disc of the minimum size
uint32_t UiDeskColor();            // around the document in the canvas views
uint32_t UiCheckerColor1();        // checkerboard behind transparent previews
uint32_t UiCheckerColor2();
// Cell of that checkerboard: 8 interface pixels, doubled at each scale step.
int UiCheckerCell();

}  // namespace neet
