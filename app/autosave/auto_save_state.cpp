/*
 * Spreads the saving of a document over many short ticks, keeps merged and backup copies, and
 * brings documents back from their folders. A tick passes mayRun first; autoSave then either moves
 * a completed cycle on through finish or lets runSlice write layers until the time budget is
 * spent. finishId joins the two halves: runSlice sets it once the parts are complete, and no new
 * slice starts until it is cleared, so the parts stay still while they are merged. finishMerged
 * clears it and hands the merged file to copyToBackups. recover walks the same per-document
 * folders. setFolders has to come before all of this, since paths are made by appending to the
 * folder strings.
 */
#include "app/autosave/auto_save_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <ctime>

#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/mdp/auto_save.h"
#include "formats/mdp/mdp_file.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"

namespace {

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}

QString Ms(int64_t ms) {
    return QString::number(ms);
}

// The folder entry's name as a document id; false for anything but a positive decimal number.
bool ReadId(const QString& name, qlonglong& id) {
    bool ok = false;
    id = name.toLongLong(&ok);
    // Printing the number back rejects names such as "007", which parses as 7 but is not the
    // folder that document 7 uses.
    return ok && id > 0 && QString::number(id) == name;
}

}  // namespace

void AutoSaveState::setFolders(const QString& dataFolder) {
    autosaveFolder = dataFolder + "autosave";
    backupFolder = dataFolder + "autosave_backup";
    historyFolder = dataFolder + "autosave_history";
    // The loop goes over pointers so that it changes the members themselves. The slash is added
    // because other methods append an id or a file name directly: with "d/" as data folder,
    // backupFolder ends up as "d/autosave_backup/".
    for (QString* folder : {&autosaveFolder, &backupFolder, &historyFolder}) {
        QDir().mkpath(*folder);
        *folder += "/";
    }
}

void AutoSaveState::log(const QString& line) const {
    if (hooks.debugLog)
        hooks.debugLog(line);
    else if (window)
        window->debugLog(line);
}

// Unlike log, the fallback does not depend on the window, so a driver built without one still sets
// the text in AppState.
void AutoSaveState::status(const QString& text) const {
    if (hooks.statusText)
        hooks.statusText(text);
    else
        AppState::instance()->setStatusText(text);
}

bool AutoSaveState::copy(const QString& source, const QString& target) const {
    if (hooks.copyFile) return hooks.copyFile(source, target);
    return QFile::copy(source, target);
}

bool AutoSaveState::mayRun(WidgetCanvas* canvas) {
    if (!canvas || !canvas->isAttached() || !canvas->isValid()) return false;
    const neet::KeshelCanvas* keshel = canvas->canvas();
    const neet::CMangaEngine* engine = canvas->engine();
    if (!keshel || !engine) return false;
    // A copy taken between the events of a stroke or a drag would hold half of it.
    if (keshel->IsToolBusy() || keshel->IsStrokeRunning() || keshel->IsTransforming()) return false;
    // One held key is enough to put the slice off. Nothing is lost by that, as the next tick asks
    // again.
    for (int key : {neet::kVkSpace, neet::kVkControl, neet::kVkShift, neet::kVkAlt}) {
        if (neet::IsKeyDown(key)) return false;
    }
    if (neet::IsBusy() || engine->IsWorking()) return false;
    neet::KeshelCanvasThread* thread = canvas->canvasThread();
    // A canvas without a thread has no queue to wait for, so a null thread passes.
    return !(thread && thread->HasPending());
}

void AutoSaveState::tick(WidgetCanvas* canvas) {
    // This gate covers the finishing steps too: a merge that is done stays uncollected until a
    // tick passes both checks.
    if (!enabled || !mayRun(canvas)) return;
    autoSave(canvas);
}

int AutoSaveState::autoSave(WidgetCanvas* canvas) {
    // The pending finish comes before the canvas is looked at. It works from finishId alone, so it
    // goes ahead even when the canvas is null or shows another document than the completed one.
    if (finishPending()) {
        finish();
        return neet::kAutoSaveNotDue;
    }
    neet::KeshelCanvas* keshel = canvas ? canvas->canvas() : nullptr;
    neet::CMangaEngine* engine = canvas ? canvas->engine() : nullptr;
    const neet::CMangaUndo* history = keshel ? keshel->GetUndo() : nullptr;
    if (!engine || !history) return neet::kAutoSaveNotDue;
    return runSlice(canvas->autoSaver(), *engine, *history, canvas->autoSaveId());
}

