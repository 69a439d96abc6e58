// The palette panel through the real main window: a swatch click picks the foreground, a colour
// set elsewhere selects its first swatch, add, edit and the group names go through their dialogs,
// delete and clear ask first, the Colour menu's entries follow the group, and the sixteen groups
// with the chosen group, swatch size and lock go to the settings folder and come back.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <string>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/io/palette_files.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/widget_palette_grid.h"

namespace documents_test {
namespace {

// Runs the palette panel inside a real main window and checks it against three other places: the
// foreground colour held by the process-wide brush manager, the palette files in the settings
// folder, and the texts of the dialogs that came up. Tests usually put entries straight into a
// group with ShowGroup, act through a click, a menu action or a queued dialog answer, then compare
// the group in memory with the file on disk. Answers have to be queued before the action that asks
// for them. Files and colours outlive a window, so the fixture clears both around each test.
QString DataFolder() {
    return dataFolderLocation() + "/";
}

// Every group file of the settings folder that exists.
QStringList PaletteFiles() {
    QStringList names;
    // File names count from one while groups count from zero, and the first has no number: group 0
    // is Palette.ini, group 5 is Palette6.ini, group 15 is Palette16.ini.
    for (int g = 0; g < neet::kPaletteGroupCount; ++g) {
        const QString name = QString::fromStdWString(neet::PaletteFileName(g));
        if (QFile::exists(DataFolder() + name)) names << name;
    }
    return names;
}

// QFile::remove just returns false for a file that is not there, so this also works on an empty
// folder.
void RemovePaletteFiles() {
    for (int g = 0; g < neet::kPaletteGroupCount; ++g)
        QFile::remove(DataFolder() + QString::fromStdWString(neet::PaletteFileName(g)));
}

// Answers the file dialogs with queued paths (empty: cancelled) and keeps their captions.
class QueuedChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString& caption, const QString&,
                     const QString& filter) override {
        // Open and save draw from the same queue, so answers are used in the order the dialogs
        // come up, whichever kind they are.
        return next(caption, filter);
    }
    QString saveFile(QWidget*, const QString& caption, const QString&, const QString& filter,
                     QString*) override {
        return next(caption, filter);
    }

    QStringList answers;
    // One "caption|filter" entry for each dialog shown, cancelled ones included.
    QStringList asked;

private:
    QString next(const QString& caption, const QString& filter) {
        asked << caption + "|" + filter;
        // An empty queue gives the same empty path as a cancelled dialog, so a dialog that was not
        // expected does not stop the test; it only shows up in asked.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

class PalettePanelTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The settings folder is the process's: every test starts without group files.
        RemovePaletteFiles();
        // Colours and files are reset before the base SetUp, so that the window starts from the
        // clean state.
        Tools().ResetColors();
        DocumentWindowTest::SetUp();
    }

    void TearDown() override {
        Tools().ResetColors();
        DocumentWindowTest::TearDown();
        // Files go last, after the base has finished with the window, so that anything written
        // until then is removed too.
        RemovePaletteFiles();
    }

    // The manager belongs to a singleton and not to the window, which is why its colours survive
    // Restart and need ResetColors between tests.
    neet::CBrushManager& Tools() { return *neet::CMangaManager::Instance().GetBrushManager(); }
    WidgetPalette* Palette() { return window->palettePanel(); }
    const PaletteGrid& Grid() { return Palette()->list()->grid(); }

    // The exit's writers when asked, then a new window reading the settings folder.
    void Restart(bool save = true) {
        // Pass false when the test has put its own files in the folder; saving would write the old
        // window's groups over them.
        if (save) window->saveAll();
        // The old window is destroyed before the new one is made, so the two never share the
        // settings folder. Pointers to its panels, actions and canvases are dead from here on;
        // fetch them again through Palette() and window.
        window.reset();
        Settle();
        window = std::make_unique<MainWindow>();
        window->resize(1000, 800);
        window->show();
        Settle();
    }

    // What a user's double click delivers: press, release, double click, release. (QTest's
    // own double click on a widget sends the double-click event alone.)
    void DoubleClick(const QPoint& at) {
        QWidget* list = Palette()->list();
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
        // An edit dialog comes up within this sequence, so its answer must already be queued when
        // DoubleClick is called.
        QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }

