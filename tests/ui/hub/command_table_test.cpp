// The command table: registration order, the factory bindings, key texts, the reserved Ctrl+W
// and the lookups by id, prefix and binding.
#include "ui/hub/command_table.h"

#include <gtest/gtest.h>

#include "ui/hub/ui_hub.h"

namespace {

CommandEntry binding(const char* id, const char* key, bool ctrl, bool shift, bool alt) {
    CommandEntry e;
    e.id = id;
    e.key = key;
    e.ctrl = ctrl;
    e.shift = shift;
    e.alt = alt;
    return e;
}

int boundCount(const CommandTable& table) {
    int n = 0;
    for (const CommandEntry& e : table.commands()) n += e.isBound();
    return n;
}

TEST(CommandTable, RegistersTheCommandsInGroupOrder) {
    CommandTable table;
    const QList<CommandEntry>& list = table.commands();
    ASSERT_EQ(list.size(), 152);
    // The first and last of each run; the positions are the shortcut file's group numbers.
    const struct {
        int position;
        const char* id;
    } cases[] = {{0, "FileNew"},
                 {14, "FileShortcut"},
                 {15, "EditUndo"},
                 {27, "EditExpansion"},
                 {28, "LayerAdd32"},
                 {52, "LayerClearThrough"},
                 {53, "FilterLevel"},
                 {68, "FilterSand"},
                 {69, "SelectAll"},
                 {79, "SelectAnts"},
                 {82, "SelectFromForeColor"},
                 {83, "SnapOff"},
                 {95, "SnapDrawCurveFade"},
                 {96, "ColorTransparent"},
                 {99, "ColorGradEdit"},
                 {100, "BrushPrev"},
                 {107, "BrushEdit"},
                 {108, "ViewZoomIn"},
                 {121, "ViewCheckerDark"},
                 {122, "AnimeOnion"},
                 {133, "AnimeOnionLower"},
                 {134, "ToolBrush"},
                 {151, "ToolHand"}};
    for (const auto& c : cases) EXPECT_EQ(list[c.position].id, c.id) << c.position;
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].displayName, list[i].id);
        EXPECT_TRUE(list[i].category.isEmpty());
        EXPECT_EQ(table.indexOf(list[i].id), i) << "ids are unique";
    }
    ASSERT_EQ(table.reservedBindings().size(), 1);
    const CommandEntry& close = table.reservedBindings()[0];
    EXPECT_EQ(close.id, "Researved::FileClose");
    EXPECT_TRUE(close.sameBinding(binding("", "W", true, false, false)));
}

TEST(CommandTable, DefaultsBindExactly75) {
    CommandTable table;
    EXPECT_EQ(boundCount(table), 75);
    table.clearBindings();
    EXPECT_EQ(boundCount(table), 0);
    table.resetDefaults();
    EXPECT_EQ(boundCount(table), 75);
    for (const char* unbound : {"FileShortcut", "LayerAdd8", "ViewZoom100", "SelectAnts"})
        EXPECT_EQ(table.keyText(unbound), "") << unbound;
}

TEST(CommandTable, KeyTextsPutModifiersFirst) {
    CommandTable table;
    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"FileNew", "Ctrl+N"},
        {"FileNewClip", "Ctrl+Shift+N"},
        {"LayerAdd32", "Ctrl+Shift+N"},
        {"EditResolution", "Ctrl+Alt+I"},
        {"LayerClearThrough", "Shift+Delete"},
        {"BrushOpacityDown", "F11"},
        {"ViewZoomIn", "Ctrl++"},
        {"ViewZoomOut", "Ctrl+-"},
        {"ToolDivide", "Shift+O"},
        {"ToolWand", "W"},
        {"SnapSettings", "0"},
        {"AnimeOnionUpper", "Ctrl+Up"},
        {"FileRasterize", ""},
        {"SnapSave", ""},
        {"filenew", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(table.keyText(c.id), c.text) << c.id;
}

