// Single frames rendered for the animation exports, laid over the paper colour, and the
// compositor's frame filter in animation mode.
#include <gtest/gtest.h>

#include <cstdlib>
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
namespace frame_render_test {

using Tiled32 = CImageTile<CImage32, 128>;

// Wider than one tile and not a tile multiple.
constexpr int kW = 150;
// 150 by 70 with 128-pixel tiles gives two columns and one row. The second column holds only x 128
// to 149, so partly filled tiles are tested at the right and bottom edges.
constexpr int kH = 70;

using anime_doc::TRow;

std::unique_ptr<CMangaEngine> MakeDoc(const std::vector<TRow>& rows) {
    return anime_doc::MakeDoc(rows, kW, kH);
}

// Frames: 0 a 32-bit layer (opaque red on the left, nothing on the right); 1 a folder holding
// an 8-bit ink layer and a half-transparent 32-bit layer; 2 a 32-bit layer, moved, with blue
// squares, one of them half transparent.
std::unique_ptr<CMangaEngine> MakeAnimation() {
    // The second value of a row is its parent: -1 puts the layer at the root, and 3 is the
    // folder's own row, which comes after its two children. The roots are therefore rows 0, 3 and
    // 4, the frame list the tests below expect.
    auto doc = MakeDoc({{kLayer32bpp, -1},
                        {kLayer8bpp, 3},
                        {kLayer32bpp, 3},
                        {kLayerFolder, -1},
                        {kLayer32bpp, -1}});
    if (!doc) return nullptr;
    // Red fills x 0 to 74. The tests rely on both halves: 2,2 is red, and 149,2 is still
    // transparent with the base underneath.
    doc->GetLayer(0)->GetImage32().FillRect(0, 0, kW / 2, kH, 0xFFFF0000u);
    doc->GetLayer(1)->SetColor(0xFF00FF00u);
    doc->GetLayer(1)->GetImage8().FillRect(10, 10, 130, 20, 200);
    doc->GetLayer(2)->GetImage32().FillRect(30, 5, 20, 60, 0x80FFFF00u);
    doc->GetLayer(4)->GetImage32().FillRect(60, 20, 30, 30, 0xFF0000FFu);
    doc->GetLayer(4)->GetImage32().FillRect(5, 40, 30, 20, 0x800000FFu);
    doc->GetLayer(4)->SetOffset(3, -2);
    return doc;
}

// The document through the compositor with only the listed layers' frames visible, on a
// transparent background, animation mode off.
void ReferenceRender(CMangaEngine& doc, const std::vector<int>& visibleFrames, Tiled32& out) {
    // The result comes from ordinary layer visibility with the animation switched off, so it does
    // not depend on the frame filter it is used to judge. The switch and the visibilities are put
    // back at the end, because callers go on rendering the same document.
    CMangaAnime& anime = *doc.GetAnime();
    const bool enabled = anime.enabled;
    anime.enabled = false;
    std::vector<uint8_t> saved;
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        CMangaLayer* l = doc.GetLayer(i);
        // Saved before the child layers are skipped, so that saved has one entry for each layer
        // and its indexes line up with the layers when they are restored.
        saved.push_back(l->GetVisible());
        if (l->GetParentId() != -1) continue;
        bool on = false;
        // GetFrameNumber turns a layer index into a frame number: the folder at index 3 is frame
        // 1. The order of visibleFrames does not matter, since it is only searched.
        for (int f : visibleFrames) on = on || anime.GetFrameNumber(i) == f;
        l->SetVisible(on ? 1 : 0);
    }
    CMangaDrawOption option;
    option.background = 0;
    ASSERT_TRUE(out.Resize(doc.width, doc.height));
    ASSERT_TRUE(doc.RenderToTiledImage(nullptr, out, option));
    for (int i = 0; i < doc.layers.GetCount(); ++i) doc.GetLayer(i)->SetVisible(saved[i]);
    anime.enabled = enabled;
}

// Channel-wise within one step (the frame is laid over the base by a separate blend).
void ExpectSameImage(const Tiled32& a, const Tiled32& b, int tolerance, const char* what) {
    ASSERT_EQ(a.width, b.width) << what;
    ASSERT_EQ(a.height, b.height) << what;
    int bad = 0;
    // Both loops stop once five pixels have failed, so a wholly wrong picture does not flood the
    // log. A pixel counts once, however many of its channels differ.
    for (int y = 0; y < a.height && bad < 5; ++y) {
        for (int x = 0; x < a.width && bad < 5; ++x) {
            const uint32_t p = a.GetPixel(x, y);
            const uint32_t q = b.GetPixel(x, y);
            // The four shifts take in alpha as well as the colours, so pixels that look alike but
            // differ in coverage fail.
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
                if (d > tolerance) {
                    ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << p
                                  << " vs " << q;
                    ++bad;
                    break;
                }
            }
        }
    }
}

