// Converting classic brushes to the unified kind, kind by kind, and growing MDP tips by layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/system/resource_folders.h"
#include "brush/model/brush_info.h"
#include "brush/model/mdp_brush_loaders.h"

using namespace neet;

namespace brush_convert_test {

// A fake MDP reader: "three.mdp" has three layers, "many.mdp" a thousand, everything else fails.
int CountFakeLayers(const std::wstring& path) {
    // The length is checked first because size() - 9 would wrap around on a shorter path and
    // compare would throw. Only the end of the path counts, so a folder in front does no harm.
    if (path.size() >= 9 && path.compare(path.size() - 9, 9, L"three.mdp") == 0) return 3;
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, L"many.mdp") == 0) return 1000;
    return -1;
}

// Swaps the installed MDP loaders for the fake one, so layer counts come from the file name and no
// file is read. The loaders are shared state, hence the restore in TearDown.
class BrushConvert : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetMdpBrushLoaders();
        TMdpBrushLoaders fake;
        fake.countLayers = CountFakeLayers;
        SetMdpBrushLoaders(fake);
    }
    void TearDown() override { SetMdpBrushLoaders(saved); }

    // The kind is set on top of the defaults, and EnsureTips comes last so that tests can write to
    // GetTip(0) straight away.
    static CBrushInfo Make(int32_t kind) {
        CBrushInfo brush;
        brush.SetDefault();
        if (kind == kBrushLiquify)
            brush.SetTypeLiquify();  // not among SetType's kinds
        else
            brush.SetType(kind);
        brush.GetParam(0).EnsureTips(0);
        return brush;
    }

    TMdpBrushLoaders saved;
};

// The opacity moves from the brush to the tip as a percentage, 0.2 becoming 20. Brush and set
// opacity must then be 1, or the stroke would be thinned twice.
TEST_F(BrushConvert, AirKeepsItsOpacityInTheTipWithASoftEdge) {
    CBrushInfo brush = Make(kBrushAir);
    brush.alpha = 0.2;
    ASSERT_TRUE(brush.ConvertForMenu());
    const CBrushParam& set = brush.GetParam(0);
    EXPECT_EQ(brush.kind, kBrushUnified);
    EXPECT_DOUBLE_EQ(brush.alpha, 1.0);
    EXPECT_DOUBLE_EQ(set.uOpacity, 1.0);
    EXPECT_EQ(set.GetTip(0).uOpacity, 20);
    EXPECT_EQ(set.GetTip(0).uSoftEdge, 1);
    EXPECT_EQ(set.uPrioritizeAA, 0);
    EXPECT_EQ(brush.property.uDest, 0);
    // Half of the classic interval of 0.15, because a normal unified set doubles its interval
    // again in GetBaseInterval.
    EXPECT_DOUBLE_EQ(set.uInterval, 0.15 * 0.5);
}

