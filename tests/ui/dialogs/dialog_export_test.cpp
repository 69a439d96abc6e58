// The export and save-option dialogs: the export dialog's first opening, what it remembers until
// the program exits, its JPEG rows and its size limit with the settings it stores; the JPEG, PNG
// and PSD questions; and the rasterize options' area list for spreads and selections.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "engine/selection/selection.h"
#include "ui/dialogs/dialog_export.h"
#include "ui/dialogs/dialog_raster.h"
#include "ui/dialogs/dialog_save_options.h"

namespace dialog_export_test {
namespace {

// Drives the export and save-option dialogs through their widgets and reads back texts, enabled
// states and results. The export tests share a fixture that gives each test its own ini file in a
// temporary folder and clears what the dialog class remembers, because those values outlive a
// dialog object. Many tests open one dialog, change it, then open a second to see what was carried
// over and what starts afresh. The JPEG, PNG, PSD and rasterize tests work without the fixture,
// and the rasterize test therefore clears its own remembered values at both ends.
class DialogExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no dialog is built on settings
        // whose folder could not be created.
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<QSettings>(dir.filePath("Config.ini"), QSettings::IniFormat);
        // The remembered values belong to the class, so without this a format or quality left by
        // an earlier test would appear in the next one.
        DialogExport::resetRemembered();
    }

    // Declared before settings and so destroyed after it: QSettings writes its pending changes
    // while the folder still exists.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

// Picks a format as the user does, through the combo's activated signal.
void Choose(DialogExport& dialog, int index) {
    dialog.formatBox()->setCurrentIndex(index);
    // Setting the index from code does not make Qt emit activated, so the signal is sent by hand
    // once the new index is in place.
    emit dialog.formatBox()->activated(index);
}

// Collects the entries in combo order, so one list comparison covers their number, order and
// wording.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

TEST_F(DialogExportTest, FirstOpening) {
    DialogExport dialog(nullptr, settings.get(), false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Settings"));
    // The order counts, because the tests pass the kExport constants to this combo as indices.
    EXPECT_EQ(Items(dialog.formatBox()), QStringList({"PNG", "PNG (Transparent PNG)", "JPEG", "BMP",
                                                      "GIF", "GIF (Transparent GIF)"}));
    EXPECT_EQ(dialog.formatIndex(), kExportPng);
    EXPECT_FALSE(dialog.limitBox()->isChecked());
    EXPECT_EQ(dialog.limitBox()->text(), QStringLiteral("Fits in the following size"));
    EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("800"));
    EXPECT_EQ(dialog.heightField()->text(), QStringLiteral("800"));
    // The size is displayed even while the limit is off; only the checked box makes the fields
    // editable.
    EXPECT_FALSE(dialog.widthField()->isEnabled());
    EXPECT_FALSE(dialog.heightField()->isEnabled());
    // The dialog has not been shown, and isVisible() is false for the children of an unshown
    // window, so the explicit hidden state is asked for instead.
    EXPECT_TRUE(dialog.jpegRows()->isHidden());
    EXPECT_EQ(dialog.quality(), 90);
    EXPECT_EQ(dialog.qualityNumber()->text(), QStringLiteral("90"));
    EXPECT_FALSE(dialog.blackWhiteBox()->isEnabled());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.sizeHint().height(), 1);
}

TEST_F(DialogExportTest, FieldsShowTheStoredLimitAndZeroForText) {
    settings->setValue("exportDialog/width", 1024);
    // A stored text that is no number shows as 0, not as the 800 used when the key is absent.
    settings->setValue("exportDialog/height", "tall");
    // The third argument decides whether the black-and-white box can be used: true enables it but
    // does not check it.
    DialogExport dialog(nullptr, settings.get(), true);
    EXPECT_EQ(dialog.widthField()->text(), QStringLiteral("1024"));
    EXPECT_EQ(dialog.heightField()->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialog.blackWhiteBox()->isEnabled());
    EXPECT_FALSE(dialog.blackWhiteBox()->isChecked());
}

TEST_F(DialogExportTest, QualityRowsShowForJpegOnly) {
    DialogExport dialog(nullptr, settings.get(), false);
    // isVisible() can only become true for the rows once their window is shown.
    dialog.show();
    for (int index = 0; index < kExportFormatCount; ++index) {
        Choose(dialog, index);
        EXPECT_EQ(dialog.jpegRows()->isVisible(), index == kExportJpeg) << index;
    }
    Choose(dialog, kExportJpeg);
    // The height is taken with the JPEG rows showing. Changing to BMP must then give a smaller
    // window, not just leave empty space where the rows were.
    const int tall = dialog.height();
    Choose(dialog, kExportBmp);
    EXPECT_LT(dialog.height(), tall);
    dialog.hide();
}

