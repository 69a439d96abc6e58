// The disc painters: which work image (or layer) each kind paints on each depth, with what value,
// inside which rectangle, and what they do with overlapping dabs, pick-up and bad numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "brush/engine/brush_engine.h"
#include "brush/engine/painters.h"
#include "brush/model/brush_info.h"
#include "engine/document/work_buffer.h"
#include "image/pixel/blend.h"
#include "tests/brush/raster/dab_test_util.h"

namespace painters_test {

using namespace neet;

constexpr int kDocSize = 512;
constexpr int kOrigin = 128;  // the layer lies one tile in from the document's corner
constexpr int kLayerSize = kDocSize - kOrigin;

// Every image a plain painter may write, so that a test can say which one a dab reached.
enum TImageId { kNone, kD8, kSD0, kSC0, kE1, kE2, kLiq, kL1, kL8, kL16, kL32, kL64, kImageCount };

const char* ImageName(int id) {
    static const char* names[] = {"none", "D8", "SD0", "SC0", "E1",  "E2",
                                  "Liq",  "L1", "L8",  "L16", "L32", "L64"};
    return names[id];
}

// A copy of every image's pixels, to diff after a dab.
struct TSnapshot {
    std::vector<uint64_t> pixels[kImageCount];
};

struct PainterFixture {
    CBrushInfo brush;
    CStrokeInput input;
    TStrokeSettings settings;
    CBrushEngine engine;
    CBrushWorkBuffer work;
    CImageTile1 layer1, backup1;
    CImageTile8 layer8, backup8;
    CImageTile16 layer16, backup16;
    CImageTile32 layer32, backup32;
    CImageTile64 layer64, backup64;
    CImageTile8 selection;

    explicit PainterFixture(int depth, int kind, int origin = kOrigin) {
        const int layerSize = kDocSize - origin;
        brush.kind = kind;
        input.SetBrush(&brush);
        EXPECT_TRUE(work.Prepare(kDocSize, kDocSize));
        layer1.Resize(layerSize, layerSize);
        backup1.Resize(layerSize, layerSize);
        layer8.Resize(layerSize, layerSize);
        backup8.Resize(layerSize, layerSize);
        layer16.Resize(layerSize, layerSize);
        backup16.Resize(layerSize, layerSize);
        layer32.Resize(layerSize, layerSize);
        backup32.Resize(layerSize, layerSize);
        layer64.Resize(layerSize, layerSize);
        backup64.Resize(layerSize, layerSize);
        engine.kind = kind;
        engine.targetDepth = depth;
        engine.originX = origin;
        engine.originY = origin;
        TBrushTargets& t = engine.targets;
        t.layer1 = &layer1;
        t.backup1 = &backup1;
        t.layer8 = &layer8;
        t.backup8 = &backup8;
        t.layer16 = &layer16;
        t.backup16 = &backup16;
        t.layer32 = &layer32;
        t.backup32 = &backup32;
        t.layer64 = &layer64;
        t.backup64 = &backup64;
        t.density8 = &work.density;
        t.colour32 = &work.colour;
        t.edge1 = &work.edge1;
        t.edge2 = &work.edge2;
        t.liquify64 = &work.liquify[0];
        for (int s = 0; s < 3; ++s) {
            t.setDensity[s] = &work.setDensity[s];
            t.setColour[s] = &work.setColour[s];
        }
        engine.waterColorStates.resize(2);
    }

    TDabContext Dab(double x, double y, double r) {
        TDabContext dab(&input, &settings);
        dab.x = x;
        dab.y = y;
        dab.previousX = x;
        dab.previousY = y;
        dab.radius = r;
        dab.opacity = 1.0;
        dab.flow = 1.0;
        return dab;
    }

    bool Paint(TPainter painter, TDabContext& dab) {
        bool drew = false;
        painter(engine, dab, drew);
        return drew;
    }

    // Work images are read at document positions, layers at their own.
    bool IsWork(int id) const { return id >= kD8 && id <= kLiq; }

    uint64_t Get(int id, int x, int y) const {
        switch (id) {
            case kD8:
                return work.density.GetPixel(x, y);
            case kSD0:
                return work.setDensity[0].GetPixel(x, y);
            case kSC0:
                return work.setColour[0].GetPixel(x, y);
            case kE1:
                return work.edge1.GetPixel(x, y);
            case kE2:
                return work.edge2.GetPixel(x, y);
            case kLiq:
                return work.liquify[0].GetPixel(x, y);
            case kL1:
                return layer1.GetPixel(x, y);
            case kL8:
                return layer8.GetPixel(x, y);
            case kL16:
                return layer16.GetPixel(x, y);
            case kL32:
                return layer32.GetPixel(x, y);
            case kL64:
                return layer64.GetPixel(x, y);
            default:
                return 0;
        }
    }
    int Size(int id) const { return IsWork(id) ? kDocSize : layer8.width; }

    TSnapshot Snap() const {
        TSnapshot s;
        Snap(s);
        return s;
    }
    // Refills s in place: a loop over many fixtures keeps its buffers (megabytes per snapshot)
    // rather than fault in fresh pages for every one.
    void Snap(TSnapshot& s) const {
        for (int id = kD8; id < kImageCount; ++id) Capture(id, s.pixels[id]);
    }

    // Pixels of image id that differ from the snapshot; those outside the rectangle (given in
    // layer pixels) are counted in outside.
    int Changed(const TSnapshot& before, int id, const TRect& rect, int& outside) const {
        const int n = Size(id);
        const int dx = IsWork(id) ? engine.originX : 0;
        const int dy = IsWork(id) ? engine.originY : 0;
        int changed = 0;
        outside = 0;
        Capture(id, now_);
        // Most images of a dab stay as they were: one comparison settles those.
        if (now_ == before.pixels[id]) return 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (now_[size_t(y) * n + x] == before.pixels[id][size_t(y) * n + x]) continue;
                ++changed;
                if (!rect.Contains(x - dx, y - dy)) ++outside;
            }
        }
        return changed;
    }

