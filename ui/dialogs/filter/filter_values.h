// The value mappings of the small filter dialogs: signed value labels, the blur and unsharp-mask
// radius scales with their labels and first positions, and the noise strength as an amount.
#pragma once

#include <QString>

#include "base/numeric/slider_scale.h"

// "+25" for 25; "0" and "-25" carry no prefix.
QString signedValueText(int value);

// The radius sliders run 0..200 through piecewise-linear scales.
constexpr int kRadiusSliderMax = 200;
neet::CSliderScale gaussRadiusScale();
neet::CSliderScale unsharpRadiusScale();
double radiusAt(const neet::CSliderScale& scale, int position);
// The position showing a radius, truncated toward zero (the first opening's start).
int radiusPosition(const neet::CSliderScale& scale, double radius);
// Two decimals below 10, the integer part (truncated) from 10 on.
QString radiusText(double radius);

// The noise slider's 1..255 as the filter's amount in (0, 1].
double noiseAmount(int strength);
