// The comic tab of File > New (templates, units, spread and spine, bleed, caption, canvas sizes
// and their cap, the guide and yonkoma frames it sets up) and the comic guide settings dialog
// (with and without a guide, any text typed, spine and bleed in millimetres).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/dialogs/comic/dialog_comic_guide.h"
#include "ui/dialogs/comic/new_comic_document.h"
#include "ui/dialogs/comic/widget_new_comic.h"

namespace {

// Sends real key events, so the field's input filtering applies as it does for a user.
// QLineEdit::setText skips the validator, which is why tests that need impossible text call that
// instead. The old text is selected and deleted first, or the keys would be added to it.
void Type(QLineEdit* field, const QString& text) {
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// Builds a blank 32 bpp document for the guide tests; the caller owns it. EXPECT is used because
// the ASSERT macros return without a value and so cannot stand in a function that returns one.
std::unique_ptr<neet::CMangaEngine> Document(int w, int h, int dpi) {
    auto doc = std::make_unique<neet::CMangaEngine>();
    EXPECT_TRUE(doc->Initialize(w, h, neet::kLayer32bpp));
    doc->SetDpi(dpi);
    return doc;
}

}  // namespace

TEST(WidgetNewComic, StartsAsTheTableSays) {
    WidgetNewComic tab;
    EXPECT_EQ(tab.templateBox()->count(), 7);
    EXPECT_EQ(tab.templateBox()->itemText(5), "Yonkoma");
    EXPECT_EQ(tab.templateBox()->itemText(6), "Yonkoma (Title)");
    EXPECT_EQ(tab.dpiBox()->currentText(), "600");
    // Size fields and unit boxes share one index: 0 and 1 are the outer width and height, 2 and 3
    // the inner width and height.
    EXPECT_EQ(tab.sizeField(0)->text(), "20");
    EXPECT_EQ(tab.sizeField(3)->text(), "20");
    EXPECT_EQ(tab.unitBox(1)->currentText(), "cm");
    EXPECT_EQ(tab.bleedField()->text(), "5");
    // The frame width and its caption belong to the yonkoma templates and stay disabled until one
    // is chosen.
    EXPECT_FALSE(tab.frameWidthBox()->isEnabled());
    EXPECT_FALSE(tab.captionLabel()->isEnabled());
    EXPECT_EQ(tab.frameWidthBox()->value(), 16);
    EXPECT_FALSE(tab.spineField()->isEnabled());
    // A centimetre length is cut to whole pixels here: 600 * 20 / 2.54 = 4724.4 gives 4724.
    EXPECT_EQ(tab.pixelCount(0), int(600 * 20 / 2.54));
    EXPECT_EQ(tab.pixelCount(2), int(600 * 15 / 2.54));
    EXPECT_EQ(tab.bgIndex(), 0);
}

TEST(WidgetNewComic, A4SizesWithAndWithoutSpread) {
    WidgetNewComic tab;
    tab.templateBox()->setCurrentIndex(kComicTemplateA4);
    EXPECT_EQ(tab.sizeField(0)->text(), "21");
    EXPECT_EQ(tab.sizeField(1)->text(), "29.7");
    EXPECT_EQ(tab.sizeField(2)->text(), "18");
    EXPECT_EQ(tab.sizeField(3)->text(), "26.8");
    // The canvas adds the bleed on both sides and rounds the sum once: 21 cm is 4960.63 pixels,
    // two 5 mm bleeds are 236.22, together 5196.85, so 5197. Cutting the page to 4960 first would
    // give 5196.
    EXPECT_EQ(tab.canvasWidth(), 5197);
    EXPECT_EQ(tab.canvasHeight(), 7252);
    tab.spreadBox()->click();
    ASSERT_TRUE(tab.spreadBox()->isChecked());
    EXPECT_TRUE(tab.spineField()->isEnabled());
    EXPECT_EQ(tab.spineField()->text(), "0");
    // The spine is in millimetres and counts once between the two pages, while the bleed is still
    // added only at the outer edges: 2 * 4960.63 + 236.22 + 236.22 = 10393.7, so 10394.
    Type(tab.spineField(), "10");
    EXPECT_EQ(tab.canvasWidth(), 10394);
    EXPECT_EQ(tab.canvasHeight(), 7252);
    // Unchecking empties and disables the spine; it no longer counts.
    tab.spreadBox()->click();
    EXPECT_FALSE(tab.spineField()->isEnabled());
    EXPECT_TRUE(tab.spineField()->text().isEmpty());
    EXPECT_EQ(tab.canvasWidth(), 5197);
}

TEST(WidgetNewComic, UnitsConvertAndCountInTheCanvasSize) {
    WidgetNewComic tab;
    tab.templateBox()->setCurrentIndex(kComicTemplateB4);
    // Pixels: the field shows the pixel count, which is taken whole.
    tab.unitBox(0)->setCurrentIndex(0);
    tab.onUnitXChanged(0);
    EXPECT_EQ(tab.sizeField(0)->text(), QString::number(int(600 * 25.7 / 2.54)));
    // The unit state records which unit the field's number is in now, which the next conversion
    // has to start from.
    EXPECT_EQ(tab.unitState(0), 0);
    Type(tab.sizeField(0), "1000");
    EXPECT_EQ(tab.pixelCount(0), 1000);
    // The bleed stays in millimetres whatever the page's unit is: 1000 + 236.22 gives 1236.
    EXPECT_EQ(tab.canvasWidth(), int(std::lround(1000 + 2 * 5 * 600 / 25.4)));
    // Inches.
    tab.unitBox(1)->setCurrentIndex(2);
    tab.onUnitYChanged(2);
    EXPECT_EQ(tab.unitState(1), 2);
    Type(tab.sizeField(1), "10");
    EXPECT_EQ(tab.canvasHeight(), int(std::lround(6000 + 2 * 5 * 600 / 25.4)));
    // The same unit again converts nothing.
    const QString shown = tab.sizeField(1)->text();
    tab.onUnitYChanged(2);
    EXPECT_EQ(tab.sizeField(1)->text(), shown);
}

TEST(WidgetNewComic, TemplatesResetBleedAndUnitsAndYonkomaUnchecksSpread) {
    WidgetNewComic tab;
    // Bleed and one unit are moved off their defaults first, so that the template choice has
    // something to reset.
    Type(tab.bleedField(), "3");
    tab.unitBox(2)->setCurrentIndex(2);
    tab.onUnitXChanged2(2);
    tab.templateBox()->setCurrentIndex(kComicTemplateB5);
    EXPECT_EQ(tab.bleedField()->text(), "5");
    // The box and the recorded state must return to centimetres together. If only one did, the
    // next unit change would convert from the wrong unit.
    EXPECT_EQ(tab.unitBox(2)->currentIndex(), 1);
    EXPECT_EQ(tab.unitState(2), 1);
    EXPECT_EQ(tab.sizeField(2)->text(), "14.9");
    tab.spreadBox()->click();
    ASSERT_TRUE(tab.spreadBox()->isChecked());
    // A yonkoma page and a spread exclude each other, and whichever is chosen last wins: the
    // template clears the check box here, and the check box clears the template below.
    tab.templateBox()->setCurrentIndex(kComicTemplateYonkoma);
    EXPECT_FALSE(tab.spreadBox()->isChecked());
    EXPECT_TRUE(tab.frameWidthBox()->isEnabled());
    // The page is B4 with bleed: 25.7 cm is 6070.87 pixels, plus 236.22 gives 6307.09.
    EXPECT_EQ(tab.canvasWidth(), 6307);
    EXPECT_EQ(tab.canvasHeight(), 8835);
    // Checking the spread while a yonkoma template shows empties the template.
    tab.spreadBox()->click();
    EXPECT_EQ(tab.templateBox()->currentIndex(), kComicTemplateNone);
    EXPECT_FALSE(tab.frameWidthBox()->isEnabled());
}

TEST(WidgetNewComic, CaptionInMillimetres) {
    WidgetNewComic tab;
    // The caption is width * 25.4 / dpi, so 16 pixels at 350 dpi are 1.16 mm. A resolution that is
    // zero or not a number shows 0.00 instead of a quotient that is infinite or undefined.
    const struct {
        const char* dpi;
        int width;
        const char* caption;
    } cases[] = {{"600", 16, "0.68 mm"}, {"350", 16, "1.16 mm"},    {"abc", 16, "0.00 mm"},
                 {"0", 5, "0.00 mm"},    {"600.9", 100, "4.23 mm"}, {"nan", 16, "0.00 mm"}};
    for (const auto& c : cases) {
        tab.dpiBox()->setEditText(QString::fromLatin1(c.dpi));
        tab.frameWidthBox()->setValue(c.width);
        EXPECT_EQ(tab.captionLabel()->text(), c.caption) << c.dpi;
    }
}

TEST(WidgetNewComic, HostileResolutionsAndLengthsStayWithinTheCap) {
    WidgetNewComic tab;
    const struct {
        const char* dpi;
        const char* spine;
        const char* bleed;
        // The resolution read back is kept between 1 and 2400, even where the text is negative or
        // no number at all.
        int dpiHeld;
        int width;
    } cases[] = {
        {"2000000000", "0", "5", 2400, 20000},  // rounded only after the cap
        {"600", "1e308", "5", 600, 20000},      // spine times resolution overflows to inf
        {"abc", "10", "5", 1, 1},               // D = 0: only a pixel size would count
        {"-600", "10", "5", 1, 0},
        {"600", "nan", "inf", 600, 0},
    };
    // The spread has to be on, since the spine is left out of the canvas width otherwise.
    tab.spreadBox()->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        // One tab serves all rows, so each row sets all three texts and inherits nothing from the
        // row before. They are set from code because typing might be filtered.
        tab.dpiBox()->setEditText(QString::fromLatin1(c.dpi));
        tab.spineField()->setText(QString::fromLatin1(c.spine));
        tab.bleedField()->setText(QString::fromLatin1(c.bleed));
        EXPECT_EQ(tab.dpi(), c.dpiHeld);
        const int w = tab.canvasWidth();
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 20000);
        // Rows that list 20000 must land exactly on the cap; for the others only the range from 0
        // to 20000 is checked.
        if (c.width == 20000) {
            EXPECT_EQ(w, 20000);
        }
        EXPECT_LE(tab.canvasHeight(), 20000);
    }
    // A size exactly on the cap stays, one pixel over is held.
    tab.dpiBox()->setEditText("600");
    tab.spreadBox()->setChecked(false);
    tab.bleedField()->setText("0");
    tab.unitBox(0)->setCurrentIndex(0);
    tab.sizeField(0)->setText("20000");
    EXPECT_EQ(tab.canvasWidth(), 20000);
    tab.sizeField(0)->setText("20000.9");
    EXPECT_EQ(tab.canvasWidth(), 20000);
    // Just under the cap the value passes unchanged. This also shows that the canvas takes the
    // unit from the box, as no unit handler was called.
    tab.sizeField(0)->setText("19999");
    EXPECT_EQ(tab.canvasWidth(), 19999);
}

