/*
 * Keeps one process-wide object whose constructor settles the data folder and creates its working
 * folders. The path comes from the environment variable or the platform's standard location and is
 * normalised once. The recent lists go through QSettings under numbered keys and are mirrored into
 * menu actions when updateRecentActions() is called. Key events and status text are turned into
 * small flags that a caller polls or receives through reference arguments.
 */
#include "app/start/app_state.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardPaths>

#include "app/start/product.h"
#include "app/start/settings_names.h"
#include "base/system/ui_scale.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"

const char* const kDataFolderVariable = "BRELVANE_DATA_DIR";

// QStandardPaths builds the application-data location from the application's names, so
// setProductNames() comes before the lookup. A variable that is set but empty counts as unset.
QString dataFolderLocation() {
    setProductNames();
    QString folder = qEnvironmentVariable(kDataFolderVariable);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    // A relative folder is resolved against the current directory: with "/home/u" current,
    // "data/../x/" becomes "/home/u/x". The loop after it stops at one character so that the root
    // "/" survives.
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

// With 8 entries, a new path makes 9 and the last one falls off; a path already at index 5 is
// taken out first, so the length stays 8 and nothing is lost.
void addRecentEntry(QStringList& list, const QString& path) {
    const int at = list.lastIndexOf(path);
    if (at >= 0) list.removeAt(at);
    list.prepend(path);
    while (list.size() > AppState::kRecentMax) list.removeLast();
}

// The object is held through a pointer that is not deleted here, so no destructor of it runs
// during static destruction at exit.
AppState* AppState::instance() {
    static AppState* state = new AppState();
    return state;
}

// The paths are filled in even when the folder cannot be made, so the getters return a path either
// way and dataFolderUsable() has to be asked before writing.
AppState::AppState() {
    setProductNames();

    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    if (neet::CMangaSettings* settings = manager.GetSettings()) settings->brushSizeShown = true;
    neet::SetBrushDirtyView(true);
    if (neet::CBrushManager* brushes = manager.GetBrushManager()) {
        brushes->GetCurrentBrush()->SetTypeUnified();
    }

    const QString folder = dataFolderLocation();
    // mkpath() also succeeds for a folder that already exists; the isDir() test confirms that a
    // directory is really there.
    dataFolderOk = QDir().mkpath(folder) && QFileInfo(folder).isDir();
    dataFolderPath = folder + "/";
    // No "/" is appended here, unlike the tmp and debug paths below, so code joining a file name
    // has to look at how each path ends.
    iccFolder = dataFolderPath + SettingsNames::iccProfile();
    tmpFolderPath = dataFolderPath + "tmp/";
    debugFolderPath = dataFolderPath + "debug/";
    if (dataFolderOk) {
        QDir().mkpath(iccFolder);
        QDir().mkpath(tmpFolderPath);
        QDir().mkpath(debugFolderPath);
    }
}

void AppState::addRecentFile(const QString& path) {
    // On Windows "C:\art\a.png" becomes "C:/art/a.png", so both spellings match as one entry, and
    // the folder list receives "C:/art".
    const QString file = QDir::fromNativeSeparators(path);
    addRecentEntry(recentFileList, file);
    addRecentEntry(recentFolderList, QFileInfo(file).absolutePath());
}

void AppState::removeRecentFile(const QString& path) {
    recentFileList.removeAll(QDir::fromNativeSeparators(path));
}

void AppState::clearRecentLists() {
    recentFileList.clear();
    recentFolderList.clear();
}

// Key order is list order, so entry 0 is the most recent. With only file0 and file2 stored, the
// list has two entries, and the next save writes them as file0 and file1 and removes file2.
void AppState::loadRecentLists(QSettings& settings) {
    recentFileList.clear();
    recentFolderList.clear();
    for (int n = 0; n < kRecentMax; ++n) {
        const QString key = QString("mru/file%1").arg(n);
        if (!settings.contains(key)) continue;
        const QString path = settings.value(key).toString();
        if (!recentFileList.contains(path)) recentFileList.append(path);
    }
    for (int n = 0; n < kRecentMax; ++n) {
        const QString key = QString("mru/folder%1").arg(n);
        if (!settings.contains(key)) continue;
        const QString path = settings.value(key).toString();
        if (!recentFolderList.contains(path)) recentFolderList.append(path);
    }
}

void AppState::saveRecentLists(QSettings& settings) const {
    // Keys past the list go: a list read with gaps is written back shorter, and a stale key
    // left behind would come back as a duplicate at the next start.
    for (int n = 0; n < kRecentMax; ++n) {
        const QString key = QString("mru/file%1").arg(n);
        if (n < recentFileList.size()) {
            settings.setValue(key, recentFileList[n]);
        } else {
            settings.remove(key);
        }
    }
    for (int n = 0; n < kRecentMax; ++n) {
        const QString key = QString("mru/folder%1").arg(n);
        if (n < recentFolderList.size()) {
            settings.setValue(key, recentFolderList[n]);
        } else {
            settings.remove(key);
        }
    }
}

void AppState::updateRecentActions() const {
    for (int n = 0; n < kRecentMax; ++n) {
        // Slots start out null, so this can run before the menu has filled them. A hidden action
        // keeps its old text, which is replaced when the slot is used again.
        if (QAction* action = recentFileActions[n]) {
            const bool used = n < recentFileList.size();
            action->setVisible(used);
            if (used) action->setText(recentFileList[n]);
        }
        if (QAction* action = recentFolderActions[n]) {
            const bool used = n < recentFolderList.size();
            action->setVisible(used);
            if (used) action->setText(recentFolderList[n]);
        }
    }
}

// Both results are reset first, so the caller can read them after any event, including null and
// those of other types. The type check has to precede the cast, because only these three types are
// QKeyEvent objects here.
void AppState::handleKeyEvent(bool& update, bool& consumed, QEvent* event) {
    update = false;
    consumed = false;
    if (!event) return;
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress &&
        type != QEvent::KeyRelease) {
        return;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Repeats leave before the Alt code, so holding a key down changes neither the flag nor the
    // menu state.
    if (key->isAutoRepeat()) {
        consumed = true;
        return;
    }
    if (type == QEvent::ShortcutOverride) {
        // Qt sends a ShortcutOverride before the matching KeyPress, so a refresh asked for here
        // comes before the shortcut is looked up.
        update = key->key() != Qt::Key_Space;
    } else if (type == QEvent::KeyPress) {
        update = true;
        if (key->key() == Qt::Key_Alt) altHeld = true;
    } else if (key->key() == Qt::Key_Alt) {
        altHeld = false;
    }
}

void AppState::setStatusText(const QString& text) {
    // Setting the same text again raises no flag, so repeated calls from a busy caller cost the
    // reader nothing.
    if (text == statusText) return;
    statusText = text;
    statusChanged = true;
}

// Reading clears the flag, so one change is delivered to one caller. When it returns false, text
// is left exactly as it was passed in.
bool AppState::takeStatusText(QString& text) {
    if (!statusChanged) return false;
    statusChanged = false;
    text = statusText;
    return true;
}
