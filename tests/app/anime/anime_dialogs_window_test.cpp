// The animation option dialogs: the frame-rate, seconds and bit-rate readings of the export and
// conversion dialogs, what each remembers, and the onion-skin colour dialog opened from the
// Animation menu, whose choices show at once and whose Cancel puts both colours back, the
// document's pixels and history untouched either way.
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/anime/dialog_onion_color.h"
#include "ui/dialogs/dialog_memory.h"

namespace anime_dialogs_window_test {

using documents_test::DocumentWindowTest;

// Two rules meet here. A text that reads as an integer is clamped, so "0" gives 1 and "500" gives
// 120; a text that does not read as one gives 8. The twenty nines overflow an int and so count as
// unreadable, giving 8 and not 120.
TEST(AnimeDialogTexts, FrameRateTextsReadAsIntegersHeldToOneTo120) {
    struct TCase {
        const char* text;
        int rate;
    };
    const TCase cases[] = {
        {"0", 1},     {"1", 1},   {"-7", 1}, {"24", 24},  {"120", 120}, {"121", 120},
        {"500", 120}, {"abc", 8}, {"", 8},   {"12.5", 8}, {"1e3", 8},   {"99999999999999999999", 8},
        {" 30 ", 30}, {"nan", 8},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseAnimeFrameRate(c.text), c.rate) << c.text;
}

// Zero is both a legal entry and the answer to an unreadable text, and means no limit. 2147483648
// is one past the largest int, so it reads as 0 instead of wrapping to a negative number.
TEST(AnimeDialogTexts, SecondsTextsReadAsIntegersElseNoLimit) {
    struct TCase {
        const char* text;
        int seconds;
    };
    const TCase cases[] = {{"10", 10}, {"15", 15}, {"0", 0},   {"abc", 0},
                           {"", 0},    {"2.5", 0}, {"60", 60}, {"2147483648", 0}};
    for (const TCase& c : cases) EXPECT_EQ(ParseConvertSeconds(c.text), c.seconds) << c.text;
}

// Index i stands for i + 1 megabits, with the index first held to 0 to 9. So -1, which a combo box
// reports when nothing is selected, gives 1000000, and 10 gives the same as 9.
TEST(AnimeDialogTexts, BitRateIndicesAreWholeMegabits) {
    const int expected[][2] = {
        {0, 1000000}, {2, 3000000}, {9, 10000000}, {-1, 1000000}, {10, 10000000}};
    for (const auto& c : expected) EXPECT_EQ(BitRateOfIndex(c[0]), c[1]) << c[0];
}

// Starts each test from forgotten dialog choices and two known onion-skin colours, opaque red for
// the previous frame and opaque green for the next, written as 0xAARRGGBB.
class AnimeDialogsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        DialogMemory().Reset();
        settings = neet::CMangaManager::Instance().GetSettings();
        settings->onionColorPrev = 0xFFFF0000u;
        settings->onionColorNext = 0xFF00FF00u;
    }
    // Borrowed from the manager, not owned. The onion-skin dialog changes this same object, so the
    // tests read its effect here.
    neet::CMangaSettings* settings = nullptr;
};

