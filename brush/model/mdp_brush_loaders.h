// How brush code reads MDP documents (multi-layer tips, paper textures, layer counts). The MDP
// format lives above the brush library, so it installs these readers at start-up; until then an
// MDP file fails to load exactly as a missing file would.
#pragma once

#include <cstdint>
#include <string>

namespace neet {

class CBrushTipCache;
class CImage32;
class CImage8;

struct TMdpBrushLoaders {
    // One tip slot per non-empty raster layer of the file, into slots 0, 1, 2, ... of the cache;
    // the roller kind (18) keeps each layer's full size, the others crop to the content. True
    // when at least one tip was stored.
    bool (*loadAsBrushImage)(CBrushTipCache& cache, const std::wstring& path,
                             int32_t kind) = nullptr;
    // Layer layerIndex of the file as a 32-bit picture of document size; the file's layer count
    // goes to layerCount when the file loads. False when the file does not load or the index
    // names no layer.
    bool (*loadImage)(CImage32& out, const std::wstring& path, int layerIndex,
                      int& layerCount) = nullptr;
    // The bottom layer when it is an 8-bit layer, at its full size; false otherwise.
    bool (*loadBottomLayer8)(CImage8& out, const std::wstring& path) = nullptr;
    // The number of layers, read without decoding pixels; -1 when the file does not load.
    int (*countLayers)(const std::wstring& path) = nullptr;
};

// Process-wide; set once at start-up before brushes load, read under a lock.
void SetMdpBrushLoaders(const TMdpBrushLoaders& loaders);
TMdpBrushLoaders GetMdpBrushLoaders();

}  // namespace neet
