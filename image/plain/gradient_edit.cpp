/*
 * Edits a gradient's stop list in place and builds the ready-made gradients from literal stops.
 * The edits touch g.stops alone, so the saved stops stay as they were. Build is the common path of
 * the presets: it resets a gradient, lets a callable append stops in ascending position, then pins
 * the ends. TwoColours, BarberPole and Stripes are parameterised callers of it, while the two
 * spectra call it directly. MakeDefaultGradientList gathers the results under their display names.
 */
#include "image/plain/gradient_edit.h"

#include <algorithm>
#include <vector>

namespace neet {

namespace {

using S = TGradientStop;

// Foreground and background stops carry no fixed colour, so they take the caller's; any other type
// falls through to the stop's own colour. The stop's alpha is not applied here and has to be
// carried separately.
uint32_t Resolve(const TGradientStop& s, uint32_t foreground, uint32_t background) {
    if (s.colourType == S::kForeground) return foreground;
    if (s.colourType == S::kBackground) return background;
    return s.colour;
}

// The gradient with its stops appended by add, ends pinned, revert point set.
template <class Add>
CGradient Build(const std::wstring& name, int32_t spread, Add&& add) {
    CGradient g;
    g.Reset(name, 0, spread);
    add(g);
    // Has to follow add, because it works on the stops just appended.
    g.NormalizeEnds(g.stops, true);
    return g;
}

// The given type goes at 0 and the opposite one at 1, both at full alpha. A stop's curve governs
// the segment after it, so only the first curve shows; the last stop carries the same one so that
// the ramp keeps its curve once InvertGradient makes that stop the first.
CGradient TwoColours(const std::wstring& name, int32_t first, int32_t curve) {
    const int32_t second = first == S::kForeground ? S::kBackground : S::kForeground;
    return Build(name, 0, [&](CGradient& g) {
        g.AddStop(first, 1.0, curve, 0.0);
        g.AddStop(second, 1.0, curve, 1.0);
    });
}

// Four flat quarters of red, white, blue and white. Spread 1 is repeat, and the closing stop at
// 1.0 has the same red that starts the next period, so no other colour shows at the joint.
// whiteAlpha affects just the two white quarters: 0 leaves gaps between red and blue.
CGradient BarberPole(const std::wstring& name, double whiteAlpha) {
    return Build(name, 1, [&](CGradient& g) {
        g.AddSpecStop(0xFFE00000u, 1.0, S::kFlat, 0.0);
        g.AddSpecStop(0xFFFFFFFFu, whiteAlpha, S::kFlat, 0.25);
        g.AddSpecStop(0xFF0000E0u, 1.0, S::kFlat, 0.5);
        g.AddSpecStop(0xFFFFFFFFu, whiteAlpha, S::kFlat, 0.75);
        g.AddSpecStop(0xFFE00000u, 1.0, S::kFlat, 1.0);
    });
}

// Foreground stripes with the background (clear false) or with transparency between them.
CGradient Stripes(const std::wstring& name, double split, bool clear) {
    return Build(name, 1, [&](CGradient& g) {
        g.AddStop(S::kForeground, 1.0, S::kFlat, 0.0);
        // The clear stripe is foreground at alpha 0, so the two kinds of stripe differ in alpha
        // alone and the background colour plays no part.
        if (clear)
            g.AddStop(S::kForeground, 0.0, S::kFlat, split);
        else
            g.AddStop(S::kBackground, 1.0, S::kFlat, split);
        g.AddStop(S::kForeground, 1.0, S::kFlat, 1.0);
    });
}

}  // namespace

// The own colour is compared even for foreground and background stops, which do not draw it, so
// two stops that look alike can still be unequal.
bool operator==(const TGradientStop& a, const TGradientStop& b) {
    return a.position == b.position && a.colourType == b.colourType && a.colour == b.colour &&
           a.alpha == b.alpha && a.interpolation == b.interpolation;
}

// Covers the saved half as well as the current one: gradients that draw alike but would revert to
// different states count as different. The stop lists compare element by element in order, through
// the operator above.
bool SameGradient(const CGradient& a, const CGradient& b) {
    return a.name == b.name && a.type == b.type && a.spread == b.spread &&
           a.antiAlias == b.antiAlias && a.hue == b.hue && a.repeat == b.repeat &&
           a.savedName == b.savedName && a.savedType == b.savedType &&
           a.savedSpread == b.savedSpread && a.savedAntiAlias == b.savedAntiAlias &&
           a.savedHue == b.savedHue && a.savedRepeat == b.savedRepeat && a.stops == b.stops &&
           a.savedStops == b.savedStops && a.importFileName == b.importFileName;
}

void InsertGradientStopAfter(CGradient& g, int n, uint32_t foreground, uint32_t background) {
    std::vector<TGradientStop>& stops = g.stops;
    // The negative test comes before the cast to size_t. With three stops n may be 0 or 1; the
    // last stop has no right neighbour, and an empty list fails for any n.
    if (n < 0 || size_t(n) + 1 >= stops.size()) return;
    const TGradientStop& a = stops[size_t(n)];
    const TGradientStop& b = stops[size_t(n) + 1];
    const uint32_t ca = Resolve(a, foreground, background);
    const uint32_t cb = Resolve(b, foreground, background);
    // Built as a separate value, because a and b refer into the vector and the insertion below may
    // move its storage; neither may be used after it.
    TGradientStop s;
    s.colourType = S::kOwnColour;
    s.colour = 0;
    // Each byte, the top one included, is summed on its own and halved before it is shifted back,
    // so no carry reaches the next channel. 0xFFFF0000 and 0xFF0000FF give 0xFF7F007F, as 255 + 0
    // halves to 127.
    for (int shift = 0; shift < 32; shift += 8)
        s.colour |= (((ca >> shift) & 0xFFu) + ((cb >> shift) & 0xFFu)) >> 1 << shift;
    s.alpha = (a.alpha + b.alpha) / 2;
    s.position = (a.position + b.position) / 2;
    // Both halves of the split segment thus run on the curve the whole one had.
    s.interpolation = a.interpolation;
    stops.insert(stops.begin() + n + 1, s);
}

void RemoveGradientStop(CGradient& g, int n) {
    std::vector<TGradientStop>& stops = g.stops;
    // Unlike insertion, the last index is valid here. The remaining stops keep their positions.
    if (n < 0 || size_t(n) >= stops.size()) return;
    stops.erase(stops.begin() + n);
}

// A flat segment shows its left stop's colour, and after reversal its left stop is the former
// right one, so the look is first moved one stop to the right. Flat red at 0, blue at 0.5 and
// green at 1 become red, red, blue, and then, reversed, blue at 0, red at 0.5 and red at 1: the
// mirror image of the bands.
void InvertGradient(CGradient& g) {
    const std::vector<TGradientStop>& stops = g.stops;
    // Changes go to the copy while reads come from the untouched list; shifting within one list
    // would carry the first colour along every flat stop.
    std::vector<TGradientStop> k = stops;
    for (size_t j = 1; j < stops.size(); ++j) {
        const TGradientStop& before = stops[j - 1];
        if (before.interpolation != S::kFlat) continue;
        k[j].colourType = before.colourType;
        k[j].colour = before.colour;
        k[j].alpha = before.alpha;
        k[j].interpolation = S::kFlat;
    }
    std::reverse(k.begin(), k.end());
    // Mirroring alone would leave the positions descending; together with the reversal above they
    // ascend again. A stop at 0.25 lands on 0.75.
    for (TGradientStop& s : k) s.position = 1.0 - s.position;
    g.stops.swap(k);
}

CGradient MakeGradientPreset01(const std::wstring& name) {
    return TwoColours(name, S::kBackground, S::kSmooth50);
}
CGradient MakeGradientPreset02(const std::wstring& name) {
    return TwoColours(name, S::kBackground, S::kLinear);
}
CGradient MakeGradientPreset03(const std::wstring& name) {
    return BarberPole(name, 0.0);
}
CGradient MakeGradientPreset04(const std::wstring& name) {
    return BarberPole(name, 1.0);
}
CGradient MakeGradientPreset05(const std::wstring& name) {
    return TwoColours(name, S::kForeground, S::kSmooth50);
}
// Six flat bands, each a sixth of the period. The seventh colour repeats the first at 1.0, where
// the next period begins. The two arrays are paired by index, so they and the loop count must
// change together.
CGradient MakeGradientPreset06(const std::wstring& name) {
    return Build(name, 1, [](CGradient& g) {
        const uint32_t colours[] = {0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu, 0xFF00FF00u,
                                    0xFFFFFF00u, 0xFFFF0000u, 0xFFFF00FFu};
        const double positions[] = {0.0, 1.0 / 6, 2.0 / 6, 0.5, 4.0 / 6, 5.0 / 6, 1.0};
        for (int i = 0; i < 7; ++i) g.AddSpecStop(colours[i], 1.0, S::kFlat, positions[i]);
    });
}
// Six stops 0.2 apart with spread 0, which is pad: the ends hold their colours, so there is no
// return to magenta as in the repeating spectrum.
CGradient MakeGradientPreset07(const std::wstring& name) {
    return Build(name, 0, [](CGradient& g) {
        const uint32_t colours[] = {0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu,
                                    0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u};
        const double positions[] = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
        for (int i = 0; i < 6; ++i) g.AddSpecStop(colours[i], 1.0, S::kSmooth, positions[i]);
    });
}
CGradient MakeGradientPreset08(const std::wstring& name) {
    return Stripes(name, 0.34, false);
}
CGradient MakeGradientPreset09(const std::wstring& name) {
    return Stripes(name, 0.25, false);
}
CGradient MakeGradientPreset10(const std::wstring& name) {
    return Stripes(name, 0.1, false);
}
CGradient MakeGradientPreset11(const std::wstring& name) {
    return Stripes(name, 0.5, false);
}
CGradient MakeGradientPreset12(const std::wstring& name) {
    return Stripes(name, 0.34, true);
}
CGradient MakeGradientPreset13(const std::wstring& name) {
    return Stripes(name, 0.25, true);
}
CGradient MakeGradientPreset14(const std::wstring& name) {
    return Stripes(name, 0.1, true);
}
CGradient MakeGradientPreset15(const std::wstring& name) {
    return Stripes(name, 0.5, true);
}

// The order is that of the list, not of the preset numbers. The opaque and the clear stripes share
// their names, such as "Stripe (50:50)", so a name does not identify an entry.
std::vector<CGradient> MakeDefaultGradientList() {
    const std::wstring fb = L"Fore Color -> BG Color", bf = L"BG Color -> Fore Color";
    const std::wstring pole = L"Barber Pole", stripe = L"Stripe", spectrum = L"Spectrum";
    return {CGradient::MakeDefault(fb),
            MakeGradientPreset05(fb + L" 2"),
            MakeGradientPreset02(bf),
            MakeGradientPreset01(bf + L" 2"),
            MakeGradientPreset04(pole),
            MakeGradientPreset03(pole + L" 2"),
            MakeGradientPreset11(stripe + L" (50:50)"),
            MakeGradientPreset08(stripe + L" (34:66)"),
            MakeGradientPreset09(stripe + L" (25:75)"),
            MakeGradientPreset10(stripe + L" (10:90)"),
            MakeGradientPreset15(stripe + L" (50:50)"),
            MakeGradientPreset12(stripe + L" (34:66)"),
            MakeGradientPreset13(stripe + L" (25:75)"),
            MakeGradientPreset14(stripe + L" (10:90)"),
            MakeGradientPreset07(spectrum),
            MakeGradientPreset06(spectrum + L" 2")};
}

}  // namespace neet
