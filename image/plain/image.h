// Plain raster images of 1, 8, 16, 32 and 64 bits per pixel under one abstract base, and the
// flagged allocator that every image and tile pixel block comes from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace neet {

// malloc that reports failure with null and by setting the process-wide out-of-memory flag.
void* AllocFlagged(size_t bytes);
// True once any flagged allocation has failed; nothing clears it.
bool OutOfMemoryFlag();
// Flagged allocations refused so far in the process. Several calls report a refused level or
// preview table by nothing at all; an operation that must be all-or-nothing compares this count
// before and after them.
uint64_t CountFlaggedAllocationFailures();

// Size, stride and one pixel block. The inline buffer keeps every image usable as a 1 x 1 image
// when its block cannot be had. Copying a base is not allowed: it owns its block.
class CImageBase {
public:
    virtual ~CImageBase();
    // True when pixels addresses every pixel as one block of rows of bytesPerRow bytes.
    virtual bool IsLinear() const = 0;

    CImageBase(const CImageBase&) = delete;
    CImageBase& operator=(const CImageBase&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    int BytesPerRow() const { return bytesPerRow; }
    uint8_t* Pixels() { return pixels; }
    const uint8_t* Pixels() const { return pixels; }
    bool UsesInlineBuffer() const { return pixels == inlineBuffer; }
    // Pixels that can be read: a screen image may have none.
    bool HasPixels() const { return width > 0 && height > 0 && pixels != nullptr; }

    // True when the rectangle clipped to the image keeps a positive width and height.
    bool IntersectsRect(int x, int y, int w, int h) const;

    // Replaces the block with one of side x side pixels from the tile pool of its byte size
    // (image/plain/tile_pool.h), or from the heap when no pool takes that size. Its pixels are
    // unset; zeroed, when given, tells whether they are known to be 0. One allocation point; on
    // failure the image is 1 x 1 on the inline buffer and the failure is flagged.
    bool AllocateTileBlock(int side, int bitsPerPixel, bool* zeroed = nullptr);
    bool HasPooledBlock() const { return pooledBlock; }

    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    bool isPow2 = false;
    bool pooledBlock = false;  // the block goes back to the tile pool of its size
    uint8_t* pixels = nullptr;
    alignas(8) uint8_t inlineBuffer[8] = {};

protected:
    CImageBase() : pixels(inlineBuffer) {}

    // bytesPerPixel is 0.125 for 1-bit images.
    void SetGeometry(int w, int h, double bytesPerPixel);
    static void ClampSize(int& w, int& h);
    // Frees the heap block, if any, leaving pixels null.
    void FreeBlock();
    // Clamps the size, allocates a new block and sets the geometry; on failure (including a
    // size too large to address) falls back to the inline buffer as 1 x 1 and returns false.
    bool AllocateBlock(int w, int h, int bitsPerPixel);
    bool Contains(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }
    uint8_t* RowAt(int y) const {
        return pixels + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(bytesPerRow);
    }
};

// Shared resize/row/pixel addressing of the depths with whole-byte pixels; P is the pixel word.
template <typename P>
class CImagePlain : public CImageBase {
public:
    bool IsLinear() const override { return true; }

protected:
    bool ResizePlain(int w, int h) {
        if (w == width && h == height) return true;
        FreeBlock();
        return AllocateBlock(w, h, static_cast<int>(sizeof(P) * 8));
    }
    P* PixelAt(int x, int y) const { return Contains(x, y) ? UncheckedAt(x, y) : nullptr; }
    P* UncheckedAt(int x, int y) const {
        return reinterpret_cast<P*>(pixels) +
               (static_cast<ptrdiff_t>(x) + static_cast<ptrdiff_t>(y) * width);
    }
    P* RowAtChecked(int y) const {
        if (width == 0 || static_cast<unsigned>(y) >= static_cast<unsigned>(height)) return nullptr;
        return reinterpret_cast<P*>(RowAt(y));
    }
};

// 1-bit image: bit (x & 7) of byte x / 8 of a row, lowest bit the leftmost pixel.
class CImage1 : public CImageBase {
public:
    CImage1();
    CImage1(int w, int h);
    ~CImage1() override = default;
    bool IsLinear() const override { return true; }

