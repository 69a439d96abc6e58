// The process-wide application state: the data folder and its working folders, the recent-file
// and recent-folder lists with their File-menu actions, the held-Alt flag and the closing flag.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

class QAction;
class QEvent;
class QSettings;

// The environment variable that, when set, names the data folder instead of the user's one
// (tests and side-by-side installs use it).
extern const char* const kDataFolderVariable;

// The data folder the program uses: the variable's folder, else the standard application-data
// folder; made absolute, without a trailing "/". Reads nothing from disk.
QString dataFolderLocation();

// Puts path at the front of list: an entry equal to it (exact text) moves there, otherwise it is
// inserted and the list is cut to kRecentMax entries.
void addRecentEntry(QStringList& list, const QString& path);

class AppState {
public:
    static constexpr int kRecentMax = 8;

    // Created on first use and kept until the process ends.
    static AppState* instance();

    // The data folder, absolute, ending in "/"; every settings file lies directly in it.
    QString dataFolder() const { return dataFolderPath; }
    QString iccProfileFolder() const { return iccFolder; }
    QString tmpFolder() const { return tmpFolderPath; }
    QString debugFolder() const { return debugFolderPath; }
    // False when the data folder could not be created; its files then cannot be written.
    bool dataFolderUsable() const { return dataFolderOk; }

    // An opened or saved file: it goes to the front of the file list, its folder to the front of
    // the folder list.
    void addRecentFile(const QString& path);
    // Drops the file's entry from the file list; the folder list keeps its folder.
    void removeRecentFile(const QString& path);
    const QStringList& recentFiles() const { return recentFileList; }
    const QStringList& recentFolders() const { return recentFolderList; }
    void clearRecentLists();
    // "mru/file0".."mru/file7" and "mru/folder0".."mru/folder7": absent keys are skipped, and so
    // is a path already read.
    void loadRecentLists(QSettings& settings);
    // Writes one key per entry and removes the keys past the lists.
    void saveRecentLists(QSettings& settings) const;

    // The File menu's recent entries, filled once by the main window.
    std::array<QAction*, kRecentMax> recentFileActions{};
    std::array<QAction*, kRecentMax> recentFolderActions{};
    // Shows entry n with the n-th path while the list is that long, hides the others.
    void updateRecentActions() const;

    // Present while Help's configuration choice picks the other configuration; the choice is
    // read at the next start.
    QString configChoiceMarker() const { return dataFolderPath + "UseFreeConfig.dat"; }

    // Whether any document window is open; none exist yet.
    bool hasCanvas() const { return false; }

    // Key events of the main window: auto-repeats are consumed; a key press, and a shortcut
    // override of any key but Space, ask for a menu-state refresh. Tracks the Alt key.
    void handleKeyEvent(bool& update, bool& consumed, QEvent* event);
    bool isAltHeld() const { return altHeld; }

    // The main window's close sequence runs once per process.
    bool isClosing() const { return closing; }
    void setClosing() { closing = true; }

    // The status-bar text, shown by the idle tick when it changed.
    void setStatusText(const QString& text);
    // The changed text, once; empty when nothing changed since the last call.
    bool takeStatusText(QString& text);
    // The last text set, changed or not.
    const QString& currentStatusText() const { return statusText; }

    int transformFilter = 2;
    int meshFilter = 2;
    int transformAnchor = 0;
    int jpegQuality = 95;
    bool fullPathInTitle = false;
    bool useMonitorProfile = true;
    bool referenceSync = true;

private:
    AppState();

    QString dataFolderPath;
    QString iccFolder;
    QString tmpFolderPath;
    QString debugFolderPath;
    bool dataFolderOk = false;
    QStringList recentFileList;
    QStringList recentFolderList;
    bool altHeld = false;
    bool closing = false;
    QString statusText;
    bool statusChanged = false;
};
