// Menus and commands in each interface language: a fresh program per language, started with the
// language stored as a user's choice, says what its window shows; every labelled menu title and
// entry, every command name and category, the shortcut dialog's categories, the navigator's tips
// and the last-filter entry must read as the text files under text/data give them for that
// language, or in English where the language leaves the text to English.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <map>
#include <ostream>

#include "tests/app/process/program_child.h"

// Texts in failure messages as their characters.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace menu_languages_process_test {

// The languages in the order of the stored index 1..13 (0 is the automatic choice).
const char* const kLanguages[] = {"en", "ja", "zh_Hans", "zh_Hant", "ko", "pt", "es",
                                  "de", "fr", "ru",      "hi",      "bn", "pl"};

// What the menu tables label: a form action or menu, the table folder and the id.
struct TLabel {
    // The name the child reports the text under: kLabels rows are looked up as "shown:" and
    // "form:" plus this name, kCommands rows as "command:" plus it. In kCategories it only labels
    // failure messages.
    const char* object;
    // The folder under text/data that holds one file per language. It is null for the Brush
    // category, whose text is then checked only for not being empty.
    const char* table;
    // The row within the table. Row 0 of tables such as menu_file is the menu's own title; the
    // Filter menu shares the Layer table and has its title in row 32.
    int id;
};

