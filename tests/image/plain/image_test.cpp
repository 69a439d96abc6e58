#include "image/plain/image.h"

#include "base/system/alloc_fault.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace image_test {

using neet::CImage1;
using neet::CImage16;
using neet::CImage32;
using neet::CImage64;
using neet::CImage8;
using neet::CImageBase;

// Uniform handle on the five depths, so one table can drive them all.
struct Depth {
    const char* name;
    int bitsPerPixel;
    std::function<std::unique_ptr<CImageBase>(int, int)> make;
    std::function<bool(CImageBase&, int, int)> resize;
    std::function<const void*(const CImageBase&, int, int)> pixel;  // bounds-tested
    std::function<const void*(const CImageBase&, int)> row;
};

template <typename T>
Depth MakeDepth(const char* name, int bits) {
    Depth d;
    d.name = name;
    d.bitsPerPixel = bits;
    d.make = [](int w, int h) { return std::unique_ptr<CImageBase>(new T(w, h)); };
    d.resize = [](CImageBase& img, int w, int h) { return static_cast<T&>(img).Resize(w, h); };
    d.row = [](const CImageBase& img, int y) -> const void* {
        return static_cast<const T&>(img).RowPtr(y);
    };
    return d;
}

std::vector<Depth> AllDepths() {
    Depth d1 = MakeDepth<CImage1>("CImage1", 1);
    d1.pixel = [](const CImageBase& img, int x, int y) -> const void* {
        return static_cast<const CImage1&>(img).BytePtr(x, y);
    };
    Depth d8 = MakeDepth<CImage8>("CImage8", 8);
    d8.pixel = [](const CImageBase& img, int x, int y) -> const void* {
        return static_cast<const CImage8&>(img).PixelPtr(x, y);
    };
    Depth d16 = MakeDepth<CImage16>("CImage16", 16);
    d16.pixel = [](const CImageBase& img, int x, int y) -> const void* {
        return static_cast<const CImage16&>(img).PixelPtr(x, y);
    };
    Depth d32 = MakeDepth<CImage32>("CImage32", 32);
    d32.pixel = [](const CImageBase& img, int x, int y) -> const void* {
        return static_cast<const CImage32&>(img).PixelPtr(x, y);
    };
    Depth d64 = MakeDepth<CImage64>("CImage64", 64);
    d64.pixel = [](const CImageBase& img, int x, int y) -> const void* {
        return static_cast<const CImage64&>(img).PixelPtr(x, y);
    };
    return {d1, d8, d16, d32, d64};
}

int OnePixelRowBytes(int bits) {
    return bits == 1 ? 1 : bits / 8;
}

TEST(ImageTest, GeometryTable) {
    struct Case {
        int depthIndex, w, h, bytesPerRow;
        bool pow2;
    };
    const Case cases[] = {
        {3, 5, 3, 20, false},   // CImage32
        {1, 64, 1, 64, true},   // CImage8: 1 counts as a power of two
        {0, 9, 2, 2, false},    // CImage1
        {0, 8, 4, 1, true},     // CImage1
        {0, 1, 1, 1, true},     // CImage1
        {2, 3, 4, 6, false},    // CImage16
        {4, 2, 128, 16, true},  // CImage64
        {3, 128, 96, 512, false},
    };
    const auto depths = AllDepths();
    for (const auto& c : cases) {
        const Depth& d = depths[c.depthIndex];
        SCOPED_TRACE(d.name);
        auto img = d.make(c.w, c.h);
        EXPECT_EQ(img->width, c.w);
        EXPECT_EQ(img->height, c.h);
        EXPECT_EQ(img->bytesPerRow, c.bytesPerRow);
        EXPECT_EQ(img->isPow2, c.pow2);
        EXPECT_TRUE(img->IsLinear());
        // Rows follow each other with no gap.
        if (c.h > 1) {
            EXPECT_EQ(static_cast<const uint8_t*>(d.row(*img, 1)) -
                          static_cast<const uint8_t*>(d.row(*img, 0)),
                      c.bytesPerRow);
        }
    }
}

