// Config.ini at start and at exit: every key the window keeps, read through the settings
// conversions into the objects that use it, and written back from them; the window-state
// manager that brings the layout back; the first layout request that records the initial one.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUuid>
#include <algorithm>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/io/palette_files.h"
#include "base/io/settings_file.h"
#include "base/system/startup_log.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "formats/gradient/gradient_file.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/panels/navi/widget_navi.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"
#include "ui/panels/widget_panel_frame.h"
#include "ui/settings/setting_values.h"
#include "ui/settings/window_state_manager.h"

namespace {

// The two hosts of the online services; "env/webViewDomain" picks one.
const char* const kPrimaryHost = "service.brelvane.net";
const char* const kSecondaryHost = "service2.brelvane.net";

// Builds the key of one palette name, so index 3 gives "palette/groupName3". Reading, writing and
// removing all go through here and therefore agree on the key.
QString paletteNameKey(int index) {
    return QStringLiteral("palette/groupName") + QString::number(index);
}

// Replaces one byte of a packed colour with the stored channel and leaves the other three alone; a
// missing key returns the colour unchanged. With color 0xFF102030, shift 8 and a stored 128, the
// mask clears 0x20 and the result is 0xFF108030.
uint32_t withChannel(uint32_t color, int shift, const QSettings& settings, const char* key) {
    const QVariant stored = settings.value(QLatin1String(key));
    if (!stored.isValid()) return color;
    return (color & ~(0xFFu << shift)) | (uint32_t(settingToByte(stored)) << shift);
}

// The casts to uchar keep the low eight bits after each shift: 0xFF102030 is stored as 16, 32 and
// 48. The top byte is not written, so the reading side has to settle the alpha itself.
void writeChannels(QSettings& settings, uint32_t color, const char* r, const char* g,
                   const char* b) {
    settings.setValue(r, QVariant::fromValue<uchar>(uchar(color >> 16)));
    settings.setValue(g, QVariant::fromValue<uchar>(uchar(color >> 8)));
    settings.setValue(b, QVariant::fromValue<uchar>(uchar(color)));
}

}  // namespace

// Opens Config.ini and brings the window to its stored state. The settings object has to come
// first, since the style, the state manager and the setting groups all read from it.
void MainWindow::openSettings() {
    configSettings = neet::NewIniSettings(configFile.toStdWString());
    // A settings file that exists but cannot be read is never written over: what it holds would
    // be lost.
    const QFileInfo info(configFile);
    // A file that does not exist yet counts as writable, so that a first start can create it,
    // while a directory at that path does not. writeSettings() and setTabletApiChoice() test this
    // flag before they touch the file.
    configWritable = AppState::instance()->dataFolderUsable() &&
                     (!info.exists() || (info.isFile() && info.isReadable()));
    QSettings& settings = *configSettings;

    bool adjust = false;
    readSettingBool(settings, "main/adjustIconSize", adjust);
    setAdjustIconSize(adjust);
    readStyleSetting(settings);

    docking.stateManager = new WindowStateManager(configSettings.get(), this, initializeFile);
    // Connected before restore() can run below, so that a signal sent during the restore is not
    // missed.
    connect(docking.stateManager, &WindowStateManager::restoreFinished, this,
            &MainWindow::applyVisibleSettings);
    // With no initial state recorded, the restore is left to onFirstLayout(), which records the
    // untouched layout first; until then just the closed panels are applied.
    if (docking.stateManager->hasInitialState())
        docking.stateManager->restore();
    else
        applyClosedPanels();
    // A file without a stored window state starts the window maximised; the flag is added to the
    // current state rather than replacing it.
    if (!settings.contains("main/windowState2"))
        setWindowState(windowState() | Qt::WindowMaximized);

    readSettingGroups();

    AppState::instance()->loadRecentLists(settings);
    AppState::instance()->updateRecentActions();
    setBrushTool();
}

