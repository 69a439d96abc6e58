/*
 * Converts pixels between QImage and the engine's plain and tiled images at 1, 8 and 32 bits.
 * Imports normalise the source format where needed, resize the destination, then translate row by
 * row, with lookup tables for the 1- and 8-bit forms. Exports write into a QImage the caller has
 * already allocated, pulling tiled rows through a shared row reader, and set the resolution last.
 * Ink is inverted on the way in and out, so the two directions must stay mirror images of each
 * other.
 */
#include "image/qt/qt_image.h"

#include <QImage>
#include <cstring>
#include <vector>

#include "base/numeric/bits.h"
#include "base/numeric/math_util.h"
#include "base/numeric/pixel_value.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// True for formats whose scan lines can be handled directly as 0xAARRGGBB words. Premultiplied
// ARGB is left out on purpose: its colour channels are scaled by alpha, so copying the words would
// darken translucent pixels.
bool IsArgbWords(QImage::Format f) {
    return f == QImage::Format_ARGB32 || f == QImage::Format_RGB32;
}

// Index -> ink of a mono QImage: a dark table colour is ink; Qt's default table (black, white)
// stands in for missing entries.
bool IndexIsInk(const QImage& image, int index) {
    // Mono images may carry a table with fewer than two colours, so the index is checked before
    // the lookup.
    const QRgb colour =
        index < image.colorCount() ? image.color(index) : (index == 0 ? 0xFF000000u : 0xFFFFFFFFu);
    return GetLuminance32(colour) <= 127;
}

// Bytes of one tile row band of every tile column, read through the tiled image's own span
// reader so unwritten tiles give their fill.
template <class T>
class CTiledRowReader {
public:
    using Pixel = typename CImageTile<T, 128>::Pixel;

    // The buffer is sized in whole tile columns rather than by the image width, so a last tile
    // that reaches past the width still fits. The reader keeps a reference, so the tiled image
    // must outlive it.
    explicit CTiledRowReader(const CImageTile<T, 128>& tiled)
        : m_tiled(tiled),
          m_row(static_cast<size_t>(tiled.columns > 0 ? tiled.columns : 0) *
                CImageTile<T, 128>::kTileRowElems) {}

    // Null when the row is outside the tiled image.
    const Pixel* Row(int y) {
        if (m_row.empty()) return nullptr;
        // One buffer serves all rows: use the returned pointer before asking for the next row.
        return m_tiled.GetSpan(m_row.data(), 0, y, m_tiled.width);
    }

private:
    const CImageTile<T, 128>& m_tiled;
    std::vector<Pixel> m_row;
};

int OverlapWidth(int a, int b) {
    return a < b ? a : b;
}

// A row of w words into row y of the target: straight into ARGB words (alpha ORed in), else a
// pixel at a time for other formats.
void WriteRow32(QImage& target, int y, const uint32_t* src, int w, bool words, uint32_t alpha) {
    // Callers keep y and w inside the target, as nothing is checked here. The alpha value matters
    // only on the word path; setPixel leaves the conversion to the target's format to Qt.
    if (words) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int x = 0; x < w; ++x) dst[x] = src[x] | alpha;
    } else {
        for (int x = 0; x < w; ++x) target.setPixel(x, y, src[x]);
    }
}

}  // namespace

void SetImageDpi(QImage& image, int dpi) {
    if (dpi <= 0) return;
    const int dots = DpiToDotsPerMeter(dpi);
    image.setDotsPerMeterX(dots);
    image.setDotsPerMeterY(dots);
}

bool QImageToImage32(const QImage& source, CImage32& image) {
    if (source.isNull()) return false;
    QImage converted;
    const QImage* from = &source;
    // 8-bit sources skip the conversion because their raw bytes are wanted, not their table
    // colours. The converted image is declared outside this block since the pointer to it is used
    // until the end of the function.
    if (source.depth() != 8 && !IsArgbWords(source.format())) {
        converted = source.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull()) return false;
        from = &converted;
    }
    const int w = from->width();
    const int h = from->height();
    // Resized only after the conversion has succeeded, so an earlier failure leaves the
    // destination as it was.
    if (!image.Resize(w, h)) return false;
    const bool grey = from->depth() == 8;
    const uint32_t alpha = from->format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    for (int y = 0; y < h; ++y) {
        uint32_t* dst = image.RowPtr(y);
        if (grey) {
            const uchar* src = from->constScanLine(y);
            // The multiplication copies the byte into the three colour channels; even 255 gives
            // only 0xFFFFFF, so nothing carries into the alpha byte.
            for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u + src[x] * 0x010101u;
        } else {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(from->constScanLine(y));
            for (int x = 0; x < w; ++x) dst[x] = src[x] | alpha;
        }
    }
    return true;
}