TEST(WidgetNewComic, SetupWritesTheGuideAndTheBackground) {
    WidgetNewComic tab;
    tab.templateBox()->setCurrentIndex(kComicTemplateA5);
    tab.backgroundBox()->setCurrentIndex(1);
    // The spread is checked before typing, because the spine field is disabled without it and a
    // disabled widget takes no keys.
    tab.spreadBox()->click();
    Type(tab.spineField(), "12");
    Type(tab.bleedField(), "3");
    // An empty length must be stored as 0, not as the template's value.
    tab.sizeField(3)->clear();
    // Only the box changes, so the guide stores the template's 21 with the unit inches: number and
    // unit are written side by side, with no conversion.
    tab.unitBox(1)->setCurrentIndex(2);
    auto doc = Document(200, 100, 600);
    ASSERT_TRUE(tab.setupEngine(doc.get()));
    const neet::CMangaComicGuide& g = doc->comicGuide;
    EXPECT_TRUE(g.visible);
    EXPECT_TRUE(g.defined);
    EXPECT_TRUE(g.spread);
    EXPECT_DOUBLE_EQ(g.outerWidth, 14.8);
    EXPECT_DOUBLE_EQ(g.outerHeight, 21.0);
    EXPECT_DOUBLE_EQ(g.innerWidth, 12.5);
    EXPECT_EQ(g.innerHeight, 0.0);
    EXPECT_EQ(g.outerHeightUnit, 2);
    EXPECT_EQ(g.innerWidthUnit, 1);
    // Bleed and spine are shown in millimetres but stored in centimetres, so 3 becomes 0.3 and 12
    // becomes 1.2.
    EXPECT_DOUBLE_EQ(g.bleed, 0.3);
    EXPECT_DOUBLE_EQ(g.spineWidth, 1.2);
    EXPECT_FALSE(doc->checkerBG);
    EXPECT_EQ(doc->GetLayers()->GetCount(), 1);
    // Transparent keeps the checker background.
    WidgetNewComic plain;
    auto other = Document(200, 100, 600);
    plain.setupEngine(other.get());
    EXPECT_TRUE(other->checkerBG);
    EXPECT_FALSE(other->comicGuide.spread);
}

