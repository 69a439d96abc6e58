/*
 * Puts texts in the interface language on a brush's option labels. A constant table holds one row
 * per listed kind, with text ids in label order; setOptionLabels finds the brush's row, writes the
 * texts, then the tooltips. It must run after the labels got the names from the brush's own table,
 * which would otherwise overwrite its texts.
 */
#include "ui/panels/brush/brush_option_labels.h"

#include <QLabel>
#include <iterator>

#include "brush/model/brush_info.h"
#include "text/messages/brush_edit_text.h"

namespace {

// A label's text id, and what follows it (the two edge kinds tell their units).
struct TOptionText {
    int id;
    const char* suffix;
};

struct TKindLabels {
    int32_t kind;
    TOptionText texts[9];
    // Filled entries of texts; the loop trusts it, so it must match the initializer.
    int count;
    // Label index (from 0) and text id of up to two tooltips; -1 for none.
    int tipLabel[2];
    int tipId[2];
};

// In the kBrushBitmap row, tipLabel {3, 7} with tipId {55, 56} gives label 3 (text 42) tooltip 55
// and label 7 (text 54) tooltip 56. A text inserted earlier in a row shifts these indices.
const TKindLabels kKindLabels[] = {
    {neet::kBrushWc, {{14, ""}, {15, ""}}, 2, {-1, -1}, {0, 0}},
    {neet::kBrushErase, {{100, ""}}, 1, {-1, -1}, {0, 0}},
    {neet::kBrushEdge, {{34, " (%)"}, {69, ""}}, 2, {-1, -1}, {0, 0}},
    {neet::kBrushEdge2, {{34, " (px)"}, {69, ""}}, 2, {-1, -1}, {0, 0}},
    {neet::kBrushBlur, {{12, ""}}, 1, {-1, -1}, {0, 0}},
    {neet::kBrushFinger, {{53, ""}}, 1, {-1, -1}, {0, 0}},
    {neet::kBrushBitmap,
     {{18, ""}, {40, ""}, {41, ""}, {42, ""}, {21, ""}, {27, ""}, {28, ""}, {54, ""}, {67, ""}},
     9,
     {3, 7},
     {55, 56}},
    {neet::kBrushBitmapWc,
     {{18, ""}, {40, ""}, {41, ""}, {42, ""}, {14, ""}, {15, ""}, {54, ""}, {67, ""}},
     8,
     {3, 6},
     {55, 56}},
    {neet::kBrushScatter,
     {{23, ""}, {24, ""}, {25, ""}, {40, ""}, {41, ""}, {42, ""}, {21, ""}, {27, ""}, {28, ""}},
     9,
     {-1, -1},
     {0, 0}},
    {neet::kBrushScatterWc,
     {{23, ""}, {24, ""}, {25, ""}, {40, ""}, {41, ""}, {42, ""}, {14, ""}, {15, ""}},
     8,
     {-1, -1},
     {0, 0}},
    {neet::kBrushScatterMix,
     {{23, ""}, {24, ""}, {25, ""}, {40, ""}, {41, ""}, {42, ""}},
     6,
     {-1, -1},
     {0, 0}},
    {neet::kBrushPattern, {{21, ""}, {37, ""}}, 2, {-1, -1}, {0, 0}},
    {neet::kBrushRoller,
     {{21, ""}, {47, ""}, {28, ""}, {44, ""}, {45, ""}, {46, ""}},
     6,
     {4, 5},
     {58, 57}},
};

}  // namespace

void setOptionLabels(const neet::CBrushInfo* brush, QLabel* const* labels, int count) {
    if (!brush || !labels) return;
    for (const TKindLabels& row : kKindLabels) {
        if (row.kind != brush->kind) continue;
        for (int i = 0; i < row.count && i < count; ++i) {
            if (labels[i])
                labels[i]->setText(uiTextBrushEdit(row.texts[i].id) +
                                   QString::fromLatin1(row.texts[i].suffix));
        }
        // Tooltips are only set here, so a caller that reuses its labels clears the old ones
        // first.
        for (int t = 0; t < 2; ++t) {
            const int i = row.tipLabel[t];
            if (i >= 0 && i < count && labels[i])
                labels[i]->setToolTip(uiTextBrushEdit(row.tipId[t]));
        }
        return;
    }
}
