// Opening files into new document windows: the checks before (missing, unreadable, already open),
// the format found by the file's bytes through the codec table, documents through its document
// readers, still and animated pictures made into documents, and the failure messages.
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/heap_probe.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "filters/core/filter_canvas.h"
#include "formats/mdp/mdp_file.h"
#include "formats/png/apng_reader.h"
#include "formats/registry/builtin_codecs.h"
#include "formats/registry/document_format.h"
#include "image/plain/image.h"
#include "text/language/ui_language.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_open_apng.h"

namespace {

// An animation keeps its first frames up to this many; a document holds no more layers.
constexpr size_t kMaxFrames = size_t(neet::kDocumentMaxLayers);

// Why an existing path cannot be read as a file (a folder, no permission), in the system's
// words; empty when it opens for reading.
QString UnreadableReason(const QString& path) {
    // Opening a folder succeeds here; Qt refuses it in words of its own.
    if (QFileInfo(path).isDir()) return QString::fromLocal8Bit(std::strerror(EISDIR));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) return QString();
    return file.errorString();
}

// Whether a document of `layers` 32-bit layers the size of the first frame fits the canvas, and
// memory for every tile of them can be had now.
bool DocumentFits(const neet::CImage32& first, size_t layers) {
    const int w = first.Width();
    const int h = first.Height();
    if (w < 1 || h < 1 || w > neet::kDocumentMaxSide || h > neet::kDocumentMaxSide) return false;
    const uint64_t tiles = uint64_t((w + 127) / 128) * uint64_t((h + 127) / 128);
    return neet::CanAllocateNow(tiles * neet::TileBytesOfKind(neet::kLayer32bpp) * layers);
}

// Whether the frames of an animated PNG, decoded whole, and the document of one layer a frame
// built from them can be had: a recording too large for memory is refused from its header,
// before a frame is read. A header that does not read is left to the reader.
bool RecordingFits(const QString& path) {
    int w = 0, h = 0;
    uint32_t frames = 0, plays = 0;
    if (!neet::ReadPNGInfo(path.toStdWString(), w, h, frames, plays)) return true;
    if (w < 1 || h < 1 || w > neet::kDocumentMaxSide || h > neet::kDocumentMaxSide) return false;
    const uint64_t n = std::min<uint64_t>(std::max<uint32_t>(frames, 1), kMaxFrames);
    const uint64_t decoded = uint64_t(w) * uint64_t(h) * 4;
    const uint64_t tiles = uint64_t((w + 127) / 128) * uint64_t((h + 127) / 128);
    const uint64_t layer = tiles * neet::TileBytesOfKind(neet::kLayer32bpp);
    return neet::CanAllocateNow(n * (decoded + layer));
}

// Why a file did not open, in words; empty for the failures that said so already or were asked
// for.
QString OpenFailureText(MainWindow::EOpenFailure failure) {
    switch (failure) {
        case MainWindow::EOpenFailure::kEmpty:
            return QStringLiteral("The file is empty.");
        case MainWindow::EOpenFailure::kDamaged:
            return QStringLiteral("The file is damaged or cut short: its data does not read.");
        case MainWindow::EOpenFailure::kUnreadable:
            return QStringLiteral(
                "The file is not a kind of picture or document this program reads.");
        case MainWindow::EOpenFailure::kTooLarge:
            return uiTextSave(kSaveTextNoMemory);
        default:
            return QString();
    }
}

// An animated PNG whose header announces two frames or more.
bool HasSeveralFrames(const QString& path) {
    int w = 0, h = 0;
    uint32_t frames = 0, plays = 0;
    return neet::ReadPNGInfo(path.toStdWString(), w, h, frames, plays) && frames >= 2;
}

// Said after an animation was loaded without its last frames, so the cut is never silent.
QString FramesLeftOutText(size_t kept) {
    return QStringLiteral(
               "The animation has more frames than one document holds: the first %1 were loaded "
               "as layers. Convert the file to MP4 or GIF to keep every frame.")
        .arg(kept);
}

}  // namespace

void MainWindow::warnFailedToOpen(const QString& path, const QString& reason) {
    QString text = uiTextTool(kToolTextFailedToOpen) + "\n\n" + path;
    if (!reason.isEmpty()) text += "\n\n" + reason;
    QMessageBox::warning(this, QString(), text);
}

