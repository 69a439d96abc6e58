// The logic behind the reference panel's view: the picture entries with the view each keeps,
// and a private core and canvas whose one document holds the current picture, so that it is
// drawn, panned, zoomed and turned as a document is. Nothing of it is shared with the window's
// documents.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;

namespace neet {
class CImage32;
class CMangaManager;
class CMangaView;
class KeshelCanvas;
}  // namespace neet

// One picture of the panel and the view it had when another one was shown.
struct TReferenceEntry {
    QString path;
    bool fitted = false;
    double scrollX = 0.0;
    double scrollY = 0.0;
    double zoom = 1.0;
    double angle = 0.0;
};

class ReferenceView {
public:
    // The side of the grey picture shown for a file that is gone, and its colour.
    static constexpr int kPlaceholderSide = 128;
    static constexpr uint32_t kPlaceholderColor = 0xff404040u;

    ReferenceView();
    ~ReferenceView();
    ReferenceView(const ReferenceView&) = delete;
    ReferenceView& operator=(const ReferenceView&) = delete;

    bool isValid() const;
    neet::KeshelCanvas* canvas() const { return keshel.get(); }
    neet::CMangaView* view() const;
    neet::CMangaManager* manager() const { return core.get(); }

    // The picture becomes the private document (one 32-bit layer of its size).
    bool showImage(const neet::CImage32& image);
    // The grey picture, unturned.
    void showPlaceholder();
    // Width and height of the picture shown.
    int pictureWidth() const;
    int pictureHeight() const;

    // Pans through the private canvas's hand tool: a left-button contact with id 0.
    void mousePress(int x, int y);
    // True when a pointer was held down on the private canvas before the move.
    bool mouseMove(int x, int y);
    void mouseRelease(int x, int y);
    bool isPanning() const;
    // Wheel zoom about the point: delta in eighths of a degree, 120 a notch.
    void wheel(int delta, int x, int y);
    // The picture's colour at a view point composited over opaque white; false outside it.
    bool pickColor(int x, int y, uint32_t& colour) const;

    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void rotateBy(double radians);
    void clearRotation();
    double angle() const;
    void setFlipX(bool on);

    bool resize(int width, int height);
    // Redraws the view and gives its screen image (null while the view holds none).
    const QImage* render();
    // The work-area colour the view shows around the picture.
    void setBackground(uint32_t colour);

    // The view's scroll, zoom and angle into the current entry and back.
    void storeViewInfo();
    void restoreViewInfo();
    // Removes the current entry; the next one (or the previous, when it was the last) becomes
    // current, 0 when none is left.
    void removeCurrent();

    std::vector<TReferenceEntry> entries;
    int current = 0;

private:
    std::unique_ptr<neet::CMangaManager> core;
    std::unique_ptr<neet::KeshelCanvas> keshel;
};
