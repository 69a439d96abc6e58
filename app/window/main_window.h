// The program's main window: its construction in named start-up steps, the settings files and
// folders it keeps, its timers and events, the refresh flags that commands hand back, the
// diagnostic sinks, and the command slots and rows that the form's actions are wired to.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window_docks.h"
#include "app/window/option_bars.h"
#include "base/geometry/symmetry.h"
#include "base/system/progress.h"
#include "canvas/controller/status_texts.h"
#include "image/plain/gradient_edit.h"
#include "ui/hub/command_rows.h"

class QAction;
class QActionGroup;
class QComboBox;
class QKeySequence;
class QLabel;
class QMenu;
class QNetworkReply;
class QSettings;
class QKeyEvent;
class QResizeEvent;
class QToolBar;
class QToolButton;
class MainWindowForm;
class DialogBench;
class DialogDebug;
class WidgetCentral;
class WidgetColor;
class WidgetPalette;
class WidgetNavi;
class WidgetColorHistory;
class WidgetReference;
class WidgetBrushControl;
class WidgetBrushPreview;
class WidgetBrushSize;
class WidgetLayerPanel;
class WidgetLayerBottom;
class WidgetCanvas;
class WidgetLayer;
class WidgetBrush;
class WidgetLayerContextMenu;
class WidgetRasterOption;
struct TAlignValues;
struct TKomaValues;
class QMdiArea;
class AutoSaveState;
namespace neet {
class CCodecRegistry;
class CImage32;
template <class T, int N>
class CImageTile;
class KeshelCanvas;
class KeshelNet;
struct TCodec;
struct TConvertResult;
struct TDecodedPicture;
struct TDocumentFormat;
enum class TFilterResult;
}  // namespace neet

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The process-wide main window; null before construction and after destruction.
    static MainWindow* instance();

    // The generated form with every action and menu.
    MainWindowForm* form() const { return ui; }
    // The central widget: the document area and the strips below it.
    WidgetCentral* central() const { return centralArea; }
    // Config.ini, open from the "openSettings" step until the close writes it; null after.
    QSettings* config() const { return configSettings.get(); }

    // Turns the flags a command returned into panel updates (see app/window/refresh_flags.h).
    void refreshPanels(unsigned flags);
    // Opens the folders around the current layer and scrolls the layer list to it.
    void showActiveLayer();

    // Diagnostic sinks: every line is dropped while the window that would show it is closed.
    void showBenchmarkWindow();
    void showDebugWindow();
    // The raster test window: made on first use, then shown.
    void showRasterTestWindow();
    DialogBench* benchmarkWindow() const;
    DialogDebug* debugWindow() const;
    void benchLog(const QString& text);
    void benchLogLines(const std::vector<std::wstring>& lines);
    void debugLog(const QString& text);
    void debugLogLines(const std::vector<std::wstring>& lines);
    void debugLogStd(const std::vector<std::string>& lines);
    void pointerLog(const QString& text);
    void markTime();
    void timedLogLine(const QString& label, uint64_t& elapsed);
    void timedLog(const QString& label);
    void debugStatus(int index, const QString& text);

    // --- Online services (main_window_service.cpp) ---
    // The window's service client, made with the window's hooks on first use.
    neet::KeshelNet& serviceClient();
    // Creates the network manager before the first request.
    void initNetwork();
    // Downloads for the store pages; null when nothing was sent (without a service the user is
    // told so).
    QNetworkReply* downloadBrush(int id);
    QNetworkReply* downloadTemplate(int id);
    // The sketch site's token, asked while none is held (before the sketch button's menu shows).
    void postToShare();
    // Sends the canvas (type 0) or the whole window (type 1) to the sketch site; a box side of 0
    // or below is no box. Null when nothing was sent: without a token the user is told so, and
    // a picture that cannot be made stops with a message.
    QNetworkReply* uploadToSketchService(int type, bool transparent, int boxWidth, int boxHeight);
    // The sketch menu's posting entry: the options dialog, then the upload when it was accepted
    // and a token is held; without a token the user is told so, also after Cancel.
    void postToSketchService();
    // "env/showSkrawlButton", and a service and a sketch site set: without them the button
    // would lead only to commands that cannot work.
    bool showSketchButton() const;
    void debugStatusTiming(int index, const QString& label, uint64_t ms);
    // A new "Untitled" document window whose one 32-bit layer holds the image (app/diag).
    WidgetCanvas* newCanvasWithMaterial(const neet::CImageTile<neet::CImage32, 128>& image);
    // The number the next written trace line gets.
    static int debugLineCounter();
    // Sets the number the next trace line gets (tests reach the counter's wrap with it).
    static void setDebugLineCounter(uint32_t next);
    // The number the next refresh's log line gets.
    static int refreshCounter();

    // --- Docks and settings (main_window_docks.cpp, main_window_settings.cpp) ---
    // The ten docks with their panels, in the order of DockIndex.
    void InitWidgets();
    // Sets the visibility of the ten docks.
    void showAllDocks(bool visible);
    QDockWidget* dock(int index) const;
    WidgetPanelFrame* panel(int index) const;
    WidgetColor* colorPanel() const { return colorWidget; }
    WidgetPalette* palettePanel() const { return paletteWidget; }
    WidgetNavi* naviPanel() const { return naviWidget; }
    // The navigator's controls follow the active canvas's view and its frame is repainted.
    void updateNavigator();
    // Another document window became active, or the last one closed: the navigator and the layer
    // bars follow it at once, picture included.
    void onDocumentActivated();
    // The layer properties and buttons bars show the current document's current layer.
    void updateLayerBars();
    // The watch tick's last step: the navigator picture is redrawn once the current layer rested.
    void redrawRestedNavigator(WidgetCanvas* canvas);
    WidgetReference* referencePanel() const { return referenceWidget; }
    WidgetLayer* layerPanel() const { return layerWidget; }
    WidgetBrush* brushPanel() const { return brushWidget; }
    // The sixteen palette groups from the data folder into the palette panel, and back.
    void openSettingsColorPalette();
    bool savePalettes();
    WidgetColorHistory* colorHistoryPanel() const { return colorHistoryWidget; }
    // The brush control, preview and size panels (main_window_brush_panels.cpp).
    WidgetBrushControl* brushControlPanel() const { return brushControlWidget; }
    WidgetBrushPreview* brushPreviewPanel() const { return brushPreviewWidget; }
    WidgetBrushSize* brushSizePanel() const { return brushSizeWidget; }
    // The brush-size list from "BrushSize.ini" (the built-in sizes without one), and back.
    void openSettingsBrushSize();
    bool saveBrushSizes();
    std::vector<double>& brushSizeList() { return brushSizes; }
    // The layer properties and buttons bars, made with the docks; shown in the layer dock's
    // frame until the layer panel holds them.
    WidgetLayerPanel* layerPropertiesBar() const { return layerPropertyBar; }
    WidgetLayerBottom* layerBottom() const { return layerButtonBar; }
    // After a stroke or a fill: the foreground joins the history, only while its panel shows.
    void refreshColorHistoryIfVisible();
    // Writes "ColorHistory.ini" from the panel; false when it could not be written.
    bool saveColorHistory();
    // Reads "grad.xml"; a file that does not read is kept aside under another name, and a list
    // left empty gets the built-in gradients.
    void openGradients();
    // openGradients unless the list was read already.
    void readGradientsOnce() {
        if (!gradientsRead) openGradients();
    }
    // The start-up work the first frame does without (the brush preview's stroke, the gradient
    // list) runs once the window has painted; this runs it at once. Later calls do nothing.
    void finishStartup();
    bool startupFinished() const { return !startupHeld; }
    // Writes "grad.xml"; false when it could not be written, or when a damaged list could not be
    // kept aside (the file then stays for the user).
    bool saveGradients();
    // The Colour menu's checks and enables.
    void updateColorMenu();
    WindowStateManager* windowStateManager() const { return docking.stateManager; }
    // Once the restored layout has settled: the visibility keys, then the closed panels hidden.
    void applyVisibleSettings();
    // Clears the hold flags, then hides the dock of every closed panel.
    void applyClosedPanels();
    // The main settings and the files written with them at the exit.
    void saveAll();
    const MainWindowPrefs& prefs() const { return preferences; }
    MainWindowPrefs& prefs() { return preferences; }
    // The tablet interface chosen, -1 until the user chose one.
    int tabletApiChoice() const { return tabletApi; }
    // Goes to the settings file at once: a crash before the exit would otherwise bring the
    // first-start question back.
    void setTabletApiChoice(int value);
    void updateWindowMenu();
    // --- View and Window menus (main_window_view.cpp) ---
    void updateViewMenu();
    // After a colour-management switch: colour, navigator and canvas panels, and the title.
    void refreshAfterColorProfileChange();
    // The style named by the action's data: "Default" the platform's, any name holding "dark"
    // the dark theme. onInit is set when the stored style applies at start.
    void setWindowStyle(QAction* action, bool onInit);
    // The entry of Window > Style carrying the name; null for an unknown name.
    QAction* styleAction(const QString& name) const;
    QString windowStyleName() const;
    bool docksAreHidden() const { return docksHidden; }
    void updateAnimeMenu();
    void updateHelpMenu();
    // --- Settings backup (main_window_settings_io.cpp) ---
    // Copies the settings files and folders from source into target; importing reloads each
    // part into the running window right after its copy, exporting writes the version file.
    // Failures are silent: an item that cannot be copied keeps the target's own.
    void copySettingsFolder(const QString& target, const QString& source, bool importing);
    // The data folder's "_backup_settings/", where the dated backups lie.
    QString settingsBackupPath() const;
    // Names the export's folder; unset, the local time now.
    void setSettingsClock(std::function<QDateTime()> clock);
    // Help > Export Settings: asks, writes every settings file, copies them into the dated
    // backup folder and offers to open it.
    void exportSettings();
    // Help > Import Settings: the backup chosen in the dialog, after the question, copied into
    // the data folder and put in force.
    void importSettings();
    // The brush lists, groups and sizes read again from the data folder into their panels.
    void reloadBrushLists();

    // Menu-state updaters run after key presses; each menu's own refresh slot does the work.
    void updateMenuStates();
    // The Edit menu's and the undo bar's undo and redo follow the active canvas's history.
    void updateUndoRedoEnables();
    void updateToolbarEnables();
    // The snap-setting button is enabled while a canvas is open and its ruler has a reference.
    void updateSnapButton();
    // Checks the snap button of the engine's ruler kind.
    void applySnapButton();

    // The menus' texts from the text tables; run at start only for a language other than English.
    void InitMenuTexts();
    // How long InitMenuTexts took, in milliseconds; 0 when it did not run.
    int64_t translateMenuMilliseconds() const { return translateMenuMs; }

    // --- Tool bars (main_window_toolbar.cpp) ---
    static constexpr int kSnapActionCount = 11;
    // The tool actions in tool-index order, the main tool bar, the undo bar and the snap buttons.
    void InitAction();
    void InitToolbar();
    void fillMainToolBar();
    QAction* toolAction(int index) const;
    int currentToolIndex() const;
    // The tools-and-messages text of the id in the interface language; empty for an unknown id.
    QString uiTextToolWrap(int id) const;
    // The pen's eraser end touches (true) or leaves: the eraser while it touches, then back.
    void onPenTail(bool down);
    // Every tool bar of the window with its icon size now.
    QHash<QToolBar*, QSize> collectToolBarIconSizes() const;
    // With "main/adjustIconSize" on, a window below 800 pixels shows every bar's icons at three
    // quarters of their size at creation (18 pixels at least).
    void setSmallIcon(bool small);
    void setAdjustIconSize(bool on) { adjustIconSize = on; }
    bool adjustIconSizeOn() const { return adjustIconSize; }

    // --- Option bars (main_window_bars.cpp) ---
    const OptionBarWidgets& optionBars() const { return bars; }
    // Copies every bar control into the tool options, then sets the enables that follow them.
    void readOptionBars();
    void hideOptionBars();
    // The common step of the tool slots: the active canvas commits what is pending and repaints
    // (all of it when the selection-drawing mode changes, a ruler shows, forceFull is set or the
    // operation tool is left), then the undo enables and every option bar hidden.
    void switchTool(bool drawingSelection, int previousIndex, bool forceFull);
    // Whole-canvas repaints the switch step made since the window was built.
    int fullToolRepaintCount() const { return fullToolRepaints; }
    // "env/huion": the pen's tail end leaves the tool alone.
    void setHuion(bool on) { huion = on; }
    // The "tool/" keys of Config.ini onto the bars' controls and back; out-of-range values come
    // in range, an index outside a box keeps the box's choice.
    void readToolBarSettings(QSettings& settings);
    void writeToolBarSettings(QSettings& settings);
    // Pixels of one press of a move button: 1 unless an amount is asked for, then 1..10000.
    int moveStep() const;
    int comicFrameWidth() const { return bars.frameWidth; }
    void setCurrentGradientIndex(int index);
    int currentGradientIndex() const { return currentGradient; }
    // The gradient list of the tool's Custom mode, the built-in gradients to start with; read
    // from its file on first use.
    std::vector<neet::CGradient>& gradients() {
        readGradientsOnce();
        return gradientList;
    }
    // The selected entry, or the default gradient when the index lies outside the list.
    neet::CGradient currentGradientCopy();

    // --- Key bindings (main_window_shortcuts.cpp) ---
    // Empties the key of every action paired with a command id.
    void clearShortcuts();
    // The command table's key texts onto the paired actions; unbound commands are skipped, so
    // callers clear first.
    void applyShortcuts();
    // The shortcut file's bindings into the command table (a missing or unreadable file keeps the
    // bindings in force), then onto the actions.
    void reloadShortcuts();
    // Sets the keys unless they are empty.
    void setActionShortcut(QAction* action, const QKeySequence& keys);
    // The pairing of command ids and actions, in applying order.
    static int shortcutPairCount();
    static QString shortcutPairId(int index);
    QAction* shortcutPairAction(int index) const;

    // The tool actions, each checkable, in one exclusive group; toolAction gives them by index.
    QActionGroup* toolActionGroup = nullptr;
    QAction* toolActionBrush = nullptr;
    QAction* toolActionDot = nullptr;
    QAction* toolActionLiquify = nullptr;
    QAction* toolActionEraser = nullptr;
    QAction* toolActionMove = nullptr;
    QAction* toolActionBucket = nullptr;
    QAction* toolActionGradient = nullptr;
    QAction* toolActionFill = nullptr;
    QAction* toolActionFillLasso = nullptr;
    QAction* toolActionSelect = nullptr;
    QAction* toolActionLasso = nullptr;
    QAction* toolActionMagicWand = nullptr;
    QAction* toolActionSelectPen = nullptr;
    QAction* toolActionSelectEraser = nullptr;
    QAction* toolActionText = nullptr;
    QAction* toolActionOperation = nullptr;
    QAction* toolActionDivide = nullptr;
    QAction* toolActionEyedropper = nullptr;
    QAction* toolActionHand = nullptr;

    // Settings of the data folder the window reads and writes.
    bool saveMdpFast() const { return saveMdpFastOn; }
    int languageIndex() const { return languageIdx; }
    int languageId() const { return languageIdChosen; }
    bool languageTranslate() const { return languageTranslateOn; }
    const QString& dataFolderPath() const { return dataFolder; }
    // The brush-script folder, ending in a slash.
    const QString& brushScriptFolderPath() const { return brushScriptFolder; }
    const QString& abortMarkerPath() const { return abortPath; }
    const QString& configPath() const { return configFile; }
    const QString& languagePath() const { return languageFile; }
    const QString& shortcutPath() const { return shortcutFile; }

    // Timer state, readable for the window's own checks.
    bool timersStarted() const { return !firstShow; }
    int timerStartCount() const { return timerStarts; }
    uint64_t idleInterval() const { return idleRenderInterval; }
    int idleTimer() const { return idleTimerId; }
    int cursorTimer() const { return cursorTimerId; }
    int canvasWatchTimer() const { return canvasWatchTimerId; }
    // 0 once the one-shot step has run.
    int startupTimer() const { return startupTimerId; }
    // The files named on the command line, opened by the one-shot start-up step in order.
    void setCommandLineFiles(const QStringList& paths);
    // The auto-save driver of the 100 ms tick (app/autosave/auto_save_state.h).
    AutoSaveState& autoSave() const { return *autoSaveDriver; }
    // The option bars' symmetry-ruler choices: 18 for the brushes, 13 for the shape tools.
    const std::vector<neet::TSymmetry>& brushSymmetryList() const { return brushSymmetryPresets; }
    const std::vector<neet::TSymmetry>& shapeSymmetryList() const { return shapeSymmetryPresets; }
    // How many times the close sequence wrote the settings (0 or 1 per process).
    int settingsWriteCount() const { return settingsWrites; }
    // The rows the form's one-call actions run through: their calls, guards and enable rules.
    const CommandRows& commands() const { return commandRows; }
    // How many times refreshPanels ran its unconditional updates.
    int unconditionalRefreshCount() const { return unconditionalRefreshes; }

