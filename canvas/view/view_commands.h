// The view commands: zoom steps, wheel zoom, fit, scroll, rotation and mirror of one canvas view,
// each keeping fixed the document point the user looks at or points to, and the marching ants
// of the current selection drawn into the view's overlay image.
#pragma once

#include <cstdint>

namespace neet {

class CMangaView;

// Fit gives up below this many pixels of view (after the ruler margins) on either side.
constexpr int kFitMinViewSide = 10;

// Zoom and scroll so that the whole, possibly rotated, document fits the view less the ruler
// margins. No redraw: the caller updates the scroll range and redraws. False, nothing changed,
// for a view too small to fit into.
bool ZoomToFit(CMangaView& view);

// The next larger or smaller zoom step, keeping the document point under the view centre, or
// under the view point (x, y). A zoom between two steps moves to the neighbour in that direction.
void ZoomIn(CMangaView& view);
void ZoomOut(CMangaView& view);
void ZoomInAt(CMangaView& view, int x, int y);
void ZoomOutAt(CMangaView& view, int x, int y);

// delta in wheel units (120 a notch, held to -120..120): a whole notch is one step at (x, y),
// anything less a continuous factor scaled by the wheel sensitivity; negative zooms in.
void WheelZoom(CMangaView& view, int x, int y, int delta);

// Sets the zoom (held to the step range, not snapped to a step) keeping the view-centre point.
// A zoom that is not a number changes nothing.
void SetZoomAtCenter(CMangaView& view, double zoom);

// Scrolls so that the document point lies at the view centre, or under the view point (x, y);
// the second redraws as an interactive update. Points that are not finite change nothing.
void ScrollToCenter(CMangaView& view, double x, double y);
void ScrollPointTo(CMangaView& view, double x, double y, int viewX, int viewY);

// Sets the view angle, one turn added to a negative angle and taken from one of a turn or more.
// The point under the view centre stays there.
void SetRotation(CMangaView& view, double angle);
void ToggleFlipX(CMangaView& view);
// Angle 0 and no horizontal mirror; the vertical factor stays as it is.
void ResetRotationAndFlip(CMangaView& view);

// Resizes the view once it has a screen image; no redraw. False when the size is refused.
bool ResizeView(CMangaView& view, int width, int height);

// The marching ants of the current selection at the phase, the selection drawn moved by
// (docX, docY) document pixels; force shows them whatever the selection display mode. False,
// with nothing drawn, when there is nothing to show.
bool DrawSelectionAnts(CMangaView& view, int phase, int docX, int docY, bool force);

// The object edit tool's drag: set while its press drags an object, with the pointer position
// in view pixels, so that zooming at the pointer can let the drag follow the new zoom.
struct CMangaViewDragState {
    explicit CMangaViewDragState(CMangaView* ownerView) : owner(ownerView) {}
    void SetPosition(int x, int y) {
        dragX = x;
        dragY = y;
    }

    CMangaView* owner = nullptr;
    uint8_t objectDragActive = 0;
    int32_t dragX = 0;
    int32_t dragY = 0;
};

}  // namespace neet
