// The any-depth handle of tiled images: its depth tag, the typed access that refuses another
// depth, and a visit that reaches the very image as its own class exactly once, at every depth.
#include "image/tiles/tile_image_ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image/tiles/tile_image.h"
#include "tests/image/tiles/tile_test_util.h"

namespace neet {
namespace tile_image_ref_test {

using namespace tile_test;

// An empty fixture: the tests build their own images and take nothing but the pixel depth from the
// type parameter, which is a plain image class such as CImage8.
template <class T>
class TileImageRefTest : public ::testing::Test {};
using Depths = ::testing::Types<CImage1, CImage8, CImage16, CImage32, CImage64>;
TYPED_TEST_SUITE(TileImageRefTest, Depths);

// Which tiled classes the handle hands out.
std::string Offered(const TTileImageRef& ref) {
    // All five casts are tried, not just the expected one, so a handle that also answered to a
    // second depth would give a longer string such as "8 16 " and fail the comparison.
    std::string out;
    if (ref.As<CImageTile1>()) out += "1 ";
    if (ref.As<CImageTile8>()) out += "8 ";
    if (ref.As<CImageTile16>()) out += "16 ";
    if (ref.As<CImageTile32>()) out += "32 ";
    if (ref.As<CImageTile64>()) out += "64 ";
    return out;
}

TYPED_TEST(TileImageRefTest, TagsTheDepthAndHandsOutOnlyThatClass) {
    Tile<TypeParam> image;
    ASSERT_TRUE(image.Resize(130, 3));
    const TTileImageRef ref(&image);
    EXPECT_EQ(ref.Depth(), Tile<TypeParam>::kBitsPerPixel);
    EXPECT_EQ(kTileDepth<Tile<TypeParam>>, Tile<TypeParam>::kBitsPerPixel);
    EXPECT_TRUE(bool(ref));
    EXPECT_FALSE(ref.IsEmpty());
    EXPECT_EQ(ref.template As<Tile<TypeParam>>(), &image);
    EXPECT_EQ(Offered(ref), std::to_string(Tile<TypeParam>::kBitsPerPixel) + " ");
    EXPECT_EQ(ref, TTileImageRef(&image));
    Tile<TypeParam> other;
    EXPECT_NE(ref, TTileImageRef(&other));
}

TYPED_TEST(TileImageRefTest, VisitWritesThroughTheImageOwnClassOnce) {
    Tile<TypeParam> image;
    ASSERT_TRUE(image.Resize(130, 3));
    const TTileImageRef ref(&image);
    int calls = 0;
    // The handle's depth is known only at run time, so this lambda must compile for all five
    // classes. Inside it decltype(img) is a reference type, which kTileDepth has to accept as
    // well.
    const int depth = ref.Visit([&](auto& img) {
        ++calls;
        img.SetPixel(129, 2, Value<TypeParam>(1));
        return kTileDepth<decltype(img)>;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(depth, Tile<TypeParam>::kBitsPerPixel);
    EXPECT_EQ(image.GetPixel(129, 2), Value<TypeParam>(1));
    // The neighbour lies in the same tile, so this catches a write wider than one pixel.
    EXPECT_EQ(image.GetPixel(128, 2), Value<TypeParam>(0));
}

TEST(TileImageRef, EmptyHandlesCallNothing) {
    // A typed null pointer must still give depth 0, not 32.
    CImageTile32* none = nullptr;
    for (const TTileImageRef& ref :
         {TTileImageRef(), TTileImageRef(nullptr), TTileImageRef(none)}) {
        EXPECT_EQ(ref.Depth(), 0);
        EXPECT_TRUE(ref.IsEmpty());
        EXPECT_FALSE(bool(ref));
        EXPECT_EQ(ref.As<CImageTile32>(), nullptr);
        int calls = 0;
        // Had the visitor run, it would have returned 1. The next line checks that a visitor
        // returning nothing compiles too.
        EXPECT_EQ(ref.Visit([&](auto&) { return ++calls; }), 0);
        ref.Visit([&](auto&) { ++calls; });
        EXPECT_EQ(calls, 0);
    }
}

}  // namespace tile_image_ref_test
}  // namespace neet
