// The packed document snapshot: a document rebuilt from it equals the one packed, an empty
// snapshot changes nothing, and what it holds is counted.
#include "engine/history/engine_packed.h"

#include <gtest/gtest.h>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/engine/history/document_digest.h"
#include "tests/engine/history/random_edits.h"

namespace neet {
namespace {

// Reports may be throttled away, so this only has to be callable.
bool AcceptReports(TProgressInfo*) {
    return true;
}

TEST(EnginePacked, AnUnpackedDocumentEqualsThePackedOne) {
    for (const uint32_t seed : {1u, 7u}) {
        CMangaEngine source;
        ASSERT_TRUE(BuildTestDocument(source, 300, 200, seed));
        const TDocumentDigest before = DigestDocument(source);
        CMangaEnginePacked packed;
        ASSERT_TRUE(packed.Pack(&source, nullptr));
        EXPECT_GT(packed.GetSize(), 0);

        CMangaEngine target;
        ASSERT_TRUE(target.Initialize(17, 9, kLayer8bpp));
        ASSERT_TRUE(packed.Unpack(&target, nullptr));
        EXPECT_EQ(DigestDocument(target), before)
            << DescribeDigestDifference(before, DigestDocument(target));
        // Packing reads the source only.
        EXPECT_EQ(DigestDocument(source), before);
        // A second rebuild from the same snapshot gives the same document.
        CMangaEngine again;
        ASSERT_TRUE(packed.Unpack(&again, nullptr));
        EXPECT_EQ(DigestDocument(again), before);
    }
}

TEST(EnginePacked, TilesAreKeptCompressed) {
    constexpr int kSide = 2048;
    CMangaEngine source;
    ASSERT_TRUE(source.Initialize(kSide, kSide, kLayer32bpp));
    // Stripes in every tile: nothing is of one value, all of it packs well.
    for (int y = 0; y < kSide; y += 8)
        ASSERT_TRUE(source.GetLayer(0)->GetImage32().FillRect(0, y, kSide, 3, 0xff336699u));
    CMangaEnginePacked packed;
    ASSERT_TRUE(packed.Pack(&source, nullptr));
    const int64_t raw = int64_t(kSide) * kSide * 4;
    EXPECT_LT(packed.GetSize(), raw / 8);
    CMangaEngine target;
    ASSERT_TRUE(packed.Unpack(&target, nullptr));
    EXPECT_EQ(target.GetLayer(0)->GetImage32().GetPixel(5, 8), 0xff336699u);
    EXPECT_EQ(target.GetLayer(0)->GetImage32().GetPixel(5, 11), 0u);
}

TEST(EnginePacked, AnEmptySnapshotChangesNothing) {
    CMangaEnginePacked packed;
    EXPECT_TRUE(packed.IsEmpty());
    EXPECT_EQ(packed.GetSize(), 0);
    CMangaEngine target;
    ASSERT_TRUE(target.Initialize(40, 30, kLayer32bpp));
    const TDocumentDigest before = DigestDocument(target);
    EXPECT_TRUE(packed.Unpack(&target, nullptr));
    EXPECT_EQ(DigestDocument(target), before);
    // A refused pack leaves the snapshot empty, even after an earlier one.
    ASSERT_TRUE(packed.Pack(&target, nullptr));
    EXPECT_FALSE(packed.IsEmpty());
    EXPECT_FALSE(packed.Pack(nullptr, nullptr));
    EXPECT_TRUE(packed.IsEmpty());
    EXPECT_EQ(packed.GetSize(), 0);
}

TEST(EnginePacked, ANullTargetIsRefused) {
    CMangaEngine source;
    ASSERT_TRUE(source.Initialize(8, 8, kLayer32bpp));
    CMangaEnginePacked packed;
    ASSERT_TRUE(packed.Pack(&source, nullptr));
    EXPECT_FALSE(packed.Unpack(nullptr, nullptr));
}

TEST(EnginePacked, AOneByOneDocumentAndProgress) {
    CMangaEngine source;
    ASSERT_TRUE(source.Initialize(1, 1, kLayer32bpp));
    source.GetLayer(0)->GetImage32().SetPixel(0, 0, 0x80ff0000u);
    CMangaEnginePacked packed;
    ASSERT_TRUE(packed.Pack(&source, AcceptReports));
    CMangaEngine target;
    ASSERT_TRUE(packed.Unpack(&target, AcceptReports));
    EXPECT_EQ(DigestDocument(target), DigestDocument(source));
    EXPECT_EQ(target.GetLayer(0)->GetImage32().GetPixel(0, 0), 0x80ff0000u);
}

}  // namespace
}  // namespace neet
