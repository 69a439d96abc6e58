#include "image/qt/screen_image.h"

#include <QImage>
#include <QPainter>
#include <climits>
#include <cstdlib>
#include <new>

namespace neet {

namespace {
void ReleaseBlock(void* block) {
    std::free(block);
}
}  // namespace

CImageView::CImageView() : CImageView(8, 8) {}

CImageView::CImageView(int w, int h) : CImage32(NoStorage{}) {
    Resize(w, h);
}

CImageView::~CImageView() {
    delete image;
    image = nullptr;
    pixels = nullptr;
}

void CImageView::FreePixels() {
    delete image;
    image = nullptr;
    pixels = nullptr;
    // Without a QImage no row can be addressed, so no size may suggest otherwise.
    SetGeometry(0, 0, 4);
}

bool CImageView::Resize(int w, int h) {
    if (w == width && h == height && image) return true;
    if (w <= 0 || h <= 0) return false;
    // The geometry is int-based: a stride or pixel count past INT_MAX cannot be addressed.
    const long long count = static_cast<long long>(w) * h;
    if (static_cast<long long>(w) * 4 > INT_MAX || count > INT_MAX) return false;
    // The block comes from the flagged allocator, so a failure is seen like any other image's;
    // it is made before the old one goes, so that a refused size leaves the image as it was.
    void* block = AllocFlagged(static_cast<size_t>(count) * 4);
    if (!block) return false;
    QImage* fresh = new (std::nothrow)
        QImage(static_cast<uchar*>(block), w, h, w * 4, QImage::Format_RGB32, ReleaseBlock, block);
    if (!fresh || fresh->isNull()) {
        // Without a valid QImage nothing took the block over.
        delete fresh;
        std::free(block);
        return false;
    }
    delete image;
    image = fresh;
    pixels = nullptr;
    SetGeometry(w, h, 4);
    return true;
}

uint32_t* CImageView::PixelPtr(int x, int y) {
    return image && Contains(x, y) ? PixelPtrUnchecked(x, y) : nullptr;
}

const uint32_t* CImageView::PixelPtr(int x, int y) const {
    return image && Contains(x, y) ? PixelPtrUnchecked(x, y) : nullptr;
}

uint32_t* CImageView::PixelPtrUnchecked(int x, int y) {
    // scanLine detaches, so a QImage copy taken by a caller keeps its own pixels.
    return reinterpret_cast<uint32_t*>(image->scanLine(y)) + x;
}

const uint32_t* CImageView::PixelPtrUnchecked(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(image->constScanLine(y)) + x;
}

void CImageView::DrawAtOrigin(QPainter* painter) const {
    Draw(painter, 0, 0);
}

void CImageView::Draw(QPainter* painter, int x, int y) const {
    if (!painter || !image) return;
    // Double rectangles: Qt's int ones keep their far edge in an int, which x and y near the
    // limits overflow; such places are off any device and drawn as nothing.
    painter->drawImage(QRectF(x, y, width, height), *image, QRectF(0, 0, width, height));
}

void CImageView::DrawRect(QPainter* painter, const TRect& r) const {
    if (!painter || !image) return;
    const TRect part = TRect::Intersect(r, TRect(0, 0, width, height));
    if (part.w <= 0 || part.h <= 0) return;
    const QRectF area(part.x, part.y, part.w, part.h);
    painter->drawImage(area, *image, area);
}

CImageViewWin32::CImageViewWin32() : CImage32(NoStorage{}) {
    CImageViewWin32::Resize(8, 8);
}

CImageViewWin32::~CImageViewWin32() {
    // The QImage only borrows the block, which the base destructor frees.
    delete image;
    image = nullptr;
}

void CImageViewWin32::FreePixels() {
    delete image;
    image = nullptr;
    FreeBlock();
}

bool CImageViewWin32::Resize(int w, int h) {
    if (w == width && h == height && pixels && image) return true;
    FreePixels();
    // Clamps to at least 1 x 1; a block that cannot be had leaves the 1 x 1 inline buffer.
    const bool ok = AllocateBlock(w, h, 32);
    image = new (std::nothrow) QImage(pixels, width, height, bytesPerRow, QImage::Format_ARGB32);
    return ok && image;
}

void CDirtyImageList::MarkDirty(const CImage32* target, int x, int y, int w, int h) {
    if (!target || w <= 0 || h <= 0) return;
    for (const auto& entry : entries_) {
        if (entry->target == target) {
            entry->grid.MarkRect(x, y, w, h);
            return;
        }
    }
    auto entry = std::make_unique<TDirtyImageEntry>();
    entry->target = target;
    entry->grid.Resize(target->width, target->height, 128, true);
    entry->grid.MarkRect(x, y, w, h);
    entries_.push_back(std::move(entry));
}

TRect CDirtyImageList::BoundsFor(const CImage32* target) const {
    TRect bounds;
    for (const auto& entry : entries_)
        if (entry->target == target) bounds.Union(entry->grid.GetBounds());
    return bounds;
}

TDirtyImageEntry* CDirtyImageList::At(int index) {
    return index >= 0 && index < Size() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

const TDirtyImageEntry* CDirtyImageList::At(int index) const {
    return index >= 0 && index < Size() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

const CImage32* CDirtyImageList::FirstImage() const {
    return entries_.empty() ? nullptr : entries_.front()->target;
}

}  // namespace neet
