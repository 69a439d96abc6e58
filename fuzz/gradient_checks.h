// What the gradient harnesses share: whether a gradient's numbers survive the six significant
// digits its XML keeps, and the gradient map of a gradient read from outside.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "filters/kernels/monochrome.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/gradient.h"
#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace gradient_checks {

// No overflow when rounded, no subnormals.
inline bool Printable(const std::vector<neet::TGradientStop>& stops) {
    for (const neet::TGradientStop& s : stops)
        for (double v : {s.position, s.alpha})
            if (!(v == 0.0 || (std::fabs(v) > 1e-300 && std::fabs(v) < 1e300))) return false;
    return true;
}

inline bool Printable(const neet::CGradient& g) {
    return Printable(g.stops) && Printable(g.savedStops);
}

// Black, white, a grey and a colour: luminances 0, 255 and two between.
constexpr uint32_t kMapColours[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFF3070B0u};

// Any gradient a file gives is one the gradient map may be handed: both tables hold every
// entry, and an opaque pixel takes its table entry whole while a transparent one stays.
inline void CheckGradientMap(const neet::CGradient& g, uint32_t foreground, uint32_t background,
                             const uint32_t (&colours)[4]) {
    using namespace neet;
    TGradientTable32 t32;
    TGradientTable64 t64;
    g.MakeTable32(t32, foreground, background);
    g.MakeTable64(t64, foreground, background);
    FUZZ_CHECK(t32.table.size() == size_t(CGradient::kTableSize));
    FUZZ_CHECK(t64.table.size() == size_t(CGradient::kTableSize));
    CImageTile32 image32(5, 1);
    CImageTile64 image64(5, 1);
    for (int x = 0; x < 4; ++x) {
        const uint32_t c = colours[x] | 0xFF000000u;
        image32.SetPixel(x, 0, c);
        uint64_t wide = 0;
        for (int s = 0; s < 4; ++s) wide |= uint64_t((c >> (8 * s)) & 0xFFu) * 257u << (16 * s);
        image64.SetPixel(x, 0, wide);
    }
    image32.SetPixel(4, 0, colours[0] & 0x00FFFFFFu);
    image64.SetPixel(4, 0, uint64_t(colours[0] & 0x00FFFFFFu));
    CImageFilter job;
    job.SetTargetSized(5, 1, nullptr);
    CImageTile32 before32(5, 1);
    before32.CopyFrom(image32);
    CImageTile64 before64(5, 1);
    before64.CopyFrom(image64);
    FUZZ_CHECK(GradientMap32(job, image32, t32.table));
    FUZZ_CHECK(GradientMap64(job, image64, t64.table));
    for (int x = 0; x < 4; ++x) {
        FUZZ_CHECK(image32.GetPixel(x, 0) ==
                   t32.table[size_t(GetLuminance32(before32.GetPixel(x, 0))) * 257]);
        FUZZ_CHECK(image64.GetPixel(x, 0) ==
                   t64.table[size_t(GetLuminance64(before64.GetPixel(x, 0)))]);
    }
    FUZZ_CHECK(image32.GetPixel(4, 0) == before32.GetPixel(4, 0));
    FUZZ_CHECK(image64.GetPixel(4, 0) == before64.GetPixel(4, 0));
}

}  // namespace gradient_checks
