// Opening an MDP file into a canvas and the save commands of a canvas: the save dialogs, the
// memory test, the MDP writers (fast after the first save) with the check of the written file,
// and the bookkeeping that marks the document saved only when all of that succeeded.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "formats/mdp/auto_save.h"
#include "formats/mdp/fast_save.h"
#include "formats/mdp/mdp_file.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

WidgetCanvasFileHost gNoFileHost;
WidgetCanvasFileHost* gFileHost = &gNoFileHost;

const QString kUntitled = QStringLiteral("Untitled");

void Warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString(), text);
}

QString Ms(int64_t ms) {
    return QString::number(ms) + " [ms]";
}

}  // namespace

QString WidgetCanvasFileHost::saveFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void WidgetCanvasFileHost::set(WidgetCanvasFileHost* host) {
    gFileHost = host ? host : &gNoFileHost;
}

WidgetCanvasFileHost& WidgetCanvasFileHost::get() {
    return *gFileHost;
}

WidgetCanvas::OpenResult WidgetCanvas::openMdp(const QString& path) {
    neet::CMangaEngine* e = engine();
    if (!e || !keshel) return OpenResult::kFailed;
    neet::CWaitCursorScope wait;
    const int64_t t0 = neet::GetTimeMs();
    neet::MDPLoadOptions options = neet::MDPLoadOptions::ForOpening();
    const bool ok = neet::LoadMDP(*e, path.toStdWString(), options, nullptr);
    host().benchLog(QString());
    host().benchLog("OpenMDP: " + Ms(neet::GetTimeMs() - t0));
    if (!ok) return OpenResult::kFailed;
    for (const neet::MDPLayerTiming& step : options.timings)
        host().benchLog(QString::fromStdWString(step.name) + " -> " + Ms(step.milliseconds));
    // A layer whose pixels could not be read would be saved back empty over the file that
    // still holds them: the document is refused, naming the layers.
    if (!options.failedLayers.empty()) {
        QStringList names;
        for (const std::wstring& name : options.failedLayers)
            names << QString::fromStdWString(name);
        Warn(this, uiTextSave(kSaveTextLayerDataMissing) + "\n\n" + names.join(", "));
        return OpenResult::kReported;
    }
    // A file carries no history: the loaded state is the saved one.
    e->ClearModified();
    modified = false;
    keshel->RebuildView();
    updateMaterialButtons();
    return OpenResult::kOpened;
}

bool WidgetCanvas::save() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    const QString title = QString::fromStdWString(e->GetTitle());
    if (title == kUntitled) return saveAs();
    return saveToFile(title, false, true);
}

bool WidgetCanvas::saveAs() {
    const QString path = askSavePath();
    if (path.isEmpty()) return false;
    return saveToFile(QDir::toNativeSeparators(path), true, true);
}

bool WidgetCanvas::saveAsDate() {
    const QString path = askDatedSavePath(saveFilter());
    if (path.isEmpty()) return false;
    return saveToFile(QDir::toNativeSeparators(path), true, false);
}

QString WidgetCanvas::saveFilter() {
    return QStringLiteral(
        "Brelvane (*.mdp);;PNG (*.png);;JPEG (*.jpg);;Bitmap (*.bmp);;PSD (*.psd)");
}

QString WidgetCanvas::askSavePath() {
    QString suggestion = WidgetCanvasFileHost::get().saveFolder();
    const neet::CMangaEngine* e = engine();
    const QString title = e ? QString::fromStdWString(e->GetTitle()) : kUntitled;
    if (title != kUntitled) suggestion = title;
    return getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextSaveImage), suggestion, saveFilter());
}

QString WidgetCanvas::askDatedSavePath(const QString& filter) {
    const QString suggestion = WidgetCanvasFileHost::get().saveFolder() + "/" +
                               QDateTime::currentDateTime().toString("yyyy-MM-dd_hhmmss");
    return getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextSaveImage), suggestion, filter);
}

bool WidgetCanvas::saveToFile(const QString& path, bool saveAs, bool rememberPath) {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    WidgetCanvasFileHost& files = WidgetCanvasFileHost::get();

    // The memory test comes before any file is touched.
    uint64_t required = 0;
    if (!neet::CMangaManager::HeapTest(*e, required)) {
        Warn(this, uiTextSave(kSaveTextMemoryPressure) + "\n\n" +
                       QString::number(required / 1048576) + " MB");
        files.heapSecure();
        return false;
    }
    host().debugLog("HeapTest: " + QString::number(required / 1048576) + " MB");

    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "gif") return this->saveAs();

    bool ok = false;
    // Why an MDP save failed, for the one message the user gets.
    QString reason;
    if (suffix == "mdp") {
        neet::CWaitCursorScope wait;
        const std::wstring target = path.toStdWString();
        int code = 0;
        std::wstring message;
        const int64_t t0 = neet::GetTimeMs();
        if (saveAs || !files.saveMdpFast()) {
            neet::MDPSaveOptions options;
            ok = neet::SaveMDP(*e, target, options);
            code = options.resultCode;
            message = options.message;
            host().benchLog("SaveMDP: " + Ms(neet::GetTimeMs() - t0));
        } else {
            // The fast writer replaces the target only with a complete, verified file and falls
            // back to the full writer by itself.
            neet::MDPFastSaveParam param;
            neet::MDPSaveOptions full;
            const neet::EFastSaveResult result = neet::SaveMDPFast(*e, param, target, full);
            ok = result != neet::EFastSaveResult::kFailed;
            if (result == neet::EFastSaveResult::kFast) {
                host().benchLog("SaveMDPFast: " + Ms(neet::GetTimeMs() - t0));
            } else {
                code = full.resultCode;
                message = full.message;
                host().benchLog("SaveMDP (SaveMDPFast Failed): " + Ms(neet::GetTimeMs() - t0));
            }
        }
        const bool written = ok;
        ok = ok && neet::IsValidMDP(target);
        if (!ok) {
            // A writer that claimed success left a file that does not pass the check.
            if (written && code == 0) code = neet::kMDPResultVerifyFailed;
            reason = uiTextSaveFailure(code, QString::fromStdWString(message));
        }
    }
    // Still images and PSD are written by their own dialogs and codecs; any other suffix
    // writes nothing.

    if (!ok) {
        QString text = uiTextSave(kSaveTextFailedToSave) + "\n\n" + path;
        if (!reason.isEmpty()) text += "\n\n" + reason;
        Warn(this, text);
        return false;
    }
    if (rememberPath) {
        e->SetTitle(path.toStdWString());
        e->ClearModified();
    }
    files.refreshAllTitles();
    files.setSaveFolder(QFileInfo(path).absolutePath());
    if (rememberPath) files.addRecentFile(path);
    modified = false;
    host().removeAutoSave(this);
    autoSave->ResetCycle();
    return true;
}