private:
    mutable std::vector<uint64_t> now_;  // kept between calls, as the snapshots are

    // Get at every pixel of the Size x Size square, row by row: the image's snapshot when it is
    // that size, which every image here is, else pixel by pixel (0 outside the image).
    template <class Image>
    static void CaptureImage(const Image& image, int n, std::vector<uint64_t>& out) {
        if (image.width == n && image.height == n) return PixelsInto(image, out);
        out.assign(size_t(n) * n, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) out[size_t(y) * n + x] = image.GetPixel(x, y);
    }

    void Capture(int id, std::vector<uint64_t>& out) const {
        const int n = Size(id);
        switch (id) {
            case kD8:
                return CaptureImage(work.density, n, out);
            case kSD0:
                return CaptureImage(work.setDensity[0], n, out);
            case kSC0:
                return CaptureImage(work.setColour[0], n, out);
            case kE1:
                return CaptureImage(work.edge1, n, out);
            case kE2:
                return CaptureImage(work.edge2, n, out);
            case kLiq:
                return CaptureImage(work.liquify[0], n, out);
            case kL1:
                return CaptureImage(layer1, n, out);
            case kL8:
                return CaptureImage(layer8, n, out);
            case kL16:
                return CaptureImage(layer16, n, out);
            case kL32:
                return CaptureImage(layer32, n, out);
            case kL64:
                return CaptureImage(layer64, n, out);
            default:
                out.assign(size_t(n) * n, 0);
        }
    }
};

struct TPainterCase {
    const char* name;
    int kind;
    TPainter painter;
    int depth;
    bool drew;
    int image;         // the one image that may change
    int64_t centre;    // its value under the dab's centre; -1 for "changed", -2 for "unchanged"
    int also = kNone;  // a second image that may change
};

const std::vector<TPainterCase>& PainterCases() {
    static const std::vector<TPainterCase> cases = {
        {"pen1", 0, PaintDabPen, kTarget1, true, kD8, 255},
        {"pen8", 0, PaintDabPen, kTarget8, true, kD8, 255},
        {"pen16", 0, PaintDabPen, kTarget16, true, kSD0, 65535},
        {"pen32", 0, PaintDabPen, kTarget32, true, kD8, 255},
        {"pen64", 0, PaintDabPen, kTarget64, true, kSD0, 65535},
        {"air1", 1, PaintDabAir, kTarget1, true, kL1, 1, kSD0},
        {"air8", 1, PaintDabAir, kTarget8, true, kSD0, 65535},
        {"air16", 1, PaintDabAir, kTarget16, true, kSD0, 65535},
        {"air32", 1, PaintDabAir, kTarget32, true, kSD0, 65535},
        {"air64", 1, PaintDabAir, kTarget64, true, kSD0, 65535},
        {"wc1", 2, PaintDabWaterColor, kTarget1, false, kNone, -2},
        {"wc8", 2, PaintDabWaterColor, kTarget8, true, kL8, -1},
        {"wc16", 2, PaintDabWaterColor, kTarget16, true, kL16, -1},
        {"wc32", 2, PaintDabWaterColor, kTarget32, true, kSC0, -1},
        {"wc64", 2, PaintDabWaterColor, kTarget64, true, kSC0, -1},
        {"erase1", 3, PaintDabErase, kTarget1, true, kSD0, 65535},
        {"erase8", 3, PaintDabErase, kTarget8, true, kSD0, 65535},
        {"erase16", 3, PaintDabErase, kTarget16, true, kSD0, 65535},
        {"erase32", 3, PaintDabErase, kTarget32, true, kSD0, 65535},
        {"erase64", 3, PaintDabErase, kTarget64, true, kSD0, 65535},
        {"dot1", 4, PaintDabDot, kTarget1, true, kD8, -1},
        {"dot8", 4, PaintDabDot, kTarget8, true, kD8, -1},
        {"dot16", 4, PaintDabDot, kTarget16, false, kNone, -2},
        {"dot32", 4, PaintDabDot, kTarget32, true, kD8, -1},
        {"dot64", 4, PaintDabDot, kTarget64, true, kD8, -1},
        {"edge1", 5, PaintDabEdge, kTarget1, true, kE1, 255, kE2},
        {"edge16", 5, PaintDabEdge, kTarget16, true, kE1, 255, kE2},
        {"edge64", 5, PaintDabEdge, kTarget64, true, kE1, 255, kE2},
        {"edge2_8", 6, PaintDabEdge2, kTarget8, true, kE1, 255, kE2},
        {"edge2_32", 6, PaintDabEdge2, kTarget32, true, kE1, 255, kE2},
        {"blur1", 7, PaintDabBlur, kTarget1, false, kNone, -2},
        {"blur8", 7, PaintDabBlur, kTarget8, true, kD8, 255},
        {"blur16", 7, PaintDabBlur, kTarget16, false, kNone, -2},
        {"blur32", 7, PaintDabBlur, kTarget32, true, kD8, 255},
        {"blur64", 7, PaintDabBlur, kTarget64, true, kD8, 255},
        {"finger1", 8, PaintDabFinger, kTarget1, false, kNone, -2},
        {"finger16", 8, PaintDabFinger, kTarget16, true, kNone, -2},
        {"finger32", 8, PaintDabFinger, kTarget32, true, kNone, -2},
        {"mix1", 9, PaintDabMix, kTarget1, false, kNone, -2},
        {"mix8", 9, PaintDabMix, kTarget8, true, kNone, -2},
        {"mix64", 9, PaintDabMix, kTarget64, true, kNone, -2},
        {"pattern1", 17, PaintDabPattern, kTarget1, true, kD8, 255},
        {"pattern8", 17, PaintDabPattern, kTarget8, true, kD8, 255},
        {"pattern16", 17, PaintDabPattern, kTarget16, false, kNone, -2},
        {"pattern32", 17, PaintDabPattern, kTarget32, true, kD8, 255},
        {"pattern64", 17, PaintDabPattern, kTarget64, false, kNone, -2},
        {"liquify8", 20, PaintDabLiquify, kTarget8, true, kLiq, -1},
        {"liquify64", 20, PaintDabLiquify, kTarget64, true, kLiq, -1},
    };
    return cases;
}