// Each object here has to be reported by the child, since a missing one ends the label test at
// once. The ids follow the text files and have gaps, as in menu_edit, where 12 is followed by 14,
// so they cannot be derived from the position in the list.
const TLabel kLabels[] = {
    {"menu_Anime", "menu_anime", 0},
    {"action_AnimeOnion", "menu_anime", 15},
    {"action_AnimeOnionUpper", "menu_anime", 16},
    {"action_AnimeOnionLower", "menu_anime", 17},
    {"action_AnimeOnionPlay", "menu_anime", 18},
    {"action_AnimeOnionBase", "menu_anime", 19},
    {"action_AnimeOnionNextPrev", "menu_anime", 20},
    {"action_AnimeOnionNextPrevLoop", "menu_anime", 21},
    {"action_AnimeOnionSettings", "menu_anime", 30},
    {"action_AnimeOnionBright", "menu_anime", 31},
    {"action_AnimeOnionOpacity", "menu_anime", 32},
    {"menu_AnimeOnion", "menu_anime", 33},
    {"action_AnimeOnionNum1", "menu_anime", 34},
    {"action_AnimeOnionNum2", "menu_anime", 35},
    {"action_AnimeOnionNum3", "menu_anime", 36},
    {"menu_Color", "menu_color", 0},
    {"action_ColorSwap", "menu_color", 1},
    {"action_ColorInitialize", "menu_color", 2},
    {"action_ColorBar", "menu_color", 3},
    {"action_ColorWheel", "menu_color", 4},
    {"action_ColorTrans", "menu_color", 5},
    {"action_ColorLockPalette", "menu_color", 6},
    {"action_ColorClearPalette", "menu_color", 7},
    {"action_ColorLargePalette", "menu_color", 8},
    {"action_ColorImportPalette", "menu_color", 9},
    {"action_ColorExportPalette", "menu_color", 10},
    {"action_ColorGradEdit", "menu_color", 11},
    {"action_ColorImportACO", "menu_color", 12},
    {"action_ColorExportACO", "menu_color", 13},
    {"action_ColorRestore", "menu_color", 14},
    {"action_ColorSelectedPalette", "menu_color", 15},
    {"action_ColorPaletteGroup", "menu_color", 16},
    {"menu_Edit", "menu_edit", 0},
    {"action_EditUndo", "menu_edit", 1},
    {"action_EditRedo", "menu_edit", 2},
    {"action_EditCut", "menu_edit", 3},
    {"action_EditCopy", "menu_edit", 4},
    {"action_EditPaste", "menu_edit", 5},
    {"action_EditTrimming", "menu_edit", 6},
    {"action_EditRotateLeft", "menu_edit", 7},
    {"action_EditRotateRight", "menu_edit", 8},
    {"action_EditMirror", "menu_edit", 9},
    {"action_EditResolution", "menu_edit", 10},
    {"action_EditResize", "menu_edit", 11},
    {"action_EditCopyMerged", "menu_edit", 12},
    {"action_EditExpansion", "menu_edit", 14},
    {"menu_File", "menu_file", 0},
    {"action_FileNew", "menu_file", 1},
    {"action_FileNewClip", "menu_file", 2},
    {"action_FileOpen", "menu_file", 3},
    {"menu_FileRecent", "menu_file", 4},
    {"action_FileSave", "menu_file", 5},
    {"action_FileSaveAs", "menu_file", 6},
    {"action_FileRasterize", "menu_file", 7},
    {"action_FileEnv", "menu_file", 8},
    {"action_FileClose", "menu_file", 9},
    {"action_FileShortcut", "menu_file", 10},
    {"action_FilePrint", "menu_file", 11},
    {"action_FileSerial", "menu_file", 12},
    {"action_FileExport", "menu_file", 13},
    {"action_FileExportCMYK", "menu_file", 15},
    {"action_FileEnvBrush", "menu_file", 16},
    {"action_FileOpenAsLayer", "menu_file", 17},
    {"action_FileSaveAsDate", "menu_file", 18},
    {"action_FileExportAPNG", "menu_file", 19},
    {"action_FileExportAGIF", "menu_file", 20},
    {"menu_FileRecentFolder", "menu_file", 21},
    {"action_FileAutoBackup", "menu_file", 22},
    {"action_FileExportICO", "menu_file", 23},
    {"action_FileExportMP4", "menu_file", 24},
    {"action_FileExportBase64", "menu_file", 25},
    {"action_FileStylusAPI", "menu_file", 26},
    {"menu_FileLapse", "menu_file", 27},
    {"action_FileLapseBegin", "menu_file", 28},
    {"action_FileLapseEnd", "menu_file", 29},
    {"action_FileNewTemplate", "menu_file", 30},
    {"action_FileLapseAlways", "menu_file", 31},
    {"action_FileLapseFolder", "menu_file", 32},
    {"menu_FileExportAnime", "menu_file", 33},
    {"menu_FileExportImage", "menu_file", 34},
    {"action_HelpConfig", "menu_other", 0},
    {"action_HelpRestoreBrushBV", "menu_other", 1},
    {"action_HelpMT", "menu_other", 2},
    {"action_HelpEventThread", "menu_other", 3},
    {"action_HelpBrushDirty", "menu_other", 4},
    {"action_HelpFastMDP", "menu_other", 5},
    {"menu_HelpInitData", "menu_other", 6},
    {"action_HelpRestoreGrads", "menu_other", 7},
    {"action_HelpParentLayer", "menu_other", 8},
    {"action_HelpUseBvConfig", "menu_other", 10},
    {"action_HelpExportSettings", "menu_other", 12},
    {"action_HelpImportSettings", "menu_other", 13},
    {"action_HelpOfficial", "menu_other", 200},
    {"menu_Select", "menu_select", 0},
    {"action_SelectAll", "menu_select", 1},
    {"action_SelectDeselect", "menu_select", 2},
    {"action_SelectInverse", "menu_select", 3},
    {"action_SelectExpand", "menu_select", 4},
    {"action_SelectContract", "menu_select", 5},
    {"action_SelectFromOpacity", "menu_select", 6},
    {"action_SelectFromBrightness", "menu_select", 7},
    {"action_SelectTransform", "menu_select", 8},
    {"action_SelectBorder", "menu_select", 9},
    {"action_SelectMesh", "menu_select", 10},
    {"action_SelectHighlight", "menu_select", 11},
    {"action_SelectFore", "menu_select", 12},
    {"action_SelectGauss", "menu_select", 14},
    {"action_SelectRectize", "menu_select", 15},
    {"action_SelectFree", "menu_select", 16},
    {"menu_Snap", "menu_snap", 0},
    {"action_SnapOff", "menu_snap", 1},
    {"action_SnapParallel", "menu_snap", 2},
    {"action_SnapCrisscross", "menu_snap", 3},
    {"action_SnapFour", "menu_snap", 4},
    {"action_SnapRadial", "menu_snap", 5},
    {"action_SnapCircle", "menu_snap", 6},
    {"action_SnapCurve", "menu_snap", 7},
    {"action_SnapSave", "menu_snap", 8},
    {"action_SnapDraw", "menu_snap", 9},
    {"action_SnapDrawFade", "menu_snap", 10},
    {"action_Snap3D", "menu_snap", 12},
    {"action_SnapAdd3D", "menu_snap", 13},
    {"action_SnapSettings", "menu_snap", 14},
    {"action_SnapGrid", "menu_snap", 15},
    {"action_SnapGuide", "menu_snap", 16},
    {"action_SnapEdit", "menu_snap", 17},
    {"menu_Tool", "menu_tool", 0},
    {"action_ToolBrush", "menu_tool", 1},
    {"action_ToolEraser", "menu_tool", 2},
    {"action_ToolDotBrush", "menu_tool", 3},
    {"action_ToolMove", "menu_tool", 4},
    {"action_ToolFill", "menu_tool", 5},
    {"action_ToolBucket", "menu_tool", 6},
    {"action_ToolGradient", "menu_tool", 7},
    {"action_ToolSelect", "menu_tool", 8},
    {"action_ToolWand", "menu_tool", 9},
    {"action_ToolSelectPen", "menu_tool", 10},
    {"action_ToolSelectErase", "menu_tool", 11},
    {"action_ToolSpoit", "menu_tool", 12},
    {"action_ToolHand", "menu_tool", 13},
    {"action_ToolText", "menu_tool", 14},
    {"action_ToolOp", "menu_tool", 15},
    {"action_ToolLasso", "menu_tool", 16},
    {"action_toolDivide", "menu_tool", 17},
    {"action_ToolFillLasso", "menu_tool", 18},
    {"action_ToolLiquify", "menu_tool", 19},
    {"menu_View", "menu_view", 0},
    {"action_ViewZoomIn", "menu_view", 1},
    {"action_ViewZoomOut", "menu_view", 2},
    {"action_ViewZoomAdjust", "menu_view", 3},
    {"action_ViewLeft", "menu_view", 4},
    {"action_ViewFlipInit", "menu_view", 5},
    {"action_ViewRight", "menu_view", 6},
    {"action_ViewFlip", "menu_view", 7},
    {"action_ViewGrid", "menu_view", 8},
    {"action_ViewTrans", "menu_view", 9},
    {"action_ViewBrushSize", "menu_view", 10},
    {"action_ViewPixelGrid", "menu_view", 11},
    {"action_ViewBG", "menu_view", 12},
    {"action_ViewComicShow", "menu_view", 13},
    {"action_ViewComicSettings", "menu_view", 14},
    {"action_ViewCMS", "menu_view", 21},
    {"action_ViewCMSProof", "menu_view", 22},
    {"action_ViewCMSSettings", "menu_view", 23},
    {"action_ViewGuides", "menu_view", 24},
    {"menu_ViewGuidesEdit", "menu_view", 25},
    {"action_ViewGridSettings", "menu_view", 27},
    {"action_ViewZoom100", "menu_view", 28},
    {"action_ViewZoom200", "menu_view", 29},
    {"action_ViewActiveLayer", "menu_view", 30},
    {"action_ViewCheckerDark", "menu_view", 31},
    {"action_ViewRuler", "menu_view", 32},
    {"action_ViewGuidesAdd", "menu_view", 33},
    {"action_ViewGuidesClear", "menu_view", 34},
    {"menu_ViewRulerSettings", "menu_view", 35},
    {"action_ViewHideBrushCursor", "menu_view", 36},
    {"menu_Window", "menu_window", 0},
    {"action_WindowInitialize", "menu_window", 1},
    {"action_WindowShowHide", "menu_window", 2},
    {"action_WindowColor", "menu_window", 3},
    {"action_WindowBrushPreview", "menu_window", 4},
    {"action_WindowBrushControl", "menu_window", 5},
    {"action_WindowBrush", "menu_window", 6},
    {"action_WindowNavigator", "menu_window", 7},
    {"action_WindowLayer", "menu_window", 8},
    {"action_WindowPalette", "menu_window", 9},
    {"action_WindowStatus", "menu_window", 10},
    {"action_WindowReference", "menu_window", 11},
    {"action_WindowBrushSize", "menu_window", 13},
    {"action_WindowNewView", "menu_window", 14},
    {"action_WindowColorHistory", "menu_window", 18},
    {"menu_Layer", "menu_layer", 0},
    {"action_LayerAddARGB", "menu_layer", 1},
    {"action_LayerDuplicate", "menu_layer", 2},
    {"action_LayerMerge", "menu_layer", 3},
    {"action_LayerRemove", "menu_layer", 4},
    {"action_LayerFill", "menu_layer", 5},
    {"action_LayerClear", "menu_layer", 6},
    {"menu_LayerRotate", "menu_layer", 7},
    {"action_LayerVertically", "menu_layer", 8},
    {"action_LayerHorizontally", "menu_layer", 9},
    {"action_FilterLevel", "menu_layer", 10},
    {"action_FilterHue", "menu_layer", 11},
    {"action_FilterGauss", "menu_layer", 12},
    {"action_FilterMosaic", "menu_layer", 13},
    {"action_LayerRotateDeg", "menu_layer", 14},
    {"action_LayerAddDensity", "menu_layer", 15},
    {"action_LayerAdd1", "menu_layer", 16},
    {"menu_LayerConvert", "menu_layer", 17},
    {"action_LayerConvert32", "menu_layer", 18},
    {"action_LayerConvert8", "menu_layer", 19},
    {"action_LayerAddFolder", "menu_layer", 20},
    {"action_LayerMergeFolder", "menu_layer", 21},
    {"action_FilterExtract", "menu_layer", 22},
    {"action_LayerConvert1", "menu_layer", 23},
    {"menu_LayerMaterial", "menu_layer", 24},
    {"action_LayerAddKoma", "menu_layer", 25},
    {"action_LayerRasterizeMaterial", "menu_layer", 26},
    {"action_LayerMaterialProperty", "menu_layer", 27},
    {"action_LayerMaterialDivide", "menu_layer", 28},
    {"action_LayerMergeAll", "menu_layer", 30},
    {"menu_LayerProperty", "menu_layer", 31},
    {"menu_Filter", "menu_layer", 32},
    {"action_FilterCloud", "menu_layer", 33},
    {"action_FilterSand", "menu_layer", 34},
    {"action_FilterToneCurve", "menu_layer", 44},
    {"action_FilterColorBalance", "menu_layer", 45},
    {"action_FilterChannelOp", "menu_layer", 46},
    {"action_LayerAddMask", "menu_layer", 47},
    {"action_LayerAddStencil", "menu_layer", 48},
    {"action_FilterChromaticAberration", "menu_layer", 49},
    {"action_LayerConvertMask", "menu_layer", 50},
    {"action_LayerConvertStencil", "menu_layer", 51},
    {"action_FilterMotionBlur", "menu_layer", 52},
    {"action_LayerCombineInFolder", "menu_layer", 53},
    {"action_FilterLineConcent", "menu_layer", 55},
    {"action_FilterLineRyusen", "menu_layer", 56},
    {"action_FilterLineUrchin", "menu_layer", 57},
    {"action_FilterUnsharpMask", "menu_layer", 58},
    {"action_FilterLensBlur", "menu_layer", 59},
    {"action_FilterWagara", "menu_layer", 60},
    {"action_FilterGradMap", "menu_layer", 61},
    {"menu_LayerMove", "menu_layer", 62},
    {"action_LayerAlign0", "menu_layer", 63},
    {"action_LayerAlign1", "menu_layer", 64},
    {"action_LayerAlign2", "menu_layer", 65},
    {"action_LayerAlign3", "menu_layer", 66},
    {"action_LayerAlign4", "menu_layer", 67},
    {"action_LayerAlign5", "menu_layer", 68},
    {"action_LayerAlign6", "menu_layer", 69},
    {"action_LayerAlign7", "menu_layer", 70},
    {"action_LayerAlign8", "menu_layer", 71},
    {"action_LayerClearThrough", "menu_layer", 72},
    {"action_FilterNegaPosi", "menu_layer", 73},
    {"action_FilterMonoY", "menu_layer", 74},
    {"action_FilterMonoRGB", "menu_layer", 75},
    {"action_FilterNoise", "menu_layer", 76},
    {"action_FilterBright", "menu_layer", 77},
    {"action_FilterPoster", "menu_layer", 78},
    {"action_LayerAlign", "menu_layer", 79},
    {"action_FilterLast", "menu_layer", 86},
    {"action_LayerMoveOfs", "menu_layer", 87},
    {"action_LayerAddLM", "menu_layer", 100},
    {"action_LayerRemoveLM", "menu_layer", 101},
    {"action_LayerApplyLM", "menu_layer", 102},
    {"action_LayerEnableLM", "menu_layer", 103},
};