TEST(AnimeFrameRender, FrameEqualsItsLayersRenderedAlone) {
    auto doc = MakeAnimation();
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    std::vector<int32_t> list;
    int32_t base = -1;
    anime.GetFrameList(list, base);
    // These are layer indexes, while the k passed to the renderer is a position in this list: k =
    // 1 draws layer 3, the folder with its children.
    ASSERT_EQ(list, (std::vector<int32_t>{0, 3, 4}));
    for (int k = 0; k < 3; ++k) {
        Tiled32 frame;
        frame.Resize(7, 7);
        frame.FillRect(0, 0, 7, 7, 0xFF123456u);  // stale content must not survive
        CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, k, base);
        Tiled32 expected;
        ReferenceRender(*doc, {k}, expected);
        ExpectSameImage(frame, expected, 0, "frame");
        // Two blank pictures would also compare equal, so the frame must be seen to hold
        // something.
        EXPECT_TRUE(frame.HasContent()) << k;
    }
}

TEST(AnimeFrameRender, HiddenFrameIsEmptyAtDocumentSize) {
    auto doc = MakeAnimation();
    ASSERT_TRUE(doc);
    // Layer 3 is position 1 of the list below. Hiding it still counts as a valid request, so the
    // target is resized from 300 by 9 and its white is cleared, unlike the refused requests in the
    // next test.
    doc->GetLayer(3)->SetVisible(0);
    const std::vector<int32_t> list = {0, 3, 4};
    Tiled32 frame;
    frame.Resize(300, 9);
    frame.FillRect(0, 0, 300, 9, 0xFFFFFFFFu);
    CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, 1, 0);
    EXPECT_EQ(frame.width, kW);
    EXPECT_EQ(frame.height, kH);
    EXPECT_FALSE(frame.HasContent());
}

TEST(AnimeFrameRender, NoSuchFrameLeavesTheTargetAlone) {
    auto doc = MakeAnimation();
    ASSERT_TRUE(doc);
    const std::vector<int32_t> list = {0, 3, -5, 999};
    // -1, 4 and 1 << 30 fall outside the four-entry list. 2 and 3 fall inside it but name layers
    // -5 and 999, which a document of five layers does not have.
    for (int k : {-1, 2, 3, 4, 1 << 30}) {
        Tiled32 frame;
        frame.Resize(9, 9);
        frame.SetPixel(3, 3, 0xFF010203u);
        CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, k, 0);
        EXPECT_EQ(frame.width, 9) << k;
        EXPECT_EQ(frame.GetPixel(3, 3), 0xFF010203u) << k;
    }
    CMangaEngine::RenderFrameToImage(nullptr, doc.get(), list, 0, 0);
    Tiled32 frame;
    CMangaEngine::RenderFrameToImage(&frame, nullptr, list, 0, 0);
    EXPECT_EQ(frame.width, 0);
}

TEST(AnimeFrameRender, BaseFrameLiesUnderTheFrame) {
    auto doc = MakeAnimation();
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    anime.baseLayer = true;
    std::vector<int32_t> list;
    int32_t base = -1;
    anime.GetFrameList(list, base);
    // With the base option on, layer 0 leaves the list and is returned as the base, so positions
    // move down by one. Position k now shows frame number k + 1, which is why the reference asks
    // for {0, k + 1}.
    ASSERT_EQ(list, (std::vector<int32_t>{3, 4}));
    ASSERT_EQ(base, 0);
    for (int k = 0; k < 2; ++k) {
        Tiled32 frame;
        CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, k, base);
        Tiled32 expected;
        ReferenceRender(*doc, {0, k + 1}, expected);
        ExpectSameImage(frame, expected, 1, "frame over base");
        // Opaque frame pixels cover the base; where the frame is empty the base shows.
        if (k == 1) {
            // 73,28 is the point 70,30 of layer 4 moved by 3,-2, inside its opaque blue square. It
            // also lies in the red half of the base, so blue here shows that the frame covers the
            // base.
            EXPECT_EQ(frame.GetPixel(73, 28), 0xFF0000FFu);
            EXPECT_EQ(frame.GetPixel(2, 2), 0xFFFF0000u);
            EXPECT_EQ(frame.GetPixel(kW - 1, 2), 0u);
        }
    }

    // Without the base option, with the base hidden, or when the base is the frame itself,
    // the frame is drawn alone.
    Tiled32 alone;
    // Frame number 2 is layer 4, found at position 1 of the list. The same frame image is used for
    // the four renders that follow, so a base left over from an earlier one would show as a
    // difference.
    ReferenceRender(*doc, {2}, alone);
    Tiled32 frame;
    anime.baseLayer = false;
    CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, 1, base);
    ExpectSameImage(frame, alone, 0, "base option off");
    anime.baseLayer = true;
    doc->GetLayer(0)->SetVisible(0);
    CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, 1, base);
    ExpectSameImage(frame, alone, 0, "base hidden");
    doc->GetLayer(0)->SetVisible(1);
    CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, 1, 4);
    ExpectSameImage(frame, alone, 0, "base is the frame");
    CMangaEngine::RenderFrameToImage(&frame, doc.get(), list, 1, 77);  // no such base
    ExpectSameImage(frame, alone, 0, "no such base");
}

