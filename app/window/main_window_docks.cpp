// The ten docks: building them with their panels, showing and hiding them from the Window menu,
// and the visibility the settings give them once the restored layout has settled.
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStatusBar>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/startup_log.h"
#include "canvas/core/manager.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/layers/layer_context_menu.h"
#include "ui/panels/layers/layer_file_drop.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/navi/widget_navi.h"
#include "ui/panels/reference/widget_reference.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"
#include "ui/panels/widget_panel_frame.h"
#include "ui/settings/setting_values.h"

namespace {

// Indexed by DockIndex, so the rows must stay in the order of that enum: row 2 has to be the
// palette because kDockPalette is 2. The title ids do not follow that order, as the colour
// history's 49 in second place shows.
const DockRow kDockRows[kDockCount] = {
    {"WidgetColor", "DockColor", 40, Qt::LeftDockWidgetArea, "color/visible"},
    {"WidgetColorHistory", "DockColorHistory", 49, Qt::LeftDockWidgetArea, "colorHistory/visible"},
    {"WidgetPalette", "DockPalette", 46, Qt::LeftDockWidgetArea, "palette/visible"},
    {"WidgetBrushPreview", "DockBrushPreview", 45, Qt::LeftDockWidgetArea, "brushPreview/visible"},
    {"WidgetBrushControl", "DockBrushControl", 41, Qt::LeftDockWidgetArea, "brushControl/visible"},
    {"WidgetBrush", "DockBrush", 42, Qt::LeftDockWidgetArea, "brush/visible"},
    {"WidgetNavi", "DockNavi", 43, Qt::RightDockWidgetArea, "navi/visible"},
    {"WidgetLayer", "DockLayer", 44, Qt::RightDockWidgetArea, "layer/visible"},
    {"WidgetReference", "DockReference", 47, Qt::RightDockWidgetArea, "reference/visible"},
    {"WidgetBrushSize", "DockBrushSize", 48, Qt::RightDockWidgetArea, "brushSize/visible"},
};

// showAllDocks goes through the docks in this order: brush size before the right side.
const int kShowOrder[kDockCount] = {
    kDockColor, kDockColorHistory, kDockPalette, kDockBrushPreview, kDockBrushControl,
    kDockBrush, kDockBrushSize,    kDockNavi,    kDockLayer,        kDockReference};

// The visibility keys in reading order; the status bar's sits between layer and reference.
const char* const kStatusBarKey = "statusBar/visible";

}  // namespace

// The index is used unchecked and must lie between 0 and kDockCount - 1, unlike MainWindow::dock
// and MainWindow::panel, which answer null outside that range.
const DockRow& dockRow(int index) {
    return kDockRows[index];
}