public slots:
    bool isMenuForbidden();
    bool isWheelForbidden();
    void endFloating(bool endLiquify);
    void endFloating();
    // endFloating for a command that writes a file; false while a gesture still holds a
    // transform box, whose layers' pixels are then set aside and would be written missing.
    bool endFloatingForWrite();
    void heapSecure();

    // Recent-file and recent-folder entries of the File menu, newest first.
    void onFileMRU0();
    void onFileMRU1();
    void onFileMRU2();
    void onFileMRU3();
    void onFileMRU4();
    void onFileMRU5();
    void onFileMRU6();
    void onFileMRU7();
    void onFileMRUFolder0();
    void onFileMRUFolder1();
    void onFileMRUFolder2();
    void onFileMRUFolder3();
    void onFileMRUFolder4();
    void onFileMRUFolder5();
    void onFileMRUFolder6();
    void onFileMRUFolder7();

    // Command slots wired to the form's actions; the actions that run one call go through the
    // command rows instead (commands()).
public slots:
    // BEGIN FORM SLOTS
    // File menu.
    void onFileNew();
    void onFileNewTemplate();
    void onFileNewClip();
    void onFileOpenAsLayer();
    void onFileAutoBackup();
    void onFileLapseAlways();
    void onFileRasterize();
    void onFileShortcut();
    // Edit menu.
    void onEditUndo();
    void onEditRedo();
    void onEditCut();
    void onEditCopy();
    void onEditCopyMerged();
    void onEditPaste();
    void onEditTrimming();
    void onEditResolution();
    void onEditResize();
    void onEditExpansion();
    void onEditRotateLeft();
    void onEditRotateRight();
    void onEditMirror();
    // Select menu.
    void onSelectDeselect();
    void onSelectGauss();
    void onSelectRectize();
    void onSelectFore();
    void onSelectHighlight();
    void onSelectBorder();
    // Snap menu.
    void onSnapOff();
    void onSnapFour();
    void onSnapRadial();
    void onSnapCircle();
    void onSnapCurve();
    void onSnap3D();
    void onSnapGrid();
    void onSnapGuide();
    void onSnapSave();
    void onSnapEdit();
    void onSnapParaShortcut();
    void onSnapParaButton();
    void onSnapXY();
    void onSnapSettingButton();
    // Color menu.
    void onColorTrans();
    void onColorSwap();
    void onColorInitialize();
    void onColorBar();
    void onColorWheel();
    void onColorClearPalette();
    void onColorImportPalette();
    void onColorExportPalette();
    void onColorPaletteGroup();
    void onColorImportACO();
    void onColorExportACO();
    void onColorLargePalette();
    void onColorLockPalette();
    void onColorGradEdit();
    // Brush menu.
    void onBrushStore();
    void onBrushPrevSize();
    void onBrushNextSize();
    void onBrushAdd();
    void onBrushAddMaterial();
    void onBrushAddScript();
    void onBrushAddGroup();
    void onBrushDuplicate();
    void onBrushRemove();
    void onBrushImport();
    void onBrushInitBase();
    void onBrushListSimple();
    // The brush list follows the tool: the eraser list for the eraser, else the brushes; then
    // the shown entry is activated.
    void syncBrushListToTool();
    // Tool menu: the same slots as the tool bar's buttons. Each checks its tool button.
    void setBrushTool();
    void setDotTool();
    void setLiquifyTool();
    void setEraserTool();
    void setMoveTool();
    void setBucketTool();
    void setGradTool();
    void setFillTool();
    void setFillLassoTool();
    void setSelectTool();
    void setLassoTool();
    void setWandTool();
    void setSelectPenTool();
    void setSelectEraserTool();
    void setTextTool();
    void setOpTool();
    void setDivTool();
    void setSpoitTool();
    void setHandTool();
    // Layer menu.
    void onLayerAddMask();
    void onLayerAddStencil();
    void onLayerDuplicate();
    void onLayerMerge();
    void onLayerMergeAll();
    void onLayerMergeFolder();
    void onLayerCombineInFolder();
    void onLayerRemove();
    void onLayerVisible();
    void onLayerProtectAlpha();
    void onLayerClipping();
    void onLayerLock();
    void onLayerDraft();
    void onLayerPropDialog();
    void onLayerConvert32();
    void onLayerConvert8();
    void onLayerConvert1();
    void onLayerFill();
    void onLayerClear();
    void onLayerClearThrough();
    void onLayerMoveOfs();
    void onLayerMaterialDivide();
    void onLayerAlign();
    void onLayerRotateV();
    void onLayerRotateH();
    void onLayerRotateDegree();
    void onLayerMaterialAddKoma();
    // The properties button of a selected material's toolbar on the canvas.
    void onMaterialButton();
    void onLayerMaterialRasterize();
    // Kept for the hidden Layer entries that nothing connects.
    void onLayerAddPen();
    void onLayerAdd3D();
    void onLayerAddAdjust();
    void onLayerAddLM();
    void onLayerRemoveLM();
    void onLayerApplyLM();
    void onLayerEnableLM();
    // View menu.
    void onViewZoomIn();
    void onViewZoomOut();
    void onViewZoomAdjust();
    void onViewZoom100();
    void onViewZoom200();
    void onViewFlip();
    void onViewFlipInit();
    void onViewRight();
    void onViewLeft();
    void onViewActiveLayer();
    void onViewCMS();
    void onViewCMSProof();
    void onViewGrid();
    void onViewPixelGrid();
    void onViewRuler();
    void onViewGuides();
    void onViewGuidesClear();
    void onViewBrushSize();
    void onViewHideBrushCursor();
    void onViewComicShow();
    void onViewComicSettings();
    void onViewTrans();
    void onViewCheckerDark();
    void onViewBG();
    // Animation menu.
    void onAnimeTimeline();
    void onAnimeTimelineSettings();
    void onAnimeSettings();
    void onAnimePlay();
    // Window menu.
    void onWindowNewView();
    void onWindowInitialize();
    void onWindowShowHide();
    void onWindowStatus();
    void onWindowStyle(QAction* action);
    // Help menu.
    void onHelpOfficial();
    void onHelpStaff();
    void onHelpDebugDialog();
    void onHelpBenchDialog();
    void onHelpRestoreBrushBV();
    void onHelpRestoreGrads();
    void onHelpParentLayer();
    void onHelpDebugUpdateRegion();
    void onHelpDebugShowStroke();
    void onHelpDebugShowFragment();
    void onHelpDebugLayer();
    void onHelpDebugLayerBound();
    void onHelpDebugLayerTile();
    void onHelpDebugCopyTile();
    void onHelpDebugLayerTileEditCount();
    void onHelpDebugChannel16();
    void onHelpUseBvConfig();
    void onHelpMT();
    void onHelpPinWorkers();
    void onHelpEventThread();
    void onHelpBrushDirty();
    void onHelpStrokeLog();
    void onHelpFastMDP();
    // Each top-level menu sets the states of its entries just before it shows; the File menu also
    // shows the recent entries.
    void onFileMenu();
    void onEditMenu();
    void onLayerMenu();
    void onFilterMenu();
    void onSelectMenu();
    void onSnapMenu();
    void onColorMenu();
    void onBrushMenu();
    void onToolMenu();
    void onViewMenu();
    void onAnimeMenu();
    void onWindowMenu();
    void onHelpMenu();
    // Every top-level menu but Animation reports its hiding here; nothing needs it yet.
    void onMenuHide();
    // END FORM SLOTS

    // The option bars' controls (main_window_bars.cpp).
