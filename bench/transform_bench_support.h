// What the transform benchmarks share: the varied opaque source pixel, the table of mean times
// printed as ratios after the runs, and pixman set up to draw through a turn and scale about
// given centres or through a view's own mapping (the view redraw anchor).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "canvas/view/view.h"

#if BRELVANE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace transform_bench {

// Opaque and varied, so that few bilinear taps are equal.
inline uint32_t SourcePixel(int x, int y) {
    const uint32_t r = uint32_t(x * 3 + (y >> 2)) & 255, g = uint32_t(y * 5 + (x >> 3)) & 255;
    const uint32_t b = uint32_t((x ^ y) * 7) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Mean milliseconds by name, filled by the runs.
inline std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

#if BRELVANE_HAVE_PIXMAN
// Bilinear sampling, and nothing read outside the source.
inline void SampleBilinearInside(pixman_image_t* source) {
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
}

// The turn and scale of the rotators and sprite kernels as pixman's transform: destination pixel
// p reads source pixel origin + R(angle) (p - centre) / scale.
inline pixman_transform_t RotationTransform(double angle, double scale, double centreX,
                                            double centreY, double originX, double originY) {
    const double c = std::cos(angle) / scale, s = std::sin(angle) / scale;
    pixman_f_transform ft;
    ft.m[0][0] = c;
    ft.m[0][1] = -s;
    ft.m[0][2] = originX - (c * centreX - s * centreY);
    ft.m[1][0] = s;
    ft.m[1][1] = c;
    ft.m[1][2] = originY - (s * centreX + c * centreY);
    ft.m[2][0] = 0;
    ft.m[2][1] = 0;
    ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    return t;
}

// Gives source that turn and scale and a bilinear filter.
inline void MapRotated(pixman_image_t* source, double angle, double scale, double centreX,
                       double centreY, double originX, double originY) {
    const pixman_transform_t t =
        RotationTransform(angle, scale, centreX, centreY, originX, originY);
    pixman_image_set_transform(source, &t);
    SampleBilinearInside(source);
}

// Gives source the view's mapping from view to document pixels and a bilinear filter.
inline void MapThroughView(pixman_image_t* source, neet::CMangaView& view) {
    double ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
    view.ScreenToDocument(0, 0, ox, oy);
    view.ScreenToDocument(1, 0, ux, uy);
    view.ScreenToDocument(0, 1, vx, vy);
    pixman_f_transform ft;
    ft.m[0][0] = ux - ox;
    ft.m[0][1] = vx - ox;
    ft.m[0][2] = ox;
    ft.m[1][0] = uy - oy;
    ft.m[1][1] = vy - oy;
    ft.m[1][2] = oy;
    ft.m[2][0] = 0;
    ft.m[2][1] = 0;
    ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(source, &t);
    SampleBilinearInside(source);
}
#endif

}  // namespace transform_bench