TEST(ImageTest, DefaultAndNonPositiveSizesGiveOnePixel) {
    for (const auto& d : AllDepths()) {
        SCOPED_TRACE(d.name);
        auto img = d.make(-3, 0);
        EXPECT_EQ(img->width, 1);
        EXPECT_EQ(img->height, 1);
        EXPECT_NE(d.pixel(*img, 0, 0), nullptr);
        auto grown = d.make(4, 4);
        EXPECT_TRUE(d.resize(*grown, 0, -4));
        EXPECT_EQ(grown->width, 1);
        EXPECT_EQ(grown->height, 1);
        EXPECT_EQ(grown->bytesPerRow, OnePixelRowBytes(d.bitsPerPixel));
    }
    CImage32 def;
    EXPECT_EQ(def.width, 1);
    EXPECT_EQ(def.height, 1);
    *def.PixelPtr(0, 0) = 0xff102030u;
    EXPECT_EQ(*def.RowPtr(0), 0xff102030u);
}

TEST(ImageTest, ResizeToCurrentSizeKeepsPixels) {
    CImage32 img(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) *img.PixelPtr(x, y) = 0xff000000u | (y << 8) | x;
    uint8_t* before = img.pixels;
    EXPECT_TRUE(img.Resize(7, 5));
    EXPECT_EQ(img.pixels, before);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(*img.PixelPtr(x, y), 0xff000000u | (y << 8) | x) << x << "," << y;
    EXPECT_TRUE(img.Resize(3, 9));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 9);
    EXPECT_EQ(img.bytesPerRow, 12);
    // Every pixel of the new size is addressable (ASan would catch a short block).
    for (int y = 0; y < 9; ++y) std::memset(img.RowPtr(y), 0, img.bytesPerRow);
}

TEST(ImageTest, ResizeAfterFreePixelsAllocatesAgain) {
    CImage32 i32(6, 4);
    i32.FreePixels();
    EXPECT_EQ(i32.pixels, nullptr);
    ASSERT_TRUE(i32.Resize(6, 4));
    ASSERT_NE(i32.pixels, nullptr);
    std::memset(i32.pixels, 0, static_cast<size_t>(i32.bytesPerRow) * i32.height);
    EXPECT_EQ(i32.PixelPtr(5, 3), i32.PixelPtrUnchecked(5, 3));

    CImage64 i64(3, 2);
    i64.FreePixels();
    ASSERT_TRUE(i64.Resize(3, 2));
    ASSERT_NE(i64.pixels, nullptr);
    std::memset(i64.pixels, 0, static_cast<size_t>(i64.bytesPerRow) * i64.height);

    // The inline pixel of a 1 x 1 image is not freed, so it stays usable as it is.
    CImage32 one;
    uint8_t* inlinePixel = one.pixels;
    one.FreePixels();
    EXPECT_EQ(one.pixels, inlinePixel);
    EXPECT_TRUE(one.Resize(1, 1));
    EXPECT_EQ(one.pixels, inlinePixel);
}

TEST(ImageTest, ZeroByZeroConstructionStaysEmpty) {
    for (const auto& d : AllDepths()) {
        SCOPED_TRACE(d.name);
        auto img = d.make(0, 0);
        EXPECT_EQ(img->width, 0);
        EXPECT_EQ(img->height, 0);
        EXPECT_EQ(img->bytesPerRow, 0);
        EXPECT_TRUE(img->UsesInlineBuffer());
        EXPECT_EQ(d.row(*img, 0), nullptr);
        EXPECT_EQ(d.pixel(*img, 0, 0), nullptr);
        EXPECT_FALSE(img->IntersectsRect(0, 0, 10, 10));
        // A later resize gives a real image.
        EXPECT_TRUE(d.resize(*img, 3, 2));
        EXPECT_NE(d.pixel(*img, 2, 1), nullptr);
    }
}