public slots:
    void onBrushShape(bool on);
    void onDotShape(bool on);
    void onBrushTypeIndex(int index);
    void onDotTypeIndex(int index);
    void onBrushSymmetry(bool on);
    void onDotSymmetry(bool on);
    void onBrushSymmetryIndex(int index);
    void onDotSymmetryIndex(int index);
    void onShapeSymmetry(bool on);
    void onShapeSymmetryIndex(int index);
    void onBrushSymmetryCenter(bool);
    void onDotSymmetryCenter(bool);
    void onShapeSymmetryCenter(bool);
    void updateBrushPreview();
    void onBarDotPxChange(int index);
    void onBarDotAlphaChange(int value);
    void onBarDotAAChange(bool on);
    void onBarFillAlphaChange(int value);
    void onBarFillLassoAlphaChange(int value);
    void onBarBucketToleranceChange(int value);
    void onBarWandToleranceChange(int value);
    void onBarFillLassoToleranceChange(int value);
    void onBarLiquifyValueChange(int value);
    void onBarLiquifyValueReleased();
    void onBucketLeakChanged(bool on);
    void onWandLeakChanged(bool on);
    void onFillLassoLeakChanged(bool on);
    void onFillLassoClosed(bool on);
    void onGradFill(int index);
    void updateGradPreview(int index);
    void updateGradPreview();
    void onBarMoveEach(bool on);
    void onBarMoveDetermin();
    void onBarMoveLeft(bool);
    void onBarMoveUp(bool);
    void onBarMoveDown(bool);
    void onBarMoveRight(bool);
    void onBarMoveAmount(bool on);
    void onSelectTransformTransform();
    void onSelectTransformFree();
    void onSelectTransformMesh();
    void onSelectNew();
    void onSelectAdd();
    void onSelectSub();
    void onSelectAnd();
    void onLiquify0();
    void onLiquify1();
    void onLiquify2();
    void onLiquify3();
    void onLiquify4();
    void onLiquifyDone(bool);
    void onPathOp0(bool);
    void onPathOp1(bool);
    void onDivideAddButton();
    void onDivideDivButton();

