// Layer setters and queries: values out of range refused, the edit target and its geometry, the
// halftone setting, change stamps, content and the colour picker.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/raster/halftone.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_test_util.h"
#include "tests/engine/layer/pen_content_fake.h"

namespace neet {
namespace layer_props_test {

// Each test builds fresh CMangaLayer objects, calls their setters and reads the result back
// through the getters, so no state passes from one test to the next. Refused calls are followed by
// a read of the field, which must hold what the last accepted call left there. Tests that depend
// on image or mask size call Init before AddMask and SetOffset. Those where the kind alone matters
// call SetKind on a bare layer. The sampling tests write single pixels into the image of one depth
// and compare the ARGB value that SampleColor returns.
TEST(LayerProps, OutOfRangeValuesAreRefusedAndKeepTheField) {
    CMangaLayer layer;
    // 200 is neither the default 255 nor an end of the range, so a refused call that clamped or
    // reset the value would show in the read below.
    ASSERT_TRUE(layer.SetAlpha(200));
    for (int a : {-1, 256, 1000, INT32_MIN}) EXPECT_FALSE(layer.SetAlpha(a)) << a;
    EXPECT_EQ(layer.GetAlpha(), 200);
    EXPECT_TRUE(layer.SetAlpha(0));
    EXPECT_TRUE(layer.SetAlpha(255));

    // 24 is the highest mode taken and 25 the first one refused, which fixes the range at 0 to 24.
    ASSERT_TRUE(layer.SetBlendMode(24));
    ASSERT_TRUE(layer.SetBlendMode(0));
    for (int m : {-1, 25, 99}) EXPECT_FALSE(layer.SetBlendMode(m)) << m;
    EXPECT_EQ(layer.GetBlendMode(), 0);

    // 0 and 11 lie just outside the valid kinds. The layer has had no accepted SetKind yet, so it
    // must still report the default kind.
    for (int k : {0, 11, -4}) EXPECT_FALSE(layer.SetKind(k)) << k;
    EXPECT_EQ(layer.GetKind(), kLayer32bpp);
    EXPECT_TRUE(layer.SetKind(kLayerPen));
    EXPECT_TRUE(layer.SetKind(kLayer1bpp));

    // Frame numbers start at 1, which is also the default, so 0 is refused like a negative number.
    EXPECT_FALSE(layer.SetFrameNumber(0));
    EXPECT_FALSE(layer.SetFrameNumber(-1));
    EXPECT_EQ(layer.GetFrameNumber(), 1);
    EXPECT_TRUE(layer.SetFrameNumber(3));

    // Type 1 is the stencil type. The two queries exclude each other here: a stencil layer does
    // not also answer as a mask layer.
    EXPECT_FALSE(layer.SetMaskingType(2));
    EXPECT_FALSE(layer.SetMaskingType(-1));
    EXPECT_TRUE(layer.SetMaskingType(1));
    EXPECT_TRUE(layer.IsStencilType());
    EXPECT_FALSE(layer.IsMaskType());
}

TEST(LayerProps, SetPropRefusesABlockWithABadKindOrMode) {
    CMangaLayer layer;
    CMangaLayerProp p;
    p.name = L"From file";
    // The mode is still the valid default of 1, so this first refusal comes from the kind alone.
    // The second block has a good kind and a bad mode.
    p.kind = 42;
    EXPECT_FALSE(layer.SetProp(p));
    p.kind = kLayer8bpp;
    p.mode = 77;
    EXPECT_FALSE(layer.SetProp(p));
    // A block is refused as a whole: the name was fine both times, yet none of it reached the
    // layer.
    EXPECT_TRUE(layer.GetName().empty());
    p.mode = 3;
    p.editTarget = 1;  // no mask to edit
    // A bad edit target does not refuse the block as a bad kind or mode does. The block goes in
    // and the target falls back to 0, the layer's own pixels.
    EXPECT_TRUE(layer.SetProp(p));
    EXPECT_EQ(layer.GetName(), L"From file");
    EXPECT_EQ(layer.GetKind(), kLayer8bpp);
    EXPECT_EQ(layer.GetEditTarget(), 0);
}

TEST(LayerProps, FlagSettersStoreOneOrZero) {
    CMangaLayer layer;
    layer.SetVisible(0);
    // Any nonzero value is stored as 1, so code that compares a flag with 1 keeps working.
    layer.SetLocked(7);
    EXPECT_EQ(layer.GetVisible(), 0);
    EXPECT_EQ(layer.GetLocked(), 1);
    EXPECT_TRUE(layer.IsHiddenOrLocked());
    layer.SetVisible(1);
    // Visible again but still locked: either condition is enough for a true answer.
    EXPECT_TRUE(layer.IsHiddenOrLocked());
    layer.SetLocked(0);
    EXPECT_FALSE(layer.IsHiddenOrLocked());
    // One call sets both the current offset and the start offset, so the two agree until something
    // else moves the current one.
    layer.SetMoveOffset(1.5, -2.0);
    EXPECT_EQ(layer.GetProp().moveX, 1.5);
    EXPECT_EQ(layer.GetProp().moveStartX, 1.5);
    EXPECT_EQ(layer.GetProp().moveStartY, -2.0);
}

TEST(LayerProps, ClipBaseAndClippingOrMasking) {
    CMangaLayer layer;
    EXPECT_TRUE(layer.IsClipBase());
    layer.SetClipping(1);
    EXPECT_TRUE(layer.IsClippingOrMasking());
    EXPECT_FALSE(layer.IsClipBase());
    // Nothing has cleared the clipping flag, yet a folder in mode 0 answers as a clip base. The
    // kind and mode outweigh the flag here.
    layer.SetKind(kLayerFolder);
    layer.SetBlendMode(0);
    EXPECT_TRUE(layer.IsClipBase());
    // Clipping goes off first, so the true answer below can come only from the masking flag.
    layer.SetClipping(0);
    layer.SetMasking(1);
    EXPECT_TRUE(layer.IsClippingOrMasking());
}

TEST(LayerProps, EditTargetNeedsAnEnabledMask) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    // Without a mask the request is dropped and the target stays 0, so later calls never find a
    // target of 1 with nothing behind it.
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    ASSERT_NE(layer.AddMask(100, 100, 0), nullptr);
    // Having a mask does not make other numbers valid: 5 leaves the target at 0.
    layer.SetEditTarget(5);
    EXPECT_EQ(layer.GetEditTarget(), 0);
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetEditTarget(), 1);
}