// Loads the groups of keys into the preferences, the canvas settings, the brush manager and
// AppState. Most targets already hold a default, which is offered as the fallback or left in the
// variable that is read into. The canvas settings and the brush manager may be null, and their
// keys are then passed over.
void MainWindow::readSettingGroups() {
    const QSettings& s = *configSettings;
    MainWindowPrefs& p = preferences;
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    neet::CMangaSettings* app = manager.GetSettings();
    neet::CBrushManager* tools = manager.GetBrushManager();
    AppState* state = AppState::instance();

    p.colorType = readSetting(s, "color/type", p.colorType).toInt();
    // The mode is read back from the widget, so what is kept and later written is the mode it
    // really took, not the number found in the file.
    if (colorWidget) {
        colorWidget->setMode(p.colorType);
        p.colorType = colorWidget->mode();
    }
    // A missing key means a large palette here, whatever the preference held before.
    const QVariant large = s.value("color/largePalette");
    p.largePalette = !large.isValid() || settingToBool(large);
    readSettingBool(s, "color/lockPalette", p.lockPalette);
    readSettingInt(s, "color/paletteIndex", p.paletteIndex);

    if (app) {
        neet::CMangaGridSetting& grid = app->grid;
        readSettingBool(s, "view/grid", grid.gridShown);
        readSettingBool(s, "view/gridPixel", grid.pixelGridShown);
        readSettingBool(s, "view/ruler", app->rulerShown);
        app->rulerUnit = readSetting(s, "view/rulerType", app->rulerUnit).toInt();
        readSettingBool(s, "view/guides", app->guidesShown);
        grid.unit = readSetting(s, "view/gridUnit", grid.unit).toInt();
        // The grid numbers go through the grid's setters instead of straight into its fields, and
        // a setter is called only when its read reports a value. The two locals are shared by the
        // reads below, so they must not be used after a read that failed.
        int number = 0;
        double size = 0.0;
        if (readSettingInt(s, "view/gridSub", number)) grid.SetSubdivisions(number);
        if (readSettingDouble(s, "view/gridCmX", size)) grid.SetCmX(size);
        if (readSettingDouble(s, "view/gridCmY", size)) grid.SetCmY(size);
        if (readSettingDouble(s, "view/gridMmX", size)) grid.SetMmX(size);
        if (readSettingDouble(s, "view/gridMmY", size)) grid.SetMmY(size);
        if (readSettingInt(s, "view/gridPixelX", number)) grid.SetPixelX(number);
        if (readSettingInt(s, "view/gridPixelY", number)) grid.SetPixelY(number);
        if (readSettingInt(s, "view/gridDivX", number)) grid.SetDivX(number);
        if (readSettingInt(s, "view/gridDivY", number)) grid.SetDivY(number);
        readSettingBool(s, "view/brushSize", app->brushSizeShown);
    }

    readToolBarSettings(*configSettings);

    state->transformFilter = readSetting(s, "etc/transformFilter", state->transformFilter).toInt();
    state->meshFilter = readSetting(s, "etc/meshFilter", state->meshFilter).toInt();
    state->transformAnchor = readSetting(s, "etc/transformAnchor", state->transformAnchor).toInt();
    // The action's present state is the starting value, and the state it ends up with decides
    // below whether the stored colours are used at all.
    bool restoreColors = ui->action_ColorRestore->isChecked();
    if (readSettingBool(s, "etc/colorRestore", restoreColors))
        ui->action_ColorRestore->setChecked(restoreColors);
    if (ui->action_ColorRestore->isChecked() && tools) {
        // Starting from the current colour lets a partly stored one work: with 0xFF000000 and just
        // a red of 200 in the file, the result is 0xFFC80000.
        uint32_t fore = tools->GetForeColor();
        fore = withChannel(fore, 16, s, "etc/colorForeR");
        fore = withChannel(fore, 8, s, "etc/colorForeG");
        fore = withChannel(fore, 0, s, "etc/colorForeB");
        uint32_t back = tools->GetBackColor();
        back = withChannel(back, 16, s, "etc/colorBgR");
        back = withChannel(back, 8, s, "etc/colorBgG");
        back = withChannel(back, 0, s, "etc/colorBgB");
        // The foreground is forced opaque because the file holds no alpha; the background keeps
        // the alpha it already had.
        tools->SetForeColor(fore | 0xFF000000u);
        tools->SetBackColor(back);
    }

    // The temporary byte array from toLatin1() lives until the call ends, so the pointer is valid
    // for the read but must not be kept longer.
    for (int i = 0; i < int(p.paletteNames.size()); ++i)
        readSettingText(s, paletteNameKey(i).toLatin1().constData(), p.paletteNames[i]);

    if (app) {
        readSettingBool(s, "env/wheel", app->wheelReverse);
        readSettingBool(s, "env/wheelSmooth", app->wheelSmooth);
        int number = 0;
        if (readSettingInt(s, "env/wheelSmoothSens", number)) app->SetWheelSmoothSens(number);
        if (readSettingInt(s, "env/rotate", number)) app->SetRotateStep(number);
    }
    readSettingInt(s, "env/jpeg", state->jpegQuality);
    readSettingBool(s, "env/hideBrushCursor", p.hideBrushCursor);
    if (app) {
        app->zoomType = readSetting(s, "env/zoomType", app->zoomType).toInt();
        app->zoomDir = readSetting(s, "env/zoomDir", app->zoomDir).toInt();
    }
    // Without the key neither the choice nor the tablet mode is touched.
    if (s.contains("env/tabletAPI3")) {
        tabletApi = readSetting(s, "env/tabletAPI3", tabletApi).toInt();
        if (app) {
            // Mode 1 is the base, and a stored choice of 0 or more replaces it at once. A stored
            // -1 therefore stays with mode 1, while a stored 0 goes on to SetTabletMode(0).
            app->SetTabletMode(1);
            if (tabletApi >= 0) app->SetTabletMode(tabletApi);
        }
    }
    if (app) {
        readSettingBool(s, "env/wintabSens", app->wintabSens);
        readSettingBool(s, "env/rotateSnap", app->rotateSnap);
        readSettingBool(s, "env/doubleTapUndo", app->doubleTapUndo);
        readSettingBool(s, "env/tripleTapRedo", app->tripleTapRedo);
    }
    p.brushCoord = readSetting(s, "env/brushCoord", p.brushCoord).toInt();
    readSettingBool(s, "env/initAA", p.initAA);
    readSettingBool(s, "env/showNaviRot", p.showNaviRot);
    if (naviWidget) naviWidget->syncRotationBar(p.showNaviRot);
    readSettingBool(s, "env/fullPath", state->fullPathInTitle);
    readSettingBool(s, "env/huion", p.huion);
    // Derived from the preference and inverted: huion on gives 0, off gives 1. Just "env/huion" is
    // written back, so the two cannot drift apart in the file.
    if (tools) tools->penDriverFix = p.huion ? 0 : 1;
    if (app) readSettingBool(s, "env/rightSpoit", app->rightSpoit);
    if (tools) readSettingDouble(s, "env/brushPressureGamma", tools->pressureGamma);
    readSettingBool(s, "env/autoSave", p.autoSave);
    readSettingBool(s, "env/autoSaveHistory", p.autoSaveHistory);
    readSettingBool(s, "env/useMonitorProfile", state->useMonitorProfile);
    readSettingBool(s, "env/referenceSync", state->referenceSync);
    if (app) readSettingBool(s, "env/rightHanded", app->rightHanded);
    // Comes after the tool bars have been read, so the antialias switches end up on whatever was
    // set there.
    if (p.initAA) applyInitialAntiAliasing();
    // Both buttons are set to shown before the read, so a file without these keys does not inherit
    // an earlier value.
    p.showKeshelButton = true;
    p.showSkrawlButton = true;
    readSettingBool(s, "env/showKeshelButton", p.showKeshelButton);
    readSettingBool(s, "env/showSkrawlButton", p.showSkrawlButton);
    bool touch = true;
    readSettingBool(s, "env/multiTouchRotate", touch);
    manager.SetMultiTouchRotate(touch);
    // Set back to true because the variable is reused; otherwise a rotate key of false would
    // become the default of the paint key.
    touch = true;
    readSettingBool(s, "env/singleTouchPaint", touch);
    manager.SetSingleTouchPaint(touch);
    if (app) {
        readSettingBool(s, "env/undoLayerVisible", app->undoLayerVisible);
        app->layerFolderType = readSetting(s, "env/layerFolderType", app->layerFolderType).toInt();
        readSettingBool(s, "env/layerThumbMin", app->layerThumbMin);
        // Has to follow the layer settings above, so that the documents are given the values just
        // read.
        manager.ApplySettingsToDocuments();
    }
    readSettingInt(s, "env/layerCustomOpacity", p.layerCustomOpacity);
    p.layerRemoveWarning = false;
    readSettingBool(s, "env/layerRemoveWarning", p.layerRemoveWarning);
    p.showCanvasUsingMemory = true;
    readSettingBool(s, "env/showCanvasUsingMemory", p.showCanvasUsingMemory);
    readSettingBool(s, "env/selectSubAlt", p.selectSubAlt);
    readSettingBool(s, "env/autoThumb", p.autoThumb);
    readSettingText(s, "env/autoThumbFolder", p.autoThumbFolder);
    readSettingInt(s, "env/autoThumbMax", p.autoThumbMax);
    // The primary host is the default when nothing is set yet.
    if (p.webViewDomain.isEmpty()) p.webViewDomain = QString::fromLatin1(kPrimaryHost);
    if (readSettingText(s, "env/webViewDomain", p.webViewDomain)) {
        // A stored name survives only if it equals the secondary host; any other text becomes the
        // primary one, so an edited file cannot bring in a third host.
        p.webViewDomain = QString::fromLatin1(
            p.webViewDomain == QLatin1String(kSecondaryHost) ? kSecondaryHost : kPrimaryHost);
    }

    if (app) {
        readSettingUInt(s, "anime/onionColorPrev", app->onionColorPrev);
        readSettingUInt(s, "anime/onionColorNext", app->onionColorNext);
    }
    readSettingBool(s, "timelapse/always", p.lapseAlways);
    readSettingBool(s, "timelapse/mirror", p.lapseMirror);
    readSettingBool(s, "timelapse/select", p.lapseSelect);
    readSettingBool(s, "timelapse/draft", p.lapseDraft);

    // A file without an id gets a new one here. writeSettings() stores it, which keeps it the same
    // at later starts, and initNetwork() hands it to the service client as part of the identity.
    if (!readSettingText(s, "uuid", p.uuid)) p.uuid = QUuid::createUuid().toString();
    readSettingText(s, "brushList/brushSearch", p.brushSearch);
}