// One pass per dock: build the panel, wire its signals, wrap it in a QDockWidget and add it on the
// side its row names. The member pointers such as colorWidget are set along the way, so later
// panels can connect to earlier ones, but not the reverse.
void MainWindow::InitWidgets() {
    for (int i = 0; i < kDockCount; ++i) {
        const DockRow& row = kDockRows[i];
        neet::DebugLogBegin(row.panelName);
        WidgetPanelFrame* panel = nullptr;
        if (i == kDockColor) {
            auto* color = new WidgetColor;
            color->setMode(preferences.colorType);
            connect(color, &WidgetColor::swapRequested, this, &MainWindow::onColorSwap);
            connect(color, &WidgetColor::foregroundChanged, this, &MainWindow::updateColorMenu);
            // Stored through the typed pointer as well as in docking.panels, because the other
            // panels' handlers need WidgetColor's own methods.
            colorWidget = color;
            panel = color;
        } else if (i == kDockPalette) {
            auto* palette = new WidgetPalette;
            // The palette is the source of this change, so only the colour panel and the menu are
            // refreshed. The handlers of the history and the reference view also call syncPalette.
            connect(palette, &WidgetPalette::foregroundPicked, this, [this] {
                if (colorWidget) colorWidget->updateInfo();
                updateColorMenu();
            });
            connect(palette, &WidgetPalette::palettesChanged, this, &MainWindow::savePalettes);
            // The colour panel has the lower index and so already exists here. Moving the palette
            // ahead of it in DockIndex would silently drop this connection.
            if (colorWidget)
                connect(colorWidget, &WidgetColor::foregroundChanged, palette,
                        &WidgetPalette::syncPalette);
            paletteWidget = palette;
            panel = palette;
        } else if (i == kDockColorHistory) {
            auto* history = new WidgetColorHistory;
            // The palette is built after the history, so paletteWidget is not yet set when this
            // connection is made. The lambda reads the member when the signal arrives, which makes
            // the order harmless.
            connect(history, &WidgetColorHistory::foregroundChanged, this, [this] {
                if (colorWidget) colorWidget->updateInfo();
                if (paletteWidget) paletteWidget->syncPalette();
                updateColorMenu();
            });
            connect(history, &WidgetColorHistory::cleared, this, &MainWindow::saveColorHistory);
            colorHistoryWidget = history;
            panel = history;
        } else if (i == kDockNavi) {
            naviWidget = new WidgetNavi;
            panel = naviWidget;
            // The central document area must exist before InitWidgets runs. Without it this
            // connection is skipped, and tab switches would not reach onDocumentActivated.
            if (QMdiArea* area = documentArea())
                connect(area, &QMdiArea::subWindowActivated, this,
                        &MainWindow::onDocumentActivated);
        } else if (i == kDockReference) {
            auto* reference = new WidgetReference;
            WidgetReferenceMain* view = reference->view();
            view->setFolders(refFolder, dataFolder);
            // A callback rather than a stored flag: the current canvas, its flip and the sync
            // option are looked up at each call, so a tab switch needs no extra notice. With no
            // canvas or view open it answers false.
            view->setCanvasFlip([this] {
                const WidgetCanvas* canvas = currentCanvas();
                return AppState::instance()->referenceSync && canvas && canvas->view() &&
                       canvas->view()->GetParam()->IsFlippedX();
            });
            connect(view, &WidgetReferenceMain::foregroundPicked, this, [this] {
                if (colorWidget) colorWidget->updateInfo();
                if (paletteWidget) paletteWidget->syncPalette();
                updateColorMenu();
            });
            connect(view, &WidgetReferenceMain::debugLine, this, &MainWindow::debugLog);
            referenceWidget = reference;
            panel = reference;
        } else if (i == kDockLayer) {
            auto* layer = new WidgetLayer;
            WidgetLayerList* list = layer->list();
            // The list asks for the current canvas each time instead of holding a pointer, which
            // would dangle once that document window is closed.
            list->setCanvasSource([this] { return currentCanvas(); });
            connect(list, &WidgetLayerList::refreshRequested, this, &MainWindow::refreshPanels);
            // endFloating is overloaded, and another form takes a bool. The cast picks the one
            // without arguments, since the compiler cannot choose from the bare name.
            connect(list, &WidgetLayerList::pressStarting, this,
                    static_cast<void (MainWindow::*)()>(&MainWindow::endFloating));
            connect(list, &WidgetLayerList::contextMenuRequested, this,
                    [this](const QPoint& globalPos, int row) {
                        layerContextMenu()->showAt(globalPos, row);
                    });
            // The canvas is looked up when the files are dropped, so they go to the document that
            // is current at that moment.
            connect(list, &WidgetLayerList::filesDropped, this,
                    [this](const QStringList& paths, int row, int band) {
                        DropLayerFiles(currentCanvas(), paths, row, band, this);
                    });
            connect(list, &WidgetLayerList::propertiesRequested, this,
                    &MainWindow::openLayerEditor);
            layerWidget = layer;
            panel = layer;
        } else if (i == kDockBrush) {
            brushWidget = new WidgetBrush;
            // makeBrushPanel is asked for the indices not handled above. A null answer leads to
            // the last branch, a plain frame that carries the panel name, so docking.panels has an
            // entry for each row.
            panel = brushWidget;
        } else if (WidgetPanelFrame* brushPanel = makeBrushPanel(i)) {
            panel = brushPanel;
        } else {
            panel = new WidgetPanelFrame(QString::fromLatin1(row.panelName));
        }
        docking.panels[i] = panel;
        // Created without a parent. addDockWidget below makes the main window its parent, and
        // setWidget hands the panel to the dock, so Qt deletes both along with the window.
        auto* dock = new QDockWidget;
        docking.docks[i] = dock;
        // saveState and restoreState match docks by object name, so renaming one loses its place
        // in stored layouts and in the state onWindowShowHide keeps.
        dock->setObjectName(QString::fromLatin1(row.dockName));
        dock->setWindowTitle(uiTextToolWrap(row.titleId));
        dock->setWidget(panel);
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        addDockWidget(row.area, dock);
        neet::DebugLogEnd();
    }
    // These two run after the loop, when all ten panels and docks are in place.
    InitLayerBars();
    InitBrushPanel();
    neet::DebugLogBegin("Nesting");
    setDockNestingEnabled(true);
    neet::DebugLogEnd();
}

