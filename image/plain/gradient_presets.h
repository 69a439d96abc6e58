// The built-in gradients of the default gradient list: two-colour ramps, barber poles,
// foreground/background and foreground/transparent stripes, and spectra.
#pragma once

#include <string>

#include "image/plain/gradient.h"

namespace neet {

// Each gives the named gradient, ends pinned and revert point set.
CGradient MakeGradientPreset01(const std::wstring& name);  // back to fore, smooth50
CGradient MakeGradientPreset02(const std::wstring& name);  // back to fore
CGradient MakeGradientPreset03(const std::wstring& name);  // barber pole, clear white
CGradient MakeGradientPreset04(const std::wstring& name);  // barber pole
CGradient MakeGradientPreset05(const std::wstring& name);  // fore to back, smooth50
CGradient MakeGradientPreset06(const std::wstring& name);  // spectrum, flat, repeated
CGradient MakeGradientPreset07(const std::wstring& name);  // spectrum, smooth
CGradient MakeGradientPreset08(const std::wstring& name);  // stripes 34:66
CGradient MakeGradientPreset09(const std::wstring& name);  // stripes 25:75
CGradient MakeGradientPreset10(const std::wstring& name);  // stripes 10:90
CGradient MakeGradientPreset11(const std::wstring& name);  // stripes 50:50
CGradient MakeGradientPreset12(const std::wstring& name);  // clear stripes 34:66
CGradient MakeGradientPreset13(const std::wstring& name);  // clear stripes 25:75
CGradient MakeGradientPreset14(const std::wstring& name);  // clear stripes 10:90
CGradient MakeGradientPreset15(const std::wstring& name);  // clear stripes 50:50

}  // namespace neet
