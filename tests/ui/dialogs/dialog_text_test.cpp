// The text dialog on its own, its clock injected: the − and + buttons in both units, line breaks
// and OK, "@" faces writing in columns, rotation, Clear and Exchange with the enable states, the
// quiet second before a preview after typing and none after a click on a choice, remembered values
// and the three settings keys; and the font chooser: its case-sensitive filter, rows picked by
// their unfiltered index, the wheel's row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "base/system/clock.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/dialogs/text/dialog_text_font.h"

namespace {

// The time in milliseconds, moved by hand: it stands still until a test assigns it, so a wait can
// be checked to the exact millisecond without sleeping. It is shared by the tests here, so a test
// that depends on it sets its own start value.
int64_t g_now = 0;

// A pixel outside the image reads as 0. Callers OR the result with 0xff000000 to leave alpha out
// of the comparison, so a missing pixel becomes opaque black, which matches none of the colours
// expected below.
uint32_t At(const neet::CImage32& image, int x, int y) {
    const uint32_t* p = image.PixelPtr(x, y);
    return p ? *p : 0u;
}
int64_t TestClock() {
    return g_now;
}

// The main settings the dialog reads and writes, in a file of the test's own.
class SettingsHost : public WidgetCanvasFileHost {
public:
    explicit SettingsHost(const QString& path) : file(path, QSettings::IniFormat) {}
    QSettings* settings() const override { return &file; }
    // Mutable because settings() is const but hands out a pointer through which the dialog writes.
    // Tests also use the member directly, to plant keys before a dialog opens and to read back
    // what one left.
    mutable QSettings file;
};

// The faces the dialog lists, in this order.
void UseFaces(const std::vector<std::wstring>& names, const std::vector<int32_t>& charSets) {
    // Both vectors are walked by the index of names, so charSets needs at least as many entries. A
    // face's position here is the font index the dialogs select, remember and save.
    neet::CFontList list;
    for (size_t i = 0; i < names.size(); ++i) list.Add(names[i], charSets[i]);
    neet::SetFontTables(list);
}

// The order and the spelling both matter. Tests use the positions as font indices: 2 is the one
// "@" face. "ms gothic" is in lower case so that a search for "Go" finds "MS UI Gothic" and passes
// it over.
const std::vector<std::wstring> kNames{L"DejaVu Sans", L"IPAGothic", L"@IPAGothic", L"MS UI Gothic",
                                       L"ms gothic"};
const std::vector<int32_t> kCharSets{0, 128, 128, 128, 128};

// Gives each test a fixed clock, forgotten dialog memory, five known faces and an empty settings
// file. All of these are process-wide hooks or static state that a dialog may consult while it is
// built, so they are in place before a test body creates one, and TearDown takes the hooks away
// again.
class DialogTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 5000;
        neet::SetTimeSource(&TestClock);
        // The remembered values outlive the dialog that set them. Without this reset a test would
        // start from the size, face or colours that the previous one left.
        DialogText::resetMemory();
        UseFaces(kNames, kCharSets);
        DialogTextFont::rememberedSearch().clear();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // folder for its settings file.
        ASSERT_TRUE(folder.isValid());
        host = std::make_unique<SettingsHost>(folder.filePath("Config.ini"));
        WidgetCanvasFileHost::set(host.get());
    }
    void TearDown() override {
        // Unhooked while the object still exists; the fixture's members are destroyed after
        // TearDown, and the global pointer would dangle from then on.
        WidgetCanvasFileHost::set(nullptr);
        neet::ResetFontTablesForTesting();
        neet::SetTimeSource(nullptr);
    }
    // The size box's text after typing it, then pressing − or + once.
    static QString Step(DialogText& d, const char* text, bool pixels, bool plus) {
        // The unit goes first, because the button's step depends on it: from the same text, points
        // may move by a half where pixels move to a whole number.
        d.unitBox()->setCurrentIndex(pixels ? 1 : 0);
        d.sizeBox()->setEditText(QString::fromLatin1(text));
        QTest::mouseClick(plus ? d.plusButton() : d.minusButton(), Qt::LeftButton);
        return d.sizeBox()->currentText();
    }

    // Declared before host so that it is destroyed after it. QSettings writes its unsaved changes
    // in its destructor, and the folder has to exist until then.
    QTemporaryDir folder;
    std::unique_ptr<SettingsHost> host;
};

}  // namespace

