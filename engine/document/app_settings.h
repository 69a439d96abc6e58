// The application settings that the document side reads: view options (grid, rulers, guides,
// checkerboards, selection tints), input options (wheel, gestures, tablet, canvas thread), the
// zoom-step table and a few values that commands leave behind for later commands. The main
// window reads and writes the keyed fields in its settings file; this record does no file I/O.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/document/document_display.h"
#include "engine/document/snap_state.h"
#include "image/raster/halftone.h"

namespace neet {

class CMangaEngine;

// Tablet interfaces: pen input from Qt tablet events (0, 1) or from pointer messages (2).
constexpr int32_t kTabletModeMax = 2;

// Limits of the settings-file values that the reader clamps.
constexpr int32_t kRotateStepMin = 1;
constexpr int32_t kRotateStepMax = 90;
constexpr int32_t kWheelSmoothSensMin = 30;
constexpr int32_t kWheelSmoothSensMax = 200;

class CMangaSettings {
public:
    CMangaSettings();

    // --- Values commands leave behind ----------------------------------------------------------
    int32_t copyOriginX = 0;
    int32_t copyOriginY = 0;
    int32_t copyResolution = 600;
    const CMangaEngine* copySource = nullptr;  // compared only, never dereferenced

    // --- View ----------------------------------------------------------------------------------
    bool selectionAntsShown = true;
    bool reservedFlag1 = false;
    bool viewNoSmoothing = false;
    int32_t reservedInt1 = 0;
    bool overlaysShown = true;
    bool debugUpdateRegion = false;
    bool debugShowStroke = false;
    bool debugShowFragment = false;
    bool debugLayerBound = false;
    bool debugLayerTile = false;
    bool debugLayerTileEditCount = false;
    bool debugCopyTile = false;
    bool selectToolActive = false;
    int32_t selectPenMode = 0;  // 0 the selection pen adds, 1 it erases
    int32_t penTileMode = 1;    // pen layers render tile by tile (not 0) or stroke by stroke (0)
    uint32_t selectToolColor = 0xFFFF0000u;
    uint8_t selectToolOpacity = 96;
    int32_t selectHighlight = 1;  // 2 and 3 tint the selection
    uint32_t selectHighlightColor = 0xFF77ABD3u;
    uint8_t selectHighlightOpacity = 128;
    uint32_t checkerLight1 = 0xFFF8F8F8u;
    uint32_t checkerLight2 = 0xFFE8E8E8u;
    int32_t checkerLightCell = 16;
    uint32_t checkerDark1 = 0xFF404040u;
    uint32_t checkerDark2 = 0xFF202020u;
    int32_t checkerDarkCell = 16;
    int32_t frameGapX = 2;  // comic panel gaps: millimetres, or pixels when frameGapUnit is 1
    int32_t frameGapY = 6;
    int32_t frameGapUnit = 0;
    bool rulerShown = true;  // "view/ruler"
    int32_t rulerUnit = 0;   // "view/rulerType": 0 cm, 1 inches, 2 pixels
    CMangaGridSetting grid;
    bool guidesShown = true;      // "view/guides"
    bool brushSizeShown = false;  // "view/brushSize"
    bool hideGridWhileSnapping = false;

    // --- Input ---------------------------------------------------------------------------------
    int32_t rotateStep = 30;    // "env/rotate", degrees
    bool rotateSnap = true;     // "env/rotateSnap"
    bool doubleTapUndo = true;  // "env/doubleTapUndo"
    bool tripleTapRedo = true;  // "env/tripleTapRedo"
    bool reservedFlag2 = false;
    bool reservedFlag3 = true;
    int64_t reservedInt64 = 500;
    double reservedDouble = 10.0;
    bool reservedFlag4 = false;

    // --- Panels --------------------------------------------------------------------------------
    // Layer thumbnail side in design pixels; GetThumbnailSize applies the interface scale.
    int32_t thumbnailSize = kDefaultThumbnailSize;
    bool layerThumbMin = false;   // "env/layerThumbMin": thumbnails of the tiled part only
    int32_t layerFolderType = 0;  // "env/layerFolderType": 1 gives new folders blend "normal"
    // Adding a folder while several layers are selected gathers them into it.
    bool newFolderCombines = false;