// The commands named from the menu tables, with the table and id of their name.
const TLabel kCommands[] = {
    {"AnimeOnion", "menu_anime", 15},
    {"AnimeOnionUpper", "menu_anime", 16},
    {"AnimeOnionLower", "menu_anime", 17},
    {"AnimeOnionPlay", "menu_anime", 18},
    {"AnimeOnionBase", "menu_anime", 19},
    {"AnimeOnionNextPrev", "menu_anime", 20},
    {"AnimeOnionBright", "menu_anime", 31},
    {"AnimeOnionOpacity", "menu_anime", 32},
    {"AnimeOnionNum1", "menu_anime", 34},
    {"AnimeOnionNum2", "menu_anime", 35},
    {"AnimeOnionNum3", "menu_anime", 36},
    {"ColorSwap", "menu_color", 1},
    {"ColorInit", "menu_color", 2},
    {"ColorTransparent", "menu_color", 5},
    {"ColorGradEdit", "menu_color", 11},
    {"EditUndo", "menu_edit", 1},
    {"EditRedo", "menu_edit", 2},
    {"EditCut", "menu_edit", 3},
    {"EditCopy", "menu_edit", 4},
    {"EditPaste", "menu_edit", 5},
    {"EditTrim", "menu_edit", 6},
    {"EditRotLeft", "menu_edit", 7},
    {"EditRotRight", "menu_edit", 8},
    {"EditRotMirror", "menu_edit", 9},
    {"EditResolution", "menu_edit", 10},
    {"EditResize", "menu_edit", 11},
    {"EditCopyMerged", "menu_edit", 12},
    {"EditExpansion", "menu_edit", 14},
    {"FileNew", "menu_file", 1},
    {"FileNewClip", "menu_file", 2},
    {"FileOpen", "menu_file", 3},
    {"FileSave", "menu_file", 5},
    {"FileSaveAs", "menu_file", 6},
    {"FileEnv", "menu_file", 8},
    {"FileShortcut", "menu_file", 10},
    {"FilePrint", "menu_file", 11},
    {"FileExport", "menu_file", 13},
    {"FileExportCMYK", "menu_file", 15},
    {"FileOpenAsLayer", "menu_file", 17},
    {"FileSaveAsDate", "menu_file", 18},
    {"FileExportICO", "menu_file", 23},
    {"FileLapseBegin", "menu_file", 28},
    {"FileLapseEnd", "menu_file", 29},
    {"SelectAll", "menu_select", 1},
    {"SelectDeselect", "menu_select", 2},
    {"SelectInverse", "menu_select", 3},
    {"SelectExpand", "menu_select", 4},
    {"SelectContract", "menu_select", 5},
    {"SelectFromOpacity", "menu_select", 6},
    {"SelectFromBrightness", "menu_select", 7},
    {"SelectTransform", "menu_select", 8},
    {"SelectBorder", "menu_select", 9},
    {"SelectMesh", "menu_select", 10},
    {"SelectHighlight", "menu_select", 11},
    {"SelectFromForeColor", "menu_select", 12},
    {"SelectAnts", "menu_select", 13},
    {"SelectFree", "menu_select", 16},
    {"SnapOff", "menu_snap", 1},
    {"SnapParallel", "menu_snap", 2},
    {"SnapCrisscross", "menu_snap", 3},
    {"SnapFour", "menu_snap", 4},
    {"SnapRadial", "menu_snap", 5},
    {"SnapCircle", "menu_snap", 6},
    {"SnapCurve", "menu_snap", 7},
    {"SnapDrawCurve", "menu_snap", 9},
    {"SnapDrawCurveFade", "menu_snap", 10},
    {"Snap3D", "menu_snap", 12},
    {"SnapSettings", "menu_snap", 14},
    {"SnapGrid", "menu_snap", 15},
    {"SnapGuide", "menu_snap", 16},
    {"ToolBrush", "menu_tool", 1},
    {"ToolEraser", "menu_tool", 2},
    {"ToolDotBrush", "menu_tool", 3},
    {"ToolMove", "menu_tool", 4},
    {"ToolFill", "menu_tool", 5},
    {"ToolBucket", "menu_tool", 6},
    {"ToolGradient", "menu_tool", 7},
    {"ToolSelect", "menu_tool", 8},
    {"ToolWand", "menu_tool", 9},
    {"ToolSelectPen", "menu_tool", 10},
    {"ToolSelectErase", "menu_tool", 11},
    {"ToolSpoit", "menu_tool", 12},
    {"ToolHand", "menu_tool", 13},
    {"ToolText", "menu_tool", 14},
    {"ToolObject", "menu_tool", 15},
    {"ToolLasso", "menu_tool", 16},
    {"ToolDivide", "menu_tool", 17},
    {"ToolFillLasso", "menu_tool", 18},
    {"ViewZoomIn", "menu_view", 1},
    {"ViewZoomOut", "menu_view", 2},
    {"ViewZoomAdjust", "menu_view", 3},
    {"ViewLeft", "menu_view", 4},
    {"ViewFlipInit", "menu_view", 5},
    {"ViewRight", "menu_view", 6},
    {"ViewFlip", "menu_view", 7},
    {"ViewGrid", "menu_view", 8},
    {"ViewTrans", "menu_view", 9},
    {"ViewGridSettings", "menu_view", 27},
    {"ViewZoom100", "menu_view", 28},
    {"ViewZoom200", "menu_view", 29},
    {"ViewActiveLayer", "menu_view", 30},
    {"ViewCheckerDark", "menu_view", 31},
    {"LayerAdd32", "menu_layer", 1},
    {"LayerDuplicate", "menu_layer", 2},
    {"LayerMerge", "menu_layer", 3},
    {"LayerRemove", "menu_layer", 4},
    {"LayerFill", "menu_layer", 5},
    {"LayerClear", "menu_layer", 6},
    {"LayerVertically", "menu_layer", 8},
    {"LayerHorizontally", "menu_layer", 9},
    {"FilterLevel", "menu_layer", 10},
    {"FilterHue", "menu_layer", 11},
    {"FilterGauss", "menu_layer", 12},
    {"FilterMosaic", "menu_layer", 13},
    {"LayerAdd8", "menu_layer", 15},
    {"LayerAdd1", "menu_layer", 16},
    {"LayerAddFolder", "menu_layer", 20},
    {"LayerMergeFolder", "menu_layer", 21},
    {"FilterExtract", "menu_layer", 22},
    {"LayerAddKoma", "menu_layer", 25},
    {"LayerRasterMaterial", "menu_layer", 26},
    {"LayerMergeAll", "menu_layer", 30},
    {"FilterCloud", "menu_layer", 33},
    {"FilterSand", "menu_layer", 34},
    {"FilterToneCurve", "menu_layer", 44},
    {"FilterColorBalance", "menu_layer", 45},
    {"FilterChannelOp", "menu_layer", 46},
    {"LayerAddMask", "menu_layer", 47},
    {"LayerAddStencil", "menu_layer", 48},
    {"FilterChromaticAberration", "menu_layer", 49},
    {"LayerCombineInFolder", "menu_layer", 53},
    {"FilterGradMap", "menu_layer", 61},
    {"LayerClearThrough", "menu_layer", 72},
    {"FilterNegaPosi", "menu_layer", 73},
    {"FilterMonoY", "menu_layer", 74},
    {"FilterMonoRGB", "menu_layer", 75},
    {"FilterBrightness", "menu_layer", 77},
    {"FilterPoster", "menu_layer", 78},
};