TEST_F(DialogTextTest, OpensWithItsControlsAndTexts) {
    DialogText d;
    EXPECT_EQ(d.windowTitle(), "Edit Text");
    EXPECT_EQ(d.sizeHint(), QSize(450, 1));
    EXPECT_EQ(d.fontBox()->count(), 5);
    EXPECT_EQ(d.fontBox()->itemText(2), "@IPAGothic");
    EXPECT_EQ(d.sizeBox()->count(), 18);
    EXPECT_EQ(d.sizeBox()->currentText(), "10");
    EXPECT_EQ(d.unitBox()->itemText(1), "pixel");
    EXPECT_EQ(d.alignBox()->itemText(2), "Right Align Text");
    // Index -1 with the text "0" means the angle is held as edited text, not as a chosen list
    // entry. Code that needs the angle can't take it from the index.
    EXPECT_EQ(d.rotationBox()->currentIndex(), -1);
    EXPECT_EQ(d.rotationBox()->currentText(), "0");
    EXPECT_EQ(d.edgeColorLabel(1)->text(), "Edge Color 2");
    EXPECT_EQ(d.clearButton()->text(), "Clear");
    EXPECT_EQ(d.exchangeButton()->text(), "Exchange");
    EXPECT_EQ(d.searchButton()->text(), "Search");
    EXPECT_EQ(d.rotationSlider()->minimum(), -180);
    EXPECT_EQ(d.rotationSlider()->maximum(), 180);
    EXPECT_EQ(d.edgeBox(0)->maximum(), 32);
    EXPECT_EQ(d.charSpacingBox()->minimum(), -512);
    EXPECT_EQ(DialogText::current(), &d);
}