// A part never drawn reads 0, not what the block held before: the block of a dirtied image of
// the same size is offered first. The sizes stay within the bytes the sanitizer's allocator fills
// with a pattern, so a block left as it came shows there too.
TEST(ImageTest, AnImageMadeAtASizeStartsClear) {
    for (const auto& d : AllDepths()) {
        for (const auto& size : {std::make_pair(20, 20), std::make_pair(31, 7)}) {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(size.first));
            {
                auto dirty = d.make(size.first, size.second);
                std::memset(dirty->pixels, 0xA5,
                            static_cast<size_t>(dirty->bytesPerRow) * dirty->height);
            }
            auto img = d.make(size.first, size.second);
            ASSERT_EQ(img->width, size.first);
            int set = 0;
            for (int y = 0; y < img->height; ++y) {
                const auto* row = static_cast<const uint8_t*>(d.row(*img, y));
                for (int b = 0; b < img->bytesPerRow; ++b) set += row[b] != 0;
            }
            EXPECT_EQ(set, 0);
        }
    }
}

TEST(ImageTest, BoundsTestedAccessTable) {
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe probes[] = {{0, 0, true},        {4, 2, true},       {-1, 0, false},
                            {5, 0, false},       {0, 3, false},      {0, -1, false},
                            {INT_MIN, 0, false}, {0, INT_MAX, false}};
    for (const auto& d : AllDepths()) {
        SCOPED_TRACE(d.name);
        auto img = d.make(5, 3);
        for (const auto& p : probes) {
            EXPECT_EQ(d.pixel(*img, p.x, p.y) != nullptr, p.inside) << p.x << "," << p.y;
        }
        EXPECT_EQ(d.row(*img, -1), nullptr);
        EXPECT_EQ(d.row(*img, 3), nullptr);
        EXPECT_EQ(d.row(*img, 2), img->pixels + 2 * img->bytesPerRow);
    }
}

TEST(ImageTest, PixelAddressing) {
    CImage32 i32(6, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(i32.PixelPtr(5, 3)), i32.pixels + (5 + 3 * 6) * 4);
    EXPECT_EQ(i32.PixelPtrUnchecked(5, 3), i32.PixelPtr(5, 3));
    EXPECT_EQ(i32.RowPtr(2), i32.PixelPtr(0, 2));

    CImage64 i64(6, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(i64.PixelPtr(1, 2)), i64.pixels + (1 + 2 * 6) * 8);
    EXPECT_EQ(i64.PixelPtrUnchecked(1, 2), i64.PixelPtr(1, 2));

    CImage16 i16(6, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(i16.PixelPtr(3, 1)), i16.pixels + (3 + 6) * 2);
    CImage8 i8(6, 4);
    EXPECT_EQ(i8.PixelPtr(3, 1), i8.pixels + 9);
    EXPECT_EQ(i8.PixelPtrUnchecked(3, 1), i8.PixelPtr(3, 1));

    // 1-bit: byte x / 8 of the row, rows of ceil(w / 8) bytes.
    CImage1 i1(9, 2);
    EXPECT_EQ(i1.BytePtr(8, 1), i1.pixels + 2 + 1);
    EXPECT_EQ(i1.BytePtr(7, 1), i1.pixels + 2);
    EXPECT_EQ(i1.BytePtr(9, 0), nullptr);
    EXPECT_EQ(i1.BytePtrUnchecked(8, 1), i1.BytePtr(8, 1));
    for (int y : {INT_MIN, -1, 0, 1, 2, 3}) EXPECT_EQ(i1.RowPtr(y), i1.RowPtrSigned(y)) << y;
}

