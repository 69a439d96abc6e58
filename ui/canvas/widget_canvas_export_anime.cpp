// The animation exports of a document window: its frames as an animated GIF, an APNG, an MP4
// video or a folder of numbered PNG files. Every file is written in one atomic step; a failure
// says so and leaves no part of a file behind.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/folder.h"
#include "base/system/wait_cursor.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/still_gif.h"
#include "formats/mp4/mp4_writer.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "text/messages/general_text.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/anime_frames.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

// Turns the frames of a document's animation into files by rendering them one at a time and
// handing each to an encoder. The GIF, APNG and MP4 exports pass their write step to
// RunAnimeExport, which asks for the path and the options and builds the frame list they share.
// GIF and APNG collect the whole file in memory and end in FinishAnimeExport, while the MP4 writer
// gets the target path itself and is finished or abandoned. The numbered PNG export asks its own
// questions and writes one file per frame. In each frame loop one image is reused and the first
// failure ends the loop.
constexpr int kTextFileExists = 93;
constexpr int kTextTransparentQuestion = 95;
constexpr int kSaveTextExportApng = 15;
constexpr int kSaveTextExportGif = 16;
constexpr int kSaveTextExportMp4 = 28;

void WarnFailed(QWidget* parent, const QString& path) {
    QMessageBox::warning(parent, QString(), uiTextSave(kSaveTextFailedToSave) + "\n\n" + path);
}

QString DesktopFolder() {
    return QString::fromStdWString(neet::GetDesktopFolder());
}

// The questions every animation export asks first: a file on the desktop suggested, then its
// options at the animation's frame rate. The frames are taken between the two. write(engine,
// path, frames, dialog) runs once both are answered; false when the document has no animation or
// either question is cancelled.
template <class Dialog, class Write>
bool RunAnimeExport(WidgetCanvas& canvas, int titleId, const char* filter, Write write) {
    // A missing engine or animation ends the export silently, before any dialog opens. The pointer
    // is used again after both modal dialogs, so the document has to stay alive until write
    // returns.
    neet::CMangaEngine* e = canvas.engine();
    if (!e || !e->GetAnime()) return false;
    const QString path = getSaveFileNameNoSuffix(&canvas, uiTextSave(titleId),
                                                 canvas.suggestedPathIn(DesktopFolder()), filter);
    if (path.isEmpty()) return false;
    // Built only once a path is chosen, so a cancelled file dialog costs no frame list. It lives
    // in this call and reaches write by reference, so write must not keep it.
    TAnimeFrames frames(e);
    Dialog dialog;
    // The animation's rate is only the starting value. The write steps read dialog.frameRate()
    // back, so the dialog's answer times the exported file.
    dialog.setFrameRate(e->GetAnime()->GetFps());
    if (dialog.exec() != QDialog::Accepted) return false;
    return write(*e, path, frames, dialog);
}

// The end of a written GIF or APNG: a failure is said, a success keeps the dialog's choices.
template <class Dialog>
bool FinishAnimeExport(QWidget* parent, bool ok, const QString& path, const Dialog& dialog) {
    // storeChoices is reached only with the file in place, so a failed export leaves the stored
    // choices as they were.
    if (!ok) {
        WarnFailed(parent, path);
        return false;
    }
    dialog.storeChoices();
    return true;
}

}  // namespace

