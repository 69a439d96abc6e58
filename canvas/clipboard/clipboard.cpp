// The system clipboard over QClipboard and the blends that flatten deep layers for it.
#include "canvas/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/qt/qt_image.h"
#include "image/tiles/composite_pairs.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// Null without a GUI application: there is no clipboard to reach then.
QClipboard* Clipboard() {
    if (!QGuiApplication::instance()) return nullptr;
    return QGuiApplication::clipboard();
}

// Passes a finished picture to the system clipboard. Without a clipboard, or with a null picture,
// setImage is not called and the old contents stay.
bool HandOver(const QImage& image) {
    QClipboard* clipboard = Clipboard();
    if (!clipboard || image.isNull()) return false;
    clipboard->setImage(image);
    return true;
}

bool ValidSize(int w, int h) {
    return w > 0 && h > 0;
}

// The clipped source and destination rectangles of a row blend; false when nothing is left.
bool ClipBlend(int dstW, int dstH, int srcW, int srcH, int& x, int& y, int& srcX, int& srcY,
               int& width, int& height) {
    // The sums run in 64 bits, so positions and sizes near the ends of int cannot wrap before they
    // are cut down.
    int64_t sx = srcX, sy = srcY, dx = x, dy = y, w = width, h = height;
    // A start left of the source moves the destination by the same amount and shortens the run, so
    // the pixels that remain keep their target positions.
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    // The same shift in the other direction. With x = -10, srcX = 0 and width 50, a source 50 wide
    // and a destination 100 wide, sx becomes 10, w 40 and dx 0; the limits below, 50 - 10 and 100
    // - 0, leave w at 40.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    w = std::min<int64_t>({w, srcW - sx, dstW - dx});
    h = std::min<int64_t>({h, srcH - sy, dstH - dy});
    if (w <= 0 || h <= 0) return false;
    // The caller's variables are written here and nowhere earlier, so a blend with nothing left
    // leaves them as they were.
    x = int(dx), y = int(dy), srcX = int(sx), srcY = int(sy), width = int(w), height = int(h);
    return true;
}

// Subtracts the listed masks from n 16-bit values of source row sy starting at column sx.
void SubtractMasks(const TCompositeMaskList* masks, uint16_t* values, int sx, int sy, int n) {
    if (!masks) return;
    for (const TCompositeMask& entry : *masks) {
        const CImageTile<CImage16, 128>* mask = entry.mask;
        if (!mask) continue;
        // The mask is addressed by source position plus its own dx and dy, so placing the blend
        // elsewhere in the destination does not shift the mask against the source.
        const int64_t my = int64_t(sy) + entry.dy;
        // Outside its bounds a mask takes nothing away, and the values there stay as they are.
        if (my < 0 || my >= mask->height) continue;
        for (int i = 0; i < n; ++i) {
            const int64_t mx = int64_t(sx) + i + entry.dx;
            if (mx < 0 || mx >= mask->width) continue;
            // Masks act one after another on the value already reduced, so their effects multiply.
            // Mask 0 keeps the value and 65535 clears it: 40000 becomes 40000 - (2621440000 >> 16)
            // = 0.
            values[i] = uint16_t(SubtractMask16(values[i], mask->GetPixel(int(mx), int(my))));
        }
    }
}

// A deep image put on the clipboard as the depth below it, flattened by blend.
template <class Flat, class Deep>
bool PutFlattened(const Deep& image,
                  bool (*blend)(Flat&, int, int, const Deep&, const TCompositeMaskList*),
                  bool (*put)(const Flat&)) {
    // Asking for the clipboard first avoids building a flat copy of the whole image that could not
    // be delivered.
    if (!ValidSize(image.width, image.height) || !Clipboard()) return false;
    Flat flat;
    // The blend draws the whole source at (0, 0) with no masks. If it fails, put is not reached
    // and a half-drawn picture never gets to the clipboard.
    if (!flat.Resize(image.width, image.height) || !blend(flat, 0, 0, image, nullptr)) return false;
    return put(flat);
}

}  // namespace

bool PutImage32ToClipboard(const CImageTile<CImage32, 128>& image) {
    if (!ValidSize(image.width, image.height) || !Clipboard()) return false;
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    // A QImage that could not get its pixel memory is null, so this test must come before the
    // fill.
    if (out.isNull()) return false;
    TiledToQImage32(image, out, 0);
    return HandOver(out);
}

bool PutImage64ToClipboard(const CImageTile<CImage64, 128>& image) {
    return PutFlattened(image, BlendTile64To32, PutImage32ToClipboard);
}

bool PutImage8ToClipboard(const CImageTile<CImage8, 128>& image) {
    if (!ValidSize(image.width, image.height) || !Clipboard()) return false;
    QImage out(image.width, image.height, QImage::Format_Indexed8);
    if (out.isNull()) return false;
    QVector<QRgb> ramp(256);
    // Index i becomes opaque grey i, for example 0x80 becomes 0xFF808080. The inversion of the ink
    // lies in the indices, so the ramp itself simply rises from black to white.
    for (int i = 0; i < 256; ++i) ramp[i] = 0xFF000000u + uint32_t(i) * 0x010101u;
    out.setColorTable(ramp);
    // Ink v is written as grey 255 - v: other programs see dark ink, and it reads back as v.
    TiledToQImage8(image, out, 0);
    return HandOver(out);
}