// Turns antialiasing on in the brush manager and in the check boxes, so that the tools and what
// the bars show agree. The boxes are handled even when there is no brush manager, and a bar whose
// box does not exist is skipped.
void MainWindow::applyInitialAntiAliasing() {
    if (neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager()) {
        tools->brushAA = 1;
        tools->fillShapeAntialias = 1;
        tools->selectAntialias = 1;
        tools->selectPenAntialias = 1;
    }
    for (QCheckBox* box : {bars.brush.antialias, bars.fill.antialias, bars.select.antialias,
                           bars.selectPen.antialias}) {
        if (box) box->setChecked(true);
    }
}

// Gathers the window's state into the settings objects. The language file and Config.ini are
// guarded separately, so the language is still stored when Config.ini may not be written.
void MainWindow::writeSettings() {
    // Counted ahead of the guards, so a call that ends up writing nothing counts too.
    ++settingsWrites;
    const QFileInfo language(languageFile);
    // The same rule as for Config.ini, a missing file or a readable one, but tested at the time of
    // writing instead of once at opening.
    if (languageSettings && AppState::instance()->dataFolderUsable() &&
        (!language.exists() || (language.isFile() && language.isReadable()))) {
        languageSettings->setValue("language/index", languageIdx);
    }
    if (!configSettings || !configWritable) return;
    QSettings& s = *configSettings;
    // A minimised window keeps the layout and visibility of its last close in the file.
    const bool minimised = windowState() & Qt::WindowMinimized;
    if (!minimised && docking.stateManager) docking.stateManager->save();
    // Until visibilityApplied is set, the state of the panels is not taken for the user's choice
    // and the stored keys stay as they are.
    if (!minimised && docking.visibilityApplied) {
        for (int i = 0; i < kDockCount; ++i) {
            // A panel that was never made is stored as visible; just an existing panel that is
            // closed gives false.
            s.setValue(dockRow(i).visibleKey,
                       !(docking.panels[i] && docking.panels[i]->isClosed()));
        }
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false
        // whenever the window is not showing, and a save at that moment would lose the bar.
        s.setValue("statusBar/visible", statusBar() && !statusBar()->isHidden());
    }
    writeStyleSetting(s);
    writeSettingGroups();
    writeToolBarSettings(s);
    AppState::instance()->saveRecentLists(s);
    s.setValue("uuid", preferences.uuid);
    s.setValue("brushList/brushSearch", preferences.brushSearch);
}

