/*
 * Keeps one list of command entries in a fixed order, with their key bindings and display texts.
 * The constructor fills the list from the id table and lays the factory bindings over it;
 * resetting and loading a shortcut file both go through the same setter, which finds entries by id
 * and ignores unknown ones. Conflicts are not prevented on the way in: a search by binding reports
 * the first holder, and a command loses the reserved binding only when its key text is asked for.
 * Texts come in a separate step, so entries carry their ids as names until then.
 */
#include "ui/hub/command_table.h"

#include <QFileInfo>
#include <QSettings>
#include <iterator>
#include <memory>

#include "base/io/settings_file.h"
#include "text/messages/general_text.h"
#include "text/messages/menu_text.h"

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

// Ties the list to the public constant, so adding or dropping an id without changing kCommandCount
// stops the build. Only the number is checked; a repeated or misspelt id would pass.
static_assert(std::size(kCommandIds) == CommandTable::kCommandCount, "152 commands");

// One bit per modifier, so a row can combine them with |. These values stay inside the factory
// table: entries and the shortcut file hold three separate flags instead.
enum : unsigned { kCtrl = 1, kShift = 2, kAlt = 4 };

// The id has to match one in kCommandIds exactly, or setBinding() drops the row. The key has to be
// spelled as keyName() spells it, because bindings are compared as plain text.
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

// A row naming an unregistered command still counts here, so this check does not show that all the
// rows take effect.
static_assert(std::size(kDefaults) == CommandTable::kDefaultCount, "75 default bindings");

// The id keeps the historical spelling: it is what the shortcut dialog shows for a conflict.
const char kReservedCloseId[] = "Researved::FileClose";

}  // namespace

// Ids and texts play no part. Two unbound entries are equal by this test, so a search with an
// unbound entry finds the first unbound command rather than nothing.
bool CommandEntry::sameBinding(const CommandEntry& other) const {
    return key == other.key && ctrl == other.ctrl && shift == other.shift && alt == other.alt;
}

// The flags have to go along with the key, since isBound() counts an entry with a lone modifier as
// bound. Id, name and category stay.
void CommandEntry::unbind() {
    key.clear();
    ctrl = shift = alt = false;
}

// The modifiers come in a fixed order whatever way the binding was made: Ctrl and Shift with N
// give "Ctrl+Shift+N", Ctrl with the plus key gives "Ctrl++", and an unbound entry gives empty
// text.
QString CommandEntry::keyLabel() const {
    QString text;
    if (ctrl) text += "Ctrl+";
    if (shift) text += "Shift+";
    if (alt) text += "Alt+";
    return text + key;
}

namespace {

// The name is more than a label: it is stored as the binding's key and written to the shortcut
// file. Changing one would leave bindings saved under the old name without a match.
struct TNamedKey {
    int key;
    const char* name;
};

// The keys whose name is not the character of their code.
const TNamedKey kNamedKeys[] = {
    {Qt::Key_Minus, "-"},       {Qt::Key_Plus, "+"},
    {Qt::Key_Equal, "="},       {Qt::Key_AsciiCircum, "^"},
    {Qt::Key_Backslash, "\\"},  {Qt::Key_At, "@"},
    {Qt::Key_BracketLeft, "["}, {Qt::Key_Semicolon, ";"},
    {Qt::Key_Colon, ":"},       {Qt::Key_BracketRight, "]"},
    {Qt::Key_Comma, ","},       {Qt::Key_Period, "."},
    {Qt::Key_Slash, "/"},       {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Return, "Return"}, {Qt::Key_Insert, "Insert"},
    {Qt::Key_Delete, "Delete"}, {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},         {Qt::Key_Right, "Right"},
    {Qt::Key_Down, "Down"},
};

// Qt gives digits and capital letters their character codes, so two range checks are enough, and
// keyName() can turn such a code straight into its character.
bool isDigitOrLetter(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
}

// Relies on Qt numbering the function keys one after another; keyName() does its subtraction on
// the same ground.
bool isFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F24;
}

}  // namespace

