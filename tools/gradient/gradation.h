// The two-colour gradient fill of the gradient tool: renderers per target depth that paint the
// foreground value fading to the background value (mode 0), the foreground fading out (mode 1)
// or in (mode 2) along a linear or radial line, weighted by a selection, serially or one job
// per 128-pixel tile on the thread pool. Both paths give the same pixels.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/plain/gradient.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

struct CDitherSettings;

using TSelectionTiles = CImageTile<CImage8, 128>;

// Gradient modes of the tool; the last takes the gradient object and its tables.
enum : int32_t {
    kGradationForeBack = 0,
    kGradationForeClear = 1,
    kGradationClearFore = 2,
    kGradationTable = 3
};

// Farthest a gradient point may lie from the origin, and the shortest line drawn: beyond them
// the fixed-point positions would lose their range, and nothing a user draws comes near.
constexpr double kGradationMaxCoordinate = 16777216.0;
constexpr double kGradationMinLength = 1.0 / 1024.0;

// Whether the request's line can be drawn: finite points inside the coordinate limit, at least
// the shortest length apart.
bool IsDrawableGradientLine(const TGradientParam& request);

// Every renderer: image is the work image of the target, rect the area in target coordinates,
// offsetX / offsetY the target's place in the document (to read the selection, which may be
// null: everything selected). The request's type (0 linear, 1 radial; others draw nothing),
// spread (0 pad, 1 repeat, 2 reflect) and keep-alpha flag (option) are read. False for a line
// that cannot be drawn, when a tile cannot be allocated or when the progress callback asks to
// stop; rows drawn by then stay drawn, so a caller that must not keep half a gradient takes its
// change back (its own callback's answer tells a stop from memory running out). With keep-alpha
// the area is limited to the image's tiles with content.
bool RenderGradation64(CImageTile<CImage64, 128>& image, const TSelectionTiles* selection,
                       const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                       uint64_t foreground, uint64_t background, int mode, TProgressFunc progress);
bool RenderGradation32(CImageTile<CImage32, 128>& image, const TSelectionTiles* selection,
                       const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                       uint32_t foreground, uint32_t background, int mode, TProgressFunc progress);
bool RenderGradation16(CImageTile<CImage16, 128>& image, const TSelectionTiles* selection,
                       const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                       uint16_t foreground, uint16_t background, int mode, TProgressFunc progress);
bool RenderGradation8(CImageTile<CImage8, 128>& image, const TSelectionTiles* selection,
                      const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                      uint8_t foreground, uint8_t background, int mode, TProgressFunc progress);

// The tile-parallel twins; the progress callback reports finished tiles and cannot undo them. A
// tile that cannot be allocated is found before any is drawn: false with nothing drawn.
bool RenderGradationTiles64(CImageTile<CImage64, 128>& image, const TSelectionTiles* selection,
                            const TRect& rect, int offsetX, int offsetY,
                            const TGradientParam& request, uint64_t foreground, uint64_t background,
                            int mode, TProgressFunc progress);
bool RenderGradationTiles32(CImageTile<CImage32, 128>& image, const TSelectionTiles* selection,
                            const TRect& rect, int offsetX, int offsetY,
                            const TGradientParam& request, uint32_t foreground, uint32_t background,
                            int mode, TProgressFunc progress);
bool RenderGradationTiles16(CImageTile<CImage16, 128>& image, const TSelectionTiles* selection,
                            const TRect& rect, int offsetX, int offsetY,
                            const TGradientParam& request, uint16_t foreground, uint16_t background,
                            int mode, TProgressFunc progress);
bool RenderGradationTiles8(CImageTile<CImage8, 128>& image, const TSelectionTiles* selection,
                           const TRect& rect, int offsetX, int offsetY,
                           const TGradientParam& request, uint8_t foreground, uint8_t background,
                           int mode, TProgressFunc progress);

// 1-bit targets: ink values 0..255 become bits through the dither settings, anchored at the
// target's origin. Pixels selected below 128 are left; the others are drawn fully. Modes 1 and
// 2 only add set pixels. The keep-alpha flag plays no part.
bool RenderGradation1(CImageTile<CImage1, 128>& image, const TSelectionTiles* selection,
                      const TRect& rect, int offsetX, int offsetY, const TGradientParam& request,
                      uint8_t foreground, uint8_t background, int mode,
                      const CDitherSettings& dither, TProgressFunc progress);

}  // namespace neet