WidgetCanvas* MainWindow::openDocumentAs(const neet::TDocumentFormat& format, const QString& path,
                                         const QString& title, bool quiet) {
    if (format.checkFile && !format.checkFile(path.toStdWString())) {
        if (quiet) return nullptr;
        QMessageBox box(QMessageBox::Critical, QString(), uiTextTool(kToolTextInvalidMdp),
                        QMessageBox::Ok);
        box.setInformativeText(uiTextTool(kToolTextInvalidMdpInfo).replace("%1", path));
        box.exec();
        return nullptr;
    }
    auto* canvas = new WidgetCanvas(this);
    // A file that does not read whole gets no window: saving that window would replace the file
    // with what little was read.
    const WidgetCanvas::OpenResult result = canvas->isValid()
                                                ? canvas->openDocument(format, path, quiet)
                                                : WidgetCanvas::OpenResult::kFailed;
    if (result != WidgetCanvas::OpenResult::kOpened) {
        delete canvas;
        if (result == WidgetCanvas::OpenResult::kFailed && !quiet) warnFailedToOpen(path);
        return nullptr;
    }
    addCanvasWindow(canvas, title);
    return canvas;
}

WidgetCanvas* MainWindow::openPicture(const QString& path, const QString& title,
                                      neet::TDecodedPicture& picture, const neet::TCodec& codec,
                                      EOpenFailure* failure, bool loadChosen) {
    std::vector<neet::TDecodedFrame>& frames = picture.frames;
    const bool animated = picture.animated && frames.size() > 1;
    bool leftOut = animated && (picture.framesLeftOut || frames.size() > kMaxFrames);
    frames.resize(animated ? std::min(frames.size(), kMaxFrames)
                           : std::min<size_t>(1, frames.size()));
    std::vector<const neet::CImage32*> images;
    for (const neet::TDecodedFrame& frame : frames) {
        if (!frame.image || !frame.image->HasPixels()) {
            *failure = EOpenFailure::kDamaged;
            return nullptr;
        }
        images.push_back(frame.image.get());
    }
    if (images.empty()) {
        *failure = EOpenFailure::kDamaged;
        return nullptr;
    }
    // Before the choice is offered: a document that cannot be had is refused at once.
    if (!DocumentFits(*images[0], images.size())) {
        *failure = EOpenFailure::kTooLarge;
        return nullptr;
    }
    bool folders = false;
    if (animated) {
        // Animations of other formats are offered loading alone.
        if (!loadChosen) {
            DialogOpenApng dialog(this);
            if (dialog.exec() != QDialog::Accepted ||
                dialog.choice() != DialogOpenApng::EChoice::kCanvas) {
                *failure = EOpenFailure::kCancelled;
                return nullptr;
            }
        }
        folders = QMessageBox::question(this, QString(), uiTextTool(kToolTextCreateFolder),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        // A frame in a folder of its own takes two of the document's layers.
        if (folders && images.size() > kMaxFrames / 2) {
            images.resize(kMaxFrames / 2);
            leftOut = true;
        }
    }

    neet::CWaitCursorScope wait;
    auto* canvas = new WidgetCanvas(this);
    neet::CMangaEngine* e = canvas->engine();
    const bool built = canvas->isValid() && e &&
                       (animated ? e->InitializeFromImages(images, folders)
                                 : e->InitializeFromImage32(*images[0]));
    if (!built) {
        delete canvas;
        *failure = EOpenFailure::kTooLarge;
        return nullptr;
    }
    e->SetDpi(picture.dpi);
    // The profile a still picture carries becomes the document's RGB profile.
    if (!animated && e->GetICCProfiles() && codec.loadProfile)
        codec.loadProfile(*e->GetICCProfiles(), path.toStdWString());
    canvas->canvas()->RebuildView();
    canvas->updateMaterialButtons();
    addCanvasWindow(canvas, title);
    if (leftOut) QMessageBox::information(this, QString(), FramesLeftOutText(images.size()));
    return canvas;
}

WidgetCanvas* MainWindow::openDocumentFile(const QString& path, const QString& title, bool quiet,
                                           EOpenFailure* failure) {
    EOpenFailure ignored = EOpenFailure::kNone;
    if (!failure) failure = &ignored;
    *failure = EOpenFailure::kNone;
    const neet::CCodecRegistry& codecs = pictureCodecs ? *pictureCodecs : neet::BuiltinCodecs();
    // A save of this document killed on the way left its full-size temporary beside it; a
    // document never saved again would keep it for good.
    neet::RemoveDeadSaveLeftovers(path.toStdWString());
    // Nothing to read is said as such, whatever the name promises.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        *failure = EOpenFailure::kEmpty;
        return nullptr;
    }
    // Documents are recognised by their first bytes alone: their readers take the file whole,
    // however large.
    QByteArray head;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(qint64(neet::CCodecRegistry::kSniffBytes));
    }
    const neet::TCodec* document =
        codecs.Sniff(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
    // Bytes no codec claims under a document format's name are that document damaged: its own
    // reader says what is wrong with it.
    if (!document) document = codecs.BySuffix(QFileInfo(path).suffix().toLower().toStdString());
    if (document && document->opensAsDocument) {
        // Formats of layered documents without a reader here fail like unknown bytes.
        if (!document->document) {
            *failure = EOpenFailure::kUnreadable;
            return nullptr;
        }
        WidgetCanvas* canvas = openDocumentAs(*document->document, path, title, quiet);
        if (!canvas) *failure = EOpenFailure::kReported;
        return canvas;
    }
    // An animated PNG is offered its conversions before a frame is read, so that a recording too
    // long for a document still converts. One frame is no animation: every still PNG written
    // here carries that one frame and opens as a picture.
    bool loadChosen = false;
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) && HasSeveralFrames(path)) {
        DialogOpenApng dialog(this, true);
        if (dialog.exec() != QDialog::Accepted) {
            *failure = EOpenFailure::kCancelled;
            return nullptr;
        }
        switch (dialog.choice()) {
            case DialogOpenApng::EChoice::kMp4:
                runConvertToMp4Dialog(path);
                *failure = EOpenFailure::kCancelled;
                return nullptr;
            case DialogOpenApng::EChoice::kGif:
                runConvertToGifDialog(path);
                *failure = EOpenFailure::kCancelled;
                return nullptr;
            case DialogOpenApng::EChoice::kCanvas:
                loadChosen = true;
                break;
        }
        if (!RecordingFits(path)) {
            *failure = EOpenFailure::kTooLarge;
            return nullptr;
        }
    }
    neet::TDecodedPicture picture;
    const neet::TCodec* codec = nullptr;
    neet::ECodecStatus status = neet::ECodecStatus::kUnsupported;
    {
        neet::CWaitCursorScope wait;
        status = neet::ReadPictureFile(codecs, path.toStdWString(), &picture, &codec);
    }
    // A reader's kTooLarge means sizes the file's bytes cannot fill: damage, not a big picture.
    if (status == neet::ECodecStatus::kOutOfMemory) {
        *failure = EOpenFailure::kTooLarge;
        return nullptr;
    }
    if (status != neet::ECodecStatus::kOk || !codec) {
        // A codec that knew the bytes but could not read them to the end found them damaged.
        *failure = status == neet::ECodecStatus::kUnsupported || !codec ? EOpenFailure::kUnreadable
                                                                        : EOpenFailure::kDamaged;
        return nullptr;
    }
    return openPicture(path, title, picture, *codec, failure, loadChosen);
}