TEST(LayerProps, TargetsOfLinkedAndUnlinkedMasks) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    // Both flags start as the opposite of the expected answer, so GetTargets must write the two of
    // them to pass.
    bool pixels = false, mask = true;
    layer.GetTargets(pixels, mask);
    EXPECT_TRUE(pixels);
    EXPECT_FALSE(mask);
    ASSERT_NE(layer.AddMask(100, 100, 0), nullptr);
    for (int target : {0, 1}) {
        layer.SetEditTarget(target);
        // A linked mask goes along with the pixels whichever of the two is being edited. Unlinked,
        // only the edited one is a target.
        layer.SetMaskLink(1);
        layer.GetTargets(pixels, mask);
        EXPECT_TRUE(pixels && mask) << target;
        layer.SetMaskLink(0);
        layer.GetTargets(pixels, mask);
        EXPECT_EQ(pixels, target == 0);
        EXPECT_EQ(mask, target == 1);
    }
}

TEST(LayerProps, TargetGeometryFollowsTheActiveMask) {
    auto doc = MakeTestDocument(400, 300);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 512, 300, doc.get()));
    layer.SetOffset(-128, 0);
    // The mask differs from the layer in width, height and both offsets, so a getter that read the
    // wrong one of the two would be caught.
    CMangaLayerMask* mask = layer.AddMask(640, 384, 0);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(-256, -128);
    EXPECT_EQ(layer.GetTargetWidth(), 512);
    EXPECT_EQ(layer.GetTargetOffsetX(), -128);
    // From here the same getters answer for the mask, without any change to the layer's own image
    // or offset.
    layer.SetEditTarget(1);
    EXPECT_EQ(layer.GetTargetWidth(), 640);
    EXPECT_EQ(layer.GetTargetHeight(), 384);
    EXPECT_EQ(layer.GetTargetOffsetX(), -256);
    EXPECT_EQ(layer.GetTargetOffsetY(), -128);

    // A folder has no image of its own, so its target size comes from the document.
    CMangaLayer folder;
    ASSERT_TRUE(folder.Init(kLayerFolder, 400, 300, doc.get()));
    EXPECT_EQ(folder.GetTargetWidth(), 400);
    EXPECT_EQ(folder.GetTargetHeight(), 300);
    // With neither a document nor a sized image the width is 1, not 0, so callers that divide by
    // it or loop over it still get a usable number.
    CMangaLayer orphanPen;
    orphanPen.SetKind(kLayerPen);
    EXPECT_EQ(orphanPen.GetTargetWidth(), 1);
}

