// The backup choice of a settings import: what it lists and in which order, what it hands back,
// and its texts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "ui/dialogs/dialog_settings_import.h"

namespace dialog_settings_import_test {

// Checks the backup list against real folders: each test gets its own temporary directory, fills
// it through Folder where it needs backups, and opens the dialog on that path. Items reads the
// list back in display order, the leading dashes included. SetUp also drops the state remembered
// from earlier dialogs, so the tests do not depend on their order.
class DialogSettingsImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        DialogSettingsImport::resetRemembered();
    }
    void Folder(const QString& name) { ASSERT_TRUE(QDir().mkpath(root.path() + "/" + name)); }
    QStringList Items(const DialogSettingsImport& dialog) const {
        QStringList items;
        for (int i = 0; i < dialog.backupList()->count(); ++i)
            items << dialog.backupList()->itemText(i);
        return items;
    }
    QTemporaryDir root;
};

// Dated names sort oldest first; hand-made names sort by letters with case ignored; files and
// links are left out.
TEST_F(DialogSettingsImportTest, ListsTheBackupFoldersByNameIgnoringCase) {
    Folder("20240105_0930");
    Folder("20231231_2359");
    Folder("beta");
    Folder("Alpha");
    Folder("Gamma");
    // The file carries a dated name that would sort between the two dated folders, and the link
    // below points at a real folder, so a listing that went by name or by the link's target would
    // show them.
    QFile file(root.path() + "/20240101_0000");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(root.path() + "/beta", root.path() + "/Linked"));
    // The path ends in a slash here and not in the call further down; both forms have to work.
    DialogSettingsImport dialog(root.path() + "/");
    // By plain character codes beta would come after Gamma, as lower-case letters follow
    // upper-case ones.
    EXPECT_EQ(Items(dialog), QStringList({"----------", "20231231_2359", "20240105_0930", "Alpha",
                                          "beta", "Gamma"}));
    EXPECT_EQ(settingsBackupNames(root.path()),
              QStringList({"20231231_2359", "20240105_0930", "Alpha", "beta", "Gamma"}));
}

TEST_F(DialogSettingsImportTest, TheFirstItemChoosesNothing) {
    Folder("20231231_2359");
    DialogSettingsImport dialog(root.path());
    EXPECT_EQ(dialog.backupList()->currentIndex(), 0);
    // An empty result stands for no choice, so a caller has to test for it before building a path.
    EXPECT_EQ(dialog.selectedFolder(), QString());
    dialog.backupList()->setCurrentIndex(1);
    EXPECT_EQ(dialog.selectedFolder(), QStringLiteral("20231231_2359"));
    dialog.backupList()->setCurrentIndex(0);
    EXPECT_EQ(dialog.selectedFolder(), QString());
}

// No backup folder at all, or no name: only the first item.
TEST_F(DialogSettingsImportTest, WithoutBackupsOnlyTheFirstItem) {
    // An empty path means the current directory to QDir, so the second case checks that its
    // folders are not listed.
    for (const QString& folder : {root.path() + "/missing/", QString()}) {
        DialogSettingsImport dialog(folder);
        EXPECT_EQ(Items(dialog), QStringList({"----------"}));
        EXPECT_TRUE(settingsBackupNames(folder).isEmpty());
    }
}

TEST_F(DialogSettingsImportTest, TextsAndButtons) {
    DialogSettingsImport dialog(root.path());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Settings"));
    auto* label = dialog.findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Specifying the settings to be imported"));
    EXPECT_EQ(dialog.backupList()->maxVisibleItems(), 30);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel));
}

}  // namespace dialog_settings_import_test