// Keeps a new tablet choice in the member and in the file. The mode in use is not changed here;
// readSettingGroups() sets it from the key when the settings are next read.
void MainWindow::setTabletApiChoice(int value) {
    // OK with nothing chosen leaves the question for the next start: nothing to keep.
    if (value == tabletApi) return;
    // Taken over before the file is tested, so the running program knows the choice even when it
    // cannot be stored.
    tabletApi = value;
    if (!configSettings || !configWritable) return;
    configSettings->setValue("env/tabletAPI3", tabletApi);
    // Pushed to disk at once instead of at QSettings' own later moment, so the choice survives a
    // run that does not end normally.
    configSettings->sync();
}

// The counterpart of readSettingGroups(): a key changed in one must be changed in the other. It
// uses configSettings without a test, so the caller has to make sure it exists, as writeSettings()
// does. Where the canvas settings or the brush manager are null, their old keys stay in the file.
void MainWindow::writeSettingGroups() {
    QSettings& s = *configSettings;
    const MainWindowPrefs& p = preferences;
    neet::CMangaManager& manager = neet::CMangaManager::Instance();
    const neet::CMangaSettings* app = manager.GetSettings();
    const neet::CBrushManager* tools = manager.GetBrushManager();
    const AppState* state = AppState::instance();

    s.setValue("color/type", p.colorType);
    s.setValue("color/largePalette", p.largePalette);
    s.setValue("color/lockPalette", p.lockPalette);
    // The palette panel knows the group selected now; the preference holds the one read at start
    // and serves when there is no panel.
    s.setValue("color/paletteIndex",
               paletteWidget ? paletteWidget->currentGroup() : p.paletteIndex);

    if (app) {
        const neet::CMangaGridSetting& grid = app->grid;
        s.setValue("view/grid", grid.gridShown);
        s.setValue("view/gridPixel", grid.pixelGridShown);
        s.setValue("view/ruler", app->rulerShown);
        s.setValue("view/rulerType", app->rulerUnit);
        s.setValue("view/guides", app->guidesShown);
        // The unit is the one grid value converted on its way out; the others are stored as they
        // stand in the fields.
        s.setValue("view/gridUnit", gridUnitToFile(grid.unit));
        s.setValue("view/gridSub", grid.subdivisions);
        s.setValue("view/gridCmX", grid.cmX);
        s.setValue("view/gridCmY", grid.cmY);
        s.setValue("view/gridMmX", grid.mmX);
        s.setValue("view/gridMmY", grid.mmY);
        s.setValue("view/gridPixelX", grid.pixelX);
        s.setValue("view/gridPixelY", grid.pixelY);
        s.setValue("view/gridDivX", grid.divX);
        s.setValue("view/gridDivY", grid.divY);
        s.setValue("view/brushSize", app->brushSizeShown);
    }

    s.setValue("etc/transformFilter", state->transformFilter);
    s.setValue("etc/meshFilter", state->meshFilter);
    s.setValue("etc/transformAnchor", state->transformAnchor);
    s.setValue("etc/colorRestore", ui->action_ColorRestore->isChecked());
    if (tools) {
        // The colours are stored even when restoring is off, so switching it on in a later run
        // finds the last ones used.
        writeChannels(s, tools->GetForeColor(), "etc/colorForeR", "etc/colorForeG",
                      "etc/colorForeB");
        writeChannels(s, tools->GetBackColor(), "etc/colorBgR", "etc/colorBgG", "etc/colorBgB");
    }

    // A name the user cleared stays cleared: its key goes rather than keeping the old name.
    for (int i = 0; i < int(p.paletteNames.size()); ++i) {
        if (p.paletteNames[i].isEmpty())
            s.remove(paletteNameKey(i));
        else
            s.setValue(paletteNameKey(i), p.paletteNames[i]);
    }

    if (app) {
        s.setValue("env/wheel", app->wheelReverse);
        s.setValue("env/wheelSmooth", app->wheelSmooth);
        s.setValue("env/wheelSmoothSens", app->wheelSmoothSens);
        s.setValue("env/rotate", app->rotateStep);
    }
    s.setValue("env/jpeg", state->jpegQuality);
    s.setValue("env/hideBrushCursor", p.hideBrushCursor);
    if (app) {
        s.setValue("env/zoomType", app->zoomType);
        s.setValue("env/zoomDir", app->zoomDir);
    }
    // Written even when it is negative. The next start then finds the key and takes the branch
    // that settles on mode 1.
    s.setValue("env/tabletAPI3", tabletApi);
    if (app) {
        s.setValue("env/wintabSens", app->wintabSens);
        s.setValue("env/rotateSnap", app->rotateSnap);
        s.setValue("env/doubleTapUndo", app->doubleTapUndo);
        s.setValue("env/tripleTapRedo", app->tripleTapRedo);
    }
    s.setValue("env/brushCoord", p.brushCoord);
    s.setValue("env/initAA", p.initAA);
    s.setValue("env/showNaviRot", p.showNaviRot);
    s.setValue("env/fullPath", state->fullPathInTitle);
    s.setValue("env/huion", p.huion);
    if (app) s.setValue("env/rightSpoit", app->rightSpoit);
    if (tools) s.setValue("env/brushPressureGamma", tools->pressureGamma);
    s.setValue("env/autoSave", p.autoSave);
    s.setValue("env/autoSaveHistory", p.autoSaveHistory);
    s.setValue("env/useMonitorProfile", state->useMonitorProfile);
    s.setValue("env/referenceSync", state->referenceSync);
    if (app) s.setValue("env/rightHanded", app->rightHanded);
    s.setValue("env/showKeshelButton", p.showKeshelButton);
    s.setValue("env/showSkrawlButton", p.showSkrawlButton);
    // The two touch switches have no copy in the preferences; the manager holds them, so it is
    // asked directly.
    s.setValue("env/multiTouchRotate", manager.IsMultiTouchRotate());
    s.setValue("env/singleTouchPaint", manager.IsSingleTouchPaint());
    if (app) {
        s.setValue("env/undoLayerVisible", app->undoLayerVisible);
        s.setValue("env/layerFolderType", app->layerFolderType);
        s.setValue("env/layerThumbMin", app->layerThumbMin);
    }
    s.setValue("env/showCanvasUsingMemory", p.showCanvasUsingMemory);
    s.setValue("env/selectSubAlt", p.selectSubAlt);
    s.setValue("env/layerCustomOpacity", p.layerCustomOpacity);
    s.setValue("env/layerRemoveWarning", p.layerRemoveWarning);
    s.setValue("env/autoThumb", p.autoThumb);
    s.setValue("env/autoThumbFolder", p.autoThumbFolder);
    s.setValue("env/autoThumbMax", p.autoThumbMax);
    // Stored as a host name, not a number; initNetwork() compares it with the secondary host to
    // get index 1 or 0.
    s.setValue("env/webViewDomain", p.webViewDomain);

    if (app) {
        s.setValue("anime/onionColorPrev", app->onionColorPrev);
        s.setValue("anime/onionColorNext", app->onionColorNext);
    }
    s.setValue("timelapse/always", p.lapseAlways);
    s.setValue("timelapse/mirror", p.lapseMirror);
    s.setValue("timelapse/select", p.lapseSelect);
    s.setValue("timelapse/draft", p.lapseDraft);
}