TEST(YonkomaFrames, FourPanelsFillTheSafeHeightWithEqualGaps) {
    // The B4 safe area at 600 dpi on a 6307 x 8835 page.
    const double iw = 21.2 * 600 / 2.54, ih = 30.0 * 600 / 2.54;
    const double x0 = 6307 / 2.0 - iw / 2, y0 = 8835 / 2.0 - ih / 2;
    const QVector<QRectF> f = yonkomaFrames(kComicTemplateYonkoma, x0, y0, iw, ih);
    ASSERT_EQ(f.size(), 8);
    // Literal corners pin the proportions independently of any formula. Each panel is 2356.09 by
    // 1642.55 pixels, which leaves (7086.61 - 4 * 1642.55) / 3 = 172.14 between panels in a
    // column.
    EXPECT_NEAR(f[0].left(), 649.56, 0.01);
    EXPECT_NEAR(f[0].top(), 874.19, 0.01);
    EXPECT_NEAR(f[0].right(), 3005.65, 0.01);
    EXPECT_NEAR(f[0].bottom(), 2516.74, 0.01);
    EXPECT_NEAR(f[7].left(), 3301.35, 0.01);
    EXPECT_NEAR(f[7].top(), 6318.26, 0.01);
    EXPECT_NEAR(f[7].right(), 5657.44, 0.01);
    EXPECT_NEAR(f[7].bottom(), 7960.81, 0.01);
    // Left column first, top to bottom; the last panel ends on the safe line.
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(f[k].left(), x0);
        // The right column is anchored to the right edge of the area, so the space left over falls
        // between the columns.
        EXPECT_DOUBLE_EQ(f[4 + k].right(), x0 + iw);
        if (k > 0) {
            EXPECT_NEAR(f[k].top() - f[k - 1].bottom(), f[1].top() - f[0].bottom(), 1e-9);
        }
    }
    EXPECT_NEAR(f[3].bottom(), y0 + ih, 1e-9);
}

