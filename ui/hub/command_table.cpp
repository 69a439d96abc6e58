#include "ui/hub/command_table.h"

#include <iterator>

namespace {

// Table order is the shortcut dialog's row order and the shortcut file's group numbering, so it
// never changes; the dialog's categories are the eleven prefixes.
const char* const kCommandIds[] = {
    // File
    "FileNew", "FileNewClip", "FileOpen", "FileOpenAsLayer", "FileSave", "FileSaveAs",
    "FileSaveAsDate", "FileLapseBegin", "FileLapseEnd", "FileExport", "FileExportCMYK",
    "FileExportICO", "FilePrint", "FileEnv", "FileShortcut",
    // Edit
    "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditCopyMerged", "EditPaste", "EditTrim",
    "EditRotLeft", "EditRotRight", "EditRotMirror", "EditResolution", "EditResize", "EditExpansion",
    // Layer
    "LayerAdd32", "LayerAdd8", "LayerAdd1", "LayerAddMask", "LayerAddStencil", "LayerAddFolder",
    "LayerDuplicate", "LayerMerge", "LayerMergeFolder", "LayerCombineInFolder", "LayerMergeAll",
    "LayerAddKoma", "LayerRasterMaterial", "LayerRemove", "LayerHorizontally", "LayerVertically",
    "LayerVisible", "LayerPropProtect", "LayerPropClipping", "LayerPropLock", "LayerPropDraft",
    "LayerPropDialog", "LayerFill", "LayerClear", "LayerClearThrough",
    // Filter
    "FilterLevel", "FilterBrightness", "FilterHue", "FilterToneCurve", "FilterPoster",
    "FilterGradMap", "FilterNegaPosi", "FilterMonoY", "FilterMonoRGB", "FilterChannelOp",
    "FilterChromaticAberration", "FilterGauss", "FilterMosaic", "FilterExtract", "FilterCloud",
    "FilterSand",
    // Select
    "SelectAll", "SelectDeselect", "SelectInverse", "SelectExpand", "SelectContract",
    "SelectTransform", "SelectFree", "SelectMesh", "SelectBorder", "SelectHighlight", "SelectAnts",
    "SelectFromOpacity", "SelectFromBrightness", "SelectFromForeColor",
    // Snap
    "SnapOff", "SnapParallel", "SnapCrisscross", "SnapFour", "SnapRadial", "SnapCircle",
    "SnapCurve", "Snap3D", "SnapGrid", "SnapGuide", "SnapSettings", "SnapDrawCurve",
    "SnapDrawCurveFade",
    // Color
    "ColorTransparent", "ColorSwap", "ColorInit", "ColorGradEdit",
    // Brush
    "BrushPrev", "BrushNext", "BrushPrevSize", "BrushNextSize", "BrushOpacityDown",
    "BrushOpacityUp", "BrushBS", "BrushEdit",
    // View
    "ViewZoomIn", "ViewZoomOut", "ViewZoomAdjust", "ViewZoom100", "ViewZoom200", "ViewRight",
    "ViewLeft", "ViewFlipInit", "ViewFlip", "ViewActiveLayer", "ViewGrid", "ViewGridSettings",
    "ViewTrans", "ViewCheckerDark",
    // Anime
    "AnimeOnion", "AnimeOnionNextPrev", "AnimeOnionNextPrevLoop", "AnimeOnionNum1",
    "AnimeOnionNum2", "AnimeOnionNum3", "AnimeOnionBase", "AnimeOnionBright", "AnimeOnionOpacity",
    "AnimeOnionPlay", "AnimeOnionUpper", "AnimeOnionLower",
    // Tool
    "ToolBrush", "ToolEraser", "ToolDotBrush", "ToolMove", "ToolFill", "ToolFillLasso",
    "ToolBucket", "ToolGradient", "ToolSelect", "ToolLasso", "ToolWand", "ToolSelectPen",
    "ToolSelectErase", "ToolText", "ToolObject", "ToolDivide", "ToolSpoit", "ToolHand"};

static_assert(std::size(kCommandIds) == CommandTable::kCommandCount, "152 commands");

enum : unsigned { kCtrl = 1, kShift = 2, kAlt = 4 };

struct TDefaultBinding {
    const char* id;
    const char* key;
    unsigned modifiers;
};

// Applied in this order. Ctrl+Shift+N is given twice on purpose: both commands hold it.
const TDefaultBinding kDefaults[] = {
    {"FileNew", "N", kCtrl},
    {"FileNewClip", "N", kCtrl | kShift},
    {"FileOpen", "O", kCtrl},
    {"FileSave", "S", kCtrl},
    {"FileSaveAs", "S", kCtrl | kShift},
    {"FilePrint", "P", kCtrl},
    {"FileEnv", "K", kCtrl},
    {"EditUndo", "Z", kCtrl},
    {"EditRedo", "Y", kCtrl},
    {"EditCut", "X", kCtrl},
    {"EditCopy", "C", kCtrl},
    {"EditCopyMerged", "C", kCtrl | kShift},
    {"EditPaste", "V", kCtrl},
    {"EditResolution", "I", kCtrl | kAlt},
    {"EditResize", "C", kCtrl | kAlt},
    {"LayerFill", "Insert", 0},
    {"LayerClear", "Delete", 0},
    {"LayerClearThrough", "Delete", kShift},
    {"LayerRemove", "Delete", kCtrl | kShift},
    {"LayerAdd32", "N", kCtrl | kShift},
    {"LayerDuplicate", "J", kCtrl},
    {"LayerMerge", "E", kCtrl},
    {"FilterLevel", "L", kCtrl},
    {"FilterHue", "U", kCtrl},
    {"SelectAll", "A", kCtrl},
    {"SelectDeselect", "D", kCtrl},
    {"SelectInverse", "I", kCtrl | kShift},
    {"SelectTransform", "T", kCtrl},
    {"SelectBorder", "B", kCtrl},
    {"SnapOff", "1", 0},
    {"SnapParallel", "2", 0},
    {"SnapCrisscross", "3", 0},
    {"SnapFour", "4", 0},
    {"SnapRadial", "5", 0},
    {"SnapCircle", "6", 0},
    {"SnapCurve", "7", 0},
    {"Snap3D", "8", 0},
    {"SnapGrid", "9", 0},
    {"SnapSettings", "0", 0},
    {"ColorTransparent", "Z", kShift},
    {"ColorSwap", "X", 0},
    {"ColorInit", "D", 0},
    {"BrushPrevSize", "[", 0},
    {"BrushNextSize", "]", 0},
    {"BrushOpacityDown", "F11", 0},
    {"BrushOpacityUp", "F12", 0},
    {"ViewZoomIn", "+", kCtrl},
    {"ViewZoomOut", "-", kCtrl},
    {"ViewZoomAdjust", "0", kCtrl},
    {"ViewRight", "Right", 0},
    {"ViewLeft", "Left", 0},
    {"ViewFlipInit", "Up", 0},
    {"ViewFlip", "Down", 0},
    {"ViewGrid", "G", kCtrl},
    {"ViewGridSettings", "G", kCtrl | kShift},
    {"AnimeOnionUpper", "Up", kCtrl},
    {"AnimeOnionLower", "Down", kCtrl},
    {"ToolBrush", "B", 0},
    {"ToolDotBrush", "B", kShift},
    {"ToolEraser", "E", 0},
    {"ToolMove", "V", 0},
    {"ToolBucket", "G", 0},
    {"ToolGradient", "G", kShift},
    {"ToolFill", "N", 0},
    {"ToolFillLasso", "L", kShift},
    {"ToolSelect", "M", 0},
    {"ToolLasso", "L", 0},
    {"ToolWand", "W", 0},
    {"ToolSelectPen", "S", 0},
    {"ToolSelectErase", "S", kShift},
    {"ToolObject", "O", 0},
    {"ToolDivide", "O", kShift},
    {"ToolText", "T", 0},
    {"ToolSpoit", "I", 0},
    {"ToolHand", "H", 0},
};

static_assert(std::size(kDefaults) == CommandTable::kDefaultCount, "75 default bindings");

// The id keeps the historical spelling: it is what the shortcut dialog shows for a conflict.
const char kReservedCloseId[] = "Researved::FileClose";

}  // namespace

