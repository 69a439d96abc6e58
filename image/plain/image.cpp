#include "image/plain/image.h"

#include <sys/mman.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/system/alloc_fault.h"
#include "image/plain/lut.h"
#include "image/plain/tile_pool.h"

namespace neet {

namespace {
// Set from whichever thread's allocation failed (tiles are allocated by parallel jobs too).
std::atomic<bool> g_outOfMemory{false};
std::atomic<uint64_t> g_failedAllocations{0};

void NoteFailedAllocation() {
    g_outOfMemory.store(true, std::memory_order_relaxed);
    g_failedAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Blocks from this size up start on a large-page boundary with large pages asked for.
constexpr size_t kLargePageBytes = size_t(2) << 20;
constexpr size_t kLargeBlockBytes = size_t(4) << 20;

bool IsPowerOfTwoOrZero(int v) {
    return (v & (v - 1)) == 0;
}

// An image constructed at a size starts with every pixel 0, so a part never drawn reads the same
// every time. Resize to another size leaves the new pixels unset: its callers (the tiles, the
// view's images) fill or overwrite them, and a large block is not written twice.
void ClearPixels(CImageBase& image) {
    if (image.pixels)
        std::memset(image.pixels, 0,
                    static_cast<size_t>(image.height) * static_cast<size_t>(image.bytesPerRow));
}
}  // namespace

void* AllocFlagged(size_t bytes) {
    void* p = nullptr;
    if (AllocationAllowed()) {
        if (bytes < kLargeBlockBytes) {
            p = std::malloc(bytes);
        } else if (posix_memalign(&p, kLargePageBytes, bytes) == 0) {
            // Advice only: without large pages the block works the same, with more faults.
            // Each first touch of a small page costs far more than its share of a large one's
            // (on a virtual machine a fresh 64 MB picture's faults took over a second), and a
            // pass over the rows walks 512 times fewer page-table entries.
            madvise(p, bytes & ~(kLargePageBytes - 1), MADV_HUGEPAGE);
        } else {
            p = nullptr;
        }
    }
    if (!p) NoteFailedAllocation();
    return p;
}

bool OutOfMemoryFlag() {
    return g_outOfMemory.load(std::memory_order_relaxed);
}

uint64_t CountFlaggedAllocationFailures() {
    return g_failedAllocations.load(std::memory_order_relaxed);
}

CImageBase::~CImageBase() {
    FreeBlock();
}

bool CImageBase::IntersectsRect(int x, int y, int w, int h) const {
    // 64-bit so that rectangles near the int limits cannot overflow.
    long long x0 = x > 0 ? x : 0;
    long long y0 = y > 0 ? y : 0;
    long long x1 = static_cast<long long>(x) + w;
    long long y1 = static_cast<long long>(y) + h;
    if (x1 > width) x1 = width;
    if (y1 > height) y1 = height;
    return x1 - x0 > 0 && y1 - y0 > 0;
}

void CImageBase::SetGeometry(int w, int h, double bytesPerPixel) {
    width = w;
    height = h;
    bytesPerRow = static_cast<int>(std::ceil(w * bytesPerPixel));
    isPow2 = w >= 0 && h >= 0 && IsPowerOfTwoOrZero(w) && IsPowerOfTwoOrZero(h);
}

void CImageBase::ClampSize(int& w, int& h) {
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
}

void CImageBase::FreeBlock() {
    if (pooledBlock) {
        CTilePool::ForBlockBytes(static_cast<size_t>(height) * static_cast<size_t>(bytesPerRow))
            ->Release(pixels);
        pooledBlock = false;
        pixels = nullptr;
        return;
    }
    if (pixels && pixels != inlineBuffer) std::free(pixels);
    if (pixels != inlineBuffer) pixels = nullptr;
}

bool CImageBase::AllocateTileBlock(int side, int bitsPerPixel, bool* zeroed) {
    if (zeroed) *zeroed = false;
    FreeBlock();
    // Sides past 2^14 would overflow the byte count below, and no pool takes such a block.
    const bool fits = side > 1 && side <= (1 << 14) && bitsPerPixel >= 1 && bitsPerPixel <= 64;
    const size_t bytes = fits ? static_cast<size_t>(side) * static_cast<size_t>(side) *
                                    static_cast<size_t>(bitsPerPixel) / 8
                              : 0;
    CTilePool* pool = fits ? CTilePool::ForBlockBytes(bytes) : nullptr;
    if (!pool) return AllocateBlock(side, side, bitsPerPixel);
    void* block = pool->Allocate(zeroed);
    if (!block) {
        NoteFailedAllocation();
        pixels = inlineBuffer;
        SetGeometry(1, 1, bitsPerPixel / 8.0);
        return false;
    }
    pixels = static_cast<uint8_t*>(block);
    pooledBlock = true;
    SetGeometry(side, side, bitsPerPixel / 8.0);
    return true;
}

bool CImageBase::AllocateBlock(int w, int h, int bitsPerPixel) {
    ClampSize(w, h);
    const double bytesPerPixel = bitsPerPixel / 8.0;
    // The geometry is int-based: a row stride or pixel count past INT_MAX cannot be addressed,
    // so such a size is refused like an allocation that failed.
    const long long rowBytes = bitsPerPixel == 1 ? (static_cast<long long>(w) + 7) / 8
                                                 : static_cast<long long>(w) * (bitsPerPixel / 8);
    const long long units = bitsPerPixel == 1 ? rowBytes * h : static_cast<long long>(w) * h;
    void* block = nullptr;
    if (w == 1 && h == 1) {
        // One pixel of any depth fits the inline buffer: no heap block needed.
        pixels = inlineBuffer;
        SetGeometry(1, 1, bytesPerPixel);
        return true;
    }
    if (rowBytes <= INT_MAX && units <= INT_MAX) {
        const size_t bytes =
            bitsPerPixel == 1 ? static_cast<size_t>(units)
                              : static_cast<size_t>(units) * static_cast<size_t>(bitsPerPixel / 8);
        block = AllocFlagged(bytes);
    } else {
        NoteFailedAllocation();
    }
    if (!block) {
        pixels = inlineBuffer;
        SetGeometry(1, 1, bytesPerPixel);
        return false;
    }
    pixels = static_cast<uint8_t*>(block);
    SetGeometry(w, h, bytesPerPixel);
    return true;
}

CImage1::CImage1() : CImage1(1, 1) {}
CImage1::CImage1(int w, int h) {
    Resize(w, h);
    ClearPixels(*this);
}

bool CImage1::Resize(int w, int h) {
    if (w == width && h == height) return true;
    FreeBlock();
    return AllocateBlock(w, h, 1);
}

uint8_t* CImage1::RowPtr(int y) {
    if (width == 0 || static_cast<unsigned>(y) >= static_cast<unsigned>(height)) return nullptr;
    return RowAt(y);
}

uint8_t* CImage1::RowPtrSigned(int y) {
    if (width == 0 || y < 0 || y >= height) return nullptr;
    return RowAt(y);
}

CImage8::CImage8() : CImage8(1, 1) {}
CImage8::CImage8(int w, int h) {
    Resize(w, h);
    ClearPixels(*this);
}

void CImage8::ApplyTable(const uint8_t* table) {
    if (!table || !pixels) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = RowAt(y);
        for (int x = 0; x < width; ++x) row[x] = table[row[x]];
    }
}

void CImage8::ApplyBrightnessContrast(int brightness, int contrast) {
    uint8_t table[256];
    MakeBrightnessContrastTable8(brightness, contrast, table);
    ApplyTable(table);
}

CImage16::CImage16() : CImage16(1, 1) {}
CImage16::CImage16(int w, int h) {
    Resize(w, h);
    ClearPixels(*this);
}

CImage32::CImage32() : CImage32(1, 1) {}
CImage32::CImage32(int w, int h) {
    CImage32::Resize(w, h);
    ClearPixels(*this);
}

CImage32::CImage32(const CImage32& other) {
    CImage32::Resize(other.width, other.height);
    // Row by row through the source's own addressing, so a screen image copies too; after a
    // failed allocation only the overlap is copied.
    const int w = width < other.width ? width : other.width;
    const int h = height < other.height ? height : other.height;
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = other.RowPtr(y);
        uint32_t* dst = RowPtr(y);
        if (src && dst) std::memcpy(dst, src, static_cast<size_t>(w) * sizeof(uint32_t));
    }
}

CImage32::CImage32(NoStorage) {
    pixels = nullptr;
}

CImage32::~CImage32() {
    FreeBlock();
}

void CImage32::FreePixels() {
    FreeBlock();
}

bool CImage32::Resize(int w, int h) {
    // After FreePixels the size is still set but there is nothing to keep.
    if (w == width && h == height && pixels) return true;
    FreePixels();
    return AllocateBlock(w, h, 32);
}

CImage64::CImage64() : CImage64(1, 1) {}
CImage64::CImage64(int w, int h) {
    CImage64::Resize(w, h);
    ClearPixels(*this);
}

CImage64::~CImage64() {
    FreeBlock();
}

void CImage64::FreePixels() {
    FreeBlock();
}

bool CImage64::Resize(int w, int h) {
    // After FreePixels the size is still set but there is nothing to keep.
    if (w == width && h == height && pixels) return true;
    FreePixels();
    return AllocateBlock(w, h, 64);
}

}  // namespace neet
