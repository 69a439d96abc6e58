// The colour-history panel through the real main window: strokes and layer fills feed it only
// while its dock shows, repeats move to the front, a click on a swatch sets the foreground, a
// double click edits one, Clear asks and saves at once, and a garbage history file still lets the
// window start.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <cstdint>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window_docks.h"
#include "base/io/palette_files.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "tests/app/documents/documents_support.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"
#include "ui/widgets/clickable_label.h"
#include "ui/widgets/widget_color_picker.h"
#include "ui/widgets/widget_palette_grid.h"

namespace documents_test {
namespace {

// Drives the colour-history dock through strokes, menu actions, mouse clicks and scripted dialogs,
// and compares its list with the expected colours, front entry first. The state involved is the
// list inside the panel, the process-wide brush manager that holds the foreground, and the history
// file in the data folder. Some tests let the list grow from empty, others write known content
// straight into the panel and then announce the change. Dialog answers have to be queued in the
// script before the action that opens the dialog.
class ColorHistoryTest : public DocumentWindowTest {
protected:
    // The file goes before the base set-up, so that the window finds no history left by an earlier
    // run. The list is emptied again once the window exists, and entriesChanged() has to follow
    // because the panel is not told when its list is edited through the reference.
    void SetUp() override {
        QFile::remove(HistoryPath());
        DocumentWindowTest::SetUp();
        Tools().ResetColors();
        Panel()->entries().clear();
        Panel()->entriesChanged();
    }

    // The file is removed last, after the base tear-down, so that a save made on the way down
    // leaves nothing for the next test.
    void TearDown() override {
        Tools().ResetColors();
        DocumentWindowTest::TearDown();
        QFile::remove(HistoryPath());
    }

    static QString HistoryPath() { return AppState::instance()->dataFolder() + "ColorHistory.ini"; }
    neet::CBrushManager& Tools() { return *neet::CMangaManager::Instance().GetBrushManager(); }
    WidgetColorHistory* Panel() { return window->colorHistoryPanel(); }

    // Copies the colours out in list order, so index 0 is the entry that joined or was repeated
    // last. It reaches the panel through window because Panel() is not const.
    std::vector<uint32_t> Colours() const {
        std::vector<uint32_t> out;
        for (const neet::TPaletteEntry& e : window->colorHistoryPanel()->entries())
            out.push_back(e.color);
        return out;
    }

    // Only the foreground is set here; the history entry has to come from the stroke itself.
    void StrokeIn(WidgetCanvas* canvas, uint32_t colour, int row) {
        Tools().SetForeColor(colour);
        Stroke(canvas, QPointF(20, row), QPointF(120, row), 10);
    }

    // Reads the file back from disk rather than asking the panel, so a change that was shown but
    // not saved is noticed. The reader's result is not checked, which is why the Clear test also
    // asks whether the file exists.
    static std::vector<uint32_t> ReadFile() {
        neet::TPalette read;
        neet::ReadColorHistoryFile(HistoryPath().toStdWString(), read);
        std::vector<uint32_t> out;
        for (const neet::TPaletteEntry& e : read) out.push_back(e.color);
        return out;
    }

    // Replaces the list directly, without strokes: the first colour given becomes entry 0, and an
    // empty argument just clears. The name NONAME is what the edit test expects to see in the
    // dialog.
    void Fill(const std::vector<uint32_t>& colours) {
        neet::TPalette& list = Panel()->entries();
        list.clear();
        for (uint32_t c : colours) list.push_back({c, L"NONAME"});
        Panel()->entriesChanged();
    }
};

constexpr uint32_t kRed = 0xFFC01010u;
// Packed as alpha, red, green, blue from the top byte down, so this is red 16, green 32, blue 192
// with full alpha.
constexpr uint32_t kBlue = 0xFF1020C0u;
constexpr uint32_t kGreen = 0xFF20A030u;

TEST_F(ColorHistoryTest, StrokesPutTheirColoursAtTheFrontAndRepeatsMoveThere) {
    ASSERT_TRUE(Panel()->isVisible());
    EXPECT_FALSE(Panel()->clearAction()->isEnabled());
    EXPECT_FALSE(Panel()->clearAction()->icon().pixmap(16).isNull());
    EXPECT_FALSE(Panel()->deleteAction()->icon().pixmap(16).isNull());
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    StrokeIn(canvas, kRed, 30);
    StrokeIn(canvas, kBlue, 50);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kBlue, kRed}));
    EXPECT_TRUE(Panel()->clearAction()->isEnabled());
    EXPECT_TRUE(Panel()->deleteAction()->isEnabled());
    StrokeIn(canvas, kRed, 70);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kRed, kBlue}));
    EXPECT_EQ(Panel()->list()->grid().currentIndex(), 0);
}