bool CommandEntry::sameBinding(const CommandEntry& other) const {
    return key == other.key && ctrl == other.ctrl && shift == other.shift && alt == other.alt;
}

void CommandEntry::unbind() {
    key.clear();
    ctrl = shift = alt = false;
}

QString CommandEntry::keyLabel() const {
    QString text;
    if (ctrl) text += "Ctrl+";
    if (shift) text += "Shift+";
    if (alt) text += "Alt+";
    return text + key;
}

CommandTable::CommandTable() {
    registerCommands();
    resetDefaults();
}

void CommandTable::registerCommands() {
    entries.clear();
    entries.reserve(kCommandCount);
    for (const char* id : kCommandIds) {
        CommandEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.displayName = entry.id;
        entries.append(entry);
    }
    reserved.clear();
    CommandEntry close;
    close.id = QString::fromLatin1(kReservedCloseId);
    close.displayName = close.id;
    close.ctrl = true;
    close.key = "W";
    reserved.append(close);
}

void CommandTable::resetDefaults() {
    clearBindings();
    for (const TDefaultBinding& row : kDefaults) {
        CommandEntry entry;
        entry.id = QString::fromLatin1(row.id);
        entry.key = QString::fromLatin1(row.key);
        entry.ctrl = row.modifiers & kCtrl;
        entry.shift = row.modifiers & kShift;
        entry.alt = row.modifiers & kAlt;
        setBinding(entry);
    }
}