TEST(ImageTest, IntersectsRectTable) {
    CImage8 img(10, 6);
    const struct {
        int x, y, w, h;
        bool expected;
    } cases[] = {
        {0, 0, 10, 6, true},
        {9, 5, 1, 1, true},
        {10, 0, 5, 5, false},
        {-5, -5, 5, 5, false},
        {-5, -5, 6, 6, true},
        {3, 3, 0, 2, false},
        {3, 3, -2, 2, false},
        {0, 6, 10, 1, false},
        {INT_MAX, 0, INT_MAX, 1, false},
        {INT_MIN, 0, INT_MAX, 1, false},
        {-100, -100, 1000, 1000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(img.IntersectsRect(c.x, c.y, c.w, c.h), c.expected)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
}

TEST(ImageTest, CopyConstructorCopiesPixels) {
    CImage32 src(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) *src.PixelPtr(x, y) = 0x80000000u + x * 16 + y;
    CImage32 copy(src);
    EXPECT_EQ(copy.width, 4);
    EXPECT_EQ(copy.height, 3);
    EXPECT_NE(copy.pixels, src.pixels);
    EXPECT_EQ(std::memcmp(copy.pixels, src.pixels, 4 * 3 * 4), 0);

    CImage32 empty(0, 0);
    CImage32 emptyCopy(empty);
    EXPECT_EQ(emptyCopy.width, 0);
    EXPECT_EQ(emptyCopy.RowPtr(0), nullptr);
}

// Failure paths: an absurd size must end as a usable 1 x 1 image on the inline buffer, with
// the process-wide flag set, whatever the depth.
TEST(ImageOutOfMemoryTest, AbsurdSizesFallBackToOnePixel) {
    const struct {
        int w, h;
        int minBits;  // narrower depths address this size fine
    } sizes[] = {
        {100000, 100000, 8},    // pixel count past 2^31
        {INT_MAX, INT_MAX, 1},  // worst case for every product
        {INT_MAX, 9, 1},        // 1-bit: ceil(w / 8) x h just past 2^31
        {INT_MAX, 1, 16},       // row stride past 2^31
        {46341, 46341, 8},      // just past 2^31 pixels
    };
    for (const auto& d : AllDepths()) {
        for (const auto& s : sizes) {
            if (d.bitsPerPixel < s.minBits) continue;
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(s.w) + "x" +
                         std::to_string(s.h));
            auto img = d.make(s.w, s.h);
            EXPECT_EQ(img->width, 1);
            EXPECT_EQ(img->height, 1);
            EXPECT_EQ(img->bytesPerRow, OnePixelRowBytes(d.bitsPerPixel));
            EXPECT_TRUE(img->UsesInlineBuffer());
            EXPECT_TRUE(neet::OutOfMemoryFlag());
            // The one pixel is writable and the image keeps working.
            std::memset(img->pixels, 0xab, img->bytesPerRow);
            EXPECT_NE(d.pixel(*img, 0, 0), nullptr);
            EXPECT_EQ(d.pixel(*img, 1, 0), nullptr);

            auto good = d.make(8, 8);
            EXPECT_FALSE(d.resize(*good, s.w, s.h));
            EXPECT_EQ(good->width, 1);
            EXPECT_TRUE(good->UsesInlineBuffer());
            // And it recovers on the next resize that can be had.
            EXPECT_TRUE(d.resize(*good, 16, 2));
            EXPECT_FALSE(good->UsesInlineBuffer());
            EXPECT_NE(d.pixel(*good, 15, 1), nullptr);
        }
    }
}

TEST(ImageOutOfMemoryTest, AllocFlaggedReportsFailure) {
    void* ok = neet::AllocFlagged(64);
    ASSERT_NE(ok, nullptr);
    std::free(ok);
    EXPECT_EQ(neet::AllocFlagged(SIZE_MAX / 2), nullptr);
    EXPECT_TRUE(neet::OutOfMemoryFlag());
}

// The screen images keep their pixels elsewhere and override the virtual storage slots; the
// copy constructor and the row access must go through those slots.
class FakeScreenImage : public CImage32 {
public:
    FakeScreenImage() : CImage32(NoStorage{}) {}
    ~FakeScreenImage() override { pixels = nullptr; }
    bool IsLinear() const override { return false; }
    void FreePixels() override { ++freed; }
    bool Resize(int w, int h) override {
        FreePixels();
        storage.assign(static_cast<size_t>(w) * h * 2, 0);  // rows padded to twice the width
        SetGeometry(w, h, 4);
        pixels = reinterpret_cast<uint8_t*>(storage.data());
        return true;
    }
    uint32_t* PixelPtr(int x, int y) override {
        return (x >= 0 && x < width && y >= 0 && y < height) ? &storage[y * width * 2 + x]
                                                             : nullptr;
    }
    const uint32_t* PixelPtr(int x, int y) const override {
        return const_cast<FakeScreenImage*>(this)->PixelPtr(x, y);
    }
    std::vector<uint32_t> storage;
    int freed = 0;
};

TEST(ImageTest, ScreenImageHooksAreVirtual) {
    FakeScreenImage screen;
    EXPECT_EQ(screen.width, 0);
    EXPECT_EQ(screen.pixels, nullptr);
    CImage32& base = screen;
    ASSERT_TRUE(base.Resize(3, 2));
    EXPECT_EQ(screen.freed, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) *base.PixelPtr(x, y) = 10 * y + x;
    EXPECT_EQ(*base.RowPtr(1), 10u);
    CImage32 copy(screen);
    ASSERT_EQ(copy.width, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(*copy.PixelPtr(x, y), 10u * y + x);
}

// The flags of the mapping that holds `address`, as /proc/self/smaps lists them ("rd wr ... hg").
std::string MappingFlags(const void* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(':') == std::string::npos || line.find(' ') < line.find(':')) {
            // A mapping's first line: "start-end perms offset ...".
            if (head >> std::hex >> start >> dash >> end && dash == '-') {
                inside = start <= at && at < end;
                continue;
            }
        }
        if (inside && line.compare(0, 8, "VmFlags:") == 0) return line.substr(8) + " ";
    }
    return "";
}