// The eleven shortcut categories in list order; the Brush row comes from another table.
const TLabel kCategories[] = {
    {"File", "menu_file", 0},     {"Edit", "menu_edit", 0},     {"Layer", "menu_layer", 0},
    {"Filter", "menu_layer", 32}, {"Select", "menu_select", 0}, {"Snap", "menu_snap", 0},
    {"Color", "menu_color", 0},   {"Brush", nullptr, 0},        {"View", "menu_view", 0},
    {"Anime", "menu_anime", 0},   {"Tool", "menu_tool", 0},
};

// The path is fixed at build time, two folders above the test data. The expected texts are thus
// read from the text files by the reader below, independently of how the program gets its own.
QString DataFolder() {
    return QStringLiteral(BRELVANE_TESTDATA_DIR "/../../text/data");
}

// One text file: id to text, the escapes undone. Rows marked "+" count as the language's own.
std::map<int, QString> ReadRows(const QString& path) {
    // A later row with the same id replaces an earlier one, because rows are assigned by id.
    std::map<int, QString> rows;
    QFile file(path);
    // A file that cannot be opened gives no rows, and for a language other than English
    // TTables::Text then falls back to the English table for every id.
    if (!file.open(QIODevice::ReadOnly)) return rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Only the first space separates id and text, so spaces inside the text survive: +12 "Grid
        // Settings" splits into +12 and the whole quoted part.
        const int space = line.indexOf(' ');
        const QString id = line.left(space);
        const QString quoted = line.mid(space + 1);
        QString text;
        // Starting at 1 and stopping before the last character drops the two quotes: "New" with
        // its quotes has 5 characters, and indexes 1 to 3 are kept. The closing quote therefore
        // has to be the last character of the line.
        for (int i = 1; i + 1 < quoted.size(); ++i) {
            QChar c = quoted[i];
            if (c == '\\') {
                // The character after a backslash is taken in its place, and the index moves past
                // it so that it is not read again. An n or t becomes a line break or a tab; a
                // quote or a second backslash stands for itself.
                c = quoted[++i];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
            }
            text += c;
        }
        // The plus sign is cut off before the conversion, so marked and unmarked rows share one
        // range of ids.
        rows[(id.startsWith('+') ? id.mid(1) : id).toInt()] = text;
    }
    return rows;
}

