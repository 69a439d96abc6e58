// The bucket command: the region around a clicked point, searched in the merged document, the
// current layer or the reference layers, grown or shrunk, smoothed and filled with the drawing
// colour as one history step.
#pragma once

#include <cstdint>

#include "image/tiles/tile_image.h"

namespace neet {

class CMangaCanvasController;
class CMangaEngine;
class CToolOptions;

// The bucket at document pixel (x, y) with the document's bucket options. Refresh flags when a
// step was recorded, else 0: nothing happens on a hidden or locked layer, a layer kind the fill
// cannot write, a point outside the selection or the document, or a region that cannot be had.
int FillBucket(CMangaCanvasController& controller, int x, int y);

// The region a bucket click fills, 255 inside, into a document-sized mask, before expansion and
// anti-aliasing. False when the search failed or refused the point (the mask then holds nothing
// to fill with).
bool SearchBucketRegion(CMangaEngine& engine, const CToolOptions& options, int x, int y,
                        const TRect* bounds, CImageTile8& region);

// Grows (expand > 0) or shrinks the region, then anti-aliases its edge when asked. False when
// memory ran out (the region is then not to be used).
bool ShapeBucketRegion(CImageTile8& region, int expand, bool antialias);

// Sets the bucket's entry in the controller's tool command table.
void InstallBucketTools();

}  // namespace neet