TEST(CommandTable, ReservedBindingIsDroppedByKeyText) {
    CommandTable table;
    table.setBinding(binding("FileOpen", "W", true, false, false));
    EXPECT_EQ(table.keyText("FileOpen"), "");
    EXPECT_FALSE(table.commands()[table.indexOf("FileOpen")].isBound()) << "dropped for good";
    // Only Ctrl+W itself is reserved.
    table.setBinding(binding("FileOpen", "W", true, true, false));
    EXPECT_EQ(table.keyText("FileOpen"), "Ctrl+Shift+W");
    table.setBinding(binding("FileOpen", "W", true, false, true));
    EXPECT_EQ(table.keyText("FileOpen"), "Ctrl+Alt+W");
}

TEST(CommandTable, HandEditedBindingsKeepTheirText) {
    CommandTable table;
    table.setBinding(binding("FileNew", "", true, false, false));
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+");
    EXPECT_EQ(table.commands()[0].keyLabel(), "Ctrl+");
    table.setBinding(binding("FileNew", "n", true, false, false));
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+n");
    // A lower-case key is another binding.
    CommandEntry found;
    EXPECT_FALSE(table.findByBinding(binding("", "N", true, false, false), found));
    EXPECT_TRUE(table.findByBinding(binding("", "n", true, false, false), found));
    EXPECT_EQ(found.id, "FileNew");
}

TEST(CommandTable, FindByBindingReportsTheEarlierHolder) {
    CommandTable table;
    CommandEntry found;
    found.id = "untouched";
    ASSERT_TRUE(table.findByBinding(binding("", "N", true, true, false), found));
    EXPECT_EQ(found.id, "FileNewClip");
    EXPECT_EQ(found.key, "N");
    CommandEntry missing;
    missing.id = "untouched";
    EXPECT_FALSE(table.findByBinding(binding("", "F24", false, false, false), missing));
    EXPECT_EQ(missing.id, "untouched");
    EXPECT_FALSE(table.findReserved(binding("", "N", true, true, false), missing));
    EXPECT_TRUE(table.findReserved(binding("", "W", true, false, false), missing));
}

TEST(CommandTable, UnknownIdsChangeNothing) {
    CommandTable table;
    const QList<CommandEntry> before = table.commands();
    table.setBinding(binding("FileRasterize", "R", true, false, false));
    table.setTexts("SnapSave", "Save", "Snap");
    table.clearBindingsOf("Nothing");
    const QList<CommandEntry>& after = table.commands();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_TRUE(after[i].sameBinding(before[i])) << i;
        EXPECT_EQ(after[i].displayName, before[i].displayName);
    }
    table.clearBindingsOf("FileNew");
    EXPECT_EQ(table.keyText("FileNew"), "");
    EXPECT_EQ(table.keyText("FileNewClip"), "Ctrl+Shift+N");
    EXPECT_EQ(boundCount(table), 74);
}

TEST(CommandTable, SetBindingAndTextsKeepTheOtherFields) {
    CommandTable table;
    table.setTexts("FileSave", "Save", "File");
    table.setBinding(binding("FileSave", "F2", false, false, true));
    const CommandEntry& e = table.commands()[table.indexOf("FileSave")];
    EXPECT_EQ(e.displayName, "Save");
    EXPECT_EQ(e.category, "File");
    EXPECT_EQ(table.keyText("FileSave"), "Alt+F2");
}

TEST(CommandTable, PrefixesMatchExactly) {
    CommandTable table;
    const struct {
        const char* prefix;
        int count;
    } cases[] = {{"File", 15}, {"Filter", 16}, {"Other", 0}, {"", 152}, {"Tool", 18}, {"file", 0}};
    for (const auto& c : cases) {
        QList<CommandEntry> out;
        table.entriesWithPrefix(c.prefix, out);
        EXPECT_EQ(out.size(), c.count) << c.prefix;
        // Copies: changing them leaves the table alone.
        if (!out.isEmpty()) out[0].key = "Q";
    }
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+N");
}

TEST(CommandTable, LivesInTheHub) {
    EXPECT_EQ(UIHub::instance()->commandTable.commands().size(), 152);
    EXPECT_EQ(UIHub::instance()->commandTable.keyText("EditUndo"), "Ctrl+Z");
}

}  // namespace
