// The three single-format exports of a document window: the rendered picture as Base64 PNG text,
// the flat CMYK PSD made through the document's soft proof, and a one-picture icon. Each writes
// its file in one atomic step and says so when that failed.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/system/wait_cursor.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "formats/ico/ico_writer.h"
#include "formats/psd/psd_cmyk.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/messages/save_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

// Exports the document as one picture in three formats, each asking for a path first suggested
// from the document's title. The Base64 and icon exports flatten the document through RenderWhole
// and encode that image, while the CMYK export hands the engine itself to the PSD writer.
// Conditions that rule an export out, such as a missing proof or too large an icon, are tested
// before the path is asked. A cancelled dialog returns false silently; the failures after it go
// through Warn.
void Warn(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString(), text);
}

void WarnFailed(QWidget* parent, const QString& path) {
    Warn(parent, uiTextSave(kSaveTextFailedToSave) + "\n\n" + path);
}

// The whole document at its size over its own background (transparent with the checker), as the
// compositor draws it without the display transform.
bool RenderWhole(neet::CMangaEngine& e, neet::CImage32& image) {
    // The size is compared as well as the result, so drawing starts only on an image that really
    // matches the document. The callers report any false from here as a lack of memory.
    if (!image.Resize(e.GetWidth(), e.GetHeight()) || image.Width() != e.GetWidth() ||
        image.Height() != e.GetHeight())
        return false;
    neet::CMangaDrawOption option;
    option.background = e.GetBackgroundColor();
    return e.RenderToImage(nullptr, image, option, nullptr);
}

}  // namespace

QString WidgetCanvas::exportSuggestedPath() const {
    return suggestedPathIn(QString::fromStdWString(neet::GetDesktopFolder()));
}

// The title of a saved document is its full path, so only the file name part is joined to the
// given folder. Without an engine the name is "Untitled".
QString WidgetCanvas::suggestedPathIn(const QString& folder) const {
    const neet::CMangaEngine* e = engine();
    const std::wstring title = e ? e->GetTitle() : std::wstring(L"Untitled");
    const std::wstring name = neet::ReplaceExtension(neet::GetFileName(title), std::wstring());
    return folder + "/" + QString::fromStdWString(name);
}

bool WidgetCanvas::exportBase64Png() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    const QString path = getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextExportIco),
                                                 exportSuggestedPath(), "Base64 PNG (*.txt)");
    if (path.isEmpty()) return false;
    neet::CImage32 image;
    if (!RenderWhole(*e, image)) {
        Warn(this, uiTextSave(kSaveTextNoMemory));
        return false;
    }
    neet::CWaitCursorScope wait;
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    // QImage reports a failed allocation by becoming a null image of size 0 x 0, not by an
    // exception, so comparing the sizes catches it before any pixels are copied.
    if (picture.width() != image.Width() || picture.height() != image.Height()) {
        Warn(this, uiTextSave(kSaveTextNoMemory));
        return false;
    }
    neet::CopyToQImage(image, picture, e->GetDpi());
    // The PNG is made in memory: no temporary file another program could see or redirect.
    QByteArray png;
    // The buffer writes straight into png and is declared after it, so it is destroyed first.
    QBuffer buffer(&png);
    bool ok = buffer.open(QIODevice::WriteOnly) && QImageWriter(&buffer, "png").write(picture);
    if (ok) {
        // Base64 turns every 3 bytes into 4 characters, so a PNG of 3000 bytes gives 4000
        // characters of text. The file holds just that text, with no line breaks or prefix.
        const QByteArray text = png.toBase64();
        ok = !text.isEmpty() &&
             neet::WriteFileAtomically(path.toStdWString(), text.constData(), size_t(text.size()));
    }
    if (!ok) WarnFailed(this, path);
    return ok;
}

bool WidgetCanvas::exportCmykPsd() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    neet::CMangaICCProfiles* icc = e->GetICCProfiles();
    // The checks run from left to right: CreateTransforms does the actual work and is tried only
    // when profiles exist, are enabled and the CMYK view is on. Any one failing gives the same
    // message.
    if (!icc || !icc->GetEnabled() || !icc->GetCmykView() || !icc->CreateTransforms()) {
        Warn(this, uiTextSave(kSaveTextActivateProof));
        return false;
    }
    const QString path = getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextExportCmyk),
                                                 exportSuggestedPath(), "PSD (*.psd)");
    if (path.isEmpty()) return false;
    neet::EPsdCmykResult result;
    {
        // The inner block ends the wait cursor before a warning can open.
        neet::CWaitCursorScope wait;
        result = neet::SavePSDCMYK(path.toStdWString(), *e, nullptr, nullptr, nullptr);
    }
    if (result == neet::EPsdCmykResult::kOk) return true;
    // The path is always named; lack of memory and too large a document add a line of their own,
    // and other results add none.
    QString text = uiTextSave(kSaveTextFailedToSave) + "\n\n" + path;
    if (result == neet::EPsdCmykResult::kOutOfMemory)
        text += "\n\n" + uiTextSave(kSaveTextNoMemory);
    else if (result == neet::EPsdCmykResult::kTooLarge)
        text += "\n\n" + uiTextSave(kSaveTextPsdTooLarge);
    Warn(this, text);
    return false;
}

bool WidgetCanvas::exportIco() {
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    // Either side over the limit refuses the export; a side exactly at kIcoMaxSide is still
    // allowed.
    if (e->GetWidth() > neet::kIcoMaxSide || e->GetHeight() > neet::kIcoMaxSide) {
        Warn(this, uiTextSave(kSaveTextIcoTooLarge));
        return false;
    }
    const QString path = getSaveFileNameNoSuffix(this, uiTextSave(kSaveTextExportIco),
                                                 exportSuggestedPath(), "ICO (*.ico)");
    if (path.isEmpty()) return false;
    neet::CImage32 image;
    if (!RenderWhole(*e, image)) {
        Warn(this, uiTextSave(kSaveTextNoMemory));
        return false;
    }
    bool ok;
    {
        neet::CWaitCursorScope wait;
        ok = neet::SaveICO(path.toStdWString(), image);
    }
    if (!ok) WarnFailed(this, path);
    return ok;
}
