// Brush previews: the S-shaped test stroke every brush list item and editor shows, painted with
// the real stroke engine into a throw-away one-layer document, and the finished pictures built
// from it (over the checkerboard with the colour badges, or a bare thumbnail).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

class CBrushInfo;
class CStrokeInput;

// The points of the test stroke.
constexpr int kPreviewPointCount = 65;
// Sides above this are refused (a preview is a small picture).
constexpr int kMaxPreviewSide = 4096;
// What an erasing brush's preview cuts through.
constexpr uint32_t kPreviewEraseBackground = 0xFFB0B0B0u;

// The test stroke for a w x h picture: 65 points along one period of a sine wave from x = 5 % to
// 95 % of the width, swinging min(w / 4, h / 4) about the middle row, pressure rising from 0 to
// 1 at the middle point and falling again, speed rising from 0 to 1. The brush's current size is
// lowered to at most h / 2 and the brush becomes the input's; its pen post-processing, when on,
// rewrites the pressures.
void MakePreviewStroke(int w, int h, CBrushInfo& brush, CStrokeInput& input);

// Paints the test stroke of a copy of the brush (the brush itself is not touched) into out,
// resized to w x h, over the brush's preview background. The process-wide random generator and a
// script's own one are seeded with seed under a lock that every preview takes, so the same brush
// and seed give the same pixels whichever thread renders. Returns a script brush's error text;
// empty for other kinds, a missing brush, or a size outside 1..kMaxPreviewSide (out untouched
// then).
std::string RenderPreviewStroke(const CBrushInfo* brush, int w, int h,
                                CImageTile<CImage32, 128>& out, uint32_t seed,
                                std::vector<std::string>* log);
// The stroke over the brush's preview background, into out (of its own size).
std::string RenderPreviewOnBackground(CBrushInfo& brush, CStrokeInput& input,
                                      CImageTile<CImage32, 128>& out, std::vector<std::string>* log,
                                      uint32_t scriptSeed = 1);
// Builds the throw-away document of out's size whose one 32-bit layer starts as the background,
// draws the whole stroke in one range with an engine of its own (a script's generator starting at
// scriptSeed), and copies the layer into out. A script's log lines go to log. Returns the
// script's error text (empty for other kinds).
std::string RenderPreviewDocument(CBrushInfo& brush, CStrokeInput& input,
                                  CImageTile<CImage32, 128>& out, const CImage32& background,
                                  std::vector<std::string>* log, uint32_t scriptSeed = 1);

// The preview at the destination's size over the theme's checkerboard, with the colour badges.
std::string RenderBrushPreviewLog(const CBrushInfo& brush, CImage32& destination, uint32_t seed,
                                  std::vector<std::string>& log);
std::string RenderBrushPreview(const CBrushInfo& brush, CImage32& destination, uint32_t seed);
// The bare stroke on a transparent destination: no checkerboard, no badges.
std::string RenderBrushThumbnailImage(const CBrushInfo& brush, CImage32& destination,
                                      uint32_t seed);
std::string RenderBrushThumbnail(const CBrushInfo& brush, CImage32& destination, uint32_t seed);

// One thumbnail of a batch: the brush (not touched), the picture drawn at its own size, the seed,
// and the script brush's error text it leaves.
struct TThumbnailJob {
    const CBrushInfo* brush = nullptr;
    CImage32* destination = nullptr;
    uint32_t seed = 0;
    std::string error;
};
// RenderBrushThumbnail for every job in order, with the same pixels and error texts as one call
// each, but the preview lock, the throw-away document and its work images are had once for the
// batch (once per size change) instead of once per brush. Jobs without a brush or a picture, or
// of a size RenderBrushThumbnail refuses, are skipped with their picture untouched.
void RenderBrushThumbnails(std::vector<TThumbnailJob>& jobs);

// The theme's checkerboard, the preview blended over it, then the badges.
void FinishPreviewImage(CImage32& destination, const CImageTile<CImage32, 128>& preview,
                        const CBrushInfo& brush);
// The colour badge of a classic brush that paints transparent (a checkerboard) or with its fixed
// colour (a square of it), at the top left; nothing for other brushes.
void DrawPreviewBadges(CImage32& image, const CBrushInfo& brush);
// The mark of a brush whose tip or texture pictures did not all load.
void DrawFailureBadge(CImage32& image);

// Column x white when x & 2 is set, else 0xFF808080.
void FillStripes(CImage32& image);

}  // namespace neet
