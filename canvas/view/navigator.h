// The navigator: the whole document as a small picture with the visible part of a canvas view
// framed in red, and the panel pointer turned into scroll and zoom drags of that canvas. The
// panel widget only sizes it, paints its image and hands it the pointer.
#pragma once

#include <cstdint>
#include <memory>

class QPainter;

namespace neet {

class CImage32;
class CImageView;
class CMangaCanvasController;
class CMangaView;

// Pointer button kinds the panel passes (0 while no button is down).
constexpr int kNaviButtonLeft = 1;
constexpr int kNaviButtonRight = 2;
constexpr int kNaviButtonMiddle = 4;

// The frame's colours.
constexpr uint32_t kNaviFrameColour = 0xFFFF0000u;
constexpr uint32_t kNaviFrameShadow = 0xFFFFFFFFu;
constexpr uint32_t kNaviFrameInner = 0x60FFFFFFu;  // white at opacity 96

class CMangaNavigator {
public:
    CMangaNavigator();
    ~CMangaNavigator();
    CMangaNavigator(const CMangaNavigator&) = delete;
    CMangaNavigator& operator=(const CMangaNavigator&) = delete;

    // Sizes the panel image to the panel (less `top` when there is a view) and the document's
    // navigator images to the largest picture of its aspect inside; redraws the reduced document
    // when forced or when the history's change count, the view or the drawing scale changed.
    // A panel without pixels leaves the images as they were.
    void UpdateImage(CMangaView* view, int width, int height, uint64_t changeCount, bool force);
    // Draws the whole document reduced into the document's navigator images again, whatever
    // changed; the tile cache's changed rectangle is the caller's. False when the images were
    // never sized (no update with a view yet).
    bool RedrawPicture(CMangaView& view);
    // The grey panel, the document picture centred in it and the view's frame; then the panel
    // image is painted at (0, top) when a painter is given.
    void Paint(QPainter* painter, CMangaView* view);
    // A press starts a drag about the document point at the view centre; moves scroll the canvas
    // to the point under the pointer (left button) or zoom it by the vertical drag (any other
    // button, or the left one with Ctrl and Space held; horizontal with the zoom-direction
    // setting); the release snaps and redraws the canvas. Positions are panel pixels.
    void OnPress(CMangaCanvasController* controller, int x, int y, int kind);
    void OnMove(CMangaCanvasController* controller, int x, int y, int kind);
    void OnRelease(CMangaCanvasController* controller);
    // One zoom step of the view per wheel event over the panel; negative delta zooms in unless
    // reversed.
    void OnWheel(CMangaView* view, int delta, bool reverse);
    // The document point under a panel position (relative to the panel image); (0, 0) without a
    // view or a navigator picture.
    void ToDocument(const CMangaView* view, double x, double y, double& docX, double& docY) const;
    // Where the navigator picture lies in the panel image.
    void PictureOffset(const CMangaView* view, int& ox, int& oy) const;

    CImageView& GetPanelImage() { return *panel; }
    bool IsPressed() const { return pressed != 0; }

    int32_t top = 0;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t pointerX = 0;
    int32_t pointerY = 0;

private:
    void DrawReducedPicture(CMangaView& view);
    void DrawFrame(CMangaView& view, int ox, int oy);

    std::unique_ptr<CImageView> panel;
    uint8_t pressed = 0;
    const CMangaView* lastView = nullptr;
    // No drawing scale is ever 0.9, so the first update always draws.
    double lastScale = 0.9;
    uint64_t lastChangeCount = 0;
};

// A line two pixels wide across its minor axis: the anti-aliased line, then the same one pixel
// further down (lines wider than tall) or right. False when neither reaches the image.
bool DrawLineAAThick(CImage32& image, double x0, double y0, double x1, double y1, uint32_t colour);

}  // namespace neet
