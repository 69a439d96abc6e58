// The View and Window menus: the view commands handed to the active canvas, the display switches
// of the settings and of the document, the window commands (initial layout, a second view of a
// document, the window style) and the two menus' entry states.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QStatusBar>
#include <QStyleFactory>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "app/window/refresh_flags.h"
#include "app/window/settings_commands.h"
#include "base/system/theme_colors.h"
#include "base/system/ui_scale.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/dialog_comic_guide.h"
#include "ui/hub/icon_keeping_style.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/reference/widget_reference.h"
#include "ui/settings/setting_values.h"
#include "ui/settings/window_state_manager.h"

namespace {

// The names below are more than labels: they are the data of the style menu's actions, the text
// stored under this key and the value setWindowStyle() tests. Changing one makes a stored choice
// of the old name match no entry.
const char* const kStyleKey = "main/style";
const char* const kDefaultStyle = "Default";
const char* const kDarkStyle = "dark";
// Text of the tools-and-messages table asking before the initial layout comes back.
constexpr int kInitializeQuestion = 62;

neet::CMangaSettings* AppSettings() {
    return neet::CMangaManager::Instance().GetSettings();
}

// The display switches of the settings repaint the view they change.
void RepaintCanvas(WidgetCanvas* canvas) {
    if (canvas) canvas->onUpdateDirty();
}

// The dark theme's window colours: Fusion's layout with the program's dark surfaces.
QPalette DarkPalette() {
    // Colours set without a group apply to the active, inactive and disabled groups alike. The
    // three grey Disabled entries must therefore stay after the general text colours, which would
    // otherwise overwrite them.
    const QColor window(0x38, 0x38, 0x38);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor text(0xE0, 0xE0, 0xE0);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x3D, 0x6E, 0xA8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

}  // namespace

void MainWindow::addViewCommands() {
    commandRows.add(
        {QStringLiteral("action_ViewGridSettings"), [this] { editGridSettings(*this); }, {}});
    // The loop number is the unit itself: 0 is centimetres, 1 inches and 2 pixels, the same values
    // updateViewMenu() compares with rulerUnit. It is captured by value, so each row keeps its own
    // number after the loop.
    for (int unit = 0; unit < 3; ++unit)
        commandRows.add({QLatin1String(unit == 0   ? "action_ViewRulerCm"
                                       : unit == 1 ? "action_ViewRulerInch"
                                                   : "action_ViewRulerPixel"),
                         [this, unit] { setRulerUnit(unit); },
                         {}});
    // The colour management settings and a new guide belong to a document in a view.
    auto shown = [this] {
        WidgetCanvas* canvas = currentCanvas();
        return canvas && canvas->engine() && canvas->view();
    };
    commandRows.add(
        {QStringLiteral("action_ViewCMSSettings"), [this] { runColorManagement(*this); }, shown});
    commandRows.add(
        {QStringLiteral("action_ViewGuidesAdd"), [this] { addGuideFromDialog(*this); }, shown});
}

// --- View: the view of the active canvas ---------------------------------------------------------

void MainWindow::onViewZoomIn() {
    // The zoom, flip and rotation commands share this shape. While menus are forbidden nothing
    // happens, not even the menu update; otherwise the menu is refreshed afterwards, with or
    // without a canvas, because its enabled and checked entries depend on the view's state.
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->zoomIn();
    updateViewMenu();
}

void MainWindow::onViewZoomOut() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->zoomOut();
    updateViewMenu();
}

void MainWindow::onViewZoomAdjust() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->zoomFit();
    updateViewMenu();
}

void MainWindow::onViewZoom100() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->zoom100();
    updateViewMenu();
}

void MainWindow::onViewZoom200() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->zoom200();
    updateViewMenu();
}

void MainWindow::onViewFlip() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->flipView();
    // The reference picture may follow the canvas's mirror.
    if (referenceWidget) referenceWidget->view()->update();
    updateViewMenu();
}

void MainWindow::onViewFlipInit() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->resetViewFlipRotation();
    // Resetting the view can undo a mirror as well, so the reference picture is redrawn here just
    // as after a flip.
    if (referenceWidget) referenceWidget->view()->update();
    updateViewMenu();
}

void MainWindow::onViewLeft() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->rotateViewLeft();
    updateViewMenu();
}

void MainWindow::onViewRight() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->rotateViewRight();
    updateViewMenu();
}

void MainWindow::onViewActiveLayer() {
    if (isMenuForbidden()) return;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->toggleActiveLayerOnly();
    updateViewMenu();
}