// Repeats engine steps until a cycle begins, the parts are complete, a step writes no layer, or
// the budget is used up. The budget is checked after each step, so at least one step runs and the
// last may overshoot: steps of 40, 50 and 30 ms reach 90, then 120, and the slice stops after the
// third.
int AutoSaveState::runSlice(neet::CAutoSave& engine, neet::CMangaEngine& document,
                            const neet::CMangaUndo& history, const QString& id) {
    // Tested here as well as in autoSave because callers may enter at this method directly.
    if (finishPending()) {
        finish();
        return neet::kAutoSaveNotDue;
    }
    if (!engine.IsDue(document, history)) return neet::kAutoSaveNotDue;
    const TAutoSavePaths paths = filePaths(id);
    const std::wstring xml = Wide(paths.xml);
    const std::wstring binary = Wide(paths.binary);
    QString stepLog;
    bool logged = false;
    int64_t spent = 0;
    int result = neet::kAutoSaveNotDue;
    for (;;) {
        // Read ahead of Step, so that the log pairs the measured time with the layer that was next
        // when the step started.
        const int layer = engine.GetNextLayer();
        const int64_t before = neet::GetTimeMs();
        result = engine.Step(document, history, xml, binary, 0);
        // The hook runs before the clock is read again, so its own time counts towards the step
        // and the budget.
        if (hooks.afterStep) hooks.afterStep(result);
        const int64_t d = neet::GetTimeMs() - before;
        if (result == neet::kAutoSaveBegan) {
            log("[AutoSave] Begin/Reset...");
            break;
        }
        // Any other result ends the slice without a log entry for this step, but layers written
        // earlier in the same slice are still logged below.
        if (result != neet::kAutoSaveLayerWritten && result != neet::kAutoSaveComplete) break;
        stepLog += QString::number(layer) + " : " + Ms(d) + " [ms], ";
        logged = true;
        if (result == neet::kAutoSaveComplete) break;
        spent += d;
        if (spent >= kSliceBudgetMs) break;
    }

    // Encoding time against the time since the cycle began, which also runs on between ticks.
    // Taken before the message box below can open, so the wait for an answer is not in it.
    const QString figures =
        Ms(engine.GetEncodeTime()) + "/" + Ms(neet::GetTimeMs() - engine.GetCycleStart()) + " [ms]";
    if (logged) log(stepLog);
    if (result == neet::kAutoSaveComplete) {
        log("[AutoSave] Done - " + figures);
        // Merging copies the whole document once more: it takes a tick of its own.
        finishId = id;
        // Kept now because finish runs on a later tick and has no document to ask for its title.
        finishTitle = QString::fromStdWString(document.GetTitle());
    } else if (result == neet::kAutoSaveCancelled) {
        log("[AutoSave] Canceled (Low Memory)");
        log("");
        // Only the two parts go. A path record and merged file from an earlier cycle stay, and
        // recover can still offer those.
        removeFiles(id, false);
        ++lowMemoryCount;
        if (hooks.warnLowMemory) {
            hooks.warnLowMemory();
        } else if (window) {
            QMessageBox::warning(window, QString(), uiTextTool(kToolTextAutoSaveNoMemory),
                                 QMessageBox::Ok);
        }
    }
    // A completed slice shows no progress text, as finishMerged sets the closing one after the
    // merge.
    if (logged && result != neet::kAutoSaveComplete)
        status(uiTextTool(kToolTextAutoSaving) + " " + figures);
    return result;
}

void AutoSaveState::finish() {
    // IsRunning still holds after the worker has finished, so this branch covers both the waiting
    // ticks and the one that collects the result.
    if (merge.IsRunning()) {
        if (merge.IsDone()) finishMerged(merge.TakeResult());
        return;
    }
    // A document saved or closed in between took its files with it.
    const QString id = finishId;
    // The path is put together here because filePaths would create the folder again for a document
    // whose files are already gone.
    if (!QFileInfo::exists(autosaveFolder + id + "/" +
                           QString::fromWCharArray(neet::kAutoSaveXml))) {
        finishId.clear();
        return;
    }
    const TAutoSavePaths paths = filePaths(id);
    // Written before the merge starts, since recover deletes a folder without this record. A crash
    // during the first merge then still leaves the xml and its binary to offer.
    neet::WriteAutoSavePath(Wide(paths.info), Wide(finishTitle));
    mergeStart = neet::GetTimeMs();
    const std::wstring xml = Wide(paths.xml), binary = Wide(paths.binary), mdp = Wide(paths.mdp);
    if (merge.Start(xml, binary, mdp, hooks.merge)) return;
    // Without a thread the merge blocks this tick, as it must be made anyway.
    finishMerged(hooks.merge ? hooks.merge(xml, binary, mdp)
                             : neet::PackAutoSave(xml, binary, mdp));
}

