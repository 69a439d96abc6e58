/*
 * Turns dropped files into layers, choosing by suffix between two importers. Pictures are decoded,
 * converted and pasted as one layer named after the file; mdp documents have their layers merged
 * in under a progress display. DropLayerFiles first ends floating and transform work, then sends
 * each path through ImportLayerFile, which redraws the canvas and refreshes the panels. The
 * importers show most failures themselves, and the bool result tells whether something was added.
 */
#include "ui/panels/layers/layer_file_drop.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>

#include "base/system/wait_cursor.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "engine/command/clipboard.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_import.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/messages/general_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_processing.h"

namespace {

constexpr int kTextImageFailed = 701;
constexpr int kTextMemory = 700;
constexpr int kTextNoPlace = 108;
constexpr unsigned kRefreshAfterImport =
    neet::refresh::LAYER_R | neet::refresh::CHILD_R | neet::refresh::NAVI_R;

// The comparison is exact, so the suffix must arrive in lower case, as ImportLayerFile passes it.
bool IsPictureSuffix(const QString& suffix) {
    static const char* const kSuffixes[] = {"jpg", "jpeg", "jpe", "png", "bmp", "gif"};
    for (const char* s : kSuffixes)
        if (suffix == QLatin1String(s)) return true;
    return false;
}

void Warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString(), text, QMessageBox::Ok);
}

// The picture decoded only when its header names a size a layer can hold.
bool ReadPicture(const QString& path, QImage& image) {
    QImageReader reader(path);
    // size() asks for the dimensions without decoding the pixels, so an oversized picture is
    // refused before its memory is needed. A format that cannot report its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 ||
        size.width() > kLayerImportMaxSide || size.height() > kLayerImportMaxSide)
        return false;
    // The decoded size must equal the checked one, or the limits above would not hold for the real
    // image.
    if (!reader.read(&image) || image.size() != size) return false;
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    return !image.isNull();
}

bool ImportPicture(WidgetCanvas* canvas, const QString& path, QWidget* parent) {
    QImage picture;
    neet::CImage32 image;
    if (!ReadPicture(path, picture) || !neet::QImageToImage32(picture, image)) {
        Warn(parent, uiTextTool(kTextImageFailed));
        return false;
    }
    // Drops the Qt copy of the pixels before the paste, which works from the converted image.
    picture = QImage();
    if (!neet::PasteAsLayer(canvas->controller()->Frame(), &image, nullptr, nullptr, 0, 0,
                            std::string()))
        return false;
    // Relies on the paste having made the new layer the current one.
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    if (layer) layer->SetName(QFileInfo(path).fileName().toStdWString());
    return true;
}

bool ImportDocument(WidgetCanvas* canvas, const QString& path, QWidget* parent) {
    neet::CMangaEngine& document = *canvas->engine();
    // Asked before the progress display starts, so a document without room gets its message at
    // once.
    if (!document.CanAddTopLevelAboveActive()) {
        Warn(parent, uiTextLayer(kTextNoPlace));
        return false;
    }
    beginProcessing();
    const neet::EMDPImport result = neet::ImportMDPLayers(
        document, *canvas->controller()->GetHistory(), path.toStdWString(), &processingProgress);
    // Ends the progress display before the result is looked at, so it is closed on every outcome
    // and before a warning opens.
    endProcessing();
    switch (result) {
        case neet::EMDPImport::kDone:
            return true;
        case neet::EMDPImport::kNoPlace:
        case neet::EMDPImport::kTooMany:
            Warn(parent, uiTextLayer(kTextNoPlace));
            return false;
        case neet::EMDPImport::kMemory:
            Warn(parent, uiTextTool(kTextMemory));
            return false;
        default:
            Warn(parent, uiTextTool(kTextImageFailed));
            return false;
    }
}

}  // namespace

bool CanDropLayerFiles(WidgetCanvas* canvas) {
    const neet::CMangaEngine* document = canvas ? canvas->engine() : nullptr;
    if (!document || !document->CanAddLayer()) return false;
    const neet::CMangaLayer* layer = document->layers.GetCurrentItem();
    // A document with no current layer accepts files; a current vector layer refuses them.
    return !layer || !layer->IsVector();
}

bool ImportLayerFile(WidgetCanvas* canvas, const QString& path, QWidget* messageParent) {
    if (!canvas || !canvas->engine() || !canvas->controller()) return false;
    // "Photo.JPG" gives "jpg". With any other suffix than those handled below the function returns
    // false with no message, redraw or refresh.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool added = false;
    {
        const neet::CWaitCursorScope wait;
        if (IsPictureSuffix(suffix))
            added = ImportPicture(canvas, path, messageParent);
        else if (suffix == QLatin1String("mdp"))
            added = ImportDocument(canvas, path, messageParent);
        else
            return false;
    }
    if (added || suffix == QLatin1String("mdp")) {
        // New layers, or a document put back from its step after a refused import: draw it all.
        canvas->view()->InvalidateCache();
        canvas->onUpdate();
    }
    WidgetCanvas::host().refreshPanels(kRefreshAfterImport);
    return added;
}

void DropLayerFiles(WidgetCanvas* canvas, const QStringList& paths, int, int,
                    QWidget* messageParent) {
    // Runs even when there is no canvas, ahead of the null test.
    WidgetCanvas::host().endFloating(false);
    if (!canvas) return;
    canvas->endTransform();
    // The result is ignored, so a file that fails does not keep the following ones from being
    // imported.
    for (const QString& path : paths) ImportLayerFile(canvas, path, messageParent);
}