// --- View: display switches of the settings ------------------------------------------------------

void MainWindow::onViewGrid() {
    if (isMenuForbidden()) return;
    // The flag lives in the application settings, so it holds for every document, yet only the
    // current canvas is repainted here. The toolbar is updated too, which the pixel grid switch
    // does not do.
    if (neet::CMangaSettings* app = AppSettings()) app->grid.gridShown = !app->grid.gridShown;
    updateToolbarEnables();
    RepaintCanvas(currentCanvas());
    updateViewMenu();
}

void MainWindow::onViewPixelGrid() {
    if (isMenuForbidden()) return;
    if (neet::CMangaSettings* app = AppSettings())
        app->grid.pixelGridShown = !app->grid.pixelGridShown;
    RepaintCanvas(currentCanvas());
    updateViewMenu();
}

void MainWindow::onViewGuides() {
    if (neet::CMangaSettings* app = AppSettings()) app->guidesShown = !app->guidesShown;
    RepaintCanvas(currentCanvas());
    updateViewMenu();
}

void MainWindow::onViewGuidesClear() {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas || !canvas->controller()) return;
    // The guides go through the controller, so a canvas without one is left alone. Title, panels
    // and menu are refreshed afterwards; the menu disables the clear entry once the document's
    // guide list is empty.
    canvas->controller()->Frame().ClearGuides();
    canvas->updateTitle();
    refreshPanels(RefreshFlag::CHILD);
    updateViewMenu();
}

void MainWindow::onViewRuler() {
    if (neet::CMangaSettings* app = AppSettings()) app->rulerShown = !app->rulerShown;
    // The rulers are switched with a new layout of the canvas, where the grid and guide switches
    // get by with a repaint.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
    updateViewMenu();
}

// Expects 0, 1 or 2 and stores the value without checking it; another number would leave all three
// unit entries unchecked in the menu.
void MainWindow::setRulerUnit(int unit) {
    // The unit changes even while the rulers are hidden.
    if (neet::CMangaSettings* app = AppSettings()) app->rulerUnit = unit;
    RepaintCanvas(currentCanvas());
    updateViewMenu();
}

void MainWindow::onViewBrushSize() {
    if (isMenuForbidden()) return;
    if (neet::CMangaSettings* app = AppSettings()) app->brushSizeShown = !app->brushSizeShown;
    RepaintCanvas(currentCanvas());
    updateViewMenu();
}

void MainWindow::onViewHideBrushCursor() {
    if (isMenuForbidden()) return;
    // This flag is kept in the window's preferences, not in the application settings, and takes
    // effect through the cursor rather than a repaint. Its menu entry is enabled only while the
    // brush size is shown.
    preferences.hideBrushCursor = !preferences.hideBrushCursor;
    if (WidgetCanvas* canvas = currentCanvas()) canvas->updateCursor();
    updateViewMenu();
}

// --- View: display switches of the document ------------------------------------------------------

void MainWindow::onViewComicShow() {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return;
    // The switch does not itself ask whether a guide has been defined; updateViewMenu() does that
    // by disabling the entry until comicGuide.defined is set.
    e->comicGuide.visible = !e->comicGuide.visible;
    canvas->relayout();
    updateViewMenu();
}

void MainWindow::onViewComicSettings() {
    if (isMenuForbidden()) return;
    if (!runComicGuideSettings(currentCanvas())) return;
    updateViewMenu();
}

void MainWindow::onViewTrans() {
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    // The history step is pushed before the flag flips. If the push is refused, the background,
    // the modified mark and the title all stay as they are, while the panels and the menu are
    // still refreshed below.
    if (e && canvas->canvas()->GetUndo()->PushBackground(e, "Change Background Color")) {
        e->checkerBG = !e->checkerBG;
        e->SetModified();
        canvas->updateTitle();
        RepaintCanvas(canvas);
    }
    refreshPanels(RefreshFlag::NAVI_R);
    updateViewMenu();
}

void MainWindow::onViewCheckerDark() {
    if (isMenuForbidden()) return;
    WidgetCanvas* canvas = currentCanvas();
    if (neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr) {
        // Unlike the checkerboard switch in onViewTrans(), the darker shade pushes no history step
        // and does not mark the document as modified.
        e->checkerDark = !e->checkerDark;
        RepaintCanvas(canvas);
    }
    refreshPanels(RefreshFlag::NAVI_R);
    updateViewMenu();
}