// Every kind on every depth: the one image its row names changes, with the centre value it
// names, only inside the dab's grown rectangle (the layer at its own pixels, work images at the
// document's), and every other image stays as it was.
TEST(PainterTest, PaintsTheRightImageInsideItsRectangle) {
    TSnapshot before;
    for (const TPainterCase& c : PainterCases()) {
        SCOPED_TRACE(c.name);
        PainterFixture f(c.depth, c.kind);
        f.brush.options.liquify.mode = 0;  // pinch: moves the map without a stroke direction
        f.brush.options.liquify.amount = 100;
        f.brush.options.values[0] = 25;  // the edge width, and the wc kind's ease
        f.brush.options.values[1] = 0;   // the wc kind's refill
        for (TWaterColorState& s : f.engine.waterColorStates) {
            s.alpha = 1.0;
            s.channels[0] = c.depth == kTarget16 ? 50000.0 : 200.0;
            s.channels[1] = 20.0;
            s.channels[2] = 30.0;
            s.value8 = 200;
            s.value16 = 50000;
        }
        f.settings.foreground = 0xFF000000u;
        TDabContext dab = f.Dab(40.5, 40.5, 6.0);
        f.Snap(before);
        EXPECT_EQ(f.Paint(c.painter, dab), c.drew);
        if (c.drew) {
            EXPECT_LE(dab.rect.x, 40 - 6);
            EXPECT_GE(dab.rect.Right(), 41 + 6);
        }
        for (int id = kD8; id < kImageCount; ++id) {
            SCOPED_TRACE(ImageName(id));
            int outside = 0;
            const int changed = f.Changed(before, id, dab.rect, outside);
            EXPECT_EQ(outside, 0);
            if (id == c.also) continue;
            if (id != c.image) {
                EXPECT_EQ(changed, 0);
                continue;
            }
            if (c.centre == -2) {
                EXPECT_EQ(changed, 0);
                continue;
            }
            EXPECT_GT(changed, 0);
            const int d = f.IsWork(id) ? kOrigin : 0;
            if (c.centre >= 0) EXPECT_EQ(f.Get(id, 40 + d, 40 + d), uint64_t(c.centre));
        }
    }
}

// The flow alone sets the pen's level, and overlapping pen dabs keep it: no darker overlap.
TEST(PainterTest, PenOverlapKeepsTheSingleDabValue) {
    struct TCase {
        int depth;
        int image;
        uint64_t level;
    };
    for (const TCase& c : {TCase{kTarget8, kD8, 127}, TCase{kTarget32, kD8, 127},
                           TCase{kTarget16, kSD0, 32767}, TCase{kTarget64, kSD0, 32767}}) {
        SCOPED_TRACE(c.depth);
        PainterFixture f(c.depth, 0);
        TDabContext a = f.Dab(40.5, 40.5, 8.0);
        a.flow = 0.5;
        a.opacity = 0.25;  // not the pen's: the compositing applies the brush opacity
        TDabContext b = a;
        b.x = b.previousX = 46.5;
        EXPECT_TRUE(f.Paint(PaintDabPen, a));
        const uint64_t single = f.Get(c.image, kOrigin + 43, kOrigin + 40);
        EXPECT_EQ(single, c.level);
        EXPECT_TRUE(f.Paint(PaintDabPen, b));
        EXPECT_EQ(f.Get(c.image, kOrigin + 43, kOrigin + 40), single);
    }
}

// The airbrush builds up: two half-opaque dabs give more than either in their overlap.
TEST(PainterTest, AirDabsBuildUp) {
    for (int depth : {kTarget8, kTarget16, kTarget32, kTarget64}) {
        SCOPED_TRACE(depth);
        PainterFixture f(depth, 1);
        TDabContext a = f.Dab(40.5, 40.5, 8.0);
        a.opacity = 0.5;
        EXPECT_TRUE(f.Paint(PaintDabAir, a));
        const uint64_t single = f.Get(kSD0, kOrigin + 40, kOrigin + 40);
        EXPECT_EQ(single, 32767u);
        EXPECT_TRUE(f.Paint(PaintDabAir, a));
        EXPECT_GT(f.Get(kSD0, kOrigin + 40, kOrigin + 40), 32767u);
    }
}

int CountBits(const CImageTile1& image, const TRect& rect) {
    int n = 0;
    for (int y = rect.y; y < rect.Bottom(); ++y)
        for (int x = rect.x; x < rect.Right(); ++x) n += image.GetPixel(x, y);
    return n;
}

