// Where the brush resources lie (tip images, scripts, textures) and the interface flags the
// main window sets: process-wide values that engine code reads without reaching the window.
#pragma once

#include <string>

namespace neet {

// Each folder is a copy in and a copy out under one lock: the canvas thread reads them while
// the interface may set them. All are empty until start-up sets them.
std::wstring GetBrushImageFolder();
void SetBrushImageFolder(const std::wstring& folder);
std::wstring GetScriptFolder();
void SetScriptFolder(const std::wstring& folder);
// The brush texture folder.
std::wstring GetBrushFolder5();
void SetBrushFolder5(const std::wstring& folder);
// Second image and texture folders for brushes of the flagged kind; nothing assigns them, so a
// loader that consults them uses such a brush's file names unchanged.
std::wstring GetBrushFolder4();
std::wstring GetBrushFolder6();

// The debug-layer command: the same flag IsDebugLayerView reads.
void SetDebugLayerMode(bool on);

// Start-up: creates dataFolder + "brush_bitmap", "brush_script" and "brush_texture" (parents
// too) and makes them, with "/" appended, the image, script and texture folders. A data folder
// without a trailing "/" gets one. False, with no folder value changed, when the data folder is
// empty or one of the three is not a folder afterwards.
bool SetUpBrushFolders(const std::wstring& dataFolder);

// Window styles: a style is dark exactly when its name contains "dark" (letter case counts);
// ApplyWindowStyle sets the dark-theme flag from the name.
bool IsDarkStyleName(const std::wstring& style);
void ApplyWindowStyle(const std::wstring& style);

}  // namespace neet