void MainWindow::onViewCMS() {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    // A missing canvas, engine or profile set each ends up as a null pointer here, so one test
    // covers the three cases.
    neet::CMangaICCProfiles* icc = e ? e->GetICCProfiles() : nullptr;
    if (!icc) return;
    icc->SetEnabled(!icc->GetEnabled());
    RepaintCanvas(canvas);
    refreshAfterColorProfileChange();
}

void MainWindow::onViewCMSProof() {
    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    neet::CMangaICCProfiles* icc = e ? e->GetICCProfiles() : nullptr;
    if (!icc) return;
    // This changes the CMYK view alone and leaves the colour management switch as it is. The menu
    // offers the entry only while colour management is enabled.
    icc->SetCmykView(!icc->GetCmykView());
    RepaintCanvas(canvas);
    refreshAfterColorProfileChange();
}

// Shared end of both colour management switches: the colour, navigator and child panels, the title
// and the menu are brought up to date here. The canvas itself is repainted by the caller
// beforehand.
void MainWindow::refreshAfterColorProfileChange() {
    refreshPanels(RefreshFlag::COLOR | RefreshFlag::NAVI_R | RefreshFlag::CHILD_R);
    // The palette panel repaints with the panels once it exists.
    if (WidgetCanvas* canvas = currentCanvas()) canvas->updateTitle();
    updateViewMenu();
}

void MainWindow::onViewMenu() {
    updateViewMenu();
}

// Works in three passes: disable the entries that need a canvas, set those that follow the
// settings, then enable again what the current document and view allow. The command handlers call
// it after their change, so it must read the state afresh and keep none of its own.
void MainWindow::updateViewMenu() {
    MainWindowForm& f = *ui;
    QAction* const withCanvas[] = {
        f.action_ViewZoomIn,      f.action_ViewZoomOut,       f.action_ViewZoomAdjust,
        f.action_ViewZoom100,     f.action_ViewZoom200,       f.action_ViewFlip,
        f.action_ViewFlipInit,    f.action_ViewLeft,          f.action_ViewRight,
        f.action_ViewActiveLayer, f.action_ViewCMS,           f.action_ViewCMSProof,
        f.action_ViewTrans,       f.action_ViewCheckerDark,   f.action_ViewBG,
        f.action_ViewComicShow,   f.action_ViewComicSettings, f.action_ViewGuidesClear};
    // Everything is disabled first so that the early return below leaves the right result when
    // there is no document. An entry added to the last pass belongs in this array too, or it would
    // stay enabled after the last canvas closes.
    for (QAction* action : withCanvas) action->setEnabled(false);
    f.menu_ViewGuidesEdit->setEnabled(false);
    // The entries registered through commandRows are not in the array above; their own rules
    // decide, such as the one in addViewCommands() that asks for a document in a view.
    commandRows.applyEnableRules(f.menu_View);

    const neet::CMangaSettings* app = AppSettings();
    if (app) {
        f.action_ViewGrid->setChecked(app->grid.gridShown);
        f.action_ViewPixelGrid->setChecked(app->grid.pixelGridShown);
        f.action_ViewRuler->setChecked(app->rulerShown);
        f.action_ViewGuides->setChecked(app->guidesShown);
        f.action_ViewBrushSize->setChecked(app->brushSizeShown);
        f.action_ViewHideBrushCursor->setEnabled(app->brushSizeShown);
        f.action_ViewRulerCm->setChecked(app->rulerUnit == 0);
        f.action_ViewRulerInch->setChecked(app->rulerUnit == 1);
        f.action_ViewRulerPixel->setChecked(app->rulerUnit == 2);
    }
    f.action_ViewHideBrushCursor->setChecked(preferences.hideBrushCursor);

    WidgetCanvas* canvas = currentCanvas();
    neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    neet::CMangaView* view = canvas ? canvas->view() : nullptr;
    // Without a document or view the entries stay disabled, but their check marks keep the values
    // of the last update, as setChecked() is not reached.
    if (!e || !view) return;
    const double zoom = view->GetParam()->GetZoom();
    const bool flipped = view->GetParam()->IsFlippedX();
    f.action_ViewZoomIn->setEnabled(true);
    f.action_ViewZoomOut->setEnabled(true);
    f.action_ViewZoomAdjust->setEnabled(true);
    // The two fixed zooms are disabled only at exactly their own value. At a zoom of 1.0 the 100%
    // entry is off and the 200% entry is on; at 1.5 both are on.
    f.action_ViewZoom100->setEnabled(zoom != 1.0);
    f.action_ViewZoom200->setEnabled(zoom != 2.0);
    f.action_ViewFlip->setEnabled(true);
    f.action_ViewFlip->setChecked(flipped);
    f.action_ViewFlipInit->setEnabled(view->GetParam()->IsTransformed());
    f.action_ViewLeft->setEnabled(true);
    f.action_ViewRight->setEnabled(true);
    f.action_ViewActiveLayer->setEnabled(true);
    f.action_ViewActiveLayer->setChecked(e->GetShowActiveOnly());
    f.action_ViewComicShow->setEnabled(e->comicGuide.defined);
    f.action_ViewComicShow->setChecked(e->comicGuide.visible);
    f.action_ViewComicSettings->setEnabled(true);
    // Without a profile set both entries stay disabled from the first pass.
    if (neet::CMangaICCProfiles* icc = e->GetICCProfiles()) {
        f.action_ViewCMS->setEnabled(icc->HasDisplayTransform());
        f.action_ViewCMS->setChecked(icc->GetEnabled());
        // The order of the test matters: CreateTransforms() is called only when colour management
        // is enabled, so opening the menu with it switched off never asks for the transforms.
        f.action_ViewCMSProof->setEnabled(icc->GetEnabled() && icc->CreateTransforms());
        f.action_ViewCMSProof->setChecked(icc->GetCmykView());
    }
    f.action_ViewTrans->setEnabled(true);
    f.action_ViewBG->setEnabled(true);
    f.action_ViewTrans->setChecked(e->checkerBG);
    // The darker shade can be chosen only while the checkerboard is the background, though its
    // check mark shows the stored value either way.
    f.action_ViewCheckerDark->setEnabled(e->checkerBG);
    f.action_ViewCheckerDark->setChecked(e->checkerDark);
    f.menu_ViewGuidesEdit->setEnabled(true);
    f.action_ViewGuidesClear->setEnabled(!e->guides.empty());
}

