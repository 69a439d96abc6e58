// Opening a PSD file into a canvas: the reader's log to the debug window, its refusals as the
// invalid-file, colour-depth and colour-mode warnings.
#include <QMessageBox>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"

WidgetCanvas::OpenResult WidgetCanvas::openPsd(const QString& path, bool quiet) {
    neet::CMangaEngine* e = engine();
    if (!e || !keshel) return OpenResult::kFailed;
    neet::CPSDReader reader;
    bool ok = false;
    {
        neet::CWaitCursorScope wait;
        const int64_t t0 = neet::GetTimeMs();
        ok = reader.OpenPSD(path.toStdWString(), e, nullptr);
        host().benchLog(QString());
        host().benchLog("OpenPSD: " + QString::number(neet::GetTimeMs() - t0) + " [ms]");
    }
    for (const std::string& line : reader.GetLog()) host().debugLog(QString::fromStdString(line));
    if (!ok) {
        // A file not read whole gets no window: saving it would replace the file with less.
        if (!quiet) {
            QString text;
            if (!reader.IsRecognised()) text = QStringLiteral("Not a valid PSD file") + "\n\n";
            const int code = reader.GetErrorCode();
            if (code >= neet::kPsdErrorInvalid && code <= neet::kPsdErrorMode)
                text += uiTextSave(kSaveTextInvalidPsd + code - 1);
            QMessageBox::warning(this, QString(), text + "\n\n" + path);
        }
        return OpenResult::kReported;
    }
    // A file carries no history: the loaded state is the saved one.
    e->ClearModified();
    modified = false;
    keshel->RebuildView();
    updateMaterialButtons();
    return OpenResult::kOpened;
}
