// The standard tab of the New dialog: templates, units, resolution, reversing, and the history
// of sizes with its file.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>

#include "ui/dialogs/dialog_new_image.h"
#include "ui/dialogs/size_fields.h"
#include "ui/dialogs/widget_bg.h"

namespace {

// The user's own actions: typing into a widget key by key (through its validator), activating a
// combo entry.
void typeKeys(QWidget* widget, const QString& text) {
    // The key code is 0 and only the event's text carries the character, which is what a line edit
    // inserts. sendEvent delivers at once, so each character is handled before the next one is
    // sent and no event loop has to run.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Typed characters go in at the cursor, so the old text has to be cleared first. clear() emits
// textChanged but not textEdited, while the typed keys emit both, so only the typing looks like a
// user's edit.
void retypeField(QLineEdit* field, const QString& text) {
    field->clear();
    typeKeys(field, text);
}

// Setting the index from code emits currentIndexChanged at most; QComboBox emits activated only
// for a user's choice, so it is emitted by hand. This also lets a test choose the entry that is
// already current.
void chooseItem(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The row must already be in the view's model, so tests call updateHistoryList() after
// addHistory() and before this. The handler is called directly, with the current index set first
// as a real click would do.
void clickRow(WidgetNewStandard& tab, int row) {
    const QModelIndex index = tab.historyView()->model()->index(row, 0);
    tab.historyView()->setCurrentIndex(index);
    tab.onHistoryClick(index);
}

// The cast is unchecked: it holds only while the history view's model is a QStringListModel.
QStringList listLines(const WidgetNewStandard& tab) {
    return static_cast<QStringListModel*>(tab.historyView()->model())->stringList();
}

}  // namespace

TEST(NewStandardTab, StartsAt1600By1200PixelsAt350Dpi) {
    WidgetNewStandard tab;
    EXPECT_EQ(WidgetNewStandard::current(), &tab);
    EXPECT_EQ(tab.widthText(), QStringLiteral("1600"));
    EXPECT_EQ(tab.heightText(), QStringLiteral("1200"));
    EXPECT_EQ(tab.widthPixels(), 1600);
    EXPECT_EQ(tab.heightPixels(), 1200);
    EXPECT_EQ(tab.widthUnit(), kUnitPixel);
    EXPECT_EQ(tab.heightUnit(), kUnitPixel);
    EXPECT_EQ(tab.dpi(), 350);
    EXPECT_EQ(tab.layerIndex(), 0);
    EXPECT_EQ(tab.bgIndex(), 0);
    EXPECT_EQ(tab.templateBox()->currentIndex(), 0);
    EXPECT_EQ(tab.templateBox()->count(), WidgetNewStandard::kTemplateCount);
    EXPECT_EQ(tab.templateBox()->itemText(3), QStringLiteral("A4 (210 * 297 mm)"));
    EXPECT_EQ(tab.templateBox()->itemText(12), QStringLiteral("LINE Stickers (x1)"));
    EXPECT_EQ(tab.templateBox()->itemText(18), QStringLiteral("Business Card (JP) (91mm * 55mm)"));
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
}

// Numbers outside the range go to the nearer end, but text that does not read as an int counts as
// 1, not as the upper end. That covers "1e9" and also "99999999999", which is all digits but
// overflows an int.
TEST(NewStandardTab, ResolutionTextIsHeldTo1Through2400) {
    struct Case {
        const char* text;
        int dpi;
    };
    const Case cases[] = {{"350", 350}, {"1", 1},          {"0", 1},       {"-20", 1},
                          {"abc", 1},   {"", 1},           {"2400", 2400}, {"2401", 2400},
                          {"1e9", 1},   {"99999999999", 1}};
    WidgetNewStandard tab;
    for (const Case& c : cases) {
        tab.dpiBox()->setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(tab.dpi(), c.dpi) << c.text;
    }
}

TEST(NewStandardTab, PaperTemplatesSetTextsUnitsAndCounts) {
    struct Case {
        int entry;
        const char* width;
        const char* height;
        int unit;
        int pixelsX;
        int pixelsY;
    };
    // Counts are cm / 2.54 * dpi with the fraction cut off, not rounded: 5.9 cm at 350 dpi is
    // 812.99 and gives 812, and 21.0 cm is 2893.7 and gives 2893. Pixel templates pass their
    // numbers through unchanged.
    const Case cases[] = {
        {3, "21.0", "29.7", kUnitCm, 2893, 4092},      // A4 at 350 dpi
        {1, "42.0", "59.4", kUnitCm, 5787, 8185},      // A2
        {6, "51.5", "72.8", kUnitCm, 7096, 10031},     // B2
        {12, "370", "320", kUnitPixel, 370, 320},      // LINE stickers x1
        {14, "1480", "1280", kUnitPixel, 1480, 1280},  // x4
        {20, "5.9", "8.6", kUnitCm, 812, 1185},        // small trading card
    };
    for (const Case& c : cases) {
        WidgetNewStandard tab;
        tab.templateBox()->setCurrentIndex(c.entry);
        EXPECT_EQ(tab.widthText(), QString::fromLatin1(c.width)) << c.entry;
        EXPECT_EQ(tab.heightText(), QString::fromLatin1(c.height)) << c.entry;
        EXPECT_EQ(tab.widthUnit(), c.unit);
        EXPECT_EQ(tab.heightUnit(), c.unit);
        // The unit is read in two ways, and both must follow the template, or a later unit switch
        // could start from a stale unit.
        EXPECT_EQ(tab.widthUnitState(), c.unit);
        EXPECT_EQ(tab.heightUnitState(), c.unit);
        EXPECT_EQ(tab.widthPixels(), c.pixelsX) << c.entry;
        EXPECT_EQ(tab.heightPixels(), c.pixelsY) << c.entry;
        // A typed size or resolution sets the template back to entry 0. The texts a template
        // writes itself must not do so, or the choice would undo itself at once.
        EXPECT_EQ(tab.templateBox()->currentIndex(), c.entry) << "writing texts is no edit";
    }
}

TEST(NewStandardTab, NewResolutionRecountsCmSizesAndClearsTheTemplate) {
    WidgetNewStandard tab;
    tab.templateBox()->setCurrentIndex(3);
    tab.dpiBox()->setFocus();
    // With everything selected, the first key replaces the old "350". The box then passes through
    // 6 and 60 before it reaches 600, and the counts must end up matching the last value.
    tab.dpiBox()->lineEdit()->selectAll();
    typeKeys(tab.dpiBox()->lineEdit(), QStringLiteral("600"));
    EXPECT_EQ(tab.dpi(), 600);
    // The recount starts from the cm text, not from the previous count: 21.0 / 2.54 * 600 is
    // 4960.6 and gives 4960, whereas scaling the already cut 2893 by 600 / 350 would give 4959.
    EXPECT_EQ(tab.widthPixels(), 4960);
    EXPECT_EQ(tab.heightPixels(), 7015);
    EXPECT_EQ(tab.templateBox()->currentIndex(), 0);
    EXPECT_EQ(tab.widthText(), QStringLiteral("21.0"));

    // In pixels the counts stay whatever the resolution.
    WidgetNewStandard pixels;
    chooseItem(pixels.dpiBox(), 1);
    EXPECT_EQ(pixels.dpi(), 600);
    EXPECT_EQ(pixels.widthPixels(), 1600);
    EXPECT_EQ(pixels.heightPixels(), 1200);
}

TEST(NewStandardTab, UnitSwitchShowsTheCountWithoutChangingIt) {
    WidgetNewStandard tab;
    // 1600 / 350 * 2.54 is 11.611, shown as 11.61. Reading that text back would give 1599, so the
    // switch must keep the stored count and not derive it from the rounded text. The same goes for
    // 4.57 inch below.
    chooseItem(tab.widthUnitBox(), kUnitCm);
    EXPECT_EQ(tab.widthText(), QStringLiteral("11.61"));
    EXPECT_EQ(tab.widthPixels(), 1600);
    chooseItem(tab.widthUnitBox(), kUnitInch);
    EXPECT_EQ(tab.widthText(), QStringLiteral("4.57"));
    chooseItem(tab.widthUnitBox(), kUnitPixel);
    EXPECT_EQ(tab.widthText(), QStringLiteral("1600"));
    EXPECT_EQ(tab.widthPixels(), 1600);
    // The same unit again changes nothing, even a text typed meanwhile.
    tab.widthField()->setText(QStringLiteral("5"));
    // The index does not change here, so only the emitted activated signal can reach the tab.
    chooseItem(tab.widthUnitBox(), kUnitPixel);
    EXPECT_EQ(tab.widthText(), QStringLiteral("5"));
    EXPECT_EQ(tab.heightText(), QStringLiteral("1200"));
}

TEST(NewStandardTab, TypedSizes) {
    WidgetNewStandard tab;
    // In pixels, a number above 20000 is also corrected in the field, so the text and the count
    // agree.
    retypeField(tab.widthField(), QStringLiteral("25000"));
    EXPECT_EQ(tab.widthText(), QStringLiteral("20000"));
    EXPECT_EQ(tab.widthPixels(), 20000);

    retypeField(tab.widthField(), QStringLiteral("640"));
    EXPECT_EQ(tab.widthPixels(), 640);

    tab.templateBox()->setCurrentIndex(3);
    // 200 cm at 350 dpi would be 27559 pixels, so the count is held to 20000. Unlike in pixels,
    // the text stays as typed, and the edit clears the A4 template.
    retypeField(tab.heightField(), QStringLiteral("200"));
    EXPECT_EQ(tab.heightPixels(), 20000);
    EXPECT_EQ(tab.heightText(), QStringLiteral("200"));
    EXPECT_EQ(tab.templateBox()->currentIndex(), 0);

    // The validator keeps letters out of the field; the count stays.
    const int before = tab.widthPixels();
    // Clearing the field leaves it empty and none of the three letters gets in, so an empty text
    // must not reset the count to 0 or 1.
    retypeField(tab.widthField(), QStringLiteral("nan"));
    EXPECT_EQ(tab.widthText(), QString());
    EXPECT_EQ(tab.widthPixels(), before);
}

// Whether File > New must say that the document gets less than was asked.
TEST(NewStandardTab, SizeReducedFollowsTheLastReadOfEachSide) {
    WidgetNewStandard tab;
    EXPECT_FALSE(tab.sizeReduced());
    // Exactly 20000 is still allowed; the flag starts at 20001.
    retypeField(tab.widthField(), QStringLiteral("20000"));
    EXPECT_FALSE(tab.sizeReduced());
    retypeField(tab.widthField(), QStringLiteral("20001"));
    // The flag must record the number that was asked for. Judged by the held count of 20000,
    // nothing would seem to be lost.
    EXPECT_TRUE(tab.sizeReduced());
    EXPECT_EQ(tab.widthPixels(), 20000);
    // Reversed, the held side is the height.
    tab.onExchange();
    EXPECT_TRUE(tab.sizeReduced());
    // Each side has its own flag, and the flags move with the sides when they are reversed. A good
    // width therefore cannot clear the height's flag; only a new height can.
    retypeField(tab.widthField(), QStringLiteral("640"));
    EXPECT_TRUE(tab.sizeReduced());
    retypeField(tab.heightField(), QStringLiteral("480"));
    EXPECT_FALSE(tab.sizeReduced());

    // A paper size at a resolution too fine for it: A2 is 56125 px wide at 2400 dpi.
    tab.setDpi(2400);
    // At 2400 dpi the 42.0 cm side comes to 39685 pixels and the 59.4 cm side to 56125, so both
    // are over the limit.
    tab.templateBox()->setCurrentIndex(1);
    EXPECT_TRUE(tab.sizeReduced());
    tab.setDpi(350);
    tab.templateBox()->setCurrentIndex(3);
    EXPECT_FALSE(tab.sizeReduced());

    // A remembered count beyond the limit, as a damaged settings file may hold.
    tab.setWidthPixels(20001);
    EXPECT_TRUE(tab.sizeReduced());
    tab.setWidthPixels(20000);
    EXPECT_FALSE(tab.sizeReduced());
}

TEST(NewStandardTab, ReverseSwapsTextsUnitsAndCounts) {
    WidgetNewStandard tab;
    tab.templateBox()->setCurrentIndex(3);
    // Different units on the two sides make a swap of the units visible; with cm on both, a
    // forgotten swap would pass unnoticed.
    chooseItem(tab.heightUnitBox(), kUnitInch);
    const int w = tab.widthPixels();
    const int h = tab.heightPixels();
    const QString wText = tab.widthText();
    const QString hText = tab.heightText();
    tab.onExchange();
    EXPECT_EQ(tab.widthText(), hText);
    EXPECT_EQ(tab.heightText(), wText);
    EXPECT_EQ(tab.widthUnit(), kUnitInch);
    EXPECT_EQ(tab.heightUnit(), kUnitCm);
    EXPECT_EQ(tab.widthUnitState(), kUnitInch);
    EXPECT_EQ(tab.heightUnitState(), kUnitCm);
    // The counts themselves change places and are not read again from the texts. The height now
    // reads 11.69 inch, which at 350 dpi would come to 4091 instead of 4092.
    EXPECT_EQ(tab.widthPixels(), h);
    EXPECT_EQ(tab.heightPixels(), w);

    WidgetNewStandard paper;
    paper.templateBox()->setCurrentIndex(3);
    // This time the swap goes through the button, which checks its connection as well. The texts
    // move as they are, so "21.0" keeps its trailing zero.
    paper.exchangeButton()->click();
    EXPECT_EQ(paper.widthText(), QStringLiteral("29.7"));
    EXPECT_EQ(paper.heightText(), QStringLiteral("21.0"));
    EXPECT_EQ(paper.widthPixels(), 4092);
    EXPECT_EQ(paper.heightPixels(), 2893);
}

TEST(NewStandardTab, BackgroundSwatchFollowsTheList) {
    WidgetNewStandard tab;
    tab.swatch()->resize(40, 20);
    // The colour is handed over while entry 0 is chosen, so the swatch must still show its white
    // and light grey squares inside a dark edge. The colour appears only once entry 1 is chosen.
    tab.setBackground(0, 0xFF102030u);
    ASSERT_EQ(tab.swatch()->image().width(), 20);  // the left half only
    EXPECT_EQ(tab.swatch()->image().pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(tab.swatch()->image().pixel(9, 4), 0xFFE0E0E0u);
    EXPECT_EQ(tab.swatch()->image().pixel(0, 0), 0xFF202020u);
    chooseItem(tab.backgroundBox(), 1);
    EXPECT_EQ(tab.swatch()->backgroundIndex(), 1);
    EXPECT_EQ(tab.swatch()->image().pixel(4, 4), 0xFF102030u);
    EXPECT_EQ(tab.bgColor(), 0xFF102030u);
    // The setter is static and takes no tab, yet the change must show up in the open one.
    WidgetNewStandard::setBgIndex(0);
    EXPECT_EQ(tab.bgIndex(), 0);
    WidgetNewStandard::setBgIndex(5);  // no such entry
    EXPECT_EQ(tab.bgIndex(), 0);
}

// --- History ---

TEST(NewStandardTab, HistoryKeepsEachSizeOnceNewestFirst) {
    WidgetNewStandard tab;
    tab.addHistory();
    tab.templateBox()->setCurrentIndex(3);
    tab.addHistory();
    tab.templateBox()->setCurrentIndex(12);
    tab.dpiBox()->setEditText(QStringLiteral("72"));
    tab.addHistory();
    // The size is already in the history, so adding it again moves it to the front instead of
    // listing it twice. The text "21.0" is stored as a number, which is why the line reads "21
    // cm".
    tab.templateBox()->setCurrentIndex(3);
    tab.dpiBox()->setEditText(QStringLiteral("350"));
    tab.addHistory();  // the A4 entry again
    tab.updateHistoryList();
    EXPECT_EQ(listLines(tab), (QStringList{"21 cm * 29.7 cm (350 dpi)", "370 px * 320 px (72 dpi)",
                                           "1600 px * 1200 px (350 dpi)"}));
}

TEST(NewStandardTab, HistoryHoldsTwentySizes) {
    WidgetNewStandard tab;
    for (int i = 1; i <= WidgetNewStandard::kHistoryMax; ++i) {
        // setText() is not a user's edit, but addHistory() takes the size from the field's text,
        // so each pass stores a different width.
        tab.widthField()->setText(QString::number(i));
        tab.addHistory();
    }
    ASSERT_EQ(tab.history().size(), 20);
    EXPECT_EQ(tab.history().last().width, 1);
    tab.widthField()->setText(QStringLiteral("21"));
    // The twenty-first size pushes out the oldest, width 1, and leaves width 2 as the last.
    tab.addHistory();
    ASSERT_EQ(tab.history().size(), 20);
    EXPECT_EQ(tab.history().first().width, 21);
    EXPECT_EQ(tab.history().last().width, 2);
}

TEST(NewStandardTab, HistoryItemOfTextThatIsNoNumber) {
    WidgetNewStandard tab;
    // setText() does not hold back what the validator would refuse from the keyboard, so the text
    // really is "abc" and is stored as width 0.
    tab.widthField()->setText(QStringLiteral("abc"));
    tab.dpiBox()->setEditText(QStringLiteral("9999"));
    tab.addHistory();
    ASSERT_EQ(tab.history().size(), 1);
    EXPECT_EQ(tab.history()[0].width, 0);
    EXPECT_EQ(tab.history()[0].height, 1200);
    EXPECT_EQ(tab.history()[0].dpi, 9999);  // as typed, not held
}

TEST(NewStandardTab, HistoryFileRoundTrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("NewHistory.ini"));
    {
        WidgetNewStandard tab;
        tab.saveHistory(path);  // nothing to save: no file
        EXPECT_FALSE(QFile::exists(path));
        tab.addHistory();
        tab.templateBox()->setCurrentIndex(3);
        // This turns 29.7 cm into the text "11.69", the height expected after loading.
        chooseItem(tab.heightUnitBox(), kUnitInch);
        tab.addHistory();
        tab.saveHistory(path);
    }
    QSettings file(path, QSettings::IniFormat);
    // Group 0 is the newest size. Units are stored as words, not as the numbers used in the code.
    EXPECT_EQ(file.value("0/widthUnit").toString(), QStringLiteral("cm"));
    EXPECT_EQ(file.value("0/heightUnit").toString(), QStringLiteral("inch"));
    EXPECT_EQ(file.value("1/widthUnit").toString(), QStringLiteral("px"));
    EXPECT_EQ(file.value("1/dpi").toInt(), 350);

    WidgetNewStandard tab;
    tab.loadHistory(path);
    ASSERT_EQ(tab.history().size(), 2);
    EXPECT_EQ(tab.history()[0].width, 21.0);
    EXPECT_EQ(tab.history()[0].height, 11.69);
    EXPECT_EQ(tab.history()[0].widthUnit, kUnitCm);
    EXPECT_EQ(tab.history()[0].heightUnit, kUnitInch);
    EXPECT_EQ(tab.history()[1].width, 1600);
    EXPECT_EQ(tab.history()[1].dpi, 350);
}

TEST(NewStandardTab, HistoryFileDefaultsDamageAndLength) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NewHistory.ini"));
    {
        // The inner block matters: QSettings writes its changes to disk at the latest when it is
        // destroyed, so the file is complete before loadHistory() reads it.
        QSettings file(path, QSettings::IniFormat);
        file.setValue("0/width", 12.5);  // only the width: the rest defaults
        file.setValue("1/width", "nan");
        file.setValue("1/height", 3);
        file.setValue("2/width", 5);
        file.setValue("2/height", "inf");
        file.setValue("3/width", 7);
        // "mm" is not a known unit, so it falls back to pixels, unit 0, without losing the item.
        file.setValue("3/widthUnit", "mm");
        file.setValue("3/heightUnit", "inch");
        for (int i = 4; i < 30; ++i) file.setValue(QString("%1/width").arg(i), i);
        file.setValue("31/width", 99);  // past the gap at 30: not read
    }
    WidgetNewStandard tab;
    tab.loadHistory(path);
    // Items 0 and 3 plus the 26 from 4 to 29 remain. Loading does not cut the list to twenty, and
    // a damaged item is skipped without ending the read, while a missing number ends it.
    ASSERT_EQ(tab.history().size(), 2 + 26);  // damaged 1 and 2 dropped, every other item kept
    EXPECT_EQ(tab.history()[0], (NewHistoryItem{12.5, 10, 0, 0, 600}));
    EXPECT_EQ(tab.history()[1], (NewHistoryItem{7, 10, 0, 2, 600}));
    EXPECT_EQ(tab.history().last().width, 29);

    // Loading replaces the list instead of adding to it, so a missing file leaves it empty.
    tab.loadHistory(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_TRUE(tab.history().isEmpty());
}

TEST(NewStandardTab, HistoryClickRestoresTheSize) {
    WidgetNewStandard tab;
    tab.templateBox()->setCurrentIndex(3);
    tab.dpiBox()->setEditText(QStringLiteral("600"));
    tab.addHistory();
    // The tab is moved away from the stored size, so the click has to bring back texts, units and
    // counts together. The restored width reads "21", not the template's "21.0", since it is
    // written from the stored number.
    tab.templateBox()->setCurrentIndex(0);
    tab.widthField()->setText(QStringLiteral("800"));
    chooseItem(tab.widthUnitBox(), kUnitPixel);
    tab.updateHistoryList();
    clickRow(tab, 0);
    EXPECT_EQ(tab.widthText(), QStringLiteral("21"));
    EXPECT_EQ(tab.heightText(), QStringLiteral("29.7"));
    EXPECT_EQ(tab.widthUnit(), kUnitCm);
    EXPECT_EQ(tab.widthUnitState(), kUnitCm);
    EXPECT_EQ(tab.dpi(), 600);
    EXPECT_EQ(tab.widthPixels(), 4960);
    EXPECT_EQ(tab.heightPixels(), 7015);
    EXPECT_TRUE(tab.deleteButton()->isEnabled());
}

TEST(NewStandardTab, HistoryClickWithAnAbsurdResolution) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NewHistory.ini"));
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue("0/width", 2);
        file.setValue("0/height", 3);
        file.setValue("0/widthUnit", "inch");
        file.setValue("0/heightUnit", "inch");
        file.setValue("0/dpi", 999999);
    }
    WidgetNewStandard tab;
    tab.loadHistory(path);
    tab.updateHistoryList();
    clickRow(tab, 0);
    EXPECT_EQ(tab.dpi(), 2400);
    EXPECT_EQ(tab.widthPixels(), 4800);  // the counts follow the resolution the document gets
    EXPECT_EQ(tab.heightPixels(), 7200);
}