// Each block takes one kind through ConvertForMenu and checks the fields that carry its character
// over. The options get values that differ from each other, so a swapped pair would show.
TEST_F(BrushConvert, KindByKind) {
    {
        CBrushInfo b = Make(kBrushWc);
        b.options.values[0] = 70;
        b.options.values[1] = 30;
        b.alpha = 0.5;
        ASSERT_TRUE(b.ConvertForMenu());
        const CBrushParam& s = b.GetParam(0);
        EXPECT_EQ(s.uStrokeMix, kStrokeMixWc);
        EXPECT_EQ(s.uWcMix, 70);
        EXPECT_EQ(s.uWcWater, 0);
        EXPECT_EQ(s.uWcExt, 30);
        EXPECT_EQ(s.GetTip(0).uOpacity, 50);
        EXPECT_EQ(b.property.uDest, 2);
        EXPECT_DOUBLE_EQ(b.alpha, 1.0);
    }
    {
        CBrushInfo b = Make(kBrushPen);
        ASSERT_TRUE(b.ConvertForMenu());
        EXPECT_EQ(b.property.uDest, 0);
        EXPECT_EQ(b.GetParam(0).uPrioritizeAA, 1);
        EXPECT_EQ(b.GetParam(0).GetTip(0).uOpacity, 100);
    }
    {
        // Erasing becomes a property of the whole brush, since the kind itself is now unified.
        CBrushInfo b = Make(kBrushErase);
        ASSERT_TRUE(b.ConvertForMenu());
        EXPECT_EQ(b.property.uEraser, 1);
        EXPECT_EQ(b.property.uDest, 0);
    }
    {
        CBrushInfo b = Make(kBrushFinger);
        ASSERT_TRUE(b.ConvertForMenu());
        EXPECT_EQ(b.GetParam(0).uStrokeMix, kStrokeMixSmudge);
        EXPECT_EQ(b.GetParam(0).GetTip(0).uSoftEdge, 1);
        EXPECT_DOUBLE_EQ(b.GetParam(0).GetTip(0).uSoftEdgeHardness, 1.0);
        EXPECT_EQ(b.property.uDest, 2);
        EXPECT_DOUBLE_EQ(b.GetParam(0).uInterval, 0.05 * 0.5);
    }
    {
        CBrushInfo b = Make(kBrushRoller);
        b.options.values[0] = 0;
        ASSERT_TRUE(b.ConvertForMenu());
        EXPECT_EQ(b.GetParam(0).uDraw, kDrawRoller);
        EXPECT_EQ(b.GetParam(0).GetTip(0).uType, kTipBmp);
        EXPECT_EQ(b.GetParam(0).uStrokeColor, kStrokeColorMat);
    }
    {
        // This kind has fixed mixing values, 100, 100 and 0, and its alpha of 0.3 is reset to 1.
        CBrushInfo b = Make(kBrushMix);
        b.alpha = 0.3;
        ASSERT_TRUE(b.ConvertForMenu());
        const CBrushParam& s = b.GetParam(0);
        EXPECT_EQ(s.uWcMix, 100);
        EXPECT_EQ(s.uWcWater, 100);
        EXPECT_EQ(s.uWcExt, 0);
        EXPECT_DOUBLE_EQ(b.alpha, 1.0);
    }
    {
        // The mix and extension values come from options 4 and 5 here, not from 0 and 1 as with
        // kBrushWc.
        CBrushInfo b = Make(kBrushBitmapWc);
        b.options.values[4] = 40;
        b.options.values[5] = 60;
        b.alpha = 0.75;
        ASSERT_TRUE(b.ConvertForMenu());
        const CBrushParam& s = b.GetParam(0);
        EXPECT_EQ(s.uWcMix, 40);
        EXPECT_EQ(s.uWcExt, 60);
        EXPECT_EQ(s.GetTip(0).uOpacity, 75);
        EXPECT_EQ(s.GetTip(0).uType, kTipBmp);
        EXPECT_DOUBLE_EQ(b.alpha, 1.0);
    }
}

// Conversion also grows the tips: the single tip becomes three that share the file and differ in
// uLayerIndex. The count is asserted before the loop, which would otherwise index tips that do not
// exist.
TEST_F(BrushConvert, ScatterWithAThreeLayerTipGetsATipPerLayer) {
    CBrushInfo b = Make(kBrushScatter);
    b.GetParam(0).GetTip(0).SetFile(L"three.mdp");
    b.options.values[0] = 12;
    b.options.values[1] = 34;
    b.options.values[2] = 56;
    ASSERT_TRUE(b.ConvertForMenu());
    const CBrushParam& s = b.GetParam(0);
    ASSERT_EQ(s.GetTipCount(), 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(s.GetTip(j).uLayerIndex, j);
        EXPECT_EQ(s.GetTip(j).GetFile(), L"three.mdp");
        EXPECT_EQ(s.GetTip(j).uType, kTipBmp);
    }
    EXPECT_EQ(s.scatterEnabled, 1);
    EXPECT_DOUBLE_EQ(s.uTimes, 12);
    EXPECT_DOUBLE_EQ(s.uSizePer, 34);
    EXPECT_DOUBLE_EQ(s.uRandomPer, 56);
    EXPECT_DOUBLE_EQ(s.uSpread, 1.0);
}

