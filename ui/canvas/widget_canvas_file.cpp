// The save commands of a canvas: the save dialogs, the memory test, the format chosen in the
// codec table, documents through its document writers and flat pictures through its picture
// writers after their questions, and the bookkeeping that marks the document saved only when
// all of that succeeded.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "base/io/folder.h"
#include "base/system/wait_cursor.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/auto_save.h"
#include "formats/registry/builtin_codecs.h"
#include "formats/registry/document_format.h"
#include "image/tiles/tile_alpha.h"
#include "image/tiles/tile_image.h"
#include "text/messages/save_text.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/canvas/widget_canvas_internal.h"
#include "ui/dialogs/dialog_save_options.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

WidgetCanvasFileHost gNoFileHost;
WidgetCanvasFileHost* gFileHost = &gNoFileHost;

const QString kUntitled = QStringLiteral("Untitled");
// The window's LAYER refresh flag: a document writer may change the layer selection.
constexpr unsigned kRefreshLayer = 0x1;

void Warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString(), text);
}

// The codec a save answer names: the typed suffix's when it is one the dialog offers or a codec
// knows, so that "cat.png" is a PNG whichever filter the dialog ended on and "cat.psd" is never
// written as another format; else the chosen filter's, whose suffix a bare name got. Empty for
// an offered suffix no codec writes.
QString FormatOfAnswer(const QString& path, const QString& offered, const QString& chosen) {
    const neet::CCodecRegistry& codecs = neet::BuiltinCodecs();
    const QString typed = QFileInfo(path).suffix().toLower();
    const neet::TCodec* codec = codecs.BySuffix(typed.toStdString());
    bool named = codec != nullptr;
    for (const QString& entry : offered.split(";;"))
        named = named || (!typed.isEmpty() && FilterSuffix(entry).toLower() == typed);
    if (!named) codec = codecs.BySuffix(FilterSuffix(chosen).toLower().toStdString());
    return codec ? QString::fromStdString(codec->name) : QString();
}

// A single raster layer of 32 or 64 bits with no pixel below full alpha saves as an opaque PNG
// unless the user says otherwise.
bool IsOpaqueSingleLayer(const neet::CMangaEngine& e) {
    if (e.GetLayers()->GetCount() != 1) return false;
    const neet::CMangaLayer* layer = e.GetLayer(0);
    if (!layer) return false;
    if (layer->Is32bpp()) return !neet::HasTransparency(layer->GetImage32());
    if (layer->Is64bpp()) return !neet::HasTransparency(layer->GetImage64());
    return false;
}

}  // namespace

QString WidgetCanvasFileHost::saveFolder() const {
    return QString::fromStdWString(neet::GetDesktopFolder());
}

void WidgetCanvasFileHost::set(WidgetCanvasFileHost* host) {
    gFileHost = host ? host : &gNoFileHost;
}

WidgetCanvasFileHost& WidgetCanvasFileHost::get() {
    return *gFileHost;
}

bool WidgetCanvas::save() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    const QString title = QString::fromStdWString(e->GetTitle());
    if (title == kUntitled) return saveAs();
    return saveToFile(title, false, true);
}

bool WidgetCanvas::saveAs() {
    QString format;
    const QString path = askSavePath(&format);
    if (path.isEmpty()) return false;
    return saveToFile(QDir::toNativeSeparators(path), true, true, format);
}

bool WidgetCanvas::saveAsDate() {
    QString format;
    const QString path = askDatedSavePath(saveFilter(), &format);
    if (path.isEmpty()) return false;
    return saveToFile(QDir::toNativeSeparators(path), true, false, format);
}

QString WidgetCanvas::saveFilter() {
    return QStringLiteral(
        "Brelvane (*.mdp);;PNG (*.png);;JPEG (*.jpg);;Bitmap (*.bmp);;PSD (*.psd)");
}

QString WidgetCanvas::askSavePath(QString* format) {
    // A new document's name goes into the save folder; a saved one keeps its own place.
    QString suggestion = suggestedPathIn(WidgetCanvasFileHost::get().saveFolder());
    const neet::CMangaEngine* e = engine();
    const QString title = e ? QString::fromStdWString(e->GetTitle()) : kUntitled;
    if (title != kUntitled) suggestion = title;
    QString filter;
    const QString path = getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextSaveImage), suggestion,
                                                 saveFilter(), &filter);
    if (format) *format = path.isEmpty() ? QString() : FormatOfAnswer(path, saveFilter(), filter);
    return path;
}

