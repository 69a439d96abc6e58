// Screen images: 32-bit images whose pixels live where Qt can draw them directly, and the list
// of dirty regions per screen image that the canvas view fills and the canvas widget drains.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "image/plain/image.h"

class QImage;
class QPainter;

namespace neet {

// Pixels held by a QImage in Format_RGB32 and reached through its row addresses; the inherited
// pixel block stays null. The canvas view, the panels and the previews draw it with QPainter.
class CImageView : public CImage32 {
public:
    CImageView();  // 8 x 8
    CImageView(int w, int h);
    ~CImageView() override;
    CImageView(const CImageView&) = delete;
    CImageView& operator=(const CImageView&) = delete;

    bool IsLinear() const override { return false; }
    // Drops the QImage; the image is then 0 x 0 until the next resize.
    void FreePixels() override;
    // A new, undefined QImage of w x h. A size of 0 or below, or a QImage that cannot be had,
    // is refused with false and the current pixels and size stay as they were.
    bool Resize(int w, int h) override;
    uint32_t* PixelPtr(int x, int y) override;
    const uint32_t* PixelPtr(int x, int y) const override;
    uint32_t* PixelPtrUnchecked(int x, int y) override;
    const uint32_t* PixelPtrUnchecked(int x, int y) const override;

    // Null only while the image holds no pixels.
    QImage* Image() { return image; }
    const QImage* Image() const { return image; }

    // The whole image at (0, 0) or at (x, y), or the part r of it at (r.x, r.y); nothing for a
    // null painter or an image without pixels.
    void DrawAtOrigin(QPainter* painter) const;
    void Draw(QPainter* painter, int x, int y) const;
    void DrawRect(QPainter* painter, const TRect& r) const;

private:
    QImage* image = nullptr;
};

// Pixels in one linear block of width x 4-byte rows, as plain 32-bit images keep them, with a
// Format_ARGB32 QImage over the same memory so that QPainter can draw text and rows into it.
// Sizes below 1 count as 1; a block that cannot be had leaves a 1 x 1 image (false).
class CImageViewWin32 : public CImage32 {
public:
    CImageViewWin32();  // 8 x 8
    ~CImageViewWin32() override;
    CImageViewWin32(const CImageViewWin32&) = delete;
    CImageViewWin32& operator=(const CImageViewWin32&) = delete;

    bool IsLinear() const override { return true; }
    void FreePixels() override;
    bool Resize(int w, int h) override;

    // The QImage over the pixels; null only while the image holds no pixels.
    QImage* Image() { return image; }
    const QImage* Image() const { return image; }

private:
    QImage* image = nullptr;
};

// One target image and the tiles of it waiting to be repainted.
struct TDirtyImageEntry {
    const CImage32* target = nullptr;
    CDirtyTileGrid grid;
};

// Dirty regions per screen image, in the order the images were first marked. Not locked: the
// owner guards it.
class CDirtyImageList {
public:
    // Marks the rectangle in the image's entry, creating one sized to the image (128-pixel
    // tiles) the first time; nothing for a null image or a size of 0 or below.
    void MarkDirty(const CImage32* image, int x, int y, int w, int h);
    // Union of the dirty bounds of the image's entries; all zero when it has none.
    TRect BoundsFor(const CImage32* image) const;
    TRect BoundsOfFirst() const { return BoundsFor(FirstImage()); }
    // Null outside 0 .. Size() - 1.
    TDirtyImageEntry* At(int index);
    const TDirtyImageEntry* At(int index) const;
    int Size() const { return static_cast<int>(entries_.size()); }
    const CImage32* FirstImage() const;
    void Clear() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<TDirtyImageEntry>> entries_;
};

}  // namespace neet