TEST(YonkomaFrames, TitledPagesHaveATitleFrameAndFourGaps) {
    const double iw = 5000, ih = 7000, x0 = 100, y0 = 200;
    const QVector<QRectF> f = yonkomaFrames(kComicTemplateYonkomaTitle, x0, y0, iw, ih);
    ASSERT_EQ(f.size(), 10);
    // Title and panel heights are fixed fractions of the area and the gaps take the rest: for 7000
    // the title is 460.74 and a panel 1485.35, leaving 597.87, or 149.47 for each of four gaps.
    const double th = ih * 140.0 / 2127.0, ph = ih * 1354.0 / 6381.0;
    const double gap = (ih - 4 * ph - th) / 4;
    for (int column = 0; column < 2; ++column) {
        // Each column holds five frames with its title first, so the titles are at 0 and 5 and the
        // panels follow each one.
        const QRectF title = f[column * 5];
        EXPECT_DOUBLE_EQ(title.top(), y0);
        EXPECT_NEAR(title.height(), th, 1e-9);
        for (int k = 0; k < 4; ++k) {
            const QRectF p = f[column * 5 + 1 + k];
            EXPECT_NEAR(p.top(), y0 + th + gap + k * (gap + ph), 1e-9);
            EXPECT_NEAR(p.height(), ph, 1e-9);
            EXPECT_NEAR(p.width(), iw * 996.0 / 2117.0, 1e-9);
        }
    }
    EXPECT_NEAR(f[9].bottom(), y0 + ih, 1e-9);
    // A template without yonkoma panels gives an empty list, not an error.
    EXPECT_TRUE(yonkomaFrames(kComicTemplateB4, 0, 0, 10, 10).isEmpty());
}