    bool wheelReverse = false;      // "env/wheel"
    bool wheelSmooth = false;       // "env/wheelSmooth"
    int32_t wheelSmoothSens = 100;  // "env/wheelSmoothSens"
    int32_t zoomType = 0;           // "env/zoomType"
    int32_t zoomDir = 0;            // "env/zoomDir"
    bool rightSpoit = false;        // "env/rightSpoit": the right button picks a colour
    bool undoLayerVisible = true;   // "env/undoLayerVisible"
    bool viewSmoothAlways = false;  // smooth also during interactive updates
    bool twoFingerGestures = true;  // the view follows a two-finger gesture live
    bool previewRedraw = false;     // progressive redraw through the view's preview path
    int64_t previewBudget = 20;     // milliseconds per progressive redraw step
    bool reservedFlag5 = true;
    bool reservedFlag6 = true;
    uint32_t referenceBackground = 0xFF707070u;  // surround of the document in every view
    bool snapRulerShown = true;
    bool snapAllTools = false;
    uint32_t snapColor = 0xFFFF0000u;
    uint32_t snapCompanionColor = 0xFFFFFFFFu;
    bool canvasThread = false;  // never stored: off at every start
    int32_t tabletMode = 0;     // "env/tabletAPI3"; see SetTabletMode
    bool wintabSens = false;    // "env/wintabSens"
    double handleRadius = 7.0;  // screen pixels of handles, multiplied by the UI scale at start
    std::vector<double> zoomSteps;
    CDitherSettings ditherSettings;
    uint32_t onionColorNext = 0xFF00FF00u;  // "anime/onionColorNext"
    uint32_t onionColorPrev = 0xFFFF0000u;  // "anime/onionColorPrev"
    int32_t onionOpacity = 64;              // its low byte is used
    bool onionBelow = true;
    int32_t penRenderer = 1;
    bool rightHanded = true;  // "env/rightHanded"
    bool layerSkipFlag = false;
    int32_t deepColor = 0;  // 1: new documents start with 64-bit colour or 16-bit grey layers

    // --- Operations ----------------------------------------------------------------------------
    int32_t GetThumbnailSize() const;
    // What of these settings a document's layer refresh reads.
    TDocumentDisplay GetDocumentDisplay() const;

    // 0 stands for "unknown" and stores the default 600.
    void SetCopyResolution(int32_t dpi);
    // The stored origin when engine is the document last copied from, else (0, 0).
    void GetCopyOrigin(int32_t& x, int32_t& y, const CMangaEngine* engine) const;

    // Clamped to 0..kTabletModeMax.
    void SetTabletMode(int32_t mode);
    int32_t GetTabletMode() const { return tabletMode; }
    bool IsQtTabletMode() const { return tabletMode == 0 || tabletMode == 1; }
    bool IsPointerOrDefaultMode() const { return tabletMode == 0 || tabletMode == 2; }

    // Clamped to kRotateStepMin..kRotateStepMax and kWheelSmoothSensMin..kWheelSmoothSensMax.
    void SetRotateStep(int32_t degrees);
    void SetWheelSmoothSens(int32_t sens);

    // The layer kind File > New gives its first layer: 64-bit colour or 16-bit grey with
    // deepColor 1, else 32-bit colour or 8-bit grey.
    int32_t GetNewColorLayerKind() const;
    int32_t GetNewGrayLayerKind() const;

    // The 25 zoom factors from 1/64 to 64 that the view steps through, ascending.
    void BuildZoomSteps();
    double GetMinZoom() const { return zoomSteps.empty() ? 1.0 : zoomSteps.front(); }
    double GetMaxZoom() const { return zoomSteps.empty() ? 1.0 : zoomSteps.back(); }
};

}  // namespace neet
