/*
 * Turns slider positions and blur sizes into the numbers the blurs and their previews use, without
 * keeping any state.
 */
#include "ui/dialogs/filter/blur_values.h"

#include <algorithm>
#include <cmath>

neet::CSliderScale lensRadiusScale() {
    neet::CSliderScale scale;
    scale.Add(0, 1);
    scale.Add(0.4, 10);
    scale.Add(0.6, 50);
    scale.Add(0.85, 100);
    scale.Add(1, 300);
    return scale;
}

double lensBrightness(int slider) {
    return slider / 100.0;
}

QString lensBrightnessText(int slider) {
    return QString::number(lensBrightness(slider), 'f', 2);
}

int lensRenderRadius(double radius, double scale) {
    // NaN, infinity and non-positive radii mean no blur; lround must not see the first two.
    if (!std::isfinite(radius) || radius <= 0) return 0;
    // Radius 25 at scale 0.5 is 12.5, which rounds to 13.
    return int(std::lround(scale < 1.0 ? radius * scale : radius));
}

int motionPreviewDistance(int distance, double scale) {
    return std::max(1, int(distance * scale));
}

int motionThumbnailDistance(int distance, int thumbnailWidth, int layerWidth) {
    if (layerWidth <= 0) return 1;
    // Distance 30 on a 1000 wide layer with a 150 wide thumbnail gives 4.5, truncated to 4.
    return std::max(1, int(double(thumbnailWidth) / layerWidth * distance));
}