TEST_F(DialogExportTest, FormatLimitAndQualityAreRememberedThroughCancel) {
    // Lives outside the block so that the position survives the first dialog's destruction.
    QPoint kept;
    {
        DialogExport dialog(nullptr, settings.get(), true);
        Choose(dialog, kExportGifTransparent);
        dialog.limitBox()->click();
        EXPECT_TRUE(dialog.widthField()->isEnabled());
        dialog.qualitySlider()->setValue(37);
        EXPECT_EQ(dialog.qualityNumber()->text(), QStringLiteral("37"));
        dialog.blackWhiteBox()->setChecked(true);
        dialog.show();
        dialog.move(140, 90);
        // Read back instead of assuming (140, 90), since the window system may adjust a move.
        kept = dialog.pos();
        // Ends the dialog as Cancel does; format, limit, quality and position must be kept all the
        // same.
        dialog.reject();
    }
    DialogExport again(nullptr, settings.get(), true);
    EXPECT_EQ(again.formatIndex(), kExportGifTransparent);
    EXPECT_TRUE(again.limitBox()->isChecked());
    EXPECT_TRUE(again.widthField()->isEnabled());
    EXPECT_EQ(again.quality(), 37);
    EXPECT_EQ(again.qualityNumber()->text(), QStringLiteral("37"));
    // The layer-colour box starts unchecked at every opening.
    EXPECT_FALSE(again.isForceBlackWhite());
    again.show();
    EXPECT_EQ(again.pos(), kept);
    again.hide();

    // The ini file stays the same here, so the return to PNG and 90 shows that format and quality
    // are held by the class and not by the settings.
    DialogExport::resetRemembered();
    DialogExport fresh(nullptr, settings.get(), false);
    EXPECT_EQ(fresh.formatIndex(), kExportPng);
    EXPECT_EQ(fresh.quality(), 90);
}

TEST_F(DialogExportTest, StoreSizeTakesWholeNumbersFromOneUp) {
    struct TCase {
        bool checked;
        const char* width;
        const char* height;
        bool limit;
    };
    // A limit needs the box checked and two whole numbers of at least 1. Surrounding blanks are
    // ignored, so " 12" and "34 " give 12 and 34, while "640.5", "wide", an empty text, 0 and -5
    // each refuse the whole size.
    const TCase cases[] = {
        {false, "640", "480", false}, {true, "640", "480", true}, {true, "1", "1", true},
        {true, "0", "480", false},    {true, "640", "0", false},  {true, "-5", "480", false},
        {true, "wide", "480", false}, {true, "640", "", false},   {true, "640.5", "480", false},
        {true, " 12", "34 ", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.checked << " '" << c.width << "' '" << c.height << "'");
        // Written anew for each case, because an accepted size overwrites them. No row uses 77 or
        // 66, so finding them afterwards proves that nothing was stored.
        settings->setValue("exportDialog/width", 77);
        settings->setValue("exportDialog/height", 66);
        DialogExport dialog(nullptr, settings.get(), false);
        dialog.limitBox()->setChecked(c.checked);
        dialog.widthField()->setText(c.width);
        dialog.heightField()->setText(c.height);
        // No accepted size can be -1, so a width still at -1 shows that a refusal did not write to
        // it.
        int w = -1;
        int h = -1;
        EXPECT_EQ(dialog.storeSize(w, h), c.limit);
        if (c.limit) {
            EXPECT_EQ(w, QString(c.width).trimmed().toInt());
            EXPECT_EQ(h, QString(c.height).trimmed().toInt());
            // An accepted size goes both to the outputs and to the settings, from which the next
            // dialog fills its fields.
            EXPECT_EQ(settings->value("exportDialog/width").toInt(), w);
            EXPECT_EQ(settings->value("exportDialog/height").toInt(), h);
        } else {
            EXPECT_EQ(w, -1);
            EXPECT_EQ(settings->value("exportDialog/width").toInt(), 77);
            EXPECT_EQ(settings->value("exportDialog/height").toInt(), 66);
        }
    }
}

TEST(DialogJpeg, TitleTextsAndQualityHeldToItsRange) {
    DialogJpeg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Settings (JPEG)"));
    EXPECT_EQ(dialog.text(3), QStringLiteral("Quality"));
    // Values outside 5 to 100 move to the nearer end: 4 and -20 become 5, 101 becomes 100.
    const int cases[][2] = {{95, 95}, {5, 5}, {4, 5}, {-20, 5}, {100, 100}, {101, 100}};
    for (const auto& c : cases) {
        dialog.setQuality(c[0]);
        EXPECT_EQ(dialog.quality(), c[1]) << c[0];
        EXPECT_EQ(dialog.qualityNumber()->text(), QString::number(c[1])) << c[0];
    }
    // Moves the slider without setQuality(), so the number has to follow the slider itself.
    dialog.qualitySlider()->setValue(42);
    EXPECT_EQ(dialog.qualityNumber()->text(), QStringLiteral("42"));
}