// Null for an index out of range and also for a dock not built yet, since the array starts out
// null. Callers such as toggleDock test the result.
QDockWidget* MainWindow::dock(int index) const {
    return index >= 0 && index < kDockCount ? docking.docks[index] : nullptr;
}

WidgetPanelFrame* MainWindow::panel(int index) const {
    return index >= 0 && index < kDockCount ? docking.panels[index] : nullptr;
}

// Sets the docks directly and leaves docksHidden and the panels' closed flags alone. It is not the
// toggle behind the show and hide command.
void MainWindow::showAllDocks(bool visible) {
    for (int index : kShowOrder) {
        if (QDockWidget* d = docking.docks[index]) d->setVisible(visible);
    }
}

// The keys go first into the panels' closed flags, and applyClosedPanels then turns the flags into
// hidden docks. For example, "navi/visible" stored as false gives setClosed(true) on the
// navigator's panel, and its dock is hidden a moment later.
void MainWindow::applyVisibleSettings() {
    if (QSettings* settings = config()) {
        for (int i = 0; i < kDockCount; ++i) {
            // Passed to readSettingBool as the place for the result. When the call returns false
            // the panel's flag is left as it was rather than forced open.
            bool visible = true;
            if (readSettingBool(*settings, kDockRows[i].visibleKey, visible) && docking.panels[i])
                docking.panels[i]->setClosed(!visible);
            if (i == kDockLayer) {
                bool status = true;
                if (readSettingBool(*settings, kStatusBarKey, status) && statusBar())
                    statusBar()->setVisible(status);
            }
        }
    }
    // Set even when there is no settings object, because the step has then been taken and the
    // flags may be relied on.
    docking.visibilityApplied = true;
    applyClosedPanels();
    setBrushTool();
}

// Releases every panel first and only then hides the docks of the closed ones. It never shows a
// dock: an open panel keeps whatever visibility the layout gave it.
void MainWindow::applyClosedPanels() {
    for (WidgetPanelFrame* p : docking.panels) {
        if (p) p->setHeld(false);
    }
    for (int i = 0; i < kDockCount; ++i) {
        if (docking.panels[i] && docking.panels[i]->isClosed() && docking.docks[i])
            docking.docks[i]->hide();
    }
}

void MainWindow::toggleDock(int index) {
    QDockWidget* d = dock(index);
    if (!d) return;
    // isHidden reports the explicit hidden state, so setting visibility to its value flips the
    // dock. isVisible would not serve, as it is also false while a parent window is not shown.
    d->setVisible(d->isHidden());
    updateWindowMenu();
}

