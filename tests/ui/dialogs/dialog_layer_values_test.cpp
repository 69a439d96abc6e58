// The readers of the layer dialogs' texts on and around their limits (opacity percent, offsets,
// halftone density) and what the opacity, offset and merge dialogs remember between openings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QString>

#include "ui/dialogs/dialog_layer_prop.h"
#include "ui/dialogs/dialog_layer_values.h"

namespace dialog_layer_values_test {

// Checks how the layer dialogs turn typed text into numbers and what they hand on to their next
// opening. The reader tests run tables of texts with the expected result, covering values on, just
// inside and just outside each limit. The dialog tests open several dialogs in a row, because the
// remembered values belong to the dialog class and not to one object. They reset those values at
// both ends so that the order of the tests does not matter.
TEST(LayerDialogTexts, OpacityPercentIsABase10NumberHeldTo0Through100) {
    struct TCase {
        const char* text;
        int percent;
    };
    // Text that is not wholly a base 10 integer reads as 0, so "12.5" does not become 12 and "1e2"
    // does not become 100. A leading blank or zero is accepted: " 40" and "040" both give 40.
    const TCase cases[] = {{"0", 0},     {"1", 1},    {"66", 66}, {"100", 100}, {"101", 100},
                           {"150", 100}, {"-1", 0},   {"-5", 0},  {"abc", 0},   {"", 0},
                           {"12.5", 0},  {"0x10", 0}, {"1e2", 0}, {" 40", 40},  {"040", 40}};
    for (const TCase& c : cases)
        EXPECT_EQ(LayerOpacityPercentOfText(QString::fromLatin1(c.text)), c.percent) << c.text;
}

TEST(LayerDialogTexts, OffsetsNeedTwoIntegersWithinTwiceTheLargestSide) {
    struct TCase {
        const char* x;
        const char* y;
        bool ok;
        int dx;
        int dy;
    };
    // Out-of-range offsets are refused, not held to the limit: 65520 passes and 65521 fails. One
    // bad text refuses the pair. The smallest 32-bit integer is included because it has no
    // positive counterpart, and 99999999999 because it does not fit in an int.
    const TCase cases[] = {
        {"-20", "5", true, -20, 5},
        {"0", "0", true, 0, 0},
        {"65520", "-65520", true, 65520, -65520},
        {"65521", "0", false, 0, 0},
        {"0", "-65521", false, 0, 0},
        {"2147483647", "0", false, 0, 0},
        {"-2147483648", "0", false, 0, 0},
        {"99999999999", "0", false, 0, 0},
        {"10", "", false, 0, 0},
        {"", "10", false, 0, 0},
        {"abc", "1", false, 0, 0},
        {"1.5", "1", false, 0, 0},
    };
    for (const TCase& c : cases) {
        // No row expects 7 or 9, so these values reveal any write made on a refusal.
        int dx = 7, dy = 9;
        const bool ok =
            LayerOffsetsOfTexts(QString::fromLatin1(c.x), QString::fromLatin1(c.y), dx, dy);
        EXPECT_EQ(ok, c.ok) << c.x << " " << c.y;
        // A refusal leaves the outputs alone.
        EXPECT_EQ(dx, c.ok ? c.dx : 7) << c.x;
        EXPECT_EQ(dy, c.ok ? c.dy : 9) << c.y;
    }
    EXPECT_EQ(kLayerOffsetLimit, 2 * 32760);
}

TEST(LayerDialogTexts, HalftoneDensityFallsBackTo60AndIsHeldTo10Through100) {
    struct TCase {
        const char* text;
        int lines;
    };
    // Unreadable text gives 60 here, whereas a readable number is held to the range: "-3" becomes
    // 10 and "150" becomes 100. "45.5" counts as unreadable and so gives 60, not 45.
    const TCase cases[] = {{"abc", 60},  {"", 60},   {"7", 10},   {"9", 10},    {"10", 10},
                           {"11", 11},   {"45", 45}, {"99", 99},  {"100", 100}, {"101", 100},
                           {"150", 100}, {"-3", 10}, {"45.5", 60}};
    for (const TCase& c : cases)
        EXPECT_EQ(HalftoneLinesOfText(QString::fromLatin1(c.text)), c.lines) << c.text;
}

TEST(DialogLayerOpacity, OpensWithTheCustomOpacityAndKeepsWhatOkReads) {
    DialogLayerOpacity::resetRemembered();
    struct TCase {
        const char* text;
        // The percentage on a scale of 0 to 255, rounded to the nearest: 66 gives 168.3 and so
        // 168, 50 gives 127.5 and so 128, 1 gives 2.55 and so 3.
        int byte;
        int kept;
    };
    // 66 % is the first opening's value; each reading becomes the next opening's.
    const TCase cases[] = {{"66", 168, 66}, {"50", 128, 50}, {"150", 255, 100},
                           {"abc", 0, 0},   {"-5", 0, 0},    {"1", 3, 1}};
    QString shown = QStringLiteral("66");
    for (const TCase& c : cases) {
        DialogLayerOpacity dialog;
        EXPECT_EQ(dialog.field()->text(), shown) << c.text;
        dialog.field()->setText(QString::fromLatin1(c.text));
        // Reading the opacity is also what stores the percentage, so this must come before the
        // check of customOpacity().
        EXPECT_EQ(dialog.opacity(), c.byte) << c.text;
        EXPECT_EQ(DialogLayerOpacity::customOpacity(), c.kept) << c.text;
        // The next dialog shows the held number, not the typed text: after "150" it opens with
        // 100.
        shown = QString::number(c.kept);
    }
    // A dialog that was not read (Cancel) keeps the value.
    { DialogLayerOpacity dialog; }
    EXPECT_EQ(DialogLayerOpacity::customOpacity(), 1);
    // The setter holds its value to the range too, without any dialog being open.
    DialogLayerOpacity::setCustomOpacity(250);
    EXPECT_EQ(DialogLayerOpacity::customOpacity(), 100);
    DialogLayerOpacity::resetRemembered();
}

TEST(DialogLayerMerge, RemembersItsBoxesAndRefusesTheBackgroundOfATransparentDocument) {
    DialogLayerMerge::resetRemembered();
    {
        DialogLayerMerge dialog(true);
        EXPECT_FALSE(dialog.keepInvisible->isChecked());
        EXPECT_FALSE(dialog.keepText->isChecked());
        EXPECT_TRUE(dialog.withBackground->isChecked());
        EXPECT_TRUE(dialog.withBackground->isEnabled());
        dialog.keepInvisible->setChecked(true);
        // The boxes are remembered by this call, so it has to run before the dialog goes out of
        // scope.
        dialog.rememberChoices();
    }
    {
        // False makes the background unavailable: its box is disabled and unchecked although the
        // remembered choice was checked.
        DialogLayerMerge dialog(false);
        EXPECT_TRUE(dialog.keepInvisible->isChecked());
        EXPECT_FALSE(dialog.withBackground->isEnabled());
        EXPECT_FALSE(dialog.withBackground->isChecked());
        dialog.rememberChoices();
    }
    // What was read off the disabled box is kept, even for a coloured document next.
    DialogLayerMerge dialog(true);
    EXPECT_FALSE(dialog.withBackground->isChecked());
    EXPECT_TRUE(dialog.keepInvisible->isChecked());
    EXPECT_FALSE(DialogLayerMerge::rememberedWithBackground());
    DialogLayerMerge::resetRemembered();
}

}  // namespace dialog_layer_values_test