TEST(AnimeFrameRender, FlattenLaysPixelsOverThePaper) {
    CMangaEngine doc;
    doc.width = kW;
    doc.height = kH;
    Tiled32 image;
    ASSERT_TRUE(image.Resize(kW, kH));
    image.SetPixel(1, 1, 0xFF00FF00u);      // opaque: kept
    image.SetPixel(2, 1, 0x80FF0000u);      // half red
    image.SetPixel(kW - 1, kH - 1, 0u);     // transparent, in an edge tile
    // This tile spans x 128 to 149, so the probes at 140,3 and 149,69 both read it. Paper has to
    // appear even where no pixels are stored.
    image.SetTileValue(1, 0, 0x00000000u);  // an unallocated tile
    struct TCase {
        bool checker;
        uint32_t bg;
        uint32_t paper;
    };
    // With the checker on, the paper is white whatever bgColor holds; with it off, bgColor itself
    // is the paper.
    const TCase cases[] = {{true, 0xFF102030u, 0xFFFFFFFFu}, {false, 0xFF102030u, 0xFF102030u}};
    for (const TCase& c : cases) {
        Tiled32 target;
        // Flattening works in place, so each case starts from a new copy of the unflattened
        // picture.
        ASSERT_TRUE(target.CopyFrom(image));
        doc.checkerBG = c.checker;
        doc.bgColor = c.bg;
        CMangaEngine::FlattenOnBackground(&target, &doc);
        EXPECT_EQ(target.GetPixel(1, 1), 0xFF00FF00u);
        EXPECT_EQ(target.GetPixel(0, 0), c.paper);
        EXPECT_EQ(target.GetPixel(kW - 1, kH - 1), c.paper);
        EXPECT_EQ(target.GetPixel(140, 3), c.paper);
        EXPECT_EQ(target.CountAllocatedTiles(), target.columns * target.rows);
        const uint32_t half = target.GetPixel(2, 1);
        EXPECT_EQ(half >> 24, 255u);
        const int paperRed = int((c.paper >> 16) & 255);
        // Alpha 0x80 is 128 of 255. Over the second paper, whose red is 16, this gives (255 * 128
        // + 16 * 127) / 255 = 135; over white it gives 255. One level is allowed for rounding.
        EXPECT_NEAR(int((half >> 16) & 255), (255 * 128 + paperRed * 127) / 255, 1);
        for (int shift : {0, 8}) {
            const int paper = int((c.paper >> shift) & 255);
            // The source has no green or blue, so only the paper's share is left: 32 * 127 / 255 =
            // 15 for a paper green of 32.
            EXPECT_NEAR(int((half >> shift) & 255), paper * 127 / 255, 1) << shift;
        }
    }
    // An image that was never sized gains no tiles, and a null target or document must simply
    // return.
    Tiled32 empty;
    CMangaEngine::FlattenOnBackground(&empty, &doc);
    EXPECT_EQ(empty.CountAllocatedTiles(), 0);
    CMangaEngine::FlattenOnBackground(nullptr, &doc);
    CMangaEngine::FlattenOnBackground(&empty, nullptr);
}

TEST(AnimeFrameRender, CompositorDrawsTheShownFrameAndTheBase) {
    auto doc = MakeAnimation();
    ASSERT_TRUE(doc);
    CMangaAnime& anime = *doc->GetAnime();
    anime.enabled = true;
    // currentFrame is a position in this list, so the list has to be built before the compositor
    // is asked for a frame.
    anime.frameList = anime.BuildFrameList();
    CMangaDrawOption option;
    option.background = 0;
    for (bool base : {false, true}) {
        anime.baseLayer = base;
        for (int shown = 0; shown < 3; ++shown) {
            anime.currentFrame = shown;
            Tiled32 drawn;
            ASSERT_TRUE(drawn.Resize(kW, kH));
            ASSERT_TRUE(doc->RenderToTiledImage(nullptr, drawn, option));
            Tiled32 expected;
            std::vector<int> frames = {shown};
            // When the base itself is the shown frame it is not added a second time. Tolerance 0
            // holds even with the base, unlike the one step allowed for RenderFrameToImage,
            // because the compositor's result must match the ordinary layer pass exactly.
            if (base && shown != 0) frames.insert(frames.begin(), 0);
            ReferenceRender(*doc, frames, expected);
            ExpectSameImage(drawn, expected, 0, base ? "with base" : "without base");
        }
    }
}

}  // namespace frame_render_test
}  // namespace neet
