// The saved-ruler dialogs: the entry texts, the name dialog's texts, and the delete list acting on
// the list it was given.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "engine/document/drawing_aids.h"
#include "ui/dialogs/dialog_snap.h"

namespace dialog_snap_test {

neet::CMangaSnap Snap(int type, const std::wstring& name) {
    neet::CMangaSnap snap;
    snap.type = type;
    snap.name = name;
    return snap;
}

TEST(SnapEntryText, KindLabelThenName) {
    const struct {
        int type;
        const wchar_t* name;
        const char* text;
    } cases[] = {
        {0, L"Untitled", "Parallel: Untitled"},
        {1, L"r", "Radial: r"},
        {2, L"Untitled", "Circle: Untitled"},
        {3, L"c", "Curve: c"},
        {4, L"v", "Vanishing Point: v"},
        {0, L"", "Parallel: "},
        // Kinds a file could carry that no ruler has read as parallel.
        {5, L"x", "Parallel: x"},
        {-1, L"y", "Parallel: y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapEntryText(Snap(c.type, c.name)), QString(c.text)) << c.type;
}

TEST(DialogSnap, TextsAndAnEmptyField) {
    DialogSnap::resetRemembered();
    DialogSnap dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Specify Name"));
    EXPECT_TRUE(dialog.nameField()->text().isEmpty());
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}

// Each Delete removes the current item from the combo and the list at once; an empty list ignores
// the button.
TEST(DialogSnapEdit, DeleteRemovesFromTheListAtOnce) {
    DialogSnapEdit::resetRemembered();
    std::vector<neet::CMangaSnap> snaps = {Snap(0, L"a"), Snap(2, L"b"), Snap(4, L"c")};
    DialogSnapEdit dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Deleting a Saved Snap"));
    EXPECT_EQ(dialog.deleteButton()->text(), QStringLiteral("Delete"));
    dialog.setSnapList(&snaps);
    ASSERT_EQ(dialog.snapList()->count(), 3);
    EXPECT_EQ(dialog.snapList()->itemText(1), QStringLiteral("Circle: b"));
    dialog.snapList()->setCurrentIndex(1);
    dialog.deleteButton()->click();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].name, L"a");
    EXPECT_EQ(snaps[1].name, L"c");
    EXPECT_EQ(dialog.snapList()->count(), 2);
    EXPECT_EQ(dialog.snapList()->itemText(1), QStringLiteral("Vanishing Point: c"));
    dialog.deleteButton()->click();
    dialog.deleteButton()->click();
    EXPECT_TRUE(snaps.empty());
    EXPECT_EQ(dialog.snapList()->count(), 0);
    dialog.deleteButton()->click();
    EXPECT_TRUE(snaps.empty());
    // Filling again shows the list as it is now.
    snaps.push_back(Snap(3, L"d"));
    dialog.setSnapList(&snaps);
    EXPECT_EQ(dialog.snapList()->count(), 1);
    EXPECT_EQ(dialog.snapList()->itemText(0), QStringLiteral("Curve: d"));
}

}  // namespace dialog_snap_test
