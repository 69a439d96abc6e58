// The gradient editor's operations on a colour gradient: comparing, inserting, removing and
// reversing stops, the import and export names; and the built-in gradients of the default
// gradient list (two-colour ramps, barber poles, stripes, spectra).
#pragma once

#include <string>
#include <vector>

#include "image/plain/gradient.h"

namespace neet {

// Exact compares, doubles included.
bool operator==(const TGradientStop& a, const TGradientStop& b);
inline bool operator!=(const TGradientStop& a, const TGradientStop& b) {
    return !(a == b);
}
// The same name, options, stops, revert point and import file name; the stored flag aside.
bool SameGradient(const CGradient& a, const CGradient& b);
// Modified since the revert point and stored to a list or file.
inline bool IsModifiedStored(const CGradient& g) {
    return g.IsModified() && g.GetStoredFlag();
}

// Puts between stops n and n + 1 a stop of their mean: colours resolved with the given
// foreground and background and averaged per byte, alpha and position halved sums, n's curve.
// Nothing unless stop n + 1 exists.
void InsertGradientStopAfter(CGradient& g, int n, uint32_t foreground, uint32_t background);
// Nothing when n is out of range.
void RemoveGradientStop(CGradient& g, int n);
// Reverses the stops; a flat segment keeps showing its colour from its new first stop. The
// revert point is left alone.
void InvertGradient(CGradient& g);
// Null when n is out of range.
inline const TGradientStop* GetGradientStop(const CGradient& g, int n) {
    return n >= 0 && size_t(n) < g.stops.size() ? &g.stops[size_t(n)] : nullptr;
}
// The import file name when there is one, else the name.
inline const std::wstring& GetGradientExportName(const CGradient& g) {
    return g.importFileName.empty() ? g.name : g.importFileName;
}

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

// The built-in gradients in the order of the default gradient list, with their English names.
std::vector<CGradient> MakeDefaultGradientList();

}  // namespace neet
