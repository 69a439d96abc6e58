// The loading choice of an animated picture: its texts and their order, the conversions shown but
// not offered yet, what it reports, and the position it keeps.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "ui/dialogs/dialog_open_apng.h"

namespace dialog_open_apng_test {

// Checks the choice shown when an animated picture is loaded: which ways are offered, which is
// checked first and which is reported. The second constructor argument separates the two cases:
// without it only the canvas can be chosen, with true the conversions are enabled and MP4 is
// checked. The checked choice starts afresh at each opening, whereas the window position is held
// by the class until it is reset.
TEST(DialogOpenApng, TextsInTheirOrderWithTheConversionsDisabled) {
    DialogOpenApng::resetRemembered();
    DialogOpenApng dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Loading APNG Files"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    // The cast gives null for any other kind of layout, so the check after it also fixes the
    // layout's type.
    auto* box = qobject_cast<QVBoxLayout*>(dialog.layout());
    ASSERT_NE(box, nullptr);
    // Ends the test before itemAt() could return null for a missing row and be dereferenced below.
    ASSERT_GE(box->count(), 4);
    const QRadioButton* const expected[] = {dialog.mp4Choice(), dialog.gifChoice(),
                                            dialog.canvasChoice()};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(box->itemAt(i)->widget(), expected[i]) << i;
    EXPECT_EQ(dialog.mp4Choice()->text(), QStringLiteral("Convert to MP4 File"));
    EXPECT_EQ(dialog.gifChoice()->text(), QStringLiteral("Convert to Animated GIF File"));
    EXPECT_EQ(dialog.canvasChoice()->text(), QStringLiteral("Load as Canvas"));
    // Other animations cannot be converted: the conversions are shown, not to be chosen.
    EXPECT_FALSE(dialog.mp4Choice()->isEnabled());
    EXPECT_FALSE(dialog.gifChoice()->isEnabled());
    EXPECT_TRUE(dialog.canvasChoice()->isEnabled());
    EXPECT_TRUE(dialog.canvasChoice()->isChecked());
    EXPECT_EQ(dialog.choice(), DialogOpenApng::EChoice::kCanvas);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    // The hint is given in scaled units, so the expected size goes through the same scaling.
    EXPECT_EQ(dialog.sizeHint(), QSize(neet::ScaleUI(400), neet::ScaleUI(50)));
}

TEST(DialogOpenApng, AnAnimatedPngIsOfferedTheConversionsWithMp4CheckedAtEveryOpening) {
    // The first pass ends with GIF checked, so the second would fail if the dialog remembered that
    // choice.
    for (int opening = 0; opening < 2; ++opening) {
        DialogOpenApng dialog(nullptr, true);
        EXPECT_TRUE(dialog.mp4Choice()->isEnabled());
        EXPECT_TRUE(dialog.gifChoice()->isEnabled());
        EXPECT_TRUE(dialog.canvasChoice()->isEnabled());
        EXPECT_TRUE(dialog.mp4Choice()->isChecked());
        EXPECT_EQ(dialog.choice(), DialogOpenApng::EChoice::kMp4);
        // A choice made is not carried to the next opening.
        dialog.gifChoice()->setChecked(true);
    }
}

TEST(DialogOpenApng, ReportsTheCheckedChoice) {
    // Built without the conversions, whose buttons are disabled. That blocks only user input, so
    // setChecked() still works on them here.
    DialogOpenApng dialog;
    const struct {
        QRadioButton* button;
        DialogOpenApng::EChoice choice;
    } cases[] = {
        {dialog.mp4Choice(), DialogOpenApng::EChoice::kMp4},
        {dialog.gifChoice(), DialogOpenApng::EChoice::kGif},
        {dialog.canvasChoice(), DialogOpenApng::EChoice::kCanvas},
    };
    for (const auto& c : cases) {
        // Radio buttons of one parent exclude each other by default, so each pass also clears the
        // choice of the one before.
        c.button->setChecked(true);
        EXPECT_EQ(dialog.choice(), c.choice);
    }
}

TEST(DialogOpenApng, OkAcceptsAndCancelRejects) {
    // Each button gets a dialog of its own, so one result cannot be left over from the other.
    for (const bool ok : {true, false}) {
        DialogOpenApng dialog;
        dialog.show();
        const auto button = ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel;
        dialog.findChild<QDialogButtonBox*>()->button(button)->click();
        EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(DialogOpenApng, CentresOnItsMainWindowFirstThenKeepsItsPosition) {
    // A position kept by an earlier test would be used in place of centring.
    DialogOpenApng::resetRemembered();
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    QPoint kept;
    {
        DialogOpenApng dialog(&main);
        dialog.resize(400, 150);
        dialog.show();
        const QPoint centre = dialog.geometry().center();
        EXPECT_NEAR(centre.x(), main.geometry().center().x(), 1);
        EXPECT_NEAR(centre.y(), main.geometry().center().y(), 1);
        // Well away from the centre, so the second dialog cannot match this position merely by
        // centring again.
        dialog.move(131, 67);
        kept = dialog.pos();
        dialog.hide();
    }
    // Has the same owner as the first dialog, yet the kept position must win over centring on it.
    DialogOpenApng dialog(&main);
    dialog.show();
    EXPECT_EQ(dialog.pos(), kept);
    dialog.hide();
    DialogOpenApng::resetRemembered();
}

}  // namespace dialog_open_apng_test
