// File > Export of a still picture: the options dialog, a render of the whole document through
// the compositor, the optional shrink to a size limit, the file dialog and one atomic write
// through the codec table; and the flat renders the picture saves share with it.
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>

#include "base/geometry/rect.h"
#include "base/io/folder.h"
#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "formats/registry/builtin_codecs.h"
#include "image/qt/qt_image.h"
#include "image/tiles/scale.h"
#include "text/messages/general_text.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/canvas/widget_canvas_internal.h"
#include "ui/dialogs/dialog_export.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

// Renders the document to a picture and writes it in a chosen format. exportImage runs in a fixed
// order: options dialog, render, flattening, shrink, file dialog, encode. Memory failures
// therefore show up before the user picks a name, and cancelling there costs only the render. The
// tiled render is shared with WidgetCanvasRenderFlat, which adds a copy into one plain image, and
// WidgetCanvasCodecReason turns a codec status into text for the user.
constexpr int kTextExportImage = 103;
const char* const kExportFolderKey = "main/exportFolder";
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// ScaleTile32's area averaging.
constexpr int kScaleArea = 3;

// Per entry of the export dialog's format list: the codec and the file dialog's filter.
struct TExportFormat {
    // Rows are picked by the dialog's format index, so their order must match the kExport
    // constants. PNG and GIF each have two rows with the same codec; what separates them is the
    // index, which exportImage tests for transparency.
    const char* codec;
    const char* filter;
};
const TExportFormat kExportFormats[kExportFormatCount] = {
    {"PNG", "PNG (*.png)"},    {"PNG", "PNG (*.png)"}, {"JPEG", "JPEG (*.jpg)"},
    {"BMP", "Bitmap (*.bmp)"}, {"GIF", "GIF (*.gif)"}, {"GIF", "GIF (*.gif)"},
};

QString ExportMs(int64_t since) {
    return QString::number(neet::GetTimeMs() - since) + " [ms]";
}

void ExportWarn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString(), text);
}

}  // namespace

void WidgetCanvas::defaultExportOptions(const neet::CMangaEngine& document,
                                        neet::CMangaDrawOption& option) {
    // Resets whatever the caller had set, so other fields must be filled in after this call, as
    // WidgetCanvasRenderTiled does. The active-layer switch is carried over, so a document showing
    // one layer alone is exported that way.
    option = neet::CMangaDrawOption();
    option.activeOnly = document.GetShowActiveOnly();
}

bool WidgetCanvasRenderTiled(neet::CMangaEngine& e, uint32_t background, bool monochrome,
                             neet::CImageTile<neet::CImage32, 128>& target) {
    neet::CMangaDrawOption option;
    WidgetCanvas::defaultExportOptions(e, option);
    option.background = background;
    option.colorManage = true;
    option.monochrome = monochrome;
    // The target takes the document's size here. False means that this or the render failed, and
    // the target should then not be used.
    if (!target.Resize(e.GetWidth(), e.GetHeight())) return false;
    return neet::CMangaEngine::RenderToImageParallel(&target, nullptr, &e, option, nullptr);
}

bool WidgetCanvasRenderFlat(neet::CMangaEngine& e, uint32_t background, bool monochrome,
                            neet::CImage32& target) {
    neet::CImageTile<neet::CImage32, 128> tiled;
    // The copy runs only if the render succeeded. Both images exist at once during it, so memory
    // has to hold the picture twice.
    return WidgetCanvasRenderTiled(e, background, monochrome, tiled) &&
           neet::CopyTiledToImage(tiled, target);
}

QString WidgetCanvasCodecReason(neet::ECodecStatus status) {
    switch (status) {
        case neet::ECodecStatus::kOutOfMemory:
        case neet::ECodecStatus::kTooLarge:
            return uiTextSave(kSaveTextNoMemory);
        case neet::ECodecStatus::kOk:
            // Success has no reason to report, so the text is empty.
            return QString();
        default:
            // A format without a writer, or bytes that did not reach the disk.
            return uiTextSave(kSaveTextWriteFailed);
    }
}

