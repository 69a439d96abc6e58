// Animated PNG files (time-lapse recordings) converted to an animated GIF or an MP4 video: the
// summary and options dialog, the target file, the conversion under the processing bar, and the
// messages when it fails. A failed conversion leaves no file behind.
#include <QFileInfo>
#include <QMessageBox>

#include "app/window/main_window.h"
#include "formats/convert/apng_convert.h"
#include "formats/png/apng_reader.h"
#include "text/messages/save_text.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/anime_frames.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

constexpr int kSaveTextFrames = 23;
constexpr int kSaveTextSeconds = 24;
constexpr int kSaveTextSourceFile = 25;

// Filled by ReadSummary in two reads of the file. The dialog shows the path, frames and seconds,
// and seconds also goes to the converter beside the length chosen in the dialog.
struct TApngSummary {
    int width = 0;
    int height = 0;
    uint32_t frames = 0;
    double seconds = 0.0;
};

// False when ReadPNGInfo fails, and the callers then return before a dialog opens. The play count
// is required by that call but is not kept.
bool ReadSummary(const QString& path, TApngSummary* summary) {
    uint32_t plays = 0;
    if (!neet::ReadPNGInfo(path.toStdWString(), summary->width, summary->height, summary->frames,
                           plays))
        return false;
    // The playing time comes from a second read of the same file, made only once the first has
    // succeeded.
    summary->seconds = neet::ReadAPNGSummary(path.toStdWString());
    return true;
}

// The dialog's two lines: the source, then its frame count and playing time.
void ShowSummary(DialogAnimeBase& dialog, const QString& path, const TApngSummary& summary) {
    // The time is shown with one decimal, so 12.34 seconds reads 12.3, while the converter still
    // receives the unrounded value.
    dialog.setSummary(uiTextSave(kSaveTextSourceFile) + "  " + path,
                      QString::number(summary.frames) + " " + uiTextSave(kSaveTextFrames) + "  " +
                          QString::number(summary.seconds, 'f', 1) + " " +
                          uiTextSave(kSaveTextSeconds));
}

QString SuggestedTarget(const QString& source) {
    const QFileInfo info(source);
    return info.absolutePath() + "/" + info.fileName();
}

// Splits the failures by side: these two are reported against the source path, while
// TargetFailureText handles the ones that belong to the target.
bool SourceFailed(const neet::TConvertResult& result) {
    return result.failure == neet::EConvertFailure::kSource ||
           result.failure == neet::EConvertFailure::kNoFrames;
}

// Only the two memory-related codec statuses get a reason of their own. For the rest the string is
// empty and warnFailedToOpen receives just the path.
QString SourceReason(const neet::TConvertResult& result) {
    const bool memory = result.sourceStatus == neet::ECodecStatus::kOutOfMemory ||
                        result.sourceStatus == neet::ECodecStatus::kTooLarge;
    return memory ? uiTextSave(kSaveTextNoMemory) : QString();
}

// Why the target was not made; empty when it was, or when the source was at fault.
QString TargetFailureText(const neet::TConvertResult& result, const QString& target) {
    using neet::EConvertFailure;
    // A non-zero step marks a failure that has its own text built from code and step. It must be
    // tested before the general kTargetBegin case below, which would otherwise swallow it.
    if (result.failure == EConvertFailure::kTargetBegin && result.step != 0)
        return Mp4FailureText(result.code, result.step);
    if (result.failure == EConvertFailure::kTargetBegin ||
        result.failure == EConvertFailure::kTargetWrite)
        return uiTextSave(kSaveTextFailedToSave) + "\n\n" + target;
    return QString();
}

}  // namespace

// Each early return leaves before beginProcessing, so an unreadable source, a cancelled options
// dialog or an empty target path ends the command with nothing converted and no message from here.
void MainWindow::runConvertToGifDialog(const QString& path) {
    TApngSummary summary;
    if (!ReadSummary(path, &summary)) return;
    DialogConvertGif dialog;
    ShowSummary(dialog, path, summary);
    if (dialog.exec() != QDialog::Accepted) return;
    const int seconds = dialog.targetSeconds();
    const QString target =
        getSaveFileNameNoSuffix(this, QString(), SuggestedTarget(path), "Animation GIF (*.gif)");
    if (target.isEmpty()) return;
    neet::TConvertHooks hooks;
    hooks.progress = processingProgress;
    // The conversion runs inside this call, between beginProcessing and endProcessing. The bar is
    // taken down before reportConversion can open a message box.
    beginProcessing();
    const neet::TConvertResult result = neet::ConvertApngToGif(
        path.toStdWString(), target.toStdWString(), seconds, summary.seconds, hooks);
    endProcessing();
    reportConversion(result, path, target);
}

// Same path as the GIF command, with a bit rate added and two more hooks that pass the converter's
// timing marks to the window's log.
void MainWindow::runConvertToMp4Dialog(const QString& path) {
    TApngSummary summary;
    if (!ReadSummary(path, &summary)) return;
    DialogConvertMp4 dialog;
    ShowSummary(dialog, path, summary);
    if (dialog.exec() != QDialog::Accepted) return;
    const int seconds = dialog.targetSeconds();
    // Called once the options are accepted and before the target is chosen, so it has already run
    // when the user then cancels the file dialog.
    const int bitRate = dialog.storeSettings();
    const QString target =
        getSaveFileNameNoSuffix(this, QString(), SuggestedTarget(path), "MP4 (*.mp4)");
    if (target.isEmpty()) return;
    neet::TConvertHooks hooks;
    hooks.progress = processingProgress;
    // Capturing this is enough here because the hooks object is local and used by a call that
    // finishes before the method returns.
    hooks.markTime = [this] { markTime(); };
    hooks.timedLog = [this](const char* label) { timedLog(label); };
    beginProcessing();
    const neet::TConvertResult result = neet::ConvertApngToMp4(
        path.toStdWString(), target.toStdWString(), seconds, summary.seconds, bitRate, hooks);
    endProcessing();
    reportConversion(result, path, target);
}

// At most one message appears. A source failure returns at once, and a result for which
// TargetFailureText gives an empty string, success included, stays silent.
void MainWindow::reportConversion(const neet::TConvertResult& result, const QString& source,
                                  const QString& target) {
    if (SourceFailed(result)) {
        warnFailedToOpen(source, SourceReason(result));
        return;
    }
    const QString text = TargetFailureText(result, target);
    if (!text.isEmpty()) QMessageBox::warning(this, QString(), text);
}
