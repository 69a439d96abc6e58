#include "app/window/main_window.h"

#include <sys/sysinfo.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QThread>
#include <QTranslator>
#include <QWidget>

#include "app/autosave/auto_save_state.h"
#include "app/form/action_wiring.h"
#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/start/product.h"
#include "app/start/settings_names.h"
#include "app/start/shell_open.h"
#include "app/start/start_values.h"
#include "app/window/filter_dialogs_a.h"
#include "app/window/filter_dialogs_b.h"
#include "app/window/filter_dialogs_c.h"
#include "app/window/filter_dialogs_d.h"
#include "app/window/filter_dialogs_e.h"
#include "app/window/filter_dialogs_f.h"
#include "app/window/online_commands.h"
#include "app/window/settings_commands.h"
#include "base/io/settings_file.h"
#include "base/system/resource_folders.h"
#include "base/system/startup_log.h"
#include "brush/model/brush_images.h"
#include "brush/script/script_resources.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/mdp/mdp_variants.h"
#include "formats/psd/psd_reader.h"
#include "formats/tiff/tiff_reader.h"
#include "text/language/ui_language.h"
#include "tools/fill/bucket.h"
#include "tools/gradient/gradient_command.h"
#include "tools/shape/install_shape_tools.h"
#include "ui/central/widget_central.h"
#include "ui/hub/icon_keeping_style.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/panels/layers/widget_layer_list.h"

namespace {

MainWindow* gMainWindow = nullptr;

std::wstring toWide(const QString& text) {
    return text.toStdWString();
}

// One named start-up step: "Begin: " before it and "End: " after it in the start-up log.
class TStep {
public:
    explicit TStep(const char* name) { neet::DebugLogBegin(name); }
    ~TStep() { neet::DebugLogEnd(); }
    TStep(const TStep&) = delete;
    TStep& operator=(const TStep&) = delete;
};

void logLine(const QString& text) {
    neet::DebugLogWrite(text.toStdString());
}

void writeStartupLogHeader() {
    logLine("Startup Log: " + QDateTime::currentDateTime().toString(Qt::TextDate));
    logLine("");
    logLine(QString("Version: ") + kProductVersion);
    logLine("CPU Threads: " + QString::number(std::max(1, QThread::idealThreadCount())));
    logLine("OS: 64bit");
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        logLine("TotalPhys: " + QString::number((uint64_t(info.totalram) * unit) >> 20) + " MB");
        logLine("AvailPhys: " + QString::number((uint64_t(info.freeram) * unit) >> 20) + " MB");
    }
    logLine("");
}

// The symmetry-ruler choices of the option bars: mirrors on the three axes, rotations with two
// to six copies (plain, then mirrored) and, for the brushes, the tilings.
std::vector<neet::TSymmetry> symmetryPresets(bool withTilings) {
    std::vector<neet::TSymmetry> list;
    for (int axis = 0; axis < 3; ++axis) {
        neet::TSymmetry s;
        s.mode = neet::TSymmetry::kMirror;
        s.mirrorAxis = axis;
        list.push_back(s);
    }
    for (int n = 2; n <= 6; ++n) {
        for (bool mirrored : {false, true}) {
            neet::TSymmetry s;
            s.mode = neet::TSymmetry::kRotation;
            s.count = n;
            s.mirrored = mirrored;
            list.push_back(s);
        }
    }
    if (withTilings) {
        const struct {
            int cells;
            bool half;
        } tilings[] = {{2, false}, {3, false}, {4, false}, {2, true}, {4, true}};
        for (const auto& t : tilings) {
            neet::TSymmetry s;
            s.mode = neet::TSymmetry::kTiling;
            s.columns = t.cells;
            s.rows = t.cells;
            s.halfOffset = t.half;
            list.push_back(s);
        }
    }
    return list;
}

}  // namespace

MainWindow* MainWindow::instance() {
    return gMainWindow;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new MainWindowForm) {
    gMainWindow = this;
    IconKeepingStyle::install();
    ui->setupUi(this);
    setContextMenuPolicy(Qt::NoContextMenu);
    setProductNames();
    computePaths();
    openStartupMarker();
    makeFolders();

    neet::SetBrushImageFolder(toWide(brushBitmapFolder));
    neet::SetScriptFolder(toWide(brushScriptFolder));
    neet::SetBrushFolder5(toWide(brushTextureFolder));

    runStartupSteps();
    initAutoSave();
    installDocumentHosts();
    InstallFilterDialogsA(*this);
    InstallFilterDialogsB(*this);
    InstallFilterDialogsC(*this);
    InstallFilterDialogsD(*this);
    InstallFilterDialogsE(*this);
    InstallFilterDialogsF(*this);
    InstallOnlineCommands(*this);
    qApp->installEventFilter(this);
    neet::CloseDebugLog();
}