// The text a table gives an id in a language: its own, else the English one.
class TTables {
public:
    // The language's own row wins as soon as it exists, even if its text is empty; only a missing
    // row leads to the English table. An id that neither table holds gives a null string, which
    // cannot match a text the window really shows.
    QString Text(const QString& table, const QString& language, int id) {
        const std::map<int, QString>& own = Rows(table, language);
        const auto found = own.find(id);
        if (found != own.end()) return found->second;
        const std::map<int, QString>& english = Rows(table, "en");
        const auto fallback = english.find(id);
        return fallback == english.end() ? QString() : fallback->second;
    }
    // Loads a table on first use and keeps it. The reference stays valid while further tables are
    // loaded, because a std::map does not move its elements on insertion.
    const std::map<int, QString>& Rows(const QString& table, const QString& language) {
        // The key doubles as the relative path: menu_file and ja give menu_file/ja, read from
        // menu_file/ja.txt. A file without rows is cached as an empty map too, so it is not opened
        // again for each id.
        const QString key = table + "/" + language;
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, ReadRows(DataFolder() + "/" + key + ".txt")).first;
        return it->second;
    }

private:
    // Lives as long as the TTables object, which is a fixture member, so each test reads the files
    // it needs afresh.
    std::map<QString, std::map<int, QString>> cache;
};