TEST_F(ColorHistoryTest, NothingJoinsWhileTheDockIsHidden) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    StrokeIn(canvas, kRed, 30);
    Trigger(window->form()->action_WindowColorHistory);
    ASSERT_FALSE(Panel()->isVisible());
    StrokeIn(canvas, kBlue, 50);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kRed}));
    Trigger(window->form()->action_WindowColorHistory);
    ASSERT_TRUE(Panel()->isVisible());
    // Blue was drawn while the dock was hidden and must not turn up now: missed colours are
    // dropped, not held back until the dock returns.
    StrokeIn(canvas, kGreen, 70);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kGreen, kRed}));
}

// Adds the colours 0xFF000000, 0xFF000001 and so on around the limit. With 257 of them the last is
// 0xFF000100, the first has been dropped, and 0xFF000001 is left at the back.
TEST_F(ColorHistoryTest, KeepsExactly256AndThe257thPushesOutTheOldest) {
    struct Case {
        int added;
        size_t kept;
        uint32_t oldest;
    } const cases[] = {{255, 255, 0xFF000000u}, {256, 256, 0xFF000000u}, {257, 256, 0xFF000001u}};
    for (const Case& c : cases) {
        Fill({});
        for (int i = 0; i < c.added; ++i) {
            Tools().SetForeColor(0xFF000000u | uint32_t(i));
            // Feeds the current foreground to the history without drawing a stroke. Each colour
            // within a case has to be new, since a repeat would only move an entry.
            window->refreshColorHistoryIfVisible();
        }
        ASSERT_EQ(Panel()->entries().size(), c.kept) << c.added;
        EXPECT_EQ(Panel()->entries().back().color, c.oldest) << c.added;
        EXPECT_EQ(Panel()->entries().front().color, 0xFF000000u | uint32_t(c.added - 1)) << c.added;
    }
}

TEST_F(ColorHistoryTest, AClickOnASwatchSetsTheForegroundAndThePanelShowsIt) {
    Fill({kRed, kBlue, kGreen});
    Settle();
    WidgetPaletteGrid* list = Panel()->list();
    const PaletteGrid& grid = list->grid();
    ASSERT_GT(grid.cellSize(), 0);
    // The second cell of the first row.
    const QPoint at(grid.cellSize() + grid.cellSize() / 2, grid.cellSize() / 2);
    ASSERT_EQ(grid.hitTest(at.x(), at.y()), 1);
    // The palette shows a group holding the colour: its swatch becomes the current one.
    WidgetPalette* palette = window->palettePanel();
    // Blue sits at index 2 here but at 1 in the history, so an index copied from one grid to the
    // other would show.
    palette->groups()[9] = {{kRed, L"red"}, {kGreen, L"green"}, {kBlue, L"blue"}};
    palette->selectGroup(9);
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    EXPECT_EQ(Tools().GetForeColor(), kBlue);
    EXPECT_EQ(grid.currentIndex(), 1);
    WidgetRGBCode* code = window->colorPanel()->info()->code();
    EXPECT_EQ(code->edit(0)->text().toInt(), int((kBlue >> 16) & 0xFF));
    EXPECT_EQ(code->edit(2)->text().toInt(), int(kBlue & 0xFF));
    EXPECT_EQ(palette->list()->grid().currentIndex(), 2);
}

TEST_F(ColorHistoryTest, ALayerFillJoinsTheHistoryOnlyWhileTheDockShows) {
    // Without a document the fill does nothing, and adds nothing.
    Tools().SetForeColor(kBlue);
    Trigger(window->form()->action_LayerFill);
    EXPECT_TRUE(Colours().empty());
    WidgetCanvas* canvas = NewDocument(120, 90, 72);
    ASSERT_NE(canvas, nullptr);
    const struct {
        uint32_t colour;
        bool shown;
        std::vector<uint32_t> history;
    } cases[] = {
        {kRed, true, {kRed}},
        {kBlue, false, {kRed}},
        {kGreen, true, {kGreen, kRed}},
    };
    for (const auto& c : cases) {
        if (Panel()->isVisible() != c.shown) Trigger(window->form()->action_WindowColorHistory);
        ASSERT_EQ(Panel()->isVisible(), c.shown);
        Tools().SetForeColor(c.colour);
        const TDocumentCopy before = CopyDocument(canvas);
        Trigger(window->form()->action_LayerFill);
        // The fill itself must work in each case, also with the dock hidden; only the history
        // depends on the dock.
        EXPECT_EQ(PaintedAt(before, CopyDocument(canvas), 60, 45), c.colour)
            << std::hex << c.colour;
        EXPECT_EQ(NewestStepLabel(canvas), "Fill (Selected)");
        EXPECT_EQ(Colours(), c.history) << std::hex << c.colour;
    }
}