TEST(LayerProps, RasterAndVectorTargets) {
    struct Case {
        int32_t kind;
        bool raster, vector;
    };
    const Case cases[] = {{kLayer1bpp, true, false},   {kLayer16bpp, true, false},
                          {kLayer64bpp, true, false},  {kLayerFolder, false, false},
                          {kLayerVector, false, true}, {kLayerText, false, false},
                          {kLayerPen, false, false}};
    for (const Case& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 64, 64, nullptr));
        EXPECT_EQ(layer.IsRasterTarget(), c.raster) << c.kind;
        EXPECT_EQ(layer.IsVectorTarget(), c.vector) << c.kind;
        // The last argument of 1 makes the new mask the edit target at once. A mask is raster
        // data, so even a folder or a vector layer becomes a raster target and stops being a
        // vector one.
        ASSERT_NE(layer.AddMask(64, 64, 1), nullptr);
        EXPECT_TRUE(layer.IsRasterTarget()) << c.kind;
        EXPECT_FALSE(layer.IsVectorTarget()) << c.kind;
    }
}

TEST(LayerProps, Halftone) {
    auto doc = MakeTestDocument(300, 200);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 300, 200, doc.get()));
    // The line count has a floor of 5, so 3 is taken and stored as 5 rather than refused.
    EXPECT_TRUE(layer.SetHalftone(1, 3, true));
    EXPECT_EQ(layer.GetHalftoneLine(), 5);
    EXPECT_EQ(layer.GetHalftoneType(), 1);
    EXPECT_TRUE(layer.GetHalftoneScreen().IsBuilt());
    EXPECT_EQ(layer.GetImage1().width, 300);  // the preview takes the 8-bit image's size
    EXPECT_EQ(layer.GetImage1().height, 200);
    EXPECT_TRUE(layer.SetHalftone(2, 5, false));
    EXPECT_EQ(layer.GetHalftoneLine(), 5);
    // Type 0 switches the halftone off and drops the built screen, but the line count of 60 is
    // still stored.
    EXPECT_TRUE(layer.SetHalftone(0, 60, false));
    EXPECT_FALSE(layer.GetHalftoneScreen().IsBuilt());
    // Types run from 0 to 3. Unlike a low line count, a type outside that range refuses the call.
    EXPECT_FALSE(layer.SetHalftone(4, 60, true));
    EXPECT_FALSE(layer.SetHalftone(-1, 60, true));
    EXPECT_EQ(layer.GetHalftoneType(), 0);
    EXPECT_EQ(layer.GetHalftoneLine(), 60);

    // A 32-bit layer takes no halftone, and the refusal comes before the 1-bit preview image is
    // sized, so no tables are spent on it.
    CMangaLayer colour;
    ASSERT_TRUE(colour.Init(kLayer32bpp, 300, 200, doc.get()));
    EXPECT_FALSE(colour.SetHalftone(1, 60, true));
    EXPECT_EQ(colour.GetHalftoneType(), 0);
    EXPECT_FALSE(colour.IsDepthPrepared(1));
}

TEST(LayerProps, RefreshHalftoneRaisesTheLineCount) {
    auto doc = MakeTestDocument(100, 100);
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer8bpp, 100, 100, doc.get()));
    CMangaLayerProp p = layer.GetProp();
    p.halftoneType = 3;
    p.halftoneLine = -7;  // as read from a damaged file
    // SetProp lets the bad line count through, so RefreshHalftone has to follow it. That call
    // raises -7 to 5, builds the screen and sizes the 1-bit preview.
    ASSERT_TRUE(layer.SetProp(p));
    layer.RefreshHalftone();
    EXPECT_EQ(layer.GetHalftoneLine(), 5);
    EXPECT_TRUE(layer.GetHalftoneScreen().IsBuilt());
    EXPECT_EQ(layer.GetImage1().width, 100);
}

