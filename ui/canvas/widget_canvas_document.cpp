// Documents read and written whole through their format's entry in the codec table (MDP, PSD):
// the reader's and writer's timings to the benchmark log and their steps to the debug window,
// the warnings of a refused file, and before a save the size check, the options dialog of a
// document written flat and the question before text layers become pixels.
#include <QMessageBox>
#include <QStringList>

#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/registry/document_format.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_save_options.h"

namespace {

void ShowReport(const neet::TDocumentResult& result) {
    WidgetCanvasHost& host = WidgetCanvas::host();
    for (const std::wstring& line : result.timings) host.benchLog(QString::fromStdWString(line));
    for (const std::wstring& line : result.log) host.debugLog(QString::fromStdWString(line));
}

// A refusal in the reader's words, then its reason: the codes of a damaged file and of a colour
// depth or mode the reader does not take have texts of their own.
QString RefusalText(const neet::TDocumentResult& result) {
    QString text;
    if (!result.message.empty()) text = QString::fromStdWString(result.message) + "\n\n";
    if (result.code >= neet::kPsdErrorInvalid && result.code <= neet::kPsdErrorMode)
        text += uiTextSave(kSaveTextInvalidPsd + result.code - 1);
    return text;
}

QString WriteFailureText(const neet::TDocumentResult& result) {
    switch (result.status) {
        case neet::EDocumentStatus::kTooLarge:
            return uiTextSave(kSaveTextPsdTooLarge);
        case neet::EDocumentStatus::kOutOfMemory:
            return uiTextSave(kSaveTextNoMemory);
        default:
            return uiTextSaveFailure(result.code, QString::fromStdWString(result.message));
    }
}

}  // namespace

WidgetCanvas::OpenResult WidgetCanvas::openDocument(const neet::TDocumentFormat& format,
                                                    const QString& path, bool quiet) {
    neet::CMangaEngine* e = engine();
    if (!e || !keshel || !format.read) return OpenResult::kFailed;
    neet::TDocumentResult result;
    {
        neet::CWaitCursorScope wait;
        result = format.read(*e, path.toStdWString());
    }
    ShowReport(result);
    switch (result.status) {
        case neet::EDocumentStatus::kOk:
            break;
        case neet::EDocumentStatus::kLayersMissing: {
            // Said even when quiet: the file still holds the pixels the document lacks.
            QStringList names;
            for (const std::wstring& name : result.layers) names << QString::fromStdWString(name);
            QMessageBox::warning(this, QString(),
                                 uiTextSave(kSaveTextLayerDataMissing) + "\n\n" + names.join(", "));
            return OpenResult::kReported;
        }
        case neet::EDocumentStatus::kRefused:
            if (!quiet) QMessageBox::warning(this, QString(), RefusalText(result) + "\n\n" + path);
            return OpenResult::kReported;
        default:
            return OpenResult::kFailed;
    }
    // A file carries no history: the loaded state is the saved one.
    e->ClearModified();
    modified = false;
    keshel->RebuildView();
    updateMaterialButtons();
    return OpenResult::kOpened;
}

bool WidgetCanvas::saveDocument(const neet::TDocumentFormat& format, const QString& path,
                                bool saveAs, bool& cancelled, QString& reason) {
    cancelled = false;
    neet::CMangaEngine* e = engine();
    if (!e || !format.write) return false;
    neet::TDocumentResult result;
    if (format.fits) result.status = format.fits(*e);
    if (!result.Ok()) {
        reason = WriteFailureText(result);
        return false;
    }
    neet::TDocumentWriteOptions options;
    if (format.writesFlat && format.writesFlat(*e)) {
        DialogPsd dialog(this);
        dialog.updateForDocument(true);
        if (dialog.exec() != QDialog::Accepted) {
            cancelled = true;
            return false;
        }
        options.omitAlpha = dialog.isChecked();
    } else if (format.rasterisesText && e->HasTextLayer() &&
               QMessageBox::question(this, QString(), uiTextSave(kSaveTextRasterizeText),
                                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        cancelled = true;
        return false;
    }
    // The quick writer updates the file this document was saved to; a new name is written whole.
    const bool quick = format.writeQuick && !saveAs && WidgetCanvasFileHost::get().saveMdpFast();
    {
        neet::CWaitCursorScope wait;
        result = (quick ? format.writeQuick : format.write)(*e, path.toStdWString(), options);
    }
    ShowReport(result);
    if (result.Ok()) return true;
    reason = WriteFailureText(result);
    return false;
}