    // A point of the list that hits the entry.
    QPoint CellOf(int index) {
        WidgetPaletteGrid* list = Palette()->list();
        // Asks the grid's own hit test point by point, row by row, and takes the first hit. It
        // therefore follows the swatch size and layout without knowing either.
        for (int y = 0; y < list->height(); ++y)
            for (int x = 0; x < list->width(); ++x)
                if (Grid().hitTest(x, y) == index) return QPoint(x, y);
        // The failure is recorded but does not stop the caller, which goes on with the point (0,
        // 0).
        ADD_FAILURE() << "entry " << index << " is not shown";
        return QPoint();
    }

    void ShowGroup(int group, const neet::TPalette& entries) {
        // Entries are stored before the group is selected, so that selecting it shows the new
        // ones. Nothing is written to disk here; tests that expect no files depend on that.
        Palette()->groups()[size_t(group)] = entries;
        Palette()->selectGroup(group);
        Settle();
    }
};

TEST_F(PalettePanelTest, SwatchClickSetsTheForegroundAndAStrokePaintsIt) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(Palette(), nullptr);
    ASSERT_TRUE(Palette()->list()->isVisible());
    const neet::TPalette& group = Palette()->groups()[0];
    // The loop uses index 7, so the group needs at least eight entries.
    ASSERT_GT(group.size(), 7u);
    int row = 40;
    // Two swatches in turn show that the second click replaces the first colour. Each gets its own
    // row, at y 40 and then 90, so the strokes do not overlap.
    for (int index : {7, 3}) {
        const uint32_t expected = group[size_t(index)].color | 0xFF000000u;
        // If the foreground already had this colour, the click would prove nothing.
        ASSERT_NE(Tools().GetForeColor(), expected);
        const std::vector<int> steps = HistorySteps(canvas);
        QTest::mouseClick(Palette()->list(), Qt::LeftButton, Qt::NoModifier, CellOf(index));
        Settle();
        EXPECT_EQ(Tools().GetForeColor(), expected) << index;
        EXPECT_EQ(Grid().currentIndex(), index);
        EXPECT_TRUE(Palette()->deleteAction()->isEnabled());
        // The colour panel follows; colours are not document state.
        EXPECT_EQ(window->colorPanel()->info()->code()->codeLabel()->text(),
                  "#" + colorCodeText(expected));
        EXPECT_EQ(HistorySteps(canvas), steps);

        const TDocumentCopy before = CopyDocument(canvas);
        Stroke(canvas, QPointF(30, row), QPointF(170, row), 14);
        ASSERT_TRUE(Drain(canvas));
        // Sampled at x 100, the middle of a stroke from 30 to 170, by comparing the document
        // before and after it.
        EXPECT_EQ(PaintedAt(before, CopyDocument(canvas), 100, row), expected) << index;
        row += 50;
    }
}

TEST_F(PalettePanelTest, ForegroundChangesSelectTheFirstRgbMatch) {
    ShowGroup(3, {{0xFF000000u, L"black"},
                  {0x80102030u, L"first"},  // alpha is not compared
                  {0xFF405060u, L"other"},
                  {0xFF102030u, L"second"}});
    ASSERT_EQ(Palette()->currentGroup(), 3);
    QLineEdit* red = window->colorPanel()->info()->code()->edit(0);
    // Rounds build on each other: a colour without a match leaves the selection of the round
    // before. For example 0x112030 matches no entry, so index 2 from 0x405060 stays. 0x102030
    // occurs twice, at 1 and 3, and the lower index wins although its alpha differs.
    const struct {
        uint32_t background;   // swapped in through the Colour menu
        const char* typedRed;  // then typed into the panel's R field, when given
        int current;
        const char* label;
    } cases[] = {
        {0xFF102030u, nullptr, 1, "first"}, {0xFF405060u, nullptr, 2, "other"},
        {0xFF112030u, nullptr, 2, "other"},  // no match: the current entry stays
        {0xFF402030u, "16", 1, "first"},     // R typed back to 0x10
        {0xFF000000u, nullptr, 0, "black"},
    };
    for (const auto& c : cases) {
        Tools().SetBackColor(c.background);
        // The swap brings the new background to the front, which changes the foreground from
        // outside the panel. What lands in the background does not matter, as the next round sets
        // it again.
        Trigger(window->form()->action_ColorSwap);
        if (c.typedRed) {
            QTest::mouseClick(red, Qt::LeftButton);
            // The old number is selected and deleted first, so the typed digits replace it. The
            // field is decimal: "16" gives 0x10, turning 0x402030 into 0x102030.
            red->selectAll();
            QTest::keyClick(red, Qt::Key_Backspace);
            QTest::keyClicks(red, QString::fromLatin1(c.typedRed));
            Settle();
        }
        EXPECT_EQ(Grid().currentIndex(), c.current) << std::hex << c.background;
        EXPECT_EQ(Palette()->nameLabel()->text(), QString::fromLatin1(c.label));
    }
}

