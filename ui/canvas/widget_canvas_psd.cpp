// PSD files in a canvas. Opening: the reader's log to the debug window, its refusals as the
// invalid-file, colour-depth and colour-mode warnings. Saving: the size limit, the options dialog
// for a document of one plain layer, the question before text layers are rasterised, the
// thumbnail, and the writer, whose log goes to the debug window too.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <cstdlib>
#include <cstring>

#include "base/geometry/rect.h"
#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "canvas/view/reduced_draw.h"
#include "engine/document/document.h"
#include "formats/psd/psd_layout.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_save_options.h"

namespace {

constexpr int kThumbnailBox = 112;

// The thumbnail resource's JPEG, in a malloc'd block the writer frees.
bool EncodeJpeg(const neet::CImage32& image, uint8_t** data, int64_t* size) {
    *data = nullptr;
    *size = 0;
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    if (picture.width() != image.Width() || picture.height() != image.Height()) return false;
    neet::CopyToQImage(image, picture, 0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) ||
        !QImageWriter(&buffer, "jpg").write(picture.convertToFormat(QImage::Format_RGB888)) ||
        bytes.isEmpty())
        return false;
    *data = static_cast<uint8_t*>(std::malloc(size_t(bytes.size())));
    if (!*data) return false;
    std::memcpy(*data, bytes.constData(), size_t(bytes.size()));
    *size = bytes.size();
    return true;
}

}  // namespace

bool WidgetCanvas::savePsd(const QString& path, bool& cancelled, QString& reason) {
    cancelled = false;
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    if (e->GetWidth() > neet::kPsdMaxSide || e->GetHeight() > neet::kPsdMaxSide) {
        reason = uiTextSave(kSaveTextPsdTooLarge);
        return false;
    }
    neet::CPSDWriter writer;
    if (!neet::NeedsLayeredPSD(*e)) {
        DialogPsd dialog(this);
        dialog.updateForDocument(true);
        if (dialog.exec() != QDialog::Accepted) {
            cancelled = true;
            return false;
        }
        writer.omitAlpha = dialog.isChecked();
    } else if (e->HasTextLayer() &&
               QMessageBox::question(this, QString(), uiTextSave(kSaveTextRasterizeText),
                                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        cancelled = true;
        return false;
    }

    neet::CWaitCursorScope wait;
    const neet::TRect fit =
        neet::TRect::FitAspect(kThumbnailBox, kThumbnailBox, e->GetWidth(), e->GetHeight());
    neet::CImage32 thumbnail;
    const bool haveThumbnail = fit.w > 0 && fit.h > 0 && thumbnail.Resize(fit.w, fit.h) &&
                               neet::RenderReducedDocument(*e, thumbnail);
    const neet::EPsdWriteResult result = writer.SavePSD(
        path.toStdWString(), *e, haveThumbnail ? &thumbnail : nullptr, EncodeJpeg, nullptr);
    for (const std::wstring& line : writer.log) host().debugLog(QString::fromStdWString(line));
    switch (result) {
        case neet::EPsdWriteResult::kOk:
            return true;
        case neet::EPsdWriteResult::kTooLarge:
            reason = uiTextSave(kSaveTextPsdTooLarge);
            return false;
        case neet::EPsdWriteResult::kOutOfMemory:
            reason = uiTextSave(kSaveTextNoMemory);
            return false;
        default:
            reason = uiTextSave(kSaveTextWriteFailed);
            return false;
    }
}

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