public:
    // Filter > Color Balance and Layer > Add > Color Layer, as their rows run them.
    void onFilterColorBalance();
    void onLayerAddARGB();
    // Select > All and the selections from the current layer, as their rows run them.
    void onSelectAll();
    void onSelectFromLayerOpacity();
    void onSelectFromLayerBrightness();
    // Animation > Animation Mode and the frame steps, as their rows run them.
    void onAnimeMode();
    void onAnimeUpper();
    void onAnimeLower();
    // A few rows run by name from outside the menus, guards included, as their entries run them.
    void onFilterGauss();
    void onFilterGradMap();
    void onFilterLast();
    void onFilterMonoRGB();
    void onFilterMonoY();
    void onSelectExpand();
    void onSelectContract();
    void onSelectInverse();
    void onLayerAdd1();
    void onLayerAddDensity();
    void onLayerAddFolder();
    void onLayerAlign4();
    // Opens the recent entry at the position (0 the newest); beyond the list it does nothing.
    void onFileMRU(int index);
    void onFileMRUFolder(int index);
    // Help > Language: a new choice is stored and the window closes; it applies at the next start.
    void onHelpLangIndex(int index);
    // The snap kind of the button number (1 off .. 10 guide), as its button's slot but without
    // the setting button's update.
    void onSnap(int button);
    // Recalls the document's named ruler of the index and moves it to the front of its list.
    void loadSnap(int index);
    // Strokes the curve ruler with the current brush onto the current layer as one step; mode 1
    // fades the stroke in and out, mode 0 keeps the full pressure.
    void drawSnapGuides(int mode);
    // Switches to the tool of the index and checks its button; refused while a stroke runs.
    // Liquify (3) is reached only through its own slot.
    void setTool(int index);

    // --- Document windows (main_window_documents.cpp) ---
    // The canvas of the document area's current sub-window; null without one.
    WidgetCanvas* currentCanvas() const;
    // Every canvas of the area in creation order.
    std::vector<WidgetCanvas*> canvasList() const;
    QMdiArea* documentArea() const;
    // A new maximised sub-window holding the canvas, its document titled `title`.
    void addCanvasWindow(WidgetCanvas* canvas, const QString& title);
    void refreshAllTitles();
    // The canvas whose document was opened from or saved to the path; null when none.
    WidgetCanvas* findCanvasWindow(const QString& path) const;
    QString canvasTitle(WidgetCanvas* canvas) const;
    void updateCanvasTitle(WidgetCanvas* canvas);
    QString statusLine(WidgetCanvas* canvas) const;
    // The canvas hint texts the state calls for, joined, in the interface language.
    QString toolHintText(neet::TToolHintState state) const;
    void updateStatusText(WidgetCanvas* canvas);
    void removeAutoSave(WidgetCanvas* canvas);
    // Folders of the file dialogs: the stored one, else the desktop; a setter stores at once.
    QString openFolder() const;
    QString openLayerFolder() const;
    QString saveFolder() const;
    QString lapseFolder() const { return timelapseFolder; }
    QString bsEditorFolder() const;
    void setOpenFolder(const QString& folder);
    void setOpenLayerFolder(const QString& folder);
    void setSaveFolder(const QString& folder);
    void setBsEditorFolder(const QString& folder);

    // --- Opening files (main_window_open.cpp, main_window_file.cpp) ---
    // A new document window from the file, its format found by the file's bytes; null, after a
    // message, when nothing was opened. remember stores the folder and the recent file;
    // asUntitled drops the file's name from the document.
    WidgetCanvas* openFileInNewCanvas(const QString& path, bool remember, bool asUntitled);
    // Why openDocumentFile opened nothing.
    enum class EOpenFailure {
        kNone,
        kReported,    // the reader showed its own message
        kCancelled,   // the user chose not to open it
        kUnreadable,  // no codec reads this kind of file
        kEmpty,       // the file holds no bytes
        kDamaged,     // a codec knows the kind, but the bytes are damaged or cut short
        kTooLarge,    // the document would not fit the canvas or memory
    };
    // The one road from a file to a new document window titled `title`, for every way of
    // opening: the codec is the one the file's first bytes name. MDP goes to the canvas's own
    // reader; a picture's frames become the document. quiet holds back the messages of an MDP
    // file that does not open. Null when nothing opened, with why in *failure (may be null).
    WidgetCanvas* openDocumentFile(const QString& path, const QString& title, bool quiet,
                                   EOpenFailure* failure);
    // Tests: the codecs the open reads pictures with; null is the program's own table.
    void setPictureCodecs(const neet::CCodecRegistry* codecs) { pictureCodecs = codecs; }
    QString openFileDialogMain(const QString& folder);
    QString askOpenFile();
    void openRecentFolder(const QString& folder);
    void updateFileMenu();
    // --- Conversions of animated PNG files (main_window_convert.cpp) ---
    // The options dialog, then the target file, then the conversion; nothing for a file that is
    // no animated PNG.
    void runConvertToGifDialog(const QString& path);
    void runConvertToMp4Dialog(const QString& path);
    // --- Edit and Select commands (main_window_edit.cpp) ---
    void updateEditMenu();
    void updateSelectMenu();
    // --- Snap and Tool menu states (main_window_menu_state.cpp) ---
    void updateSnapMenu();
    void updateToolMenu();
    // --- Layer commands (main_window_layer.cpp) ---
    // A layer of the add kind (neet::TAddLayerKind) above the active one, or below it; nothing at
    // the layer limit, with queued input, under a stroke or without a canvas.
    void runLayerCommand(int kind, bool below);
    // The layer mask added (0), removed (1), applied (2) or switched (3), with the same guards.
    void runLayerMenuCommand(int kind);
    // The add kind of a new folder: "normal" blend when the settings ask for it.
    int folderLayerKind() const;
    // After a command that changed the layer list: the panels, the whole view and the title.
    void refreshAfterLayerCommand();
    void updateLayerMenu();
    // --- Filter commands (main_window_filter.cpp) ---
    // The launcher of a filter id's dialog; null removes it. An entry without its command stays
    // disabled.
    void setFilterLauncher(int id, std::function<void(WidgetCanvas&)> launcher);
    // Cloud (kind 0) and Sand (kind 1): the pattern applied to the canvas as one step.
    using TGeneratorFilter =
        std::function<neet::TFilterResult(neet::KeshelCanvas&, int, neet::TProgressFunc)>;
    void setGeneratorFilter(TGeneratorFilter generator);
    // Whether the entry of the id has something to run (a dialog, or its direct command).
    bool hasFilterCommand(int id) const;
    // The id's enable test on the active canvas; false for 0, no canvas and ids outside 1..24.
    bool isFilterEnabled(int id) const;
    int lastFilterId() const { return lastFilter; }
    void updateFilterMenu();
    // Makes the two layer bars, wires them to the layer commands and puts them in the layer
    // dock's frame while that frame is empty.
    void InitLayerBars();
    // The brush dock: its hooks into the window, the first activation, the lists of a start
    // (the default sets while no list file is read) and the hooks let go at exit.
    void InitBrushPanel();
    // Brushes can be added to the shown list: not while it shows search results.
    bool brushListAcceptsAdds() const;
    // A bitmap brush of the active document (main_window_brush_library.cpp): kind 0 its merged
    // picture, 1 its layers as materials. A side past 1024 pixels is refused with a message.
    // No history step; false when nothing was added.
    bool addBrushFromCanvas(int kind);
    void activateBrushList();
    void openBrushLists();
    void releaseBrushList();
    // Both full lists into their files, through their temporaries; false when either was not
    // replaced.
    bool saveBrushLists();
    // The BRUSH… rows of refreshPanels that reach the brush list.
    void refreshBrushPanels(unsigned flags);
    // Aligns the selected layers' content to anchor 0..8 of the canvas (rows top to bottom).
    void onLayerAlign(int align);
    // Select all (0), deselect (1) or inverse (2); any other type only refreshes.
    void onSelect(int type);
    // "Select Pixels" from the current layer's opacity (0) or brightness (1); its mask when the
    // mask is the edit target.
    void onSelectFromLayer(int type);
    // --- Layer dialogs (main_window_layer_dialogs.cpp) ---
    // The properties dialog of layer index of the active canvas's document (vector and text
    // layers, and an index that names no layer, open nothing), then the canvas and panels redrawn.
    void openLayerEditor(int index);
    // The layer list's right-button menu over the active canvas, made on first use; its import
    // and convert entries run the File and Layer menu commands.
    WidgetLayerContextMenu* layerContextMenu();
    // The id dialog for layer index (-1 the current layer): the typed id and parent id as one
    // property step; an id in use or a parent that would hold its own folder is refused with a
    // message and changes nothing.
    void editLayerId(int index);
    // --- Layer commands of dialogs still to come (main_window_layer_values.cpp) ---
    // Each is the body of its menu entry as a function of the dialog's values, with the entry's
    // guards: one history step, the panels refreshed.
    // The selected layers aligned; nothing when no layer moves.
    void alignLayers(const TAlignValues& values);
    // The current layer turned by degrees (positive: clockwise on screen); 0 and angles that are
    // not finite do nothing.
    void rotateLayerByDegrees(double degrees);

    // --- The transform commands and strips (main_window_transform.cpp) ---
    // Select > Transform (0), Mesh Transform (1) and Free Transform (2): a running transform is
    // committed, otherwise one of the kind starts when the active canvas can start one.
    void toggleTransform(int kind);
    // Starts the kind on the active canvas and shows its strip, filled with the remembered
    // choices. False when nothing started.
    bool beginTransform(int kind);
    // OK: the running transform applied when it changed anything (true), else ended unapplied.
    bool commitTransform();
    // Cancel: the running transform of the active canvas ends unapplied.
    void cancelActiveTransform();
    // Both strips hidden; the free strip's angle label follows the transform.
    void hideTransformPanels();
    void updateTransformInfo();
    // Panel materials on the page where KomaPanelRects puts them; then the divide tool. The line
    // width is kept for the dialog's next run. False when no material was added.
    bool addPanelMaterials(const TKomaValues& values);
    // The selected panel frame's line width and colour through its dialog; one step on OK.
    void editMaterialProperty();
    // The canvas's material toolbar reaches onMaterialButton through this.
    void installMaterialButton(WidgetCanvas& canvas);
    // The strips' hooks onto the active canvas's transform.
    void installTransformStrips();
    // The timer's poll of the active document window (tests run it without waiting).
    void onCanvasWatchTick();
    int lastKomaLineWidth() const { return komaLineWidth; }
    // --- File > Rasterize (main_window_rasterize.cpp) ---
    // A new untitled document window from the active document flattened by the choices; null,
    // after a message and with no window added, when the render or the new document fails.
    WidgetCanvas* rasterizeDocument(const WidgetRasterOption& choices);

    // The recent-list actions go to the application state and their slots.
    void connectRecentActions();
    // Every form action to its slot; lives with the wiring table under app/form/.
    void connectActions();
    // The two About entries' menu roles and the fixed Tab key; then the shortcuts.
    void setupMenuRoles();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The application's key events within this window reach the active canvas, whichever widget
    // has the focus, so held keys form the canvas's chords.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The command rows of each menu, registered before the form's actions are connected; the
    // guards run through the window's own commit and refusal steps.
    void addCommandRows();
    void addFilterCommands();
    void addWindowCommands();
    void addSnapCommands();
    void addHelpCommands();
    void addLayerCommands();
    void addFileCommands();
    void addSelectCommands();
    void addSelectSizeCommands();
    void addTransformCommands();
    void addAnimeCommands();
    void addViewCommands();
    void addBrushCommands();
    void addColorCommands();
    void addLapseCommands();
    void addMaterialCommands();
    void addOpenCommands();
    // Whether the active document has a selection.
    bool hasActiveSelection();
    // The Filter menu's command frame: the last filter remembered, the guards, then the
    // launcher or the direct command.
    WidgetCanvas* filterGuards();
    void runFilterCommand(int id);
    void runNegaPosiFilter(WidgetCanvas& canvas);
    void runGeneratorFilter(int kind);
    void reportFilterResult(neet::TFilterResult result);
    // The active 8-bit layer to a mask (0) or stencil (1) layer, or back.
    void convertLayerMasking(int type);
    // The T, F and E guards, then the active canvas or null.
    WidgetCanvas* pixelGuards();
    // Hands one key event to the active canvas once, however many widgets it passes.
    void forwardCanvasKey(QKeyEvent* event);
    // For a key the receiving paired action shares: runs the action whose command comes first
    // in the command table among the enabled actions holding the key; false when none does.
    bool runSharedShortcut(const QAction* receiver, const QKeySequence& keys);
    QToolButton* makeUndoButton(const char* name, const char* icon, int textId);
    // An option bar that starts with the label and the snap buttons.
    QToolBar* makeSnapBar(const char* name, QLabel* label);
    // The undo buttons, the snap buttons and then the option bars' controls to their slots.
    void connectBarSignals();
    void connectOptionBarSignals();
    // The sixteen option bars, in order, after the snap buttons.
    void InitOptionBars();
    void layoutBrushBar();
    void layoutDotBar();
    void layoutFillLassoBar();
    void updateBrushBarVisibility();
    void updateDotBarVisibility();
    void updateFillLassoBarVisibility();
    // The tool slots' body: any index of the tool table, Liquify included.
    void switchToTool(int index);
    void checkCurrentToolButton();
    // The bar of the tool index shown, with the enables that tool asks for.
    void showToolBar(int index);
    // The shape-dependent enables of the brush, fill and select bars.
    void updateShapeEnables();
    void updateFillLassoEnables();
    // The move bar's arrows: one step of its own with "Determine by Each Drag", else added to the
    // pending move.
    void moveByBarButtons(int dx, int dy);
    void setSelectMode(int mode);
    void setLiquifyMode(int mode);
    // The ruler kind chosen, its buttons and menu entries checked and its setting mode entered
    // when it lacks points; false when refused.
    bool chooseSnapKind(int kind);
    void checkSnapMenu();
    // The view's centre becomes the parallel ruler's origin.
    void storeParallelOrigin(WidgetCanvas* canvas);
    // The two windows are the main window's children and go with it.
    void forgetDiagnosticWindows();
    void runStartupSteps();
    void computePaths();
    void openStartupMarker();
    void makeFolders();
    void chooseLanguage();
    void openSettings();
    void writeSettings();
    void openSettingsColorHistory();

    // Settings and folders of the auto-save driver (main_window_autosave.cpp).
    void initAutoSave();
    void onCursorTick();
    void onIdleTick();
    // A pending option edit of the brush control panel, unless a stroke is running.
    void commitBrushControl();
    void addPresetBrush();
    void onStartupSteps();

    // The canvases reach the window through hosts installed for the window's lifetime.
    void installDocumentHosts();
    void removeDocumentHosts();
    // A document window from a read picture: one layer, or one per frame of an animation after
    // the loading choice. Memory is checked before the document is made.
    WidgetCanvas* openPicture(const QString& path, const QString& title,
                              neet::TDecodedPicture& picture, const neet::TCodec& codec,
                              EOpenFailure* failure, bool loadChosen = false);
    // New document windows titled "Untitled" from the own clipboard's document or the system
    // clipboard's image (at the settings' copy resolution); null, nothing added, without one.
    WidgetCanvas* newCanvasFromClipboardDocument();
    WidgetCanvas* newCanvasFromClipboardImage();
    // A new window with the file read through the format's document reader; null after its one
    // message when the file gives no document. quiet holds that message back (what the reader
    // says of damaged layers still shows).
    WidgetCanvas* openDocumentAs(const neet::TDocumentFormat& format, const QString& path,
                                 const QString& title, bool quiet);
    // "Failed to open" with the path, and the reason below it when there is one.
    void warnFailedToOpen(const QString& path, const QString& reason = QString());
    // Why a conversion of an animated PNG made no file; nothing for a source that is no animation.
    void reportConversion(const neet::TConvertResult& result, const QString& source,
                          const QString& target);
    QString folderSetting(const char* key) const;
    void setFolderSetting(const char* key, const QString& folder);

    MainWindowForm* ui = nullptr;
    WidgetCentral* centralArea = nullptr;
    std::unique_ptr<QSettings> configSettings;
    std::unique_ptr<QSettings> languageSettings;
    MainWindowDocks docking;
    MainWindowPrefs preferences;
    // The window's first layout request records the initial layout, once per process.
    void onFirstLayout();
    void readSettingGroups();
    void writeSettingGroups();
    void toggleDock(int index);
    // Window > Style and "main/style" of Config.ini.
    void InitStyleMenu();
    void readStyleSetting(const QSettings& settings);
    void writeStyleSetting(QSettings& settings) const;
    void setRulerUnit(int unit);
    // "env/initAA": the brush, fill, select and select-pen anti-aliasing on at every start.
    void applyInitialAntiAliasing();

    // Settings of Config.ini and Language.ini.
    // The panel-material dialog's line width, kept for the program's run.
    int komaLineWidth = 10;
    int languageIdx = 0;
    int languageIdChosen = 0;
    bool languageTranslateOn = true;
    bool saveMdpFastOn = true;
    int tabletApi = -1;
    int lastFilter = 0;
    CommandRows commandRows;
    std::map<int, std::function<void(WidgetCanvas&)>> filterLaunchers;
    TGeneratorFilter generatorFilter;

    // The data folder (ends in "/") and the files and folders in it.
    QString dataFolder;
    QString configFile, brushFile, brushGroupFile, eraserFile, eraserGroupFile, brushSizeFile;
    QString brushListFile, eraserListFile, brushListTmpFile, eraserListTmpFile, initializeFile;
    QString languageFile, colorHistoryFile, newHistoryFile, shortcutFile, gradientFile;
    QString abortPath, startupLogFile;
    QString brushBitmapFolder, brushPathFolder, brushScriptFolder, brushTextureFolder;
    QString newTemplateFolder, timelapseFolder, debugFolder, refFolder, backupSettingsFolder;
    std::function<QDateTime()> settingsClock;

    // Start-up and timers.
    bool startupLogOpen = false;
    bool penPointerActive = false;
    // The key event the active canvas was handed last, to know it again on its way up.
    const QEvent* lastCanvasKey = nullptr;
    int lastCanvasKeyType = 0;
    int lastCanvasKeyCode = 0;
    bool firstShow = true;
    int timerStarts = 0;
    int cursorTimerId = 0;
    int canvasWatchTimerId = 0;
    int idleTimerId = 0;
    int edgeScrollTimerId = 0;
    int startupTimerId = 0;
    uint64_t lastIdleRender = 0;
    uint64_t idleRenderInterval = 150;
    // The canvas active at the last watch tick. The guard empties when that canvas goes, so a
    // new canvas made at the same address still counts as a change; the first tick always does.
    QPointer<WidgetCanvas> lastActiveCanvas;
    bool canvasWatched = false;
    int currentGradient = 0;
    std::vector<neet::CGradient> gradientList = neet::MakeDefaultGradientList();
    std::unique_ptr<AutoSaveState> autoSaveDriver;
    const neet::CCodecRegistry* pictureCodecs = nullptr;
    QStringList commandLineFiles;

    // Config.ini is written at the close only when it could be read at the start.
    bool configWritable = false;
    std::vector<neet::TSymmetry> brushSymmetryPresets;
    std::vector<neet::TSymmetry> shapeSymmetryPresets;

    QToolBar* mainToolBar = nullptr;
    QToolBar* undoBar = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* redoButton = nullptr;
    QLabel* snapLabels[3] = {nullptr, nullptr, nullptr};
    QAction* snapActions[kSnapActionCount] = {};
    QActionGroup* snapGroup = nullptr;
    OptionBarWidgets bars;
    int64_t translateMenuMs = 0;
    bool adjustIconSize = false;
    bool smallIconApplied = false;
    // The bars' icon sizes as built, recorded the first time the small icons apply.
    QHash<QToolBar*, QSize> recordedIconSizes;
    bool iconSizesRecorded = false;
    // Pen tail: the eraser end switched the tool away from penTailIndex.
    bool penTailActive = false;
    int penTailIndex = 0;
    bool huion = false;
    int fullToolRepaints = 0;

    bool docksHidden = false;
    WidgetColor* colorWidget = nullptr;
    WidgetPalette* paletteWidget = nullptr;
    WidgetNavi* naviWidget = nullptr;
    WidgetColorHistory* colorHistoryWidget = nullptr;
    bool gradientListWritable = true;
    bool gradientsRead = false;
    // Work held back from the first frame, and whether its run is queued.
    bool startupHeld = true;
    bool startupFinishQueued = false;
    WidgetReference* referenceWidget = nullptr;
    WidgetLayer* layerWidget = nullptr;
    WidgetBrush* brushWidget = nullptr;
    WidgetBrushControl* brushControlWidget = nullptr;
    WidgetBrushPreview* brushPreviewWidget = nullptr;
    WidgetBrushSize* brushSizeWidget = nullptr;
    std::vector<double> brushSizes;
    // The control, preview or size panel of the dock index, made and connected; null for the
    // other docks.
    WidgetPanelFrame* makeBrushPanel(int index);
    WidgetLayerPanel* layerPropertyBar = nullptr;
    WidgetLayerBottom* layerButtonBar = nullptr;
    QByteArray savedDockState;
    QMenu* styleMenu = nullptr;
    QActionGroup* styleGroup = nullptr;
    int settingsWrites = 0;
    int unconditionalRefreshes = 0;
};