TEST(LayerProps, ChangeStampOfTheKindsImage) {
    struct Case {
        int32_t kind;
        bool stamped;
    };
    const Case cases[] = {{kLayer1bpp, true},  {kLayer8bpp, true},    {kLayer16bpp, true},
                          {kLayer32bpp, true}, {kLayer64bpp, true},   {kLayerText, true},
                          {kLayerPen, true},   {kLayerVector, false}, {kLayerFolder, false}};
    for (const Case& c : cases) {
        CMangaLayer layer;
        ASSERT_TRUE(layer.Init(c.kind, 200, 200, nullptr));
        // The stamp goes to the image that belongs to the kind. Vector and folder layers have none
        // that counts, so they read back 0 instead of 41.
        layer.SetChangeStamp(41);
        EXPECT_EQ(layer.GetChangeStamp(), c.stamped ? 41u : 0u) << c.kind;
    }
    // A vector layer's image may hold tiles; its stamp stays 0.
    CMangaLayer vec;
    ASSERT_TRUE(vec.Init(kLayerVector, 200, 200, nullptr));
    vec.GetImage32().SetPixel(1, 1, 0xFFFFFFFFu);
    // This proves that the pixel write was counted, so the 0 below comes from the kind and not
    // from an untouched image.
    EXPECT_GT(vec.GetImage32().MaxCounter(), 0u);
    EXPECT_EQ(vec.GetChangeStamp(), 0u);
}

TEST(LayerProps, HasContent) {
    CMangaLayer text;
    ASSERT_TRUE(text.Init(kLayerText, 100, 100, nullptr));
    text.GetImage32().SetPixel(1, 1, 0xFF000000u);
    // The pixels of a text layer do not count as content, while a pen layer with the same pixel
    // and no strokes does have content.
    EXPECT_FALSE(text.HasContent());

    CMangaLayer pen;
    ASSERT_TRUE(pen.Init(kLayerPen, 100, 100, nullptr));
    EXPECT_FALSE(pen.HasContent());
    pen.GetImage32().SetPixel(1, 1, 0xFF000000u);
    EXPECT_TRUE(pen.HasContent());

    CMangaLayer grey;
    ASSERT_TRUE(grey.Init(kLayer8bpp, 100, 100, nullptr));
    EXPECT_FALSE(grey.HasContent());
    grey.GetImage8().SetTileValue(0, 0, 3);  // a fill alone is content
    EXPECT_TRUE(grey.HasContent());
}

TEST(LayerProps, PenWorkAndSelectedPointShapes) {
    CMangaLayer pen;
    pen.SetKind(kLayerPen);
    EXPECT_FALSE(pen.HasPendingPenWork());
    // The fake sets the stroke count to 2 and, through its last argument, the pending work that
    // the query looks for.
    CFakePenContent::Set(pen.GetPen(), 2, true);
    EXPECT_TRUE(pen.HasPendingPenWork());

    CMangaLayer vec;
    vec.SetKind(kLayerVector);
    // Object 0 is a rectangle and object 1 a polygon with no points yet.
    vec.GetVectorList().AddObject(nullptr)->SetRect(0, 0, 4, 4);
    vec.GetVectorList().AddObject(nullptr)->SetPolygon({}, false, 1);
    // ClearSelection leaves the listed indices selected and drops the others, so here the
    // rectangle alone is selected.
    vec.GetVectorList().ClearSelection({0});
    EXPECT_FALSE(vec.HasSelectedPointShape());
    vec.GetVectorList().ClearSelection({0, 1});
    // The polygon counts by its shape type, even with an empty point list.
    EXPECT_TRUE(vec.HasSelectedPointShape());
    // The selection is untouched, but a locked layer reports no selected point shape.
    vec.SetLocked(1);
    EXPECT_FALSE(vec.HasSelectedPointShape());
}

TEST(LayerProps, SampleColorOfEmptyLayers) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    // The odd start value shows that the colour is written even when the call returns false.
    uint32_t c = 1;
    EXPECT_FALSE(layer.SampleColor(5, 5, c, 0, false));
    EXPECT_EQ(c, 0xFFFFFFFFu);
    // The last argument asks for the layer's own alpha. An empty place is then a valid answer,
    // transparent 0, where the call above gave white and false.
    EXPECT_TRUE(layer.SampleColor(5, 5, c, 0, true));
    EXPECT_EQ(c, 0u);
}