void AutoSaveState::finishMerged(bool packed) {
    // The id moves to a local because finishId is cleared first. From then on slices may start
    // again, whether the merge worked or not.
    const QString id = finishId;
    finishId.clear();
    // Measured up to the tick that collects the result, so a merge on the worker also counts the
    // wait for that tick.
    log("[AutoSave] Merge - " + Ms(neet::GetTimeMs() - mergeStart) + " [ms]");
    log("");
    // A failed merge left the previous copy: the backup of that one is still the newest.
    if (packed) copyToBackups(id);
    status(uiTextTool(kToolTextAutoSaveDone));
}

TAutoSavePaths AutoSaveState::filePaths(const QString& id) const {
    TAutoSavePaths paths;
    paths.folder = autosaveFolder + id + "/";
    // mkpath also succeeds on a folder that exists, so this can run on every slice. It also means
    // that merely asking for the paths brings a removed folder back.
    QDir().mkpath(paths.folder);
    paths.xml = paths.folder + QString::fromWCharArray(neet::kAutoSaveXml);
    paths.binary = paths.folder + QString::fromWCharArray(neet::kAutoSaveBinary);
    paths.info = paths.folder + QString::fromWCharArray(neet::kAutoSaveInfo);
    paths.mdp = paths.folder + QString::fromWCharArray(neet::kAutoSaveMdp);
    return paths;
}

void AutoSaveState::removeFiles(const QString& id, bool full) {
    if (!id.isEmpty() && id == finishId) {
        // The worker reads the parts about to go. Its copy is dropped without copies made: the
        // backup stays the last one finished before.
        merge.WaitUntilDone();
        // Without full, finishId stays: a merge that ran is still collected by the next finish,
        // and one not yet started is given up there because the xml is missing. With full, the
        // result is thrown away and the next slice is free to begin.
        if (full) {
            merge.TakeResult();
            finishId.clear();
        }
    }
    const QString folder = autosaveFolder + id + "/";
    // An empty id would point at the folder that holds all the auto-saves.
    if (id.isEmpty() || !QFileInfo(folder).isDir()) return;
    QFile::remove(folder + QString::fromWCharArray(neet::kAutoSaveXml));
    QFile::remove(folder + QString::fromWCharArray(neet::kAutoSaveBinary));
    if (!full) return;
    QFile::remove(folder + QString::fromWCharArray(neet::kAutoSaveInfo));
    QFile::remove(folder + QString::fromWCharArray(neet::kAutoSaveMdp));
    // rmdir takes only an empty folder, so one that holds some other file stays.
    QDir().rmdir(folder);
}

QString AutoSaveState::pruneChoice(const QStringList& names) {
    QString choice;
    qlonglong smallest = 0;
    for (const QString& name : names) {
        bool ok = false;
        const qlonglong n = QFileInfo(name).completeBaseName().toLongLong(&ok);
        // An empty choice means no number was found yet, so the first one is taken whatever its
        // size. Numbers are compared, not text: "10.mdp", "9.mdp" and "x.mdp" give "9.mdp".
        if (ok && (choice.isEmpty() || n < smallest)) {
            choice = name;
            smallest = n;
        }
    }
    if (choice.isEmpty() && !names.isEmpty()) choice = names.front();
    return choice;
}

QString AutoSaveState::oldestHistoryCopy(const QStringList& names) const {
    QString choice;
    QDateTime oldest;
    for (const QString& name : names) {
        const QDateTime time = QFileInfo(historyFolder + name).lastModified();
        // The listing is unsorted, so equal times are settled by name to make the pick independent
        // of its order.
        if (choice.isEmpty() || time < oldest || (time == oldest && name < choice)) {
            choice = name;
            oldest = time;
        }
    }
    return choice;
}