TEST_F(DialogTextTest, MinusAndPlusButtonsInBothUnits) {
    DialogText d;
    // Points move by halves up to 20 and by whole numbers above: 20 goes down to 19.5, but 25 goes
    // to 24. Pixels land on whole numbers, so 7.6 goes up to 8. The ends hold at 1 and 1024. Texts
    // are compared, not values, so "1.0" after stepping down from 1.3 differs from the "1" that
    // stays put.
    const struct {
        const char* text;
        bool pixels, plus;
        const char* expected;
    } cases[] = {
        {"1", false, false, "1"},     {"1.3", false, false, "1.0"},  {"25", false, false, "24"},
        {"20", false, false, "19.5"}, {"1.5", true, false, "1"},     {"19", false, true, "19.5"},
        {"19.5", false, true, "20"},  {"1024", false, true, "1024"}, {"7.6", true, true, "8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Step(d, c.text, c.pixels, c.plus), QString::fromLatin1(c.expected))
            << c.text << (c.pixels ? " px " : " pt ") << (c.plus ? "+" : "-");
}

TEST_F(DialogTextTest, LineBreaksAndOk) {
    DialogText d;
    d.beginNewText(true);
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.updateOkButton());
    // A line break ends a line and does not open another, so "ab\n" is one line and "ab\n\n" is
    // two, while an unfinished last line such as "cd" still counts. A lone break is one empty
    // line, which is enough to enable OK; an empty editor gives no lines and disables it.
    const struct {
        const char* text;
        std::vector<std::wstring> lines;
        bool ok;
    } cases[] = {
        {"", {}, false},
        {"\n", {L""}, true},
        {"ab\n", {L"ab"}, true},
        {"ab\n\n", {L"ab", L""}, true},
        {"ab\ncd", {L"ab", L"cd"}, true},
    };
    for (const auto& c : cases) {
        d.editor()->setPlainText(QString::fromLatin1(c.text));
        EXPECT_EQ(d.okButton()->isEnabled(), c.ok) << c.text;
        neet::CTextData text;
        // The old line shows that storing replaces the record's lines instead of appending, even
        // when the editor is empty and the result is no lines at all.
        text.AddLine(L"old");
        d.storeTextStyle(text);
        EXPECT_EQ(text.lines, c.lines) << c.text;
    }
}

TEST_F(DialogTextTest, AnAtFaceWritesInColumnsAndAnyOtherFaceDoesNot) {
    DialogText d;
    // The order enters the "@" face twice and leaves it twice, so a column state that was set but
    // never cleared again would show up at index 1 or 3.
    for (int index : {0, 2, 1, 2, 3}) {
        d.selectFont(index);
        neet::CTextData text;
        d.storeTextStyle(text);
        EXPECT_EQ(text.font, kNames[size_t(index)]);
        EXPECT_EQ(text.charSet, kCharSets[size_t(index)]);
        EXPECT_EQ(text.column, index == 2) << index;
    }
    EXPECT_EQ(DialogText::memory().fontIndex, 3);
}

TEST_F(DialogTextTest, LoadFillsTheControlsAndStoreWritesThemBack) {
    neet::CTextData text;
    text.SetFont(L"IPAGothic", 128);
    text.cs = 24;
    text.unit = 1;
    // The spacing boxes hold whole numbers and the fraction is cut toward zero: -3.7 loads as -3,
    // where rounding down would give -4, and 2.2 loads as 2. Storing returns the box's value, so
    // the record comes back with -3.
    text.cm = -3.7;
    text.lm = 2.2;
    text.align = 2;
    text.bold = true;
    text.italic = true;
    text.antialias = false;
    // -0.5 rad is about -28.65 degrees, which rounds to -29 on the slider. Storing converts the
    // whole degrees back, so the record receives about -0.506 rad and not the original -0.5.
    text.rotRad = -0.5;
    text.edgePixel = 2;
    text.edgeColor = 0xff112233u;
    // No outer width, so the colour below must not reach the remembered one, which stays at black.
    text.edgePixel2 = 0;
    text.edgeColor2 = 0xff445566u;
    text.color = 0xff00ff00u;
    text.AddLine(L"\u6f22\u5b57");
    text.AddLine(L"Latin");
    DialogText d;
    d.loadTextStyle(text);
    EXPECT_EQ(d.fontBox()->currentIndex(), 1);
    EXPECT_EQ(d.sizeBox()->currentText(), "24");
    EXPECT_EQ(d.unitBox()->currentIndex(), 1);
    EXPECT_EQ(d.charSpacingBox()->value(), -3);
    EXPECT_EQ(d.lineSpacingBox()->value(), 2);
    EXPECT_EQ(d.alignBox()->currentIndex(), 2);
    EXPECT_TRUE(d.boldBox()->isChecked());
    EXPECT_FALSE(d.antialiasBox()->isChecked());
    EXPECT_EQ(d.rotationSlider()->value(), -29);
    EXPECT_EQ(d.rotationBox()->currentIndex(), -1);
    EXPECT_EQ(d.rotationBox()->currentText(), "-29");
    // The last line gets a break too. A final break adds no line when the text is stored, so the
    // lines survive the round trip unchanged.
    EXPECT_EQ(d.editor()->toPlainText(), QString::fromWCharArray(L"\u6f22\u5b57\nLatin\n"));
    // Filling the controls fires their change signals, yet loading must not leave a preview
    // waiting as if the user had edited something.
    EXPECT_FALSE(d.isPending());
    // The inner colour is taken with its width; the outer one without a width is not.
    EXPECT_EQ(DialogText::memory().edgeColor, 0xff112233u);
    EXPECT_EQ(DialogText::memory().edgeColor2, 0xff000000u);
    EXPECT_EQ(DialogText::memory().textColor, 0xff00ff00u);

    neet::CTextData back;
    d.storeTextStyle(back);
    EXPECT_EQ(back.font, L"IPAGothic");
    EXPECT_EQ(back.charSet, 128);
    EXPECT_EQ(back.cs, 24);
    EXPECT_EQ(back.unit, 1);
    EXPECT_EQ(back.cm, -3);
    EXPECT_EQ(back.align, 2);
    EXPECT_TRUE(back.italic);
    EXPECT_FALSE(back.column);
    EXPECT_DOUBLE_EQ(back.rotRad, -29 * M_PI / 180);
    EXPECT_EQ(back.edgePixel, 2);
    EXPECT_EQ(back.edgeColor, 0xff112233u);
    EXPECT_EQ(back.lines, text.lines);
    EXPECT_EQ(back.color, 0xff00ff00u);
}

// A face that is not installed stays the text's own through an edit instead of becoming
// whichever face the box showed.
TEST_F(DialogTextTest, AMissingFaceKeepsItsNameThroughAnEdit) {
    DialogText d;
    // A face is chosen first so that the box has something to fall back on wrongly; loading an
    // unknown name has to clear the selection to -1.
    d.selectFont(3);
    neet::CTextData text;
    text.SetFont(L"Gone Sans", 0);
    text.column = true;
    text.AddLine(L"x");
    d.loadTextStyle(text);
    EXPECT_EQ(d.fontBox()->currentIndex(), -1);
    // The record being stored into carries the missing name already, and storing leaves its font
    // and column alone. The name has no "@", so a column flag worked out from the face would turn
    // false here.
    neet::CTextData back;
    back.SetFont(L"Gone Sans", 0);
    back.column = true;
    d.storeTextStyle(back);
    EXPECT_EQ(back.font, L"Gone Sans");
    EXPECT_TRUE(back.column);
    // Picking a face replaces it.
    d.selectFont(0);
    d.storeTextStyle(back);
    EXPECT_EQ(back.font, L"DejaVu Sans");
    EXPECT_FALSE(back.column);
}

TEST_F(DialogTextTest, BadNumbersInARecordAreHarmless) {
    // Converting NaN, an infinity or a double beyond int's range to int is undefined in C++, so
    // such values must be bounded before they reach a spin box or slider. The range checks catch
    // NaN as well, since a comparison with NaN is false.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double cs, cm, rotRad;
        int edge;
    } cases[] = {{nan, -1e12, inf, 2000000000}, {inf, 1e300, nan, -5}, {1e300, nan, -1e300, 0}};
    for (const auto& c : cases) {
        neet::CTextData text;
        text.cs = c.cs;
        text.cm = c.cm;
        text.lm = c.cm;
        text.rotRad = c.rotRad;
        text.edgePixel = c.edge;
        text.edgePixel2 = c.edge;
        DialogText d;
        d.loadTextStyle(text);
        neet::CTextData back;
        d.storeTextStyle(back);
        EXPECT_TRUE(std::isfinite(back.cs));
        EXPECT_GE(back.cm, -512);
        EXPECT_LE(back.cm, 512);
        EXPECT_GE(back.rotRad, -M_PI);
        EXPECT_LE(back.rotRad, M_PI);
        EXPECT_GE(back.edgePixel, 0);
        EXPECT_LE(back.edgePixel, 32);
        EXPECT_GE(back.edgePixel2, 0);
        EXPECT_LE(back.edgePixel2, 32);
    }
}