TEST(LayerProps, SampleColorPerKind) {
    CMangaLayer grey;
    ASSERT_TRUE(grey.Init(kLayer8bpp, 100, 100, nullptr));
    grey.GetImage8().SetPixel(10, 10, 200);
    uint32_t c = 0;
    EXPECT_TRUE(grey.SampleColor(10, 10, c, 0, true));
    EXPECT_EQ(c, 0x00373737u);  // 255 - 200, alpha left 0
    EXPECT_TRUE(grey.SampleColor(10, 10, c, 0, false));
    EXPECT_EQ(c, 0xFF373737u);

    CMangaLayer bits;
    ASSERT_TRUE(bits.Init(kLayer1bpp, 100, 100, nullptr));
    bits.GetImage1().SetPixel(10, 10, 1);
    // Without alpha, a set bit reads as black and a clear one as white. Both calls return true,
    // unlike the empty 32-bit layer.
    EXPECT_TRUE(bits.SampleColor(10, 10, c, 0, false));
    EXPECT_EQ(c, 0xFF000000u);
    EXPECT_TRUE(bits.SampleColor(20, 20, c, 0, false));
    EXPECT_EQ(c, 0xFFFFFFFFu);
    // A 3 x 3 square with five set pixels of nine counts as set; with four it does not.
    for (int i = 0; i < 4; ++i) bits.GetImage1().SetPixel(30 + i % 3, 30 + i / 3, 1);
    // The loop set (30,30), (31,30), (32,30) and (30,31), so the centre itself is still clear.
    // Setting it below makes five of nine, the first count above half.
    EXPECT_TRUE(bits.SampleColor(31, 31, c, 1, true));
    EXPECT_EQ(c, 0u);
    bits.GetImage1().SetPixel(31, 31, 1);
    EXPECT_TRUE(bits.SampleColor(31, 31, c, 1, true));
    EXPECT_EQ(c, 0xFF000000u);

    CMangaLayer colour;
    ASSERT_TRUE(colour.Init(kLayer32bpp, 300, 100, nullptr));
    // The image starts 128 pixels left of the document, so document x 10 is image column 10 + 128
    // = 138.
    colour.SetOffset(-128, 0);
    colour.GetImage32().SetPixel(138, 10, 0x80FF0000u);  // document (10, 10)
    EXPECT_TRUE(colour.SampleColor(10, 10, c, 0, true));
    EXPECT_EQ(c, 0x80FF0000u);
    EXPECT_TRUE(colour.SampleColor(10, 10, c, 0, false));
    // Dropping the alpha makes the colour opaque without mixing in white. Half-covered red stays
    // 0xFFFF0000 and does not turn pink.
    EXPECT_EQ(c, 0xFFFF0000u);
    // Radius 1: one red pixel of nine, alpha averaged plainly, colour weighted by alpha.
    EXPECT_TRUE(colour.SampleColor(10, 10, c, 1, true));
    // The alpha is 128 / 9 = 14, or 0x0E. The eight empty pixels have no weight in the colour, so
    // red stays at 255.
    EXPECT_EQ(c, 0x0EFF0000u);

    CMangaLayer deep;
    ASSERT_TRUE(deep.Init(kLayer64bpp, 100, 100, nullptr));
    deep.GetImage64().SetPixel(3, 3, 0xFFFF123456789ABCull);
    EXPECT_TRUE(deep.SampleColor(3, 3, c, 0, true));
    // Each 16-bit channel gives its high byte: FFFF, 1234, 5678 and 9ABC become FF, 12, 56 and 9A.
    EXPECT_EQ(c, 0xFF12569Au);
}

TEST(LayerProps, SampleColorAtAbsurdPlacesAndRadii) {
    CMangaLayer layer;
    ASSERT_TRUE(layer.Init(kLayer32bpp, 100, 100, nullptr));
    layer.GetImage32().SetPixel(0, 0, 0xFF00FF00u);
    layer.SetOffset(INT32_MIN, INT32_MAX);
    uint32_t c = 0;
    // INT32_MAX minus an offset of INT32_MIN is 4294967295, which needs more than 32 bits. Even a
    // radius of 2147483647 around that point falls short of the image.
    EXPECT_FALSE(layer.SampleColor(INT32_MAX, INT32_MIN, c, INT32_MAX, false));
    // A negative radius samples the one pixel.
    EXPECT_TRUE(layer.SampleColor(INT32_MIN, INT32_MAX, c, INT32_MIN, true));
    EXPECT_EQ(c, 0xFF00FF00u);
    EXPECT_TRUE(layer.SampleColor(INT32_MIN, INT32_MAX, c, -5, true));
    EXPECT_EQ(c, 0xFF00FF00u);
}

}  // namespace layer_props_test
}  // namespace neet
