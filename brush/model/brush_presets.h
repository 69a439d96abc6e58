// The built-in preset brushes: the 41 brushes of the default brush list and the two textured
// erasers of the default eraser list, each built on a brush reset to its defaults.
#pragma once

#include <string>

namespace neet {

class CBrushInfo;

constexpr int kPresetBrushCount = 41;
constexpr int kPresetEraserCount = 2;

// Makes the brush a freshly reset one and builds preset n (0..40) under its English name. Presets
// that paint with a tip image name it as the first tip's file (GetPresetTipResource gives the
// embedded picture); script presets name their script file and read its options, size and minimum
// from it, which needs the script folder to hold it (CopyBuiltInScripts). False, with the brush
// untouched, for n outside 0..40. A script preset sets scriptError (when given) to why its
// options could not be read, empty when they were.
bool MakePresetBrush(CBrushInfo& brush, int n, std::string* scriptError = nullptr);
// The textured erasers on a freshly constructed brush: 0 "Eraser (Canvas)", 1 "Eraser
// (Sketchbook)". False, with the brush untouched, for n outside 0..1.
bool MakePresetEraser(CBrushInfo& brush, int n);

// Registers the embedded tip images and textures with Qt's resource system (the brush library is
// static, so its resources need this once before ":/images_brush/" can be read). Safe to call
// more than once.
void InitBrushImageResources();

// ":/images_brush/<file>" of preset n's tip image; empty for presets without one.
std::wstring GetPresetTipResource(int n);
// The script file of preset n (29..37); empty for the other presets.
std::wstring GetPresetScriptFile(int n);

}  // namespace neet
