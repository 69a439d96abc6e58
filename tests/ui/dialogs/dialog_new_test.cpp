// The New dialog's frame: texts, the tab it opens on, the width field ready for typing, and the
// position it keeps between openings.
#include <gtest/gtest.h>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ui/dialogs/dialog_new_image.h"

// Opens the New dialog and checks its frame, its starting tab, its two buttons and where it
// appears. The kept position belongs to the class and outlives each dialog, so tests that depend
// on it reset it first. A position kept from an earlier opening takes the place of centring on the
// main window.
TEST(DialogNew, OpensOnTheRememberedTabWithTheWidthSelected) {
    DialogNew::resetRememberedPosition();
    DialogNew dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create New Image"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel));
    dialog.setRememberedTab(0);
    dialog.show();
    EXPECT_EQ(dialog.currentTab(), 0);
    // The whole number is selected, so the first typed digit replaces it.
    EXPECT_EQ(dialog.standardTab()->widthField()->selectedText(), QStringLiteral("1600"));
    dialog.hide();
}

TEST(DialogNew, OkAndCancelEndTheDialog) {
    DialogNew dialog;
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    dialog.show();
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The same dialog is shown again, so Cancel has to replace the earlier accepted result.
    dialog.show();
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(DialogNew, KeepsItsPositionForTheNextOpening) {
    DialogNew::resetRememberedPosition();
    QPoint kept;
    {
        DialogNew first;
        first.show();
        first.move(123, 145);
        // Read back after the move, as the window system may adjust the requested place.
        kept = first.pos();
        first.hide();
    }
    DialogNew second;
    second.show();
    EXPECT_EQ(second.pos(), kept);
    second.hide();
    DialogNew::resetRememberedPosition();
}

TEST(DialogNew, CentresOnItsMainWindowTheFirstTime) {
    // Centring applies only while no position is kept.
    DialogNew::resetRememberedPosition();
    QWidget main;
    main.setGeometry(100, 100, 1000, 800);
    main.show();
    DialogNew dialog(&main);
    dialog.resize(300, 200);
    dialog.show();
    const QPoint centre = dialog.geometry().center();
    // QRect::center() works in whole pixels: 100 through 1099 gives 599, hence the tolerance of
    // one.
    EXPECT_NEAR(centre.x(), main.geometry().center().x(), 1);
    EXPECT_NEAR(centre.y(), main.geometry().center().y(), 1);
    dialog.hide();
    DialogNew::resetRememberedPosition();
}