TEST(DialogPng, PresetChoosesTheButton) {
    DialogPng dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Settings (PNG)"));
    EXPECT_EQ(dialog.transparentChoice()->text(), QStringLiteral("Transparent PNG"));
    EXPECT_EQ(dialog.opaqueChoice()->text(), QStringLiteral("24-bit PNG"));
    // Both directions are set, so a dialog that ignored the preset would fail one of them.
    dialog.setTransparent(false);
    EXPECT_FALSE(dialog.isTransparent());
    EXPECT_TRUE(dialog.opaqueChoice()->isChecked());
    dialog.setTransparent(true);
    EXPECT_TRUE(dialog.isTransparent());
}

TEST(DialogPsd, CheckedAtEveryOpening) {
    {
        DialogPsd dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save PSD Settings"));
        EXPECT_TRUE(dialog.isChecked());
        // Unchecked and then accepted: even OK must not carry this state to the next dialog.
        dialog.noAlphaBox()->setChecked(false);
        // The flag only governs whether the box can be used; the second dialog passes true and
        // finds it enabled.
        dialog.updateForDocument(false);
        EXPECT_FALSE(dialog.noAlphaBox()->isEnabled());
        dialog.show();
        dialog.accept();
    }
    DialogPsd again;
    again.updateForDocument(true);
    EXPECT_TRUE(again.isChecked());
    EXPECT_TRUE(again.noAlphaBox()->isEnabled());
}

TEST(WidgetRasterOption, AreasUnderASpreadAndWithASelection) {
    DialogRaster::resetRemembered();
    neet::CMangaEngine document;
    ASSERT_TRUE(document.Initialize(64, 48, neet::kLayer32bpp));
    // The areas can be chosen only while the guide is visible; the last part of the test turns it
    // off again.
    document.comicGuide.visible = true;

    DialogRaster dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rasterize Option"));
    WidgetRasterOption* option = dialog.options();
    EXPECT_EQ(Items(option->outputBox()), QStringList({"Color", "Grayscale", "Monochrome (1bpp)"}));

    // Null: every area, enabled.
    option->updateForDocument(nullptr);
    EXPECT_EQ(Items(option->areaBox()),
              QStringList({"Canvas", "Extended to Tombo", "Finish Line", "Safe Line"}));
    EXPECT_TRUE(option->areaBox()->isEnabled());

    // A single page with the guide on: the safe line is chosen and remembered.
    option->updateForDocument(&document);
    option->areaBox()->setCurrentIndex(kAreaSafe);
    option->outputBox()->setCurrentIndex(kRasterMono);
    EXPECT_EQ(option->areaIndex(), kAreaSafe);
    // Choices reach later dialogs through this call, so it must come before the next dialog is
    // built.
    option->remember();

    // A spread offers two areas: the remembered safe line falls back to the canvas.
    document.comicGuide.spread = true;
    DialogRaster spread;
    spread.options()->updateForDocument(&document);
    EXPECT_EQ(Items(spread.options()->areaBox()), QStringList({"Canvas", "Extended to Tombo"}));
    EXPECT_EQ(spread.options()->areaBox()->currentIndex(), kAreaCanvas);
    EXPECT_TRUE(spread.options()->areaBox()->isEnabled());
    // Only the area falls back; the remembered output mode is still used.
    EXPECT_EQ(spread.options()->outputIndex(), kRasterMono);

    // Anything selected: the canvas, disabled; a hidden guide does the same.
    document.comicGuide.spread = false;
    // Remembers an area other than the canvas, so the canvas found in the next dialog must come
    // from the selection and not from memory.
    spread.options()->areaBox()->setCurrentIndex(kAreaTombo);
    spread.options()->remember();
    neet::CMangaSelection* selection = document.GetSelection(document.currentSelection);
    ASSERT_NE(selection, nullptr);
    // A single pixel is enough to count as a selection.
    selection->mask.SetPixel(5, 5, 255);
    ASSERT_TRUE(selection->IsSelected());
    DialogRaster selected;
    selected.options()->updateForDocument(&document);
    // All four areas stay listed; the selection only forces the canvas and locks the box.
    EXPECT_EQ(selected.options()->areaBox()->count(), 4);
    EXPECT_EQ(selected.options()->areaBox()->currentIndex(), kAreaCanvas);
    EXPECT_FALSE(selected.options()->areaBox()->isEnabled());
    EXPECT_EQ(selected.options()->areaIndex(), kAreaCanvas);

    // With the selection gone, the hidden guide alone must account for the disabled box.
    selection->Clear();
    document.comicGuide.visible = false;
    DialogRaster hidden;
    hidden.options()->updateForDocument(&document);
    EXPECT_FALSE(hidden.options()->areaBox()->isEnabled());
    EXPECT_EQ(hidden.options()->areaIndex(), kAreaCanvas);
    DialogRaster::resetRemembered();
}

}  // namespace dialog_export_test