bool PutImage16ToClipboard(const CImageTile<CImage16, 128>& image) {
    return PutFlattened(image, BlendTile16To8, PutImage8ToClipboard);
}

bool PutImage1ToClipboard(const CImageTile<CImage1, 128>& image) {
    if (!ValidSize(image.width, image.height) || !Clipboard()) return false;
    QImage out(image.width, image.height, QImage::Format_Mono);
    if (out.isNull()) return false;
    // Entry 0 is black and entry 1 white. Ink is written as index 0, so swapping the entries would
    // show the layer as a negative.
    out.setColorTable(QVector<QRgb>{0xFF000000u, 0xFFFFFFFFu});
    TiledToQImage1(image, out, 0);
    return HandOver(out);
}

bool CMangaClipboard::HasImage() {
    QClipboard* clipboard = Clipboard();
    // The clipboard owns the returned data, so the pointer is used at once and not kept; null
    // counts as no image.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasImage();
}

bool CMangaClipboard::HasText() {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

bool ReadClipboardImage(TClipboardContent& content) {
    int32_t& depth = content.depth;
    CImage32& image32 = content.image32;
    CImage8& image8 = content.image8;
    CImage1& image1 = content.image1;
    // A record read before must not report its old image when the clipboard has none now.
    depth = -1;
    if (!CMangaClipboard::HasImage()) return false;
    // HasImage has just found a clipboard, so the pointer is not tested again.
    const QImage image = Clipboard()->image();
    // The clipboard can report an image that still comes out null. The size limit is tested before
    // any conversion, so an oversized picture is refused without being copied; a side of exactly
    // 262144 still passes.
    if (image.isNull() || !ValidSize(image.width(), image.height()) ||
        image.width() > kClipboardMaxSide || image.height() > kClipboardMaxSide)
        return false;
    // The branch goes by bits per pixel, not by format. A 24-bit picture therefore takes the last
    // branch and arrives as 8-bit ink.
    if (image.depth() == 32) {
        // The depth is set after the conversion has succeeded, so a failure leaves it at -1 and
        // the function returns false.
        if (QImageToImage32(image, image32)) depth = 32;
    } else if (image.depth() == 1) {
        // The bits come in inverted by their colours: index 0 of Qt's black-and-white table is
        // black, which is a set bit of a layer.
        const QImage mono = image.format() == QImage::Format_Mono
                                ? image
                                : image.convertToFormat(QImage::Format_Mono);
        if (!mono.isNull() && QImageToImage1(mono, image1)) depth = 1;
    } else {
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
        if (!indexed.isNull() && QImageToImage8(indexed, image8)) depth = 8;
    }
    return depth > 0;
}

bool CMangaClipboard::Read() {
    return ReadClipboardImage(*this);
}

bool LoadImage32FromClipboard(CImage32& image) {
    CMangaClipboard clip;
    if (!clip.Read()) return false;
    if (clip.depth == 32) {
        const int w = clip.image32.Width(), h = clip.image32.Height();
        if (!image.Resize(w, h)) return false;
        // Copying row by row through RowPtr means that neither image has to store its rows without
        // gaps.
        for (int y = 0; y < h; ++y)
            std::memcpy(image.RowPtr(y), clip.image32.RowPtr(y), size_t(w) * 4);
        return true;
    }
    if (clip.depth == 8) {
        const int w = clip.image8.Width(), h = clip.image8.Height();
        if (!image.Resize(w, h)) return false;
        TPaintContext32 ctx;
        for (int y = 0; y < h; ++y) {
            uint32_t* row = image.RowPtr(y);
            // The span paints over what the row holds, so the row is first cleared to transparent,
            // whatever Resize left in it.
            std::memset(row, 0, size_t(w) * 4);
            ctx.y = y;
            ctx.RunSpanCoverage8(clip.image8.RowPtr(y), 0, reinterpret_cast<TPixel32*>(row), 0, w);
        }
        return true;
    }
    // Read returned true and depths 32 and 8 are dealt with, so the image is a 1-bit one.
    const int w = clip.image1.Width(), h = clip.image1.Height();
    if (!image.Resize(w, h)) return false;
    for (int y = 0; y < h; ++y) std::memset(image.RowPtr(y), 0, size_t(w) * 4);
    TPaintContext32 ctx;
    return PaintImage1To32(ctx, image, 0, 0, clip.image1, 0, 0, w, h);
}

// These overrides just forward to the free functions, so the commands and direct callers get the
// same conversions and the same results.
bool CQtSystemClipboard::PutImage32(const CImageTile<CImage32, 128>& image) {
    return PutImage32ToClipboard(image);
}
bool CQtSystemClipboard::PutImage64(const CImageTile<CImage64, 128>& image) {
    return PutImage64ToClipboard(image);
}
bool CQtSystemClipboard::PutImage8(const CImageTile<CImage8, 128>& image) {
    return PutImage8ToClipboard(image);
}
bool CQtSystemClipboard::PutImage16(const CImageTile<CImage16, 128>& image) {
    return PutImage16ToClipboard(image);
}
bool CQtSystemClipboard::PutImage1(const CImageTile<CImage1, 128>& image) {
    return PutImage1ToClipboard(image);
}
bool CQtSystemClipboard::Read(TClipboardContent& content) {
    return ReadClipboardImage(content);
}

bool MaskedSubtractBlend(TPaintContext32& ctx, CImageTile<CImage32, 128>& dst, int x, int y,
                         const CImageTile<CImage64, 128>& src, int srcX, int srcY, int width,
                         int height, const TCompositeMaskList* masks) {
    return Composite(ctx, dst, x, y, src, srcX, srcY, width, height, masks);
}

bool MaskedCopyBlend(TPaintContext8& ctx, CImageTile<CImage8, 128>& dst, int x, int y,
                     const CImageTile<CImage16, 128>& src, int srcX, int srcY, int width,
                     int height, const TCompositeMaskList* masks) {
    // From here on the positions and the size are the clipped ones, which keeps the spans below
    // inside both images.
    if (!ClipBlend(dst.width, dst.height, src.width, src.height, x, y, srcX, srcY, width, height))
        return false;
    // The span protocol reads and writes whole tile rows at their absolute positions.
    std::vector<uint16_t> values(static_cast<size_t>(src.columns) * 128);
    std::vector<uint8_t> row(static_cast<size_t>(dst.columns) * 128);
    std::vector<uint8_t> coverage(static_cast<size_t>(width));
    // A source row without content would add nothing and can be skipped, except in replace mode,
    // where its empty values must overwrite the destination.
    const bool skipEmpty = ctx.op != kOpReplace;
    // PutSpan's outcome is not tested in the loop. A tile that could not be allocated shows as
    // growth of this counter, which is compared again after the last row.
    const uint64_t failed = dst.CountFailedAllocations();
    for (int j = 0; j < height; ++j) {
        const int sy = srcY + j;
        if (skipEmpty && !TileSpanHasContent16(src, srcX, sy, width)) continue;
        // A failed read ends the blend at once; rows finished earlier stay written and are already
        // in the dirty rectangle.
        if (!src.GetSpan(values.data(), srcX, sy, width) ||
            !dst.GetSpan(row.data(), x, y + j, width))
            return false;
        // GetSpan stored the first pixel at index srcX, while coverage starts at 0. That is why
        // the span call below takes offset 0 for the coverage and x for the destination row.
        uint16_t* v = values.data() + srcX;
        SubtractMasks(masks, v, srcX, sy, width);
        // The masks have to be applied before this step, while the value still has 16 bits. The
        // high byte is kept: 0xFFFF gives 255, 0x80FF gives 128, and values below 256 give 0.
        for (int i = 0; i < width; ++i) coverage[size_t(i)] = uint8_t(v[i] >> 8);
        ctx.x = x;
        ctx.y = y + j;
        ctx.RunSpanCoverage8(coverage.data(), 0, row.data(), x, width);
        dst.PutSpan(row.data(), x, y + j, width);
        ctx.dirty.Union(TRect(x, y + j, width, 1));
    }
    return dst.CountFailedAllocations() == failed;
}

bool BlendTile64To32(CImageTile<CImage32, 128>& dst, int x, int y,
                     const CImageTile<CImage64, 128>& src, const TCompositeMaskList* masks) {
    // The context lives for this call alone, so its dirty rectangle is lost. A caller that needs
    // the changed area must use MaskedSubtractBlend with a context of its own.
    TPaintContext32 ctx;
    return MaskedSubtractBlend(ctx, dst, x, y, src, 0, 0, src.width, src.height, masks);
}

bool BlendTile16To8(CImageTile<CImage8, 128>& dst, int x, int y,
                    const CImageTile<CImage16, 128>& src, const TCompositeMaskList* masks) {
    TPaintContext8 ctx;
    return MaskedCopyBlend(ctx, dst, x, y, src, 0, 0, src.width, src.height, masks);
}

bool PaintImage1To32(TPaintContext32& ctx, CImage32& dst, int x, int y, const CImage1& src,
                     int srcX, int srcY, int width, int height) {
    if (!ClipBlend(dst.Width(), dst.Height(), src.Width(), src.Height(), x, y, srcX, srcY, width,
                   height))
        return false;
    for (int j = 0; j < height; ++j) {
        ctx.x = x;
        ctx.y = y + j;
        // The row pointer and the column srcX are passed separately, because a column of a 1-bit
        // row can begin in the middle of a byte.
        ctx.PaintMaskSpan(src.RowPtr(srcY + j), srcX,
                          reinterpret_cast<TPixel32*>(dst.RowPtr(y + j)), x, width);
        ctx.dirty.Union(TRect(x, y + j, width, 1));
    }
    return true;
}

bool TileRowHasContent16(const CImageTile<CImage16, 128>& image, int y) {
    return TileSpanHasContent16(image, 0, y, image.width);
}

}  // namespace neet