TEST_F(DialogTextTest, ClearExchangeAndEnableStates) {
    // The states follow the widths. The outer width box needs an inner width, each colour label
    // needs its own width, and Exchange needs both, which is why it stays disabled after the first
    // box is set to 2 and wakes when the second gets 5.
    DialogText d;
    EXPECT_FALSE(d.edgeBox(1)->isEnabled());
    EXPECT_FALSE(d.edgeColorLabel(0)->isEnabled());
    EXPECT_FALSE(d.exchangeButton()->isEnabled());
    d.edgeBox(0)->setValue(2);
    EXPECT_TRUE(d.edgeBox(1)->isEnabled());
    EXPECT_TRUE(d.edgeColorLabel(0)->isEnabled());
    EXPECT_FALSE(d.edgeColorLabel(1)->isEnabled());
    EXPECT_FALSE(d.exchangeButton()->isEnabled());
    d.edgeBox(1)->setValue(5);
    EXPECT_TRUE(d.exchangeButton()->isEnabled());
    // The edge colours live in the shared memory, not in the dialog, so they can be set here
    // directly. They differ so that the swap is visible: Exchange has to move colours and widths
    // together.
    DialogText::memory().edgeColor = 0xff0000ffu;
    DialogText::memory().edgeColor2 = 0xff00ff00u;

    QTest::mouseClick(d.exchangeButton(), Qt::LeftButton);
    EXPECT_EQ(d.edgeBox(0)->value(), 5);
    EXPECT_EQ(d.edgeBox(1)->value(), 2);
    EXPECT_EQ(DialogText::memory().edgeColor, 0xff00ff00u);
    EXPECT_EQ(DialogText::memory().edgeColor2, 0xff0000ffu);

    QTest::mouseClick(d.clearButton(), Qt::LeftButton);
    EXPECT_EQ(d.edgeBox(0)->value(), 0);
    EXPECT_EQ(d.edgeBox(1)->value(), 0);
    // Clear also puts the colours back, white inside and black outside. The zero widths then
    // disable the outer box and Exchange again.
    EXPECT_EQ(DialogText::memory().edgeColor, 0xffffffffu);
    EXPECT_EQ(DialogText::memory().edgeColor2, 0xff000000u);
    EXPECT_FALSE(d.edgeBox(1)->isEnabled());
    EXPECT_FALSE(d.exchangeButton()->isEnabled());
}

