// The reference compositor on hand-made documents whose pixels are worked out by hand, and the
// random documents it is compared on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/render/compositor_reference.h"
#include "tests/engine/render/random_document.h"

namespace neet {
namespace compositor_reference_test {

// Checks a layer compositor in three stages: RefCompose against pixels worked out by hand, the
// random document generator against its own promises, and then CMangaDrawer against RefCompose.
// Documents come from CDocBuilder or MakeRandomDocument, get a CMangaDrawOption, and are composed
// into a TRefBand that is probed at single pixels or handed to CompareDraw for a comparison pixel
// by pixel. The hand cases serve twice, so an expectation proved on the reference also binds the
// compositor. In the random runs one seeded generator drives the document, the options and the
// calls in turn, so a family name and a seed bring a failure back. A failing document is shrunk by
// MinimiseDocument before it is reported.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Small documents built layer by layer; a folder is added after its contents, with the id its
// contents already name.
class CDocBuilder {
public:
    CDocBuilder(int w, int h) : doc(std::make_unique<CMangaEngine>()), width(w), height(h) {
        EXPECT_TRUE(doc->SetCanvasSize(w, h));
    }
    // The layer goes on top of those already added, so the order of the calls is the drawing order
    // from the bottom up. The parent is recorded by id and may name a folder that is added later;
    // the index form of the link is not usable until Finish. The helpers below keep a returned
    // reference across a later Add, so Append must leave existing layers where they are.
    CMangaLayer& Add(int kind, int id, int parentId = -1) {
        CMangaLayer* l = doc->GetLayers()->Append(nullptr);
        EXPECT_NE(l, nullptr);
        EXPECT_TRUE(l->Init(kind, width, height, doc.get()));
        l->SetId(id);
        l->SetParentId(parentId);
        return *l;
    }
    // A 32-bit layer holding one colour over the rectangle.
    CMangaLayer& AddRect32(int id, uint32_t colour, int x, int y, int w, int h, int parentId = -1) {
        CMangaLayer& l = Add(kLayer32bpp, id, parentId);
        l.GetImage32().FillRect(x, y, w, h, colour);
        return l;
    }
    // Parent ids are turned into indices here, once the whole list stands, because a folder comes
    // after its contents and its index is unknown while they are being added. The active layer is
    // given by list index, not by id: 0 is the first layer added. Ownership moves out, so a
    // builder serves for one document.
    std::unique_ptr<CMangaEngine> Finish(int active = 0) {
        doc->RebuildParentIndices();
        doc->GetLayers()->SetCurrent(active);
        return std::move(doc);
    }

private:
    std::unique_ptr<CMangaEngine> doc;
    int width;
    int height;
};

// Expected colour of one band pixel, as alpha, red, green and blue from the top byte down. The
// hand cases compose band 0 at offset 0 and full size, so the coordinates are document coordinates
// as well.
struct TProbe {
    int x;
    int y;
    uint32_t pixel32;
};

// One document, the options to draw it with and the pixels to expect. The document is held as a
// function, so each test builds its own copy and changes made by one run cannot reach another. The
// probes bind the reference alone; the compositor test compares whole bands and does not read
// them.
struct THandCase {
    const char* name;
    std::function<std::unique_ptr<CMangaEngine>()> build;
    std::function<void(CMangaDrawOption&)> setOption;
    std::vector<TProbe> probes;
};

using TBuild = std::function<std::unique_ptr<CMangaEngine>()>;
using TSetUp = std::function<void(CMangaLayer& lower, CMangaLayer& upper)>;

// Flags of a layer pair by letter: h hidden, c clipping, m masking, s masking outside the pixels
// (a stencil).
void ApplyFlags(CMangaLayer& layer, const std::string& flags) {
    const auto has = [&flags](char c) { return flags.find(c) != std::string::npos; };
    if (has('h')) layer.SetVisible(0);
    if (has('c')) layer.SetClipping(1);
    // A stencil is a masking layer with its type set to 1, so the letter s has to turn masking on
    // as well; the type by itself would not say that the layer masks.
    if (has('m') || has('s')) layer.SetMasking(1);
    if (has('s')) layer.SetMaskingType(1);
}

TSetUp Flags(std::string lower, std::string upper) {
    // The letters are captured by value because the returned function runs long after the
    // parameters of this call are gone.
    return [=](CMangaLayer& l, CMangaLayer& u) {
        ApplyFlags(l, lower);
        ApplyFlags(u, upper);
    };
}

// Two 32-bit layers (ids 1 and 2), each over the left columns of the document.
TBuild TwoRects(int w, int h, uint32_t lowerColour, int lowerWidth, uint32_t upperColour,
                int upperWidth, TSetUp setUp, int active = 0) {
    return [=] {
        CDocBuilder b(w, h);
        CMangaLayer& lower = b.AddRect32(1, lowerColour, 0, 0, lowerWidth, h);
        // The upper layer is created while the arguments are evaluated, so both layers are in the
        // list before setUp sees them. As they stand at indices 0 and 1, an active value of 1
        // picks the upper one.
        setUp(lower, b.AddRect32(2, upperColour, 0, 0, upperWidth, h));
        return b.Finish(active);
    };
}

// A red layer (id 1) over the whole document inside a normal folder (id 2).
TBuild RedInFolder(int w, int h, TSetUp setUp, int active = 0) {
    return [=] {
        CDocBuilder b(w, h);
        // The layer names folder 2 before that folder exists; the link is resolved in Finish. The
        // layer ends at index 0 and the folder at index 1, which is why the raster-only cases pass
        // 1 to make the folder active.
        CMangaLayer& layer = b.AddRect32(1, kRed, 0, 0, w, h, 2);
        setUp(layer, b.Add(kLayerFolder, 2));
        return b.Finish(active);
    };
}

// Builds the table of documents with their hand-worked pixels. Unless a case changes the
// background it is white, so a white probe means that nothing was painted there. Many cases fill
// five columns, 0 to 4, and probe columns 4 and 5, one on each side of the edge: an error of one
// column or an inverted mask then fails at least one of the two.
std::vector<THandCase> HandCases() {
    const auto none = [](CMangaDrawOption&) {};
    const auto noSetUp = [](CMangaLayer&, CMangaLayer&) {};
    // Documents that two cases draw with different options.
    const TBuild draftFolder =
        RedInFolder(16, 4, [](CMangaLayer&, CMangaLayer& f) { f.SetDraft(1); });
    const TBuild activeMaskedThrough = RedInFolder(
        8, 2,
        [](CMangaLayer&, CMangaLayer& f) {
            // Blend mode 0 makes a folder pass-through: its contents blend into what lies below
            // instead of into a buffer of the folder's own.
            f.SetBlendMode(0);
            // Mask values hide rather than show: 65535 takes the pixel away entirely and 0 leaves
            // it as it is. Here columns 0 to 3 are hidden and columns 4 to 7 stay, so a red column
            // 0 proves that the mask was left out.
            f.AddMask(8, 2, 0)->image.FillRect(0, 0, 4, 2, 65535);
            f.SetMaskLink(0);
        },
        1);
    const TBuild maskedThroughInFolders = [] {
        CDocBuilder b(8, 2);
        b.AddRect32(1, kRed, 0, 0, 8, 2, 2);
        CMangaLayer& inner = b.Add(kLayerFolder, 2, 3);
        inner.SetBlendMode(0);
        // The nesting is red layer, pass-through folder 2, normal folder 3, pass-through folder 4.
        // Folder 2 hides columns 4 and 5, folder 4 hides columns 0 to 3. With no target both masks
        // count and red is left in columns 6 and 7. With folder 3 as the target, the mask of
        // folder 4 outside it drops out and columns 0 to 3 turn red again, while columns 4 and 5
        // stay hidden.
        inner.AddMask(8, 2, 0)->image.FillRect(4, 0, 2, 2, 65535);
        b.Add(kLayerFolder, 3, 4);
        CMangaLayer& outer = b.Add(kLayerFolder, 4);
        outer.SetBlendMode(0);
        outer.AddMask(8, 2, 0)->image.FillRect(0, 0, 4, 2, 65535);
        return b.Finish();
    };
    // An 8-bit layer full of ink whose 1-bit halftone covers the left five columns.
    const TBuild halftoned = [] {
        CDocBuilder b(16, 4);
        CMangaLayer& l = b.Add(kLayer8bpp, 1);
        l.GetImage8().FillRect(0, 0, 16, 4, 255);
        CMangaLayerProp p = l.GetProp();
        p.halftoneType = 1;
        EXPECT_TRUE(l.SetProp(p));
        // The 1-bit image has to be prepared before it can be filled. Its five columns
        // deliberately disagree with the 8-bit image, which is inked throughout, so column 5 tells
        // which of the two was drawn: white from the 1-bit image, black from the 8-bit one.
        EXPECT_TRUE(l.PrepareDepth(1));
        l.GetImage1().FillRect(0, 0, 5, 4, 1);
        return b.Finish();
    };
    return {
        {"hidden layer leaves the background",
         [] {
             CDocBuilder b(16, 8);
             b.AddRect32(1, kRed, 0, 0, 16, 8).SetVisible(0);
             return b.Finish();
         },
         none,
         {{0, 0, kWhite}, {15, 7, kWhite}}},
        {"opacity 128 mixes an opaque layer half way",
         [] {
             CDocBuilder b(16, 8);
             b.AddRect32(1, kRed, 0, 0, 16, 8).SetAlpha(128);
             return b.Finish();
         },
         none,
         // w = Div255(255 * 128) = 128; green and blue Div255(255 * 127) = 127.
         {{3, 3, 0xFFFF7F7Fu}}},
        {"pass-through folder blends its contents into what lies below",
         RedInFolder(16, 8,
                     [](CMangaLayer& l, CMangaLayer& f) {
                         // Mode 12 is difference, taken channel by channel. Over the white
                         // background red gives 255 - 255 = 0, and green and blue give 255 - 0 =
                         // 255, hence cyan. The next case differs only in leaving the folder
                         // normal, so the two together show which backdrop the layer was blended
                         // with.
                         l.SetBlendMode(12);
                         f.SetBlendMode(0);
                     }),
         none,
         // Difference of red against white: cyan.
         {{5, 5, 0xFF00FFFFu}}},
        {"normal folder blends its contents among themselves first",
         RedInFolder(16, 8, [](CMangaLayer& l, CMangaLayer&) { l.SetBlendMode(12); }),
         none,
         // Difference against the empty folder buffer is the layer itself.
         {{5, 5, kRed}}},
        {"pass-through folder opacity scales the layers inside",
         RedInFolder(16, 8,
                     [](CMangaLayer&, CMangaLayer& f) {
                         f.SetBlendMode(0);
                         // A pass-through folder has no buffer that could be faded as one image,
                         // so its opacity has to reach the layer inside. The result equals the
                         // earlier case in which the layer itself had opacity 128.
                         f.SetAlpha(128);
                     }),
         none,
         {{5, 5, 0xFFFF7F7Fu}}},
        {"clipping layer paints only over its base",
         TwoRects(16, 8, kBlue, 5, kRed, 16, Flags("", "c")),
         none,
         {{4, 0, kRed}, {5, 0, kWhite}}},
        {"hidden top member still merges the group",
         TwoRects(16, 8, kBlue, 5, kRed, 16, Flags("", "ch")),
         none,
         {{4, 0, kBlue}, {5, 0, kWhite}}},
        {"hidden base hides its clipping layers",
         TwoRects(16, 8, kBlue, 5, kRed, 16, Flags("h", "c")),
         none,
         {{4, 0, kWhite}, {5, 0, kWhite}}},
        {"masking layer erases the group inside its pixels",
         TwoRects(16, 8, kBlue, 16, kGreen, 5, Flags("", "m")),
         none,
         {{4, 0, kWhite}, {5, 0, kBlue}}},
        {"stencil layer erases the group outside its pixels",
         TwoRects(16, 8, kBlue, 16, kGreen, 5, Flags("", "s")),
         none,
         {{4, 0, kBlue}, {5, 0, kWhite}}},
        {"layer mask hides, halves and shows, in document coordinates",
         [] {
             CDocBuilder b(20, 4);
             CMangaLayer& l = b.AddRect32(1, kRed, 0, 0, 20, 4);
             CMangaLayerMask* m = l.AddMask(20, 4, 0);
             m->image.FillRect(0, 0, 5, 4, 65535);
             m->image.FillRect(5, 0, 5, 4, 32768);
             // The offset shifts the mask and not the layer. Mask columns 0 to 4 land on document
             // columns 3 to 7, and mask columns 5 to 9 on 8 to 12. Document columns 0 to 2 now lie
             // left of the mask image, at mask columns -3 to -1, and a pixel outside the mask
             // stays visible.
             m->SetOffset(3, 0);
             return b.Finish();
         },
         none,
         // Alpha 255 under 32768 becomes 127: green and blue Div255(255 * 128) = 128.
         {{2, 0, kRed},
          {3, 0, kWhite},
          {7, 0, kWhite},
          {8, 0, 0xFFFF8080u},
          {12, 0, 0xFFFF8080u},
          {13, 0, kRed}}},
        {"a 1-bit pixel survives a mask value of 0x7FFF and goes at 0x8000",
         [] {
             CDocBuilder b(8, 2);
             CMangaLayer& l = b.Add(kLayer1bpp, 1);
             l.SetColor(kGreen);
             l.GetImage1().FillRect(0, 0, 8, 2, 1);
             CMangaLayerMask* m = l.AddMask(8, 2, 0);
             // A single bit cannot be dimmed, so the mask has to decide between keeping and
             // dropping it. The two fills are neighbouring values on either side of the middle of
             // the 16-bit range, which pins the threshold exactly.
             m->image.FillRect(0, 0, 4, 2, 0x7FFF);
             m->image.FillRect(4, 0, 4, 2, 0x8000);
             return b.Finish();
         },
         none,
         {{3, 0, kGreen}, {4, 0, kWhite}}},
        {"8-bit coverage 255 under 0xFF00 goes, under 0xFEFF keeps 1",
         [] {
             CDocBuilder b(8, 2);
             CMangaLayer& l = b.Add(kLayer8bpp, 1);
             l.GetImage8().FillRect(0, 0, 8, 2, 255);
             CMangaLayerMask* m = l.AddMask(8, 2, 0);
             // The expected values fit taking the high byte of the mask from full coverage: 255 -
             // 0xFF = 0 for the left half and 255 - 0xFE = 1 for the right. The low bytes are
             // chosen so that rounding the mask up or down to eight bits in another way would
             // show.
             m->image.FillRect(0, 0, 4, 2, 0xFF00);
             m->image.FillRect(4, 0, 4, 2, 0xFEFF);
             return b.Finish();
         },
         none,
         // Black at coverage 1 over white: Div255(255 * 254) = 254.
         {{3, 0, kWhite}, {4, 0, 0xFFFEFEFEu}}},
        {"64-bit alpha 32768 under a full mask goes",
         [] {
             CDocBuilder b(8, 2);
             CMangaLayer& l = b.Add(kLayer64bpp, 1);
             // Sixteen bits per channel with alpha on top, so this is full red at alpha 0x8000.
             // Starting from half alpha checks that a full mask brings a translucent pixel to
             // nothing too, not just an opaque one.
             l.GetImage64().FillRect(0, 0, 8, 2, 0x8000FFFF00000000ull);
             l.AddMask(8, 2, 0)->image.FillRect(0, 0, 4, 2, 65535);
             return b.Finish();
         },
         none,
         // Unmasked: red at alpha 0x80 over white.
         {{3, 0, kWhite}, {4, 0, 0xFFFF7F7Fu}}},
        {"mask of a pass-through folder applies to its contents",
         RedInFolder(16, 4,
                     [](CMangaLayer&, CMangaLayer& f) {
                         f.SetBlendMode(0);
                         f.AddMask(16, 4, 0)->image.FillRect(0, 0, 5, 4, 65535);
                     }),
         none,
         {{4, 0, kWhite}, {5, 0, kRed}}},
        {"mask of a normal folder applies when the folder is merged",
         RedInFolder(16, 4,
                     [](CMangaLayer&, CMangaLayer& f) {
                         f.AddMask(16, 4, 0)->image.FillRect(0, 0, 5, 4, 65535);
                     }),
         none,
         {{4, 0, kWhite}, {5, 0, kRed}}},
        {"1-bit layer paints its colour where bits are set",
         [] {
             CDocBuilder b(16, 4);
             CMangaLayer& l = b.Add(kLayer1bpp, 1);
             l.SetColor(kGreen);
             l.GetImage1().FillRect(0, 0, 5, 4, 1);
             return b.Finish();
         },
         none,
         {{4, 0, kGreen}, {5, 0, kWhite}}},
        {"halftoned 8-bit layer is drawn from its 1-bit image",
         halftoned,
         none,
         {{4, 0, kBlack}, {5, 0, kWhite}}},
        {"ignoreHalftone draws the 8-bit image",
         halftoned,
         [](CMangaDrawOption& o) { o.ignoreHalftone = true; },
         {{4, 0, kBlack}, {5, 0, kBlack}}},
        {"layer inside a draft folder is left out", draftFolder, none, {{0, 0, kWhite}}},
        {"drawDraft draws drafts",
         draftFolder,
         [](CMangaDrawOption& o) { o.drawDraft = true; },
         {{0, 0, kRed}}},
        {"target layer is drawn alone",
         TwoRects(16, 4, kRed, 16, kGreen, 5, noSetUp),
         [](CMangaDrawOption& o) {
             // With the background at 0 a pixel that nothing touched comes out as 0. Column 5
             // therefore shows that the red layer below was left out and that no backdrop was
             // painted in its place.
             o.targetLayerId = 2;
             o.background = 0;
         },
         {{4, 0, kGreen}, {5, 0, 0u}}},
        {"unknown target layer leaves the background",
         [] {
             CDocBuilder b(16, 4);
             b.AddRect32(1, kRed, 0, 0, 16, 4);
             return b.Finish();
         },
         [](CMangaDrawOption& o) { o.targetLayerId = 999; },
         {{0, 0, kWhite}}},
        {"target folder inside a folder goes straight to the band",
         [] {
             CDocBuilder b(16, 4);
             b.AddRect32(1, kRed, 0, 0, 5, 4, 2);
             b.Add(kLayerFolder, 2, 3);
             // The outer folder has opacity 0, so red would vanish if the target were still merged
             // through it. Red at column 4 proves that the parent's buffer and opacity play no
             // part.
             b.Add(kLayerFolder, 3).SetAlpha(0);
             return b.Finish();
         },
         [](CMangaDrawOption& o) { o.targetLayerId = 2; },
         {{4, 0, kRed}, {5, 0, kWhite}}},
        {"a target folder takes the mask of a layer's direct pass-through parent only",
         maskedThroughInFolders,
         [](CMangaDrawOption& o) { o.targetLayerId = 3; },
         {{0, 0, kRed}, {4, 0, kWhite}, {6, 0, kRed}}},
        {"without a target every pass-through ancestor's mask applies",
         maskedThroughInFolders,
         none,
         {{0, 0, kWhite}, {4, 0, kWhite}, {6, 0, kRed}}},
        {"raster only: an active pass-through folder editing its pixels drops through masks",
         activeMaskedThrough,
         [](CMangaDrawOption& o) {
             // The folder is both target and active layer here, and its mask covers columns 0 to
             // 3. The case after this one draws the same document with rasterOnly off and gets
             // white at column 0, so the flag alone makes the difference.
             o.targetLayerId = 2;
             o.rasterOnly = true;
         },
         {{0, 0, kRed}, {6, 0, kRed}}},
        {"the same pass-through folder without raster only keeps its mask",
         activeMaskedThrough,
         [](CMangaDrawOption& o) { o.targetLayerId = 2; },
         {{0, 0, kWhite}, {6, 0, kRed}}},
        {"raster only: the active target folder is merged without its own mask",
         RedInFolder(
             8, 2,
             [](CMangaLayer&, CMangaLayer& f) {
                 f.AddMask(8, 2, 0)->image.FillRect(0, 0, 4, 2, 65535);
             },
             1),
         [](CMangaDrawOption& o) {
             o.targetLayerId = 2;
             o.rasterOnly = true;
         },
         {{0, 0, kRed}, {6, 0, kRed}}},
        {"raster only draws drafts",
         RedInFolder(8, 2, [](CMangaLayer& l, CMangaLayer&) { l.SetDraft(1); }),
         [](CMangaDrawOption& o) {
             // drawDraft is left alone here, yet the draft layer has to appear: rasterOnly is
             // enough to bring drafts in.
             o.targetLayerId = 2;
             o.rasterOnly = true;
         },
         {{0, 0, kRed}}},
        {"activeOnly draws a clipping active layer as a plain layer",
         TwoRects(16, 4, kBlue, 5, kRed, 16, Flags("", "c"), 1),
         [](CMangaDrawOption& o) { o.activeOnly = true; },
         {{4, 0, kRed}, {5, 0, kRed}}},
        {"overlay images go over every layer at their document position",
         [] {
             CDocBuilder b(16, 4);
             b.AddRect32(1, kBlue, 0, 0, 16, 4);
             auto doc = b.Finish();
             CMangaOverlayImage* over = doc->GetOverlayImages()->Add();
             EXPECT_NE(over, nullptr);
             EXPECT_TRUE(over->image.Resize(4, 4));
             over->image.FillRect(0, 0, 4, 4, kRed);
             // The 4 x 4 image covers columns 5 to 8 and rows 1 to 4, and row 4 falls below a
             // document of four rows. The probes take its first and last visible pixels, (5, 1)
             // and (8, 3), and the neighbours to the left, to the right and above.
             over->x = 5;
             over->y = 1;
             return doc;
         },
         none,
         {{4, 1, kBlue}, {5, 1, kRed}, {8, 3, kRed}, {9, 3, kBlue}, {5, 0, kBlue}}},
        {"selectedOnly draws the selected layers only",
         [twoRects = TwoRects(16, 4, kRed, 16, kGreen, 5, noSetUp, 1)] {
             auto doc = twoRects();
             // The selection is emptied first so that exactly one layer is selected afterwards,
             // whatever building the list had selected. SetSelected takes a list index: 1 is the
             // green upper layer, whose id is 2.
             doc->GetLayers()->ClearSelection();
             doc->GetLayers()->SetSelected(1, true);
             return doc;
         },
         [](CMangaDrawOption& o) { o.selectedOnly = true; },
         {{4, 0, kGreen}, {5, 0, kWhite}}},
    };
}

TEST(CompositorReference, HandCases) {
    for (const THandCase& c : HandCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMangaEngine> doc = c.build();
        if (!doc) continue;
        CMangaDrawOption option;
        c.setOption(option);
        // Band 0 with the height of the document starts at row 0 and covers it whole, whatever its
        // size, so the probes need no conversion.
        const TRefBand band = RefCompose(*doc, option, 0, 0, doc->GetWidth(), doc->GetHeight());
        for (const TProbe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
            EXPECT_EQ(band.At32(p.x, p.y), p.pixel32);
        }
    }
}

TEST(CompositorReference, WideTargetGetsTheWidenedPixels) {
    CDocBuilder b(16, 4);
    // The three regions do not overlap: green bits in columns 0 and 1, bare background in columns
    // 2 and 3, translucent red from column 4 on. Each expected value below is thus one operation
    // on the background and not a mixture of several.
    b.AddRect32(1, kRed, 4, 0, 12, 4).SetAlpha(128);
    CMangaLayer& bits = b.Add(kLayer1bpp, 2);
    bits.SetColor(kGreen);
    bits.GetImage1().FillRect(0, 0, 2, 4, 1);
    auto doc = b.Finish();
    CMangaDrawOption option;
    option.background = 0xFF112233u;
    const TRefBand band = RefCompose(*doc, option, 0, 0, 16, 4);
    EXPECT_EQ(band.At64(2, 0), 0xFFFF111122223333ull);  // each channel times 257
    EXPECT_EQ(band.At64(0, 0), 0xFFFF0000FFFF0000ull);  // opaque green stored whole
    EXPECT_EQ(band.At32(0, 0), kGreen);
    // Red at opacity 128 * 257 over the widened background mixes every channel half way.
    option.background = kWhite;
    const TRefBand white = RefCompose(*doc, option, 0, 0, 16, 4);
    // The opacity widens to 128 * 257 = 32896, which leaves 65535 - 32896 = 32639 = 0x7F7F of the
    // white in green and blue. Red is full in both the layer and the background, so it stays
    // 0xFFFF.
    EXPECT_EQ(white.At64(4, 0), 0xFFFFFFFF7F7F7F7Full);
    EXPECT_EQ(white.At32(4, 0), 0xFFFF7F7Fu);
}

TEST(CompositorReference, BandAndOffsetPlaceDocumentPixels) {
    CDocBuilder b(300, 260);
    b.AddRect32(1, kRed, 130, 140, 1, 1);
    auto doc = b.Finish();
    CMangaDrawOption option;
    // Band 1 of 128 rows starts at document row 128; column 130 lands at 130 - 128.
    const TRefBand band = RefCompose(*doc, option, 1, -128, 128, 128);
    // Document row 140 lies in band 1 at row 140 - 128 = 12, and column 130 - 128 gives 2. The two
    // white neighbours make sure that a single pixel was drawn and not a run of them.
    EXPECT_EQ(band.At32(2, 12), kRed);
    EXPECT_EQ(band.At32(3, 12), kWhite);
    EXPECT_EQ(band.At32(2, 11), kWhite);
    // The layer offset moves the pixels with it.
    doc->GetLayers()->GetItem(0)->SetOffset(-1, 1);
    // The offset (-1, 1) takes the pixel to document position (129, 141), which is (1, 13) in the
    // same band. The old place has to be white again, as the reference works from the document
    // afresh on each call.
    const TRefBand moved = RefCompose(*doc, option, 1, -128, 128, 128);
    EXPECT_EQ(moved.At32(1, 13), kRed);
    EXPECT_EQ(moved.At32(2, 12), kWhite);
}

TEST(CompositorReference, EmptyBandAndBrokenTreesEndQuietly) {
    CDocBuilder b(16, 4);
    b.AddRect32(1, kRed, 0, 0, 16, 4, 2);
    b.Add(kLayerFolder, 2, 3);
    b.Add(kLayerFolder, 3, 2);  // two folders naming each other
    auto doc = b.Finish();
    CMangaDrawOption option;
    // A size of 0 and a negative size both have to end as an empty band. A height of -1 in
    // particular must not be converted to an unsigned size before it is checked, as it would
    // become a huge pixel count.
    EXPECT_EQ(RefCompose(*doc, option, 0, 0, 0, 4).pixels32.size(), 0u);
    EXPECT_EQ(RefCompose(*doc, option, 0, 0, 16, -1).pixels64.size(), 0u);
    // A cycle of parents never reaches the top level, so nothing in it counts as visible.
    const TRefBand band = RefCompose(*doc, option, 0, 0, 16, 4);
    EXPECT_EQ(band.At32(0, 0), kWhite);
}

// --- The random document generator ---------------------------------------------------------------

// Every folder's contents lie directly below it, and every parent named is a folder above.
void ExpectWellFormedTree(const CMangaEngine& doc) {
    const CMangaObjectList& list = *doc.GetLayers();
    const int n = list.GetCount();
    for (int i = 0; i < n; ++i) {
        const CMangaLayer& l = *list.GetItem(i);
        if (l.GetParentId() == -1) continue;
        const int p = l.GetParentIndex();
        // A parent id that resolves to no layer would leave a negative index and fail here as
        // well. The assertion leaves this function at once, so the list is not read below with an
        // index that is out of range.
        ASSERT_GT(p, i) << DescribeDocument(doc);
        ASSERT_LT(p, n);
        EXPECT_TRUE(list.GetItem(p)->IsFolder());
        EXPECT_EQ(list.GetItem(p)->GetId(), l.GetParentId());
        for (int k = i + 1; k < p; ++k) {
            // Everything between a layer and its folder is inside that folder too.
            int up = k;
            while (up != -1 && up != p) up = list.GetItem(up)->GetParentIndex();
            EXPECT_EQ(up, p) << "layer " << k << " between " << i << " and its folder\n"
                             << DescribeDocument(doc);
        }
    }
}

TEST(RandomDocument, SameSeedSameDocument) {
    TRandomDocumentSpec spec;
    spec.clipChance = 30;
    spec.layerMaskChance = 30;
    // Two separate generators start from the same seed, so any dependence on something other than
    // the generator would make the documents differ. The texts compare the structure; the composed
    // pixels below also cover image contents that a text need not show.
    std::mt19937 a(77), b(77);
    auto first = MakeRandomDocument(a, spec);
    auto second = MakeRandomDocument(b, spec);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(DescribeDocument(*first), DescribeDocument(*second));
    CMangaDrawOption option;
    const int w = first->GetWidth(), h = std::min(first->GetHeight(), 128);
    EXPECT_EQ(RefCompose(*first, option, 0, 0, w, h).pixels32,
              RefCompose(*second, option, 0, 0, w, h).pixels32);
}

TEST(RandomDocument, TreesAreWellFormedAndSized) {
    TRandomDocumentSpec spec;
    // A high folder chance makes deep nesting likely, which is where a wrong order or a wrong
    // parent would turn up.
    spec.folderChance = 60;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto doc = MakeRandomDocument(rng, spec);
        ASSERT_TRUE(doc);
        const int n = doc->GetLayers()->GetCount();
        EXPECT_GE(n, spec.minLayers);
        EXPECT_LE(n, spec.maxLayers);
        EXPECT_GE(doc->GetWidth(), 1);
        EXPECT_LE(doc->GetWidth(), spec.maxWidth);
        EXPECT_LE(doc->GetHeight(), spec.maxHeight);
        ExpectWellFormedTree(*doc);
    }
}

// The features a family asks for do turn up, so its tests exercise them.
TEST(RandomDocument, AskedFeaturesAppear) {
    TRandomDocumentSpec spec;
    spec.folderChance = 40;
    spec.clipChance = 30;
    spec.maskingChance = 30;
    spec.layerMaskChance = 30;
    spec.draftChance = 30;
    spec.halftoneChance = 60;
    spec.hiddenChance = 30;
    // The counts run over all 60 documents together: a feature may be absent from one document but
    // has to turn up at least once in the whole run. A generator that ignored one of the chances
    // would otherwise leave the comparison tests passing without having tested it.
    int through = 0, normalFolder = 0, clip = 0, masking = 0, stencil = 0, mask = 0, draft = 0,
        halftone = 0, hidden = 0, offset = 0;
    int kinds[6] = {};
    for (uint32_t seed = 0; seed < 60; ++seed) {
        std::mt19937 rng(seed);
        auto doc = MakeRandomDocument(rng, spec);
        ASSERT_TRUE(doc);
        const CMangaObjectList& list = *doc->GetLayers();
        for (int i = 0; i < list.GetCount(); ++i) {
            const CMangaLayer& l = *list.GetItem(i);
            if (l.IsFolder()) (l.IsThrough() ? through : normalFolder)++;
            // The array is indexed by the kind number itself. The guard keeps kinds of 6 and above
            // from writing past its end; they are not counted.
            if (l.GetKind() < 6) kinds[l.GetKind()]++;
            clip += l.GetClipping();
            if (l.GetMasking()) (l.GetMaskingType() ? stencil : masking)++;
            mask += l.HasMask();
            draft += l.GetDraft();
            halftone += l.GetHalftoneType() != 0;
            hidden += !l.GetVisible();
            offset += l.GetOffsetX() != 0 || l.GetOffsetY() != 0;
        }
    }
    for (int count : {through, normalFolder, clip, masking, stencil, mask, draft, halftone, hidden,
                      offset, kinds[1], kinds[2], kinds[4], kinds[5]})
        EXPECT_GT(count, 0);
    EXPECT_EQ(kinds[3], 0);  // 16-bit layers are not asked for
}

// --- The compositor against the reference on random documents ---------------------------------

struct TDrawCall {
    // The band number counts in units of height, so the first document row is band * height. The
    // same number names different rows when the height changes.
    int band = 0;
    int xOffset = 0;
    int width = 0;
    int height = 0;
    // Handed to the drawer alone. RefCompose takes no slot, so the comparison also demands that
    // the choice of slot has no effect on the pixels.
    int slot = -1;
    // A depth switched off is passed to the drawer as a null target and left out of the
    // comparison, which covers drawing to one depth without the other.
    bool with32 = true;
    bool with64 = true;
};

// The first differing pixel and how many differ, or empty when the compositor agrees.
// Exact everywhere, the floating-point modes (hue, saturation, color, luminosity) included: both
// sides run the same per-pixel kernels, so a difference is always one of the compositor's
// decisions.
// With ref, the reference band already composed for this document, option and call.
std::string CompareDraw(CMangaEngine& doc, const CMangaDrawOption& option, const TDrawCall& call,
                        const TRefBand* given = nullptr) {
    // Both targets are allocated even when one depth is not asked for, so the loop below can read
    // both without testing for null. A failed allocation returns a text, which callers treat as a
    // difference, so it cannot pass for agreement.
    CImage32 t32;
    CImage64 t64;
    if (!t32.Resize(call.width, call.height) || !t64.Resize(call.width, call.height))
        return "targets could not be had";
    CMangaDrawer drawer(&doc);
    drawer.Draw(call.with32 ? &t32 : nullptr, call.with64 ? &t64 : nullptr, option, call.band,
                call.xOffset, call.slot);
    TRefBand composed;
    if (!given)
        composed = RefCompose(doc, option, call.band, call.xOffset, call.width, call.height);
    // The reference binds to whichever band exists, without copying it. A band passed in must have
    // been composed with the same width and height as the call, because At32 and At64 index it
    // with this loop's coordinates.
    const TRefBand& ref = given ? *given : composed;
    std::string out;
    int differing = 0;
    // Long enough for the longest message: with both coordinates at eleven characters the text
    // comes to 124 characters.
    char line[160];
    for (int y = 0; y < call.height; ++y) {
        for (int x = 0; x < call.width; ++x) {
            const uint32_t got32 = *t32.PixelPtr(x, y);
            const uint64_t got64 = *t64.PixelPtr(x, y);
            const bool bad32 = call.with32 && got32 != ref.At32(x, y);
            const bool bad64 = call.with64 && got64 != ref.At64(x, y);
            if (!bad32 && !bad64) continue;
            if (differing++ == 0) {
                // Just the first difference is written out, in row order, and the rest are
                // counted. Both depths are printed even if one was not drawn; the figure got for
                // such a depth has no meaning.
                std::snprintf(line, sizeof(line),
                              "pixel %d,%d: 32-bit expected %08X got %08X; 64-bit expected "
                              "%016llX got %016llX\n",
                              x, y, unsigned(ref.At32(x, y)), unsigned(got32),
                              static_cast<unsigned long long>(ref.At64(x, y)),
                              static_cast<unsigned long long>(got64));
                out = line;
            }
        }
    }
    if (differing) out += std::to_string(differing) + " pixels differ\n";
    return out;
}

// Drops layers (non-folders and empty folders, top first) while the compositor still disagrees,
// so that a failure reports a small document.
void MinimiseDocument(CMangaEngine& doc, const CMangaDrawOption& option, const TDrawCall& call) {
    CMangaObjectList& list = *doc.GetLayers();
    bool dropped = true;
    // Passes repeat until one of them drops nothing. Dropping a layer can open the way for
    // another: a folder becomes a candidate once its last child is gone, and it may already have
    // been passed over in the current pass.
    while (dropped) {
        dropped = false;
        // Going from the top down, a removal at i shifts only layers that were already visited, so
        // the loop can go on with i - 1. One layer is kept in any case.
        for (int i = list.GetCount() - 1; i >= 0 && list.GetCount() > 1; --i) {
            const CMangaLayer& l = *list.GetItem(i);
            bool hasChildren = false;
            for (int j = 0; j < list.GetCount(); ++j)
                hasChildren = hasChildren || list.GetItem(j)->GetParentId() == l.GetId();
            // A folder that still has contents stays, since removing it would leave children
            // naming a folder that does not exist and turn the failure into another one. The
            // target stays because without it the option would name no layer.
            if (hasChildren || l.GetId() == option.targetLayerId) continue;
            // Try it on a copy: the layer list cannot take a layer back.
            auto trial = std::make_unique<CMangaEngine>();
            if (!trial->SetCanvasSize(doc.GetWidth(), doc.GetHeight())) return;
            for (int j = 0; j < list.GetCount(); ++j) {
                if (j == i) continue;
                CMangaLayer* copy = trial->GetLayers()->Append(nullptr);
                if (!copy || !copy->CopyFrom(*list.GetItem(j), trial.get())) return;
                // The skipped layer makes the indices of the two lists differ above i, so the
                // selection is set on the last layer of the copy and read at j from the original.
                trial->GetLayers()->SetSelected(trial->GetLayers()->GetCount() - 1,
                                                list.IsSelected(j));
            }
            trial->RebuildParentIndices();
            CMangaObjectList& tl = *trial->GetLayers();
            const int current = list.GetCurrent();
            // The active layer has to remain the same layer. With layer 1 left out, an active
            // index of 3 becomes 2 and an active index of 0 stays. If the active layer is itself
            // the one left out, the bottom layer takes its place.
            tl.SetCurrent(current > i ? current - 1 : current == i ? 0 : current);
            // When the copy agrees with the reference, the layer left out is needed to show the
            // difference, so the document keeps it.
            if (CompareDraw(*trial, option, call).empty()) continue;
            // The removal is repeated on the real document, and then the selection and the active
            // layer are taken over from the trial. They come last because removing a layer may
            // change both, and the document should match the list that was just seen to fail.
            list.RemoveAt(i);
            doc.RebuildParentIndices();
            for (int j = 0; j < list.GetCount(); ++j) list.SetSelected(j, tl.IsSelected(j));
            list.SetCurrent(tl.GetCurrent());
            dropped = true;
        }
    }
}

// One entry of a non-empty list, picked at random.
int PickOne(const std::vector<int>& from, std::mt19937& rng) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

// Whether the reference band shows anything besides the background.
bool RefShows(const TRefBand& ref, const CMangaDrawOption& option) {
    // Looks at the 32-bit pixels alone. A layer painting exactly the background colour counts as
    // showing nothing, and so does an empty band.
    for (uint32_t p : ref.pixels32)
        if (p != option.background) return true;
    return false;
}

bool BandShows(const CMangaEngine& doc, const CMangaDrawOption& option, int band, int xOffset,
               int width, int height) {
    return RefShows(RefCompose(doc, option, band, xOffset, width, height), option);
}

// The same for the first band of a full render.
bool FirstBandShows(const CMangaEngine& doc, const CMangaDrawOption& option) {
    return BandShows(doc, option, 0, 0, doc.GetWidth(), std::min(doc.GetHeight(), 128));
}

// A layer id worth drawing alone: a folder, or a top-level layer, neither of them clipping or
// masking (a lone group member has no base drawn in the call to clip to).
int PickTargetId(const CMangaEngine& doc, std::mt19937& rng) {
    const CMangaObjectList& list = *doc.GetLayers();
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CMangaLayer& l = *list.GetItem(i);
        if (l.GetClipping() || l.GetMasking()) continue;
        if (l.IsFolder() || l.GetParentId() == -1) ids.push_back(l.GetId());
    }
    // With no candidate the answer is -1, the value that leaves a call without a target, and the
    // whole document is drawn.
    if (ids.empty()) return -1;
    // Half the time a folder inside a folder, where the target leaves its folder's buffer.
    std::vector<int> nested;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CMangaLayer& l = *list.GetItem(i);
        if (l.IsFolder() && l.GetParentId() != -1 && !l.GetClipping() && !l.GetMasking())
            nested.push_back(l.GetId());
    }
    // The random bit is drawn only when there is a nested folder, so the number of draws depends
    // on the document. The run still repeats from its seed, because the document comes from the
    // same generator.
    if (!nested.empty() && (rng() & 1)) ids = nested;
    // Rather one that shows something: an empty or hidden target compares only the background.
    int id = -1;
    // The probe uses default options apart from the target. After six tries the last pick is
    // returned even if it shows nothing, so a caller cannot rely on a visible target; the share of
    // bands that show something is checked at the end of the family.
    for (int attempt = 0; attempt < 6; ++attempt) {
        id = PickOne(ids, rng);
        CMangaDrawOption probe;
        probe.targetLayerId = id;
        if (FirstBandShows(doc, probe)) return id;
    }
    return id;
}