bool WidgetCanvas::exportAnimatedGif() {
    return RunAnimeExport<DialogAGIF>(
        *this, kSaveTextExportGif, "Animated GIF (*.gif)",
        [this](neet::CMangaEngine& e, const QString& path, const TAnimeFrames& frames,
               const DialogAGIF& dialog) {
            const int fps = dialog.frameRate();
            const bool keepAlpha = dialog.transparentBox->isChecked();

            neet::CGifEncoder encoder;
            // The transparency box drives two settings that have to agree: the encoder's threshold
            // here and the alpha that Render keeps below.
            encoder.SetAlphaThreshold(keepAlpha ? 128 : 0);
            encoder.SetLoopCount(dialog.loopBox->isChecked() ? 0 : 1);
            // An empty frame list makes ok false before Begin is called. The loop, End and the
            // file write are then skipped, and the user gets the failure message.
            bool ok = !frames.list.empty() && encoder.Begin(e.GetWidth(), e.GetHeight());
            neet::CImage32 image;
            for (int k = 0; ok && k < int(frames.list.size()); ++k) {
                // The wait cursor is scoped to one frame, so it is gone before FinishAnimeExport
                // can open a message box.
                neet::CWaitCursorScope wait;
                ok = frames.Render(k, keepAlpha, image);
                if (!ok) break;
                // The encoder takes a plain byte buffer, so each frame is copied out as RGBA. The
                // row length passed with it is four bytes per pixel: a frame 100 pixels wide has
                // rows of 400 bytes.
                const std::vector<uint8_t> rgba = neet::imageToRgbaBytes(image);
                ok = encoder.Frame(rgba.data(), GifDelayOfHold(frames.Hold(k), fps), 16,
                                   image.Width() * 4);
            }
            // End runs only after every frame went in; otherwise an empty output stands in, so the
            // lines below handle both cases alike.
            neet::TGifOutput file = ok ? encoder.End() : neet::TGifOutput();
            ok = ok && file.data &&
                 neet::WriteFileAtomically(path.toStdWString(), file.data, file.size);
            // Released on success and failure alike, and only after the write, which still reads
            // file.data.
            neet::FreeGifOutput(&file);
            return FinishAnimeExport(this, ok, path, dialog);
        });
}

bool WidgetCanvas::exportApng() {
    return RunAnimeExport<DialogAPNG>(
        *this, kSaveTextExportApng, "APNG (*.png)",
        [this](neet::CMangaEngine&, const QString& path, const TAnimeFrames& frames,
               const DialogAPNG& dialog) {
            const int fps = dialog.frameRate();
            const bool keepAlpha = dialog.transparentBox->isChecked();

            // Made in memory and put in place whole: a failure leaves no part of a file.
            std::vector<uint8_t> bytes;
            // Declared after bytes, whose address it is given, so it is destroyed first and never
            // outlives the buffer.
            neet::CAPNGWriter writer;
            bool ok = !frames.list.empty() && writer.OpenMemory(&bytes, fps, dialog.plays());
            neet::CImage32 image;
            for (int k = 0; ok && k < int(frames.list.size()); ++k) {
                neet::CWaitCursorScope wait;
                ok = frames.Render(k, keepAlpha, image) &&
                     writer.WriteImage(image, ApngDelayOfHold(frames.Hold(k)));
            }
            // The order matters: bytes is read only after Finish has succeeded, because the vector
            // may still grow and move until then.
            ok = ok && writer.Finish() &&
                 neet::WriteFileAtomically(path.toStdWString(), bytes.data(), bytes.size());
            return FinishAnimeExport(this, ok, path, dialog);
        });
}

