// Gap closing for the bucket and the wand: a bank of walls (pixels that differ from the clicked
// colour), closed over small breaks by growing and shrinking, bounds a region search that may
// still pass through the closing's own plugs but never out through a bridged break.
#pragma once

#include "base/geometry/rect.h"
#include "tools/fill/flood_fill.h"

namespace neet {

class CMangaEngine;

// Walls of source as seen from the seed (x, y) (its pixel read as stored) into the bank, which
// has source's grid: 255 where a pixel differs from the seed by the depth's test (exact at 1 bit,
// threshold at 8, threshold * 256 at 16, ColorDiffers32/64 for colour), the bank's value
// elsewhere. An unwritten tile whose fill differs from the seed becomes a wall of fill 255. False
// when a bank tile cannot be had.
bool MakeBankTiles(const CImageTile1& source, CImageTile8& bank, int x, int y, int threshold);
bool MakeBankTiles(const CImageTile8& source, CImageTile8& bank, int x, int y, int threshold);
bool MakeBankTiles(const CImageTile16& source, CImageTile8& bank, int x, int y, int threshold);
bool MakeBankTiles(const CImageTile32& source, CImageTile8& bank, int x, int y, int threshold);
bool MakeBankTiles(const CImageTile64& source, CImageTile8& bank, int x, int y, int threshold);

// The same over the document's merged rows (transparent background) into a document-sized bank.
// False for a seed outside the document or when memory ran out.
bool MakeMergedBank(CMangaEngine& engine, CImageTile8& bank, int x, int y, int threshold);

// The closed boundary (walls grown by gap and shrunk back by gap - 1, the region enclosed from
// the seed added, then shrunk by 1) and the plugs (the pixels closing added as walls near that
// region). False when memory ran out.
bool PrepareBank(int x, int y, const CImageTile8& bank, CImageTile8& boundary, CImageTile8& plugs,
                 int gap);
bool MakeGapPlugs(const CImageTile8& bank, CImageTile8& region, CImageTile8& plugs, int n);

// The region from the seed over open ground of the bank's seed value, stopped by the boundary,
// walking on through plugs in a second phase. False for a seed outside the bank or a region that
// cannot be written.
bool FloodFillBank(const CImageTile8& bank, CImageTile8& region, const CImageTile8& plugs,
                   const CImageTile8& boundary, int x, int y, uint8_t value, const TRect* bounds,
                   TFloodResult* result);

// The gap-closed region of the seed into region (the bank's size, 255 inside). The bank is
// emptied. False when gap < 1, the seed lies outside, or memory ran out.
bool FillBankRegion(int x, int y, const TRect* bounds, CImageTile8& bank, CImageTile8& region,
                    int gap);

}  // namespace neet