QString CommandTable::keyName(int qtKey) {
    if (isDigitOrLetter(qtKey)) return QString(QChar(qtKey));
    // The distance from F1 plus one is the number on the key: for F5 the difference is 4, which
    // gives "F5".
    if (isFunctionKey(qtKey)) return "F" + QString::number(qtKey - Qt::Key_F1 + 1);
    for (const TNamedKey& named : kNamedKeys) {
        if (named.key == qtKey) return QString::fromLatin1(named.name);
    }
    // Empty text is the sign for a key that cannot be named, so callers can tell it from a usable
    // key.
    return QString();
}

// Has to cover the same ranges as keyName(), or a key could have a name and yet be missing from
// this list. As it stands it gives 10 digits, 26 letters, 24 function keys and the 21 table rows,
// 81 in all.
QList<int> CommandTable::namedKeys() {
    QList<int> keys;
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) keys.append(key);
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) keys.append(key);
    for (int key = Qt::Key_F1; key <= Qt::Key_F24; ++key) keys.append(key);
    for (const TNamedKey& named : kNamedKeys) keys.append(named.key);
    return keys;
}

bool CommandTable::keepsShift(int qtKey) {
    if (isDigitOrLetter(qtKey) || isFunctionKey(qtKey)) return true;
    // The remaining named keys are split here: these eight type no character, so Shift cannot turn
    // them into another one. The 13 punctuation keys fall to the default, as does a key with no
    // name. A key newly added to kNamedKeys also gives false until it is listed here.
    switch (qtKey) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            return true;
        default:
            return false;
    }
}

CommandTable::CommandTable() {
    // Registration has to come first: bindings are only written into entries that already exist,
    // so in the other order all the factory bindings would be dropped silently.
    registerCommands();
    resetDefaults();
}

void CommandTable::registerCommands() {
    // Starting from an empty list lets this be called again without doubling the commands. Such a
    // call also discards bindings and display texts, so resetDefaults() or load(), and
    // setupTexts(), have to follow it.
    entries.clear();
    entries.reserve(kCommandCount);
    for (const char* id : kCommandIds) {
        CommandEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.displayName = entry.id;
        entries.append(entry);
    }
    // The reserved binding lives in a list of its own, which keeps it out of indexOf(), the prefix
    // search and the saved file; no setter can change it.
    reserved.clear();
    CommandEntry close;
    close.id = QString::fromLatin1(kReservedCloseId);
    close.displayName = close.id;
    close.ctrl = true;
    close.key = "W";
    reserved.append(close);
}

void CommandTable::resetDefaults() {
    // Clearing first matters for the commands without a factory row: a key the user gave one of
    // them would otherwise survive the reset.
    clearBindings();
    for (const TDefaultBinding& row : kDefaults) {
        CommandEntry entry;
        entry.id = QString::fromLatin1(row.id);
        entry.key = QString::fromLatin1(row.key);
        // Each flag is its bit turned into a bool. For kCtrl | kShift, which is 3, the tests give
        // 1, 2 and 0, so Ctrl and Shift are set and Alt is not.
        entry.ctrl = row.modifiers & kCtrl;
        entry.shift = row.modifiers & kShift;
        entry.alt = row.modifiers & kAlt;
        setBinding(entry);
    }
}

// The position found here is also the group number that save() gives the command. The comparison
// is case-sensitive.
int CommandTable::indexOf(const QString& id) const {
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return i;
    }
    return -1;
}

// Copies only the key and the flags, so callers can pass an entry with nothing but an id and a
// binding filled in, and the command keeps its texts. Another command with the same binding is
// neither looked for nor unbound; a caller that wants bindings to be unique has to ask
// findByBinding() first.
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

// Visits the whole list instead of stopping at the first match, so an unknown id simply changes
// nothing.
void CommandTable::clearBindingsOf(const QString& id) {
    for (CommandEntry& entry : entries) {
        if (entry.id == id) entry.unbind();
    }
}