// --- Window --------------------------------------------------------------------------------------

void MainWindow::onWindowInitialize() {
    // Cancel is the default button, and closing the box counts as Cancel too, so the layout is
    // reset only on an explicit Ok.
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QString(), uiTextToolWrap(kInitializeQuestion),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    showAllDocks(true);
    // The flag is cleared along with showing the docks, so that it agrees with what is on screen
    // before the stored initial state is restored.
    docksHidden = false;
    if (docking.stateManager) docking.stateManager->restoreInitialState();
    showMaximized();
    if (statusBar()) statusBar()->show();
    // This goes through the ordinary tool switch and its checks, so the tool stays as it is if the
    // switch is refused.
    setBrushTool();
    updateWindowMenu();
}

void MainWindow::onWindowNewView() {
    WidgetCanvas* canvas = currentCanvas();
    // The free slot is checked before the widget is built, so a full manager ends the command
    // without creating anything.
    if (!canvas || !canvas->session() || !neet::CMangaManager::Instance().HasFreeSlot()) return;
    // The new widget is built on the session of the current canvas, which makes it a second view
    // of the same document and not a copy. It has no parent yet, so it must be deleted here if it
    // turns out invalid.
    auto* view = new WidgetCanvas(nullptr, canvas->session());
    if (!view->isValid()) {
        delete view;
        return;
    }
    addCanvasWindow(view, QString::fromStdWString(canvas->engine()->GetTitle()));
}

void MainWindow::InitStyleMenu() {
    styleMenu = new QMenu(QStringLiteral("St&yle"), this);
    styleMenu->setObjectName(QStringLiteral("menu_WindowStyle"));
    styleGroup = new QActionGroup(this);
    styleGroup->setExclusive(true);
    const struct {
        const char* name;
        const char* text;
    } styles[] = {{kDefaultStyle, "&Default"}, {kDarkStyle, "D&ark"}};
    for (const auto& row : styles) {
        QAction* action = styleMenu->addAction(QString::fromLatin1(row.text));
        // The action's data carries the style name used for lookup and storage; the text with its
        // mnemonic is for display and may change freely.
        action->setData(QString::fromLatin1(row.name));
        action->setCheckable(true);
        styleGroup->addAction(action);
    }
    // Checking the first row makes Default the initial choice. A group's triggered signal comes
    // from a user's activation and not from setChecked(), so neither this line nor the
    // setChecked() in setWindowStyle() runs onWindowStyle().
    styleGroup->actions().first()->setChecked(true);
    // Both insertions go in front of the initialize entry, giving the order style menu, separator,
    // initialize.
    ui->menu_Window->insertMenu(ui->action_WindowInitialize, styleMenu);
    ui->menu_Window->insertSeparator(ui->action_WindowInitialize);
    connect(styleGroup, &QActionGroup::triggered, this, &MainWindow::onWindowStyle);
}