// Brings the whole Window menu in line with the docks' actual state, so toggles need not track
// checks themselves.
void MainWindow::updateWindowMenu() {
    // Listed in DockIndex order, since the loop below pairs entry i with dock i.
    QAction* const entries[kDockCount] = {
        ui->action_WindowColor,        ui->action_WindowColorHistory, ui->action_WindowPalette,
        ui->action_WindowBrushPreview, ui->action_WindowBrushControl, ui->action_WindowBrush,
        ui->action_WindowNavigator,    ui->action_WindowLayer,        ui->action_WindowReference,
        ui->action_WindowBrushSize};
    // A new view needs both an open canvas to look at and a free slot in the manager.
    ui->action_WindowNewView->setEnabled(currentCanvas() &&
                                         neet::CMangaManager::Instance().HasFreeSlot());
    ui->action_WindowInitialize->setEnabled(!docksHidden);
    for (int i = 0; i < kDockCount; ++i)
        if (entries[i]) entries[i]->setChecked(docking.docks[i] && !docking.docks[i]->isHidden());
    // Applies the rules registered in addWindowCommands, which grey the dock entries while
    // docksHidden is set.
    commandRows.applyEnableRules(ui->menu_Window);
    ui->action_WindowP0->setVisible(false);
    ui->action_WindowP1->setVisible(false);
    ui->action_WindowStatus->setChecked(statusBar() && !statusBar()->isHidden());
}

// Each panel's entry shows or hides its dock; all but the brush size's wait while the docks are
// hidden as a whole.
void MainWindow::addWindowCommands() {
    // Here the index is written out beside each action name, so the order of these rows carries no
    // meaning.
    const std::pair<const char*, int> docks[] = {
        {"action_WindowColor", kDockColor},
        {"action_WindowColorHistory", kDockColorHistory},
        {"action_WindowPalette", kDockPalette},
        {"action_WindowBrushPreview", kDockBrushPreview},
        {"action_WindowBrushControl", kDockBrushControl},
        {"action_WindowBrush", kDockBrush},
        {"action_WindowNavigator", kDockNavi},
        {"action_WindowLayer", kDockLayer},
        {"action_WindowReference", kDockReference},
        {"action_WindowBrushSize", kDockBrushSize},
    };
    for (const auto& [name, dock] : docks) {
        // The init-capture copies the index into the lambda. A structured binding cannot be
        // captured by its plain name in C++17, and the command outlives this loop.
        CommandRow row{QLatin1String(name), [this, dock = dock] { toggleDock(dock); }, {}};
        if (dock != kDockBrushSize) row.enabled = [this] { return !docksHidden; };
        commandRows.add(std::move(row));
    }
}

void MainWindow::onWindowMenu() {
    updateWindowMenu();
}

// Toggles between two states: hiding saves the layout and hides the docks, and the next call
// restores that layout. Docks that were already hidden are recorded as such, so they stay hidden
// when the rest return.
void MainWindow::onWindowShowHide() {
    if (isMenuForbidden()) return;
    // Override cursors form a stack, so this needs the matching restoreOverrideCursor at the end.
    // A return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The panels are held for the whole bulk change and released after it, in both directions.
    for (WidgetPanelFrame* p : docking.panels) {
        if (p) p->setHeld(true);
    }
    if (docksHidden) {
        // The version number 0 must equal the one given to saveState below, or restoreState
        // refuses the data and the docks stay hidden.
        restoreState(savedDockState, 0);
    } else {
        // Taken before the loop hides anything. Saved afterwards, the state would record every
        // dock as hidden and the second call would bring none back.
        savedDockState = saveState(0);
        for (QDockWidget* d : docking.docks) {
            if (d && !d->isHidden()) d->hide();
        }
    }
    for (WidgetPanelFrame* p : docking.panels) {
        if (p) p->setHeld(false);
    }
    // Flipped last, because the branch above reads the old value. The Window menu uses it to
    // disable the reset entry and the dock entries.
    docksHidden = !docksHidden;
    QApplication::restoreOverrideCursor();
}

void MainWindow::onWindowStatus() {
    if (QStatusBar* bar = statusBar()) bar->setVisible(bar->isHidden());
    updateWindowMenu();
}
