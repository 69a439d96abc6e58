// What the dab renderers of image/raster/ know about each pixel depth: the tiled and plain image
// classes, the style, the pixel word and the full value of a dab's weights. Internal to the folder.
#pragma once

#include <cstdint>

#include "image/plain/image.h"
#include "image/raster/dab.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Side of the tiles the round-dab renderers cut rows at, and of the per-tile renderers' tiles.
constexpr int kDabTileSize = 128;

template <int Bits>
struct TDabDepth;

template <class TiledT, class PlainT, class StyleT, class PixelT, uint32_t Full>
struct TDabDepthOf {
    using Tiled = TiledT;
    using Plain = PlainT;
    using Style = StyleT;
    using Pixel = PixelT;
    static constexpr uint32_t kFull = Full;
};

// 1-bit images take the 8-bit style; only the colour's lowest bit counts.
template <>
struct TDabDepth<1> : TDabDepthOf<CImageTile1, CImage1, TDabStyle8, uint8_t, 255> {};
template <>
struct TDabDepth<8> : TDabDepthOf<CImageTile8, CImage8, TDabStyle8, uint8_t, 255> {};
template <>
struct TDabDepth<16> : TDabDepthOf<CImageTile16, CImage16, TDabStyle16, uint16_t, 65535> {};
// Colour images weigh on the 8-bit scale, deep colour on the 16-bit one.
template <>
struct TDabDepth<32> : TDabDepthOf<CImageTile32, CImage32, TDabStyle32, uint32_t, 255> {};
template <>
struct TDabDepth<64> : TDabDepthOf<CImageTile64, CImage64, TDabStyle64, uint64_t, 65535> {};

// The row kernels behind 64-bit composite dabs: DabComposite64 of each pixel of d with vals[i]
// (below 0: left alone; values above 65535 are not taken), or with v everywhere for a null vals;
// and the soft dabs' falloff weights. They run the best build the processor has; the test hook
// picks one for them and for the per-tile renderers' kernels (0 SSE2, 1 SSE4.1, 2 AVX2,
// 3 AVX-512, below 0 the best), false where the processor lacks it.
void DabCompositeRow64(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour, int n);
// The build DabCompositeRow64 runs now, for renderers that pick it once per dab.
using TDabCompositeRowFn = void (*)(uint64_t* d, const int32_t* vals, int32_t v, uint64_t colour,
                                    int n);
TDabCompositeRowFn DabCompositeRowKernel();
bool SetDabKernelLevel(int level);
// Test hook: soft dabs look their weights up pixel by pixel as before the falloff row kernels
// (the per-tile renderers' too).
void ForceDabScalarFalloff(bool on);
// Test hook: 64-bit soft dabs go through the general row renderer instead of their own.
void ForceDabRowRenderer(bool on);
// Test hook: the thread forgets its falloff weights, those kept for earlier radii too, so that
// its next soft dab builds its own (as a run that must meet the same allocation points needs).
void ForgetFalloffWeights();

}  // namespace neet
