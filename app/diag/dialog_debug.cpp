// The debug window's controls and buttons.
#include "app/diag/dialog_debug.h"

#include "app/diag/dialog_bench.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/start/app_state.h"
#include "app/start/shell_open.h"
#include "app/window/main_window.h"
#include "base/system/profiler.h"
#include "base/system/ui_scale.h"
#include "canvas/report/memory_report.h"
#include "canvas/view/view.h"
#include "canvas/view/view_tile_cache.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"
#include "image/qt/window_util.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/widgets/widget_log_view.h"

namespace {

// Builds the developer debug window and turns its buttons into log text, PNG files and an opened
// folder. The constructor makes the widgets and the other methods read or write them directly, so
// the labels and check boxes are themselves the stored state. The two profilers are shared with
// the benchmark window: showing this window turns them on, and hiding it lets
// SyncDiagnosticProfilers decide from both windows. The flag below belongs to the process, not to
// one window, and gates only the PNG files.
bool gDumpEnabled = false;

}  // namespace

void DialogDebug::setDumpEnabled(bool on) {
    gDumpEnabled = on;
}

DialogDebug::DialogDebug(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setContentsMargins(4, 4, 4, 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The loop variable is a reference to the array slot, so assigning it fills info. With a plain
    // copy the slots would stay null and setInfoText would dereference a null label.
    for (QLabel*& label : info) {
        label = new QLabel("---", this);
        layout->addWidget(label, 0);
    }
    filter = new QLineEdit(this);
    filter->setPlaceholderText("Filtering word...");
    filter->setClearButtonEnabled(true);
    layout->addWidget(filter, 1);
    // A text document lays out every appended paragraph; this view lays out only what is in
    // sight, so a line costs the same with a hundred thousand shown.
    log = new WidgetLogView(this);
    layout->addWidget(log, 99);
    const struct {
        const char* text;
        void (DialogDebug::*slot)(bool);
    } buttons[] = {{"Clear", &DialogDebug::onClear},
                   {"Device Information", &DialogDebug::onInfo},
                   {"Heap Memory Used", &DialogDebug::onMemory},
                   {"Export Mip Tiles", &DialogDebug::onExportMipTiles}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.text, this);
        layout->addWidget(button, 1);
        connect(button, &QPushButton::clicked, this, b.slot);
    }
    addLog = new QCheckBox("Add Log", this);
    addLog->setChecked(true);
    layout->addWidget(addLog, 1);
    addWMLog = new QCheckBox("Add WM Log", this);
    layout->addWidget(addWMLog, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

QSize DialogDebug::sizeHint() const {
    return QSize(neet::ScaleUI(300), neet::ScaleUI(500));
}

void DialogDebug::appendLog(const QString& line) {
    log->appendText(line);
}

QString DialogDebug::text() const {
    return log->toPlainText();
}

void DialogDebug::setInfoText(int index, const QString& text) {
    // std::array's operator[] does not check its index, so this test keeps a caller from reaching
    // past the last label. With kInfoLines at 9, index 8 passes and index 9 returns.
    if (index < 0 || index >= kInfoLines) return;
    info[index]->setText(text);
}

QString DialogDebug::infoText(int index) const {
    if (index < 0 || index >= kInfoLines) return QString();
    return info[index]->text();
}

bool DialogDebug::isAddLog() const {
    return addLog->isChecked();
}

bool DialogDebug::isAddWMLog() const {
    return addWMLog->isChecked();
}

void DialogDebug::setAddLog(bool on) {
    addLog->setChecked(on);
}

void DialogDebug::setAddWMLog(bool on) {
    addWMLog->setChecked(on);
}

void DialogDebug::onClear(bool) {
    log->clear();
}

void DialogDebug::onInfo(bool) {
    appendLog("baseDpi: 96");
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The DPI is cut to a whole number, so 143.9 logs as 143; with no primary screen it logs 0.
    const int dpi = screen ? int(screen->logicalDotsPerInchX()) : 0;
    appendLog("logicalDotsPerInchX (UIMag): " + QString::number(dpi));
    appendLog("UIMag: " + QString::number(neet::GetUIScale(), 'g', 6));
    appendLog(QString());
    const QWidget* main = MainWindow::instance();
    // The main window can have another pixel ratio than this dialog, for instance on a second
    // screen, so its ratio is taken first and the dialog's own is used only when there is no main
    // window.
    const double ratio = main ? main->devicePixelRatioF() : devicePixelRatioF();
    appendLog("MainWindow devicePixelRatio: " + QString::number(ratio, 'g', 6));
    appendLog(QString());
}

void DialogDebug::onMemory(bool) {
    MainWindow* main = MainWindow::instance();
    WidgetCanvas* canvas = main ? main->currentCanvas() : nullptr;
    if (!canvas || !canvas->canvas()) return;
    appendLog(QString::fromStdWString(neet::FormatMemorySummary(*canvas->canvas())));
    appendLog(QString());
    for (const std::wstring& line : neet::FormatMemoryReport(*canvas->canvas()))
        appendLog(QString::fromStdWString(line));
    appendLog(QString());
}

void DialogDebug::onExportMipTiles(bool) {
    MainWindow* main = MainWindow::instance();
    WidgetCanvas* canvas = main ? main->currentCanvas() : nullptr;
    neet::CMangaView* view = canvas ? canvas->view() : nullptr;
    if (!view) return;
    const QString folder = AppState::instance()->debugFolder();
    neet::CMangaViewTileCache* cache = view->GetTileCache();
    // mkpath stands last in the test, so no folder is created unless the dump is on and the view
    // has a tile cache. It also returns true for a folder that already exists.
    if (gDumpEnabled && cache && !folder.isEmpty() && QDir().mkpath(folder)) {
        for (int i = 0; i < cache->GetSlotCount(); ++i) {
            const neet::TViewTileSlot* slot = cache->GetSlot(i);
            if (!slot || !slot->image || !slot->image->HasPixels()) continue;
            QImage image(slot->image->Width(), slot->image->Height(), QImage::Format_ARGB32);
            if (image.isNull()) continue;
            neet::CopyToQImage(*slot->image, image, 72);
            // The slot index names the file, so skipped slots leave gaps: with only slots 0 and 2
            // filled, the files are mip_tile_0.png and mip_tile_2.png.
            image.save(folder + "/mip_tile_" + QString::number(i) + ".png", "PNG");
        }
    }
    openFolderInShell(folder);
}

// Works the state out afresh from both windows instead of counting shows and hides, so it can be
// called at any time. With no main window, both pointers are null and the profilers go off.
void SyncDiagnosticProfilers() {
    const MainWindow* main = MainWindow::instance();
    const QWidget* bench = main ? main->benchmarkWindow() : nullptr;
    const QWidget* debug = main ? main->debugWindow() : nullptr;
    const bool on = (bench && bench->isVisible()) || (debug && debug->isVisible());
    neet::GetProfiler().SetEnabled(on);
    neet::GetGridProfiler().SetEnabled(on);
}

void DialogDebug::showEvent(QShowEvent*) {
    neet::GetProfiler().SetEnabled(true);
    neet::GetGridProfiler().SetEnabled(true);
}

// Qt sends this event once a hidden widget no longer counts as visible, so only the other window
// can keep the profilers on. Minimizing is a spontaneous hide that leaves isVisible() true, so the
// profilers then stay on.
void DialogDebug::hideEvent(QHideEvent*) {
    SyncDiagnosticProfilers();
}
