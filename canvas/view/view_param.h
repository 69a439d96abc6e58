// The view transform between document and view pixels (scroll, zoom, rotation, mirror), the
// display level picked from the zoom, and the screen-direction snapping of lines.
#pragma once

#include <cstdint>
#include <vector>

namespace neet {

class CMangaView;

// The power-of-two display level for a zoom: scale 0.5^level, remainder zoom / scale.
struct TMipLevel {
    double scale = 1.0;
    double remainder = 1.0;
    int level = 0;
};

// Level 0 above 0.5, level L for 0.5^(L+1) < zoom <= 0.5^L up to 9, else level -1.
TMipLevel MipLevelForZoom(double zoom);

// The zoom-step table every view starts from: 1/64 .. 64, powers of two with 1.33 times them
// below 1 and 1.5 times them from 1 up.
const std::vector<double>& DefaultZoomSteps();

// The sizes a mapping reads: the view (w, h) and the document (dw, dh), in pixels.
struct TViewFrame {
    double w = 1.0;
    double h = 1.0;
    double dw = 1.0;
    double dh = 1.0;
};

class CMangaViewParam {
public:
    // Scroll offsets and zoom far past anything a document shows are clamped here, so every
    // later conversion to an integer stays in range.
    static constexpr double kMaxScroll = 1.0e8;
    static constexpr double kTwoPi = 6.283185307179586;

    explicit CMangaViewParam(CMangaView* ownerView);

    // Non-finite values are refused (false) and the transform keeps what it had.
    bool SetScroll(double x, double y);
    bool ScrollBy(double dx, double dy);
    // A delta in view axes, turned into the document's.
    bool ScrollByRotated(double dx, double dy);
    // Below zoom 1 both offsets drop their fractions (toward zero).
    void SnapScroll();
    // Clamped into the first .. last entry of the zoom-step table.
    bool SetZoom(double z);
    void ZoomInStep();
    void ZoomOutStep();
    // Normalised into [0, 2 pi]: negative multiples of a turn become 2 pi, positive ones above a
    // turn become 0.
    bool SetAngle(double radians);
    bool RotateBy(double radians) { return SetAngle(angle + radians); }
    void SetFlipX(bool on) { flipX = on ? -1.0 : 1.0; }
    bool IsFlippedX() const { return flipX != 1.0; }
    bool IsTransformed() const { return angle != 0.0 || flipX != 1.0 || flipY != 1.0; }

    double GetScrollX() const { return scrollX; }
    double GetScrollY() const { return scrollY; }
    double GetZoom() const { return zoom; }
    double GetAngle() const { return angle; }
    double GetFlipX() const { return flipX; }
    double GetFlipY() const { return flipY; }
    TMipLevel GetMipLevel() const { return MipLevelForZoom(zoom); }

    // The plain mappings, without rotation or mirror.
    void ScreenToDocument(const TViewFrame& f, double sx, double sy, double& dx, double& dy) const;
    void DocumentToScreen(const TViewFrame& f, double dx, double dy, double& sx, double& sy) const;
    // The full mappings: rotation and mirror when the transform has them, else the plain ones.
    void ScreenToDocumentRotated(const TViewFrame& f, double sx, double sy, double& dx,
                                 double& dy) const;
    void DocumentToScreenRotated(const TViewFrame& f, double dx, double dy, double& sx,
                                 double& sy) const;
    // The visible part of an extent scaled by the zoom that starts left of or above the origin.
    void GetScaledExtent(double x, double y, double w, double h, double& ew, double& eh) const;

    // The zoom-step table of the owner's document, or the default one.
    const std::vector<double>& ZoomSteps() const;

    CMangaView* owner;
    double scrollX = 0.0;
    double scrollY = 0.0;
    double zoom = 1.0;
    double angle = 0.0;
    double flipX = 1.0;
    double flipY = 1.0;
};

// Moves (x1, y1) onto the nearest multiple of 45 degrees seen from (x0, y0) when one lies within
// 5 degrees, keeping the length; otherwise leaves it.
void SnapAngle45(double x0, double y0, double& x1, double& y1);

}  // namespace neet