// On a 1-bit layer the airbrush sets bits for a dark colour and clears them for a light one
// (luminance 128 and up) or when erasing; the bits come from the stroke's coverage over the
// layer as it was, so painting the dab again over a fresh coverage gives the same bits.
TEST(PainterTest, AirOnOneBitLayerFollowsColourAndErase) {
    struct TCase {
        uint32_t colour;
        uint8_t erase;
        bool sets;
    };
    const TCase cases[] = {{0xFF000000u, 0, true},
                           {0xFF7F7F7Fu, 0, true},
                           {0xFF808080u, 0, false},
                           {0xFFFFFFFFu, 0, false},
                           {0xFF000000u, 1, false}};
    const TRect box(30, 30, 21, 21);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.colour);
        PainterFixture f(kTarget1, 1);
        f.settings.foreground = c.colour;
        f.engine.erase = c.erase;
        // The layer (and its backup) start half set: every other row.
        for (int y = 0; y < 100; y += 2)
            for (int x = 0; x < 100; ++x) {
                f.layer1.SetPixel(x, y, 1);
                f.backup1.SetPixel(x, y, 1);
            }
        TDabContext dab = f.Dab(40.5, 40.5, 8.0);
        EXPECT_TRUE(f.Paint(PaintDabAir, dab));
        const int bits = CountBits(f.layer1, box);
        if (c.sets) {
            EXPECT_GT(bits, 21 * 11);
            EXPECT_EQ(f.layer1.GetPixel(40, 41), 1);
        } else {
            EXPECT_LT(bits, 21 * 11);
            EXPECT_EQ(f.layer1.GetPixel(40, 40), 0);
        }
        // Far from the dab the layer is as it was.
        EXPECT_EQ(f.layer1.GetPixel(80, 80), 1);
        EXPECT_EQ(f.layer1.GetPixel(80, 81), 0);

        // The same dab again on a fresh coverage (a redrawn stroke) gives the same bits.
        std::vector<uint8_t> first;
        for (int y = box.y; y < box.Bottom(); ++y)
            for (int x = box.x; x < box.Right(); ++x) first.push_back(f.layer1.GetPixel(x, y));
        f.work.setDensity[0].ClearToDefault();
        TDabContext again = f.Dab(40.5, 40.5, 8.0);
        EXPECT_TRUE(f.Paint(PaintDabAir, again));
        std::vector<uint8_t> second;
        for (int y = box.y; y < box.Bottom(); ++y)
            for (int x = box.x; x < box.Right(); ++x) second.push_back(f.layer1.GetPixel(x, y));
        EXPECT_EQ(first, second);
    }
}

// Half-opaque air dabs on one spot of a 1-bit layer set more bits together than alone: the
// coverage builds up in the density image as on every other depth.
TEST(PainterTest, AirOnOneBitLayerBuildsUpItsCoverage) {
    PainterFixture f(kTarget1, 1);
    const TRect box(30, 30, 21, 21);
    TDabContext dab = f.Dab(40.5, 40.5, 8.0);
    dab.opacity = 0.3;
    EXPECT_TRUE(f.Paint(PaintDabAir, dab));
    const int once = CountBits(f.layer1, box);
    EXPECT_GT(once, 0);
    EXPECT_TRUE(f.Paint(PaintDabAir, dab));
    EXPECT_GT(CountBits(f.layer1, box), once);
}

// The selection cuts every disc, on the document's grid, also where a kind paints straight into
// a layer that lies away from the document's corner.
TEST(PainterTest, SelectionCutsTheDabOnTheDocumentGrid) {
    struct TCase {
        const char* name;
        TPainter painter;
        int kind;
        int depth;
        int image;
    };
    const TCase cases[] = {{"pen", PaintDabPen, 0, kTarget32, kD8},
                           {"air", PaintDabAir, 1, kTarget64, kSD0},
                           {"air1", PaintDabAir, 1, kTarget1, kL1},
                           {"wc8", PaintDabWaterColor, 2, kTarget8, kL8},
                           {"wc16", PaintDabWaterColor, 2, kTarget16, kL16},
                           {"erase", PaintDabErase, 3, kTarget8, kSD0},
                           {"blur", PaintDabBlur, 7, kTarget8, kD8},
                           {"pattern", PaintDabPattern, 17, kTarget8, kD8}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        PainterFixture f(c.depth, c.kind);
        f.selection.Resize(kDocSize, kDocSize);
        f.selection.FillRect(0, 0, kDocSize, kOrigin + 40, 255);
        f.engine.targets.selection = &f.selection;
        TWaterColorState& s = f.engine.waterColorStates[0];
        s.channels[0] = c.depth == kTarget16 ? 60000.0 : 250.0;
        TDabContext dab = f.Dab(40.5, 40.5, 8.0);
        EXPECT_TRUE(f.Paint(c.painter, dab));
        const int d = f.IsWork(c.image) ? kOrigin : 0;
        EXPECT_NE(f.Get(c.image, 40 + d, 39 + d), 0u);
        for (int y = 40; y < 50; ++y)
            for (int x = 30; x < 51; ++x) EXPECT_EQ(f.Get(c.image, x + d, y + d), 0u);
    }
}

// The finger takes the layer's tiles under its new disc as well as under the old one, so a
// later first-touch copy never lands on its paint.
TEST(PainterTest, FingerTakesTheTilesUnderItsDisc) {
    PainterFixture f(kTarget32, 8);
    f.layer32.FillRect(0, 0, kLayerSize, kLayerSize, 0xFF00FF00u);
    TDabContext dab = f.Dab(300.5, 20.5, 6.0);
    dab.previousX = 20.5;
    dab.first = 1;
    EXPECT_TRUE(f.Paint(PaintDabFinger, dab));
    const CDirtyTileGrid::Cell* cell = f.engine.layerCopyGrid.GetCell((kOrigin + 300) / 128, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->dirty);
    // The layer's green is there under the disc, with the smudged green over it.
    EXPECT_GE(f.Get(kSC0, kOrigin + 300, kOrigin + 20) >> 48, 0xFF00u);
}

