// The command table: registration order, the factory bindings, key texts, the reserved Ctrl+W,
// the lookups by id, prefix and binding, the display names and the shortcut file.
#include "ui/hub/command_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "base/io/settings_file.h"
#include "ui/hub/ui_hub.h"

namespace {

// Builds an entry with an id, a key and modifiers and leaves the display name and category at
// their defaults. With an id it is a change to pass to setBinding; with an empty id it is only a
// pattern for sameBinding, findByBinding and findReserved, which compare the key and the three
// modifiers and not the id.
CommandEntry binding(const char* id, const char* key, bool ctrl, bool shift, bool alt) {
    CommandEntry e;
    e.id = id;
    e.key = key;
    e.ctrl = ctrl;
    e.shift = shift;
    e.alt = alt;
    return e;
}

// Adds isBound() as 0 or 1 for each entry. It asks the entries directly and not through keyText,
// because keyText can itself unbind a command that holds a reserved binding, and the count would
// then depend on what was asked before.
int boundCount(const CommandTable& table) {
    int n = 0;
    for (const CommandEntry& e : table.commands()) n += e.isBound();
    return n;
}

// Moving or inserting a command shifts the positions of all later ones, and with them the group
// numbers that save writes. Loading goes by the id inside a group, so the position matters for the
// file's layout and not for finding the command again.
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
    // Before setupTexts runs, a command shows its own id as its name and has no category.
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].displayName, list[i].id);
        EXPECT_TRUE(list[i].category.isEmpty());
        // If two entries shared an id, indexOf could return only one of their positions, so the
        // comparison would fail for the other.
        EXPECT_EQ(table.indexOf(list[i].id), i) << "ids are unique";
    }
    // The reserved bindings are a list of their own, outside the 152 commands. The id is compared
    // exactly as it is spelled here.
    ASSERT_EQ(table.reservedBindings().size(), 1);
    const CommandEntry& close = table.reservedBindings()[0];
    EXPECT_EQ(close.id, "Researved::FileClose");
    EXPECT_TRUE(close.sameBinding(binding("", "W", true, false, false)));
}

// 75 of the 152 commands start with a key, which leaves 77 without one. Clearing takes the count
// to 0 and resetDefaults brings back the same 75, so a change to the factory bindings must change
// this number and the others derived from it below.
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

// The modifiers are written before the key and joined with a plus, so the plus key with Ctrl reads
// "Ctrl++". FileNewClip and LayerAdd32 share Ctrl+Shift+N: the table accepts two holders of one
// binding. An id the table does not have gives an empty text and no error, and "filenew" shows
// that ids are matched by case.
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

// setBinding stores Ctrl+W without complaint; it is keyText that notices the clash, returns an
// empty text and clears the binding in the table. The order of the two checks therefore matters:
// isBound is false only because keyText was asked first.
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

// The table does not tidy what it is given. An empty key with Ctrl set still yields the modifier
// part, "Ctrl+", both from the table and from the entry's own keyLabel (FileNew is entry 0). Keys
// are kept in the case they came in.
TEST(CommandTable, HandEditedBindingsKeepTheirText) {
    CommandTable table;
    table.setBinding(binding("FileNew", "", true, false, false));
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+");
    EXPECT_EQ(table.commands()[0].keyLabel(), "Ctrl+");
    table.setBinding(binding("FileNew", "n", true, false, false));
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+n");
    // A lower-case key is another binding.
    CommandEntry found;
    // FileNew gave up its default Ctrl+N when it was set to a small n, and no other command holds
    // Ctrl+N, so the capital letter finds nothing.
    EXPECT_FALSE(table.findByBinding(binding("", "N", true, false, false), found));
    EXPECT_TRUE(table.findByBinding(binding("", "n", true, false, false), found));
    EXPECT_EQ(found.id, "FileNew");
}

