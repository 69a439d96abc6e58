// The bucket command: the region around a clicked point, searched in the merged document, the
// current layer or the reference layers, grown or shrunk, smoothed and filled with the drawing
// colour as one history step.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CMangaCanvasController;
class CMangaEngine;
class CToolOptions;

// The bucket at document pixel (x, y) with the document's bucket options. Refresh flags when a
// step was recorded, else 0: nothing happens on a hidden or locked layer, a layer kind the fill
// cannot write, a point outside the selection or the document, or a region that cannot be had.
// With the line check on, a click on black line art (the merged picture) fills nothing.
int FillBucket(CMangaCanvasController& controller, int x, int y);

// A bucket drag through points (document pixels, the press first): the press's region, then the
// region of every later point that shows exactly the pressed merged colour and lies in no region
// met before, each filled as a step of its own. Points outside the document, outside the
// selection or (with the line check on and ctrlHeld off) on black line art start no region;
// a region whose search failed is met but not filled.
int FillBucketDrag(CMangaCanvasController& controller, const std::vector<TPoint2>& points,
                   bool ctrlHeld);

// What a region search samples: 0 the merged document, 1 the current layer's edit target (a
// layer mask being edited always), 2 the reference layers merged; the colour threshold (held to
// 1..254) and the gap-closing size (0 off, held to 15). exactMergedBank makes the gap closing's
// walls of the merged document exact colour matches whatever the threshold.
struct TRegionSearch {
    int reference = 0;
    int threshold = 1;
    int gap = 0;
    bool exactMergedBank = false;
    // The current selection is a wall of merged and reference searches: its pixels are pulled
    // toward grey in the compared rows, or, with gap closing and a seed outside it, they are
    // walls of the bank.
    bool selectionWalls = false;
    // A vector layer as the current layer is searched in its drawn shapes.
    bool drawVector = false;
};

// The region of the seed, 255 inside, into a document-sized mask. False when the search failed
// or refused the point (the mask then holds nothing to use).
bool SearchRegion(CMangaEngine& engine, const TRegionSearch& search, int x, int y,
                  const TRect* bounds, CImageTile8& region);

// The region a bucket click fills, 255 inside, into a document-sized mask, before expansion and
// anti-aliasing. False when the search failed or refused the point (the mask then holds nothing
// to fill with).
bool SearchBucketRegion(CMangaEngine& engine, const CToolOptions& options, int x, int y,
                        const TRect* bounds, CImageTile8& region);

// Grows (expand > 0) or shrinks the region, then anti-aliases its edge when asked. False when
// memory ran out (the region is then not to be used).
bool ShapeBucketRegion(CImageTile8& region, int expand, bool antialias);

// Sets the bucket's and the wand's entries in the controller's tool command table.
void InstallBucketTools();

}  // namespace neet