// A hard eraser keeps the single-dab value where dabs overlap; a soft-edged one builds up.
TEST(PainterTest, EraseBuildsUpOnlyWithSoftEdge) {
    for (bool soft : {false, true}) {
        for (int depth : {kTarget8, kTarget64}) {
            for (uint8_t dither : {0, 1}) {
                SCOPED_TRACE(std::to_string(soft) + " " + std::to_string(depth) + " " +
                             std::to_string(dither));
                PainterFixture f(depth, 3);
                f.brush.GetParam(0).EnsureTips(0).uSoftEdge = soft ? 1 : 0;
                f.brush.options.dabFlag = dither;
                TDabContext a = f.Dab(40.5, 40.5, 10.0);
                a.opacity = 0.5;
                EXPECT_TRUE(f.Paint(PaintDabErase, a));
                const uint64_t single = f.Get(kSD0, kOrigin + 40, kOrigin + 40);
                EXPECT_TRUE(f.Paint(PaintDabErase, a));
                const uint64_t twice = f.Get(kSD0, kOrigin + 40, kOrigin + 40);
                if (dither && depth == kTarget8) {
                    // Dithered dabs are all or nothing.
                    EXPECT_TRUE(twice == 0 || twice == 65535);
                } else if (soft) {
                    EXPECT_GT(twice, single);
                } else {
                    EXPECT_EQ(single, 32767u);
                    EXPECT_EQ(twice, single);
                }
            }
        }
    }
}

// The dot's square: snapped to a 1/17 grid without symmetry copies, not with them.
TEST(PainterTest, DotOfSizeZeroWritesOnePixel) {
    struct TCase {
        int copies;
        uint64_t value;
    };
    // 10.5 unsnapped: fx = fy = 0.5, trunc(0.25 x 256) = 64. Snapped: 178/17 + 1/34 = 10.5, and
    // the fraction trunc(8.5) / 17 = 8/17, trunc((8/17)^2 x 256) = 56.
    for (const TCase& c : {TCase{2, 64}, TCase{1, 56}}) {
        SCOPED_TRACE(c.copies);
        PainterFixture f(kTarget32, 4, 0);
        f.brush.options.dotSize = 0;
        TDabContext dab = f.Dab(10.5, 10.5, 0.5);
        dab.copyCount = c.copies;
        EXPECT_TRUE(f.Paint(PaintDabDot, dab));
        EXPECT_EQ(f.Get(kD8, 10, 10), c.value);
        EXPECT_EQ(f.work.density.GetContentBounds(), TRect(10, 10, 1, 1));
    }
}

TEST(PainterTest, DotSnapsOnlyWithoutSymmetry) {
    // X = 10.0 snaps to 10 + 1/34 (fraction quantised to 0, so the first column is full); with
    // two copies it stays at 10.0. Size 4 takes X back by 2 either way.
    for (int copies : {1, 2}) {
        SCOPED_TRACE(copies);
        PainterFixture f(kTarget8, 4, 0);
        f.brush.options.dotSize = 4;
        TDabContext dab = f.Dab(10.0, 10.0, 0.5);
        dab.copyCount = copies;
        EXPECT_TRUE(f.Paint(PaintDabDot, dab));
        for (int y = 6; y < 14; ++y)
            for (int x = 6; x < 14; ++x) {
                const bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
                EXPECT_EQ(f.Get(kD8, x, y), inside ? 255u : 0u) << x << "," << y;
            }
    }
}

// A large dot reaches far past the dab's disc of radius 0.5: its rectangle still holds it, and
// a selection mask cuts it.
TEST(PainterTest, LargeDotStaysInsideItsRectangleAndMask) {
    PainterFixture f(kTarget32, 4);
    f.brush.options.dotSize = 40;
    f.selection.Resize(kDocSize, kDocSize);
    f.selection.FillRect(0, 0, kDocSize, kOrigin + 60, 255);
    f.engine.targets.selection = &f.selection;
    TDabContext dab = f.Dab(60.25, 60.25, 0.5);
    dab.copyCount = 2;
    const TSnapshot before = f.Snap();
    EXPECT_TRUE(f.Paint(PaintDabDot, dab));
    int outside = 0;
    EXPECT_GT(f.Changed(before, kD8, dab.rect, outside), 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(f.Get(kD8, kOrigin + 45, kOrigin + 59), 255u);
    EXPECT_EQ(f.Get(kD8, kOrigin + 45, kOrigin + 60), 0u);
    EXPECT_EQ(f.Get(kD8, kOrigin + 45, kOrigin + 79), 0u);
}

// The edge kinds: the outer disc in the first edge image, the inner one in the second.
TEST(PainterTest, EdgeKindsPaintTwoDiscs) {
    struct TCase {
        int kind;
        TPainter painter;
        int width;
        double inner;  // expected inner radius, 0 for none
    };
    const TCase cases[] = {{5, PaintDabEdge, 25, 15.0},
                           {5, PaintDabEdge, 80, 4.0},
                           {6, PaintDabEdge2, 2, 18.0},
                           {6, PaintDabEdge2, 20, 0.0},
                           {6, PaintDabEdge2, 30, 0.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.width));
        PainterFixture f(kTarget32, c.kind);
        f.brush.options.values[0] = c.width;
        TDabContext dab = f.Dab(100.5, 100.5, 20.0);
        EXPECT_TRUE(f.Paint(c.painter, dab));
        const int o = kOrigin;
        EXPECT_EQ(f.Get(kE1, o + 100, o + 100), 255u);
        EXPECT_EQ(f.Get(kE1, o + 100 + 18, o + 100), 255u);
        EXPECT_EQ(f.Get(kE1, o + 100 + 22, o + 100), 0u);
        if (c.inner == 0.0) {
            EXPECT_FALSE(f.work.edge2.HasContent());
            continue;
        }
        const int in = static_cast<int>(c.inner);
        EXPECT_EQ(f.Get(kE2, o + 100, o + 100), 255u);
        EXPECT_EQ(f.Get(kE2, o + 100 + in - 2, o + 100), 255u);
        EXPECT_EQ(f.Get(kE2, o + 100 + in + 2, o + 100), 0u);
    }
}