WidgetCanvas* MainWindow::openFileInNewCanvas(const QString& path, bool remember, bool asUntitled) {
    // A filter running or previewing on the active document keeps every new window out.
    if (WidgetCanvas* active = currentCanvas()) {
        if (active->canvas() && neet::IsFilterBusy(*active->canvas())) {
            QMessageBox::warning(this, QString(), uiTextTool(kToolTextFilterBusy));
            return nullptr;
        }
    }
    const QString p = QDir::toNativeSeparators(path);
    const QFileInfo info(p);
    if (p.isEmpty() || !info.exists()) {
        QMessageBox::warning(this, QString(), uiTextTool(kToolTextFileMissing) + "\n\n" + p);
        return nullptr;
    }
    const QString unreadable = UnreadableReason(p);
    if (!unreadable.isEmpty()) {
        QMessageBox::warning(
            this, QString(),
            uiTextTool(kToolTextCannotRead) + "\n\n" + p + "\n\n(" + unreadable + ")");
        return nullptr;
    }
    if (WidgetCanvas* open = findCanvasWindow(p)) {
        UILanguage::instance()->setTextArgument(info.fileName());
        const int answer =
            QMessageBox::question(this, QString(), uiTextTool(kToolTextAlreadyOpen) + "\n\n" + p,
                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            if (QMdiArea* area = documentArea()) {
                for (QMdiSubWindow* sub : area->subWindowList()) {
                    if (sub->widget() == open) area->setActiveSubWindow(sub);
                }
            }
            return nullptr;
        }
    }
    if (remember) setOpenFolder(info.absolutePath());

    EOpenFailure failure = EOpenFailure::kNone;
    WidgetCanvas* created = openDocumentFile(p, p, false, &failure);
    if (!created) {
        const QString reason = OpenFailureText(failure);
        if (!reason.isEmpty()) warnFailedToOpen(p, reason);
        return nullptr;
    }
    if (asUntitled) {
        if (neet::CMangaEngine* e = created->engine()) e->SetTitle(L"Untitled");
        created->updateTitle();
    }
    if (remember) AppState::instance()->addRecentFile(p);
    return created;
}