// A trailing "(&X)" taken away, then the last "...", written out here as the rule reads.
QString WithoutMarker(const QString& text) {
    // The marker is exactly four characters, so the last closing bracket has to sit three places
    // after the opening one. In "New(&N)..." they are at 3 and 6, and the result is "New...". In
    // "(&Opacity)" the distance is larger, so the text is returned unchanged.
    const int open = text.lastIndexOf("(&");
    if (open < 0 || text.lastIndexOf(')') != open + 3) return text;
    return text.left(open) + text.mid(open + 4);
}

// Makes a command name or its category from a table text. The marker goes first, then the last run
// of three dots: "Levels(&L)..." becomes "Levels..." and then "Levels". Text without dots passes
// through, and anything after the dots is kept.
QString Plain(const QString& text) {
    QString out = WithoutMarker(text);
    const int dots = out.lastIndexOf("...");
    return dots < 0 ? out : out.left(dots) + out.mid(dots + 3);
}

// Undoes the escaping that lets the child print a value with line breaks on one output line. It
// differs from ReadRows in that only n has a special meaning: an escaped t would come out as the
// letter t, so the tabs the tests expect between two parts have to arrive as real tabs.
QString Unescape(const QString& value) {
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        // The bound keeps a lone backslash at the very end as it is instead of reading past the
        // string.
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            out += value[i] == 'n' ? QChar('\n') : value[i];
        } else {
            out += value[i];
        }
    }
    return out;
}

// What one child said in one language: the raw result for the exit checks, and its output split
// into keys and values for the text checks.
struct TRun {
    QString language;
    TChildResult result;
    QHash<QString, QString> values;
    // An unknown key gives an empty string, the same as a key with an empty value. Where the
    // difference matters, the tests ask Has first.
    QString Value(const QString& key) const { return values.value(key); }
    bool Has(const QString& key) const { return values.contains(key); }
};

// Starting the program once per language is the costly part, so it happens once for the whole
// suite. The tests only read the stored runs and hold no order among themselves.
class MenuLanguagesProcess : public ::testing::Test {
protected:
    // Runs before the first test of the suite. A failed ASSERT returns from here with the
    // remaining languages not started, which the first test notices by the number of runs.
    static void SetUpTestSuite() {
        // Index 0 is left out because it stands for the automatic choice, whose language would
        // depend on the machine.
        for (int index = 1; index <= 13; ++index) {
            // Created anew in each round and deleted at its end, so no child finds settings left
            // by the one before. Everything needed later has to be copied into the run before the
            // round ends.
            QTemporaryDir root;
            ASSERT_TRUE(root.isValid());
            const TChildFolders folders = TChildFolders::In(root.path());
            // Opening a file for writing does not create its folder, and the program has not yet
            // run here to make it.
            QDir().mkpath(folders.data);
            QFile stored(folders.data + "/Language.ini");
            ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
            // Index 2, for example, writes index=2 under [language], and the child then has to
            // come up in Japanese.
            stored.write("[language]\nindex=" + QByteArray::number(index) + "\n");
            // Closing writes the buffered bytes to disk, so the child reads the complete setting
            // when it starts.
            stored.close();
            TRun run;
            // The stored index starts at 1 and the array at 0, so index 13 picks the last entry,
            // pl.
            run.language = kLanguages[index - 1];
            run.result = runChild(folders, "menu-texts");
            for (const QString& line : run.result.Lines()) {
                // The first equals sign ends the key, so a value may contain further ones. Lines
                // without one, or with nothing before it, are other output and are passed over. If
                // a key is printed twice, the first value stays.
                const int eq = line.indexOf('=');
                if (eq > 0 && !run.values.contains(line.left(eq)))
                    run.values.insert(line.left(eq), Unescape(line.mid(eq + 1)));
            }
            // The runs end up in the order of kLanguages, though the tests find a language by its
            // name and not by position.
            runs.push_back(run);
        }
    }
    // SetUpTestSuite appends to the static vector, so without this a repeated run of the suite in
    // the same process would start with the old entries still in place.
    static void TearDownTestSuite() { runs.clear(); }

    // Static because the suite fills it before any fixture object exists and each test gets an
    // object of its own.
    static std::vector<TRun> runs;
    TTables tables;
};

// A static member that is only declared in the class needs this one definition outside it to link.
std::vector<TRun> MenuLanguagesProcess::runs;

// Checks the starts themselves, apart from any wording. When this test fails, failures in the
// others may only follow from a child that did not run to its end.
TEST_F(MenuLanguagesProcess, EveryLanguageStartsAndReports) {
    ASSERT_EQ(runs.size(), 13u);
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.language.toStdString());
        EXPECT_TRUE(run.result.finished);
        EXPECT_EQ(run.result.exitCode, 0);
        // The child has to report done=1 as well as exit with 0. If the line never came, Value
        // gives an empty string and the check fails.
        EXPECT_EQ(run.Value("done"), "1");
    }
}