// A group of random documents with something in common. The spec function runs before the document
// is made and the option function after it, since the latter picks ids from the finished list and
// may change the active layer. Such changes are made before either side draws, so both see the
// same document.
struct TFamily {
    const char* name;
    std::function<void(TRandomDocumentSpec&)> spec;
    std::function<void(CMangaDrawOption&, CMangaEngine&, std::mt19937&)> option;
};

std::vector<TFamily> Families() {
    const auto noOption = [](CMangaDrawOption&, CMangaEngine&, std::mt19937&) {};
    // Captured by value in the functions below, which are called after this function has returned.
    const auto coin = [](std::mt19937& rng) { return (rng() & 1) != 0; };
    return {
        {"normal layers", [](TRandomDocumentSpec& s) { s.folderChance = 0; }, noOption},
        {"normal layers in blend modes",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 0;
             s.blendModes = true;
         },
         noOption},
        {"normal, pass-through, hidden and translucent folders",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 45;
             s.hiddenChance = 20;
             s.translucentChance = 50;
             s.blendModes = true;
         },
         noOption},
        {"clipping groups with hidden members and bases",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 20;
             s.clipChance = 45;
             s.hiddenChance = 25;
             s.blendModes = true;  // clipping layers then blend keeping the base's alpha
         },
         noOption},
        {"masking layers of both types",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 20;
             s.clipChance = 20;
             s.maskingChance = 40;
             s.hiddenChance = 15;
         },
         noOption},
        {"masks on layers and folders",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 40;
             s.throughChance = 60;
             s.layerMaskChance = 50;
             s.clipChance = 15;
         },
         noOption},
        {"1-bit layers", [](TRandomDocumentSpec& s) { s.kinds = 1u << kLayer1bpp; }, noOption},
        {"8-bit layers", [](TRandomDocumentSpec& s) { s.kinds = 1u << kLayer8bpp; }, noOption},
        {"32-bit layers", [](TRandomDocumentSpec& s) { s.kinds = 1u << kLayer32bpp; }, noOption},
        {"64-bit layers", [](TRandomDocumentSpec& s) { s.kinds = 1u << kLayer64bpp; }, noOption},
        {"halftoned 8-bit layers",
         [](TRandomDocumentSpec& s) {
             // The kinds are a set of bits, one for each layer kind. Plain assignment narrows the
             // choice to the kinds named, while the families that use |= add a kind to the default
             // set.
             s.kinds = 1u << kLayer8bpp;
             s.halftoneChance = 60;
         },
         [coin](CMangaDrawOption& o, CMangaEngine&, std::mt19937& rng) {
             o.ignoreHalftone = coin(rng);
         }},
        {"drafts",
         [](TRandomDocumentSpec& s) {
             s.draftChance = 35;
             s.folderChance = 30;
         },
         [coin](CMangaDrawOption& o, CMangaEngine&, std::mt19937& rng) {
             o.drawDraft = coin(rng);
         }},
        {"a target layer",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 45;
             s.clipChance = 20;
             s.layerMaskChance = 30;
             s.draftChance = 15;
         },
         [coin](CMangaDrawOption& o, CMangaEngine& doc, std::mt19937& rng) {
             // The target is picked first because picking uses options of its own; the flags set
             // afterwards can still leave the chosen target showing nothing.
             o.targetLayerId = PickTargetId(doc, rng);
             o.rasterOnly = coin(rng);
             if (coin(rng)) o.background = 0;
             // The target as the active layer: rasterOnly then leaves out some masks.
             CMangaObjectList& list = *doc.GetLayers();
             // The target is an id while the active layer is an index, so the list is searched for
             // the match.
             if (coin(rng))
                 for (int i = 0; i < list.GetCount(); ++i)
                     if (list.GetItem(i)->GetId() == o.targetLayerId) list.SetCurrent(i);
         }},
        {"a target folder among masked pass-through folders, raster only",
         [](TRandomDocumentSpec& s) {
             s.kinds |= 1u << kLayerPen;  // left out of raster-only renders
             s.minLayers = 6;
             s.folderChance = 60;
             s.throughChance = 60;
             s.layerMaskChance = 50;
             s.draftChance = 25;
         },
         [coin](CMangaDrawOption& o, CMangaEngine& doc, std::mt19937& rng) {
             o.targetLayerId = PickTargetId(doc, rng);
             o.rasterOnly = true;
             // The active layer decides which masks raster-only renders leave out.
             CMangaObjectList& list = *doc.GetLayers();
             std::vector<int> folders;
             for (int i = 0; i < list.GetCount(); ++i)
                 if (list.GetItem(i)->IsFolder()) folders.push_back(i);
             // Any folder may become active here, be it the target, one inside it or one unrelated
             // to it. Masks that ought to stay are thereby tested along with those that are left
             // out.
             if (!folders.empty() && coin(rng)) list.SetCurrent(PickOne(folders, rng));
         }},
        {"activeOnly",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 30;
             s.clipChance = 30;
             s.maskingChance = 15;
         },
         [](CMangaDrawOption& o, CMangaEngine& doc, std::mt19937& rng) {
             o.activeOnly = true;
             // A folder or a layer in a hidden folder as the active layer would show nothing.
             CMangaObjectList& list = *doc.GetLayers();
             std::vector<int> raster;
             for (int i = 0; i < list.GetCount(); ++i) {
                 // Starts false for a folder and then climbs from the layer through its parents,
                 // stopping at the first hidden one. A visible layer two folders deep is kept only
                 // if both folders are visible too.
                 bool shown = !list.GetItem(i)->IsFolder();
                 for (int k = i; shown && k >= 0; k = list.GetItem(k)->GetParentIndex())
                     shown = list.GetItem(k)->GetVisible() != 0;
                 if (shown) raster.push_back(i);
             }
             // Rather one that shows something in the first band.
             for (int attempt = 0; attempt < 6 && !raster.empty(); ++attempt) {
                 // The probe is made with o itself, so activeOnly has to be set before this loop.
                 // If six picks show nothing, the last one stays active.
                 list.SetCurrent(PickOne(raster, rng));
                 if (FirstBandShows(doc, o)) break;
             }
         }},
        {"selectedOnly",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 35;
             s.clipChance = 20;
             s.selectedChance = 55;
         },
         [](CMangaDrawOption& o, CMangaEngine&, std::mt19937&) { o.selectedOnly = true; }},
        {"everything at once",
         [](TRandomDocumentSpec& s) {
             s.folderChance = 35;
             s.clipChance = 25;
             s.maskingChance = 15;
             s.layerMaskChance = 25;
             s.draftChance = 10;
             s.halftoneChance = 30;
             s.hiddenChance = 15;
             s.blendModes = true;
             s.overlayImages = 2;
             s.kinds |= 1u << kLayerPen;
         },
         [coin](CMangaDrawOption& o, CMangaEngine&, std::mt19937& rng) {
             o.drawDraft = coin(rng);
             o.ignoreHalftone = coin(rng);
             o.selectedOnly = (rng() % 4) == 0;
         }},
        {"monochrome and black ink",
         [](TRandomDocumentSpec& s) { s.kinds = (1u << kLayer1bpp) | (1u << kLayer8bpp); },
         [coin](CMangaDrawOption& o, CMangaEngine&, std::mt19937& rng) {
             // Two independent coins, so the four combinations of the flags all occur, plain
             // drawing among them.
             o.monochrome = coin(rng);
             o.blackInk = coin(rng);
         }},
    };
}