// The quiet second on the injected clock: a change applies 1000 ms after it and not one
// millisecond sooner; a later change postpones it; a slider release, a rotation typed in the
// combo box and a colour apply at the next tick.
TEST_F(DialogTextTest, PreviewWaitsOneQuietSecondExceptAfterReleasesAndColours) {
    DialogText d;
    EXPECT_FALSE(d.isPending());
    g_now = 10000;
    d.sizeBox()->setEditText("12");
    EXPECT_TRUE(d.isPending());
    // The remembered size changes with the keystroke; the quiet second delays the preview and not
    // the value.
    EXPECT_EQ(DialogText::memory().size, 12);
    g_now = 10999;
    d.previewTick();
    EXPECT_TRUE(d.isPending());
    // The clock is set back to 10500 so that the second change falls inside the first one's wait.
    // The first would have applied at 11000; the second moves that to 11500, so the ticks at 11000
    // and 11499 must do nothing.
    g_now = 10500;
    d.sizeBox()->setEditText("14");
    g_now = 11000;
    d.previewTick();
    EXPECT_TRUE(d.isPending()) << "typing again postpones the preview";
    g_now = 11499;
    d.previewTick();
    EXPECT_TRUE(d.isPending());
    g_now = 11500;
    d.previewTick();
    EXPECT_FALSE(d.isPending());

    // The clock stays at 11500 from here on, so a tick that applies a change does so without any
    // waiting time. Dragging the slider still waits; onSliderRotDone, the release, lifts the wait.
    d.rotationSlider()->setValue(30);
    EXPECT_EQ(d.rotationBox()->currentText(), "30");
    d.previewTick();
    EXPECT_TRUE(d.isPending());
    d.onSliderRotDone();
    d.previewTick();
    EXPECT_FALSE(d.isPending());

    d.rotationBox()->setEditText("-45");
    EXPECT_EQ(d.rotationSlider()->value(), -45);
    d.previewTick();
    EXPECT_FALSE(d.isPending());
    // Text that is no number leaves the slider at its last angle and counts as no change, so
    // nothing becomes pending.
    d.rotationBox()->setEditText("abc");
    EXPECT_EQ(d.rotationSlider()->value(), -45);
    EXPECT_FALSE(d.isPending());

    d.changedNow();  // what a picked colour does
    d.previewTick();
    EXPECT_FALSE(d.isPending());
}

