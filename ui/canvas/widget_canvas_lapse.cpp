// The canvas widget's time-lapse recording (start with its options and file, the frames on the
// coarse timer, the end with the offer to convert, always-record) and the thumbnail written
// beside a saved document.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "base/system/clock.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/reduced_draw.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "formats/lapse/time_lapse.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "text/messages/save_text.h"
#include "ui/canvas/activity_indicators.h"
#include "ui/canvas/canvas_file_host.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/canvas_lapse_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_open_apng.h"
#include "ui/dialogs/file_dialogs.h"

namespace {

// Records the canvas as a time-lapse and writes the thumbnail that goes with a saved document. A
// recording starts from the menu dialog or, with always-record on, from timelapseTick; both go
// through beginTimelapse, and each later tick offers the recorder a frame until endTimelapse stops
// it. The recording flag ties these together: ticks, the indicator and the end all test it.
// Settings come from a replaceable WidgetCanvasLapseHost, which is read afresh at each use.
constexpr int kLapseSide = 720;
constexpr int kLapseFps = 15;
constexpr int kSaveTextLapseFile = 21;
constexpr int kSaveTextLapseDone = 29;
constexpr int kSaveTextConvertTitle = 30;
// An index into the painter's button list, so the list needs at least three entries before it is
// used.
constexpr int kIndicatorButton = 2;

WidgetCanvasLapseHost g_defaultLapseHost;
WidgetCanvasLapseHost* g_lapseHost = &g_defaultLapseHost;

// A folder name that stays beside the document: no separators, not "." or "..".
bool IsPlainFolderName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Separators of both kinds are refused on every platform, so "thumbs" passes while "../thumbs"
    // and "a\b" do not.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

}  // namespace

// Only the pointer is kept, so a host has to outlive its use here or be taken out again with
// set(nullptr), which restores the default. The pointer is therefore never null.
void WidgetCanvasLapseHost::set(WidgetCanvasLapseHost* host) {
    g_lapseHost = host ? host : &g_defaultLapseHost;
}

WidgetCanvasLapseHost& WidgetCanvasLapseHost::get() {
    return *g_lapseHost;
}

void beginTimelapseDialog(WidgetCanvas* canvas) {
    if (!canvas) return;
    WidgetCanvasLapseHost& lapseHost = WidgetCanvasLapseHost::get();
    {
        // The dialog works on this local copy. Cancelling leaves the host's options alone, and
        // accepted ones must be stored before beginTimelapse, which reads them from the host
        // again. If only the file dialog is cancelled, the new options stay stored.
        TLapseOptions options = lapseHost.lapseOptions();
        DialogLapse dialog(&options);
        if (dialog.exec() != QDialog::Accepted) return;
        dialog.storeSettings();
        lapseHost.setLapseOptions(options);
    }
    const QString path =
        getSaveFileNameNoSuffix(canvas, uiTextSave(kSaveTextLapseFile),
                                WidgetCanvasFileHost::get().saveFolder(), "APNG (*.png)");
    if (path.isEmpty()) return;
    canvas->beginTimelapse(path);
}

bool WidgetCanvas::lapseAlwaysOn() {
    return WidgetCanvasLapseHost::get().lapseAlways();
}

void WidgetCanvas::onActKeshelBeginLapse() {
    beginTimelapseDialog(this);
}

void WidgetCanvas::onActKeshelEndLapse() {
    endTimelapse(true);
}

void WidgetCanvas::beginTimelapse(const QString& path) {
    if (!isValid()) return;
    // One canvas has one recorder, so a running recording is closed first, without the offer to
    // convert it.
    if (recording) endTimelapse(false);
    const TLapseOptions options = WidgetCanvasLapseHost::get().lapseOptions();
    lapse->Start(path.toStdWString(), kLapseSide, kLapseSide, kLapseFps, options.mirror,
                 options.select, options.draft);
    // The flag and the start time are set before the indicator is drawn, because
    // drawRecordingIndicator returns at once while recording is false and shows the time since
    // timelapseStart.
    recording = true;
    timelapseStart = neet::GetTimeMs();
    drawRecordingIndicator();
}