// Two commands hold Ctrl+Shift+N by default. The search goes in table order, so FileNewClip, in
// the first run, is reported before LayerAdd32 at position 28.
TEST(CommandTable, FindByBindingReportsTheEarlierHolder) {
    CommandTable table;
    CommandEntry found;
    found.id = "untouched";
    ASSERT_TRUE(table.findByBinding(binding("", "N", true, true, false), found));
    EXPECT_EQ(found.id, "FileNewClip");
    EXPECT_EQ(found.key, "N");
    CommandEntry missing;
    missing.id = "untouched";
    // A failed search returns false and leaves the caller's entry as it was, so a caller must look
    // at the result before using the entry.
    EXPECT_FALSE(table.findByBinding(binding("", "F24", false, false, false), missing));
    EXPECT_EQ(missing.id, "untouched");
    // findReserved looks only at the reserved list: Ctrl+Shift+N is taken by commands but is not
    // reserved.
    EXPECT_FALSE(table.findReserved(binding("", "N", true, true, false), missing));
    EXPECT_TRUE(table.findReserved(binding("", "W", true, false, false), missing));
}

TEST(CommandTable, UnknownIdsChangeNothing) {
    CommandTable table;
    // A copy by value, so it keeps the state from before the three calls below and can be compared
    // with the table afterwards.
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
    // Clearing goes by the whole id. FileNewClip begins with "FileNew" but keeps its key, and the
    // count falls by exactly one, from 75 to 74.
    table.clearBindingsOf("FileNew");
    EXPECT_EQ(table.keyText("FileNew"), "");
    EXPECT_EQ(table.keyText("FileNewClip"), "Ctrl+Shift+N");
    EXPECT_EQ(boundCount(table), 74);
}

// The entry passed to setBinding has an empty name and category. The texts are set first, so a
// setBinding that stored the whole entry, and not just its key and modifiers, would wipe them and
// fail here.
TEST(CommandTable, SetBindingAndTextsKeepTheOtherFields) {
    CommandTable table;
    table.setTexts("FileSave", "Save", "File");
    table.setBinding(binding("FileSave", "F2", false, false, true));
    const CommandEntry& e = table.commands()[table.indexOf("FileSave")];
    EXPECT_EQ(e.displayName, "Save");
    EXPECT_EQ(e.category, "File");
    EXPECT_EQ(table.keyText("FileSave"), "Alt+F2");
}

// The counts follow from the positions checked above: File runs from 0 to 14 (15 commands), Filter
// from 53 to 68 (16) and Tool from 134 to 151 (18). An empty prefix matches all 152, and "file"
// matches none because case counts.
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
    // The "File" pass changed the key of its first result, which is FileNew, to Q. The table still
    // has Ctrl+N, so the results are copies.
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+N");
}

// setupTexts fills in names and categories from the menu wording. An ampersand in the wording
// stays in the name, while a trailing "..." must not appear.
TEST(CommandTable, NamesComeFromTheMenuTexts) {
    CommandTable table;
    table.setupTexts();
    const struct {
        const char* id;
        const char* name;
        const char* category;
    } cases[] = {
        {"FileNew", "New", "File"},
        {"FileSaveAsDate", "Export As (Specify Date)", "File"},
        {"FileExportCMYK", "Export (CMYK format PSD)", "File"},
        {"AnimeOnionPlay", "AutoPlay", "Animation"},
        {"ColorSwap", "Swap Fore/BG", "Color"},
        {"SelectFromBrightness", "Create Selection from Layer (&Brightness)", "Select"},
        {"SelectFromOpacity", "Create Selection from Layer (&Opacity)", "Select"},
        {"FilterBrightness", "&Brightness/Contrast", "Filter"},
        {"LayerPropDialog", "Show Property Dialog", "Layer"},
        {"BrushBS", "Brush Script Editor", "Brush"},
        {"ToolDotBrush", "Dot Brush", "Tool"},
        {"ToolHand", "Hand", "Tool"},
        // The one command without a menu text keeps its id and no category.
        {"AnimeOnionNextPrevLoop", "AnimeOnionNextPrevLoop", ""},
    };
    for (const auto& c : cases) {
        // indexOf gives a negative number for an unknown id, and that must not be used as an
        // index. The ids in the cases above therefore have to be commands of the table.
        const CommandEntry& e = table.commands()[table.indexOf(c.id)];
        EXPECT_EQ(e.displayName, c.name) << c.id;
        EXPECT_EQ(e.category, c.category) << c.id;
    }
    // Counts entries with a category, as an entry without a menu text still has its id for a name:
    // 152 commands less AnimeOnionNextPrevLoop makes 151.
    int named = 0;
    for (const CommandEntry& e : table.commands()) {
        named += !e.category.isEmpty();
        EXPECT_FALSE(e.displayName.isEmpty()) << e.id.toStdString();
        EXPECT_FALSE(e.displayName.endsWith("...")) << e.id.toStdString();
    }
    EXPECT_EQ(named, 151);
    // Colour balance has a menu text but is no command of the table: the pass adds nothing.
    EXPECT_EQ(table.commands().size(), 152);
    EXPECT_LT(table.indexOf("FilterColorBalance"), 0);
    EXPECT_EQ(table.keyText("FilterColorBalance"), "");
    // Bindings are untouched, and a reset keeps the texts.
    EXPECT_EQ(boundCount(table), 75);
    // Clearing and resetting work on the bindings alone, so the name survives both calls and
    // setupTexts need not be run again.
    table.clearBindings();
    table.resetDefaults();
    EXPECT_EQ(table.commands()[0].displayName, "New");
}

