// Filling the current layer or its mask through a coverage mask: the operation chosen per depth
// and colour, the selection cut, offsets, the history step and refused input.
#include "engine/layer/layer_fill_mask.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "base/system/object_list.h"
#include "base/system/parallel.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace layer_fill_mask_test {

constexpr int kW = 512;
constexpr int kH = 512;

using Coverage = CImageTile<CImage8, 128>;

// One recorded history request, with a target pixel read at that moment.
struct TPush {
    int bits = 0;
    TRect rect;
    int index = 0;
    std::string label;
    uint64_t probe = 0;
};

class CRecorder : public CFillHistory {
public:
    bool PushRect1(const CImageTile<CImage1, 128>& i, const TRect& r, int index,
                   const std::string& label) override {
        return Add(1, r, index, label, i.GetPixel(probeX, probeY));
    }
    bool PushRect8(const CImageTile<CImage8, 128>& i, const TRect& r, int index,
                   const std::string& label) override {
        return Add(8, r, index, label, i.GetPixel(probeX, probeY));
    }
    bool PushRect32(const CImageTile<CImage32, 128>& i, const TRect& r, int index,
                    const std::string& label) override {
        return Add(32, r, index, label, i.GetPixel(probeX, probeY));
    }
    bool PushRect64(const CImageTile<CImage64, 128>& i, const TRect& r, int index,
                    const std::string& label) override {
        return Add(64, r, index, label, i.GetPixel(probeX, probeY));
    }
    bool PushRectMask(const CImageTile<CImage16, 128>& i, const TRect& r, int index,
                      const std::string& label) override {
        return Add(16, r, index, label, i.GetPixel(probeX, probeY));
    }

    std::vector<TPush> pushes;
    bool refuse = false;
    int probeX = 0;
    int probeY = 0;

private:
    bool Add(int bits, const TRect& r, int index, const std::string& label, uint64_t probe) {
        pushes.push_back({bits, r, index, label, probe});
        return !refuse;
    }
};

using FillFunc = TRect (*)(uint32_t, Coverage*, CMangaEngine*, CFillHistory*, std::string);

// Restores the multithreading switch a test changed.
struct TThreadSwitch {
    explicit TThreadSwitch(bool on) : old(IsMultiThreaded()) { SetMultiThreaded(on); }
    ~TThreadSwitch() { SetMultiThreaded(old); }
    bool old;
};

struct Fixture {
    std::unique_ptr<CMangaEngine> doc = std::make_unique<CMangaEngine>();
    CMangaLayer* layer = nullptr;
    Coverage mask{kW, kH};
    CRecorder undo;

    // A document with one layer of the kind, current; a layer mask when withMask.
    explicit Fixture(int32_t kind, bool withMask = false) {
        EXPECT_TRUE(doc->SetCanvasSize(kW, kH));
        layer = doc->GetLayers()->Insert(0);
        EXPECT_NE(layer, nullptr);
        EXPECT_TRUE(layer->Init(kind, kW, kH, doc.get()));
        doc->GetLayers()->SetCurrent(0);
        if (withMask) {
            EXPECT_NE(layer->AddMask(kW, kH), nullptr);
        }
    }
    // A selection of the document's size (or another), current.
    CImageTile<CImage8, 128>& Select(int w = kW, int h = kH) {
        auto* selection = new CMangaSelection();
        selection->engine = doc.get();
        EXPECT_TRUE(selection->Resize(w, h));
        doc->selections[doc->selectionCount++] = selection;
        doc->currentSelection = doc->selectionCount - 1;
        return selection->mask;
    }
};

// --- The operation per depth and colour --------------------------------------------------------

// Coverage 255, 128, 127 and 0 at x = 0..3 of row 0; the value before each fill at the same
// place; what the pixel holds after.
struct TCase {
    const char* name;
    int32_t kind;
    bool onMask;
    FillFunc fill;
    uint32_t colour;
    uint64_t before;
    uint64_t after[4];
};

constexpr uint64_t kRed64 = 0xFFFF'FFFF'0000'0000ull;  // Pixel32To64(0xFFFF0000)

