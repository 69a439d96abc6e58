// The main window's ten docks with their panels, the preferences it keeps for Config.ini, and
// the table that names each dock, its title, its side and its visibility key.
#pragma once

#include <QString>
#include <Qt>
#include <array>
#include <cstdint>

class QDockWidget;
class WidgetPanelFrame;
class WindowStateManager;

// The docks in creation order.
enum DockIndex : int {
    kDockColor,
    kDockColorHistory,
    kDockPalette,
    kDockBrushPreview,
    kDockBrushControl,
    kDockBrush,
    kDockNavi,
    kDockLayer,
    kDockReference,
    kDockBrushSize,
    kDockCount
};

struct DockRow {
    const char* panelName;  // the panel's class, the start-up log's section
    const char* dockName;   // the saved layout finds the dock by it
    int titleId;            // tools-and-messages text
    Qt::DockWidgetArea area;
    const char* visibleKey;  // Config.ini
};

const DockRow& dockRow(int index);

// What the window keeps of Config.ini while it runs, for the panels and features whose own
// classes come later, with the values in effect when a key is absent.
struct MainWindowPrefs {
    // color
    int colorType = 0;
    bool largePalette = true;
    bool lockPalette = false;
    int paletteIndex = 0;
    std::array<QString, 16> paletteNames;
    // etc
    bool colorRestore = false;
    // env
    int brushCoord = 0;
    bool initAA = true;
    bool showNaviRot = false;
    bool huion = false;
    bool hideBrushCursor = false;
    bool autoSave = true;
    bool autoSaveHistory = false;
    bool showKeshelButton = true;
    bool showSkrawlButton = true;
    bool layerRemoveWarning = false;
    bool showCanvasUsingMemory = true;
    bool selectSubAlt = false;
    int layerCustomOpacity = 66;
    bool autoThumb = false;
    QString autoThumbFolder = QStringLiteral("_thumb_");
    int autoThumbMax = 512;
    QString webViewDomain;
    // timelapse
    bool lapseAlways = false;
    bool lapseMirror = false;
    bool lapseSelect = false;
    bool lapseDraft = true;
    // installation id and the brush panel's search text
    QString uuid;
    QString brushSearch;
};

// The docks, panels and layout manager of the main window.
struct MainWindowDocks {
    std::array<WidgetPanelFrame*, kDockCount> panels{};
    std::array<QDockWidget*, kDockCount> docks{};
    WindowStateManager* stateManager = nullptr;
    // The visibility keys reached the panels (the restored layout settled); before that the
    // panels' closed flags say nothing and the keys are not written.
    bool visibilityApplied = false;
};
