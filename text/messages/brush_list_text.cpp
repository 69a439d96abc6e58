/*
 * Looks up brush list, group and panel texts in three row tables and composes the names of the
 * built-in presets. A preset's entry holds up to two text ids and a suffix; PresetPart resolves
 * each id through the panel table or the brush editor's table, and presetBrushName joins the
 * pieces. Because the parts are looked up on each call, the name follows the current interface
 * language. The last few presets skip the tables and use fixed names.
 */
#include "text/messages/brush_list_text.h"

#include <iterator>

#include "text/language/text_coverage.h"
#include "text/language/text_table.h"
#include "text/messages/brush_edit_text.h"

namespace {

const TTextRow kBrushListRows[] = {
#include "text/brush_list_rows.inc"
};

const TTextRow kBrushGroupRows[] = {
#include "text/brush_group_rows.inc"
};

const TTextRow kBrushPanelRows[] = {
#include "text/brush_panel_rows.inc"
};

const TCoverageRange kBrushPanelCoverage[] = {
#include "text/brush_panel_coverage.inc"
};

// Preset names: one or two panel ids (negative ids are brush editor ids), then a plain suffix.
struct TPresetName {
    // The order of entries is the preset number, so inserting one renumbers all that follow.
    int first;
    int second;
    const char* digits;
};

// Neither 0 nor a negative number can mark an unused part: 0 is a panel id and negative ids select
// the brush editor's table.
constexpr int kNoText = 0x7fffffff;
constexpr int kEditMix = -48;
constexpr int kEditEdgePen = -33;

const TPresetName kPresetNames[] = {
    {0, kNoText, ""},
    {10, kNoText, ""},
    {1, kNoText, ""},
    {1, 42, ""},
    {1, 43, ""},
    {3, kNoText, ""},
    {2, kNoText, ""},
    {2, kNoText, ""},
    {4, kNoText, ""},
    {4, 44, ""},
    {5, kNoText, ""},
    {6, kNoText, ""},
    {kEditMix, kNoText, ""},
    {kEditMix, kNoText, "2"},
    {kEditEdgePen, kNoText, ""},
    {kEditEdgePen, kNoText, "2"},
    {118, kNoText, ""},
    {115, kNoText, ""},
    {115, kNoText, "2"},
    {116, kNoText, ""},
    {117, kNoText, ""},
    {119, kNoText, ""},
    {119, kNoText, "2"},
    {119, kNoText, "3"},
    {120, kNoText, ""},
    {120, kNoText, "2"},
    {120, kNoText, "3"},
    {121, kNoText, ""},
    {122, kNoText, ""},
    {100, kNoText, ""},
    {101, kNoText, ""},
    {102, kNoText, ""},
    {103, kNoText, ""},
    {103, kNoText, " 2"},
    {104, kNoText, ""},
    {105, kNoText, ""},
    {106, kNoText, ""},
    {107, kNoText, ""},
};

// The last three presets bear the product's name in every language.
const char* const kProductPresetNames[] = {"Brelvane", "Brelvane2", "Brelvane3"};

QString PresetPart(int id) {
    if (id == kNoText) return QString();
    return id < 0 ? uiTextBrushEdit(-id) : uiTextBrushPanel(id);
}

}  // namespace

QString uiTextBrushList(int id) {
    return lookUpText(kBrushListRows, id);
}

QString uiTextBrushGroup(int id) {
    return lookUpText(kBrushGroupRows, id);
}

QString uiTextBrushPanel(int id) {
    return lookUpText(kBrushPanelRows, id);
}

bool brushPanelTextIsOwn(int language, int id) {
    return hasOwnText(kBrushPanelCoverage, kBrushPanelRows, language, id);
}

QString presetBrushName(int n) {
    constexpr int named = int(std::size(kPresetNames));
    if (n >= 0 && n < named) {
        // Preset 13 is {-48, kNoText, "2"}: brush editor text 48, an empty second part, then "2".
        const TPresetName& p = kPresetNames[n];
        return PresetPart(p.first) + PresetPart(p.second) + QString::fromLatin1(p.digits);
    }
    // With 38 composed entries, presets 38 to 40 take the fixed names 0 to 2.
    if (n >= named && n < named + int(std::size(kProductPresetNames)))
        return QString::fromLatin1(kProductPresetNames[n - named]);
    return QString();
}
