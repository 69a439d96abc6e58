// Whole-image and rectangle operations of the plain images: blits through a paint context,
// copies, fills, bitwise operations, uniformity tests, mirrors, span drawing and a few special
// passes. One family per operation, overloaded on the image class; mixing goes through the span
// functions of the paint contexts, chosen once per call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/spans/paint.h"

namespace neet {

// --- Blits (destination first, source of the same depth) -----------------------------------
bool Blt(CImage1& dst, const TPaintContext1& ctx, int dstX, int dstY, const CImage1& src, int srcX,
         int srcY, int w, int h);
bool Blt(CImage8& dst, const TPaintContext8& ctx, int dstX, int dstY, const CImage8& src, int srcX,
         int srcY, int w, int h);
bool Blt(CImage16& dst, const TPaintContext16& ctx, int dstX, int dstY, const CImage16& src,
         int srcX, int srcY, int w, int h);
bool Blt(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, const CImage32& src,
         int srcX, int srcY, int w, int h);
bool Blt(CImage64& dst, const TPaintContext64& ctx, int dstX, int dstY, const CImage64& src,
         int srcX, int srcY, int w, int h);

// Whole source at (dstX, dstY) with a plain-copy context.
template <class Img>
bool Paste(Img& dst, int dstX, int dstY, const Img& src);
// The rectangle of the source to the same position in the destination.
template <class Img>
bool PasteRect(Img& dst, const Img& src, const TRect& r);
// Resizes the destination to the source's size, then pastes at (0, 0).
template <class Img>
void CopyFrom(Img& dst, const Img& src);

bool PasteWith(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, const CImage32& src);
bool PasteWith(CImage64& dst, const TPaintContext64& ctx, int dstX, int dstY, const CImage64& src);
bool PasteRectAt(CImage32& dst, int dstX, int dstY, const CImage32& src, int srcX, int srcY, int w,
                 int h);
// The rectangle of the source to the same position, through the context.
bool BltSameRect(CImage32& dst, const TPaintContext32& ctx, const CImage32& src, const TRect& r);

// --- Scaled blits (32-bit, nearest source pixel in 16.16 steps) ------------------------------
bool StretchBlt(CImage32& dst, const TPaintContext32& ctx, int dstX, int dstY, int dstW, int dstH,
                const CImage32& src, int srcX, int srcY, int srcW, int srcH);
bool StretchWith(CImage32& dst, const TPaintContext32& ctx, const TRect& dstRect,
                 const CImage32& src);
bool StretchPaste(CImage32& dst, const TRect& dstRect, const CImage32& src);
bool StretchFill(CImage32& dst, const CImage32& src);

// --- Context fills ----------------------------------------------------------------------------
// The context's solid run over every row of the clipped rectangle; false when nothing is left.
bool FillRectWith(CImage8& img, const TPaintContext8& ctx, int x, int y, int w, int h);
bool FillRectWith(CImage16& img, const TPaintContext16& ctx, int x, int y, int w, int h);
bool FillRectWith(CImage32& img, const TPaintContext32& ctx, int x, int y, int w, int h);
bool FillRectWith(CImage64& img, const TPaintContext64& ctx, int x, int y, int w, int h);
template <class Img, class Ctx>
bool FillWith(Img& img, const Ctx& ctx) {
    return FillRectWith(img, ctx, 0, 0, img.width, img.height);
}

bool FillRect(CImage1& img, int x, int y, int w, int h, int bit);
bool FillRect(CImage8& img, int x, int y, int w, int h, uint8_t value);     // replace
bool FillRect(CImage16& img, int x, int y, int w, int h, uint16_t value);   // op 4, full
bool FillRect(CImage32& img, int x, int y, int w, int h, uint32_t colour);  // replace
bool FillRect(CImage64& img, int x, int y, int w, int h, uint64_t colour);  // replace
inline bool FillTRect(CImage32& img, const TRect& r, uint32_t colour) {
    return FillRect(img, r.x, r.y, r.w, r.h, colour);
}
// Straight-alpha normal blend of the colour at the opacity.
bool BlendRect(CImage32& img, int x, int y, int w, int h, uint32_t colour, int opacity);
inline bool BlendTRect(CImage32& img, const TRect& r, uint32_t colour, int opacity) {
    return BlendRect(img, r.x, r.y, r.w, r.h, colour, opacity);
}
inline bool BlendAll(CImage32& img, uint32_t colour, int opacity) {
    return BlendRect(img, 0, 0, img.width, img.height, colour, opacity);
}

// Stores value into count words from dst on: memset where the word is one byte repeated, 16-byte
// stores otherwise (a loop over a pixel struct compiles to one store per pixel). Every fill of a
// plain image and of the tiled image's rows comes through here.
void FillWords(uint8_t* dst, size_t count, uint8_t value);
void FillWords(uint16_t* dst, size_t count, uint16_t value);
void FillWords(uint32_t* dst, size_t count, uint32_t value);
void FillWords(uint64_t* dst, size_t count, uint64_t value);

// Whole-image fills without clipping or context.
void Fill(CImage1& img, int bit);  // every byte 0x00 or 0xFF
void Fill(CImage8& img, uint8_t value);
void Fill(CImage16& img, uint16_t value);
void Fill(CImage32& img, uint32_t value);
void Fill(CImage64& img, uint64_t value);

// --- Bitwise operations ------------------------------------------------------------------------
// kind 0 AND, 1 OR, 2 XOR, 3 NOT, 4 threshold (64-bit: nothing); 32-bit also 5 over a
// background, 6 value colour with alpha from inverse luma, 7 grey, 8 alpha from inverse mean.
void BitOp(CImage8& img, int kind, uint8_t value);
void BitOp(CImage16& img, int kind, uint16_t value);
void BitOp(CImage32& img, int kind, uint32_t value);
void BitOp(CImage64& img, int kind, uint64_t value);
void BitOpRect(CImage8& img, int x, int y, int w, int h, int kind, uint8_t value);
void BitOpRect(CImage16& img, int x, int y, int w, int h, int kind, uint16_t value);
void BitOpRect(CImage32& img, int x, int y, int w, int h, int kind, uint32_t value);
void BitOpRect(CImage64& img, int x, int y, int w, int h, int kind, uint64_t value);

// --- Uniformity (first pixel to value; the image must be at least 1 x 1) ----------------------
bool IsUniform(const CImage1& img, uint8_t& value);  // value 0 or 1; bytes all 0x00 or all 0xFF
bool IsUniform(const CImage8& img, uint8_t& value);
bool IsUniform(const CImage16& img, uint16_t& value);
bool IsUniform(const CImage32& img, uint32_t& value);
bool IsUniform(const CImage64& img, uint64_t& value);
bool IsAll(const CImage8& img, uint8_t value);
bool IsAll(const CImage32& img, uint32_t value);
bool Equals(const CImage32& a, const CImage32& b);

// --- Transparent clean-up ----------------------------------------------------------------------
void ClearTransparent(CImage32& img);
void ClearTransparent(CImage64& img);
inline void ClearTransparentPixel32(uint32_t& p) {
    if ((p >> 24) == 0) p = 0;
}
inline void ClearTransparentPixel64(uint64_t& p) {
    if ((p >> 48) == 0) p = 0;
}

// --- Span drawing ------------------------------------------------------------------------------
bool HLineBlend(CImage32& img, int x0, int x1, int y, uint32_t colour, int opacity);
bool VLineBlend(CImage32& img, int x, int y0, int y1, uint32_t colour, int opacity);
bool HLine(CImage8& img, int x0, int x1, int y, uint8_t value, int opacity);
bool HLineAA(CImage32& img, double x0, double x1, int y, uint32_t colour, int opacity);
bool HLineAA(CImage8& img, double x0, double x1, int y, uint8_t value, int opacity);
void FillVerticalGradient(CImage32& img, uint32_t top, uint32_t bottom);

// --- Mirrors -----------------------------------------------------------------------------------
void MirrorHorizontal(CImage32& img);
void MirrorHorizontal(CImage8& img);
void MirrorVertical(CImage32& img);
void MirrorVertical(CImage8& img);

// --- Special passes ----------------------------------------------------------------------------
void Unpremultiply(CImage32& img);
// Bounds of the differing pixels; the full image when the sizes differ; null when equal.
TRect DiffBounds(const CImage32& a, const CImage32& b);
// Largest |x| and |y| of the 16.16 displacement pairs stored in the pixels.
void MaxAbsDisplacement(const CImage64& img, int& maxX, int& maxY);

}  // namespace neet