TEST(DialogComicGuide, WithoutAGuideItFitsTheDocument) {
    DialogComicGuide dialog;
    EXPECT_EQ(dialog.windowTitle(), "Comic Guide Lines Settings");
    // 4299 pixels at 600 dpi are 18.2 cm. Taking off the default 3 mm bleed on both sides gives
    // the 17.6 outer width, and the inner size is 2 cm less again.
    auto doc = Document(4299, 6071, 600);
    dialog.readGuide(*doc);
    EXPECT_EQ(dialog.sizeField(0)->text(), "17.6");
    EXPECT_EQ(dialog.sizeField(1)->text(), "25.1");
    EXPECT_EQ(dialog.sizeField(2)->text(), "15.6");
    EXPECT_EQ(dialog.sizeField(3)->text(), "23.1");
    EXPECT_EQ(dialog.bleedField()->text(), "3.0");
    EXPECT_EQ(dialog.spineField()->text(), "0");
    EXPECT_FALSE(dialog.spreadBox()->isChecked());
    EXPECT_FALSE(dialog.spineField()->isEnabled());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.unitBox(i)->currentText(), "cm");
}

TEST(DialogComicGuide, WithAGuideAndBack) {
    auto doc = Document(400, 600, 600);
    // The reference points into the document, so after writeGuide the same name shows what the
    // dialog stored.
    neet::CMangaComicGuide& g = doc->comicGuide;
    g.defined = true;
    g.visible = false;
    g.outerWidth = 18.2;
    // 5000 goes with unit 0, pixels, and must come back unconverted; the three size units set here
    // differ so that a mix-up would show.
    g.outerHeight = 5000;
    g.outerHeightUnit = 0;
    g.innerWidth = 7.5;
    g.innerWidthUnit = 2;
    g.innerHeight = 21.9;
    g.bleed = 0.3;
    g.spread = true;
    g.spineWidth = 1.5;
    DialogComicGuide dialog;
    dialog.readGuide(*doc);
    EXPECT_EQ(dialog.sizeField(0)->text(), "18.2");
    EXPECT_EQ(dialog.sizeField(1)->text(), "5000");
    EXPECT_EQ(dialog.unitBox(1)->currentIndex(), 0);
    EXPECT_EQ(dialog.unitBox(2)->currentIndex(), 2);
    EXPECT_EQ(dialog.bleedField()->text(), "3");
    EXPECT_TRUE(dialog.spreadBox()->isChecked());
    EXPECT_TRUE(dialog.spineField()->isEnabled());
    EXPECT_EQ(dialog.spineField()->text(), "15");
    Type(dialog.bleedField(), "5");
    // Clearing a field stores 0 but keeps its unit.
    dialog.sizeField(2)->clear();
    dialog.writeGuide(*doc);
    EXPECT_DOUBLE_EQ(g.bleed, 0.5);
    EXPECT_EQ(g.innerWidth, 0.0);
    EXPECT_EQ(g.innerWidthUnit, 2);
    // Values nobody edited survive the trip through text, including the spine's change to
    // millimetres and back.
    EXPECT_DOUBLE_EQ(g.outerHeight, 5000);
    EXPECT_DOUBLE_EQ(g.spineWidth, 1.5);
    // OK always shows the guide.
    EXPECT_TRUE(g.visible);
    EXPECT_TRUE(g.defined);
}

TEST(DialogComicGuide, UncheckedSpreadShowsZeroButStoresItsText) {
    auto doc = Document(400, 600, 600);
    doc->comicGuide.defined = true;
    doc->comicGuide.spineWidth = 2;
    DialogComicGuide dialog;
    // The stored 2 cm is not shown while the spread is off; the field reads 0.
    dialog.readGuide(*doc);
    EXPECT_EQ(dialog.spineField()->text(), "0");
    dialog.spineField()->setText("7");
    dialog.writeGuide(*doc);
    // Writing takes the spine text whatever the check box says: 7 mm is stored as 0.7 cm with the
    // spread still off.
    EXPECT_DOUBLE_EQ(doc->comicGuide.spineWidth, 0.7);
    EXPECT_FALSE(doc->comicGuide.spread);
}