// The finger pulls the layer's pixels (copied into the work image on first touch) from the
// previous dab position into the new disc, never replacing them wholly.
TEST(PainterTest, FingerSmudgesFromTheLayerCopy) {
    for (int depth : {kTarget32, kTarget64, kTarget8, kTarget16}) {
        SCOPED_TRACE(depth);
        PainterFixture f(depth, 8);
        f.brush.options.values[0] = 50;
        f.layer32.FillRect(0, 0, 40, kLayerSize, 0xFFFF0000u);
        f.layer64.FillRect(0, 0, 40, kLayerSize, 0xFFFFFFFF00000000ull);
        f.layer8.FillRect(0, 0, 40, kLayerSize, 200);
        f.layer16.FillRect(0, 0, 40, kLayerSize, 50000);
        TDabContext dab = f.Dab(44.5, 40.5, 8.0);
        dab.previousX = 36.5;
        dab.first = 1;
        EXPECT_TRUE(f.Paint(PaintDabFinger, dab));
        const int o = kOrigin;
        if (depth == kTarget32 || depth == kTarget64) {
            const TPixel64 p = TPixel64::FromWord(f.Get(kSC0, o + 44, o + 40));
            // Opacity 1.0 smudges with 250 x 256: most, not all, of the red comes over.
            EXPECT_GT(p.a, 60000);
            EXPECT_LT(p.a, 65535);
            EXPECT_GE(p.r, 65280);  // 8-bit red widened
            EXPECT_EQ(p.g, 0);
        } else {
            const uint64_t v = f.Get(kSD0, o + 44, o + 40);
            const uint64_t full = depth == kTarget8 ? 200u * 257u : 50000u;
            EXPECT_GT(v, full * 9 / 10);
            EXPECT_LT(v, full);
        }
    }
}

// A finger dab that reads its source at its own pixel (the pen moved less than a pixel, on
// both axes) picks up what every pixel holds: the work image stays word for word, over opaque,
// translucent and clear pixels, with the alpha locked or not, at the image's edges too. A move
// of one pixel either way does smudge.
TEST(PainterTest, FingerDabsWithinThePixelTheyLeftChangeNothing) {
    struct TCase {
        double previousX, previousY, x, y, r;
        bool changes;
    };
    const TCase cases[] = {
        {40.1, 30.2, 40.9, 30.8, 9.0, false},      {40.9, 30.8, 40.1, 30.2, 9.0, false},
        {40.5, 30.5, 40.5, 30.5, 25.0, false},     {2.3, 1.4, 2.8, 1.9, 12.0, false},
        {508.2, 509.7, 508.6, 509.1, 12.0, false}, {40.9, 30.5, 41.1, 30.5, 9.0, true},
        {40.5, 29.9, 40.5, 30.1, 9.0, true},       {41.2, 30.5, 40.8, 30.5, 9.0, true},
        {2.3, 1.4, 2.8, 0.9, 12.0, true},
    };
    for (uint8_t protect : {0, 1})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " protect " +
                         std::to_string(protect));
            // The layer fills the document, so dabs reach its edges.
            PainterFixture f(kTarget32, 8, 0);
            f.engine.protectAlpha = protect;
            uint32_t state = 12345;
            for (int y = 0; y < kDocSize; ++y)
                for (int x = 0; x < kDocSize; ++x) {
                    state = state * 1664525u + 1013904223u;
                    // Stripes of opaque, translucent and clear pixels of changing colours.
                    const uint32_t alpha = (x / 3) % 3 == 0   ? 0xFF000000u
                                           : (x / 3) % 3 == 1 ? (state & 0xFF000000u)
                                                              : 0u;
                    f.layer32.SetPixel(x, y, (state & 0xFFFFFFu) | alpha);
                }
            // The first dab takes the layer's tiles; the one under test follows it.
            TDabContext first = f.Dab(c.previousX, c.previousY, c.r);
            first.first = 1;
            EXPECT_TRUE(f.Paint(PaintDabFinger, first));
            std::vector<uint64_t> before;
            for (int y = 0; y < kDocSize; ++y)
                for (int x = 0; x < kDocSize; ++x) before.push_back(f.Get(kSC0, x, y));
            TDabContext dab = f.Dab(c.x, c.y, c.r);
            dab.previousX = c.previousX;
            dab.previousY = c.previousY;
            EXPECT_TRUE(f.Paint(PaintDabFinger, dab));
            int changed = 0;
            for (int y = 0; y < kDocSize; ++y)
                for (int x = 0; x < kDocSize; ++x)
                    changed += f.Get(kSC0, x, y) != before[size_t(y) * kDocSize + size_t(x)];
            if (c.changes)
                EXPECT_GT(changed, 0);
            else
                EXPECT_EQ(changed, 0);
        }
}

// The layer-copy grids start afresh at the first dab of the stroke (copy 0), and only then.
TEST(PainterTest, FingerAndMixClearTheCopyGridsAtTheFirstDab) {
    struct TCase {
        TPainter painter;
        int kind;
        uint8_t first;
        int copy;
        bool cleared;
    };
    const TCase cases[] = {{PaintDabFinger, 8, 1, 0, true},  {PaintDabFinger, 8, 0, 0, false},
                           {PaintDabFinger, 8, 1, 1, false}, {PaintDabMix, 9, 1, 0, true},
                           {PaintDabMix, 9, 0, 0, false},    {PaintDabMix, 9, 1, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.first) + " " +
                     std::to_string(c.copy));
        PainterFixture f(kTarget32, c.kind);
        f.engine.layerCopyGrid.Resize(kDocSize, kDocSize, 128);
        f.engine.setCopyGrids[0].Resize(kDocSize, kDocSize, 128);
        f.engine.layerCopyGrid.MarkCell(3, 3);
        f.engine.setCopyGrids[0].MarkCell(3, 3);
        TDabContext dab = f.Dab(20.5, 20.5, 4.0);
        dab.first = c.first;
        dab.copyIndex = c.copy;
        EXPECT_TRUE(f.Paint(c.painter, dab));
        EXPECT_EQ(f.engine.layerCopyGrid.GetCell(3, 3)->dirty, !c.cleared);
        EXPECT_EQ(f.engine.setCopyGrids[0].GetCell(3, 3)->dirty, !c.cleared);
    }
}