bool AutoSaveState::copyToBackups(const QString& id) {
    const TAutoSavePaths paths = filePaths(id);
    const QString backup = backupFolder + id + ".mdp";
    // The new backup is whole before it takes the old one's name, so a failed copy (or a crash
    // on the way) keeps the last good backup.
    const QString part = backupFolder + id + ".part";
    // A part left by an interrupted run would make the copy fail, as QFile::copy does not
    // overwrite.
    QFile::remove(part);
    bool replaced =
        copy(paths.mdp, part) && std::rename(QFile::encodeName(part).constData(),
                                             QFile::encodeName(backup).constData()) == 0;
    // No half copy stays behind, whichever of the two steps failed. Until the rename, its ending
    // also keeps it out of the "*.mdp" listings that are held against the limits.
    if (!replaced) QFile::remove(part);

    if (replaced && keepHistory) {
        const int64_t seconds =
            hooks.seconds ? hooks.seconds() : int64_t(QDateTime::currentSecsSinceEpoch());
        // Id and seconds run together: document 42 at second 1000 gives "421000.mdp". The name no
        // longer tells the two apart, so history is pruned by file time.
        const QString history = historyFolder + id + QString::number(seconds) + ".mdp";
        if (copy(backup, history)) log("[AutoSave History] Copied - " + history);
    }

    const QStringList backups =
        QDir(backupFolder).entryList({"*.mdp"}, QDir::Files, QDir::Unsorted);
    // A call adds at most one backup, so deleting one is enough to hold the limit: 31 files go
    // back to 30.
    if (backups.size() > kBackupLimit) QFile::remove(backupFolder + pruneChoice(backups));
    const QStringList copies =
        QDir(historyFolder).entryList({"*.mdp"}, QDir::Files, QDir::Unsorted);
    if (copies.size() > kHistoryLimit) QFile::remove(historyFolder + oldestHistoryCopy(copies));
    return replaced;
}

WidgetCanvas* AutoSaveState::openRecovered(const QString& file, const QString& title) {
    if (hooks.openDocument) return hooks.openDocument(file, title);
    if (!window || !neet::CMangaManager::Instance().HasFreeSlot()) return nullptr;
    // A copy that does not open is dropped with its folder: no message for it.
    return window->openDocumentFile(file, title, true, nullptr);
}

void AutoSaveState::adoptId(WidgetCanvas* canvas, const QString& id) {
    neet::CMangaSession* document = canvas->session();
    if (!document) return;
    neet::CMangaManager& manager = *canvas->manager();
    qlonglong wanted = id.toLongLong();
    bool taken = false;
    if (window) {
        for (WidgetCanvas* other : window->canvasList()) {
            // A second window on the same session shares its id rightly and does not count as a
            // clash.
            if (other != canvas && other->session() != document && other->session() &&
                other->session()->GetId() == wanted)
                taken = true;
        }
    }
    if (taken) {
        // The open document keeps its id; this one moves to a folder no one has.
        qlonglong fresh = manager.MakeDocumentId(int64_t(std::time(nullptr)));
        // A new id may still match the folder of another document waiting to be recovered, so it
        // is checked against the disk as well.
        while (QFileInfo::exists(autosaveFolder + QString::number(fresh)))
            fresh = manager.MakeDocumentId(0);
        QDir(autosaveFolder).rename(id, QString::number(fresh));
        wanted = fresh;
    }
    document->SetId(wanted);
    manager.ReserveDocumentId(wanted);
}

int AutoSaveState::recover() {
    int opened = 0;
    // Listed once before the loop, so a folder that adoptId renames on the way is not offered a
    // second time.
    const QStringList entries =
        QDir(autosaveFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : entries) {
        qlonglong number = 0;
        // Folders with other names are left untouched.
        if (!ReadId(name, number)) continue;
        const TAutoSavePaths paths = filePaths(name);
        // finish writes this record only for complete parts, so without it no cycle got that far
        // and the folder goes without a question.
        if (!QFileInfo::exists(paths.info)) {
            removeFiles(name, true);
            continue;
        }
        QString recorded = QString::fromStdWString(neet::ReadAutoSavePath(Wide(paths.info)));
        if (recorded.isEmpty()) recorded = QStringLiteral("Untitled");
        const QString question = uiTextTool(kToolTextRecoverAutoSave) + "\n\n" + recorded;
        bool yes = false;
        if (hooks.askRecover) {
            yes = hooks.askRecover(question);
        } else {
            yes = QMessageBox::question(window, QString(), question,
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        }
        if (!yes) {
            // Answering No removes the folder, so the same document is not offered again at the
            // next start.
            removeFiles(name, true);
            continue;
        }
        // The merged file is preferred; the xml serves when no merge was ever finished.
        const QString file = QFileInfo::exists(paths.mdp) ? paths.mdp : paths.xml;
        WidgetCanvas* canvas = openRecovered(file, recorded);
        if (!canvas) {
            removeFiles(name, true);
            continue;
        }
        adoptId(canvas, name);
        if (neet::CMangaEngine* engine = canvas->engine()) {
            engine->SetTitle(Wide(recorded));
            // The next save writes every layer in full: none of them is in the file at the path.
            for (int i = 0; i < engine->GetLayers()->GetCount(); ++i) {
                if (neet::CMangaLayer* layer = engine->GetLayer(i)) layer->MarkChanged();
            }
            engine->SetModified();
        }
        canvas->setModified(true);
        canvas->updateTitle();
        ++opened;
    }
    return opened;
}