bool WidgetCanvas::exportImage() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    WidgetCanvasFileHost& files = WidgetCanvasFileHost::get();
    QSettings* settings = files.settings();
    DialogExport dialog(this, settings, e->HasColouredMonoLayers());
    if (dialog.exec() != QDialog::Accepted) return false;
    const int index = dialog.formatIndex();
    // The index selects a row of kExportFormats, so anything outside the table ends the export
    // before it is used.
    if (index < 0 || index >= kExportFormatCount) return false;
    const bool transparent = index == kExportPngTransparent || index == kExportGifTransparent;
    // May be null if no codec has that name; this is tested at the write, where it becomes
    // kUnsupported.
    const neet::TCodec* codec = neet::BuiltinCodecs().ByName(kExportFormats[index].codec);

    neet::CImageTile<neet::CImage32, 128> image;
    {
        // Lives only to the end of this block, so the wait cursor is gone before the file dialog
        // opens.
        neet::CWaitCursorScope wait;
        host().benchLog(QString());
        int64_t mark = neet::GetTimeMs();
        if (!WidgetCanvasRenderTiled(*e, e->GetBackgroundColor(), dialog.isForceBlackWhite(),
                                     image)) {
            ExportWarn(this, uiTextSave(kSaveTextNoMemory));
            return false;
        }
        host().benchLog("Export Rasterize: " + ExportMs(mark));
        // A coloured background is already under the layers.
        if (e->checkerBG && !transparent) {
            mark = neet::GetTimeMs();
            neet::CMangaEngine::FlattenOnBackground(&image, e);
            host().benchLog("Export Opaque: " + ExportMs(mark));
        }
    }

    // The picture written: the render, or its shrunk copy.
    const neet::CImageTile<neet::CImage32, 128>* picture = &image;
    // Declared outside the branch because picture may point to it until the copy into flat;
    // inside, it would be destroyed too early.
    neet::CImageTile<neet::CImage32, 128> scaled;
    int limitWidth = 0;
    int limitHeight = 0;
    const int w = e->GetWidth();
    const int h = e->GetHeight();
    // One side over its limit is enough to shrink. A picture within both limits is written at its
    // own size.
    if (dialog.storeSize(limitWidth, limitHeight) && (w > limitWidth || h > limitHeight)) {
        const neet::TRect fit = neet::FitAspectSize(limitWidth, limitHeight, w, h);
        // Never enlarged, and never below one pixel on a side.
        const int targetWidth = std::max(1, std::min(fit.w, w));
        const int targetHeight = std::max(1, std::min(fit.h, h));
        neet::CWaitCursorScope wait;
        const int64_t mark = neet::GetTimeMs();
        if (!scaled.Resize(targetWidth, targetHeight) ||
            !neet::ScaleTile32Parallel(scaled, image, 0, 0, targetWidth, targetHeight,
                                       kScaleArea)) {
            ExportWarn(this, uiTextSave(kSaveTextNoMemory));
            return false;
        }
        host().benchLog("Export Stretch: " + ExportMs(mark));
        picture = &scaled;
    }

    QString folder = QString::fromStdWString(neet::GetDesktopFolder());
    const QString remembered = settings ? settings->value(kExportFolderKey).toString() : QString();
    // The desktop is only the fallback; a folder remembered from an earlier export wins.
    if (!remembered.isEmpty()) folder = remembered;
    const QString path =
        getSaveFileNameNoSuffix(this, uiTextGeneral(kTextExportImage), suggestedPathIn(folder),
                                QString::fromLatin1(kExportFormats[index].filter));
    // Cancelled after the render: the picture is dropped and nothing is written.
    if (path.isEmpty()) return false;

    neet::CWaitCursorScope wait;
    int64_t mark = neet::GetTimeMs();
    neet::CImage32 flat;
    // The encoder takes one plain image, so the tiles of the render or of its shrunk copy are
    // joined here.
    if (!neet::CopyTiledToImage(*picture, flat)) {
        ExportWarn(this, uiTextSave(kSaveTextNoMemory));
        return false;
    }
    host().benchLog("Export new QImage: " + ExportMs(mark));
    const bool gif = index == kExportGif || index == kExportGifTransparent;
    neet::TEncodeOptions options;
    // GIF gets 0 in place of the document's resolution.
    options.dpi = gif ? 0 : e->GetDpi();
    options.keepAlpha = transparent;
    options.transparent = transparent;
    // Only JPEG uses the dialog's quality; other formats get -1.
    options.quality = index == kExportJpeg ? dialog.quality() : -1;
    mark = neet::GetTimeMs();
    const neet::ECodecStatus status =
        codec ? neet::WritePictureFile(QDir::toNativeSeparators(path).toStdWString(), *codec, flat,
                                       options)
              : neet::ECodecStatus::kUnsupported;
    host().benchLog("Export save: " + ExportMs(mark));
    // GIF exports leave the remembered folder alone. It is stored before the status is checked, so
    // a failed write in another format also updates it.
    if (!gif && settings) settings->setValue(kExportFolderKey, QFileInfo(path).absolutePath());
    if (status != neet::ECodecStatus::kOk) {
        ExportWarn(this, uiTextSave(kSaveTextFailedToSave) + "\n\n" + path + "\n\n" +
                             WidgetCanvasCodecReason(status));
        return false;
    }
    return true;
}
