/*
 * Offers the subfolders of a backup folder in a combo box and returns the name of the chosen one.
 * The list is read once, in the constructor, so folders added later do not appear.
 */
#include "ui/dialogs/dialog_settings_import.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

const char* const kNoBackupItem = "----------";

namespace {

constexpr int kTextTitle = 4100;
constexpr int kTextLabel = 4101;
constexpr int kMaxVisibleItems = 30;

}  // namespace

QStringList settingsBackupNames(const QString& backupFolder) {
    // QDir takes an empty path as the current directory, so without this test the program's
    // working folder would be listed.
    if (backupFolder.isEmpty()) return {};
    // A linked folder could lead anywhere; only the backups that lie here are offered.
    return QDir(backupFolder)
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                   QDir::Name | QDir::IgnoreCase);
}

DialogSettingsImport::DialogSettingsImport(const QString& backupFolder, QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().settingsImportPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    box->addWidget(new QLabel(uiTextGeneral(kTextLabel), this));
    combo = new QComboBox(this);
    combo->setMaxVisibleItems(kMaxVisibleItems);
    // Has to stay at index 0, because selectedFolder treats that index as no choice.
    combo->addItem(QString::fromLatin1(kNoBackupItem));
    combo->addItems(settingsBackupNames(backupFolder));
    box->addWidget(combo);
    box->addWidget(okCancelButtons(this));
    // Takes up spare height below the buttons, keeping the rows together at the top.
    box->addStretch();
}

QString DialogSettingsImport::selectedFolder() const {
    // Decided by index, not by text, so a folder named like the placeholder can still be chosen.
    return combo->currentIndex() > 0 ? combo->currentText() : QString();
}

QSize DialogSettingsImport::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(200));
}

void DialogSettingsImport::resetRemembered() {
    OtherDialogMemory().settingsImportPosition.Forget();
}
