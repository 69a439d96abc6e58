// The main window's auto-save driver: when the active canvas may be auto-saved, the slices of
// engine steps within the tick's budget, finishing a complete copy (path record, merged file,
// backup and history copies with their pruning), the low-memory warning, removing a document's
// files, and the recovery offered at start-up for every document a crash left behind.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "formats/mdp/auto_save.h"

class MainWindow;
class WidgetCanvas;

// The files of one document's auto-save folder.
struct TAutoSavePaths {
    QString folder;  // ends in "/"
    QString xml;     // "auto_save.mdi"
    QString binary;  // "auto_save.mdibin"
    QString info;    // "auto_save_path.xml"
    QString mdp;     // "auto_save.mdp"
};

// What the driver asks of its surroundings. Each empty one falls back to the window (or does
// nothing without a window); tests and the fuzz harness put their own in.
struct TAutoSaveHooks {
    std::function<void(const QString& line)> debugLog;
    std::function<void(const QString& text)> statusText;
    // Copies a file over nothing (the target does not exist); false when the copy failed.
    std::function<bool(const QString& source, const QString& target)> copyFile;
    // Seconds since 1970, for the names of the history copies.
    std::function<int64_t()> seconds;
    // Runs after every engine step of a slice with its result.
    std::function<void(int result)> afterStep;
    // The recovery question: true for Yes.
    std::function<bool(const QString& text)> askRecover;
    std::function<void()> warnLowMemory;
    // Opens an auto-saved file into a new document window titled `title`; null when it does
    // not open. Without a window nothing opens.
    std::function<WidgetCanvas*(const QString& file, const QString& title)> openDocument;
    // Packs the parts into the merged file in place of neet::PackAutoSave. It runs on the
    // worker thread.
    neet::TAutoSavePack merge;
};

class AutoSaveState {
public:
    // Backups and history copies kept; one more makes a completed save delete one.
    static constexpr int kBackupLimit = 30;
    static constexpr int kHistoryLimit = 240;
    // Encoding time one slice may spend, in milliseconds.
    static constexpr int64_t kSliceBudgetMs = 100;

    explicit AutoSaveState(MainWindow* window = nullptr) : window(window) {}

    // Settings "env/autoSave" and "env/autoSaveHistory".
    bool enabled = true;
    bool keepHistory = false;
    // Each ends in "/" once set.
    QString autosaveFolder;
    QString backupFolder;
    QString historyFolder;
    TAutoSaveHooks hooks;

    // The three folders inside the data folder (which ends in "/"), created with their parents.
    void setFolders(const QString& dataFolder);

    // Whether the canvas may take a slice now: no stroke or press, no chord key held, no
    // transform, no queued canvas-thread events, no long command, no working document.
    static bool mayRun(WidgetCanvas* canvas);
    // The 100 ms tick on the active canvas (null for none).
    void tick(WidgetCanvas* canvas);
    // One slice on the canvas; the last step's result (kAutoSaveNotDue when nothing was due).
    // A slice whose last step completed the parts leaves the merge to the next tick, which
    // writes the path record and starts the merge on the worker; the first tick that finds the
    // merge done makes the copies. Those ticks do nothing else (and return kAutoSaveNotDue): no
    // new cycle rewrites the parts while the worker reads them.
    int autoSave(WidgetCanvas* canvas);
    // The same slice on the engine's parts, for callers without a window.
    int runSlice(neet::CAutoSave& engine, neet::CMangaEngine& document,
                 const neet::CMangaUndo& history, const QString& id);
    // A completed cycle waits for its merge and copies.
    bool finishPending() const { return !finishId.isEmpty(); }
    // Its merge runs on the worker, or has finished there and waits for the next tick.
    bool finishRunning() const { return merge.IsRunning(); }
    // Blocks until the worker's merge has finished; the next tick makes the copies.
    void waitForMerge() const { merge.WaitUntilDone(); }

    // The document's files; its folder is created when missing.
    TAutoSavePaths filePaths(const QString& id) const;
    // The two parts, and with `full` the path record, the merged file and the folder. Backups and
    // history copies stay.
    void removeFiles(const QString& id, bool full);
    // The backup of the merged file (the old one stays until the new one is whole), the history
    // copy, then one pruning per folder. False when the backup could not be replaced.
    bool copyToBackups(const QString& id);
    // Offers every auto-saved document back; the number reopened.
    int recover();

    // Low-memory warnings shown so far.
    int lowMemoryWarnings() const { return lowMemoryCount; }

    // The backup to delete among the listed names: the smallest decimal base name, the first
    // listed on ties; with no number among them the first listed. Empty for an empty list.
    static QString pruneChoice(const QStringList& names);

private:
    void log(const QString& line) const;
    void status(const QString& text) const;
    bool copy(const QString& source, const QString& target) const;
    // The oldest history copy by modification time, then by name.
    QString oldestHistoryCopy(const QStringList& names) const;
    // Gives the recovered document its folder's id, or a fresh one (the folder moves with it)
    // when an open document has that id already.
    void adoptId(WidgetCanvas* canvas, const QString& id);
    WidgetCanvas* openRecovered(const QString& file, const QString& title);
    // The finishing of the cycle that completed last, one part per tick: the path record and the
    // merge started, then the copies once the merge is done.
    void finish();
    void finishMerged(bool packed);

    MainWindow* window = nullptr;
    int lowMemoryCount = 0;
    QString finishId;
    QString finishTitle;
    int64_t mergeStart = 0;
    // Declared last: destroyed first, it waits for the worker.
    neet::CAutoSaveMerge merge;
};