// English keeps the form's wording; every other language, Hindi, Bengali and Polish included,
// shows the tables' texts, the language's own or the English one.
TEST_F(MenuLanguagesProcess, EveryLabelledTitleAndEntryShowsItsLanguagesText) {
    for (const TRun& run : runs) {
        // Adds the language to each failure message, since the same checks run for all of them.
        SCOPED_TRACE(run.language.toStdString());
        for (const TLabel& label : kLabels) {
            const QString key = QString("shown:") + label.object;
            // A missing object stops the whole test here, later languages included, while a wrong
            // text below is only noted and the loop goes on.
            ASSERT_TRUE(run.Has(key)) << label.object;
            const QString shown = run.Value(key);
            // Asked separately because the comparison below would also pass if the shown and the
            // expected text were both empty.
            EXPECT_FALSE(shown.isEmpty()) << label.object;
            // This entry's text changes once a filter has been used, so only its presence is
            // checked here; the last test follows its text before and after.
            if (QString(label.object) == "action_FilterLast") continue;
            // English is compared with what the child reports as the form's own text, since the
            // two English wordings differ: the form has "&New..." where the English table has
            // "New(&N)...", the text Polish shows.
            const QString expected = run.language == "en"
                                         ? run.Value(QString("form:") + label.object)
                                         : tables.Text(label.table, run.language, label.id);
            EXPECT_EQ(shown, expected) << label.object;
        }
    }
}

// Fixed wordings next to the test above, which takes its expected texts from the data files. Here
// the expected text is written out, so a wrong row in the files or a misread file shows up too.
TEST_F(MenuLanguagesProcess, QuotedWordingInTheMenus) {
    // The pointers lead into runs, which does not change while a test is running.
    std::map<QString, const TRun*> by;
    for (const TRun& run : runs) by[run.language] = &run;
    // Has to be fatal: looking up a language that is not in the map would insert a null pointer,
    // and the checks below follow it directly.
    ASSERT_EQ(by.size(), 13u);
    const struct {
        // Has to be a name from kLanguages, for the same reason.
        const char* language;
        const char* object;
        // Compared character by character, so the spaces at the end of "Lasso  " and full-width
        // brackets belong to the expected text.
        const char* text;
    } cases[] = {
        {"en", "menu_File", "&File"},
        {"en", "action_FileNew", "&New..."},
        {"en", "action_HelpMT", "Multi-Threading"},
        {"pl", "action_HelpMT", "Optimize with Multi-Thread Processing"},
        {"pl", "action_FileNew", "New(&N)..."},
        {"hi", "action_SelectAll", "Add(&A)"},
        {"bn", "menu_Filter", "Filter(&R)"},
        {"ja", "action_EditResolution", "画像解像度(&I)..."},
        {"ja", "action_Snap3D", "3Dパース"},
        {"ja", "action_FileExportAPNG", "アニメーション書き出し（APNG）..."},
        {"ja", "menu_FileExportImage", "書き出し..."},
        {"ko", "action_AnimeOnion", "애니메이션 모드(&F)"},
        {"zh_Hant", "action_AnimeOnionLower", "選擇前一禎 (下方圖層) "},
        {"de", "action_ToolLasso", "Lasso  "},
        {"de", "action_ToolHand", "Hand"},
        {"de", "menu_Filter", "Filter(&R)"},
        {"de", "action_WindowPalette", "Palette"},
        {"de", "action_SnapCircle", "Snap, Kreis"},
        {"ru", "action_FileLapseAlways", "Always Record Timelapse..."},
        {"ru", "action_LayerConvertMask", "&Слой маски"},
        {"es", "action_FilterPoster", "Posterización (&P)..."},
        {"ko", "action_SnapOff", "Off(&O)"},
        {"fr", "action_SnapRadial", "Radial(&R)"},
        {"pt", "action_ViewHideBrushCursor", "Ocultar Cursor do Pincel (&C)"},
        {"fr", "action_ViewZoom100", "100%"},
        {"ja", "action_WindowNewView", "キャンバスの新規ビュー..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(by[c.language]->Value(QString("shown:") + c.object), QString::fromUtf8(c.text))
            << c.language << " " << c.object;
    }
    // The ideographic space between the words stays where the text is English.
    EXPECT_EQ(by["pl"]->Value("shown:action_FileExportAPNG"),
              QString::fromUtf8("Export\u3000Animation (APNG)..."));
    EXPECT_EQ(by["pl"]->Value("shown:menu_FileExportAnime"),
              QString::fromUtf8("Export\u3000Animation"));
}

// Command names and categories in every language, English included: the table text without its
// trailing "(&X)" and its last "...".
TEST_F(MenuLanguagesProcess, CommandNamesAndCategories) {
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.language.toStdString());
        // For these languages command names come from the English table even where the language
        // has a row of its own. Menu entries differ: there the language's own row is used first.
        const QString language =
            run.language == "hi" || run.language == "bn" || run.language == "pl" ? QString("en")
                                                                                 : run.language;
        // Counts the commands really compared, because the loop passes over those the child does
        // not report.
        int checked = 0;
        for (const TLabel& command : kCommands) {
            const QString key = QString("command:") + command.object;
            // A command the table does not hold has no name to check.
            if (!run.Has(key)) continue;
            ++checked;
            // The filter commands stand in the Layer table, whose row 0 is the title of the Layer
            // menu. Their category is row 32 instead, so FilterLevel in Spanish expects "Filtro"
            // after the tab.
            const bool filter = QString(command.object).startsWith("Filter");
            const QString category = Plain(tables.Text(command.table, language, filter ? 32 : 0));
            // Name and category arrive as one value with a tab between them, both without marker
            // and dots: AnimeOnionPlay in German reads "AutoPlay", a tab, "Animation".
            EXPECT_EQ(run.Value(key),
                      Plain(tables.Text(command.table, language, command.id)) + "\t" + category)
                << command.object;
        }
        // Without a lower limit the test would pass even if the child reported no commands at all.
        // Taking rows out of kCommands can bring the count below it.
        EXPECT_GE(checked, 130);
    }
    std::map<QString, const TRun*> by;
    for (const TRun& run : runs) by[run.language] = &run;
    const struct {
        const char* language;
        const char* command;
        // Name, tab and category as the child prints them. An ampersand outside a "(&X)" marker
        // stays, which is why "&Brightness/Contrast" and "(&Opacity)" appear here with theirs.
        const char* value;
    } cases[] = {
        {"en", "FileSaveAsDate", "Export As (Specify Date)\tFile"},
        {"en", "EditResolution", "Image Size\tEdit"},
        {"ja", "EditResolution", "画像解像度\t編集"},
        {"en", "FilterBrightness", "&Brightness/Contrast\tFilter"},
        {"es", "FilterLevel", "Niveles\tFiltro"},
        {"en", "SelectFromOpacity", "Create Selection from Layer (&Opacity)\tSelect"},
        {"ja", "SelectFromOpacity", "レイヤーを元に作成 / 不透明度\t選択範囲"},
        {"en", "LayerAdd32", "Add\tLayer"},
        {"en", "SnapSettings", "Snap Settings\tSnap"},
        {"en", "ToolObject", "Operation\tTool"},
        {"en", "ViewFlipInit", "Release Rotate/Flip\tView"},
        {"en", "ViewGridSettings", "Grid Settings\tView"},
        {"ru", "ViewZoom100", "100%\tВид"},
        {"de", "AnimeOnionPlay", "AutoPlay\tAnimation"},
        {"pl", "FileShortcut", "Shortcut Settings\tFile"},
    };
    // The lookup relies on each language in the list being among the runs, as in the menu test.
    for (const auto& c : cases)
        EXPECT_EQ(by[c.language]->Value(QString("command:") + c.command),
                  QString::fromUtf8(c.value))
            << c.language << " " << c.command;
}