// The name must match exactly, including case. Null means that no entry carries it or that
// InitStyleMenu() has not run yet.
QAction* MainWindow::styleAction(const QString& name) const {
    if (!styleGroup) return nullptr;
    for (QAction* action : styleGroup->actions()) {
        if (action->data().toString() == name) return action;
    }
    return nullptr;
}

// The checked entry is the record of the current style; there is no separate field. Before the
// menu exists the answer is Default.
QString MainWindow::windowStyleName() const {
    const QAction* checked = styleGroup ? styleGroup->checkedAction() : nullptr;
    return checked ? checked->data().toString() : QString::fromLatin1(kDefaultStyle);
}

// The style menu must have been built before this runs, since the stored name is looked up among
// its actions. A missing setting leaves the current style and the checked entry alone.
void MainWindow::readStyleSetting(const QSettings& settings) {
    QString name;
    if (!readSettingText(settings, kStyleKey, name)) return;
    // A name no entry carries keeps the platform style.
    if (QAction* action = styleAction(name)) setWindowStyle(action, true);
}

void MainWindow::writeStyleSetting(QSettings& settings) const {
    settings.setValue(kStyleKey, windowStyleName());
}

void MainWindow::onWindowStyle(QAction* action) {
    setWindowStyle(action, false);
}

// The application's style from now on. At start the running wrapper usually wraps the very style
// asked for: it stays, since setting an equal one polishes every widget of the window again.
static QStyle* installStyle(IconKeepingStyle* wanted, bool onInit) {
    QStyle* running = QApplication::style();
    const auto* kept = dynamic_cast<const IconKeepingStyle*>(running);
    // Both the class and the object name of the wrapped styles have to agree. A choice from the
    // menu skips this comparison and always installs the new wrapper.
    if (onInit && kept &&
        qstrcmp(kept->baseStyle()->metaObject()->className(),
                wanted->baseStyle()->metaObject()->className()) == 0 &&
        kept->baseStyle()->objectName() == wanted->baseStyle()->objectName()) {
        delete wanted;
        return running;
    }
    QApplication::setStyle(wanted);
    return wanted;
}

// Applies a style entry in full: theme flag, application style, palette, icons, check mark, panels
// and canvases. With onInit set, a running style that already matches is kept and the second round
// of panel refreshes is left out.
void MainWindow::setWindowStyle(QAction* action, bool onInit) {
    if (!action) return;
    const QString name = action->data().toString();
    const bool dark = name.contains(QLatin1String("dark"), Qt::CaseInsensitive);
    // The theme is switched before the desk colour is read, so that the reference background is
    // taken from the new theme and not from the one being left.
    neet::SetDarkTheme(dark);
    if (neet::CMangaSettings* app = AppSettings()) app->referenceBackground = neet::UiDeskColor();
    if (name == QLatin1String(kDefaultStyle)) {
        QStyle* style = installStyle(new IconKeepingStyle(), onInit);
        QApplication::setPalette(style->standardPalette());
        UIIconManager::updateIconsForStyle(QString());
    } else {
        // The toolkit has no dark style of its own: the dark theme is Fusion with dark colours.
        QStyle* style = QStyleFactory::create(name);
        if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (style) {
            // The pointer is replaced by the returned style because the new wrapper, and the base
            // style it owns, may have been deleted in favour of the running one. Asking the old
            // pointer for its palette would then read freed memory.
            style = installStyle(new IconKeepingStyle(style), onInit);
            QApplication::setPalette(dark ? DarkPalette() : style->standardPalette());
        }
        UIIconManager::updateIconsForStyle(name.toLower());
    }
    action->setChecked(true);
    refreshPanels(0);
    if (!onInit) {
        refreshPanels(RefreshFlag::BRUSHCONTROLFIXED);
        // The brush list's cached thumbnails are drawn again with the panel once it exists.
        refreshPanels(RefreshFlag::LAYER | RefreshFlag::NAVI | RefreshFlag::BRUSHLIST);
    }
    // The surround of every open document follows the theme.
    for (WidgetCanvas* canvas : canvasList()) RepaintCanvas(canvas);
}