TEST_F(ColorHistoryTest, ADoubleClickEditsTheEntryAndTheColourPanelAndPaletteFollow) {
    Fill({kRed, kBlue, kGreen});
    Settle();
    WidgetPaletteGrid* list = Panel()->list();
    const PaletteGrid& grid = list->grid();
    const QPoint second(grid.cellSize() + grid.cellSize() / 2, grid.cellSize() / 2);
    ASSERT_EQ(grid.hitTest(second.x(), second.y()), 1);
    // The first click picks the entry's colour before the double click opens the dialog, which is
    // why blue is the foreground even after the dialog was cancelled.
    const auto doubleClick = [&] {
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, second);
        QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, second);
        Settle();
    };
    WidgetPalette* palette = window->palettePanel();
    ASSERT_NE(palette, nullptr);
    palette->groups()[9] = {{0xFF000000u, L"black"}, {0xFF3399FFu, L"sky"}};
    palette->selectGroup(9);

    script->colour(false);
    doubleClick();
    EXPECT_EQ(script->texts.value(0), "Edit Color|NONAME|16,32,192");
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kRed, kBlue, kGreen}));
    EXPECT_EQ(Tools().GetForeColor(), kBlue);

    script->colour(true, "mine", "3399FF");
    doubleClick();
    ASSERT_EQ(Colours(), (std::vector<uint32_t>{kRed, 0xFF3399FFu, kGreen}));
    EXPECT_EQ(Panel()->entries()[1].name, L"mine");
    EXPECT_EQ(Tools().GetForeColor(), 0xFF3399FFu);
    EXPECT_EQ(window->colorPanel()->info()->code()->codeLabel()->text(), "#3399FF");
    EXPECT_EQ(palette->list()->grid().currentIndex(), 1);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
}

TEST_F(ColorHistoryTest, DeleteRemovesTheCurrentEntryAndTheIndexKeepsItsNumber) {
    struct Case {
        int current;
        std::vector<uint32_t> left;
    } const cases[] = {
        {0, {kBlue, kGreen}},
        {1, {kRed, kGreen}},
        {2, {kRed, kBlue}},  // the last: no entry is current afterwards
    };
    // Deleting entry 1 of red, blue, green leaves red, green with index 1 now on green. Deleting
    // entry 2 leaves index 2 past the end of a two-entry list, the state the second delete below
    // starts from.
    for (const Case& c : cases) {
        Fill({kRed, kBlue, kGreen});
        Panel()->list()->grid().setCurrentIndex(c.current);
        Trigger(Panel()->deleteAction());
        EXPECT_EQ(Colours(), c.left) << c.current;
        EXPECT_EQ(Panel()->list()->grid().currentIndex(), c.current) << c.current;
        EXPECT_TRUE(Panel()->deleteAction()->isEnabled()) << c.current;
    }
    // Past the end, a second delete removes nothing.
    Trigger(Panel()->deleteAction());
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kRed, kBlue}));
}

TEST_F(ColorHistoryTest, ClearAsksThenEmptiesAndSavesAtOnceAndCancelKeepsIt) {
    Fill({kRed, kBlue});
    // Saved first so that the file has content the cancelled Clear could wrongly wipe.
    ASSERT_TRUE(window->saveColorHistory());
    script->button(QMessageBox::Cancel);
    Trigger(Panel()->clearAction());
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], "Do you want to clear all history?");
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kRed, kBlue}));
    EXPECT_EQ(ReadFile(), (std::vector<uint32_t>{kRed, kBlue}));

    script->button(QMessageBox::Ok);
    Trigger(Panel()->clearAction());
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(Colours().empty());
    EXPECT_TRUE(ReadFile().empty());
    // An empty history is still written as a file, not saved by deleting it; ReadFile() alone
    // might not tell the two apart.
    EXPECT_TRUE(QFile::exists(HistoryPath()));
    EXPECT_FALSE(Panel()->clearAction()->isEnabled());
    EXPECT_FALSE(Panel()->deleteAction()->isEnabled());
}

TEST_F(ColorHistoryTest, AGarbageHistoryFileStillLetsTheProgramStart) {
    // The length of the first entry is given because its leading zero byte would otherwise end the
    // string at once.
    const QByteArray cases[] = {
        QByteArray("\x00\xff\xfe garbage [[[ = \n\x01", 20),
        QByteArray("[General]\n0\\r=@Variant(\\0\\0\\0\\x7f)\n"),
        QByteArray("[0]\nr=300\ng=-5\nb=abc\n"),
    };
    for (const QByteArray& bytes : cases) {
        // Only one window of the process may close as at the exit: the new one just starts.
        script.reset();
        // The old window goes before the bytes are written, so that it cannot save its own history
        // over them.
        window.reset();
        Settle();
        {
            // The inner scope closes the file, which flushes it before the new window reads it.
            QFile file(HistoryPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        window = std::make_unique<MainWindow>();
        script = std::make_unique<ModalScript>();
        ASSERT_NE(Panel(), nullptr);
        EXPECT_LE(Panel()->entries().size(), size_t(neet::kColorHistoryMax));
        for (const neet::TPaletteEntry& e : Panel()->entries()) EXPECT_EQ(e.color >> 24, 0xFFu);
    }
}

}  // namespace
}  // namespace documents_test
