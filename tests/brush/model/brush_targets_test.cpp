// Which brush kinds may paint on which target classes, as a table over every kind.
#include <gtest/gtest.h>

#include <climits>

#include "brush/model/brush_info.h"

namespace neet {
namespace brush_targets_test {

// The kinds refused on class 1 are Wc, Blur, Finger, Mix, BitmapWc, ScatterWc and ScatterMix.
// Class 16 refuses Dot, Blur, Script, Kind16, Pattern and Liquify. Classes 8, 32 and 64 accept
// each kind in the table.
TEST(BrushTargets, EveryKindOnEveryClass) {
    // Columns: target classes 1, 8, 16, 32, 64.
    const int32_t classes[5] = {1, 8, 16, 32, 64};
    const struct {
        int32_t kind;
        // In the same order as the classes array, so the two must be changed together.
        bool allowed[5];
    } table[] = {
        {kBrushPen, {true, true, true, true, true}},
        {kBrushAir, {true, true, true, true, true}},
        {kBrushWc, {false, true, true, true, true}},
        {kBrushErase, {true, true, true, true, true}},
        {kBrushDot, {true, true, false, true, true}},
        {kBrushEdge, {true, true, true, true, true}},
        {kBrushEdge2, {true, true, true, true, true}},
        {kBrushBlur, {false, true, false, true, true}},
        {kBrushFinger, {false, true, true, true, true}},
        {kBrushMix, {false, true, true, true, true}},
        {kBrushScript, {true, true, false, true, true}},
        {kBrushBitmap, {true, true, true, true, true}},
        {kBrushBitmapWc, {false, true, true, true, true}},
        {kBrushScatter, {true, true, true, true, true}},
        {kBrushScatterWc, {false, true, true, true, true}},
        {kBrushScatterMix, {false, true, true, true, true}},
        {kBrushKind16, {true, true, false, true, true}},
        {kBrushPattern, {true, true, false, true, true}},
        {kBrushRoller, {true, true, true, true, true}},
        {kBrushUnified, {true, true, true, true, true}},
        {kBrushLiquify, {true, true, false, true, true}},
    };
    // Stops the build when the number of kinds changes without a matching change here, so a new
    // kind needs a decision for each class.
    static_assert(sizeof(table) / sizeof(table[0]) == kBrushKindCount, "one row per kind");
    for (const auto& row : table) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(CBrushInfo::CanPaintOnTarget(row.kind, classes[c]), row.allowed[c])
                << "kind " << row.kind << " class " << classes[c];
        }
    }
}

TEST(BrushTargets, UnknownKindsAreRefused) {
    // The borders -1 and kBrushKindCount catch a range check that is off by one, and the extreme
    // values one that covers a single side. The cast gives the braced list one element type, which
    // the loop needs.
    for (int32_t kind : {-1, int32_t(kBrushKindCount), 999, INT_MIN, INT_MAX}) {
        for (int32_t target : {1, 8, 16, 32, 64}) {
            EXPECT_FALSE(CBrushInfo::CanPaintOnTarget(kind, target)) << kind << " " << target;
        }
    }
}

}  // namespace brush_targets_test
}  // namespace neet