// The order of the blocks matters: a second dialog of the same type is built only after the first
// has stored its choices, since the remembered values are read as a dialog is built.
TEST_F(AnimeDialogsTest, ExportDialogsShowTheirDefaultsAndTheRateGiven) {
    DialogAGIF gif;
    EXPECT_EQ(gif.windowTitle(), "Animated GIF Settings");
    EXPECT_EQ(gif.rateCombo->currentText(), "12");
    EXPECT_EQ(gif.rateCombo->count(), 12);
    EXPECT_TRUE(gif.loopBox->isChecked());
    EXPECT_FALSE(gif.transparentBox->isChecked());
    // A rate given from outside goes into the edit text alone. The selected entry stays at index
    // 3, and frameRate() follows the text, so it answers 24.
    gif.setFrameRate(24);
    EXPECT_EQ(gif.rateCombo->currentIndex(), 3);  // the edit text, not the selection
    EXPECT_EQ(gif.frameRate(), 24);
    gif.rateCombo->setEditText("0");
    EXPECT_EQ(gif.frameRate(), 1);

    DialogAPNG apng;
    EXPECT_EQ(apng.windowTitle(), "APNG Settings");
    EXPECT_TRUE(apng.loopBox->isChecked());
    EXPECT_FALSE(apng.countBox->isEnabled());
    EXPECT_EQ(apng.countBox->minimum(), 1);
    EXPECT_EQ(apng.countBox->maximum(), 100);
    // While the loop box is checked, plays() is 0 whatever the count box holds; 0 is how an APNG
    // says endless. Once it is unchecked, the 7 entered earlier comes through.
    apng.countBox->setValue(7);
    EXPECT_EQ(apng.plays(), 0);
    apng.loopBox->setChecked(false);
    EXPECT_TRUE(apng.countBox->isEnabled());
    EXPECT_TRUE(apng.countLabel->isEnabled());
    EXPECT_EQ(apng.plays(), 7);
    apng.storeChoices();
    DialogAPNG again;
    EXPECT_FALSE(again.loopBox->isChecked());
    EXPECT_EQ(again.countBox->value(), 7);
    EXPECT_TRUE(again.countBox->isEnabled());

    DialogMP4 mp4;
    EXPECT_EQ(mp4.windowTitle(), "MP4 Settings");
    EXPECT_EQ(mp4.bitRateCombo->currentText(), "3");
    // storeSettings() both returns the bit rate and remembers the selection: the entry "3" gives
    // 3000000, and index 9, stored next, is what a new dialog opens with.
    EXPECT_EQ(mp4.storeSettings(), 3000000);
    mp4.bitRateCombo->setCurrentIndex(9);
    EXPECT_EQ(mp4.storeSettings(), 10000000);
    DialogMP4 remembered;
    EXPECT_EQ(remembered.bitRateCombo->currentIndex(), 9);
}

TEST_F(AnimeDialogsTest, ConversionDialogsReadTheirSecondsOnlyWhenChecked) {
    DialogConvertGif gif;
    EXPECT_TRUE(gif.windowTitle().isEmpty());
    // This dialog has no rate box, so code that handles it through rateCombo must allow for null.
    EXPECT_EQ(gif.rateCombo, nullptr);
    EXPECT_TRUE(gif.shortBox->isChecked());
    EXPECT_EQ(gif.secondsCombo->currentText(), "10");
    EXPECT_EQ(gif.targetSeconds(), 10);
    gif.secondsCombo->setCurrentIndex(2);
    EXPECT_EQ(gif.targetSeconds(), 15);
    // Unchecking gives 0, no limit, although the combo box was last set to 15 seconds.
    gif.shortBox->click();
    EXPECT_FALSE(gif.secondsCombo->isEnabled());
    EXPECT_EQ(gif.targetSeconds(), 0);
    gif.shortBox->click();
    // With the box checked again, a text that is no number still ends as 0 and so as no limit.
    gif.secondsCombo->setEditText("ten");
    EXPECT_EQ(gif.targetSeconds(), 0);

    DialogConvertMp4 mp4;
    EXPECT_EQ(mp4.windowTitle(), "MP4 Conversion");
    mp4.setSummary("Source File  x.png", "300 frames  20.0 sec");
    EXPECT_EQ(mp4.sourceLabel->text(), "Source File  x.png");
    EXPECT_EQ(mp4.storeSettings(), 3000000);
}

// The swatch clicked: the colour chooser answered with `chosen` (or cancelled).
void ClickSwatch(WidgetOnionColor* swatch, documents_test::ModalScript& script, QColor chosen,
                 bool ok) {
    // Queued before the click, because the click opens a modal chooser and does not return until
    // that is closed.
    script.push([chosen, ok](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(chooser, nullptr) << "the colour chooser was expected";
        chooser->setCurrentColor(chosen);
        QMetaObject::invokeMethod(chooser, ok ? "accept" : "reject", Qt::DirectConnection);
    });
    QTest::mouseClick(swatch, Qt::LeftButton);
}