// Each test gets its own fixture object and so its own temporary folder, which is deleted with it.
// The file itself does not exist until a test writes or saves it.
class ShortcutFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Shortcut.ini");
    }
    // Replaces the whole file. The bytes are flushed when f is destroyed on return, so a load
    // right after this call sees them. A failed assertion here ends only this helper and not the
    // test that called it.
    void Write(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // look the same to the caller.
    QByteArray Read() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString path;
};

// The texts are set up first so that the last check means something: names such as "Export As" are
// in the table and could have been written.
TEST_F(ShortcutFile, SaveWritesEveryCommandInTableOrder) {
    CommandTable table;
    table.setupTexts();
    // An older file's groups and keys do not survive.
    Write("[200]\nid=FileNew\n[0]\nextra=1\n");
    ASSERT_TRUE(table.save(path));
    std::unique_ptr<QSettings> file = neet::NewIniSettings(path.toStdWString());
    QStringList groups = file->childGroups();
    // Exactly 152 groups, numbered from 0 to 151, also means that the old group 200 is gone.
    ASSERT_EQ(groups.size(), 152);
    for (int n = 0; n < 152; ++n) {
        ASSERT_TRUE(groups.contains(QString::number(n))) << n;
        file->beginGroup(QString::number(n));
        // The list must match completely, so the old "extra" key in group 0 would fail here.
        EXPECT_EQ(file->childKeys(), QStringList({"alt", "ctrl", "id", "key", "shift"})) << n;
        EXPECT_EQ(file->value("id").toString(), table.commands()[n].id);
        file->endGroup();
    }
    EXPECT_EQ(file->value("0/key").toString(), "N");
    EXPECT_EQ(file->value("0/ctrl").toString(), "true");
    EXPECT_EQ(file->value("0/shift").toString(), "false");
    // FileOpenAsLayer has no key, yet its group is written with all five keys. Were it left out,
    // reading would stop at the gap and lose the commands after it.
    EXPECT_EQ(file->value("3/id").toString(), "FileOpenAsLayer");
    EXPECT_EQ(file->value("3/key").toString(), "");
    EXPECT_EQ(file->value("3/ctrl").toString(), "false");
    // The texts are never written.
    EXPECT_FALSE(Read().contains("Export As"));
}

