// Debug dumps: images, tiled images, dirty-tile grids and text lines written as numbered files
// (0000_name.bmp, 0001.txt, ...) into a dump folder. They act only while the dump switch is on and
// the folder is set; both start off and empty and nothing in the program sets them, so in normal
// use every dump returns at once. Images are written as BMP at 600 dpi.
#pragma once

#include <string>
#include <vector>

#include "image/tiles/image_fwd.h"

namespace neet {

class CDirtyTileGrid;

// The program's BMP writers live with the codecs, above this library, and install themselves
// here at start-up (InstallBmpDumpWriters); until then the dumps go through Qt's BMP writer.
// Each writes the whole file at the given dpi and returns true when it was written.
struct TDumpBmpWriters {
    bool (*save1)(const CImageTile<CImage1, 128>& image, const std::wstring& path,
                  int dpi) = nullptr;
    bool (*save8)(const CImageTile<CImage8, 128>& image, const std::wstring& path,
                  int dpi) = nullptr;
    bool (*save32)(const CImage32& image, const std::wstring& path, int dpi) = nullptr;
};
// Process-wide, read under a lock; all three or none are used.
void SetDumpBmpWriters(const TDumpBmpWriters& writers);
TDumpBmpWriters GetDumpBmpWriters();

void SetDumpEnabled(bool on);
bool IsDumpEnabled();
// Put in front of the file names as it is, so it should end in a separator.
void SetDumpFolder(const std::wstring& folder);
const std::wstring& GetDumpFolder();
int GetDumpCounter();
void SetDumpCounter(int counter);

// The next dump's path: the counter to at least 4 digits, "_" and the name when there is one,
// the folder in front, ".bmp" for kind 0 and ".txt" for kind 1 (empty for any other kind). The
// counter goes up in every case. Does not look at the switch.
std::wstring MakeDumpPath(const std::string& name, int kind);

// Each returns true when it wrote a file; false at once while dumps are off, and false for an
// empty image or a file that could not be written.
bool DumpTile1(const CImageTile<CImage1, 128>& tiled, const std::string& name);
bool DumpTile8(const CImageTile<CImage8, 128>& tiled, const std::string& name);
// Flattened on the grey checkerboard of the canvas background.
bool DumpTile32(const CImageTile<CImage32, 128>& tiled, const std::string& name);
// Other depths shown as 32-bit: 1- and 8-bit through a plain copy context, 64-bit narrowed.
bool DumpTileAs32(const CImageTile<CImage1, 128>& tiled, const std::string& name);
bool DumpTileAs32(const CImageTile<CImage8, 128>& tiled, const std::string& name);
// 16-bit coverage through the same copy context, so full coverage shows as 8-bit 255 does.
bool DumpTileAs32(const CImageTile<CImage16, 128>& tiled, const std::string& name);
bool DumpTileAs32(const CImageTile<CImage64, 128>& tiled, const std::string& name);
bool DumpImage32(const CImage32& image, const std::string& name = std::string());
// Black image of the grid's size with every dirty cell a white square inset by 2 pixels.
bool DumpDirtyGrid(const CDirtyTileGrid& grid, const std::string& name);
// Each line followed by a single line feed.
bool DumpTextLines(const std::vector<std::string>& lines, const std::string& name);

}  // namespace neet