const TCase kCases[] = {
    // Erasing: alpha minus the coverage (whole pixel 0 at full coverage) on 32 bits, alpha to 0
    // at full coverage and minus coverage x 256 otherwise on 64 bits, value minus coverage on
    // 8 bits and masks, bits cleared from coverage 128 on 1 bit.
    {"erase32",
     kLayer32bpp,
     false,
     FillLayerByMask32,
     0,
     0xFF00FF00u,
     {0, 0x7F00FF00u, 0x8000FF00u, 0xFF00FF00u}},
    {"erase64",
     kLayer64bpp,
     false,
     FillLayerByMask64,
     0,
     kRed64,
     {0, 0x7FFF'FFFF'0000'0000ull, 0x80FF'FFFF'0000'0000ull, kRed64}},
    {"erase8", kLayer8bpp, false, FillLayerByMask8, 0, 200, {0, 72, 73, 200}},
    {"erase16", kLayer32bpp, true, FillLayerByMask16, 0, 40000, {0, 7104, 7361, 40000}},
    {"erase1", kLayer1bpp, false, FillLayerByMask1, 0, 1, {0, 0, 1, 1}},
    // Luma 127 sets bits from coverage 128; luma 128 clears them like erasing.
    {"luma127", kLayer1bpp, false, FillLayerByMask1, 0xFF7F7F7Fu, 0, {1, 1, 0, 0}},
    {"luma128", kLayer1bpp, false, FillLayerByMask1, 0xFF808080u, 1, {0, 0, 1, 1}},
    // 8-bit layers paint ink: black is 255, white 0 (blended toward by the coverage).
    {"black8", kLayer8bpp, false, FillLayerByMask8, 0xFF000000u, 0, {255, 128, 127, 0}},
    {"white8", kLayer8bpp, false, FillLayerByMask8, 0xFFFFFFFFu, 200, {0, 99, 100, 200}},
    {"ink8", kLayer8bpp, false, FillLayerByMask8, 0xFF030609u, 0, {249, 124, 124, 0}},
    {"black16", kLayer32bpp, true, FillLayerByMask16, 0xFF000000u, 0, {65535, 32896, 32639, 0}},
    {"white16", kLayer32bpp, true, FillLayerByMask16, 0xFFFFFFFFu, 65535, {0, 32639, 32896, 65535}},
    // Colour layers blend the colour over.
    {"red32",
     kLayer32bpp,
     false,
     FillLayerByMask32,
     0xFFFF0000u,
     0,
     {0xFFFF0000u, 0x80FF0000u, 0x7FFF0000u, 0}},
    {"red64",
     kLayer64bpp,
     false,
     FillLayerByMask64,
     0xFFFF0000u,
     0,
     {kRed64, 0x8080'FFFF'0000'0000ull, 0x7F7F'FFFF'0000'0000ull, 0}},
};

template <class Img>
void SetRow(Img& img, uint64_t v) {
    for (int x = 0; x < 4; ++x) img.SetPixel(x, 0, static_cast<typename Img::Pixel>(v));
}

uint64_t Target(const Fixture& f, const TCase& c, int x, int y) {
    if (c.onMask) return f.layer->GetMask()->image.GetPixel(x, y);
    switch (c.kind) {
        case kLayer1bpp:
            return f.layer->GetImage1().GetPixel(x, y);
        case kLayer8bpp:
            return f.layer->GetImage8().GetPixel(x, y);
        case kLayer64bpp:
            return f.layer->GetImage64().GetPixel(x, y);
        default:
            return f.layer->GetImage32().GetPixel(x, y);
    }
}

void SetTarget(Fixture& f, const TCase& c, uint64_t v) {
    if (c.onMask) return SetRow(f.layer->GetMask()->image, v);
    switch (c.kind) {
        case kLayer1bpp:
            return SetRow(f.layer->GetImage1(), v);
        case kLayer8bpp:
            return SetRow(f.layer->GetImage8(), v);
        case kLayer64bpp:
            return SetRow(f.layer->GetImage64(), v);
        default:
            return SetRow(f.layer->GetImage32(), v);
    }
}

TEST(FillLayerByMask, ColourAndCoverageGiveTheTableOperationOnEveryDepth) {
    for (bool threads : {false, true}) {
        TThreadSwitch sw(threads);
        for (const TCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (threads ? " threads" : " rows"));
            Fixture f(c.kind, c.onMask);
            SetTarget(f, c, c.before);
            const uint8_t coverage[4] = {255, 128, 127, 0};
            for (int x = 0; x < 4; ++x) f.mask.SetPixel(x, 0, coverage[x]);
            const TRect r = c.fill(c.colour, &f.mask, f.doc.get(), &f.undo, "Fill (Bucket)");
            EXPECT_EQ(r, TRect(0, 0, 3, 1));  // coverage 0 at x = 3 is outside the bounds
            for (int x = 0; x < 4; ++x) EXPECT_EQ(Target(f, c, x, 0), c.after[x]) << "x " << x;
            EXPECT_EQ(Target(f, c, 0, 1), 0u);
            ASSERT_EQ(f.undo.pushes.size(), 1u);
            EXPECT_EQ(f.undo.pushes[0].bits, c.onMask ? 16
                                                      : (c.kind == kLayer1bpp    ? 1
                                                         : c.kind == kLayer8bpp  ? 8
                                                         : c.kind == kLayer64bpp ? 64
                                                                                 : 32));
        }
    }
}

