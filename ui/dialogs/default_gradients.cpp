#include "ui/dialogs/default_gradients.h"

#include <string>

namespace {

using neet::CGradient;
using neet::TGradientStop;

CGradient Preset(const std::wstring& name, std::initializer_list<TGradientStop> stops) {
    CGradient g = CGradient::MakeDefault(name);
    g.stops.assign(stops);
    g.SetRevertPoint();
    g.SetStoredFlag(true);
    return g;
}

TGradientStop Stop(double position, int32_t colourType, double alpha,
                   uint32_t colour = 0xFF000000u) {
    TGradientStop s;
    s.position = position;
    s.colourType = colourType;
    s.alpha = alpha;
    s.colour = colour;
    return s;
}

}  // namespace

void defaultGradients(std::vector<CGradient>& list) {
    constexpr int32_t fore = TGradientStop::kForeground, back = TGradientStop::kBackground,
                      own = TGradientStop::kOwnColour;
    list.push_back(Preset(L"Foreground to Background", {Stop(0, fore, 1), Stop(1, back, 1)}));
    list.push_back(Preset(L"Foreground to Transparent", {Stop(0, fore, 1), Stop(1, fore, 0)}));
    list.push_back(
        Preset(L"Black to White", {Stop(0, own, 1, 0xFF000000u), Stop(1, own, 1, 0xFFFFFFFFu)}));
    list.push_back(
        Preset(L"Rainbow", {Stop(0, own, 1, 0xFFFF0000u), Stop(0.2, own, 1, 0xFFFFFF00u),
                            Stop(0.4, own, 1, 0xFF00FF00u), Stop(0.6, own, 1, 0xFF00FFFFu),
                            Stop(0.8, own, 1, 0xFF0000FFu), Stop(1, own, 1, 0xFFFF00FFu)}));
}
