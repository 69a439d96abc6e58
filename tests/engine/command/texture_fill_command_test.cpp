// "Fill (Texture)": one step on 32-, 8- and 1-bit layers that undoes byte-exact, the selection
// limiting the fill in document coordinates on an offset layer, the textures in their order, and
// no step on hidden, locked or other layers or while the controller is busy, and a stop that
// takes the step back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/system/clock.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/raster/texture_fill.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace texture_fill_command_test {

using namespace command_test;

struct TTextureDoc : TCommandDoc {
    explicit TTextureDoc(int32_t kind) : TCommandDoc(kind) {
        black.SetPixel(0, 0, 0xFF000000);
        ink.SetPixel(0, 0, 255);
        pattern.SetPixel(0, 0, 1);
    }
    int Undo() {
        int code = -1;
        undo.Undo(&doc, &view, &code);
        return code;
    }
    void Fill() { controller.FillTexture(&black, nullptr, nullptr, TTextureFillParam()); }
    CImageTile32 black{1, 1};
    CImageTile8 ink{1, 1};
    CImageTile1 pattern{1, 1};
};

// Ink (or alpha, or a set bit) of the layer's pixel.
int Ink(CMangaLayer& layer, int x, int y) {
    if (layer.Is32bpp()) return int(layer.GetImage32().GetPixel(x, y) >> 24);
    if (layer.Is8bpp()) return layer.GetImage8().GetPixel(x, y);
    return layer.GetImage1().GetPixel(x, y) * 255;
}

TEST(FillTexture, OneStepPerRasterDepthUndoneToTheByte) {
    for (const int32_t kind : {kLayer32bpp, kLayer8bpp, kLayer1bpp}) {
        SCOPED_TRACE(kind);
        TTextureDoc d(kind);
        const TDocumentDigest before = DigestDocument(d.doc);
        d.Fill();
        ASSERT_EQ(d.Steps().size(), 1u);
        EXPECT_EQ(d.Steps()[0].second, "Fill (Texture)");
        EXPECT_EQ(Ink(*d.Layer(0), 0, 0), 255);
        EXPECT_EQ(Ink(*d.Layer(0), kW - 1, kH - 1), 255);
        EXPECT_TRUE(d.doc.modified);
        d.Undo();
        const TDocumentDigest now = DigestDocument(d.doc);
        EXPECT_TRUE(SameDocumentState(before, now)) << DescribeDigestDifference(before, now);
    }
}

TEST(FillTexture, SelectionLimitsInDocumentCoordinatesOnAnOffsetLayer) {
    TTextureDoc d(kLayer8bpp);
    d.Layer(0)->SetOffset(128, 0);
    d.Selection()->mask.FillRect(140, 10, 4, 4, 255);
    d.Selection()->mask.SetPixel(150, 10, 128);
    d.view.OnSelectionChanged(d.Selection());
    d.controller.FillTexture(nullptr, &d.ink, nullptr, TTextureFillParam());
    ASSERT_EQ(d.Steps().size(), 1u);
    CImageTile8& image = d.Layer(0)->GetImage8();
    EXPECT_EQ(image.GetPixel(12, 10), 255);  // document (140, 10)
    EXPECT_EQ(image.GetPixel(22, 10), 128);  // document (150, 10), half selected
    EXPECT_EQ(image.GetPixel(140, 10), 0);
    EXPECT_EQ(image.GetPixel(11, 10), 0);
}

TEST(FillTexture, TexturesApplyInOrderAndNoneStillRecords) {
    // Colour first, then ink over it: the ink's black wins on a 32-bit layer.
    TTextureDoc d(kLayer32bpp);
    CImageTile32 white(1, 1);
    white.SetPixel(0, 0, 0xFFFFFFFF);
    d.controller.FillTexture(&white, &d.ink, nullptr, TTextureFillParam());
    EXPECT_EQ(d.Layer(0)->GetImage32().GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(d.Steps().size(), 1u);

    TTextureDoc none(kLayer32bpp);
    none.controller.FillTexture(nullptr, nullptr, nullptr, TTextureFillParam());
    ASSERT_EQ(none.Steps().size(), 1u);
    EXPECT_FALSE(none.Layer(0)->GetImage32().HasContent());
}

TEST(FillTexture, RefusedLayersAndStatesRecordNothing) {
    struct TCase {
        const char* name;
        int32_t kind;
        void (*setup)(TTextureDoc&);
    };
    const std::vector<TCase> cases = {
        {"hidden", kLayer32bpp, [](TTextureDoc& d) { d.Layer(0)->SetVisible(0); }},
        {"locked", kLayer8bpp, [](TTextureDoc& d) { d.Layer(0)->SetLocked(1); }},
        {"64-bit", kLayer64bpp, [](TTextureDoc&) {}},
        {"vector", kLayerVector, [](TTextureDoc&) {}},
        {"text", kLayerText, [](TTextureDoc&) {}},
        {"busy", kLayer32bpp, [](TTextureDoc& d) { d.controller.busy = true; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTextureDoc d(c.kind);
        c.setup(d);
        const TDocumentDigest before = DigestDocument(d.doc);
        d.Fill();
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_EQ(DigestDocument(d.doc), before);
    }
}

TEST(FillTexture, BadSettingsRecordNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double scale : {0.0, -2.0, nan, 1e-300}) {
        TTextureDoc d(kLayer32bpp);
        TTextureFillParam p;
        p.scale = scale;
        const TDocumentDigest before = DigestDocument(d.doc);
        d.controller.FillTexture(&d.black, nullptr, nullptr, p);
        EXPECT_EQ(d.undo.GetCount(), 0) << scale;
        EXPECT_EQ(DigestDocument(d.doc), before) << scale;
    }
}

// Every reading of the clock is past the report throttle.
int64_t gNow = 0;
int64_t SteppingClock() {
    return gNow += 1000;
}
bool Stop(TProgressInfo*) {
    return false;
}
bool GoOn(TProgressInfo*) {
    return true;
}

// A fill whose progress asks to stop takes its step back: the layer as it was and nothing to
// undo or redo. Let go on, the same fill is one step.
TEST(FillTexture, AStopTakesTheStepBack) {
    SetTimeSource(&SteppingClock);
    for (int32_t kind : {kLayer32bpp, kLayer8bpp, kLayer1bpp}) {
        TTextureDoc d(kind);
        const TDocumentDigest before = DigestDocument(d.doc);
        TTextureFillParam p;
        p.progress = &Stop;
        EXPECT_EQ(d.controller.FillTexture(&d.black, nullptr, nullptr, p),
                  TTextureFillResult::kRolledBack)
            << kind;
        EXPECT_EQ(d.undo.GetCount(), 0) << kind;
        EXPECT_FALSE(d.undo.CanRedo()) << kind;
        EXPECT_EQ(DigestDocument(d.doc), before) << kind;
        p.progress = &GoOn;
        EXPECT_EQ(d.controller.FillTexture(&d.black, nullptr, nullptr, p),
                  TTextureFillResult::kFilled)
            << kind;
        EXPECT_EQ(d.Steps().size(), 1u) << kind;
        EXPECT_EQ(Ink(*d.Layer(0), 0, 0), 255) << kind;
    }
    SetTimeSource(nullptr);
}

}  // namespace texture_fill_command_test
}  // namespace neet
