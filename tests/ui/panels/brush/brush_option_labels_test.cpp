// The option names of the built-in kinds laid over the names their tables store, with the two
// tooltips of the bitmap and roller kinds; other kinds and script brushes keep their own names.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>
#include <array>

#include "brush/model/brush_info.h"
#include "ui/panels/brush/brush_option_labels.h"

namespace {

// Runs setOptionLabels over ten real labels and reads back what it wrote. Labels owns the widgets
// by value and keeps a parallel array of pointers to them, since the function takes an array of
// pointers. The constructor fills the labels with "Option", so a label that still reads "Option"
// after the call was left alone. A new Labels is built for each kind under test, which keeps texts
// and tooltips of one kind from showing up under the next.
struct Labels {
    Labels() {
        for (int i = 0; i < 10; ++i) {
            owned[size_t(i)].setText(QStringLiteral("Option"));
            labels[size_t(i)] = &owned[size_t(i)];
        }
    }
    QStringList texts(int n) const {
        QStringList out;
        for (int i = 0; i < n; ++i) out << owned[size_t(i)].text();
        return out;
    }
    // The pointers in labels point into this array, and texts() reads from here, so a label can
    // still be checked after its pointer slot has been set to null.
    std::array<QLabel, 10> owned;
    std::array<QLabel*, 10> labels{};
};

TEST(SetOptionLabels, BuiltInKindsShowTheirTexts) {
    // A closing "Option" in a list is the first label the kind must not touch. Bitmap has nine
    // texts, so its tenth entry uses up the whole array; the lists of kBrushEdge2 and kBrushFinger
    // end with a real text, so the labels after it are not compared.
    const struct {
        int32_t kind;
        QStringList texts;
    } cases[] = {
        {neet::kBrushErase, {"All Layers", "Option"}},
        {neet::kBrushEdge, {"Edge Width (%)", "Color Swap", "Option"}},
        {neet::kBrushEdge2, {"Edge Width (px)", "Color Swap"}},
        {neet::kBrushWc, {"Color Mixing Level", "Complement", "Option"}},
        {neet::kBrushBlur, {"Blur Intensity", "Option"}},
        {neet::kBrushFinger, {"Softness"}},
        {neet::kBrushBitmap,
         {"Brush Spacing", "Rotate Along", "Rotate Angle", "Rotate Random",
          "Apply Foreground Color", "Color Jitter", "Hue Jitter", "Rotate Random 2",
          "Material Random", "Option"}},
        {neet::kBrushScatterMix,
         {"Scatter Strength", "Particle Size", "Particle Random", "Rotate Along", "Rotate Angle",
          "Rotate Random", "Option"}},
        {neet::kBrushPattern, {"Apply Foreground Color", "Tone", "Option"}},
        {neet::kBrushRoller,
         {"Apply Foreground Color", "Hue", "Hue Jitter", "Draw Once", "Repeated", "Random Order",
          "Option"}},
        {neet::kBrushPen, {"Option"}},
        {neet::kBrushScript, {"Option", "Option"}},
    };
    for (const auto& c : cases) {
        neet::CBrushInfo brush;
        brush.kind = c.kind;
        Labels l;
        setOptionLabels(&brush, l.labels.data(), 10);
        EXPECT_EQ(l.texts(c.texts.size()), c.texts) << c.kind;
    }
}

TEST(SetOptionLabels, TooltipsOfTheBitmapAndRollerKinds) {
    neet::CBrushInfo brush;
    brush.kind = neet::kBrushBitmapWc;
    Labels l;
    setOptionLabels(&brush, l.labels.data(), 10);
    EXPECT_EQ(l.owned[3].toolTip(), "Rotation of Drawing Unit");
    EXPECT_EQ(l.owned[6].toolTip(), "Rotation in Stroke Units");
    EXPECT_EQ(l.owned[7].toolTip(), "");
    brush.kind = neet::kBrushRoller;
    // A second set of labels, so that no tooltip from the bitmap call can stand in for a roller
    // one.
    Labels r;
    setOptionLabels(&brush, r.labels.data(), 10);
    EXPECT_EQ(r.owned[4].toolTip(),
              "If there are multiple materials, it will be drawn repeatedly from the first "
              "material");
    EXPECT_EQ(r.owned[5].toolTip(),
              "When there are multiple materials, the materials are drawn randomly");
}

TEST(SetOptionLabels, FewerLabelsThanTextsAndNullsAreSafe) {
    neet::CBrushInfo brush;
    brush.kind = neet::kBrushBitmap;
    Labels l;
    // The count is 2 although the kind has nine texts: the third label must keep "Option", which
    // shows that the count bounds the writing.
    setOptionLabels(&brush, l.labels.data(), 2);
    EXPECT_EQ(l.texts(3), (QStringList{"Brush Spacing", "Rotate Along", "Option"}));
    // From here nothing is compared: the calls with a null slot, a null brush and a null array
    // pass by returning.
    l.labels[0] = nullptr;
    setOptionLabels(&brush, l.labels.data(), 10);
    setOptionLabels(nullptr, l.labels.data(), 10);
    setOptionLabels(&brush, nullptr, 10);
}

}  // namespace