TEST_F(AnimeDialogsTest, OnionColoursApplyAtOnceAndCancelRestoresBoth) {
    WidgetCanvas* canvas = NewDocument(16, 16, 72);
    ASSERT_NE(canvas, nullptr);
    // A painted document with a step: the dialog leaves its pixels and history as they were.
    test_window::Activate(window.get());
    Stroke(canvas, QPointF(2, 2), QPointF(13, 11), 4);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const std::vector<int> steps = documents_test::HistorySteps(canvas);
    ASSERT_EQ(steps.size(), 1u);
    // Cancel runs first, then OK; both rounds expect the starting colours when the dialog opens.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        uint32_t shownPrevious = 0, shownNext = 0, cancelledChooser = 0;
        script->push([&, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogOnionColor*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Onion Skin Settings");
            EXPECT_EQ(dialog->previousSwatch->color(), 0xFFFF0000u);
            EXPECT_EQ(dialog->nextSwatch->color(), 0xFF00FF00u);
            // The swatches' choosers run from a timer of their own, so that the script answers
            // them.
            QTimer::singleShot(0, dialog, [&, dialog, ok] {
                // The two accepted colours must reach the settings while the dialog is still open.
                // The third chooser is cancelled, so the next-frame colour must stay at 40, 50,
                // 60.
                ClickSwatch(dialog->previousSwatch, *script, QColor(10, 20, 30), true);
                shownPrevious = settings->onionColorPrev;
                ClickSwatch(dialog->nextSwatch, *script, QColor(40, 50, 60), true);
                shownNext = settings->onionColorNext;
                ClickSwatch(dialog->nextSwatch, *script, QColor(1, 2, 3), false);
                cancelledChooser = settings->onionColorNext;
                QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
            });
        });
        window->updateMenuStates();
        EXPECT_TRUE(window->form()->action_AnimeOnionSettings->isEnabled());
        Trigger(window->form()->action_AnimeOnionSettings);
        EXPECT_EQ(script->remaining(), 0);
        // 10, 20, 30 is 0A, 14, 1E in hexadecimal and 40, 50, 60 is 28, 32, 3C, each with an
        // opaque alpha of FF in front.
        EXPECT_EQ(shownPrevious, 0xFF0A141Eu);
        EXPECT_EQ(shownNext, 0xFF28323Cu);
        EXPECT_EQ(cancelledChooser, 0xFF28323Cu);
        EXPECT_EQ(settings->onionColorPrev, ok ? 0xFF0A141Eu : 0xFFFF0000u);
        EXPECT_EQ(settings->onionColorNext, ok ? 0xFF28323Cu : 0xFF00FF00u);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        EXPECT_EQ(documents_test::HistorySteps(canvas), steps);
        // Puts the starting colours back after the OK round too, as the next round checks the
        // swatches against them.
        settings->onionColorPrev = 0xFFFF0000u;
        settings->onionColorNext = 0xFF00FF00u;
    }
}

// Calls the dialog's entry point directly with a counting callback, so that redraws can be counted
// without a canvas.
TEST_F(AnimeDialogsTest, EachChosenColourRedrawsAndCancelRedrawsOnceMore) {
    for (const bool ok : {false, true}) {
        int redraws = 0;
        // Starts at -1 so that a timer that never ran cannot be mistaken for a dialog that redrew
        // zero times.
        int seenAtCancel = -1;
        script->push([&, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogOnionColor*>(modal);
            ASSERT_NE(dialog, nullptr);
            QTimer::singleShot(0, dialog, [&, dialog, ok] {
                ClickSwatch(dialog->previousSwatch, *script, QColor(9, 9, 9), true);
                ClickSwatch(dialog->previousSwatch, *script, QColor(8, 8, 8), false);
                // One chooser was accepted and one cancelled, so the count is 1 here. Rejecting
                // the dialog adds one redraw for the restored colours, which makes 2.
                seenAtCancel = redraws;
                QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
            });
        });
        editOnionSettings(window.get(), [&redraws] { ++redraws; });
        EXPECT_EQ(seenAtCancel, 1);
        EXPECT_EQ(redraws, ok ? 1 : 2);
        settings->onionColorPrev = 0xFFFF0000u;
    }
}

}  // namespace anime_dialogs_window_test
