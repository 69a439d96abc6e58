// Per-tile dab renderers: one job paints the part of one 128 x 128 tile that a large or textured
// dab covers (8-, 16- and 64-bit tiles), with the colour pick-up and liquify displacement that
// the 64-bit renderer carries.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel/blend.h"
#include "image/plain/image.h"
#include "image/raster/dab.h"

namespace neet {

// One tile's job, filled by the brush stroke engine.
struct TDabTileJob {
    int32_t tileX = 0;  // document position of the tile's top-left pixel
    int32_t tileY = 0;
    double x = 0.0, y = 0.0, r = 0.0;      // the dab in document pixels
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;  // tile-local rectangle to paint
    int32_t full = 0;                      // the tile lies wholly inside the dab
    // Falloff weights (full value 255 for 8-bit tiles, 65535 otherwise), index 0 at the centre
    // and 4r at the rim; at least 4r + 1 entries.
    const uint64_t* falloff = nullptr;
    const CImage8* mask = nullptr;  // in tile coordinates
    uint8_t strength = 255;         // opacity factor when there is no mask
    const CImage8* texture = nullptr;
    int32_t textureX = 0, textureY = 0;  // added to the document position
    int32_t textureMode = 0;             // 0 modulate, 1 subtract, 2 multiply
    int32_t textureStrength = 255;       // 0..255
};

// Radius from which the large renderer (one integer distance test per pixel) takes over.
constexpr double kLargeTileDabRadius = 50.0;

// Entry points: a full tile is filled through a paint context, otherwise the large or small
// renderer runs. False, with nothing written, for a dab that is not finite or not positive, a
// rectangle outside the tile image (or an empty tile image), a falloff style without weights or
// beyond kMaxFalloffRadius, or a sub-sample grid below 1 (or above 256).
bool PaintDabTile8(const TDabStyle8& style, CImage8& tile, const TDabTileJob& job);
bool PaintDabTile16(const TDabStyle16& style, CImage16& tile, const TDabTileJob& job);
bool PaintDabTile64(const TDabStyle64& style, CImage64& tile, const TDabTileJob& job);

bool PaintDabTileLarge8(const TDabStyle8& style, CImage8& tile, const TDabTileJob& job);
bool PaintDabTileLarge16(const TDabStyle16& style, CImage16& tile, const TDabTileJob& job);
bool PaintDabTileLarge64(const TDabStyle64& style, CImage64& tile, const TDabTileJob& job);
bool PaintDabTileSmall8(const TDabStyle8& style, CImage8& tile, const TDabTileJob& job);
bool PaintDabTileSmall16(const TDabStyle16& style, CImage16& tile, const TDabTileJob& job);
bool PaintDabTileSmall64(const TDabStyle64& style, CImage64& tile, const TDabTileJob& job);

// A colour value (or a 64-bit pixel's alpha) scaled by the style's opacity, rounded.
uint8_t ApplyDabOpacity8(uint8_t value, const TDabStyle8& style);
uint16_t ApplyDabOpacity16(uint16_t value, const TDabStyle16& style);
uint64_t ApplyDabOpacity64(uint64_t pixel, const TDabStyle64& style);

// Smudge-style pick-up: the source at coverage (0..65535) times its alpha mixed into d, the
// channels over the united alpha; the alpha itself mixes unless keepAlpha.
void BlendPickup64(TPixel64& d, const TPixel64& s, uint32_t coverage, bool keepAlpha);

// Copies rect of src (clipped to it) into store and points out at it, for a pick-up that reads
// the pixels src holds now while src is painted. False when nothing is left after clipping.
bool MakePickupSource(const CImageTile64& src, const TRect& rect, std::vector<uint64_t>& store,
                      TPickupSource& out);

// Moves the 16.16 displacement (dx low, dy high 32 bits) of pixel (px, py) toward the
// displacement found at a point chosen by kind (0 pinch, 1 bloat, 2 push along dirX16/dirY16,
// 3 and 4 twirl), by coverage over a strength-dependent divisor. Unknown kinds change nothing.
void LiquifyDisplacement(const CImageTile64& map, uint64_t& pixel, int kind, int px, int cx, int py,
                         int cy, int radius, uint32_t coverage, int strength, int32_t dirX16,
                         int32_t dirY16);

}  // namespace neet