TEST_F(BrushConvert, TipsStopAtWhatACacheHolds) {
    CBrushInfo b = Make(kBrushBitmap);
    b.GetParam(0).GetTip(0).SetFile(L"MANY.MDP");  // the extension's letter case does not matter
    EXPECT_EQ(b.ExpandTipLayers(), 0);             // "MANY.MDP" is not "many.mdp" for the fake
    b.GetParam(0).GetTip(0).SetFile(L"many.mdp");
    // The return value is the number of tips added. A set holds at most 64, so one existing tip
    // leaves room for 63 of the thousand layers, and the last shows layer 63.
    EXPECT_EQ(b.ExpandTipLayers(), 63);
    EXPECT_EQ(b.GetParam(0).GetTipCount(), 64);
    EXPECT_EQ(b.GetParam(0).GetTip(63).uLayerIndex, 63);
    EXPECT_EQ(b.ExpandTipLayers(), 0);  // full
}

// Covers an MDP file the reader rejects, a file of another type and no file at all; each adds
// nothing and keeps the one tip.
TEST_F(BrushConvert, MdpTipsThatDoNotLoadOrOtherFilesLeaveTheTips) {
    for (const wchar_t* file : {L"broken.mdp", L"tip.png", L""}) {
        CBrushInfo b = Make(kBrushBitmap);
        b.GetParam(0).GetTip(0).SetFile(file);
        EXPECT_EQ(b.ExpandTipLayers(), 0) << file;
        EXPECT_EQ(b.GetParam(0).GetTipCount(), 1);
    }
    SetMdpBrushLoaders(TMdpBrushLoaders());  // nothing installed: like a file that fails
    CBrushInfo b = Make(kBrushBitmap);
    // The fake would report three layers for this name, so a result of 0 shows that a missing
    // loader function is not called.
    b.GetParam(0).GetTip(0).SetFile(L"three.mdp");
    EXPECT_EQ(b.ExpandTipLayers(), 0);
}

// A texture file is enough to switch the texture on during conversion, even if it was disabled
// before; a pen without a file ends with it off.
TEST_F(BrushConvert, ATexturedPenKeepsItsTextureSwitchedOn) {
    CBrushInfo b = Make(kBrushPen);
    b.GetParam(0).SetTextureFile(L"paper.png");
    b.GetParam(0).SetTextureEnabled(false);
    ASSERT_TRUE(b.ConvertForMenu());
    EXPECT_EQ(b.GetParam(0).GetTextureFile(), L"paper.png");
    EXPECT_TRUE(b.GetParam(0).GetTextureEnabled());

    CBrushInfo plain = Make(kBrushPen);
    ASSERT_TRUE(plain.ConvertForMenu());
    EXPECT_FALSE(plain.GetParam(0).GetTextureEnabled());
}

TEST_F(BrushConvert, KindsWithoutACounterpartAreRefusedUnchanged) {
    const int32_t refused[] = {kBrushBlur, kBrushScript, kBrushUnified, kBrushLiquify, kBrushDot,
                               kBrushEdge, kBrushEdge2,  kBrushKind16,  kBrushPattern};
    for (int32_t kind : refused) {
        CBrushInfo b = Make(kind);
        // Makes sure that Make really produced this kind; otherwise the refusal below would be
        // tested on some other brush.
        ASSERT_EQ(b.kind, kind);
        // Values that a conversion would overwrite, so finding them intact shows that the refusal
        // comes before any field is written.
        b.alpha = 0.4;
        b.GetParam(0).uInterval = 0.33;
        const CBrushInfo before = b;
        EXPECT_FALSE(b.CanConvertForMenu()) << kind;
        EXPECT_FALSE(b.ConvertForMenu()) << kind;
        EXPECT_EQ(b.kind, kind);
        EXPECT_DOUBLE_EQ(b.alpha, 0.4);
        EXPECT_DOUBLE_EQ(b.GetParam(0).uInterval, 0.33);
        EXPECT_EQ(b.options.count, before.options.count);
    }
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the value has to
// be limited before the cast. Only the bounds are checked, not which percentage comes out.
TEST_F(BrushConvert, OpacityOutsideItsRangeStaysInThePercentRange) {
    for (double alpha : {-1.0, 7.0, std::nan("")}) {
        CBrushInfo b = Make(kBrushAir);
        b.alpha = alpha;
        ASSERT_TRUE(b.ConvertForMenu());
        const int32_t percent = b.GetParam(0).GetTip(0).uOpacity;
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

}  // namespace brush_convert_test