namespace {

// Shared by the searches of commands and of reserved bindings. The result is a copy, so changing
// it does not change the table, and it is left untouched when nothing matches.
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

// With the factory bindings, Ctrl+Shift+N gives "FileNewClip", which stands before "LayerAdd32" in
// the table; the second holder is not reported.
bool CommandTable::findByBinding(const CommandEntry& binding, CommandEntry& found) const {
    return findIn(entries, binding, found);
}

bool CommandTable::findReserved(const CommandEntry& binding, CommandEntry& found) const {
    return findIn(reserved, binding, found);
}

QString CommandTable::keyText(const QString& id) {
    const int i = indexOf(id);
    if (i < 0) return QString();
    // A reference, not a copy: the unbinding below has to reach the table itself, which is why
    // this lookup is not const.
    CommandEntry& entry = entries[i];
    CommandEntry reservedEntry;
    // Neither setBinding() nor load() turns away Ctrl+W, so a command can arrive here holding it.
    // Once it is unbound, a later save() writes it without a key. The match is exact, so
    // Ctrl+Shift+W is left alone.
    if (findReserved(entry, reservedEntry)) {
        entry.unbind();
        return QString();
    }
    return entry.keyLabel();
}

// Appends in table order and does not empty the list first, so several prefixes can be gathered
// into one list. An empty prefix matches every command.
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

namespace {

using TTextTable = QString (*)(int);

// Holds the lookup function and a number rather than the text itself, so the text is fetched anew
// at each setupTexts() call and not fixed when the program starts.
struct TCommandText {
    const char* id;
    TTextTable table;
    int textId;
};

// The first pair of fields finds the category's title and the second gives the commands under it.
// The rows are only pointed at, so they have to be arrays that last as long as the table.
struct TCategoryText {
    TTextTable table;
    int textId;
    const TCommandText* rows;
    size_t count;
};

// Rows are matched to commands by id, so in these text tables the order is free and a missing row
// only leaves a command with the name it had.
const TCommandText kFileTexts[] = {
    {"FileNew", uiTextMenuFile, 1},         {"FileNewClip", uiTextMenuFile, 2},
    {"FileOpen", uiTextMenuFile, 3},        {"FileOpenAsLayer", uiTextMenuFile, 17},
    {"FileSave", uiTextMenuFile, 5},        {"FileSaveAs", uiTextMenuFile, 6},
    {"FileSaveAsDate", uiTextMenuFile, 18}, {"FileLapseBegin", uiTextMenuFile, 28},
    {"FileLapseEnd", uiTextMenuFile, 29},   {"FileExport", uiTextMenuFile, 13},
    {"FileExportCMYK", uiTextMenuFile, 15}, {"FileExportICO", uiTextMenuFile, 23},
    {"FilePrint", uiTextMenuFile, 11},      {"FileEnv", uiTextMenuFile, 8},
    {"FileShortcut", uiTextMenuFile, 10},
};

const TCommandText kEditTexts[] = {
    {"EditUndo", uiTextMenuEdit, 1},        {"EditRedo", uiTextMenuEdit, 2},
    {"EditCut", uiTextMenuEdit, 3},         {"EditCopy", uiTextMenuEdit, 4},
    {"EditCopyMerged", uiTextMenuEdit, 12}, {"EditPaste", uiTextMenuEdit, 5},
    {"EditTrim", uiTextMenuEdit, 6},        {"EditRotLeft", uiTextMenuEdit, 7},
    {"EditRotRight", uiTextMenuEdit, 8},    {"EditRotMirror", uiTextMenuEdit, 9},
    {"EditResolution", uiTextMenuEdit, 10}, {"EditResize", uiTextMenuEdit, 11},
    {"EditExpansion", uiTextMenuEdit, 14},
};

// Six rows, "LayerVisible" and the five "LayerProp" ones, take their text from uiTextLayer instead
// of the menu's table, so a number here means nothing without the function beside it.
const TCommandText kLayerTexts[] = {
    {"LayerAdd32", uiTextMenuLayer, 1},
    {"LayerAdd8", uiTextMenuLayer, 15},
    {"LayerAdd1", uiTextMenuLayer, 16},
    {"LayerAddMask", uiTextMenuLayer, 47},
    {"LayerAddStencil", uiTextMenuLayer, 48},
    {"LayerAddFolder", uiTextMenuLayer, 20},
    {"LayerDuplicate", uiTextMenuLayer, 2},
    {"LayerMerge", uiTextMenuLayer, 3},
    {"LayerMergeFolder", uiTextMenuLayer, 21},
    {"LayerCombineInFolder", uiTextMenuLayer, 53},
    {"LayerMergeAll", uiTextMenuLayer, 30},
    {"LayerAddKoma", uiTextMenuLayer, 25},
    {"LayerRasterMaterial", uiTextMenuLayer, 26},
    {"LayerRemove", uiTextMenuLayer, 4},
    {"LayerHorizontally", uiTextMenuLayer, 9},
    {"LayerVertically", uiTextMenuLayer, 8},
    {"LayerVisible", uiTextLayer, 305},
    {"LayerPropProtect", uiTextLayer, 302},
    {"LayerPropClipping", uiTextLayer, 303},
    {"LayerPropLock", uiTextLayer, 304},
    {"LayerPropDraft", uiTextLayer, 306},
    {"LayerPropDialog", uiTextLayer, 307},
    {"LayerFill", uiTextMenuLayer, 5},
    {"LayerClear", uiTextMenuLayer, 6},
    {"LayerClearThrough", uiTextMenuLayer, 72},
};

// The filters have no text function of their own: their numbers belong to the layer menu's table
// and must not clash in meaning with the rows above.
const TCommandText kFilterTexts[] = {
    {"FilterLevel", uiTextMenuLayer, 10},
    {"FilterBrightness", uiTextMenuLayer, 77},
    {"FilterHue", uiTextMenuLayer, 11},
    {"FilterToneCurve", uiTextMenuLayer, 44},
    {"FilterPoster", uiTextMenuLayer, 78},
    // Labelled by the menu texts but not one of the table's commands: passed over.
    {"FilterColorBalance", uiTextMenuLayer, 45},
    {"FilterGradMap", uiTextMenuLayer, 61},
    {"FilterNegaPosi", uiTextMenuLayer, 73},
    {"FilterMonoY", uiTextMenuLayer, 74},
    {"FilterMonoRGB", uiTextMenuLayer, 75},
    {"FilterChannelOp", uiTextMenuLayer, 46},
    {"FilterChromaticAberration", uiTextMenuLayer, 49},
    {"FilterGauss", uiTextMenuLayer, 12},
    {"FilterMosaic", uiTextMenuLayer, 13},
    {"FilterExtract", uiTextMenuLayer, 22},
    {"FilterCloud", uiTextMenuLayer, 33},
    {"FilterSand", uiTextMenuLayer, 34},
};

const TCommandText kSelectTexts[] = {
    {"SelectAll", uiTextMenuSelect, 1},
    {"SelectDeselect", uiTextMenuSelect, 2},
    {"SelectInverse", uiTextMenuSelect, 3},
    {"SelectExpand", uiTextMenuSelect, 4},
    {"SelectContract", uiTextMenuSelect, 5},
    {"SelectTransform", uiTextMenuSelect, 8},
    {"SelectFree", uiTextMenuSelect, 16},
    {"SelectMesh", uiTextMenuSelect, 10},
    {"SelectBorder", uiTextMenuSelect, 9},
    {"SelectHighlight", uiTextMenuSelect, 11},
    {"SelectAnts", uiTextMenuSelect, 13},
    {"SelectFromOpacity", uiTextMenuSelect, 6},
    {"SelectFromBrightness", uiTextMenuSelect, 7},
    {"SelectFromForeColor", uiTextMenuSelect, 12},
};

const TCommandText kSnapTexts[] = {
    {"SnapOff", uiTextMenuSnap, 1},
    {"SnapParallel", uiTextMenuSnap, 2},
    {"SnapCrisscross", uiTextMenuSnap, 3},
    {"SnapFour", uiTextMenuSnap, 4},
    {"SnapRadial", uiTextMenuSnap, 5},
    {"SnapCircle", uiTextMenuSnap, 6},
    {"SnapCurve", uiTextMenuSnap, 7},
    {"Snap3D", uiTextMenuSnap, 12},
    {"SnapGrid", uiTextMenuSnap, 15},
    {"SnapGuide", uiTextMenuSnap, 16},
    {"SnapSettings", uiTextMenuSnap, 14},
    {"SnapDrawCurve", uiTextMenuSnap, 9},
    {"SnapDrawCurveFade", uiTextMenuSnap, 10},
};

const TCommandText kColorTexts[] = {
    {"ColorTransparent", uiTextMenuColor, 5},
    {"ColorSwap", uiTextMenuColor, 1},
    {"ColorInit", uiTextMenuColor, 2},
    {"ColorGradEdit", uiTextMenuColor, 11},
};

// These texts sit in the general table from 2101 up, next to 2100, which serves as the category's
// title.
const TCommandText kBrushTexts[] = {
    {"BrushPrev", uiTextGeneral, 2101},        {"BrushNext", uiTextGeneral, 2102},
    {"BrushPrevSize", uiTextGeneral, 2103},    {"BrushNextSize", uiTextGeneral, 2104},
    {"BrushOpacityDown", uiTextGeneral, 2112}, {"BrushOpacityUp", uiTextGeneral, 2113},
    {"BrushBS", uiTextGeneral, 2105},          {"BrushEdit", uiTextGeneral, 2110},
};

// The text numbers do not follow the row order, as "ViewRight" with 6 before "ViewLeft" with 4
// shows, so they cannot be worked out from a command's position.
const TCommandText kViewTexts[] = {
    {"ViewZoomIn", uiTextMenuView, 1},     {"ViewZoomOut", uiTextMenuView, 2},
    {"ViewZoomAdjust", uiTextMenuView, 3}, {"ViewZoom100", uiTextMenuView, 28},
    {"ViewZoom200", uiTextMenuView, 29},   {"ViewRight", uiTextMenuView, 6},
    {"ViewLeft", uiTextMenuView, 4},       {"ViewFlipInit", uiTextMenuView, 5},
    {"ViewFlip", uiTextMenuView, 7},       {"ViewActiveLayer", uiTextMenuView, 30},
    {"ViewGrid", uiTextMenuView, 8},       {"ViewGridSettings", uiTextMenuView, 27},
    {"ViewTrans", uiTextMenuView, 9},      {"ViewCheckerDark", uiTextMenuView, 31},
};

// "AnimeOnionNextPrevLoop" has no menu text of its own.
const TCommandText kAnimeTexts[] = {
    {"AnimeOnion", uiTextMenuAnime, 15},       {"AnimeOnionNextPrev", uiTextMenuAnime, 20},
    {"AnimeOnionNum1", uiTextMenuAnime, 34},   {"AnimeOnionNum2", uiTextMenuAnime, 35},
    {"AnimeOnionNum3", uiTextMenuAnime, 36},   {"AnimeOnionBase", uiTextMenuAnime, 19},
    {"AnimeOnionBright", uiTextMenuAnime, 31}, {"AnimeOnionOpacity", uiTextMenuAnime, 32},
    {"AnimeOnionPlay", uiTextMenuAnime, 18},   {"AnimeOnionUpper", uiTextMenuAnime, 16},
    {"AnimeOnionLower", uiTextMenuAnime, 17},
};

const TCommandText kToolTexts[] = {
    {"ToolBrush", uiTextMenuTool, 1},        {"ToolEraser", uiTextMenuTool, 2},
    {"ToolDotBrush", uiTextMenuTool, 3},     {"ToolMove", uiTextMenuTool, 4},
    {"ToolFill", uiTextMenuTool, 5},         {"ToolFillLasso", uiTextMenuTool, 18},
    {"ToolBucket", uiTextMenuTool, 6},       {"ToolGradient", uiTextMenuTool, 7},
    {"ToolSelect", uiTextMenuTool, 8},       {"ToolLasso", uiTextMenuTool, 16},
    {"ToolWand", uiTextMenuTool, 9},         {"ToolSelectPen", uiTextMenuTool, 10},
    {"ToolSelectErase", uiTextMenuTool, 11}, {"ToolText", uiTextMenuTool, 14},
    {"ToolObject", uiTextMenuTool, 15},      {"ToolDivide", uiTextMenuTool, 17},
    {"ToolSpoit", uiTextMenuTool, 12},       {"ToolHand", uiTextMenuTool, 13},
};

// Taking the array by reference lets the compiler supply its length, so a count cannot fall out of
// step when rows are added: kColorTexts gives 4. A plain pointer would not compile here.
template <size_t N>
constexpr TCategoryText category(TTextTable table, int textId, const TCommandText (&rows)[N]) {
    return {table, textId, rows, N};
}

// One line for each of the eleven prefixes. Most titles are text 0 of the category's own table;
// the filters use 32 of the layer table and the brushes 2100 of the general one.
const TCategoryText kCategoryTexts[] = {
    category(uiTextMenuFile, 0, kFileTexts),     category(uiTextMenuEdit, 0, kEditTexts),
    category(uiTextMenuLayer, 0, kLayerTexts),   category(uiTextMenuLayer, 32, kFilterTexts),
    category(uiTextMenuSelect, 0, kSelectTexts), category(uiTextMenuSnap, 0, kSnapTexts),
    category(uiTextMenuColor, 0, kColorTexts),   category(uiTextGeneral, 2100, kBrushTexts),
    category(uiTextMenuView, 0, kViewTexts),     category(uiTextMenuAnime, 0, kAnimeTexts),
    category(uiTextMenuTool, 0, kToolTexts),
};

// Joined to a group number it makes a path such as "0/id", which is how QSettings names the value
// save() writes as "id" inside group "0".
const char kGroupId[] = "/id";

}  // namespace

// Can be run again at any time, for instance after the interface language changes, since it
// replaces names and categories and leaves bindings alone. It has to come after
// registerCommands(), which sets the names back to the ids.
void CommandTable::setupTexts() {
    for (const TCategoryText& group : kCategoryTexts) {
        const QString title = plainMenuText(group.table(group.textId));
        for (size_t i = 0; i < group.count; ++i) {
            const TCommandText& row = group.rows[i];
            setTexts(QString::fromLatin1(row.id), plainMenuText(row.table(row.textId)), title);
        }
    }
}

bool CommandTable::load(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    // Loading never alters the user's file, whatever it holds.
    std::unique_ptr<QSettings> file = neet::NewIniReader(path.toStdWString());
    // Unbinding first and then reading nothing would take every key away without a word.
    if (!file || file->status() != QSettings::NoError ||
        file->value(QStringLiteral("0") + kGroupId).toString().isEmpty())
        return false;
    // Every early return lies above this line, so a refused file leaves the table as it was. From
    // here the file alone decides: a command it does not mention ends up unbound and does not fall
    // back to its factory binding.
    clearBindings();
    for (int n = 0;; ++n) {
        const QString group = QString::number(n);
        const QVariant id = file->value(group + kGroupId);
        // Groups are read until the first gap: with "0", "1" and "3" in the file, "3" is never
        // reached. An id that is present but empty does not end the loop; it names no command and
        // is passed over.
        if (!id.isValid()) break;
        CommandEntry entry;
        entry.id = id.toString();
        // A missing value reads as empty text or false, so a group with only an id leaves its
        // command unbound. The key text is taken as it stands, without a check against the names
        // keyName() gives.
        entry.key = file->value(group + "/key").toString();
        entry.ctrl = file->value(group + "/ctrl").toBool();
        entry.shift = file->value(group + "/shift").toBool();
        entry.alt = file->value(group + "/alt").toBool();
        // The id decides which command is bound, not the group number, so a file in another order
        // still loads. If two groups name the same command, the later one wins.
        setBinding(entry);
    }
    return true;
}

bool CommandTable::save(const QString& path) const {
    std::unique_ptr<QSettings> file = neet::NewIniSettings(path.toStdWString());
    // QSettings keeps what an existing file already holds, so without this a leftover group "152"
    // would be read by load() straight after the last group written here.
    file->clear();
    // Unbound commands are written too because load() stops at the first group without an id;
    // leaving one out would cut off all the commands after it.
    for (int n = 0; n < entries.size(); ++n) {
        const CommandEntry& entry = entries[n];
        file->beginGroup(QString::number(n));
        file->setValue("id", entry.id);
        file->setValue("key", entry.key);
        file->setValue("ctrl", entry.ctrl);
        file->setValue("shift", entry.shift);
        file->setValue("alt", entry.alt);
        file->endGroup();
    }
    // Writing may be put off until now, so the status has to be read after the sync for a failed
    // write to show in the result.
    file->sync();
    return file->status() == QSettings::NoError;
}
