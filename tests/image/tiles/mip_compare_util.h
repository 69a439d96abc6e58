// Checks that two tiled images, or two mip chains' levels, are alike: sizes, which tiles are
// allocated, fill values and the bytes of every allocated tile.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Two tiled images alike: sizes, which tiles are allocated, the fill of every other cell and the
// bytes of every allocated tile.
template <class T>
void ExpectSameTiles(const CImageTile<T, 128>& a, const CImageTile<T, 128>& b) {
    using Tiles = CImageTile<T, 128>;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (int i = 0; i < a.tileCount; ++i) {
        ASSERT_EQ(a.tiles[i] != nullptr, b.tiles[i] != nullptr) << "tile " << i;
        if (a.tiles[i])
            ASSERT_EQ(0, std::memcmp(a.tiles[i]->pixels, b.tiles[i]->pixels,
                                     size_t(Tiles::kTileRowBytes) * 128))
                << "tile " << i;
        else
            ASSERT_EQ(a.fills[i], b.fills[i]) << "tile " << i;
    }
}

template <class B, class L>
void ExpectSameMipLevels(const CImageTileMip<B, L>& a, const CImageTileMip<B, L>& b) {
    for (int n = 1; n <= kMipLevelCount; ++n) {
        SCOPED_TRACE(testing::Message() << "level " << n);
        ExpectSameTiles(*a.GetLevel(n), *b.GetLevel(n));
    }
}

inline void ExpectSameMipLevels32(const CImageTileMip32& a, const CImageTileMip32& b) {
    ExpectSameMipLevels(a, b);
}

}  // namespace neet
