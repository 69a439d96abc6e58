// A check that two 32-bit mip chains hold the same levels: sizes, which tiles are allocated,
// fill values and the bytes of every allocated tile.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

inline void ExpectSameMipLevels32(const CImageTileMip32& a, const CImageTileMip32& b) {
    for (int n = 1; n <= kMipLevelCount; ++n) {
        SCOPED_TRACE(testing::Message() << "level " << n);
        const CImageTile32& la = *a.GetLevel(n);
        const CImageTile32& lb = *b.GetLevel(n);
        ASSERT_EQ(la.width, lb.width);
        ASSERT_EQ(la.height, lb.height);
        for (int i = 0; i < la.tileCount; ++i) {
            ASSERT_EQ(la.tiles[i] != nullptr, lb.tiles[i] != nullptr) << "tile " << i;
            if (la.tiles[i])
                ASSERT_EQ(0, std::memcmp(la.tiles[i]->pixels, lb.tiles[i]->pixels,
                                         size_t(CImageTile32::kTileRowBytes) * 128))
                    << "tile " << i;
            else
                ASSERT_EQ(la.fills[i], lb.fills[i]) << "tile " << i;
        }
    }
}

}  // namespace neet