TEST(NewStandardTab, HistoryClickHoldsAbsurdSizes) {
    struct Case {
        double width;
        double height;
        const char* unit;
        int dpi;
        int pixelsX;
        int pixelsY;
        const char* widthText;
        bool reduced;
    };
    // Sizes are held to 1 through 20000 pixels, and only a cut from above counts as reduced: -50
    // inch is raised to 1 without setting the flag. A held pixel size has its text corrected,
    // while other units keep theirs, hence "1e+12". 3e9 does not fit in an int, so it has to be
    // limited before it is converted.
    const Case cases[] = {
        {100000, 20000, "px", 350, 20000, 20000, "20000", true},
        {20001, 0, "px", 350, 20000, 1, "20000", true},
        {1e12, 1e-9, "cm", 350, 20000, 1, "1e+12", true},
        {-50, 8.5, "inch", -3, 1, 8, "-50", false},  // dpi -3 is held to 1
        {3e9, 4e9, "px", 72, 20000, 20000, "20000", true},
        {50, 50, "inch", 400, 20000, 20000, "50", false},  // exactly on the limit
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("NewHistory.ini"));
        {
            QSettings file(path, QSettings::IniFormat);
            // The cases share one path, so the previous case's values are removed first.
            file.clear();
            file.setValue("0/width", c.width);
            file.setValue("0/height", c.height);
            file.setValue("0/widthUnit", c.unit);
            file.setValue("0/heightUnit", c.unit);
            file.setValue("0/dpi", c.dpi);
        }
        WidgetNewStandard tab;
        tab.loadHistory(path);
        tab.updateHistoryList();
        clickRow(tab, 0);
        EXPECT_EQ(tab.widthPixels(), c.pixelsX) << c.width;
        EXPECT_EQ(tab.heightPixels(), c.pixelsY) << c.height;
        EXPECT_EQ(tab.widthText(), QString::fromLatin1(c.widthText)) << c.width;
        EXPECT_EQ(tab.sizeReduced(), c.reduced) << c.width;
    }
}