void WidgetCanvas::endTimelapse(bool offer) {
    // The indicator goes back to its idle state whatever happens next.
    if (neet::CMangaView* v = view()) {
        std::vector<neet::CMangaViewButton>& buttons = v->GetPainter()->Buttons();
        if (int(buttons.size()) > kIndicatorButton) {
            // Hidden and also cleared to transparent, so the last drawn time does not show when
            // the button next becomes visible.
            buttons[kIndicatorButton].visible = false;
            if (buttons[kIndicatorButton].image.HasPixels())
                neet::Fill(buttons[kIndicatorButton].image, 0u);
        }
    }
    if (!recording) {
        onUpdate();
        return;
    }
    // Cleared before the message box below, whose event loop lets timers run: a tick would
    // otherwise go on feeding the stopped recorder.
    recording = false;
    lapse->Stop();
    host().debugLog(QStringLiteral("Time-lapse End"));
    host().debugLog(QStringLiteral("Cache: ") + QString::number(lapse->cacheCount) +
                    QStringLiteral(" Stretch: ") + QString::number(lapse->stretchCount) +
                    QStringLiteral(" Diff: ") + QString::number(lapse->diffCount) +
                    QStringLiteral(" Add: ") + QString::number(lapse->addCount));
    // Copied before the question opens. While it waits, a tick with always-record on can start a
    // new recording on the same recorder, and the conversion must still get the finished file.
    const QString path = QString::fromStdWString(lapse->GetPath());
    if (offer && QMessageBox::question(this, QString(), uiTextSave(kSaveTextLapseDone),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // The recording is converted; loading it as a document is not offered here.
        DialogOpenApng dialog(this);
        dialog.setWindowTitle(uiTextSave(kSaveTextConvertTitle));
        // The dialog is shared with opening an APNG, so its canvas choice is unchecked and hidden
        // and MP4 is preselected. The result is still tested against kCanvas below; the flag
        // passed on is true for MP4 and false for GIF.
        dialog.canvasChoice()->setChecked(false);
        dialog.canvasChoice()->hide();
        dialog.mp4Choice()->setEnabled(true);
        dialog.gifChoice()->setEnabled(true);
        dialog.mp4Choice()->setChecked(true);
        if (dialog.exec() == QDialog::Accepted &&
            dialog.choice() != DialogOpenApng::EChoice::kCanvas)
            WidgetCanvasLapseHost::get().convertRecording(
                this, path, dialog.choice() == DialogOpenApng::EChoice::kMp4);
    }
    onUpdate();
}

void WidgetCanvas::timelapseTick() {
    // A tick is skipped while the canvas thread has work pending; nothing is queued for it, and
    // the next tick tries again.
    if (!isValid() || thread->HasPending()) return;
    WidgetCanvasLapseHost& lapseHost = WidgetCanvasLapseHost::get();
    // With always-record on, a recording that was ended is followed by a new one, in a new file,
    // at the next tick that gets this far. An empty folder setting starts none.
    if (lapseHost.lapseAlways() && attached && !recording) {
        const QString folder = lapseHost.lapseFolder();
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            beginTimelapse(timelapseFileName(folder, lapseHost.now()));
        }
    }
    // Tested again because the block above may just have started a recording, which can then take
    // its first frame in this same tick.
    if (!recording) return;
    const int64_t t0 = neet::GetTimeMs();
    if (lapse->RecordFrameIfDue(*keshel))
        host().debugLog(QStringLiteral("Timelapse ") + QString::number(neet::GetTimeMs() - t0) +
                        QStringLiteral(" [ms] ") + QString::number(lapse->GetFileSize()) +
                        QStringLiteral(" [bytes]"));
}