MainWindow::~MainWindow() {
    // The document area reports its windows closing while the children go, after this part of
    // the window is gone: the navigator no longer hears of them.
    if (QMdiArea* area = documentArea()) disconnect(area, nullptr, this, nullptr);
    naviWidget = nullptr;
    // The layer list outlives this part of the window while the children go.
    if (layerWidget) layerWidget->list()->setCanvasSource(nullptr);
    releaseBrushList();
    releasePrintPicture();
    // The document windows go with the window's children, after the window's own parts.
    removeDocumentHosts();
    neet::CloseDebugLog();
    // A window that never reached its one-shot step still ended cleanly.
    if (!abortPath.isEmpty()) QFile::remove(abortPath);
    forgetDiagnosticWindows();
    UIHub* hub = UIHub::instance();
    if (hub->mainWindow == this) {
        hub->registerWidgets(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
    }
    delete ui;
    ui = nullptr;
    if (gMainWindow == this) gMainWindow = nullptr;
}

void MainWindow::computePaths() {
    using namespace SettingsNames;
    dataFolder = AppState::instance()->dataFolder();
    const auto file = [this](const QString& name) { return dataFolder + name; };
    configFile = file("Config.ini");
    brushFile = file("Brush.ini");
    brushGroupFile = file("BrushGroup.ini");
    eraserFile = file("Eraser.ini");
    eraserGroupFile = file("EraserGroup.ini");
    brushSizeFile = file(brushSize());
    brushListFile = file(brushNew());
    eraserListFile = file(eraserNew());
    brushListTmpFile = file("BrushNewTmp.xml");
    eraserListTmpFile = file("EraserNewTmp.xml");
    initializeFile = file("Initialize.ini");
    languageFile = file("Language.ini");
    colorHistoryFile = file("ColorHistory.ini");
    newHistoryFile = file(newHistory());
    shortcutFile = file(shortcut());
    gradientFile = file(grad());
    abortPath = file("_Abort.dat");
    startupLogFile = file("StartupLog.txt");
    brushBitmapFolder = file(brushBitmap());
    brushPathFolder = file(brushPath());
    brushScriptFolder = file(brushScript());
    brushTextureFolder = file(brushTexture());
    newTemplateFolder = file(newTemplate());
    timelapseFolder = file(timelapse());
    debugFolder = file("debug");
    refFolder = file("ref");
    backupSettingsFolder = file(backupSettings());
}

void MainWindow::openStartupMarker() {
    // The single-instance lock of the entry function stands in front of this: whoever gets here
    // is the only copy on this data folder, so a marker left behind means a start that died.
    startupLogOpen = QFileInfo::exists(abortPath);
    if (startupLogOpen && neet::OpenDebugLog(toWide(startupLogFile))) writeStartupLogHeader();
    {
        TStep step("HelpConfig");
        if (QFileInfo::exists(abortPath)) {
            logLine("HelpConfig Open");
            openFolderInShell(dataFolder);
        }
    }
    logLine("");
    {
        TStep step("CreateAbort");
        QFile marker(abortPath);
        if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            logLine("CreateAbort Failed");
        }
    }
    logLine("");
}

void MainWindow::makeFolders() {
    {
        TStep step("Mkpath");
        for (const QString& folder :
             {brushBitmapFolder, brushPathFolder, brushScriptFolder, brushTextureFolder,
              newTemplateFolder, timelapseFolder, refFolder, backupSettingsFolder}) {
            QDir().mkpath(folder);
        }
    }
    logLine("");
    for (QString* folder :
         {&brushBitmapFolder, &brushPathFolder, &brushScriptFolder, &brushTextureFolder,
          &newTemplateFolder, &timelapseFolder, &debugFolder, &refFolder, &backupSettingsFolder}) {
        *folder += "/";
    }
    // Brush code finds tips, scripts and textures through these folders and reads MDP tips and
    // textures through the format's readers. Until the brush library exists, the built-in
    // scripts and paper textures are put into their folders here (files already there stay).
    neet::SetBrushImageFolder(brushBitmapFolder.toStdWString());
    neet::SetScriptFolder(brushScriptFolder.toStdWString());
    neet::SetBrushFolder5(brushTextureFolder.toStdWString());
    neet::InstallMdpBrushLoaders();
    // Textures and tips may be TIFF or PSD files; the debug dumps write our own BMPs.
    neet::InstallTiffTextureReader();
    neet::InstallPsdTextureReader();
    // The fill, gradient, wand and shape commands of the tools layer.
    neet::InstallShapeTools();
    neet::InstallBucketTools();
    neet::InstallGradientTools();
    neet::InstallBmpDumpWriters();
    neet::CopyBuiltInScripts(brushScriptFolder.toStdWString());
    neet::CopyPresetTextures(brushTextureFolder.toStdWString());
}

