/*
 * Each indicator is drawn whole from a time in milliseconds and keeps no state between calls, so
 * it can be redrawn at any rate. Both wrap the time into their period, derive a size or an opacity
 * from it and lay centred anti-aliased discs through fillDisc; an image without pixels is left
 * alone.
 */
#include "ui/canvas/activity_indicators.h"

#include <algorithm>
#include <cmath>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/spans/paint_init.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void fillDisc(neet::CImage32& image, uint32_t colour, int opacity, double radius) {
    neet::TCircleFillOption style;
    style.colour = colour;
    style.opacity = uint8_t(std::clamp(opacity, 0, 255));
    neet::TCircle circle;
    circle.x = image.width / 2.0;
    circle.y = image.height / 2.0;
    circle.r = radius;
    neet::FillCircleAA(style, image, circle);
}

}  // namespace

void drawBusySpinner(neet::CImage32& image, int64_t timeMs) {
    if (!image.HasPixels()) return;
    neet::Fill(image, 0u);
    const double x = double(std::max<int64_t>(timeMs, 0) % 800) / 800.0;
    // At 200 ms x is 0.25, so the coverage is 191 and the radius 0.12 of the width; the coverage
    // both whitens the grey and sets the disc's opacity.
    const int coverage = int((1.0 - x) * 255.0);
    neet::TPixel32 colour = neet::TPixel32::FromWord(0xff606060u);
    neet::BlendNormal32(colour, neet::TPixel32::FromWord(0xffffffffu), uint8_t(coverage));
    fillDisc(image, colour.ToWord(), coverage, image.width * 0.48 * x);
}

void drawRecordingIndicator(neet::CImage32& image, int64_t timeMs) {
    if (!image.HasPixels()) return;
    neet::Fill(image, 0u);
    const int64_t t = std::max<int64_t>(timeMs, 0) % 5000;
    double b = 1.0;
    if (t >= 4500) b = 0.5 + 0.5 * std::cos(double(t - 4500) / 500.0 * 2.0 * kPi);
    // The discs are stacked on an image of their own, so the mark fades as one picture; b reaches
    // 0 at 4750 ms.
    neet::CImage32 mark;
    if (!mark.Resize(image.width, image.height)) return;
    neet::Fill(mark, 0u);
    fillDisc(mark, 0xff808080u, 255, image.width * 0.5);
    fillDisc(mark, 0xff000000u, 255, image.width * 0.45);
    fillDisc(mark, 0xffe00000u, 255, image.width * 0.35);
    neet::TPaintContext32 context;
    neet::InitPaintContext32(context, neet::kOpNormal);
    context.opacity = uint8_t(std::clamp(int(b * 255.0), 0, 255));
    neet::PasteWith(image, context, 0, 0, mark);
}