// Saves the settings and then each list kept in a file of its own. The results of the steps are
// not looked at, so one that fails does not keep the later ones from running.
void MainWindow::saveAll() {
    writeSettings();
    // The brush lists, then the sizes, with their panels.
    saveBrushLists();
    saveBrushSizes();
    savePalettes();
    saveColorHistory();
    saveGradients();
}

// The file is read straight into the widget's own entries, so the widget has to be told afterwards
// that they changed.
void MainWindow::openSettingsColorHistory() {
    if (!colorHistoryWidget) return;
    neet::ReadColorHistoryFile(colorHistoryFile.toStdWString(), colorHistoryWidget->entries());
    colorHistoryWidget->entriesChanged();
}

// Without the widget there is nothing to save, and that counts as success.
bool MainWindow::saveColorHistory() {
    return !colorHistoryWidget || neet::WriteColorHistoryFile(colorHistoryFile.toStdWString(),
                                                              colorHistoryWidget->entries());
}

// Reads the gradient list and leaves it usable whatever the file was like: read well, absent or
// damaged. gradientsRead is set before the read, so a failed attempt counts as done too.
void MainWindow::openGradients() {
    const std::wstring path = gradientFile.toStdWString();
    gradientsRead = true;
    gradientListWritable = true;
    const neet::EGradientFileResult read = neet::ReadGradientList(path, gradientList);
    // Without a list file the built-in gradients start out stored, as a list read back would be.
    if (read != neet::EGradientFileResult::kOk) gradientList.clear();
    // A damaged file is first put aside. If that yields no path, the list is marked as not
    // writable, and saveGradients() then leaves the damaged file alone instead of replacing it
    // with the built-in gradients.
    if (read == neet::EGradientFileResult::kDamaged) {
        const std::wstring aside = neet::KeepDamagedGradientList(path);
        gradientListWritable = !aside.empty();
        neet::DebugLogWrite("Grads: damaged list kept as " +
                            QString::fromStdWString(aside).toStdString());
    }
    // Also covers a file that was read well but held no gradients.
    if (gradientList.empty()) defaultGradients(gradientList);
    // Needs at least one gradient: an empty list would make the upper bound -1, below the lower
    // one, which std::clamp does not allow. With 12 gradients a current index of 20 becomes 11.
    currentGradient = std::clamp(currentGradient, 0, int(gradientList.size()) - 1);
}