TEST(NewStandardTab, DeletingHistoryRows) {
    WidgetNewStandard tab;
    tab.onHistoryDelete();  // empty: nothing
    tab.addHistory();
    tab.widthField()->setText(QStringLiteral("10"));
    tab.addHistory();
    tab.updateHistoryList();
    // Filling the list selects nothing, and the button depends on a current row, not on the list
    // having entries.
    tab.updateDeleteButton();
    EXPECT_FALSE(tab.deleteButton()->isEnabled()) << "no row chosen yet";
    tab.onHistoryDelete();  // no current row: nothing
    EXPECT_EQ(tab.history().size(), 2);
    clickRow(tab, 1);
    EXPECT_TRUE(tab.deleteButton()->isEnabled());
    // Row 1 is the older size, 1600 pixels wide, so width 10 remains. The delete refreshes the
    // list itself; no updateHistoryList() is needed before the lines are read.
    tab.onHistoryDelete();
    ASSERT_EQ(tab.history().size(), 1);
    EXPECT_EQ(tab.history()[0].width, 10);
    EXPECT_EQ(listLines(tab), QStringList{"10 px * 1200 px (350 dpi)"});
    // Only the current row is set, without a click, since the delete goes by the view's current
    // index.
    tab.historyView()->setCurrentIndex(tab.historyView()->model()->index(0, 0));
    tab.onHistoryDelete();
    EXPECT_TRUE(tab.history().isEmpty());
    EXPECT_FALSE(tab.deleteButton()->isEnabled());
}

TEST(NewStandardTab, HistoryLines) {
    // The fields are width, height, their two units (0 px, 1 cm, 2 inch) and the resolution.
    // Pixels lose their fraction, so 1600.9 shows as 1600, while other units show up to six
    // significant digits.
    EXPECT_EQ(WidgetNewStandard::historyLine({1600.9, 1200, 0, 0, 350}),
              QStringLiteral("1600 px * 1200 px (350 dpi)"));
    EXPECT_EQ(WidgetNewStandard::historyLine({21, 29.7, 1, 1, 350}),
              QStringLiteral("21 cm * 29.7 cm (350 dpi)"));
    EXPECT_EQ(WidgetNewStandard::historyLine({8.5, 11, 2, 2, 300}),
              QStringLiteral("8.5 inch * 11 inch (300 dpi)"));
    EXPECT_EQ(WidgetNewStandard::historyLine({1.23456789, 2, 1, 0, 72}),
              QStringLiteral("1.23457 cm * 2 px (72 dpi)"));
}