TEST_F(PalettePanelTest, DeleteAndClearAskAndCancelChangesNothing) {
    const neet::TPalette entries = {
        {0xFF010101u, L"one"}, {0xFF020202u, L"two"}, {0xFF030303u, L"three"}};
    ShowGroup(5, entries);
    // Delete works on the current swatch, so "two" is selected by a click first.
    QTest::mouseClick(Palette()->list(), Qt::LeftButton, Qt::NoModifier, CellOf(1));
    Settle();
    ASSERT_EQ(Grid().currentIndex(), 1);

    script->button(QMessageBox::Cancel);
    Trigger(Palette()->deleteAction());
    EXPECT_EQ(script->texts.value(0), "Delete this color?\n\ntwo");
    EXPECT_EQ(Palette()->groups()[5], entries);
    // ShowGroup wrote nothing and the cancelled delete must not either, so the folder is still
    // empty.
    EXPECT_TRUE(PaletteFiles().isEmpty());

    script->button(QMessageBox::Ok);
    Trigger(Palette()->deleteAction());
    // The entry in the middle is removed and the others close up in their old order.
    const neet::TPalette left = {entries[0], entries[2]};
    EXPECT_EQ(Palette()->groups()[5], left);
    // Kept at once: the group's file holds what is left.
    neet::TPalette read;
    // Group 5 is the sixth, hence Palette6.ini; the clear question below calls it #6 for the same
    // reason.
    EXPECT_TRUE(neet::ReadPaletteFile((DataFolder() + "Palette6.ini").toStdWString(), read));
    EXPECT_EQ(read, left);

    script->button(QMessageBox::Cancel);
    Trigger(window->form()->action_ColorClearPalette);
    // Messages are counted from the start of the test: 0 and 1 were the two delete questions, so 2
    // is the first clear question.
    EXPECT_EQ(script->texts.value(2),
              "All palettes in the group will be deleted. Are you sure?\n\n#6");
    EXPECT_EQ(Palette()->groups()[5], left);

    script->button(QMessageBox::Ok);
    Trigger(window->form()->action_ColorClearPalette);
    EXPECT_TRUE(Palette()->groups()[5].empty());
    EXPECT_FALSE(Palette()->hasColors());
    // With no current swatch the label shows dashes, and delete has nothing to act on.
    EXPECT_EQ(Palette()->nameLabel()->text(), "---");
    EXPECT_FALSE(Palette()->deleteAction()->isEnabled());
    // The other groups are untouched.
    neet::TPalette defaults;
    neet::AppendDefaultPalette(defaults);
    EXPECT_EQ(Palette()->groups()[0], defaults);
    // Together these two say that every box had an answer waiting and that no queued answer was
    // left over.
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(PalettePanelTest, AFreshSettingsFolderGivesTheDefaultsAndExitWritesOnlyTheFirstFile) {
    neet::TPalette defaults;
    neet::AppendDefaultPalette(defaults);
    ASSERT_EQ(defaults.size(), 110u);
    EXPECT_EQ(Palette()->groups()[0], defaults);
    // Only the first group is filled with defaults; the others start empty.
    for (int g = 1; g < neet::kPaletteGroupCount; ++g)
        EXPECT_TRUE(Palette()->groups()[size_t(g)].empty()) << g;
    EXPECT_EQ(Palette()->currentGroup(), 0);
    EXPECT_EQ(Palette()->groupCombo()->count(), 16);
    // A group without a name keeps the space after its number, so the text ends in a blank.
    EXPECT_EQ(Palette()->groupCombo()->itemText(15), "#16 ");
    // The large swatches are the default.
    EXPECT_EQ(Grid().zoom(), 1.3);

    window->saveAll();
    // The fifteen empty groups, which had no file before, get none at exit.
    EXPECT_EQ(PaletteFiles(), QStringList{"Palette.ini"});
    neet::TPalette read;
    EXPECT_TRUE(neet::ReadPaletteFile((DataFolder() + "Palette.ini").toStdWString(), read));
    EXPECT_EQ(read, defaults);
}

TEST_F(PalettePanelTest, AllGroupsTheChosenGroupAndTheOptionsSurviveARestart) {
    neet::TPaletteGroups groups;
    // Group g gets g + 1 entries, so every group has a different length and no two could be mixed
    // up unnoticed. Green holds g * 16 + i, at most 255 for the last entry of the last group, and
    // blue holds 255 - i. Group 2, entry 1 is 0xFF0021FE, named "g2c1".
    for (int g = 0; g < neet::kPaletteGroupCount; ++g)
        for (int i = 0; i <= g; ++i)
            groups[size_t(g)].push_back(
                {0xFF000000u | uint32_t(g * 16 + i) << 8 | uint32_t(255 - i),
                 L"g" + std::to_wstring(g) + L"c" + std::to_wstring(i)});
    Palette()->groups() = groups;
    QComboBox* combo = Palette()->groupCombo();
    combo->setCurrentIndex(9);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
    // sends it itself.
    emit combo->activated(9);
    ASSERT_EQ(Palette()->currentGroup(), 9);
    // Large swatches are on by default, so one trigger turns them off and the zoom drops from 1.3
    // to 1.0.
    Trigger(window->form()->action_ColorLargePalette);
    Trigger(window->form()->action_ColorLockPalette);
    EXPECT_EQ(Grid().zoom(), 1.0);

    Restart();
    // The window is a new one, so this is another panel than the one the groups were put into.
    ASSERT_NE(Palette(), nullptr);
    for (int g = 0; g < neet::kPaletteGroupCount; ++g)
        EXPECT_EQ(Palette()->groups()[size_t(g)], groups[size_t(g)]) << g;
    EXPECT_EQ(Palette()->currentGroup(), 9);
    EXPECT_EQ(Palette()->groupCombo()->currentIndex(), 9);
    EXPECT_EQ(Grid().zoom(), 1.0);
    EXPECT_FALSE(window->form()->action_ColorLargePalette->isChecked());
    // The lock is checked after the Colour menu has been brought up to date from the restored
    // settings.
    window->updateColorMenu();
    EXPECT_TRUE(window->form()->action_ColorLockPalette->isChecked());
}

TEST_F(PalettePanelTest, GarbagePaletteFilesStillLetTheProgramStart) {
    // In Palette.ini the length is given because the text starts with a zero byte and would
    // otherwise end there. In Palette3.ini red 300 keeps its low byte, 300 - 256 = 44 or 0x2C, an
    // unreadable green counts as 0, and reading stops at the missing section 1, so "gap" is not
    // loaded.
    const struct {
        const char* file;
        int group;
        std::string bytes;
        neet::TPalette expected;
    } cases[] = {
        {"Palette.ini", 0, std::string("\0\xff\x01[[[\n=\n", 10), {}},
        // A serialised value is not trusted: the name reads empty.
        {"Palette2.ini", 1, "[0]\nname=@Variant(\\0\\0\\0\\x7f)\nr=1\n", {{0xFF010000u, L""}}},
        {"Palette3.ini", 2, "[0]\nname=a\nr=300\ng=x\n[2]\nname=gap\n", {{0xFF2C0000u, L"a"}}},
        {"Palette16.ini", 15, std::string(4096, '['), {}},
    };
    // Written where the last run left its files.
    window->saveAll();
    for (const auto& c : cases) {
        QFile file(DataFolder() + c.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), qint64(c.bytes.size()));
    }
    // Without saving, so the files just written are what the new window reads.
    Restart(false);
    ASSERT_NE(Palette(), nullptr);
    EXPECT_TRUE(window->isVisible());
    // A first file that exists but holds no entries gives an empty group; the defaults are for a
    // folder without that file.
    for (const auto& c : cases)
        EXPECT_EQ(Palette()->groups()[size_t(c.group)], c.expected) << c.file;
    EXPECT_EQ(Palette()->nameLabel()->text(), "---");
    // The panel still works: a colour set now finds nothing and picks nothing.
    window->form()->action_ColorSwap->trigger();
    EXPECT_EQ(Grid().currentIndex(), -1);
}