// The bindings are chosen to be hard to store: a cleared default, all three modifiers, a small
// letter, and the backslash and comma, which have a meaning of their own in QSettings' INI format
// and must be escaped or quoted.
TEST_F(ShortcutFile, SavedBindingsComeBackExactly) {
    CommandTable table;
    table.setBinding(binding("FileNew", "", false, false, false));
    table.setBinding(binding("LayerAdd8", "F5", true, true, true));
    table.setBinding(binding("ToolHand", "\\", false, false, true));
    table.setBinding(binding("ViewZoom100", ",", true, false, false));
    table.setBinding(binding("ViewZoom200", "n", true, false, false));
    ASSERT_TRUE(table.save(path));
    // This table starts with the factory bindings, so the cleared FileNew is equal only if its
    // empty key in the file replaces the default Ctrl+N.
    CommandTable other;
    ASSERT_TRUE(other.load(path));
    for (int i = 0; i < 152; ++i)
        EXPECT_TRUE(other.commands()[i].sameBinding(table.commands()[i])) << i;
    EXPECT_EQ(other.keyText("ToolHand"), "Alt+\\");
    EXPECT_EQ(other.keyText("FileNew"), "");
}

// Groups are read from 0 upwards until a number is missing. In the first case there is no group 2,
// so group 3 with FileSave is not reached. In the second, the unknown id in group 1 is passed over
// and group 2 is still read, but the missing group 3 hides ToolBrush in group 4.
TEST_F(ShortcutFile, ReadingStopsAtTheFirstGapAndSkipsUnknownIds) {
    const struct {
        const char* file;
        const char* texts;  // the bound commands' key texts, in table order
    } cases[] = {
        {"[0]\nid=FileNew\nkey=N\nctrl=true\n"
         "[1]\nid=FileOpen\nkey=O\nctrl=true\n"
         "[3]\nid=FileSave\nkey=S\nctrl=true\n",
         "FileNew=Ctrl+N FileOpen=Ctrl+O"},
        {"[0]\nid=FileOpen\nkey=Q\nctrl=true\n"
         "[1]\nid=FileRasterize\nkey=R\n"
         "[2]\nid=ToolHand\nkey=F2\nalt=true\n"
         "[4]\nid=ToolBrush\nkey=B\n",
         "FileOpen=Ctrl+Q ToolHand=Alt+F2"},
    };
    for (const auto& c : cases) {
        Write(c.file);
        CommandTable table;
        ASSERT_TRUE(table.load(path));
        QStringList texts;
        // Collects every bound command and not just those in the file, which shows that a
        // successful load drops the factory bindings first: commands the file does not give end up
        // without a key.
        for (const CommandEntry& e : table.commands()) {
            if (e.isBound()) texts << e.id + "=" + table.keyText(e.id);
        }
        EXPECT_EQ(texts.join(' '), c.texts);
    }
}

TEST_F(ShortcutFile, HandEditedGroupsAreTakenAsWritten) {
    // Left-out keys count as empty or false. Group 0 has no key and gives "Ctrl+"; group 3 has no
    // ctrl and so takes away the Ctrl that group 2 gave ToolHand.
    Write(
        "[0]\nid=FileNew\nctrl=true\n"
        "[1]\nid=FileOpen\nkey=W\nctrl=true\n"
        "[2]\nid=ToolHand\nkey=n\nctrl=true\n"
        "[3]\nid=ToolHand\nkey=H\n");
    CommandTable table;
    ASSERT_TRUE(table.load(path));
    EXPECT_EQ(table.keyText("FileNew"), "Ctrl+");
    // The reserved close key is read, then dropped as its key text is asked for.
    EXPECT_TRUE(table.commands()[table.indexOf("FileOpen")].isBound());
    EXPECT_EQ(table.keyText("FileOpen"), "");
    EXPECT_FALSE(table.commands()[table.indexOf("FileOpen")].isBound());
    // The later of two groups with one id wins.
    EXPECT_EQ(table.keyText("ToolHand"), "H");
}