// The mix paints the mean colour of the work image under the disc; over a clear area it paints
// nothing yet reports that it drew.
TEST(PainterTest, MixPaintsTheMeanOfTheLayerCopy) {
    {
        PainterFixture f(kTarget64, 9);
        TDabContext dab = f.Dab(40.5, 40.5, 6.0);
        dab.first = 1;
        EXPECT_TRUE(f.Paint(PaintDabMix, dab));
        EXPECT_FALSE(f.work.setColour[0].HasContent());
    }
    {
        PainterFixture f(kTarget32, 9);
        f.layer32.FillRect(0, 0, 40, kLayerSize, 0xFF0000FFu);
        TDabContext dab = f.Dab(40.5, 40.5, 12.0);
        dab.first = 1;
        EXPECT_TRUE(f.Paint(PaintDabMix, dab));
        // Half the disc was blue, half clear: the mean is blue at about half alpha, laid over
        // the clear half.
        const TPixel64 p = TPixel64::FromWord(f.Get(kSC0, kOrigin + 46, kOrigin + 40));
        EXPECT_GE(p.b, 65280);
        EXPECT_EQ(p.r, 0);
        EXPECT_GT(p.a, 20000);
        EXPECT_LT(p.a, 45000);
    }
    {
        PainterFixture f(kTarget8, 9);
        f.layer8.FillRect(0, 0, 40, kLayerSize, 200);
        TDabContext dab = f.Dab(40.5, 40.5, 12.0);
        dab.first = 1;
        EXPECT_TRUE(f.Paint(PaintDabMix, dab));
        const uint64_t v = f.Get(kSD0, kOrigin + 46, kOrigin + 40);
        EXPECT_GT(v, 200u * 257u / 4);
        EXPECT_LT(v, 200u * 257u);
    }
}

// With protected alpha the mix leaves the clear pixels clear.
TEST(PainterTest, MixKeepsAProtectedAlpha) {
    PainterFixture f(kTarget32, 9);
    f.engine.protectAlpha = 1;
    f.layer32.FillRect(0, 0, 40, kLayerSize, 0xFF0000FFu);
    TDabContext dab = f.Dab(40.5, 40.5, 12.0);
    dab.first = 1;
    EXPECT_TRUE(f.Paint(PaintDabMix, dab));
    EXPECT_EQ(f.Get(kSC0, kOrigin + 46, kOrigin + 40) >> 48, 0u);
}

// Water colour: the carried colour moves toward what lies under the four corners by the ease,
// then toward the brush colour by the refill, and that colour is painted.
TEST(PainterTest, WaterColourPicksUpAndRefills) {
    struct TCase {
        int ease;    // option 0
        int refill;  // option 1
        bool redLayer;
        double red;   // carried red after one dab
        double blue;  // carried blue
    };
    // Carried colour starts blue (0, 0, 255); the brush colour is blue.
    const TCase cases[] = {
        {100, 0, true, 255 * 0.2, 255 * 0.8}, {0, 0, true, 0.0, 255.0}, {50, 0, false, 0.0, 255.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ease) + " " + std::to_string(c.refill));
        PainterFixture f(kTarget32, 2);
        f.brush.options.values[0] = c.ease;
        f.brush.options.values[1] = c.refill;
        if (c.redLayer) f.layer32.FillRect(0, 0, kLayerSize, kLayerSize, 0xFFFF0000u);
        TWaterColorState& s = f.engine.waterColorStates[0];
        s.alpha = 1.0;
        s.channels[0] = 0.0;
        s.channels[1] = 0.0;
        s.channels[2] = 255.0;
        s.colour32 = 0xFF0000FFu;
        TDabContext dab = f.Dab(60.5, 60.5, 9.0);
        EXPECT_TRUE(f.Paint(PaintDabWaterColor, dab));
        EXPECT_NEAR(s.channels[0], c.red, 1e-9);
        EXPECT_NEAR(s.channels[2], c.blue, 1e-9);
        const TPixel64 p = TPixel64::FromWord(f.Get(kSC0, kOrigin + 60, kOrigin + 60));
        EXPECT_EQ(p.r, static_cast<int>(c.red) * 257);
        EXPECT_EQ(p.b, static_cast<int>(c.blue) * 257);
    }
    // Refill: a red carried colour over a clear layer moves 15 % toward the blue brush colour.
    PainterFixture f(kTarget64, 2);
    f.brush.options.values[0] = 70;
    f.brush.options.values[1] = 100;
    TWaterColorState& s = f.engine.waterColorStates[0];
    s.alpha = 1.0;
    s.channels[0] = 65535.0;
    s.channels[1] = 0.0;
    s.channels[2] = 0.0;
    s.colour64 = 0xFFFF00000000FFFFull;
    TDabContext dab = f.Dab(60.5, 60.5, 9.0);
    EXPECT_TRUE(f.Paint(PaintDabWaterColor, dab));
    EXPECT_NEAR(s.channels[0], 65535.0 * 0.85, 1e-6);
    EXPECT_NEAR(s.channels[2], 65535.0 * 0.15, 1e-6);
}