// --- History step ------------------------------------------------------------------------------

TEST(FillLayerByMask, RecordsOneStepBeforeTheTargetChanges) {
    Fixture f(kLayer32bpp);
    CMangaLayer* second = f.doc->GetLayers()->Insert(1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Init(kLayer32bpp, kW, kH, f.doc.get()));
    f.doc->GetLayers()->SetCurrent(1);
    f.undo.probeX = 5;
    f.undo.probeY = 6;
    f.mask.FillRect(0, 0, 20, 20, 255);
    const TRect r = FillLayerByMask32(0xFF0000FFu, &f.mask, f.doc.get(), &f.undo, "Fill Shape");
    ASSERT_EQ(f.undo.pushes.size(), 1u);
    EXPECT_EQ(f.undo.pushes[0].rect, r);
    EXPECT_EQ(f.undo.pushes[0].index, 1);
    EXPECT_EQ(f.undo.pushes[0].label, "Fill Shape");
    EXPECT_EQ(f.undo.pushes[0].probe, 0u);  // still the old pixel
    EXPECT_EQ(second->GetImage32().GetPixel(5, 6), 0xFF0000FFu);
    EXPECT_EQ(f.layer->GetImage32().GetPixel(5, 6), 0u);
}

TEST(FillLayerByMask, EmptyMaskRecordsANullStepAndWritesNothing) {
    Fixture f(kLayer8bpp);
    f.layer->SetOffset(-128, -256);
    const TRect r = FillLayerByMask8(0xFF000000u, &f.mask, f.doc.get(), &f.undo, "");
    EXPECT_TRUE(r.IsEmpty());
    ASSERT_EQ(f.undo.pushes.size(), 1u);
    EXPECT_TRUE(f.undo.pushes[0].rect.IsEmpty());
    EXPECT_FALSE(f.layer->GetImage8().HasContent());
}

TEST(FillLayerByMask, RefusedStepLeavesLayerAndMaskAlone) {
    Fixture f(kLayer32bpp);
    Coverage& sel = f.Select();
    sel.FillRect(0, 0, 128, 128, 255);
    f.mask.FillRect(0, 0, 300, 10, 255);
    f.undo.refuse = true;
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "x").IsEmpty());
    EXPECT_EQ(f.undo.pushes.size(), 1u);
    EXPECT_FALSE(f.layer->GetImage32().HasContent());
    EXPECT_EQ(f.mask.GetPixel(299, 0), 255);  // not cut either
}

TEST(FillLayerByMask, NullHistoryStillFills) {
    Fixture f(kLayer8bpp);
    f.mask.SetPixel(7, 7, 255);
    EXPECT_EQ(FillLayerByMask8(0xFF000000u, &f.mask, f.doc.get(), nullptr, ""), TRect(7, 7, 1, 1));
    EXPECT_EQ(f.layer->GetImage8().GetPixel(7, 7), 255);
}

// --- Offsets -----------------------------------------------------------------------------------

TEST(FillLayerByMask, OffsetMovesTheFillAndTheRectangle) {
    // Tile-aligned offsets take the tile path when threads are on; others always the rows.
    const struct {
        int ox, oy;
        bool threads;
    } cases[] = {{-128, -256, true}, {-128, -256, false}, {-5, 3, true}, {-5, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy << " threads " << c.threads);
        TThreadSwitch sw(c.threads);
        Fixture f(kLayer32bpp);
        f.layer->SetOffset(c.ox, c.oy);
        f.mask.SetPixel(10, 20, 255);
        const TRect r = FillLayerByMask32(0xFF123456u, &f.mask, f.doc.get(), &f.undo, "");
        EXPECT_EQ(r, TRect(10 - c.ox, 20 - c.oy, 1, 1));
        EXPECT_EQ(f.layer->GetImage32().GetPixel(10 - c.ox, 20 - c.oy), 0xFF123456u);
        EXPECT_EQ(f.layer->GetImage32().GetPixel(10, 20), 0u);
    }
}