// The panel's own tool-bar button of the action.
QToolButton* ButtonOf(QWidget* panel, QAction* action) {
    // widgetForAction gives null for a bar that does not hold the action, and the cast passes null
    // on, so the search moves to the next bar.
    for (QToolBar* bar : panel->findChildren<QToolBar*>())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return button;
    // No bar of the panel shows the action; callers check for null before clicking.
    return nullptr;
}

TEST_F(PalettePanelTest, AddAsksThenAppendsSelectsAndKeepsTheGroupAtOnce) {
    const neet::TPalette start = {{0xFF010101u, L"one"}, {0xFF3399FFu, L"sky"}};
    ShowGroup(5, start);
    // Not a colour of the group, so the dialog's starting value can only come from the foreground.
    Tools().SetForeColor(0xFF102030u);
    QToolButton* add = ButtonOf(Palette(), Palette()->addAction());
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(Palette()->addAction()->statusTip(), "Add Color");

    // Cancel: nothing is added and nothing written.
    script->colour(false);
    QTest::mouseClick(add, Qt::LeftButton);
    Settle();
    // The script notes the dialog as title, name and decimal colour: 0x10, 0x20, 0x30 read
    // 16,32,48.
    EXPECT_EQ(script->texts.value(0), "Add Color|---|16,32,48");
    EXPECT_EQ(Palette()->groups()[5], start);
    EXPECT_EQ(Tools().GetForeColor(), 0xFF102030u);
    EXPECT_TRUE(PaletteFiles().isEmpty());

    // Entries pile up over the rounds. Sea lands at index 2. The second round keeps the
    // foreground, now Sea's colour, and lands at 3, but 2 is the first with that RGB. The third
    // lands at 4 and matches "sky" at 1. So the current index is not always that of the entry just
    // added.
    const struct {
        const char* name;  // typed, or null to keep "---"
        const char* hex;   // typed, or null to keep the foreground's
        neet::TPaletteEntry added;
        int current;  // the first swatch of the new colour's RGB
    } cases[] = {
        {"Sea", "0A0B0c", {0xFF0A0B0Cu, L"Sea"}, 2},
        {nullptr, nullptr, {0xFF0A0B0Cu, L"---"}, 2},
        {"again", "3399ff", {0xFF3399FFu, L"again"}, 1},
    };
    neet::TPalette expected = start;
    for (const auto& c : cases) {
        // Cleared so that texts holds only this round's dialog.
        script->texts.clear();
        // A null QString tells the script to leave that field as the dialog filled it in.
        script->colour(true, c.name ? QString::fromLatin1(c.name) : QString(),
                       c.hex ? QString::fromLatin1(c.hex) : QString());
        QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        // New entries go to the end, even when the same colour is already in the group.
        expected.push_back(c.added);
        EXPECT_EQ(Palette()->groups()[5], expected) << c.hex;
        EXPECT_EQ(Tools().GetForeColor(), c.added.color) << c.hex;
        EXPECT_EQ(Grid().currentIndex(), c.current) << c.hex;
        EXPECT_EQ(window->colorPanel()->info()->code()->codeLabel()->text(),
                  "#" + colorCodeText(c.added.color));
        // Written at once: the group's file holds the new colour.
        neet::TPalette read;
        EXPECT_TRUE(neet::ReadPaletteFile((DataFolder() + "Palette6.ini").toStdWString(), read));
        EXPECT_EQ(read, expected) << c.hex;
    }
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(PalettePanelTest, ADoubleClickEditsTheSwatchAndCancelChangesNothing) {
    // The last entry already has the colour that "two" will be changed to, which makes the later
    // choice of the first match visible.
    const neet::TPalette start = {
        {0xFF010101u, L"one"}, {0xFF020202u, L"two"}, {0xFF0000FFu, L"blue"}};
    ShowGroup(5, start);
    script->colour(false);
    DoubleClick(CellOf(1));
    EXPECT_EQ(script->texts.value(0), "Edit Color|two|2,2,2");
    EXPECT_EQ(Palette()->groups()[5], start);
    // The press of the double click picked the swatch.
    EXPECT_EQ(Tools().GetForeColor(), 0xFF020202u);

    // OK: the entry and the foreground take the colour; the first swatch of that RGB is selected.
    script->colour(true, "navy", "0000ff");
    DoubleClick(CellOf(1));
    // The dialog opens with the old name and colour again, as the cancelled edit left no trace.
    EXPECT_EQ(script->texts.value(1), "Edit Color|two|2,2,2");
    const neet::TPalette edited = {start[0], {0xFF0000FFu, L"navy"}, start[2]};
    EXPECT_EQ(Palette()->groups()[5], edited);
    EXPECT_EQ(Tools().GetForeColor(), 0xFF0000FFu);
    // Entries 1 and 2 are both 0x0000FF now; the edited one comes first.
    EXPECT_EQ(Grid().currentIndex(), 1);
    EXPECT_EQ(window->colorPanel()->info()->code()->codeLabel()->text(), "#0000FF");
    // An edit is kept with the other groups later, not at once.
    EXPECT_TRUE(PaletteFiles().isEmpty());

    // With no current swatch a double click asks nothing.
    ShowGroup(6, {});
    // The group is empty, so this point near the corner has no swatch under it.
    DoubleClick(QPoint(2, 2));
    // Still the two edit dialogs from above, so no third one opened.
    EXPECT_EQ(script->texts.size(), 2);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(PalettePanelTest, GroupNamesAreEditedThroughTheirDialogAndKeptAcrossARestart) {
    // Answers the group-name dialog: the sixteen names as it opened, then the third one typed.
    QStringList seen;
    // Makes an answer for the script, which calls it with the dialog while that is open. ok is
    // copied because the answer runs after this call has returned; seen is a reference, so the
    // names reach the test.
    const auto answer = [&seen](bool ok) {
        return [&seen, ok](QWidget* modal) {
            auto* dialog = qobject_cast<DialogPaletteGroup*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Read before typing, so seen holds what the dialog was opened with.
            seen = dialog->names();
            QTest::keyClicks(dialog->nameField(2), "Skies");
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        };
    };
    window->prefs().paletteNames[0] = "Basic";
    // The names live in the preferences, and the panel is given its own update here because the
    // test changes them directly.
    Palette()->setGroupNames(window->prefs().paletteNames);

    script->push(answer(false));
    Trigger(window->form()->action_ColorPaletteGroup);
    ASSERT_EQ(seen.size(), 16);
    EXPECT_EQ(seen[0], "Basic");
    EXPECT_EQ(seen[2], "");
    EXPECT_EQ(Palette()->groupCombo()->itemText(2), "#3 ");
    // Rejecting drops the typed text: neither the group list nor the preferences take it.
    EXPECT_EQ(window->prefs().paletteNames[2], "");

    script->push(answer(true));
    Trigger(window->form()->action_ColorPaletteGroup);
    EXPECT_EQ(Palette()->groupCombo()->itemText(0), "#1 Basic");
    EXPECT_EQ(Palette()->groupCombo()->itemText(2), "#3 Skies");
    EXPECT_EQ(Palette()->groupCombo()->itemText(3), "#4 ");
    EXPECT_EQ(window->prefs().paletteNames[2], "Skies");
    EXPECT_EQ(script->unanswered, 0);

    // Saves first, so the name has to travel through the settings to reach the new window.
    Restart();
    EXPECT_EQ(Palette()->groupCombo()->itemText(2), "#3 Skies");
    // The names go back to empty for the tests after this one.
    window->prefs().paletteNames = {};
    // The preferences are stored outside the palette files that TearDown removes, so the cleared
    // names are saved here.
    window->saveAll();
}

TEST_F(PalettePanelTest, ColourMenuEntriesFollowTheGroupAndTheGradientEditorWhileHidden) {
    MainWindowForm* form = window->form();
    const struct {
        neet::TPalette group;
        bool exports;
    } cases[] = {{{{0xFF010203u, L"c"}}, true}, {{}, false}};
    for (const auto& c : cases) {
        ShowGroup(4, c.group);
        // The entries are brought up to date when the menu is about to show; sending the signal
        // does this without opening a menu.
        emit form->menu_Color->aboutToShow();
        // Clear and both exports need colours in the group. Import and the group names do not, so
        // they stay enabled for the empty group as well.
        EXPECT_EQ(form->action_ColorClearPalette->isEnabled(), c.exports);
        EXPECT_EQ(form->action_ColorExportPalette->isEnabled(), c.exports);
        EXPECT_EQ(form->action_ColorExportACO->isEnabled(), c.exports);
        EXPECT_TRUE(form->action_ColorImportPalette->isEnabled());
        EXPECT_TRUE(form->action_ColorImportACO->isEnabled());
        EXPECT_TRUE(form->action_ColorPaletteGroup->isEnabled());
        EXPECT_TRUE(form->action_ColorGradEdit->isEnabled());  // the editor is not showing
    }
    // Emptied from the menu: the entries grey at once.
    ShowGroup(4, cases[0].group);
    emit form->menu_Color->aboutToShow();
    script->button(QMessageBox::Ok);
    Trigger(form->action_ColorClearPalette);
    // No second aboutToShow is sent, so clearing the group has to update the entries by itself.
    EXPECT_FALSE(form->action_ColorExportACO->isEnabled());
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PalettePanelTest, TheLargePaletteOptionSizesThePaletteAndTheHistoryAlike) {
    WidgetColorHistory* history = window->colorHistoryPanel();
    ASSERT_NE(history, nullptr);
    // The starting size is read and not assumed, so the test works with the option on or off.
    const double start = Grid().zoom();
    EXPECT_EQ(history->list()->grid().zoom(), start);
    // Two toggles: from 1.3 to 1.0 and back, or from 1.0 to 1.3 and back. The option ends as it
    // began.
    for (double zoom : {start > 1.0 ? 1.0 : 1.3, start}) {
        Trigger(window->form()->action_ColorLargePalette);
        EXPECT_EQ(Grid().zoom(), zoom);
        EXPECT_EQ(history->list()->grid().zoom(), zoom);
    }
}

// Adds a chooser with queued paths to the palette fixture, for the import and export entries of
// the Colour menu.
class PaletteFilesTest : public PalettePanelTest {
protected:
    void SetUp() override {
        PalettePanelTest::SetUp();
        DialogFileChooser::set(&chooser);
    }
    void TearDown() override {
        // Removed before the base TearDown, as the pointer refers to a member of this fixture.
        DialogFileChooser::set(nullptr);
        PalettePanelTest::TearDown();
    }

    // An empty answer stands for a cancelled dialog.
    void Choose(QAction* action, const QString& answer) {
        chooser.answers << answer;
        Trigger(action);
    }

    QueuedChooser chooser;
};

TEST_F(PaletteFilesTest, PaletteFileRoundTripReplacesOnlyTheCurrentGroup) {
    MainWindowForm* form = window->form();
    const neet::TPalette saved = {{0xFF123456u, L"sea"}, {0xFFFEDCBAu, L"sand"}};
    ShowGroup(2, saved);
    Choose(form->action_ColorExportPalette, TempPath("mine.bvp"));
    EXPECT_EQ(chooser.asked.value(0),
              "Export Palette File|Brelvane Palette (*.bvp);;Brelvane Palette (*.bvp)");

    // A copy of all groups with group 4 already as ShowGroup is about to make it, so one
    // comparison covers every group at once.
    const neet::TPaletteGroups before = [&] {
        neet::TPaletteGroups groups = Palette()->groups();
        groups[4] = {{0xFF000001u, L"old"}};
        return groups;
    }();
    ShowGroup(4, before[4]);
    // Cancelled: nothing changes, nothing is said.
    Choose(form->action_ColorImportPalette, QString());
    EXPECT_EQ(Palette()->groups(), before);
    // A file gone since it was chosen leaves the group too.
    Choose(form->action_ColorImportPalette, TempPath("gone.bvp"));
    // The missing file is passed over silently too; texts is checked to be empty at the end.
    EXPECT_EQ(Palette()->groups(), before);

    // The foreground is set to the second saved colour while group 4 holds only "old". After the
    // import the match is looked up again, which is why "sand" at index 1 becomes current.
    Tools().SetForeColor(0xFFFEDCBAu);
    Choose(form->action_ColorImportPalette, TempPath("mine.bvp"));
    neet::TPaletteGroups expected = before;
    // The import replaces "old" and does not append to it.
    expected[4] = saved;
    EXPECT_EQ(Palette()->groups(), expected);
    EXPECT_EQ(Grid().currentIndex(), 1);
    EXPECT_EQ(Palette()->nameLabel()->text(), "sand");
    EXPECT_TRUE(script->texts.isEmpty());
}

TEST_F(PaletteFilesTest, SwatchFilesImportExportAndSayWhatFailed) {
    MainWindowForm* form = window->form();
    const QString data = QStringLiteral(BRELVANE_TESTDATA_DIR) + "/aco/";
    ShowGroup(1, {{0xFF000000u, L"black"}, {0xFFFFFFFFu, L"white"}});
    Choose(form->action_ColorExportACO, TempPath("bw.aco"));
    EXPECT_EQ(chooser.asked.value(0),
              "Export as ACO Format|ACO Color Palette (*.aco);;ACO Color Palette (*.aco)");
    const std::string written = ReadBytes(TempPath("bw.aco"));
    // An ACO file opens with a section of plain colours: 4 bytes of head and 10 for each colour,
    // so 24 for two. The reference file goes on with more after that, and only this first section
    // is compared.
    EXPECT_EQ(written, ReadBytes(data + "node-swatch-names/swatch-bw.aco").substr(0, 24));

    const neet::TPalette kept = {{0xFF0A0B0Cu, L"kept"}};
    const struct {
        const char* file;  // under the test data, or "" for the export above
        const char* warning;
        size_t colours;
    } cases[] = {
        {"adobe-color-swatch/cmyk.aco", "Not supported ACO format", 0},
        {"node-swatch-names/swatch-lab.aco", "Not supported ACO format", 0},
        {"no-such-file.aco", "Not supported ACO format", 0},
        {"", nullptr, 2},
    };
    for (const auto& c : cases) {
        // Each round starts from the same single entry, so a failed import shows as "kept" still
        // being there.
        ShowGroup(7, kept);
        script->texts.clear();
        if (c.warning) script->button(QMessageBox::Ok);
        const QString path = *c.file ? data + c.file : TempPath("bw.aco");
        Choose(form->action_ColorImportACO, path);
        if (c.warning) {
            // The whole list is compared, so exactly one warning came up.
            EXPECT_EQ(script->texts, QStringList{c.warning}) << c.file;
            EXPECT_EQ(Palette()->groups()[7], kept) << c.file;
        } else {
            EXPECT_TRUE(script->texts.isEmpty());
            // Both colours replace "kept"; the size is asserted before the two are indexed.
            ASSERT_EQ(Palette()->groups()[7].size(), c.colours);
            EXPECT_EQ(Palette()->groups()[7][0].color, 0xFF000000u);
            EXPECT_EQ(Palette()->groups()[7][1].color, 0xFFFFFFFFu);
        }
    }

    // A folder that does not exist cannot take the file.
    script->button(QMessageBox::Ok);
    Choose(form->action_ColorExportACO, TempPath("missing/bw.aco"));
    // The last round of the loop cleared texts and raised no message, so index 0 is the failed
    // export's.
    EXPECT_EQ(script->texts.value(0), "Save ACO Failed");
    EXPECT_FALSE(QFile::exists(TempPath("missing/bw.aco")));
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace documents_test