bool WidgetCanvas::exportMp4() {
    return RunAnimeExport<DialogMP4>(
        *this, kSaveTextExportMp4, "MP4 (*.mp4)",
        [this](neet::CMangaEngine& e, const QString& path, const TAnimeFrames& frames,
               const DialogMP4& dialog) {
            // Stored before anything is encoded, so unlike the GIF and APNG choices these settings
            // are kept even when the export fails.
            const int bitRate = dialog.storeSettings();
            const int fps = dialog.frameRate();

            neet::CMP4Writer writer;
            const std::wstring target = path.toStdWString();
            // Each timedLog call reports the step begun by the markTime before it, so the two have
            // to stay in pairs.
            WidgetCanvasHost& log = host();
            log.markTime();
            const int begun =
                writer.Begin(target.c_str(), e.GetWidth(), e.GetHeight(), bitRate, fps);
            log.timedLog("Mp4 Init: ");
            // A negative result means the writer did not start. It has its own message, built from
            // the code and the step that failed, so this path returns without the general warning.
            if (begun < 0) {
                QMessageBox::warning(window(), QString(),
                                     Mp4FailureText(begun, writer.ErrorStep()));
                return false;
            }
            bool ok = !frames.list.empty();
            neet::CImage32 image;
            for (int k = 0; ok && k < int(frames.list.size()); ++k) {
                neet::CWaitCursorScope wait;
                log.markTime();
                ok = frames.Render(k, false, image);
                log.timedLog("RasterAnimation: ");
                if (!ok) break;
                // Rows go in top down, as the writer takes them.
                const int repeats = Mp4RepeatsOfHold(frames.Hold(k));
                // A hold becomes repeated frames, since WriteFrame takes no duration. Two drawings
                // with repeats of 2 and 3 are rendered once each and written as five video frames.
                for (int i = 0; ok && i < repeats; ++i) {
                    log.markTime();
                    ok = writer.WriteFrame(image.Pixels(), image.BytesPerRow()) >= 0;
                    log.timedLog("Mp4 Write: ");
                }
            }
            // Nothing reaches the disk unless every frame went in.
            ok = ok && writer.FramesWritten() > 0 && writer.Finish() >= 0;
            // Reached with ok false after a failed render or write, when no frame was written, or
            // when Finish itself failed. The writer is abandoned before the message box opens, so
            // nothing stays half done while the user reads it.
            if (!ok) {
                writer.Abandon();
                WarnFailed(this, path);
            }
            return false;
        });
}

// Writes each frame as its own PNG into a chosen folder. Existing files are never replaced
// knowingly: one name already taken stops the whole export before a frame is rendered.
void WidgetCanvas::exportSerialPng() {
    neet::CMangaEngine* e = engine();
    if (!e || !e->GetAnime()) return;
    const std::unique_ptr<QFileDialog> folderDialog =
        NewQtFileDialog(nullptr, QString(), QString(), QString());
    folderDialog->setFileMode(QFileDialog::Directory);
    folderDialog->setOption(QFileDialog::ShowDirsOnly, true);
    // An accepted dialog with nothing selected counts as cancelled, because first() must not be
    // called on an empty list.
    if (folderDialog->exec() != QDialog::Accepted || folderDialog->selectedFiles().isEmpty())
        return;
    const QString chosen = folderDialog->selectedFiles().first();
    TAnimeFrames frames(e);
    // Kept parallel to frames.list: names[k] is the file of frame k in the write loop below.
    QStringList names;
    for (int i = 0; i < int(frames.list.size()); ++i) names << SerialPngName(chosen, i);
    // Every name is checked before the first write.
    for (const QString& name : names)
        if (QFileInfo::exists(name)) {
            QMessageBox::warning(nullptr, QString(), uiTextTool(kTextFileExists) + "\n" + name);
            return;
        }
    bool keepAlpha = false;
    // The question is put only when the document shows the checker background; otherwise keepAlpha
    // stays false.
    if (e->checkerBG)
        keepAlpha = QMessageBox::question(nullptr, QString(), uiTextTool(kTextTransparentQuestion),
                                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    neet::CImage32 image;
    neet::TEncodeOptions options;
    options.dpi = e->GetDpi();
    // Each frame is encoded in memory and then written whole. A failure stops the loop at that
    // frame and names its file; the files of earlier frames stay in the folder.
    for (int k = 0; k < int(frames.list.size()); ++k) {
        neet::CWaitCursorScope wait;
        std::vector<uint8_t> bytes;
        const bool ok =
            frames.Render(k, keepAlpha, image) &&
            neet::EncodePNG(image, options, &bytes) == neet::ECodecStatus::kOk &&
            neet::WriteFileAtomically(names[k].toStdWString(), bytes.data(), bytes.size());
        if (!ok) {
            WarnFailed(nullptr, names[k]);
            return;
        }
    }
}
