// Conversions between QImage and the plain and tiled images, and the resolution a QImage carries.
// The engine's 1- and 8-bit images hold ink (1 and 255 are full ink, 0 is none); a QImage holds
// colours, so ink becomes dark: index 255 - v of a grey table, the first colour of Qt's
// black-and-white table.
#pragma once

#include <cstdint>

#include "image/tiles/image_fwd.h"

class QImage;

namespace neet {

// Sets both axes' dots per metre from dots per inch, rounded half away from zero (350 dpi gives
// 13780); nothing unless dpi > 0.
void SetImageDpi(QImage& image, int dpi);

// Each resizes the image to the QImage's size and copies every pixel. False, with the image
// unchanged, for a null QImage or one of a depth the form does not take, and false when the resize
// fails. The caller's QImage is never changed.
//
// 32-bit: ARGB32 words as they are (RGB32 made opaque); 8-bit QImages as opaque grey from the
// byte, without the colour table (0x40 -> 0xFF404040); every other format converted to ARGB32
// first.
bool QImageToImage32(const QImage& source, CImage32& image);
// Depth 8 only: an indexed pixel's table colour gives ink 255 - luma (an index past the table
// gives 0); a grey pixel g gives 255 - g; an alpha-only pixel is its own ink.
bool QImageToImage8(const QImage& source, CImage8& image);
// Bits of a mono QImage (highest bit leftmost; other formats are first thresholded to mono) into
// the lowest-bit-first rows. A bit is ink where its table colour is dark (luma 127 or less);
// without a table Qt's own, black then white, is taken. Bits past the width are stored as 0.
bool QImageToImage1(const QImage& source, CImage1& image);

// The image's pixels into a QImage of the same size, then its resolution; a QImage of another
// size is left as it was, resolution included.
void CopyToQImage(const CImage32& image, QImage& target, int dpi);

// The tiled image's pixels (an unwritten tile reads as its fill) into the caller's QImage, then
// its resolution. Pixels outside either image are not touched, so a QImage of the wrong size gets
// the part that overlaps. 32-bit: the words as they are (RGB32 targets made opaque). 8-bit:
// index 255 - v (grey of that value in formats without a table). 1-bit: index 1 - v, so ink is
// index 0 (black, in formats without a table).
void TiledToQImage32(const CImageTile<CImage32, 128>& tiled, QImage& target, int dpi);
void TiledToQImage8(const CImageTile<CImage8, 128>& tiled, QImage& target, int dpi);
void TiledToQImage1(const CImageTile<CImage1, 128>& tiled, QImage& target, int dpi);

// The tiled image flattened into a plain image of its size (unwritten tiles as their fill). False
// for an empty tiled image, with the image unchanged, or when the resize fails.
bool CopyTiledToImage(const CImageTile<CImage32, 128>& tiled, CImage32& image);

}  // namespace neet
