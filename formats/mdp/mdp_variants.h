// MDP files read for something other than editing them: brush tips (every layer, or one layer
// at a time), paper textures (the bottom 8-bit layer), the composited picture for material
// thumbnails, the document size, the layer count, a summary of the XML part and the title a
// material file carries in its layer names. Each reads into a scratch document of its own that
// never reaches an open document, and leaves its outputs untouched when the file does not load.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

class CBrushTipCache;
class CImage32;
class CImage8;
struct MDPInfo;

// The whole document composited at its full size. False when the file does not load.
bool LoadMDPThumbnail(const std::wstring& path, CImage32& out);
// The document size the file declares, read without decoding any pixels; false, the outputs
// untouched, when the file does not load.
bool ReadMDPSize(const std::wstring& path, int& width, int& height);
// Layer layerIndex converted to 32 bits, at the size of its image; only that layer's pixels are
// decoded. layerCount receives the file's layer count once the file has loaded. False when the
// file does not load, the index names no layer, the layer has no 32-bit form or its side passes
// the largest brush picture.
bool LoadMDPImage(CImage32& out, const std::wstring& path, int layerIndex, int& layerCount);
// One tip per non-empty 1-, 8- or 32-bit layer, bottom first, into slots 0, 1, 2, ... of the
// cache, each with the path and its layer index: cropped to the layer's content, or at the
// layer's full size for the roller kind (18). True when at least one tip was stored.
bool LoadMDPAsBrushImage(CBrushTipCache& cache, const std::wstring& path, int32_t brushKind);
// The bottom layer when it is an 8-bit layer, at its full size; false for any other bottom
// layer, an empty file or a side past the largest brush picture.
bool LoadMDPBottomLayer8(CImage8& out, const std::wstring& path);
// The number of layers, read without decoding any pixels; -1 when the file does not load.
int CountMDPLayers(const std::wstring& path);
// The summary of the XML part; false when it cannot be unpacked or read.
bool ReadMDPPreviewInfo(const std::wstring& path, MDPInfo& info);
// The title in the layer names: the text after languagePrefix in the last layer name holding
// it, else after fallbackPrefix likewise, else the first layer's name; empty when the file
// cannot be read or has no layers.
std::wstring ReadMDPTitle(const std::wstring& path, const std::wstring& languagePrefix,
                          const std::wstring& fallbackPrefix);

// Hands these readers to the brush code (tips, textures, layer counts).
void InstallMdpBrushLoaders();

}  // namespace neet