// A load that finds no usable group returns false and must not have cleared anything by then, or
// the user would be left without shortcuts.
TEST_F(ShortcutFile, NoFileOrNoReadableGroupKeepsTheBindings) {
    const struct {
        const char* name;
        bool exists;
        QByteArray bytes;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"cut to nothing", true, "[0"},
        {"not INI", true, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"no group 0", true, "[1]\nid=FileNew\nkey=Q\n"},
        {"empty id", true, "[0]\nid=\nkey=Q\n"},
        {"other keys only", true, "[General]\nfoo=bar\n"},
    };
    for (const auto& c : cases) {
        // Removes the file of the case before, so that a case which writes none really runs
        // without one.
        QFile::remove(path);
        if (c.exists) Write(c.bytes);
        CommandTable table;
        // F7 differs from ToolHand's default H, so falling back to the defaults would show up. The
        // command was bound already, and the count stays at 75.
        table.setBinding(binding("ToolHand", "F7", false, false, false));
        EXPECT_FALSE(table.load(path)) << c.name;
        EXPECT_EQ(boundCount(table), 75) << c.name;
        EXPECT_EQ(table.keyText("EditUndo"), "Ctrl+Z") << c.name;
        EXPECT_EQ(table.keyText("ToolHand"), "F7") << c.name;
        // Loading leaves the user's file as it was.
        if (c.exists) EXPECT_EQ(Read(), c.bytes) << c.name;
    }
}

// The snapshot is taken while the factory bindings are in place. After the clear and the new
// Shift+B only one command is bound; restoring brings back all 75, with ToolHand on H.
TEST_F(ShortcutFile, SnapshotRestoresBindingsAndKeepsTexts) {
    CommandTable table;
    table.setupTexts();
    table.takeSnapshot();
    table.resetDefaults();
    table.clearBindings();
    table.setBinding(binding("ToolHand", "B", false, true, false));
    table.restoreSnapshot();
    EXPECT_EQ(boundCount(table), 75);
    EXPECT_EQ(table.keyText("ToolHand"), "H");
    EXPECT_EQ(table.commands()[table.indexOf("ToolHand")].displayName, "Hand");
}

// keepsShift is false for the punctuation keys and for keys without a name, and true for the
// digits, letters, function keys and named keys tried here. The unnamed cases include near misses:
// F25 just past the last function key, Enter beside Return, and 0x61, the code of a small a, where
// Qt's letter keys use the capitals' codes.
TEST(CommandTable, KeyNamesCoverTheVocabulary) {
    const QList<int> keys = CommandTable::namedKeys();
    // 10 digits, 26 letters, 24 function keys, 13 punctuation keys and 8 named ones.
    EXPECT_EQ(keys.size(), 81);
    const struct {
        int key;
        const char* name;
        bool shift;
    } cases[] = {
        {Qt::Key_0, "0", true},           {Qt::Key_9, "9", true},
        {Qt::Key_A, "A", true},           {Qt::Key_Z, "Z", true},
        {Qt::Key_F1, "F1", true},         {Qt::Key_F24, "F24", true},
        {Qt::Key_Minus, "-", false},      {Qt::Key_Plus, "+", false},
        {Qt::Key_Backslash, "\\", false}, {Qt::Key_Comma, ",", false},
        {Qt::Key_Slash, "/", false},      {Qt::Key_Backspace, "Backspace", true},
        {Qt::Key_Return, "Return", true}, {Qt::Key_Down, "Down", true},
        {Qt::Key_Space, "", false},       {Qt::Key_Escape, "", false},
        {Qt::Key_Enter, "", false},       {Qt::Key_Shift, "", false},
        {Qt::Key_Home, "", false},        {Qt::Key_F25, "", false},
        {Qt::Key_Adiaeresis, "", false},  {0x61, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandTable::keyName(c.key), c.name) << c.key;
        EXPECT_EQ(CommandTable::keepsShift(c.key), c.shift) << c.key;
    }
    for (int key : keys) EXPECT_FALSE(CommandTable::keyName(key).isEmpty()) << key;
}

// The hub is one object for the whole test program, so this only reads from its table. A test that
// changed the bindings there without putting them back could make these checks fail.
TEST(CommandTable, LivesInTheHub) {
    EXPECT_EQ(UIHub::instance()->commandTable.commands().size(), 152);
    EXPECT_EQ(UIHub::instance()->commandTable.keyText("EditUndo"), "Ctrl+Z");
}

}  // namespace