// Blocks from 4 MiB up (exactly on it too) start on a 2 MiB boundary with large pages asked for,
// so their first touch and every pass over their rows meet 512 times fewer pages. Smaller ones
// come from the heap as before; nothing about their place can be relied on, so none is checked.
TEST(ImageTest, LargeBlocksSitOnLargePageBoundariesWithLargePagesAskedFor) {
    const bool advised = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
    const struct {
        int w, h;
    } cases[] = {{1024, 1024}, {1048576, 1}, {1048577, 1}, {4097, 1025}, {5000, 5000}};
    for (const auto& c : cases) {
        CImage32 image(c.w, c.h);
        ASSERT_EQ(image.width, c.w);
        const uint8_t* pixels = image.Pixels();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % (uintptr_t(2) << 20), 0u)
            << c.w << "x" << c.h;
        if (advised) {
            const std::string flags = MappingFlags(pixels);
            EXPECT_NE(flags.find(" hg "), std::string::npos) << c.w << "x" << c.h << flags;
        }
        // Written and read back at both ends like any other block.
        image.RowPtr(0)[0] = 1;
        image.RowPtr(c.h - 1)[c.w - 1] = 2;
        EXPECT_EQ(image.RowPtr(0)[0] + image.RowPtr(c.h - 1)[c.w - 1], 3u);
    }
}

TEST(ImageTest, AnArmedAllocationFailureFailsTheResizeToTheOnePixelFallback) {
    CImage32 image;
    ASSERT_TRUE(image.Resize(4, 4));
    *image.PixelPtr(1, 1) = 0x12345678u;
    neet::ArmAllocationFailure(1);
    EXPECT_FALSE(image.Resize(64, 64));
    neet::DisarmAllocationFailure();
    EXPECT_TRUE(neet::AllocationFailureFired());
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    EXPECT_TRUE(image.Resize(64, 64));
}

}  // namespace image_test
