/*
 * Links the canvases' time-lapse recording and automatic thumbnails to the main window's
 * preferences through one host object, which reads and writes those preferences directly.
 * InstallLapseHost() registers the host, and RemoveLapseHost() has to run before the window is
 * destroyed, because the host keeps a bare pointer to it. The menu commands start and end
 * recordings on the active canvas, while the "always" switch acts on every open canvas and goes
 * through the same host for its options.
 */
#include "app/window/main_window_lapse.h"

#include <QAction>
#include <memory>

#include "app/form/main_window_form.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "ui/canvas/canvas_lapse_host.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_lapse.h"

namespace {

// Kept apart from the host, so installing or removing the host leaves a chosen converter in place.
TRecordingConverter g_converter;

// Holds no copies: each query reads the window's preferences afresh, so a changed preference
// counts from the next query on.
class MainWindowLapseHost : public WidgetCanvasLapseHost {
public:
    explicit MainWindowLapseHost(MainWindow* w) : window(w) {}

    TLapseOptions lapseOptions() const override {
        const MainWindowPrefs& p = window->prefs();
        TLapseOptions options;
        options.mirror = p.lapseMirror;
        options.select = p.lapseSelect;
        options.draft = p.lapseDraft;
        return options;
    }
    // Writes back just the three options; lapseAlways is set separately by onFileLapseAlways().
    void setLapseOptions(const TLapseOptions& options) override {
        MainWindowPrefs& p = window->prefs();
        p.lapseMirror = options.mirror;
        p.lapseSelect = options.select;
        p.lapseDraft = options.draft;
    }
    bool lapseAlways() const override { return window->prefs().lapseAlways; }
    QString lapseFolder() const override { return window->lapseFolder(); }
    // A set converter takes every recording, whichever format is asked for. Only without one does
    // toMp4 choose between the window's two dialogs, which get the path but not the parent.
    void convertRecording(QWidget* parent, const QString& path, bool toMp4) override {
        if (g_converter) {
            g_converter(parent, path, toMp4);
        } else if (toMp4) {
            window->runConvertToMp4Dialog(path);
        } else {
            window->runConvertToGifDialog(path);
        }
    }
    bool autoThumb() const override { return window->prefs().autoThumb; }
    QString autoThumbFolder() const override { return window->prefs().autoThumbFolder; }
    int autoThumbMax() const override { return window->prefs().autoThumbMax; }

private:
    // Not owned; must outlive this host.
    MainWindow* window;
};

// Owns the host, while WidgetCanvasLapseHost is given only the raw pointer.
std::unique_ptr<MainWindowLapseHost> g_lapseHost;

}  // namespace

void InstallLapseHost(MainWindow& window) {
    g_lapseHost = std::make_unique<MainWindowLapseHost>(&window);
    WidgetCanvasLapseHost::set(g_lapseHost.get());
}

// The registration is cleared before the object is destroyed; the other way round, canvases could
// reach a freed host in between.
void RemoveLapseHost() {
    WidgetCanvasLapseHost::set(nullptr);
    g_lapseHost.reset();
}

void SetRecordingConverter(TRecordingConverter converter) {
    g_converter = std::move(converter);
}

// Sets only the Always and Folder entries, both usable without a canvas. Begin and End get their
// state from the conditions in addLapseCommands().
void UpdateLapseActions(MainWindow& window) {
    MainWindowForm& f = *window.form();
    const bool always = window.prefs().lapseAlways;
    f.action_FileLapseAlways->setEnabled(true);
    f.action_FileLapseAlways->setChecked(always);
    f.action_FileLapseFolder->setEnabled(true);
}

void MainWindow::addLapseCommands() {
    // Recording starts and ends by hand only while it is not always on.
    auto recording = [this](bool wanted) {
        // An idle canvas makes recording(false) true, which enables Begin and not End; a recording
        // one does the reverse. With no canvas, or with lapseAlways on, both are disabled.
        WidgetCanvas* canvas = currentCanvas();
        return canvas && canvas->isRecordingTimelapse() == wanted && !prefs().lapseAlways;
    };
    commandRows.add({QStringLiteral("action_FileLapseBegin"),
                     [this] {
                         if (WidgetCanvas* canvas = currentCanvas())
                             canvas->onActKeshelBeginLapse();
                         updateFileMenu();
                     },
                     [recording] { return recording(false); }, kGuardCommitsFloating});
    commandRows.add({QStringLiteral("action_FileLapseEnd"),
                     [this] {
                         if (WidgetCanvas* canvas = currentCanvas()) canvas->endTimelapseCommand(1);
                         updateFileMenu();
                     },
                     [recording] { return recording(true); }, kGuardCommitsFloating});
}

// Switching on needs an accepted dialog; on Cancel neither the preference nor the options change.
void MainWindow::onFileLapseAlways() {
    MainWindowPrefs& p = prefs();
    if (p.lapseAlways) {
        // Turning it off ends every recording without asking anything.
        for (WidgetCanvas* canvas : canvasList()) canvas->endTimelapseCommand(0);
        p.lapseAlways = false;
    } else {
        // A local copy that the dialog edits through its pointer. It is declared before the dialog
        // so that it outlives it, and reaches the preferences only after acceptance.
        TLapseOptions options = WidgetCanvasLapseHost::get().lapseOptions();
        DialogLapse dialog(&options);
        if (dialog.exec() == QDialog::Accepted) {
            p.lapseAlways = true;
            dialog.storeSettings();
            WidgetCanvasLapseHost::get().setLapseOptions(options);
        }
    }
    updateFileMenu();
}