bool MainWindow::saveGradients() {
    // A list never read is written back as the file gave it, never as the built-in one.
    readGradientsOnce();
    // The flag is tested after the read above because openGradients() is what settles it; when it
    // is false nothing is written and the save reports failure.
    return gradientListWritable &&
           neet::WriteGradientList(gradientFile.toStdWString(), gradientList);
}

// A hidden history is not reloaded, which spares the work while nobody sees it.
void MainWindow::refreshColorHistoryIfVisible() {
    if (colorHistoryWidget && colorHistoryWidget->isVisible()) colorHistoryWidget->reload();
}

// Records the initial layout once and then applies the stored one. It relies on the state manager
// that openSettings() creates, so it must not be called before that.
void MainWindow::onFirstLayout() {
    // Being static, the flag belongs to the program, not to one window, and later layout requests
    // return at once.
    static bool firstLayoutSeen = false;
    if (firstLayoutSeen) return;
    firstLayoutSeen = true;
    // With an initial state on record, openSettings() has already done the restore.
    if (docking.stateManager->hasInitialState()) return;
    // A zero timer waits until control is back in the event loop, so the layout request under way
    // is finished before the state is taken. With the window as context, the call is dropped if
    // the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!docking.stateManager) return;
        // The order matters: saved after restore(), the user's stored layout would be recorded as
        // the initial one. The restore's end then reaches applyVisibleSettings() through the
        // connection made in openSettings().
        docking.stateManager->saveInitialState();
        docking.stateManager->restore();
    });
}