void MainWindow::chooseLanguage() {
    languageSettings = neet::NewIniSettings(toWide(languageFile));
    const QVariant stored = languageSettings->value("language/index");
    languageIdx = languageIndexFromText(stored.toString(), stored.isValid());
    // The default locale is the system's: the program never sets one of its own.
    UILanguage* language = UILanguage::instance();
    language->choose(languageIdx, QLocale());
    languageIdChosen = language->languageId();
    languageTranslateOn = language->translate();
    // English keeps the form's own texts; every other language takes the tables' texts, which
    // fall back to English wording of their own.
    if (languageIdChosen != 0) InitMenuTexts();
    // Qt's own catalogue (standard buttons and dialogs), for every language, English included.
    auto* translator = new QTranslator(this);
    if (translator->load(language->locale(), "qt", "_",
                         QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void MainWindow::runStartupSteps() {
    TStep init("Init MainWindow");
    {
        TStep step("Locale");
        chooseLanguage();
        UIHub::instance()->commandTable.setupTexts();
    }
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    centralArea = new WidgetCentral(this);
    TCentralHooks hooks;
    hooks.openFileDialog = [this] { commandRows.run(QStringLiteral("action_FileOpen")); };
    hooks.debugLog = [this](const QString& line) { debugLog(line); };
    hooks.openFileInNewCanvas = [this](const QString& path) {
        openFileInNewCanvas(path, true, false);
    };
    centralArea->setHooks(hooks);
    installTransformStrips();
    setCentralWidget(centralArea);
    ui->centralWidget = centralArea;

    // Steps whose subjects (brush lists, bars, docks, the UI hub) come later keep their place
    // and their log lines.
    {
        TStep step("openSettingsBrushSize");
        openSettingsBrushSize();
    }
    {
        TStep step("InitAction");
        InitAction();
    }
    {
        TStep step("InitToolbar");
        InitToolbar();
    }
    {
        TStep step("InitWidgets");
        InitWidgets();
    }
    {
        TStep step("Init etc");
        connectRecentActions();
        connectActions();
        InitStyleMenu();
        buildColorProfileList(*this);
    }
    {
        TStep step("Register Widgets");
        // The ten panels register here once they exist.
        UIHub::instance()->registerWidgets(this, naviWidget, layerWidget, brushWidget,
                                           brushControlWidget, brushPreviewWidget, brushSizeWidget,
                                           colorWidget, colorHistoryWidget, paletteWidget,
                                           centralArea, referenceWidget);
    }
    {
        TStep step("System Settings");
        neet::CMangaManager& manager = neet::CMangaManager::Instance();
        manager.ApplyWindowPreset();
        if (neet::CMangaSettings* settings = manager.GetSettings()) {
            settings->newFolderCombines = true;
        }
    }
    {
        TStep step("SetCurrentBrush");
        activateBrushList();
    }
    {
        TStep step("openSettings");
        openSettings();
    }
    {
        TStep step("openSettingsBrush");
        openBrushLists();
    }
    { TStep step("openSettingsBrushGroup"); }
    {
        TStep step("openSettingsColorPalette");
        openSettingsColorPalette();
    }
    {
        TStep step("openSettingsColorHistory");
        openSettingsColorHistory();
    }
    {
        TStep step("Shortcut");
        UIHub::instance()->commandTable.load(shortcutFile);
        clearShortcuts();
        setupMenuRoles();
    }
    {
        // The gradient list is read on first use, or once the window has painted.
        TStep step("Grads");
    }
    updateSnapButton();
    brushSymmetryPresets = symmetryPresets(true);
    shapeSymmetryPresets = symmetryPresets(false);
}

void MainWindow::finishStartup() {
    if (!startupHeld) return;
    startupHeld = false;
    if (brushPreviewWidget) brushPreviewWidget->setStrokeHeld(false);
    readGradientsOnce();
}
