// The choice of the settings backup an import copies back: a list of the backup folders.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

#include "ui/dialogs/kept_position.h"

class QComboBox;

// The first item of the list: no backup chosen.
extern const char* const kNoBackupItem;

// The backup folders directly in the folder, by name with case ignored (with dated names the
// oldest first). Files, links and "." and ".." are not listed; a missing folder lists nothing.
QStringList settingsBackupNames(const QString& backupFolder);

class DialogSettingsImport : public DialogKeptPosition {
    Q_OBJECT

public:
    // Lists kNoBackupItem, then the backups of the folder.
    explicit DialogSettingsImport(const QString& backupFolder, QWidget* parent = nullptr);

    // The chosen backup's name; empty while the first item is chosen.
    QString selectedFolder() const;
    QComboBox* backupList() const { return combo; }
    QSize sizeHint() const override;

    // Forgets the position, as a fresh start of the program has it.
    static void resetRemembered();

private:
    QComboBox* combo = nullptr;
};