// Band heights of the full renders (128), the merged-row caches (64, 1) and tile-wide targets
// shifted by whole and partial tiles, so bands and offsets cross tile edges.
TDrawCall PickCall(const CMangaEngine& doc, std::mt19937& rng) {
    // Picks the rectangle, slot and depths for one draw. The document has to be at least one pixel
    // in each direction, since the ranges below are built from its width and height.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TDrawCall call;
    static const int kHeights[] = {128, 128, 128, 64, 1};
    call.height = kHeights[pick(0, 4)];
    // Rounds up so that a partly filled last band can be picked. A document of 300 rows at height
    // 128 gives (300 + 127) / 128 = 3 bands, and the last one holds 44 document rows with the
    // remainder below the edge.
    const int bands = (doc.GetHeight() + call.height - 1) / call.height;
    call.band = pick(0, bands - 1);
    switch (pick(0, 2)) {
        case 0:
            call.width = doc.GetWidth();
            break;
        case 1:
            call.width = 128;
            // Whole tiles: a document 300 wide gives (300 - 1) / 128 = 2, so the offsets are 0,
            // -128 and -256, and the last of them still shows columns 256 to 299.
            call.xOffset = -128 * pick(0, (doc.GetWidth() - 1) / 128);
            break;
        default:
            call.width = pick(1, 300);
            // A negative offset starts the band inside the document at an arbitrary column. A
            // positive one leaves up to 60 band columns to the left of the document. Together with
            // the free width, the band may also end before or beyond the right edge.
            call.xOffset = pick(-200, 60);
            break;
    }
    static const int kSlots[] = {-1, 0, 7, 15};
    call.slot = kSlots[pick(0, 3)];
    // Values 0 and 3 ask for both depths, 1 for the 64-bit target alone and 2 for the 32-bit one
    // alone, so a call without any target cannot come up.
    const int which = pick(0, 3);
    call.with32 = which != 1;
    call.with64 = which != 2;
    return call;
}