bool QImageToImage8(const QImage& source, CImage8& image) {
    if (source.isNull() || source.depth() != 8) return false;
    // One entry for every possible byte, so the pixel loop needs no range check even when an index
    // lies past the colour table.
    uint8_t ink[256];
    if (source.format() == QImage::Format_Indexed8) {
        const int count = source.colorCount();
        for (int i = 0; i < 256; ++i)
            ink[i] = i < count ? static_cast<uint8_t>(255 - GetLuminance32(source.color(i))) : 0;
    } else {
        const bool alphaOnly = source.format() == QImage::Format_Alpha8;
        // Grey 30 becomes ink 225, while an alpha value of 30 stays ink 30, because alpha already
        // measures coverage.
        for (int i = 0; i < 256; ++i) ink[i] = static_cast<uint8_t>(alphaOnly ? i : 255 - i);
    }
    const int w = source.width();
    const int h = source.height();
    if (!image.Resize(w, h)) return false;
    for (int y = 0; y < h; ++y) {
        const uchar* src = source.constScanLine(y);
        uint8_t* dst = image.RowPtr(y);
        for (int x = 0; x < w; ++x) dst[x] = ink[src[x]];
    }
    return true;
}

bool QImageToImage1(const QImage& source, CImage1& image) {
    if (source.isNull()) return false;
    // Conversions make a new image: the caller's bits are never reordered in place.
    QImage converted;
    const QImage* from = &source;
    if (source.format() != QImage::Format_Mono && source.format() != QImage::Format_MonoLSB) {
        // ThresholdDither gives a hard black and white cut; Qt's default dithering would scatter
        // dots over grey areas.
        converted = source.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        if (converted.isNull()) return false;
        from = &converted;
    }
    // Taken from the image actually read, since a converted one has its own table. Either index
    // may be the dark one, or both or neither.
    const bool inkIsZero = IndexIsInk(*from, 0);
    const bool inkIsOne = IndexIsInk(*from, 1);
    const bool msbFirst = from->format() == QImage::Format_Mono;
    const int w = from->width();
    const int h = from->height();
    if (!image.Resize(w, h)) return false;
    uint8_t map[256];
    // Translates eight pixels per lookup. Example: in Format_Mono with black at index 0 and white
    // at 1, the byte 0x80 has only its leftmost pixel white; reversed it is 0x01, inverted 0xFE,
    // so every pixel but the first is ink.
    for (int i = 0; i < 256; ++i) {
        uint8_t b = static_cast<uint8_t>(i);
        if (msbFirst) ReverseBitOrder(b);
        // Bit value -> ink: same, inverted, or one answer for both values.
        if (inkIsZero && inkIsOne)
            b = 0xFF;
        else if (!inkIsZero && !inkIsOne)
            b = 0x00;
        else if (inkIsZero)
            b = static_cast<uint8_t>(~b);
        map[i] = b;
    }
    const int bytes = (w + 7) / 8;
    // Width 10 takes 2 bytes and gives the mask 0x03, keeping pixels 8 and 9. Without it, the
    // inversion above could turn padding bits into ink. A width divisible by 8 keeps the whole
    // last byte.
    const uint8_t lastMask = (w & 7) ? static_cast<uint8_t>((1u << (w & 7)) - 1) : 0xFF;
    for (int y = 0; y < h; ++y) {
        const uchar* src = from->constScanLine(y);
        uint8_t* dst = image.RowPtr(y);
        for (int i = 0; i < bytes; ++i) dst[i] = map[src[i]];
        dst[bytes - 1] &= lastMask;
    }
    return true;
}

void CopyToQImage(const CImage32& image, QImage& target, int dpi) {
    // The row writer does no clipping, so the sizes must match exactly.
    if (target.width() != image.width || target.height() != image.height) return;
    const int w = image.width;
    const int h = image.height;
    const bool words = IsArgbWords(target.format());
    const uint32_t alpha = target.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = image.RowPtr(y);
        if (!src) continue;
        WriteRow32(target, y, src, w, words, alpha);
    }
    SetImageDpi(target, dpi);
}