// Takes together the texts that follow rules of their own: categories lose the marker but keep any
// dots, while tips, the last-filter entry and the layer name are compared with the table text as
// it stands.
TEST_F(MenuLanguagesProcess, ShortcutCategoriesNavigatorTipsLastFilterAnd3DLayerName) {
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.language.toStdString());
        // The row number is the position in kCategories, so the order of that list is part of what
        // is checked. Together with the check that no row 11 exists, it fixes the length of the
        // dialog's list.
        for (int row = 0; row < 11; ++row) {
            const QString shown = run.Value("category:" + QString::number(row));
            EXPECT_FALSE(shown.isEmpty()) << row;
            const TLabel& category = kCategories[row];
            // The Brush row has no table here, so for it the check above is the only one.
            if (!category.table) continue;
            // Unlike the command names, each language uses its own table here, Hindi, Bengali and
            // Polish included. The German row 3 is "Filter(&R)": the marker at 6 to 9 goes and
            // "Filter" remains.
            EXPECT_EQ(shown, WithoutMarker(tables.Text(category.table, run.language, category.id)))
                << category.object;
        }
        EXPECT_FALSE(run.Has("category:11"));
        // The navigator's tips come from the zoom bar table in every language, English included.
        for (int i = 0; i < 7; ++i) {
            // The child reports two texts per button with a tab between them, and both have to be
            // the same table row.
            const QString tip = tables.Text("zoom_bar", run.language, i);
            EXPECT_EQ(run.Value("navi:" + QString::number(i)), tip + "\t" + tip) << i;
        }
        // Row 86 is the entry's text before a filter has been used. Afterwards an arrow and the
        // filter's name follow it, here row 10, the Levels filter, with its marker and dots left
        // in.
        const QString last = tables.Text("menu_layer", run.language, 86);
        EXPECT_EQ(run.Value("lastFilterBefore"), last);
        EXPECT_EQ(run.Value("lastFilterAfter"),
                  last + " -> " + tables.Text("menu_layer", run.language, 10));
    }
    std::map<QString, const TRun*> by;
    for (const TRun& run : runs) by[run.language] = &run;
    // Snap > Add 3D Perspective names the new layer after the Snap menu's entry.
    for (const TRun& run : runs) {
        // Tells whether the layer was really added; the name on the next line is taken from row
        // 12, the perspective snap entry, and not from row 13, the entry that adds the layer.
        EXPECT_EQ(run.Value("added3d"), "1") << run.language.toStdString();
        EXPECT_EQ(run.Value("layer3d"), tables.Text("menu_snap", run.language, 12))
            << run.language.toStdString();
    }
    // From here on the expected texts are written out, so that a change in the data files cannot
    // alter both sides of the comparison unnoticed.
    EXPECT_EQ(by["ja"]->Value("layer3d"), QString::fromUtf8("3Dパース"));
    // Hindi, Bengali and Polish have to show the same words as English for this row.
    for (const char* english : {"en", "hi", "bn", "pl"})
        EXPECT_EQ(by[english]->Value("layer3d"), "3D Perspective") << english;
    EXPECT_EQ(by["en"]->Value("lastFilterAfter"), "Last Selected Filter -> Levels(&L)...");
    EXPECT_EQ(by["en"]->Value("navi:4"), "Clear Rotation\tClear Rotation");
    EXPECT_EQ(by["fr"]->Value("navi:6"),
              QString::fromUtf8("Faire basculer l’image horizontalement\tFaire basculer l’image "
                                "horizontalement"));
    // Rows count from 0 and include Brush at 7, which puts View at 8; Filter is row 3.
    EXPECT_EQ(by["en"]->Value("category:8"), "View");
    EXPECT_EQ(by["es"]->Value("category:3"), "Filtro");
    EXPECT_EQ(by["de"]->Value("category:3"), "Filter");
}

}  // namespace menu_languages_process_test