TEST(DialogComicGuide, AnyTextTypedStoresABoundedLength) {
    // The limit of 30000 applies to the number as typed. The bleed and spine are then divided by
    // ten, which is why their limit is 3000 cm. A huge finite number is held at the limit, while
    // "inf" and "nan" count as 0.
    const struct {
        const char* text;
        double size;  // stored finish width
        double bleedCm;
    } cases[] = {{"-5", 0, 0},           {"1e308", 30000, 3000},
                 {"abc", 0, 0},          {"", 0, 0},
                 {"nan", 0, 0},          {"inf", 0, 0},
                 {"30000", 30000, 3000}, {"0.333333", 0.333333, 0.0333333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto doc = Document(100, 100, 600);
        DialogComicGuide dialog;
        // The text is set from code to get past the field's own filter, so writeGuide has to cope
        // with it alone.
        dialog.sizeField(0)->setText(QString::fromLatin1(c.text));
        dialog.bleedField()->setText(QString::fromLatin1(c.text));
        dialog.spineField()->setText(QString::fromLatin1(c.text));
        dialog.writeGuide(*doc);
        EXPECT_DOUBLE_EQ(doc->comicGuide.outerWidth, c.size);
        EXPECT_DOUBLE_EQ(doc->comicGuide.bleed, c.bleedCm);
        EXPECT_DOUBLE_EQ(doc->comicGuide.spineWidth, c.bleedCm);
        EXPECT_TRUE(std::isfinite(doc->comicGuide.outerWidth));
    }
    // Typing is filtered too: a minus sign does not get into a size.
    DialogComicGuide dialog;
    Type(dialog.sizeField(0), "-5");
    EXPECT_FALSE(dialog.sizeField(0)->text().startsWith('-'));
}

TEST(WidgetNewComic, RememberedKeysRestoreAndBadOnesAreHarmless) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An ini file in a temporary folder keeps the test away from the user's own settings.
    QSettings settings(folder.filePath("Config.ini"), QSettings::IniFormat);
    settings.setValue("newDialog/comicTemplate2", 5);
    settings.setValue("newDialog/comicDpi", "350");
    settings.setValue("newDialog/comicNuritashi", "3");
    settings.setValue("newDialog/comicFrameWidth", 20);
    settings.setValue("newDialog/comicBgIndex", 1);
    settings.setValue("newDialog/comicOuterWidth", "18.2");
    settings.setValue("newDialog/comicOuterHeightUnit", 2);
    WidgetNewComic tab;
    // The template has to be applied before the other keys, since choosing one resets sizes, units
    // and bleed. In the other order the remembered 18.2 and the bleed of 3 would be overwritten.
    restoreComicTab(tab, &settings);
    EXPECT_EQ(tab.templateBox()->currentIndex(), kComicTemplateYonkoma);
    EXPECT_EQ(tab.dpiBox()->currentText(), "350");
    EXPECT_EQ(tab.bleedField()->text(), "3");
    EXPECT_EQ(tab.frameWidthBox()->value(), 20);
    EXPECT_TRUE(tab.frameWidthBox()->isEnabled());
    EXPECT_EQ(tab.bgIndex(), 1);
    EXPECT_EQ(tab.sizeField(0)->text(), "18.2");
    // Restoring a unit does not convert the number: 36.4 comes from the yonkoma template in
    // centimetres and now reads as inches.
    EXPECT_EQ(tab.sizeField(1)->text(), "36.4");  // from the template, kept in its new unit
    EXPECT_EQ(tab.unitState(1), 2);
    EXPECT_EQ(tab.captionLabel()->text(), "1.45 mm");

    const char* const keys[] = {"comicTemplate2", "comicFrameWidth", "comicBgIndex",
                                "comicOuterWidthUnit", "comicInnerHeightUnit"};
    settings.setValue("newDialog/comicDpi", "nan");
    for (const char* value : {"-1", "99999", "abc", "1e9"}) {
        SCOPED_TRACE(value);
        // The same bad value goes into every indexed key, while the good keys written earlier,
        // such as the outer height's unit, stay in the file. That is why only units 0 and 3 are
        // checked below.
        for (const char* k : keys) settings.setValue(QString("newDialog/") + k, value);
        WidgetNewComic other;
        restoreComicTab(other, &settings);
        EXPECT_EQ(other.templateBox()->currentIndex(), 0);
        EXPECT_EQ(other.bgIndex(), 0);
        // The frame width may land anywhere in its range, as long as it stays within 1 to 100.
        EXPECT_GE(other.frameWidthBox()->value(), 1);
        EXPECT_LE(other.frameWidthBox()->value(), 100);
        EXPECT_EQ(other.unitState(0), 1);
        EXPECT_EQ(other.unitState(3), 1);
        EXPECT_EQ(other.dpi(), 1);
        EXPECT_EQ(other.captionLabel()->text(), "0.00 mm");
    }
    WidgetNewComic other;
    restoreComicTab(other, nullptr);  // no settings: nothing read
}