QString WidgetCanvas::askDatedSavePath(const QString& filter, QString* format) {
    const QString suggestion = WidgetCanvasFileHost::get().saveFolder() + "/" +
                               QDateTime::currentDateTime().toString("yyyy-MM-dd_hhmmss");
    QString endedOn;
    const QString path =
        getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextSaveImage), suggestion, filter, &endedOn);
    if (format) *format = path.isEmpty() ? QString() : FormatOfAnswer(path, filter, endedOn);
    return path;
}

bool WidgetCanvas::saveToFile(const QString& path, bool saveAs, bool rememberPath,
                              const QString& format) {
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

    // The format: as asked, else the one the file was written in, else the suffix's.
    QString name = format;
    if (name.isEmpty() && !savedFormat.isEmpty() && path == QString::fromStdWString(e->GetTitle()))
        name = savedFormat;
    const neet::CCodecRegistry& codecs = neet::BuiltinCodecs();
    const neet::TCodec* codec =
        name.isEmpty() ? codecs.BySuffix(QFileInfo(path).suffix().toLower().toStdString())
                       : codecs.ByName(name.toStdString());
    if (codec && codec->exportOnly) return this->saveAs();

    bool ok = false;
    // Why a save failed, for the one message the user gets.
    QString reason;
    if (codec && codec->document) {
        bool cancelled = false;
        ok = saveDocument(*codec->document, path, saveAs, cancelled, reason);
        if (cancelled) return false;
        if (codec->document->changesLayerSelection) host().refreshPanels(kRefreshLayer);
    } else if (codec && !codec->opensAsDocument) {
        bool cancelled = false;
        ok = saveFlatPicture(path, QString::fromStdString(codec->name), cancelled, reason);
        if (cancelled) return false;
    }
    // Any other format writes nothing.

    if (!ok) {
        QString text = uiTextSave(kSaveTextFailedToSave) + "\n\n" + path;
        if (!reason.isEmpty()) text += "\n\n" + reason;
        Warn(this, text);
        return false;
    }
    if (rememberPath) {
        e->SetTitle(path.toStdWString());
        e->ClearModified();
        savedFormat = QString::fromStdString(codec->name);
    }
    files.refreshAllTitles();
    files.setSaveFolder(QFileInfo(path).absolutePath());
    if (rememberPath) files.addRecentFile(path);
    if (rememberPath && codec->document && codec->document->native) {
        int thumbnailCode = 0;
        saveAutoThumbnail(thumbnailCode);
    }
    modified = false;
    host().removeAutoSave(this);
    autoSave->ResetCycle();
    return true;
}

bool WidgetCanvas::saveFlatPicture(const QString& path, const QString& format, bool& cancelled,
                                   QString& reason) {
    cancelled = false;
    neet::CMangaEngine* e = engine();
    const neet::TCodec* codec = neet::BuiltinCodecs().ByName(format.toStdString());
    if (!e || !codec) return false;
    WidgetCanvasFileHost& files = WidgetCanvasFileHost::get();

    if (e->GetLayers()->GetCount() > 1 &&
        QMessageBox::question(this, QString(), uiTextSave(kSaveTextLayersLost),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        cancelled = true;
        return false;
    }
    neet::TEncodeOptions options;
    options.dpi = e->GetDpi();
    options.keepAlpha = false;
    switch (codec->saveQuestion) {
        case neet::ESaveQuestion::kTransparency: {
            DialogPng dialog(this);
            dialog.setTransparent(e->checkerBG && !IsOpaqueSingleLayer(*e));
            if (dialog.exec() != QDialog::Accepted) {
                cancelled = true;
                return false;
            }
            options.keepAlpha = dialog.isTransparent();
            break;
        }
        case neet::ESaveQuestion::kQuality: {
            DialogJpeg dialog(this);
            dialog.setQuality(files.jpegQuality());
            if (dialog.exec() != QDialog::Accepted) {
                cancelled = true;
                return false;
            }
            options.quality = dialog.quality();
            break;
        }
        case neet::ESaveQuestion::kNone:
            break;
    }

    neet::CWaitCursorScope wait;
    neet::CImage32 flat;
    if (!WidgetCanvasRenderFlat(*e, options.keepAlpha ? 0u : 0xFFFFFFFFu, false, flat)) {
        Warn(this, uiTextSave(kSaveTextNoMemory));
        return false;
    }
    const neet::ECodecStatus status =
        neet::WritePictureFile(path.toStdWString(), *codec, flat, options);
    if (status != neet::ECodecStatus::kOk) {
        reason = WidgetCanvasCodecReason(status);
        return false;
    }
    if (codec->saveQuestion == neet::ESaveQuestion::kQuality) files.setJpegQuality(options.quality);
    return true;
}
