// The reduced drawing: the whole document, or one layer or folder of it, as one small picture
// made straight from the layers' mip levels at a power-of-two reduction (navigator, thumbnails,
// time-lapse frames, benchmark), serial or in parallel horizontal strips.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"

namespace neet {

class CImage32;
class CMangaEngine;
class CMangaView;

struct CMangaReducedDrawOptions {
    uint32_t background = 0xFFFFFFFFu;  // fill, and the colour a transparent document lies on
    uint8_t showSelection = 0;
    uint8_t includeDraft = 1;
    uint8_t applyFlipX = 0;  // only RenderFitPow2 looks at it
};

// The mip level and the residual scale for a drawing zoom: level 0 above 0.5, level k (1..9)
// for 0.5^(k+1) < z <= 0.5^k, else -1 with residual 1.
int ReducedLevelOf(double zoom, double& residual);

// The whole document at the zoom into the target, which keeps its size. slot: the row-buffer
// slot (-1 the calling thread); rowOffset is added to every row (strips). Leaving out draft
// layers touches their flags for the call, so concurrent calls on one document must draw them.
void DrawReduced(CMangaView& view, CImage32& target, double zoom,
                 const CMangaReducedDrawOptions& options, int slot, int rowOffset);
// The same in horizontal strips drawn in parallel.
void DrawReducedParallel(CMangaView& view, CImage32& target, double zoom,
                         const CMangaReducedDrawOptions& options);
// The strip height DrawReducedParallel uses for n threads.
int ReducedStripHeight(int targetHeight, int threads);
// The drawing zoom for a picture of w x h: twice the largest fitting power of two, at most 1.
double FitScalePow2(const CMangaEngine& document, int width, int height);
// The size and scale of the document reduced by the largest power of two that fits; false when
// a side would be below 2 pixels.
bool FitPow2Size(const CMangaEngine& document, int maxWidth, int maxHeight, int& width, int& height,
                 double& scale);
// Resizes the target to the document reduced by the largest fitting power of two and draws it;
// false, the target untouched, when that is below 2 pixels on a side or cannot be had.
bool RenderFitPow2(CMangaView& view, CImage32& target, int maxWidth, int maxHeight,
                   const CMangaReducedDrawOptions& options, double& scale);
// Draws again the rectangle (target pixels) of a picture RenderFitPow2 made at scale, leaving
// the rest of it; the pixels equal a whole new render's. False when memory ran out.
bool RedrawFitPow2Rect(CMangaView& view, CImage32& target, double scale, const TRect& rect,
                       const CMangaReducedDrawOptions& options);
// One layer, or the visible content of one folder, at the zoom: no mask, no selection, the
// layers' pending moves shown, the target filled with 0 (transparent document) or the fill
// colour and flattened onto that colour. Nothing is drawn for an index that names no layer.
void DrawLayerReduced(CMangaView& view, CImage32& target, int index, double zoom, uint32_t fill);
// A layer or folder thumbnail at the target's size: drawn at FitScalePow2, then area-averaged.
// False, the target untouched, when the picture cannot be had.
bool DrawLayerThumbnail(CMangaView& view, CImage32& target, int index);
// The halvings (0..10) after which half of the reduced document first fits the target.
int ReducedHalvings(int documentWidth, int documentHeight, int targetWidth, int targetHeight);
// The whole document at the target's exact size (file and save thumbnails, printing): drawn at
// that power of two, then area-averaged onto the target. False, the target untouched, for an
// empty target or when the picture cannot be had.
bool RenderReducedDocument(CMangaEngine& document, CImage32& target);
// The display background of the view's document: the background colour, or the mean of the
// checkerboard colours the view draws by; 0 without a document.
uint32_t GetDisplayBackground(const CMangaView& view);

}  // namespace neet
