// The value mappings of the lens-blur and motion-blur dialogs: the lens radius scale, its
// brightness label, the radius the progressive preview renders at the view's level, and the
// motion blur's distances on the canvas preview and on the dialog's thumbnail.
#pragma once

#include <QString>

#include "base/numeric/slider_scale.h"

// The lens radius slider runs 0..200 through 1, 10, 50, 100 and 300.
neet::CSliderScale lensRadiusScale();
// The brightness slider's 200..400 as the blur's exponent 2..4, and its label ("2.00").
double lensBrightness(int slider);
QString lensBrightnessText(int slider);
// The whole radius a run renders: rounded half away from zero, times the preview level's scale
// (1, 1/2, 1/4 ...) first where that is below 1.
int lensRenderRadius(double radius, double scale);

// The motion blur slider's range and its first value.
constexpr int kMotionDistanceMin = 3;
constexpr int kMotionDistanceMax = 300;
constexpr int kMotionDistanceStart = 10;
// The canvas preview's distance at the level's scale, truncated, at least 1.
int motionPreviewDistance(int distance, double scale);
// The thumbnail's distance: the distance scaled by thumbnail width over layer width, truncated,
// at least 1 (and 1 for a layer without width).
int motionThumbnailDistance(int distance, int thumbnailWidth, int layerWidth);