// The pick-up reads this stroke's paint where it lies: the layer position plus the origin.
TEST(PainterTest, WaterColourPickUpReadsThePaintAtTheOrigin) {
    PainterFixture f(kTarget32, 2);
    f.work.setColour[0].SetPixel(10 + kOrigin, 20 + kOrigin, 0xFFFF00000000FFFFull);  // blue
    f.layer32.SetPixel(10, 20, 0xFFFF0000u);                                          // red
    f.layer32.SetPixel(11, 20, 0xFFFF0000u);
    EXPECT_EQ(f.engine.PickWaterColor32(10, 20), 0xFF0000FFu);
    EXPECT_EQ(f.engine.PickWaterColor32(11, 20), 0xFFFF0000u);
    EXPECT_EQ(f.engine.PickWaterColor32(-1, 20), 0u);
    EXPECT_EQ(f.engine.PickWaterColor32(kLayerSize, 20), 0u);
    f.layer64.SetPixel(3, 4, 0xFFFFFFFF00000000ull);
    f.work.setColour[0].SetPixel(3 + kOrigin, 4 + kOrigin, 0xFFFF00000000FFFFull);
    EXPECT_EQ(f.engine.PickWaterColor64(3, 4), 0xFFFF00000000FFFFull);
    EXPECT_EQ(f.engine.PickWaterColor64(3, kLayerSize), 0u);
}

// On grey layers the carried ink goes straight into the layer; erasing paints 0.
TEST(PainterTest, WaterColourOnGreyLayersErases) {
    PainterFixture f(kTarget8, 2);
    f.layer8.FillRect(0, 0, kLayerSize, kLayerSize, 180);
    f.engine.erase = 1;
    TWaterColorState& s = f.engine.waterColorStates[0];
    s.channels[0] = 255.0;
    s.value8 = 255;
    TDabContext dab = f.Dab(60.5, 60.5, 9.0);
    EXPECT_TRUE(f.Paint(PaintDabWaterColor, dab));
    EXPECT_EQ(f.layer8.GetPixel(60, 60), 0);
    EXPECT_EQ(f.layer8.GetPixel(60, 90), 180);
}

// Liquify: a dab moves the displacement map only inside its box; a push without motion moves
// nothing.
TEST(PainterTest, LiquifyWithoutMotionPushesNothing) {
    PainterFixture f(kTarget32, 20);
    f.brush.options.liquify.mode = 2;
    f.brush.options.liquify.amount = 100;
    TDabContext still = f.Dab(60.5, 60.5, 10.0);
    const TSnapshot before = f.Snap();
    int outside = 0;
    EXPECT_TRUE(f.Paint(PaintDabLiquify, still));
    EXPECT_EQ(f.Changed(before, kLiq, still.rect, outside), 0);
    TDabContext moving = f.Dab(60.5, 60.5, 10.0);
    moving.previousX = 55.5;
    EXPECT_TRUE(f.Paint(PaintDabLiquify, moving));
    EXPECT_GT(f.Changed(before, kLiq, moving.rect, outside), 0);
    EXPECT_EQ(outside, 0);
}

// Bad numbers: NaN, infinite or huge positions draw nothing and leave the rectangle alone;
// tiny and huge radii paint without trouble; a NaN or out-of-range opacity and flow are held.
TEST(PainterTest, BadInputPaintsNothingOrStaysBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const TPainterCase& c : PainterCases()) {
        SCOPED_TRACE(c.name);
        PainterFixture f(c.depth, c.kind);
        f.brush.options.dotSize = 2000000000;
        for (double bad : {nan, inf, -inf, 1e308, -1e308}) {
            for (int field = 0; field < 4; ++field) {
                TDabContext dab = f.Dab(40.5, 40.5, 6.0);
                double* target[] = {&dab.x, &dab.y, &dab.radius, &dab.previousX};
                *target[field] = bad;
                const TRect before = dab.rect;
                EXPECT_FALSE(f.Paint(c.painter, dab));
                EXPECT_EQ(dab.rect, before);
            }
        }
        for (double r : {0.0, 0.1, 5000.0}) {
            TDabContext dab = f.Dab(200.5, 100.5, r);
            dab.first = 1;
            EXPECT_EQ(f.Paint(c.painter, dab), c.drew);
        }
        for (double o : {nan, -1.0, 7.0}) {
            TDabContext dab = f.Dab(40.5, 40.5, 6.0);
            dab.opacity = o;
            dab.flow = o;
            EXPECT_EQ(f.Paint(c.painter, dab), c.drew);
        }
    }
}

// A dab whose stroke input has no brush paints nothing.
TEST(PainterTest, DabWithoutBrushPaintsNothing) {
    PainterFixture f(kTarget32, 0);
    f.input.SetBrush(nullptr);
    TDabContext dab = f.Dab(40.5, 40.5, 6.0);
    EXPECT_FALSE(f.Paint(PaintDabPen, dab));
    EXPECT_FALSE(f.work.density.HasContent());
}

// Kinds and depths the painters do not serve leave drew false and every image alone.
TEST(PainterTest, UnknownDepthDrawsNothing) {
    const TPainter painters[] = {PaintDabPen,    PaintDabAir,  PaintDabWaterColor, PaintDabErase,
                                 PaintDabDot,    PaintDabEdge, PaintDabEdge2,      PaintDabBlur,
                                 PaintDabFinger, PaintDabMix,  PaintDabPattern};
    for (TPainter p : painters) {
        PainterFixture f(kTargetNone, 0);
        TDabContext dab = f.Dab(40.5, 40.5, 6.0);
        EXPECT_FALSE(f.Paint(p, dab));
        EXPECT_FALSE(f.work.density.HasContent());
        EXPECT_FALSE(f.work.setDensity[0].HasContent());
    }
}

}  // namespace painters_test