// With two calls per seed this makes up to 40 calls for each family, which is the number the check
// on visible bands works with.
constexpr int kSeedsPerFamily = 20;

TEST(CompositorAgainstReference, RandomDocuments) {
    for (const TFamily& family : Families()) {
        int calls = 0, showing = 0;
        for (uint32_t seed = 1; seed <= kSeedsPerFamily; ++seed) {
            // The one generator feeds the document, then the options, then the calls. An added or
            // removed random draw anywhere along that path changes what a given seed stands for
            // from there on.
            std::mt19937 rng(seed);
            TRandomDocumentSpec spec;
            family.spec(spec);
            auto doc = MakeRandomDocument(rng, spec);
            ASSERT_TRUE(doc);
            CMangaDrawOption option;
            family.option(option, *doc, rng);
            // Two calls on the same slot: the second must not see what the first left behind.
            for (int k = 0; k < 2; ++k) {
                const TDrawCall call = PickCall(*doc, rng);
                ++calls;
                // Calls whose band shows something besides the background are counted: a
                // family where most bands were plain background would compare little.
                const TRefBand ref =
                    RefCompose(*doc, option, call.band, call.xOffset, call.width, call.height);
                showing += RefShows(ref, option);
                std::string diff = CompareDraw(*doc, option, call, &ref);
                if (diff.empty()) continue;
                // This changes the document, so the band composed earlier no longer belongs to it.
                // The comparison is therefore repeated without that band, and the break below
                // skips the second call, which would run on a reduced document.
                MinimiseDocument(*doc, option, call);
                diff = CompareDraw(*doc, option, call);
                ADD_FAILURE() << family.name << ", seed " << seed << ", call " << k << ": band "
                              << call.band << " x " << call.height << ", width " << call.width
                              << ", xOffset " << call.xOffset << ", slot " << call.slot
                              << (call.with32 ? " 32" : "") << (call.with64 ? " 64" : "")
                              << ", target " << option.targetLayerId
                              << (option.rasterOnly ? " rasterOnly" : "") << "\n"
                              << diff << DescribeDocument(*doc);
                break;
            }
        }
        // At least a quarter of the calls have to show something: of 40 calls, 10 pass (10 * 4 =
        // 40) and 9 do not. This keeps a family from passing on empty bands after a change to the
        // generator or to its settings.
        EXPECT_GE(showing * 4, calls)
            << family.name << ": too few bands show anything, " << showing << " of " << calls;
    }
}