TEST(FillLayerByMask, LayerMaskUsesItsOwnOffsetAndRefreshesTheBackup) {
    Fixture f(kLayer32bpp, true);
    f.layer->SetOffset(-512, 0);  // the layer's offset does not apply to its mask
    f.layer->GetMask()->SetOffset(-128, -256);
    f.doc->maskBackup = std::make_unique<CImageTile<CImage16, 128>>(kW, kH);
    f.mask.SetPixel(10, 20, 255);
    const TRect r = FillLayerByMask16(0xFF000000u, &f.mask, f.doc.get(), &f.undo, "Fill Mask");
    EXPECT_EQ(r, TRect(138, 276, 1, 1));
    EXPECT_EQ(f.layer->GetMask()->image.GetPixel(138, 276), 65535);
    EXPECT_EQ(f.doc->maskBackup->GetPixel(138, 276), 65535);
    EXPECT_EQ(f.undo.pushes.at(0).bits, 16);
}

// --- Transparency lock -------------------------------------------------------------------------

TEST(FillLayerByMask, TransparencyLockKeepsTransparentPixelsTransparent) {
    for (bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "locked" : "unlocked");
        Fixture f32(kLayer32bpp);
        Fixture f64(kLayer64bpp);
        f32.layer->SetProtectAlpha(lock);
        f64.layer->SetProtectAlpha(lock);
        f32.layer->GetImage32().SetPixel(1, 0, 0xFF0000FFu);
        f64.layer->GetImage64().SetPixel(1, 0, Pixel32To64(0xFF0000FFu));
        f32.mask.FillRect(0, 0, 2, 1, 255);
        f64.mask.FillRect(0, 0, 2, 1, 255);
        FillLayerByMask32(0xFFFF0000u, &f32.mask, f32.doc.get(), &f32.undo, "");
        FillLayerByMask64(0xFFFF0000u, &f64.mask, f64.doc.get(), &f64.undo, "");
        EXPECT_EQ(f32.layer->GetImage32().GetPixel(0, 0) >> 24, lock ? 0u : 255u);
        EXPECT_EQ(f64.layer->GetImage64().GetPixel(0, 0) >> 48, lock ? 0u : 65535u);
        EXPECT_EQ(f32.layer->GetImage32().GetPixel(1, 0), 0xFFFF0000u);
        EXPECT_EQ(f64.layer->GetImage64().GetPixel(1, 0), kRed64);
    }
}

// --- Selection ---------------------------------------------------------------------------------

TEST(FillLayerByMask, SelectionCutsTheMaskAndClipsTheRectangle) {
    for (bool threads : {false, true}) {
        TThreadSwitch sw(threads);
        Fixture f(kLayer32bpp);
        Coverage& sel = f.Select();
        sel.FillRect(0, 0, 256, kH, 255);  // the left half
        sel.SetPixel(40, 41, 100);         // soft: the mask loses 255 - 100
        sel.SetPixel(40, 42, 55);          // exactly the mask's value: nothing left
        f.mask.FillRect(30, 30, 400, 100, 200);
        const TRect r = FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "");
        EXPECT_EQ(r, TRect(30, 30, 226, 100));
        EXPECT_EQ(f.mask.GetPixel(255, 50), 200);
        EXPECT_EQ(f.mask.GetPixel(256, 50), 0);
        EXPECT_EQ(f.mask.GetPixel(429, 129), 0);
        EXPECT_EQ(f.mask.GetPixel(40, 41), 45);
        EXPECT_EQ(f.mask.GetPixel(40, 42), 0);
        EXPECT_EQ(f.layer->GetImage32().GetPixel(255, 50) >> 24, 200u);
        EXPECT_EQ(f.layer->GetImage32().GetPixel(256, 50), 0u);
        EXPECT_EQ(f.layer->GetImage32().GetPixel(40, 42), 0u);
    }
}

TEST(FillLayerByMask, EmptySelectionCutsNothing) {
    Fixture f(kLayer8bpp);
    f.Select();
    f.mask.FillRect(300, 300, 10, 10, 255);
    EXPECT_EQ(FillLayerByMask8(0xFF000000u, &f.mask, f.doc.get(), &f.undo, ""),
              TRect(300, 300, 10, 10));
    EXPECT_EQ(f.mask.GetPixel(305, 305), 255);
    EXPECT_EQ(f.layer->GetImage8().GetPixel(305, 305), 255);
}