// A click on a choice skips the quiet second: the next tick applies it, so the canvas shows it
// before OK can be reached. Keystrokes and spin box steps still wait.
TEST_F(DialogTextTest, AClickOnAChoiceAppliesAtTheNextTickAndTypingWaits) {
    // Every row runs on a new dialog. The combo box rows emit activated themselves, because
    // QComboBox sends that signal for a user's choice and not for setCurrentIndex.
    const struct {
        const char* name;
        bool waits;
        std::function<void(DialogText&)> change;
    } cases[] = {
        {"face", false, [](DialogText& d) { d.onFontSelect(2); }},
        {"face from the chooser", false, [](DialogText& d) { d.selectFont(1); }},
        {"Bold", false, [](DialogText& d) { QTest::mouseClick(d.boldBox(), Qt::LeftButton); }},
        {"Italic", false, [](DialogText& d) { QTest::mouseClick(d.italicBox(), Qt::LeftButton); }},
        {"Strikethrough", false,
         [](DialogText& d) { QTest::mouseClick(d.strikeBox(), Qt::LeftButton); }},
        {"Anti-aliasing", false,
         [](DialogText& d) { QTest::mouseClick(d.antialiasBox(), Qt::LeftButton); }},
        {"alignment", false, [](DialogText& d) { emit d.alignBox()->activated(1); }},
        {"unit", false, [](DialogText& d) { emit d.unitBox()->activated(1); }},
        {"+", false, [](DialogText& d) { QTest::mouseClick(d.plusButton(), Qt::LeftButton); }},
        {"-", false, [](DialogText& d) { QTest::mouseClick(d.minusButton(), Qt::LeftButton); }},
        {"Clear", false, [](DialogText& d) { QTest::mouseClick(d.clearButton(), Qt::LeftButton); }},
        {"Exchange", false,
         [](DialogText& d) {
             // Exchange is disabled until both widths are set, and setting them starts a wait of
             // its own. Moving the clock on by a second and ticking uses that up, so what is
             // pending afterwards comes from the click alone.
             d.edgeBox(0)->setValue(1);
             d.edgeBox(1)->setValue(2);
             g_now += 1000;
             d.previewTick();
             QTest::mouseClick(d.exchangeButton(), Qt::LeftButton);
         }},
        {"a letter", true, [](DialogText& d) { QTest::keyClicks(d.editor(), "a"); }},
        {"a size typed", true,
         [](DialogText& d) { QTest::keyClicks(d.sizeBox()->lineEdit(), "2"); }},
        {"an edge width", true, [](DialogText& d) { d.edgeBox(0)->setValue(3); }},
    };
    for (const auto& c : cases) {
        DialogText d;
        // Set again for each row, since the Exchange row moves the clock on.
        g_now = 20000;
        c.change(d);
        EXPECT_TRUE(d.isPending()) << c.name;
        // No time has passed since the change, so a change still pending after this tick is one
        // that waits for the quiet second.
        d.previewTick();
        EXPECT_EQ(d.isPending(), c.waits) << c.name;
    }
}

TEST_F(DialogTextTest, NewDialogsStartFromRememberedValuesAndTheSettingsKeys) {
    {
        DialogText d;
        d.selectFont(4);
        d.sizeBox()->setEditText("36");
        d.unitBox()->setCurrentIndex(1);
        QTest::mouseClick(d.boldBox(), Qt::LeftButton);
        d.charSpacingBox()->setValue(7);
        d.edgeBox(0)->setValue(3);
        // The edge width and the angle are made nonzero so that finding them at 0 in the next
        // dialog proves they are not carried over.
        d.rotationSlider()->setValue(90);
        neet::CTextData text;
        d.storeTextStyle(text);
        d.show();
        d.hide();
    }
    EXPECT_EQ(host->file.value("text/fontIndex").toInt(), 4);
    EXPECT_EQ(host->file.value("text/fontSize").toDouble(), 36);
    EXPECT_EQ(host->file.value("text/fontUnit").toInt(), 1);
    DialogText again;
    EXPECT_EQ(again.fontBox()->currentIndex(), 4);
    EXPECT_EQ(again.sizeBox()->currentText(), "36");
    EXPECT_EQ(again.unitBox()->currentIndex(), 1);
    EXPECT_TRUE(again.boldBox()->isChecked());
    EXPECT_EQ(again.charSpacingBox()->value(), 7);
    // Edges and rotation start at 0 every time.
    EXPECT_EQ(again.edgeBox(0)->value(), 0);
    EXPECT_EQ(again.rotationSlider()->value(), 0);
}