void TiledToQImage32(const CImageTile<CImage32, 128>& tiled, QImage& target, int dpi) {
    const int w = OverlapWidth(tiled.width, target.width());
    const int h = OverlapWidth(tiled.height, target.height());
    CTiledRowReader<CImage32> reader(tiled);
    const bool words = IsArgbWords(target.format());
    const uint32_t alpha = target.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = reader.Row(y);
        // Rows are read from the top down, so the first one outside the tiled image ends the copy.
        // The resolution below is set even when no row was copied.
        if (!src) break;
        WriteRow32(target, y, src, w, words, alpha);
    }
    SetImageDpi(target, dpi);
}

void TiledToQImage8(const CImageTile<CImage8, 128>& tiled, QImage& target, int dpi) {
    const int w = OverlapWidth(tiled.width, target.width());
    const int h = OverlapWidth(tiled.height, target.height());
    CTiledRowReader<CImage8> reader(tiled);
    // Only indices are written here and the target's colour table is not touched, so the caller
    // supplies a table that suits them. Ink 200 is stored as 55.
    const bool bytes = target.depth() == 8;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = reader.Row(y);
        if (!src) break;
        if (bytes) {
            uchar* dst = target.scanLine(y);
            for (int x = 0; x < w; ++x) dst[x] = static_cast<uchar>(255 - src[x]);
        } else {
            for (int x = 0; x < w; ++x)
                target.setPixel(x, y, 0xFF000000u + (255u - src[x]) * 0x010101u);
        }
    }
    SetImageDpi(target, dpi);
}

void TiledToQImage1(const CImageTile<CImage1, 128>& tiled, QImage& target, int dpi) {
    const int w = OverlapWidth(tiled.width, target.width());
    const int h = OverlapWidth(tiled.height, target.height());
    CTiledRowReader<CImage1> reader(tiled);
    const QImage::Format format = target.format();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = reader.Row(y);
        if (!src) break;
        if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
            const bool msbFirst = format == QImage::Format_Mono;
            uchar* dst = target.scanLine(y);
            // Bits are changed one at a time so that those past w in the last byte keep their
            // value. For x = 10 the source bit is bit 2 of byte 1; the target bit in that byte is
            // 0x20 in Format_Mono and 0x04 in Format_MonoLSB.
            for (int x = 0; x < w; ++x) {
                const int ink = (src[x >> 3] >> (x & 7)) & 1;
                const uchar bit = static_cast<uchar>(msbFirst ? 0x80u >> (x & 7) : 1u << (x & 7));
                // Index 1 - v: ink clears the bit.
                if (ink) {
                    dst[x >> 3] &= static_cast<uchar>(~bit);
                } else {
                    dst[x >> 3] |= bit;
                }
            }
        } else if (target.depth() == 8) {
            uchar* dst = target.scanLine(y);
            // One byte per pixel holding index 0 for ink or 1 for blank, not a grey level, so the
            // target's table needs its dark colour first.
            for (int x = 0; x < w; ++x)
                dst[x] = static_cast<uchar>(1 - ((src[x >> 3] >> (x & 7)) & 1));
        } else {
            for (int x = 0; x < w; ++x) {
                const int ink = (src[x >> 3] >> (x & 7)) & 1;
                target.setPixel(x, y, ink ? 0xFF000000u : 0xFFFFFFFFu);
            }
        }
    }
    SetImageDpi(target, dpi);
}

bool CopyTiledToImage(const CImageTile<CImage32, 128>& tiled, CImage32& image) {
    if (tiled.width <= 0 || tiled.height <= 0) return false;
    if (!image.Resize(tiled.width, tiled.height)) return false;
    CTiledRowReader<CImage32> reader(tiled);
    // Both sides hold 32-bit words in the same layout, so a row is copied whole, limited to the
    // image width because the reader's buffer may be longer.
    const size_t rowBytes = static_cast<size_t>(tiled.width) * sizeof(uint32_t);
    for (int y = 0; y < tiled.height; ++y) {
        const uint32_t* src = reader.Row(y);
        uint32_t* dst = image.RowPtr(y);
        if (src && dst) std::memcpy(dst, src, rowBytes);
    }
    return true;
}

}  // namespace neet
