// The settings items that a settings export copies out of the data folder and an import copies
// back, in copying order, and the copy itself. An item is replaced only once its new copy is
// complete, so a failed or missing item never costs the target its own, and no symbolic link of
// the source is followed or copied.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct TSettingsItem {
    QString name;
    bool folder = false;
};

// The version text an export writes into "_version.txt" (no line end).
extern const char* const kSettingsVersionText;
extern const char* const kSettingsVersionFile;

// The brush lists and sizes, the four brush folders, the gradient list, the sixteen palettes, the
// shortcuts, the new-document history, the colour profiles and the document templates.
const std::vector<TSettingsItem>& settingsCopyItems();

struct TSettingsCopyResult {
    // The target folder exists (it is made when missing); false stops before any item.
    bool targetReady = false;
    QStringList copied;
    // Not in the source, or there only as a symbolic link: the target's own item is kept.
    QStringList missing;
    // Could not be copied: the target's own item is kept and the next items still go.
    QStringList failed;
    bool versionWritten = false;
};

// Copies every item from source into target (both folders, with or without a final "/"). A file
// or folder of the target is replaced as a whole: a folder's files that the source lacks are gone
// afterwards. Links inside a source folder are left out (a cycle cannot recur, nothing outside is
// read); a link in the target is removed as a link, never what it points to. writeVersion adds the
// version file. afterItem, when set, runs after each item with its name, copied or not. An empty
// folder name copies nothing.
TSettingsCopyResult copySettingsItems(const QString& target, const QString& source,
                                      bool writeVersion,
                                      const std::function<void(const QString& item)>& afterItem);