    bool Resize(int w, int h);
    // Byte holding pixel (x, y), null outside.
    uint8_t* BytePtr(int x, int y) { return Contains(x, y) ? ByteUnchecked(x, y) : nullptr; }
    const uint8_t* BytePtr(int x, int y) const {
        return Contains(x, y) ? ByteUnchecked(x, y) : nullptr;
    }
    uint8_t* BytePtrUnchecked(int x, int y) { return ByteUnchecked(x, y); }
    const uint8_t* BytePtrUnchecked(int x, int y) const { return ByteUnchecked(x, y); }
    uint8_t* RowPtr(int y);
    const uint8_t* RowPtr(int y) const { return const_cast<CImage1*>(this)->RowPtr(y); }
    uint8_t* RowPtrSigned(int y);

private:
    uint8_t* ByteUnchecked(int x, int y) const { return RowAt(y) + (x >> 3); }
};

class CImage8 : public CImagePlain<uint8_t> {
public:
    CImage8();
    CImage8(int w, int h);
    ~CImage8() override = default;

    bool Resize(int w, int h) { return ResizePlain(w, h); }
    uint8_t* PixelPtr(int x, int y) { return PixelAt(x, y); }
    const uint8_t* PixelPtr(int x, int y) const { return PixelAt(x, y); }
    uint8_t* PixelPtrUnchecked(int x, int y) { return UncheckedAt(x, y); }
    const uint8_t* PixelPtrUnchecked(int x, int y) const { return UncheckedAt(x, y); }
    uint8_t* RowPtr(int y) { return RowAtChecked(y); }
    const uint8_t* RowPtr(int y) const { return RowAtChecked(y); }

    // Every pixel v becomes table[v] (256 entries).
    void ApplyTable(const uint8_t* table);
    // Through the 8-bit brightness/contrast table (image/plain/lut.h).
    void ApplyBrightnessContrast(int brightness, int contrast);
};

class CImage16 : public CImagePlain<uint16_t> {
public:
    CImage16();
    CImage16(int w, int h);
    ~CImage16() override = default;

    bool Resize(int w, int h) { return ResizePlain(w, h); }
    uint16_t* PixelPtr(int x, int y) { return PixelAt(x, y); }
    const uint16_t* PixelPtr(int x, int y) const { return PixelAt(x, y); }
    uint16_t* PixelPtrUnchecked(int x, int y) { return UncheckedAt(x, y); }
    const uint16_t* PixelPtrUnchecked(int x, int y) const { return UncheckedAt(x, y); }
    uint16_t* RowPtr(int y) { return RowAtChecked(y); }
    const uint16_t* RowPtr(int y) const { return RowAtChecked(y); }
};

// 0xAARRGGBB words, straight alpha. Resize, FreePixels and the pixel addressing are virtual so
// that screen images can keep their pixels in a buffer of their own.
class CImage32 : public CImagePlain<uint32_t> {
public:
    CImage32();
    CImage32(int w, int h);
    CImage32(const CImage32& other);
    ~CImage32() override;

    virtual void FreePixels();
    virtual bool Resize(int w, int h);
    virtual uint32_t* PixelPtr(int x, int y) { return PixelAt(x, y); }
    virtual const uint32_t* PixelPtr(int x, int y) const { return PixelAt(x, y); }
    virtual uint32_t* PixelPtrUnchecked(int x, int y) { return UncheckedAt(x, y); }
    virtual const uint32_t* PixelPtrUnchecked(int x, int y) const { return UncheckedAt(x, y); }
    uint32_t* RowPtr(int y) { return PixelPtr(0, y); }
    const uint32_t* RowPtr(int y) const { return PixelPtr(0, y); }

protected:
    // For screen images: allocates nothing, size 0 x 0, pixels null. A derived class that points
    // pixels at storage of its own must release it and set pixels to null in its destructor.
    struct NoStorage {};
    explicit CImage32(NoStorage);
};

// Four 16-bit channels B, G, R, A from the lowest bits up, straight alpha (or a 16.16
// displacement pair for the users that store one).
class CImage64 : public CImagePlain<uint64_t> {
public:
    CImage64();
    CImage64(int w, int h);
    ~CImage64() override;

    virtual void FreePixels();
    virtual bool Resize(int w, int h);
    virtual uint64_t* PixelPtr(int x, int y) { return PixelAt(x, y); }
    virtual const uint64_t* PixelPtr(int x, int y) const { return PixelAt(x, y); }
    virtual uint64_t* PixelPtrUnchecked(int x, int y) { return UncheckedAt(x, y); }
    virtual const uint64_t* PixelPtrUnchecked(int x, int y) const { return UncheckedAt(x, y); }
    uint64_t* RowPtr(int y) { return PixelPtr(0, y); }
    const uint64_t* RowPtr(int y) const { return PixelPtr(0, y); }
};

}  // namespace neet