TEST_F(DialogTextTest, SettingsKeysThatAreNotNumbersOrOutOfRangeAreIgnored) {
    // Each key is judged by itself: the last row drops index 5, one past the five faces, and size
    // 0.09, but keeps unit 1. Sizes from 0.1 to 1024 pass, both ends included. "nan" and "inf" can
    // parse as doubles, so a successful parse is not enough to accept a size.
    const struct {
        const char* index;
        const char* size;
        const char* unit;
        int wantIndex;
        const char* wantSize;
        int wantUnit;
    } cases[] = {
        {"abc", "nan", "1e9", 0, "10", 0},        {"1e9", "abc", "-1", 0, "10", 0},
        {"1000000000", "1e9", "abc", 0, "10", 0}, {"-1", "inf", "2", 0, "10", 0},
        {"4", "1024", "1", 4, "1024", 1},         {"2", "0.1", "0", 2, "0.1", 0},
        {"5", "0.09", "1", 0, "10", 1},
    };
    for (const auto& c : cases) {
        // Without this the values remembered from the previous row could stand in for the keys
        // written below.
        DialogText::resetMemory();
        host->file.setValue("text/fontIndex", c.index);
        host->file.setValue("text/fontSize", c.size);
        host->file.setValue("text/fontUnit", c.unit);
        DialogText d;
        EXPECT_EQ(d.fontBox()->currentIndex(), c.wantIndex) << c.index;
        EXPECT_EQ(d.sizeBox()->currentText(), QString::fromLatin1(c.wantSize)) << c.size;
        EXPECT_EQ(d.unitBox()->currentIndex(), c.wantUnit) << c.unit;
    }
}

TEST_F(DialogTextTest, TheSwatchIsItsColourInARedFrame) {
    uint32_t colour = 0xff204060u;
    // The swatch keeps the pointer and reads the colour when it paints. Changing the variable is
    // enough for the next grab to show green, and the variable has to outlive the widget.
    WidgetTextColor swatch(&colour);
    EXPECT_EQ(swatch.sizeHint(), QSize(24, 24));
    swatch.resize(24, 24);
    // grab() paints the widget at once without showing it, which fills picture().
    swatch.grab();
    const neet::CImage32& p = swatch.picture();
    ASSERT_EQ(p.width, 24);
    EXPECT_EQ(At(p, 0, 0) | 0xff000000u, 0xffff0000u);
    EXPECT_EQ(At(p, 23, 23) | 0xff000000u, 0xffff0000u);
    EXPECT_EQ(At(p, 12, 12) | 0xff000000u, 0xff204060u);
    colour = 0xff00ff00u;
    swatch.grab();
    EXPECT_EQ(At(swatch.picture(), 12, 12) | 0xff000000u, 0xff00ff00u);
}

// --- Font chooser ------------------------------------------------------------------------------

namespace {

class FontChooserTest : public DialogTextTest {
protected:
    // Rows differ in height position alone, so x is fixed and y decides which row is hit.
    void Click(WidgetTextFont* list, int y) {
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    }
};

}  // namespace

TEST_F(FontChooserTest, FilterIsCaseSensitiveAndClearsBackToTableOrder) {
    DialogText text;
    DialogTextFont chooser(&text);
    EXPECT_EQ(chooser.windowTitle(), "Click to Select Font");
    EXPECT_EQ(chooser.list()->shownNames(), kNames);
    chooser.searchEdit()->setFocus();
    QTest::keyClicks(chooser.searchEdit(), "Go");
    EXPECT_EQ(chooser.list()->shownNames(),
              (std::vector<std::wstring>{L"IPAGothic", L"@IPAGothic", L"MS UI Gothic"}));
    EXPECT_EQ(DialogTextFont::rememberedSearch(), "Go");
    QTest::mouseClick(chooser.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(chooser.searchEdit()->text().isEmpty());
    EXPECT_EQ(chooser.list()->shownNames(), kNames);
    // The search is remembered for the next chooser.
    QTest::keyClicks(chooser.searchEdit(), "IPA");
    // Built while the first chooser is still open, which shows that the search is remembered as it
    // is typed and not when a chooser closes.
    DialogTextFont next(&text);
    EXPECT_EQ(next.searchEdit()->text(), "IPA");
    EXPECT_EQ(next.list()->shownNames(), (std::vector<std::wstring>{L"IPAGothic", L"@IPAGothic"}));
}

TEST_F(FontChooserTest, TheFirstOpeningShowsTheListAtItsOwnHeight) {
    // The remembered size outlives the chooser, so it is dropped here to get a true first opening,
    // and again at the end to keep it from other tests.
    DialogTextFont::forgetGeometry();
    DialogText text;
    DialogTextFont chooser(&text);
    chooser.show();
    QApplication::processEvents();
    // The dialog's hint leaves the height to its layout: the list gets the rows it asks for,
    // not the one or two a bare minimum leaves.
    EXPECT_GE(chooser.list()->height(), chooser.list()->sizeHint().height());
    chooser.hide();
    // A size the user left is kept as it was.
    DialogTextFont again(&text);
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), chooser.size());
    again.hide();
    DialogTextFont::forgetGeometry();
}