// Shows the button and draws the elapsed time into its image. The drawing function has the same
// name as this method, so the call needs its leading :: or it would name the member instead.
void WidgetCanvas::drawRecordingIndicator() {
    neet::CMangaView* v = view();
    if (!v || !recording) return;
    std::vector<neet::CMangaViewButton>& buttons = v->GetPainter()->Buttons();
    if (int(buttons.size()) <= kIndicatorButton) return;
    buttons[kIndicatorButton].visible = true;
    neet::CImage32& image = buttons[kIndicatorButton].image;
    if (!image.HasPixels()) return;
    ::drawRecordingIndicator(image, neet::GetTimeMs() - timelapseStart);
    const neet::TRect& r = buttons[kIndicatorButton].rect;
    // Only the button's rectangle is repainted, not the whole canvas.
    update(QRect(r.x, r.y, r.w, r.h));
}

QString WidgetCanvas::timelapseFileName(const QString& folder, const QDateTime& time) {
    const QString stem = QDir(folder).filePath(time.toString(QStringLiteral("yyyy-MM-dd_hhmmss")));
    // Two windows starting within one second must not share a file.
    QString path = stem + QStringLiteral(".png");
    // Counting starts at 2, so the names tried are stem.png, stem_2.png, stem_3.png and so on
    // until one is not on disk.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("_") + QString::number(n) + QStringLiteral(".png");
    return path;
}

// Scales the longer side to n and cuts the other down to whole pixels. With n = 256 a 2000 x 1000
// document gives 256 x 128, and so does one of 100 x 50, since small documents are scaled up. At
// 5000 x 10 the height comes to 0.512, is cut to 0 and raised to 1. An n below 1 counts as 1, and
// a document without area gives a square.
QSize WidgetCanvas::autoThumbnailSize(int documentWidth, int documentHeight, int n) {
    const int side = std::max(n, 1);
    if (documentWidth <= 0 || documentHeight <= 0) return QSize(side, side);
    const double aspect = double(documentWidth) / documentHeight;
    double w = side, h = side;
    if (documentWidth >= documentHeight)
        h = std::trunc(side / aspect);
    else
        w = std::trunc(side * aspect);
    // A sliver of a document still gets a picture.
    return QSize(std::max(int(w), 1), std::max(int(h), 1));
}

// Sets code to 1 for an untitled document, 2 when the folder is refused or cannot be made, and 3
// when the picture could not be drawn or written. With thumbnails off it returns true and code 0.
// saveToFile calls it after setting the title, which supplies the path here, and ignores the
// result, so a missing thumbnail does not fail the save.
bool WidgetCanvas::saveAutoThumbnail(int& code) {
    code = 0;
    WidgetCanvasLapseHost& settings = WidgetCanvasLapseHost::get();
    if (!settings.autoThumb()) return true;
    neet::CMangaEngine* e = engine();
    if (!e) return false;
    const QString title = QString::fromStdWString(e->GetTitle());
    if (title == QLatin1String("Untitled")) {
        code = 1;
        return false;
    }
    const QFileInfo document(title);
    const QString name = settings.autoThumbFolder();
    const QString folder = document.absolutePath() + QStringLiteral("/") + name;
    // The name is checked first, so mkdir is never tried with one that leads elsewhere. mkdir
    // makes a single level, which is enough beside an existing document.
    if (!IsPlainFolderName(name) || (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))) {
        code = 2;
        return false;
    }
    neet::CWaitCursorScope wait;
    const QString base = document.fileName();
    // Only the last suffix is cut: "cat.v2.mdp" becomes "cat.v2.png", and a name without a dot is
    // used whole.
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? base.left(dot) : base;
    const QSize size = autoThumbnailSize(e->GetWidth(), e->GetHeight(), settings.autoThumbMax());
    neet::CImage32 picture;
    bool saved =
        picture.Resize(size.width(), size.height()) && neet::RenderReducedDocument(*e, picture);
    if (saved) {
        // This QImage only wraps the pixels of picture, which has to outlive it, and needs the
        // real row length. convertToFormat then makes a copy of its own for saving.
        const QImage view(picture.Pixels(), picture.Width(), picture.Height(),
                          int(picture.BytesPerRow()), QImage::Format_ARGB32);
        saved = view.convertToFormat(QImage::Format_RGBA8888)
                    .save(folder + QStringLiteral("/") + stem + QStringLiteral(".png"));
    }
    if (!saved) code = 3;
    return saved;
}