TEST(FillLayerByMask, WholeSelectionCutsNothing) {
    Fixture f(kLayer32bpp);
    f.Select().FillRect(0, 0, kW, kH, 255);
    f.mask.FillRect(300, 300, 10, 10, 90);
    EXPECT_EQ(FillLayerByMask32(0xFF0000FFu, &f.mask, f.doc.get(), &f.undo, ""),
              TRect(300, 300, 10, 10));
    EXPECT_EQ(f.mask.GetPixel(309, 309), 90);
    EXPECT_EQ(f.layer->GetImage32().GetPixel(309, 309), 0x5A0000FFu);
}

// --- Uniform fills ------------------------------------------------------------------------------

TEST(FillLayerByMask, WholeTileOfOneColourEndsAsAFill) {
    for (bool threads : {false, true}) {
        TThreadSwitch sw(threads);
        Fixture f(kLayer32bpp);
        f.mask.FillRect(128, 0, 128, 128, 255);
        FillLayerByMask32(0xFF00FF00u, &f.mask, f.doc.get(), &f.undo, "");
        EXPECT_FALSE(f.layer->GetImage32().IsTileAllocated(1, 0));
        EXPECT_EQ(f.layer->GetImage32().GetPixel(200, 100), 0xFF00FF00u);
        EXPECT_EQ(f.layer->GetImage32().GetPixel(127, 100), 0u);
    }
}

// --- Refused input -----------------------------------------------------------------------------