// The hand-made documents through the compositor too.
TEST(CompositorAgainstReference, HandCases) {
    for (const THandCase& c : HandCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMangaEngine> doc = c.build();
        CMangaDrawOption option;
        c.setOption(option);
        TDrawCall call;
        call.width = doc->GetWidth();
        call.height = doc->GetHeight();
        // Compares the whole document at both depths, with the defaults of band 0, offset 0 and
        // slot -1. That also catches differences at pixels the probes do not look at.
        EXPECT_EQ(CompareDraw(*doc, option, call), "");
    }
}

// Trees as a damaged file may leave them: the compositor ends, agrees with the reference, and a
// layer whose folder is missing is drawn as a top-level one while layers under a cycle of
// folders are not drawn.
TEST(CompositorAgainstReference, CorruptTreesEndAndAgree) {
    struct TCorrupt {
        const char* name;
        int folderParent;  // of the folder holding the blue layer (id 2)
        int otherParent;   // of the second folder (id 3)
        bool through;
        bool clipping;
    };
    const TCorrupt cases[] = {
        {"a folder that is its own parent", 2, -1, false, false},
        {"two folders naming each other", 3, 2, false, false},
        {"two pass-through folders naming each other", 3, 2, true, false},
        {"a clipping folder that is its own parent", 2, -1, false, true},
    };
    for (const TCorrupt& c : cases) {
        SCOPED_TRACE(c.name);
        CDocBuilder b(8, 2);
        // Blue fills columns 0 to 4 under the damaged folder, and the red layer below fills
        // columns 5 to 7. One band thus shows both outcomes side by side: what hangs under a cycle
        // and what names an unknown folder.
        b.AddRect32(1, kBlue, 0, 0, 5, 2, 2);
        CMangaLayer& folder = b.Add(kLayerFolder, 2, c.folderParent);
        CMangaLayer& other = b.Add(kLayerFolder, 3, c.otherParent);
        b.AddRect32(4, kRed, 5, 0, 3, 2, 99);  // its folder does not exist
        if (c.through) {
            folder.SetBlendMode(0);
            other.SetBlendMode(0);
        }
        folder.SetClipping(c.clipping);
        auto doc = b.Finish();
        // Draws the whole document, then the folder caught in the cycle, then the red layer alone.
        // The target takes another way into the tree, so a walk that ends for the full draw has to
        // end for these as well.
        for (int target : {-1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << "target " << target);
            CMangaDrawOption option;
            option.targetLayerId = target;
            TDrawCall call;
            call.width = 8;
            call.height = 2;
            EXPECT_EQ(CompareDraw(*doc, option, call), "");
            const TRefBand ref = RefCompose(*doc, option, 0, 0, 8, 2);
            EXPECT_EQ(ref.At32(0, 0), kWhite);
            // Red shows in the full draw and as its own target. With folder 2 as the target it
            // stays out, since it does not belong to that folder, and the folder itself
            // contributes nothing, so the background is left.
            EXPECT_EQ(ref.At32(5, 1), target == 2 ? kWhite : kRed);
        }
    }
}

}  // namespace compositor_reference_test
}  // namespace neet