TEST_F(FontChooserTest, AFilteredRowPicksItsUnfilteredIndexAndBelowTheLastRowNothing) {
    DialogText text;
    DialogTextFont chooser(&text);
    chooser.resize(450, 400);
    chooser.show();
    QTest::keyClicks(chooser.searchEdit(), "IPA");
    WidgetTextFont* list = chooser.list();
    // Rows start at y = 0, so row n begins at n * r. With two rows left by the filter, 2 * r + 3
    // falls below them, and r + 3 lands in the second, which is index 2 in the full table and not
    // 1.
    const int r = list->rowHeight();
    Click(list, 2 * r + 3);  // below the second and last row
    EXPECT_TRUE(chooser.isVisible());
    // 0 is QDialog::Rejected, the result a dialog has before anything is accepted.
    EXPECT_EQ(chooser.result(), 0);
    Click(list, r + 3);  // "@IPAGothic", the table's third entry
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), int(QDialog::Accepted));
    EXPECT_EQ(text.fontBox()->currentIndex(), 2);
    EXPECT_EQ(DialogText::memory().fontIndex, 2);
    EXPECT_TRUE(text.isPending());
}

TEST_F(FontChooserTest, TheWheelMovesOneRowAndHoverMarksTheRow) {
    std::vector<std::wstring> names;
    std::vector<int32_t> sets;
    // Sixty rows would fit in 400 pixels only if a row were under 7 pixels high, so the list has
    // somewhere to scroll.
    for (int i = 0; i < 60; ++i) {
        names.push_back(L"Face " + std::to_wstring(i));
        sets.push_back(0);
    }
    UseFaces(names, sets);
    DialogText text;
    DialogTextFont chooser(&text);
    chooser.resize(450, 400);
    chooser.show();
    WidgetTextFont* list = chooser.list();
    const int r = list->rowHeight();
    const int start = list->scrollValue();
    // 120 is one notch of a standard wheel, and a negative value scrolls down. sendEvent delivers
    // the event before it returns, so the scroll value can be read straight away.
    QWheelEvent down(QPointF(40, 40), list->mapToGlobal(QPoint(40, 40)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->scrollValue(), start + r);
    QWheelEvent up(QPointF(40, 40), list->mapToGlobal(QPoint(40, 40)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &up);
    EXPECT_EQ(list->scrollValue(), start);

    // The hovered row gets the accent frame along its top edge.
    QTest::mouseMove(list, QPoint(300, r + r / 2));
    // Draws into picture() directly, so the hover is checked without waiting for a paint event. y
    // = r is the top line of the second row, where the mouse is; the same column at y = 0 stays
    // white because the first row gets no frame.
    list->render();
    EXPECT_EQ(At(list->picture(), 2, r) | 0xff000000u, 0xff3399ffu);
    EXPECT_EQ(At(list->picture(), 2, 0) | 0xff000000u, 0xffffffffu);
    // Each shown face was drawn once; redrawing takes them from the cache.
    const int drawn = list->rowsRendered();
    list->render();
    EXPECT_EQ(list->rowsRendered(), drawn);
}