int CommandTable::indexOf(const QString& id) const {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return i;
    }
    return -1;
}

void CommandTable::setBinding(const CommandEntry& entry) {
    const int i = indexOf(entry.id);
    if (i < 0) return;
    CommandEntry& target = entries[i];
    target.key = entry.key;
    target.ctrl = entry.ctrl;
    target.shift = entry.shift;
    target.alt = entry.alt;
}

void CommandTable::clearBindings() {
    for (CommandEntry& entry : entries) entry.unbind();
}

void CommandTable::clearBindingsOf(const QString& id) {
    for (CommandEntry& entry : entries) {
        if (entry.id == id) entry.unbind();
    }
}

namespace {

bool findIn(const QList<CommandEntry>& list, const CommandEntry& binding, CommandEntry& found) {
    for (const CommandEntry& entry : list) {
        if (entry.sameBinding(binding)) {
            found = entry;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CommandTable::findByBinding(const CommandEntry& binding, CommandEntry& found) const {
    return findIn(entries, binding, found);
}

bool CommandTable::findReserved(const CommandEntry& binding, CommandEntry& found) const {
    return findIn(reserved, binding, found);
}

QString CommandTable::keyText(const QString& id) {
    const int i = indexOf(id);
    if (i < 0) return QString();
    CommandEntry& entry = entries[i];
    CommandEntry reservedEntry;
    if (findReserved(entry, reservedEntry)) {
        entry.unbind();
        return QString();
    }
    return entry.keyLabel();
}

void CommandTable::entriesWithPrefix(const QString& prefix, QList<CommandEntry>& out) const {
    for (const CommandEntry& entry : entries) {
        if (entry.id.startsWith(prefix)) out.append(entry);
    }
}

void CommandTable::setTexts(const QString& id, const QString& displayName,
                            const QString& category) {
    const int i = indexOf(id);
    if (i < 0) return;
    entries[i].displayName = displayName;
    entries[i].category = category;
}
