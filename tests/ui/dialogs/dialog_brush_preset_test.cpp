// The brush preset dialog: it opens on a brush of the defaults while the list shows preset 0, only
// a choice of the user's builds a preset, a choice outside the list changes nothing, and the
// preview follows the brush.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "brush/model/brush_info.h"
#include "brush/model/brush_presets.h"
#include "text/messages/brush_list_text.h"
#include "ui/dialogs/dialog_brush_preset.h"

namespace dialog_brush_preset_test {

QImage PreviewOf(const DialogBrushPreset& dialog) {
    return dialog.previewLabel()->pixmap(Qt::ReturnByValue).toImage();
}

neet::CBrushInfo Preset(int n) {
    neet::CBrushInfo brush;
    EXPECT_TRUE(neet::MakePresetBrush(brush, n));
    return brush;
}

TEST(DialogBrushPreset, OpensOnTheDefaultsWithTheFortyOnePresetNames) {
    DialogBrushPreset dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Preset Brush"));
    QComboBox* box = dialog.presetBox();
    ASSERT_EQ(box->count(), neet::kPresetBrushCount);
    for (int n : {0, 1, 19, 40})
        EXPECT_EQ(box->itemText(n), QString::fromStdWString(Preset(n).name)) << n;
    // Names composed from the brush panel's texts.
    const struct {
        int n;
        const char* name;
    } composed[] = {{3, "Pencil (Canvas)"},
                    {13, "Mix2"},
                    {33, "Symmetry Rotate 2"},
                    {37, "Analog (c) Brelvane Team)"}};
    for (const auto& c : composed) EXPECT_EQ(box->itemText(c.n), c.name) << c.n;
    EXPECT_EQ(box->currentIndex(), 0);
    // OK now gives the default brush, not preset 0.
    const neet::CBrushInfo defaults;
    EXPECT_EQ(dialog.brush().name, defaults.name);
    EXPECT_EQ(dialog.brush().kind, defaults.kind);
    EXPECT_EQ(dialog.brush().R, defaults.R);
    EXPECT_NE(dialog.brush().name, Preset(0).name);
    EXPECT_FALSE(PreviewOf(dialog).isNull());
}

TEST(DialogBrushPreset, OnlyTheUsersChoiceBuildsAPreset) {
    DialogBrushPreset dialog;
    const QImage first = PreviewOf(dialog);
    // A programmatic index change is not the user's choice.
    dialog.presetBox()->setCurrentIndex(6);
    EXPECT_EQ(dialog.brush().name, neet::CBrushInfo().name);

    struct TCase {
        int index;
        int preset;  // what the brush is afterwards
    };
    const TCase cases[] = {{6, 6}, {0, 0}, {40, 40}, {41, 40}, {-1, 40}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.index);
        dialog.onComboSelect(c.index);
        const neet::CBrushInfo expected = Preset(c.preset);
        EXPECT_EQ(dialog.brush().name, presetBrushName(c.preset).toStdWString());
        EXPECT_EQ(dialog.brush().kind, expected.kind);
        EXPECT_EQ(dialog.brush().R, expected.R);
    }
    // The pen preset paints its stroke in the preview, which differs from the defaults'.
    dialog.onComboSelect(6);
    EXPECT_NE(PreviewOf(dialog), first);
}

TEST(DialogBrushPreset, StepsInTheListByKeyBuildThePresetShown) {
    DialogBrushPreset dialog;
    QComboBox* box = dialog.presetBox();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(dialog.brush().name, Preset(2).name);
}

}  // namespace dialog_brush_preset_test
