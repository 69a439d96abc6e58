// Animation frames: numbering, the frame list and base frame, the shown-frame test, settings
// limits, neighbours of the active frame, broken trees, the onion-skin slots and frame renders.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/render/drawer.h"
#include "image/plain/image.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/anime/anime_doc.h"

namespace neet {
namespace anime_test {

// At 40 the side is also even, so the first mip level in the onion tests is exactly 20 wide.
constexpr int kSide = 40;  // not a tile multiple, so edge tiles are partial

using anime_doc::TRow;

// Layers bottom to top; ids are row + 1. The top row is active.
std::unique_ptr<CMangaEngine> MakeDoc(const std::vector<TRow>& rows, int side = kSide) {
    // A null from the shared builder passes straight through, so each test asserts the document
    // before touching it.
    return anime_doc::MakeDoc(rows, side, side);
}

// n top-level 32-bit layers; layer k is filled with FrameColour(k).
uint32_t FrameColour(int k) {
    // The frame number sits in the green byte: k = 0 gives 0xFF001020 and k = 6 gives 0xFF007020.
    // No frame's colour is 0, which SlotFrame takes as an empty slot, or the opaque white that the
    // onion test puts in beforehand.
    return 0xFF000000u | static_cast<uint32_t>(0x10 * (k + 1)) << 8 | 0x20u;
}

// Every frame here is a plain top-level layer, so frame number and layer index are the same value.
// The onion table relies on this when it names frames by number.
std::unique_ptr<CMangaEngine> MakeFrames(int n) {
    auto doc = MakeDoc(std::vector<TRow>(static_cast<size_t>(n), TRow{kLayer32bpp, -1, true}));
    // The builder gives null when a layer cannot be made, and the fill below would dereference it.
    if (!doc) return nullptr;
    for (int k = 0; k < n; ++k)
        doc->GetLayer(k)->GetImage32().FillRect(0, 0, kSide, kSide, FrameColour(k));
    return doc;
}

// Which frame a colour slot shows: -1 when it is empty.
int SlotFrame(const TOnionCache& cache, int frames) {
    // One pixel is enough because MakeFrames fills the whole layer with a single colour. The point
    // (5, 5) lies well inside the 40 x 40 picture.
    const uint32_t p = cache.color->GetPixel(5, 5);
    if (p == 0) return -1;
    for (int k = 0; k < frames; ++k)
        if (p == FrameColour(k)) return k;
    // Kept apart from -1 so that a stale or mixed picture matches no expected value. A slot still
    // holding the white fill ends up here, and so fails even where an empty slot is expected.
    return -2;  // something else entirely
}

// A, c1 and c2 inside folder F, F, B.
std::unique_ptr<CMangaEngine> MakeExampleTree() {
    // A folder comes after its children in the list, so c1 and c2 name row 3, which lies above
    // them. The layer indices are A 0, c1 1, c2 2, F 3 and B 4.
    return MakeDoc({{kLayer32bpp, -1, true},
                    {kLayer32bpp, 3, true},
                    {kLayer32bpp, 3, true},
                    {kLayerFolder, -1, true},
                    {kLayer32bpp, -1, true}});
}

// A layer inside a folder takes the number of the top-level entry holding it. c1, c2 and F have
// only A below them at top level, so all three are frame 1; B has A and F below it and is frame 2.
TEST(AnimeFrames, FrameNumbersCountTopLevelEntriesBelow) {
    auto doc = MakeExampleTree();
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    const int expected[] = {0, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(anime.GetFrameNumber(i), expected[i]) << i;
    // Indices just outside both ends, and the extreme value, must give -1 rather than a number
    // that could pass for a frame.
    EXPECT_EQ(anime.GetFrameNumber(-1), -1);
    EXPECT_EQ(anime.GetFrameNumber(5), -1);
    EXPECT_EQ(anime.GetFrameNumber(INT_MIN), -1);

    // The list holds the layer index of each top-level entry, so a folder frame is represented by
    // the folder itself (3) and not by its children. GetFrameLayerIndex looks up the same mapping
    // one frame at a time.
    EXPECT_EQ(anime.BuildFrameList(), (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(anime.GetFrameLayerIndex(0), 0);
    EXPECT_EQ(anime.GetFrameLayerIndex(1), 3);
    EXPECT_EQ(anime.GetFrameLayerIndex(2), 4);
    EXPECT_EQ(anime.GetFrameLayerIndex(3), -1);
    EXPECT_EQ(anime.GetFrameLayerIndex(-1), -1);
    EXPECT_EQ(anime.GetFrameLayerIndex(INT_MAX), -1);
}

TEST(AnimeFrames, EmptyDocumentHasNoFrames) {
    CMangaEngine doc;
    CMangaAnime& anime = *doc.GetAnime();
    EXPECT_TRUE(anime.BuildFrameList().empty());
    EXPECT_EQ(anime.GetFrameNumber(0), -1);
    EXPECT_EQ(anime.GetFrameLayerIndex(0), -1);
    EXPECT_EQ(anime.NextFrameIndex(), -1);
    EXPECT_EQ(anime.PrevFrameIndex(), -1);
    EXPECT_FALSE(anime.IsLayerInShownFrame(0));
    // The frame list is stored by the caller before the slots are updated; the onion tests below
    // keep this order too.
    anime.frameList = anime.BuildFrameList();
    anime.UpdateOnionCaches(0);  // no layer: every slot stays empty, nothing read
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(anime.GetNextCache(s)->mask->HasContent());
}

// With the base setting on, the first frame leaves the list and is reported through baseIndex
// instead. A lone frame stays in the list, since taking it out would leave nothing to play.
TEST(AnimeFrames, BaseFrameTakenOutOnlyWithTwoFramesOrMore) {
    struct TCase {
        int frames;
        bool base;
        std::vector<int32_t> list;
        int32_t baseIndex;
    };
    const TCase cases[] = {
        {1, false, {0}, 0},
        {1, true, {0}, 0},
        {2, false, {0, 1}, 0},
        {2, true, {1}, 0},
        {3, false, {0, 1, 2}, 0},
        {3, true, {1, 2}, 0},
        {7, true, {1, 2, 3, 4, 5, 6}, 0},
    };
    for (const TCase& c : cases) {
        auto doc = MakeFrames(c.frames);
        ASSERT_TRUE(doc);
        doc->GetAnime()->baseLayer = c.base;
        // Both outputs start with junk, so the call has to replace the list and write baseIndex in
        // every case, even when no base is taken out.
        std::vector<int32_t> list = {99};
        int32_t baseIndex = 42;
        doc->GetAnime()->GetFrameList(list, baseIndex);
        EXPECT_EQ(list, c.list) << c.frames << " base " << c.base;
        EXPECT_EQ(baseIndex, c.baseIndex) << c.frames << " base " << c.base;
    }
    // The base is the first frame's layer index, which is not 0 when the frame is a folder.
    auto doc = MakeDoc({{kLayer32bpp, 1, true}, {kLayerFolder, -1, true}, {kLayer32bpp, -1, true}});
    ASSERT_TRUE(doc);
    doc->GetAnime()->baseLayer = true;
    std::vector<int32_t> list;
    int32_t baseIndex = -7;
    doc->GetAnime()->GetFrameList(list, baseIndex);
    EXPECT_EQ(list, (std::vector<int32_t>{2}));
    // Row 0 is inside the folder at row 1, so the top-level entries are 1 and 2. The folder
    // becomes the base and only 2 stays in the list.
    EXPECT_EQ(baseIndex, 1);
}

// currentFrame is a frame number, not a layer index: with 1, layers 1 to 3 are shown together
// because they share frame 1. Turning the base on adds layer 0, whatever the current frame is.
TEST(AnimeFrames, ShownFrameWithAndWithoutBase) {
    auto doc = MakeExampleTree();  // frames 0 (A), 1 (c1, c2, F), 2 (B)
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    struct TCase {
        int current;
        bool base;
        bool shown[5];
    };
    const TCase cases[] = {
        {0, false, {true, false, false, false, false}},
        {1, false, {false, true, true, true, false}},
        {2, false, {false, false, false, false, true}},
        {0, true, {true, false, false, false, false}},
        {1, true, {true, true, true, true, false}},
        {2, true, {true, false, false, false, true}},
        {3, false, {false, false, false, false, false}},  // past the last frame
        {3, true, {true, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        // The fields are set directly, so that a number past the last frame can be tried as well.
        // Frame 3 then shows nothing, or only layer 0 when the base is on.
        anime.currentFrame = c.current;
        anime.baseLayer = c.base;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(anime.IsLayerInShownFrame(i), c.shown[i])
                << "frame " << c.current << " base " << c.base << " layer " << i;
    }
}

TEST(AnimeFrames, IndexOutsideTheListIsNeverShown) {
    auto doc = MakeFrames(3);
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    // A layer index outside the list makes the shown frame -1; that must not make every
    // other outside index count as shown.
    EXPECT_EQ(anime.SetCurrentFrameFromLayer(-1), -1);
    // GetFrameNumber also gives -1 for an outside index, so comparing the two numbers alone would
    // make -1 equal -1 and report the layer as shown.
    EXPECT_FALSE(anime.IsLayerInShownFrame(-1));
    EXPECT_FALSE(anime.IsLayerInShownFrame(3));
    EXPECT_FALSE(anime.IsLayerInShownFrame(0));
    // A valid layer must bring the shown frame back after the failed call; layer 2 is frame 2
    // here.
    EXPECT_EQ(anime.SetCurrentFrameFromLayer(2), 2);
    EXPECT_TRUE(anime.IsLayerInShownFrame(2));
    EXPECT_FALSE(anime.IsLayerInShownFrame(1));
}

// The setters pull a value to the nearest limit instead of refusing it: fps stays within 1 to 120
// and the onion count within 1 to 3. The upper onion limit matches the three slots on each side.
TEST(AnimeSettings, FpsAndOnionCountClampedAtTheirLimits) {
    CMangaEngine doc;
    CMangaAnime& anime = *doc.GetAnime();
    EXPECT_EQ(anime.fps, 24);
    EXPECT_EQ(anime.onionCount, 1);
    const std::pair<int32_t, int32_t> fps[] = {{INT_MIN, 1}, {-1, 1},    {0, 1},        {1, 1},
                                               {2, 2},       {60, 60},   {119, 119},    {120, 120},
                                               {121, 120},   {500, 120}, {INT_MAX, 120}};
    for (const auto& f : fps) {
        anime.SetFps(f.first);
        EXPECT_EQ(anime.GetFps(), f.second) << f.first;
    }
    const std::pair<int32_t, int32_t> onion[] = {{INT_MIN, 1}, {-1, 1}, {0, 1}, {1, 1},      {2, 2},
                                                 {3, 3},       {4, 3},  {7, 3}, {INT_MAX, 3}};
    for (const auto& o : onion) {
        anime.SetOnionCount(o.first);
        EXPECT_EQ(anime.GetOnionCount(), o.second) << o.first;
    }
}

// Copying must apply the same limits as the setters, because the source fields are public and can
// hold anything: 999 fps arrives as 120 and an onion count of -4 as 1.
TEST(AnimeSettings, CopiedSettingsAreClampedAndCachesNotShared) {
    CMangaEngine a;
    CMangaEngine b;
    CMangaAnime& from = *a.GetAnime();
    from.enabled = true;
    from.showNextPrev = false;
    from.loop = true;
    from.fps = 999;  // written directly, past the setter
    from.onionCount = -4;
    from.baseLayer = true;
    from.onionBlend = 2;
    // The shown frame belongs to the source document, so it must not travel with the settings; the
    // copy stays at 0.
    from.currentFrame = 5;
    b.GetAnime()->CopySettingsFrom(from);
    const CMangaAnime& to = *b.GetAnime();
    EXPECT_TRUE(to.enabled);
    EXPECT_FALSE(to.showNextPrev);
    EXPECT_TRUE(to.loop);
    EXPECT_EQ(to.fps, 120);
    EXPECT_EQ(to.onionCount, 1);
    EXPECT_TRUE(to.baseLayer);
    EXPECT_EQ(to.onionBlend, 2);
    EXPECT_EQ(to.currentFrame, 0);
    // The back pointer has to keep naming the document that owns the copy. Taking over the
    // source's pointer would tie b's animation to a's layers.
    EXPECT_EQ(to.document, &b);
}

// Neighbours are counted from the frame holding the active layer and returned as layer indices.
// With c1 (index 1) active the frame is F, so next is B at 4 and previous is A at 0, the same
// answers as for F itself.
TEST(AnimeFrames, NeighboursOfTheActiveFrame) {
    auto doc = MakeExampleTree();  // frames at indices 0, 3, 4
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    struct TCase {
        int active;
        int next;
        int prev;
    };
    const TCase cases[] = {{0, 3, -1}, {1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, -1, 3}};
    for (const TCase& c : cases) {
        doc->layers.SetCurrent(c.active);
        EXPECT_EQ(anime.NextFrameIndex(), c.next) << c.active;
        EXPECT_EQ(anime.PrevFrameIndex(), c.prev) << c.active;
    }
    auto single = MakeFrames(1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetAnime()->NextFrameIndex(), -1);
    EXPECT_EQ(single->GetAnime()->PrevFrameIndex(), -1);
}

// Folders naming each other or themselves as parent, and a parent id that names nothing. Every
// question must come back; such layers belong to no frame.
TEST(AnimeFrames, BrokenTreesNeverHang) {
    // Rows 2 and 3 are each other's parent, row 4 is its own parent, and row 5 hangs under row 4.
    // Following parents upwards from any of these never reaches the top level, so a walk without a
    // stop would loop forever.
    auto doc = MakeDoc({{kLayer32bpp, -1, true},
                        {kLayer32bpp, 2, true},
                        {kLayerFolder, 3, true},
                        {kLayerFolder, 2, true},
                        {kLayer32bpp, 4, true},
                        {kLayerFolder, 4, true},
                        {kLayer32bpp, -1, true}});
    ASSERT_TRUE(doc);
    // Ids run from 1 to 7 here, so 77 matches nothing. The parent indices were already built from
    // the old id and have to be rebuilt after the change.
    doc->GetLayer(1)->SetParentId(77);  // no such layer
    doc->RebuildParentIndices();
    CMangaAnime& anime = *doc->GetAnime();
    anime.enabled = true;
    // Only the two layers that are truly at top level count; a layer with a missing parent is not
    // promoted to a frame.
    EXPECT_EQ(anime.BuildFrameList(), (std::vector<int32_t>{0, 6}));
    for (int i = 0; i < 7; ++i) {
        doc->layers.SetCurrent(i);
        (void)anime.NextFrameIndex();
        (void)anime.PrevFrameIndex();
        // The answers are dropped on purpose: what matters is that each call returns for every
        // pairing of active and asked layer.
        for (int j = 0; j < 7; ++j) (void)doc->IsInActiveOrBaseFrame(j);
    }
    doc->layers.SetCurrent(4);  // inside the cycle
    EXPECT_EQ(anime.NextFrameIndex(), -1);
    EXPECT_EQ(anime.PrevFrameIndex(), -1);
    anime.frameList = anime.BuildFrameList();
    anime.onionCount = 3;
    // Layer 4 belongs to no frame while layer 6 is a real one, so the update runs both with and
    // without a place in the list.
    anime.UpdateOnionCaches(4);
    anime.UpdateOnionCaches(6);
}

TEST(AnimeFrames, ActiveOrBaseFrame) {
    // Frames: folder F1 (a, b), folder F2 (c), top-level layer d.
    auto doc = MakeDoc({{kLayer32bpp, 2, true},
                        {kLayer32bpp, 2, true},
                        {kLayerFolder, -1, true},
                        {kLayer32bpp, 4, true},
                        {kLayerFolder, -1, true},
                        {kLayer32bpp, -1, true}});
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    anime.frameList = anime.BuildFrameList();
    ASSERT_EQ(anime.frameList, (std::vector<int32_t>{2, 4, 5}));
    // While animation is off every index answers true, even -1 and 6, which lie outside the list.
    doc->layers.SetCurrent(3);  // c, in F2
    for (int i = -1; i <= 6; ++i) EXPECT_TRUE(doc->IsInActiveOrBaseFrame(i)) << "off " << i;
    anime.enabled = true;
    // With c active, F1 and its children (0 to 2) are out and F2 with its child (3 and 4) is in.
    // The top-level layer d at 5 also answers true, although it is a frame of its own.
    const bool inF2[] = {false, false, false, true, true, true, true};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc->IsInActiveOrBaseFrame(i), inF2[i]) << i;
    EXPECT_TRUE(doc->IsInActiveOrBaseFrame(-1));
    // F1 is the first frame and so the base, which brings layers 0 to 2 back in.
    anime.baseLayer = true;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(doc->IsInActiveOrBaseFrame(i)) << "base " << i;
    // The active layer outside any folder frame: no frame to differ from.
    anime.baseLayer = false;
    doc->layers.SetCurrent(5);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(doc->IsInActiveOrBaseFrame(i)) << "top " << i;
}

// Which frame each onion slot shows, for onion count 3; smaller counts keep the first slots.
struct TOnionCase {
    int frames;
    bool loop;
    bool base;
    // A frame number; the test turns it into a layer index before updating the slots.
    int current;
    // Slot 0 is the nearest frame and slot 2 the farthest, in both directions; -1 means the slot
    // must be empty.
    int next[3];
    int prev[3];
};

// Slots step through the frame list with the base taken out, and looping wraps a position once at
// most. With two looped frames and frame 0 shown, next positions 1, 2, 3 become 1, 0, 1, while
// previous positions -1, -2, -3 become 1, 0 and still -1, so the last slot is empty. With seven
// looped frames and a base, frame 3 has 2 and 1 before it and then wraps to 6, skipping 0. When
// the shown frame is the base itself, all slots are empty.
const TOnionCase kOnionCases[] = {
    {1, false, false, 0, {-1, -1, -1}, {-1, -1, -1}},
    {1, false, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {1, true, false, 0, {0, -1, -1}, {0, -1, -1}},
    {1, true, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {2, false, false, 0, {1, -1, -1}, {-1, -1, -1}},
    {2, false, false, 1, {-1, -1, -1}, {0, -1, -1}},
    {2, false, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {2, false, true, 1, {-1, -1, -1}, {-1, -1, -1}},
    {2, true, false, 0, {1, 0, 1}, {1, 0, -1}},
    {2, true, false, 1, {0, 1, -1}, {0, 1, 0}},
    {2, true, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {2, true, true, 1, {1, -1, -1}, {1, -1, -1}},  // wrapping back onto the base leaves it empty
    {3, false, false, 0, {1, 2, -1}, {-1, -1, -1}},
    {3, false, false, 2, {-1, -1, -1}, {1, 0, -1}},
    {3, false, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {3, false, true, 2, {-1, -1, -1}, {1, -1, -1}},
    {3, true, false, 0, {1, 2, 0}, {2, 1, 0}},
    {3, true, false, 2, {0, 1, 2}, {1, 0, 2}},
    {3, true, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {3, true, true, 2, {1, 2, -1}, {1, 2, 1}},
    {5, false, false, 0, {1, 2, 3}, {-1, -1, -1}},
    {5, false, false, 1, {2, 3, 4}, {0, -1, -1}},
    {5, false, false, 4, {-1, -1, -1}, {3, 2, 1}},
    {5, false, true, 1, {2, 3, 4}, {-1, -1, -1}},
    {5, false, true, 4, {-1, -1, -1}, {3, 2, 1}},
    {5, true, false, 0, {1, 2, 3}, {4, 3, 2}},
    {5, true, false, 4, {0, 1, 2}, {3, 2, 1}},
    {5, true, true, 1, {2, 3, 4}, {4, 3, 2}},
    {5, true, true, 4, {1, 2, 3}, {3, 2, 1}},
    {7, false, false, 0, {1, 2, 3}, {-1, -1, -1}},
    {7, false, false, 3, {4, 5, 6}, {2, 1, 0}},
    {7, false, false, 6, {-1, -1, -1}, {5, 4, 3}},
    {7, false, true, 0, {-1, -1, -1}, {-1, -1, -1}},
    {7, false, true, 3, {4, 5, 6}, {2, 1, -1}},
    {7, false, true, 6, {-1, -1, -1}, {5, 4, 3}},
    {7, true, false, 0, {1, 2, 3}, {6, 5, 4}},
    {7, true, false, 6, {0, 1, 2}, {5, 4, 3}},
    {7, true, true, 3, {4, 5, 6}, {2, 1, 6}},
    {7, true, true, 6, {1, 2, 3}, {5, 4, 3}},
};

TEST(AnimeOnion, SlotsFollowLoopAndBase) {
    for (const TOnionCase& c : kOnionCases) {
        auto doc = MakeFrames(c.frames);
        ASSERT_TRUE(doc);
        CMangaAnime& anime = *doc->GetAnime();
        anime.enabled = true;
        anime.loop = c.loop;
        anime.baseLayer = c.base;
        anime.onionBlend = 2;  // keep the colour picture to see which frame it is
        anime.frameList = anime.BuildFrameList();
        for (int count = 1; count <= 3; ++count) {
            // Start from full slots so that emptying is seen too.
            for (int s = 0; s < 3; ++s) {
                // The picture needs its size before the fill. White is no frame's colour, so a
                // slot the update fails to touch reads as -2.
                anime.GetNextCache(s)->color->Resize(kSide, kSide);
                anime.GetNextCache(s)->color->FillRect(0, 0, kSide, kSide, 0xFFFFFFFFu);
                anime.GetPrevCache(s)->color->Resize(kSide, kSide);
                anime.GetPrevCache(s)->color->FillRect(0, 0, kSide, kSide, 0xFFFFFFFFu);
            }
            anime.SetOnionCount(count);
            // The update takes the layer index of the shown frame, not its number.
            anime.UpdateOnionCaches(anime.GetFrameLayerIndex(c.current));
            for (int s = 0; s < 3; ++s) {
                // One table row serves all three counts: slots at or above the count must be empty
                // whatever the row says.
                const int wantNext = s < count ? c.next[s] : -1;
                const int wantPrev = s < count ? c.prev[s] : -1;
                EXPECT_EQ(SlotFrame(*anime.GetNextCache(s), c.frames), wantNext)
                    << c.frames << " frames, loop " << c.loop << ", base " << c.base << ", shown "
                    << c.current << ", count " << count << ", next slot " << s;
                EXPECT_EQ(SlotFrame(*anime.GetPrevCache(s), c.frames), wantPrev)
                    << c.frames << " frames, loop " << c.loop << ", base " << c.base << ", shown "
                    << c.current << ", count " << count << ", prev slot " << s;
                // Mask and colour picture must agree: a slot is filled in both or empty in both.
                EXPECT_EQ(anime.GetNextCache(s)->mask->HasContent(), wantNext >= 0);
                EXPECT_EQ(anime.GetPrevCache(s)->mask->HasContent(), wantPrev >= 0);
            }
        }
    }
}

TEST(AnimeOnion, MaskByBlendAndColourOnlyWhenAsked) {
    auto doc = MakeDoc({{kLayer32bpp, -1, true}, {kLayer32bpp, -1, true}});
    ASSERT_TRUE(doc);
    // Layer 1 is the frame after layer 0, so its pixels land in next slot 0 when layer 0 is shown.
    CImageTile<CImage32, 128>& next = doc->GetLayer(1)->GetImage32();
    next.SetPixel(1, 1, 0xFF000000u);  // opaque black
    next.SetPixel(2, 1, 0xFFFFFFFFu);  // opaque white
    next.SetPixel(3, 1, 0x80000000u);  // half-transparent black
    CMangaAnime& anime = *doc->GetAnime();
    anime.enabled = true;
    anime.frameList = anime.BuildFrameList();

    // The expected mask values for the three painted pixels. Blends 0 and 2 give the same mask;
    // they differ in whether the colour picture is kept.
    struct TCase {
        int blend;
        uint8_t black, white, halfBlack;
    };
    // By luminance white leaves no trace; by opacity every opaque pixel is full.
    const TCase cases[] = {{0, 255, 0, 128}, {1, 255, 255, 128}, {2, 255, 0, 128}};
    for (const TCase& c : cases) {
        anime.onionBlend = c.blend;
        anime.UpdateOnionCaches(0);
        const TOnionCache& slot = *anime.GetNextCache(0);
        EXPECT_EQ(slot.mask->width, kSide) << c.blend;
        EXPECT_EQ(slot.mask->GetPixel(1, 1), c.black) << c.blend;
        EXPECT_EQ(slot.mask->GetPixel(2, 1), c.white) << c.blend;
        // Half-transparent black has alpha 128, and one step either way is allowed for rounding.
        EXPECT_NEAR(slot.mask->GetPixel(3, 1), c.halfBlack, 1) << c.blend;
        EXPECT_EQ(slot.mask->GetPixel(4, 1), 0) << c.blend;
        // Asserted rather than expected because the lines below dereference this level.
        ASSERT_NE(slot.maskMips.GetLevel(1), nullptr);
        // The mip chain refers to the slot's own mask, so it must still point at that same image
        // after an update.
        EXPECT_EQ(slot.maskMips.base, slot.mask.get());
        EXPECT_EQ(slot.maskMips.GetLevel(1)->width, kSide / 2);
        EXPECT_TRUE(slot.maskMips.GetLevel(1)->HasContent()) << c.blend;
        EXPECT_EQ(slot.colorMips.base, slot.color.get());
        if (c.blend == 2) {
            // White has a mask value of 0 under this blend, yet its colour must survive in the
            // colour picture.
            EXPECT_EQ(slot.color->GetPixel(2, 1), 0xFFFFFFFFu);
            EXPECT_TRUE(slot.colorMips.GetLevel(1)->HasContent());
        } else {
            EXPECT_FALSE(slot.color->HasContent()) << c.blend;
            // An unused colour picture must hold no tile memory, which is more than just having no
            // visible pixels.
            EXPECT_EQ(slot.color->CountAllocatedTiles(), 0) << c.blend;
            EXPECT_FALSE(slot.colorMips.GetLevel(1)->HasContent()) << c.blend;
        }
    }
}

// A slot whose frame is hidden stays empty; it is not given the next visible frame instead. From
// frame 0, slot 0 gets frame 1, slot 1 would get the hidden frame 2, and slot 2 has no frame left.
TEST(AnimeOnion, HiddenFrameAndMissingFrameLeaveEmptySlots) {
    auto doc = MakeFrames(3);
    ASSERT_TRUE(doc);
    doc->GetLayer(2)->SetVisible(0);
    CMangaAnime& anime = *doc->GetAnime();
    anime.enabled = true;
    anime.onionBlend = 2;
    anime.onionCount = 3;
    anime.frameList = anime.BuildFrameList();
    anime.UpdateOnionCaches(0);
    EXPECT_EQ(SlotFrame(*anime.GetNextCache(0), 3), 1);
    EXPECT_EQ(SlotFrame(*anime.GetNextCache(1), 3), -1);  // hidden
    EXPECT_FALSE(anime.GetNextCache(1)->mask->HasContent());
    EXPECT_FALSE(anime.GetNextCache(2)->mask->HasContent());  // past the end
    EXPECT_EQ(anime.GetNextCache(2)->color->CountAllocatedTiles(), 0);
    // The reduced levels have to be empty along with the full-size mask, or a zoomed-out view
    // would still have something to draw.
    EXPECT_FALSE(anime.GetNextCache(2)->maskMips.GetLevel(1)->HasContent());

    // A smaller count empties the slots above it.
    anime.SetOnionCount(1);
    doc->GetLayer(2)->SetVisible(1);
    // From the middle frame both sides have a neighbour: frame 2 is next and frame 0 previous.
    anime.UpdateOnionCaches(1);
    EXPECT_EQ(SlotFrame(*anime.GetNextCache(0), 3), 2);
    EXPECT_EQ(SlotFrame(*anime.GetPrevCache(0), 3), 0);
    for (int s = 1; s < 3; ++s) {
        EXPECT_FALSE(anime.GetNextCache(s)->color->HasContent()) << s;
        EXPECT_FALSE(anime.GetPrevCache(s)->mask->HasContent()) << s;
    }
    // A shown layer outside the list shows no onion skins.
    anime.UpdateOnionCaches(-1);
    // Slot 0 was filled on both sides by the update just before, so this shows that old pictures
    // are cleared and not merely left unfilled.
    EXPECT_FALSE(anime.GetNextCache(0)->mask->HasContent());
    EXPECT_FALSE(anime.GetPrevCache(0)->mask->HasContent());
}

// The accessors return the address of the mips inside the slot itself, so callers see later
// updates and own nothing. Any index outside 0 to 2 gives null, which a caller must check for.
TEST(AnimeOnion, AccessorsHandOutOnlyThreeSlots) {
    CMangaEngine doc;
    CMangaAnime& anime = *doc.GetAnime();
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(anime.GetPrevMaskMips(s), &anime.prev[s].maskMips);
        EXPECT_EQ(anime.GetPrevColorMips(s), &anime.prev[s].colorMips);
        EXPECT_EQ(anime.GetNextMaskMips(s), &anime.next[s].maskMips);
        EXPECT_EQ(anime.GetNextColorMips(s), &anime.next[s].colorMips);
    }
    for (int s : {-1, 3, INT_MAX, INT_MIN}) {
        EXPECT_EQ(anime.GetPrevMaskMips(s), nullptr);
        EXPECT_EQ(anime.GetPrevColorMips(s), nullptr);
        EXPECT_EQ(anime.GetNextMaskMips(s), nullptr);
        EXPECT_EQ(anime.GetNextColorMips(s), nullptr);
    }
}

}  // namespace anime_test
}  // namespace neet