TEST(FillLayerByMask, BadInputWritesNothing) {
    Fixture f(kLayer32bpp);
    f.mask.FillRect(0, 0, 10, 10, 255);
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, nullptr, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &f.mask, nullptr, &f.undo, "").IsEmpty());
    Coverage small(kW - 1, kH);
    small.FillRect(0, 0, 10, 10, 255);
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &small, f.doc.get(), &f.undo, "").IsEmpty());
    Coverage none(0, 0);
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &none, f.doc.get(), &f.undo, "").IsEmpty());
    // Members of another kind, and the mask member without a layer mask.
    EXPECT_TRUE(FillLayerByMask8(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(FillLayerByMask1(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(FillLayerByMask64(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(FillLayerByMask16(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(f.undo.pushes.empty());
    EXPECT_FALSE(f.layer->GetImage32().HasContent());
    EXPECT_EQ(f.mask.GetPixel(9, 9), 255);
}

// The rectangle is taken in the edit target's coordinates, so a member writing the other image
// would record its step over the wrong area: it is refused.
TEST(FillLayerByMask, MemberOfTheOtherEditTargetWritesNothing) {
    Fixture f(kLayer32bpp, true);
    f.layer->GetMask()->SetOffset(-128, 0);
    f.mask.FillRect(0, 0, 10, 10, 255);
    ASSERT_TRUE(f.layer->IsMaskActive());
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    f.layer->SetEditTarget(0);
    EXPECT_TRUE(FillLayerByMask16(0xFF000000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(f.undo.pushes.empty());
    EXPECT_FALSE(f.layer->GetImage32().HasContent());
    EXPECT_FALSE(f.layer->GetMask()->image.HasContent());
    // The matching member still fills.
    EXPECT_EQ(FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, ""),
              TRect(0, 0, 10, 10));
}

// A selection whose only tile is allocated but holds zeros selects nothing: the cut empties
// the coverage, and the step covers that tile only.
TEST(FillLayerByMask, AllocatedTileOfZerosSelectsNothing) {
    Fixture f(kLayer32bpp);
    ASSERT_NE(f.Select().GetTile(1, 0), nullptr);
    f.mask.FillRect(100, 0, 200, 10, 255);
    EXPECT_EQ(FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, ""),
              TRect(128, 0, 128, 10));
    EXPECT_TRUE(f.mask.GetContentBounds().IsEmpty());
    EXPECT_EQ(f.layer->GetImage32().GetPixel(150, 5), 0u);
    EXPECT_EQ(f.layer->GetImage32().GetPixel(100, 5), 0u);
}

TEST(FillLayerByMask, NoLayerOrSelectionOfAnotherSizeWritesNothing) {
    {
        CMangaEngine doc;
        ASSERT_TRUE(doc.SetCanvasSize(kW, kH));
        Coverage mask(kW, kH);
        mask.SetPixel(1, 1, 255);
        CRecorder undo;
        EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &mask, &doc, &undo, "").IsEmpty());
        EXPECT_TRUE(undo.pushes.empty());
    }
    Fixture f(kLayer32bpp);
    f.Select(kW, kH - 128).FillRect(0, 0, 10, 10, 255);
    f.mask.FillRect(0, 0, 300, 300, 255);
    EXPECT_TRUE(FillLayerByMask32(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
    EXPECT_TRUE(f.undo.pushes.empty());
    EXPECT_EQ(f.mask.GetPixel(299, 299), 255);
    EXPECT_FALSE(f.layer->GetImage32().HasContent());
}

TEST(FillLayerByMask, OffsetsNearTheIntLimitsWriteNothing) {
    // Moving the mask bounds by minus the offset would leave the int range.
    const struct {
        int ox, oy;
    } cases[] = {{INT_MIN, 0}, {0, INT_MIN}, {-(INT_MAX - 9), 0}, {-(INT_MAX - 5), 0}};
    for (bool threads : {false, true}) {
        TThreadSwitch sw(threads);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy);
            Fixture f(kLayer64bpp);
            f.layer->SetOffset(c.ox, c.oy);
            f.mask.FillRect(0, 0, 10, 10, 255);
            EXPECT_TRUE(
                FillLayerByMask64(0xFFFF0000u, &f.mask, f.doc.get(), &f.undo, "").IsEmpty());
            EXPECT_TRUE(f.undo.pushes.empty());
            EXPECT_FALSE(f.layer->GetImage64().HasContent());
        }
    }
    // Offsets that still fit, one exactly on the limit and one tile-aligned: the fill lands
    // outside the layer, nothing is written, the rectangle says where it went.
    const struct {
        int ox, oy;
        TRect r;
    } fits[] = {{-(INT_MAX - 10), 0, TRect(INT_MAX - 10, 0, 10, 10)},
                {INT_MIN + 128, 0, TRect(INT_MAX - 127, 0, 10, 10)},
                {INT_MAX, INT_MAX, TRect(-INT_MAX, -INT_MAX, 10, 10)}};
    for (bool threads : {false, true}) {
        TThreadSwitch sw(threads);
        for (const auto& c : fits) {
            SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy);
            Fixture f(kLayer8bpp);
            f.layer->SetOffset(c.ox, c.oy);
            f.mask.FillRect(0, 0, 10, 10, 255);
            EXPECT_EQ(FillLayerByMask8(0xFF000000u, &f.mask, f.doc.get(), &f.undo, ""), c.r);
            EXPECT_EQ(f.undo.pushes.size(), 1u);
            EXPECT_FALSE(f.layer->GetImage8().HasContent());
        }
    }
}

}  // namespace layer_fill_mask_test
}  // namespace neet

namespace neet {
namespace layer_fill_mask_test {

// --- Memory running out in the tile path ------------------------------------------------------

// The coverage 128 with one other pixel per tile, so that every tile of it is allocated; the
// layer stays empty, so the fill has to allocate each of its tiles.
void Prepare(Fixture& f) {
    ASSERT_TRUE(f.mask.FillRect(0, 0, kW, kH, 128));
    for (int y = 1; y < kH; y += 128)
        for (int x = 1; x < kW; x += 128) f.mask.SetPixel(x, y, 127);
}

// A fill whose tile path cannot allocate some tiles leaves those tiles as they were and never
// blends a done tile a second time (the rows are not run again after the tiles).
TEST(FillLayerByMaskMemory, ATileThatCannotBeHadIsNotBlendedTwice) {
    TThreadSwitch sw(true);
    const uint32_t before = 0;
    // The one-pass result, for comparison.
    Fixture reference(kLayer32bpp);
    Prepare(reference);
    FillLayerByMask32(0xC0FF0000u, &reference.mask, reference.doc.get(), nullptr, "Fill");
    const uint32_t once = reference.layer->GetImage32().GetPixel(5, 5);
    ASSERT_NE(once, before);

    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        Fixture f(kLayer32bpp);
        Prepare(f);
        ArmAllocationFailure(n);
        FillLayerByMask32(0xC0FF0000u, &f.mask, f.doc.get(), nullptr, "Fill");
        const bool reached = AllocationPointsPassed() >= n;
        DisarmAllocationFailure();
        for (int y = 0; y < kH; y += 64)
            for (int x = 0; x < kW; x += 64) {
                const uint32_t p = f.layer->GetImage32().GetPixel(x, y);
                ASSERT_TRUE(p == before || p == once) << x << "," << y << " " << std::hex << p;
            }
        if (!reached) break;
    }
    EXPECT_GT(n, 2);  // the fill did allocate tiles
}

}  // namespace layer_fill_mask_test
}  // namespace neet
