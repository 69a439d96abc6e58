// The brush library behind the list: the default sets of a first start, activation and its
// skip, next and previous at the ends, the opacity steps at their bounds, search and its
// write-back, the group commands and menu states, and inserting, duplicating and removing.
#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "base/system/resource_folders.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_presets.h"
#include "brush/script/script_resources.h"
#include "canvas/core/manager.h"
#include "tests/ui/panels/brush/brush_file_chooser.h"
#include "text/messages/brush_list_text.h"
#include "ui/panels/brush/brush_list_view.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_list.h"

namespace {

// SetDefault() runs first so that it cannot overwrite the name and group set after it. A group of
// -1 leaves the entry outside every group.
neet::CBrushInfo Named(const wchar_t* name, int group = -1) {
    neet::CBrushInfo b;
    b.SetDefault();
    b.name = name;
    b.group = group;
    return b;
}

// Each test gets a new list, but the brush manager behind Current() is one object for the whole
// process. A test therefore has to activate an entry, normally through Fill(), before what
// Current() returns means anything for its own list.
class WidgetBrushListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<WidgetBrushList>();
        list->resize(240, 400);
        list->setMenusModal(false);
        connect();
    }
    // The list goes here, while lines still exists. Left to the member destructors, lines would go
    // first because it is declared last, and a debugLine sent while the list is destroyed would
    // reach a dead object.
    void TearDown() override { list.reset(); }
    // Collects the text of each debugLine signal, so that tests can check outcomes that are only
    // reported, such as a skipped activation.
    void connect() {
        QObject::connect(list.get(), &WidgetBrushList::debugLine,
                         [this](const QString& line) { lines << line; });
    }
    // Puts the entries straight into the full lists and then selects the first one. The selection
    // comes last because activation hands out the address of a stored entry. Index 0 is thus
    // already active when a test begins, and a spy made after Fill() does not count that first
    // activation.
    void Fill(std::vector<neet::CBrushInfo> brushes, std::vector<neet::TBrushGroup> groups = {}) {
        list->brushes(WidgetBrushList::kModeBrush) = std::move(brushes);
        list->groups(WidgetBrushList::kModeBrush) = std::move(groups);
        list->setListMode(WidgetBrushList::kModeBrush);
        list->setCurrentIndex(0);
    }
    // The pointer leads into the list's own vector when an entry is active, so tests compare
    // addresses, not only contents. Inserting or removing entries can make an earlier result
    // stale, so it is fetched again after such a change.
    neet::CBrushInfo* Current() const {
        return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    }

    std::unique_ptr<WidgetBrushList> list;
    QStringList lines;
};

}  // namespace

TEST_F(WidgetBrushListTest, FirstStartGivesTheBuiltinBrushesAndSevenErasers) {
    list->fillEmptyLists();
    const auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    const auto& erasers = list->brushes(WidgetBrushList::kModeEraser);
    ASSERT_EQ(int(brushes.size()), neet::kPresetBrushCount);
    ASSERT_EQ(int(erasers.size()), WidgetBrushList::kDefaultEraserCount);
    // The expected name comes from presetBrushName(), while kind and radius come from a preset
    // made on the spot. The position in the list must equal the preset number n.
    for (int n = 0; n < neet::kPresetBrushCount; ++n) {
        neet::CBrushInfo preset;
        neet::MakePresetBrush(preset, n);
        EXPECT_EQ(brushes[size_t(n)].name, presetBrushName(n).toStdWString()) << n;
        EXPECT_EQ(brushes[size_t(n)].kind, preset.kind) << n;
        EXPECT_EQ(brushes[size_t(n)].curR, preset.curR) << n;
        EXPECT_EQ(brushes[size_t(n)].group, -1) << n;
    }
    // These literal names pin the order itself. The loop above takes its expected names from
    // presetBrushName(), so it would not notice if that function and the list shifted together.
    EXPECT_EQ(brushes[3].name, L"Pencil (Canvas)");
    EXPECT_EQ(brushes[13].name, L"Mix2");
    EXPECT_EQ(brushes[33].name, L"Symmetry Rotate 2");
    EXPECT_EQ(brushes[37].name, L"Analog (c) Brelvane Team)");
    const wchar_t* const names[] = {
        L"Eraser",        L"Eraser",          L"Eraser (Soft)",      L"Eraser (Soft)",
        L"Eraser (Soft)", L"Eraser (Canvas)", L"Eraser (Sketchbook)"};
    // Names repeat, so the size tells the entries apart: indexes 0 and 1 are both "Eraser", at 8.5
    // and 30, and the three soft ones are 15, 50 and 150.
    const double sizes[] = {8.5, 30, 15, 50, 150, 50, 50};
    for (int i = 0; i < WidgetBrushList::kDefaultEraserCount; ++i) {
        EXPECT_EQ(erasers[size_t(i)].name, names[i]) << i;
        EXPECT_EQ(erasers[size_t(i)].kind, neet::kBrushErase) << i;
        EXPECT_DOUBLE_EQ(erasers[size_t(i)].R, sizes[i]) << i;
    }
    // Every entry has a serial of its own: thumbnails are keyed by it.
    std::set<int32_t> serials;
    for (const auto& b : brushes) serials.insert(b.serial);
    for (const auto& b : erasers) serials.insert(b.serial);
    // A set drops duplicates, so one shared serial, even between a brush and an eraser, would make
    // the count too small.
    EXPECT_EQ(serials.size(), brushes.size() + erasers.size());
    EXPECT_EQ(list->currentIndexOf(WidgetBrushList::kModeBrush), 0);
    // A second call finds the lists filled and adds nothing.
    list->fillEmptyLists();
    EXPECT_EQ(int(list->brushes(WidgetBrushList::kModeBrush).size()), neet::kPresetBrushCount);
}

// Every list gets the same built-in brushes, each entry with a serial of its own, and a script
// preset follows its script's text as the folder holds it when the list is built.
TEST_F(WidgetBrushListTest, EachListGetsTheBuiltinsOfTheScriptsItsFolderHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The slash at the end is needed because file paths are made by plain joining, as with
    // marker.bs below.
    const std::wstring folder = QDir(dir.path()).absolutePath().toStdWString() + L"/";
    // The script folder is a global setting, so the old value is kept and put back at the end for
    // the tests that follow.
    const std::wstring previous = neet::GetScriptFolder();
    neet::SetScriptFolder(folder);
    ASSERT_TRUE(neet::CopyBuiltInScripts(folder));
    QFile marker(QString::fromStdWString(folder + L"marker.bs"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The untouched bytes serve to restore the script later and show that its options come back.
    const QByteArray original = marker.readAll();
    marker.close();
    // Truncation matters because the replacement scripts can be shorter than the file, and a
    // leftover tail would change what the script says. The assertion returns from this lambda
    // only, not from the test.
    const auto write = [&marker](const QByteArray& text) {
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write(text);
        marker.close();
    };
    // Index of the preset that takes its options from marker.bs, as the edits below show.
    constexpr int kMarker = 29;
    std::set<int32_t> serials;
    std::vector<std::vector<neet::CBrushInfo>> erasers;
    // Uses a new widget for each build, so nothing held in an earlier list can supply the result.
    // The brushes are returned by value and the erasers copied, since both must outlive the
    // widget. The serials of all builds gather in one set.
    const auto build = [&serials, &erasers] {
        WidgetBrushList other;
        other.buildBuiltinBrushes();
        other.buildDefaultErasers();
        const auto& built = other.brushes(WidgetBrushList::kModeBrush);
        for (const auto& b : built) serials.insert(b.serial);
        erasers.push_back(other.brushes(WidgetBrushList::kModeEraser));
        for (const auto& b : erasers.back()) serials.insert(b.serial);
        return built;
    };

    const std::vector<neet::CBrushInfo> first = build();
    const std::vector<neet::CBrushInfo> second = build();
    ASSERT_EQ(int(first.size()), neet::kPresetBrushCount);
    ASSERT_EQ(second.size(), first.size());
    ASSERT_EQ(erasers.size(), 2u);
    ASSERT_EQ(int(erasers[1].size()), WidgetBrushList::kDefaultEraserCount);
    // Two builds of N brushes and 7 erasers must give (N + 7) * 2 different serials. The check
    // stands before the later builds, which add more serials to the same set.
    EXPECT_EQ(serials.size(), (first.size() + erasers[1].size()) * 2);
    // Apart from the serial, the erasers of two builds must agree, down to the texture files and
    // the soft edge of the first tip.
    for (size_t n = 0; n < erasers[1].size(); ++n) {
        neet::CBrushInfo a = erasers[0][n];
        neet::CBrushInfo b = erasers[1][n];
        EXPECT_EQ(a.name, b.name) << n;
        EXPECT_EQ(a.kind, b.kind) << n;
        EXPECT_EQ(a.R, b.R) << n;
        EXPECT_EQ(a.minR, b.minR) << n;
        EXPECT_EQ(a.GetTextureFiles(), b.GetTextureFiles()) << n;
        EXPECT_EQ(a.GetParam(0).EnsureTips(0).uSoftEdge, b.GetParam(0).EnsureTips(0).uSoftEdge)
            << n;
    }
    for (size_t n = 0; n < first.size(); ++n) {
        neet::CBrushInfo made;
        neet::MakePresetBrush(made, int(n));
        // Both builds are measured against a preset made now. This has to happen before marker.bs
        // is rewritten, because the option count follows the script's current text.
        for (const neet::CBrushInfo* b : {&first[n], &second[n]}) {
            EXPECT_EQ(b->name, presetBrushName(int(n)).toStdWString()) << n;
            EXPECT_EQ(b->kind, made.kind) << n;
            EXPECT_EQ(b->curR, made.curR) << n;
            EXPECT_EQ(b->minR, made.minR) << n;
            EXPECT_EQ(b->GetTipFiles(), made.GetTipFiles()) << n;
            EXPECT_EQ(b->options.scriptFile, made.options.scriptFile) << n;
            EXPECT_EQ(b->options.count, made.options.count) << n;
        }
    }
    // The original script must offer at least one option, otherwise the count of 0 for the broken
    // script would prove nothing.
    ASSERT_GE(first[kMarker].options.count, 1);

    // The one parameter function gives one option: its first return value becomes the name "Width"
    // and its fourth, 7, the value in values[0].
    write(
        "function param1() return 'Width', 0, 50, 7 end\n"
        "function main(x, y, p) return 1 end\n");
    std::vector<neet::CBrushInfo> edited = build();
    ASSERT_EQ(edited[kMarker].options.count, 1);
    EXPECT_EQ(edited[kMarker].options.names[0], L"Width");
    EXPECT_EQ(edited[kMarker].options.values[0], 7);
    // A broken script leaves the preset without options, each time it is built.
    write("function param1( return end\n");
    EXPECT_EQ(build()[kMarker].options.count, 0);
    EXPECT_EQ(build()[kMarker].options.count, 0);
    write(original);
    // An earlier failure must not stick: once the good text is back, the next build reads the
    // options again.
    EXPECT_EQ(build()[kMarker].options.count, first[kMarker].options.count);
    neet::SetScriptFolder(previous);
}

TEST_F(WidgetBrushListTest, ActivationHandsTheEntryItselfToTheManagerOnce) {
    Fill({Named(L"a"), Named(L"b")});
    QSignalSpy activated(list.get(), &WidgetBrushList::brushActivated);
    list->setCurrentIndex(1);
    ASSERT_EQ(activated.count(), 1);
    // The signal carries the address of the stored entry, not of a copy, so an edit made through
    // the pointer changes the list itself.
    EXPECT_EQ(activated.at(0).at(0).value<neet::CBrushInfo*>(),
              &list->brushes(WidgetBrushList::kModeBrush)[1]);
    EXPECT_EQ(Current(), &list->brushes(WidgetBrushList::kModeBrush)[1]);
    // Fill() and the first activation have already written lines; clearing them lets the next
    // check demand exactly one.
    lines.clear();
    // Choosing the entry that is already current sends no signal and only reports the skip.
    list->setCurrentIndex(1);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(lines, QStringList{"Brush Not Changed"});
    list->setCurrentIndex(0);
    EXPECT_EQ(lines.last(), "Current Brush: a");
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(WidgetBrushListTest, EmptyListFallsBackToTheManagersOwnBrush) {
    // Fill() still asks for index 0 here, but with no entries the index reads -1.
    Fill({});
    QSignalSpy activated(list.get(), &WidgetBrushList::brushActivated);
    list->activateCurrentBrush();
    EXPECT_EQ(activated.count(), 0);
    // With nothing to activate, the manager points at its own brush member, so callers still get a
    // valid object and no address from a former list.
    EXPECT_EQ(Current(), &neet::CMangaManager::Instance().GetBrushManager()->brush);
    EXPECT_EQ(list->currentIndex(), -1);
}

TEST_F(WidgetBrushListTest, NextAndPreviousStopAtTheEnds) {
    Fill({Named(L"a"), Named(L"b"), Named(L"c")});
    QSignalSpy activated(list.get(), &WidgetBrushList::brushActivated);
    // At index 0 there is no step back and no wrap to the last entry, and no activation is
    // signalled either.
    list->prevBrush();
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(activated.count(), 0);
    list->nextBrush();
    list->nextBrush();
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(activated.count(), 2);
    // The third step finds index 2 to be the last one: index and signal count both stay at 2.
    list->nextBrush();
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(WidgetBrushListTest, OpacityStepsStayWithinZeroAndOne) {
    Fill({Named(L"a")});
    // This is the current entry, the one the opacity steps act on. The reference stays good
    // because the test adds and removes nothing.
    neet::CBrushInfo& b = list->brushes(WidgetBrushList::kModeBrush)[0];
    QSignalSpy stepped(list.get(), &WidgetBrushList::brushOpacityStepped);
    // One step is 0.05, cut off at the bounds: 0.97 + 0.05 = 1.02 becomes 1, and 0.03 - 0.05 =
    // -0.02 becomes 0.
    const struct {
        double start;
        bool up;
        double result;
    } cases[] = {{1.0, true, 1.0},   {0.97, true, 1.0}, {0.5, true, 0.55}, {0.03, false, 0.0},
                 {0.05, false, 0.0}, {0.0, false, 0.0}, {0.5, false, 0.45}};
    for (const auto& c : cases) {
        b.alpha = c.start;
        c.up ? list->brushOpacityUp() : list->brushOpacityDown();
        // The tolerance is needed because 0.05 has no exact binary form.
        EXPECT_NEAR(b.alpha, c.result, 1e-12) << c.start << (c.up ? " up" : " down");
    }
    // One signal for each of the seven cases, including those where the value was already at its
    // bound and did not move.
    EXPECT_EQ(stepped.count(), 7);
}

TEST_F(WidgetBrushListTest, SearchIgnoresCaseAndDropsTheGroups) {
    Fill({Named(L"4 Pen", 0), Named(L"Pencil"), Named(L"Edge Pen", 0), Named(L"Blur")},
         {{true, L"G"}});
    // Makes "Blur" current, the entry that the searches without a match fall back to below.
    list->setCurrentIndex(3);
    list->searchBrushes("PEN");
    // The second argument 1 selects the search results, which are kept apart from the full list.
    // "4 Pen", "Pencil" and "Edge Pen" match in list order, and "Blur" does not.
    const auto& found = list->brushes(WidgetBrushList::kModeBrush, 1);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, L"4 Pen");
    EXPECT_EQ(found[2].name, L"Edge Pen");
    for (const auto& b : found) EXPECT_EQ(b.group, -1);
    // A found copy keeps the serial of its source; this is the link by which edits find their way
    // back.
    EXPECT_EQ(found[0].serial, list->brushes(WidgetBrushList::kModeBrush)[0].serial);
    EXPECT_TRUE(list->groups(WidgetBrushList::kModeBrush, 1).empty());
    EXPECT_TRUE(lines.contains("Num: 3"));
    // No match, or an empty text: a copy of the full list's current entry alone.
    for (const char* text : {"zzz", ""}) {
        list->searchBrushes(text);
        ASSERT_EQ(list->brushes(WidgetBrushList::kModeBrush, 1).size(), 1u) << text;
        EXPECT_EQ(list->brushes(WidgetBrushList::kModeBrush, 1)[0].name, L"Blur") << text;
    }
}

// Editing a found brush reaches the full list by serial; the full entry keeps its group (the
// found copy carries none).
TEST_F(WidgetBrushListTest, EditOfAFoundBrushReachesTheFullListKeepingItsGroup) {
    Fill({Named(L"Blur"), Named(L"Pen", 0)}, {{true, L"G"}});
    // Only "Pen" matches, so it sits at index 0 of the results but at index 1 of the full list. A
    // write-back by index would hit "Blur" instead.
    list->searchBrushes("pen");
    list->setFiltered(1);
    list->setListMode(WidgetBrushList::kModeBrush);
    list->setCurrentIndex(0);
    neet::CBrushInfo* shown = Current();
    // The manager now holds the found copy, so edits land there first and reach the full list only
    // through syncFiltered().
    ASSERT_EQ(shown, &list->brushes(WidgetBrushList::kModeBrush, 1)[0]);
    shown->name = L"Renamed Pen";
    shown->curR = 42;
    list->syncFiltered();
    const auto& full = list->brushes(WidgetBrushList::kModeBrush);
    EXPECT_EQ(full[1].name, L"Renamed Pen");
    EXPECT_EQ(full[1].curR, 42);
    EXPECT_EQ(full[1].group, 0);
    EXPECT_EQ(full[0].name, L"Blur");
    // Without the filter nothing is written back.
    list->setFiltered(0);
    // The pointer still leads into the results, which stay in place when the filter is switched
    // off.
    shown->name = L"Other";
    list->syncFiltered();
    EXPECT_EQ(full[1].name, L"Renamed Pen");
}

TEST_F(WidgetBrushListTest, GroupMenuStatesFollowTheGroupsPlace) {
    Fill({Named(L"a", 1)}, {{true, L"G0"}, {true, L"G1"}, {true, L"G2"}});
    // Group 1 holds the only brush and so cannot be deleted, while 0 and 2 are empty. The first
    // group cannot move up and the last cannot move down.
    const struct {
        int group;
        bool remove, upper, lower;
    } cases[] = {{0, true, false, true}, {1, false, true, true}, {2, true, true, false}};
    for (const auto& c : cases) {
        list->prepareContextMenu(c.group);
        EXPECT_EQ(list->actionGroupDelete()->isEnabled(), c.remove) << c.group;
        EXPECT_EQ(list->actionGroupUpper()->isEnabled(), c.upper) << c.group;
        EXPECT_EQ(list->actionGroupLower()->isEnabled(), c.lower) << c.group;
    }
    list->groups(WidgetBrushList::kModeBrush).resize(1);
    // Group 1 went with the resize, so the brush must move to group 0 before the menu is prepared.
    // A single group can move neither way.
    list->brushes(WidgetBrushList::kModeBrush)[0].group = 0;
    list->prepareContextMenu(0);
    EXPECT_FALSE(list->actionGroupUpper()->isEnabled());
    EXPECT_FALSE(list->actionGroupLower()->isEnabled());
}

TEST_F(WidgetBrushListTest, ImportIsOffForErasersAndSearchResults) {
    Fill({Named(L"a")});
    bool eraser = false;
    // The source is asked each time the menu is prepared, so changing the captured flag is enough
    // to switch between brush and eraser.
    list->setEraserSource([&eraser] { return eraser; });
    // With -1 the menu belongs to no group.
    list->prepareContextMenu(-1);
    EXPECT_TRUE(list->actionImport()->isEnabled());
    eraser = true;
    list->prepareContextMenu(-1);
    EXPECT_FALSE(list->actionImport()->isEnabled());
    EXPECT_TRUE(list->actionExport()->isEnabled());
    eraser = false;
    list->setFiltered(1);
    list->prepareContextMenu(-1);
    EXPECT_FALSE(list->actionImport()->isEnabled());
    EXPECT_TRUE(list->actionExport()->isEnabled());
    BrushFileChooser chooser;
    // Calling the handler directly goes past the disabled action. The handler must refuse by
    // itself, before any file chooser is asked.
    list->onMenuImport();
    EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST_F(WidgetBrushListTest, GroupDeleteAndMovesRenumberTheEntries) {
    Fill({Named(L"a", 0), Named(L"c", 2), Named(L"b", 1), Named(L"u")},
         {{true, L"A"}, {true, L"Empty"}, {false, L"C"}});
    // "Empty" holds b: move b out first so the group may go.
    list->brushes(WidgetBrushList::kModeBrush)[2].group = 0;
    // Deleting group 1 shifts the groups behind it: "c" goes from 2 to 1, while the ungrouped "u"
    // keeps -1.
    list->deleteGroup(1);
    auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    auto& groups = list->groups(WidgetBrushList::kModeBrush);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].name, L"C");
    EXPECT_EQ(brushes[1].group, 1);
    EXPECT_EQ(brushes[3].group, -1);
    // The second argument is a distance, not a target. "A" and "C" trade places along with their
    // expanded flags, and the entries are renumbered to match: "a" goes from 0 to 1 and "c" from 1
    // to 0.
    list->moveGroup(0, 1);
    EXPECT_EQ(groups[0].name, L"C");
    EXPECT_FALSE(groups[0].expanded);
    EXPECT_EQ(brushes[0].group, 1);
    EXPECT_EQ(brushes[1].group, 0);
    // Out of range: nothing.
    list->moveGroup(0, -1);
    list->moveGroup(1, 1);
    EXPECT_EQ(groups[0].name, L"C");
    // An empty name is accepted as it is.
    list->renameGroup(1, L"");
    EXPECT_EQ(groups[1].name, L"");
}

TEST_F(WidgetBrushListTest, InsertGoesAfterTheCurrentEntryInItsGroup) {
    Fill({Named(L"a", 0), Named(L"b")}, {{true, L"G"}});
    QSignalSpy saved(list.get(), &WidgetBrushList::listsChanged);
    // The new entry arrives with group -1 and takes group 0 from the current entry "a". Without
    // that, an ungrouped entry would sit in the middle of the group's run.
    neet::CBrushInfo* added = list->insertBrush(Named(L"new"));
    ASSERT_NE(added, nullptr);
    auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    EXPECT_EQ(brushes[1].name, L"new");
    EXPECT_EQ(brushes[1].group, 0);
    EXPECT_EQ(list->currentIndex(), 1);
    // Insertion may move the whole vector, so the manager must be given the entry's address in its
    // new place.
    EXPECT_EQ(Current(), &brushes[1]);
    EXPECT_EQ(saved.count(), 1);
    neet::CBrushInfo unified;
    unified.SetTypeUnified();
    // A unified brush is refused: the result is null and the list keeps its three entries.
    EXPECT_EQ(list->insertBrush(unified), nullptr);
    EXPECT_EQ(brushes.size(), 3u);
}

TEST_F(WidgetBrushListTest, DuplicateTakesTheSourcesPlaceWithANewSerial) {
    Fill({Named(L"a"), Named(L"b")});
    list->setCurrentIndex(1);
    // The serial is copied out beforehand because the insertion shifts the source to another
    // index.
    const int32_t source = list->brushes(WidgetBrushList::kModeBrush)[1].serial;
    list->duplicateCurrentBrush();
    auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    ASSERT_EQ(brushes.size(), 3u);
    // The copy takes index 1 and pushes the source to index 2. The source keeps its serial, and
    // the copy needs a new one because thumbnails are keyed by it.
    EXPECT_EQ(brushes[1].name, L"b");
    EXPECT_NE(brushes[1].serial, source);
    EXPECT_EQ(brushes[2].serial, source);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(Current(), &brushes[1]);
}

// After a removal the entry that took the place is activated even though it sits at the same
// address as the removed one, so control, preview and editor follow it.
TEST_F(WidgetBrushListTest, RemovalActivatesTheEntryThatTookThePlace) {
    Fill({Named(L"a"), Named(L"b"), Named(L"c")});
    list->setCurrentIndex(1);
    QSignalSpy activated(list.get(), &WidgetBrushList::brushActivated);
    list->removeCurrentBrush();
    auto& brushes = list->brushes(WidgetBrushList::kModeBrush);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(list->currentIndex(), 1);
    // Only the last signal matters here, so the number of activations is left open.
    ASSERT_GE(activated.count(), 1);
    EXPECT_EQ(activated.last().at(0).value<neet::CBrushInfo*>()->name, L"c");
    // Now the last entry is removed and nothing follows to take its place, so the index steps back
    // from 1 to 0.
    list->removeCurrentBrush();
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(Current()->name, L"a");
}

TEST_F(WidgetBrushListTest, DeleteButtonAsksAndNeverRemovesTheLastBrush) {
    Fill({Named(L"a"), Named(L"b")});
    WidgetBrushBottom bottom(list.get());
    QStringList asked;
    bool answer = false;
    // Stands in for the question to the user: it records the text and gives the answer the test
    // has set.
    bottom.setConfirm([&](const QString& q) {
        asked << q;
        return answer;
    });
    bottom.updatePanel();
    EXPECT_TRUE(bottom.removeAction()->isEnabled());
    bottom.onRemove();
    // The question names the current brush after a blank line. Answering no leaves both entries in
    // place.
    EXPECT_EQ(asked, QStringList{"Delete this brush?\n\na"});
    EXPECT_EQ(list->brushes(WidgetBrushList::kModeBrush).size(), 2u);
    answer = true;
    bottom.onRemove();
    EXPECT_EQ(list->brushes(WidgetBrushList::kModeBrush).size(), 1u);
    // The button goes off after the removal although the test does not call updatePanel() again.
    EXPECT_FALSE(bottom.removeAction()->isEnabled());
    // Called directly with one brush left, the handler stops before asking, so the number of
    // questions stays at 2.
    bottom.onRemove();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(list->brushes(WidgetBrushList::kModeBrush).size(), 1u);
}

TEST_F(WidgetBrushListTest, ButtonsAreOffWhileSearchResultsShow) {
    Fill({Named(L"a"), Named(L"b")});
    WidgetBrushBottom bottom(list.get());
    list->setFiltered(1);
    // The test changes the filter directly on the list, so the panel is updated by hand after each
    // change.
    bottom.updatePanel();
    for (QAction* a : {bottom.storeAction(), bottom.addAction(), bottom.folderAction(),
                       bottom.duplicateAction(), bottom.removeAction()})
        EXPECT_FALSE(a->isEnabled());
    list->setFiltered(0);
    bottom.updatePanel();
    for (QAction* a : {bottom.storeAction(), bottom.addAction(), bottom.folderAction(),
                       bottom.duplicateAction(), bottom.removeAction()})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(WidgetBrushListTest, WheelScrollsOneRowAndIgnoresAnEmptyDelta) {
    std::vector<neet::CBrushInfo> many;
    // Enough rows to give the scroll bar room on both sides of the starting position.
    for (int i = 0; i < 60; ++i) many.push_back(Named(L"b"));
    Fill(std::move(many));
    list->show();
    const int s = list->view().rowHeight();
    list->scrollBar()->setValue(5 * s);
    // The cases build on one another, since the position is not reset: from row 5 it goes 5, 4, 5,
    // 6. An event with both deltas at zero must not move the list.
    const struct {
        QPoint pixel, angle;
        int value;
    } cases[] = {
        {{0, 0}, {0, 0}, 5}, {{0, 0}, {0, 120}, 4}, {{0, 0}, {0, -120}, 5}, {{0, 3}, {0, 0}, 6}};
    for (const auto& c : cases) {
        QWheelEvent wheel(QPointF(20, 20), list->mapToGlobal(QPoint(20, 20)), c.pixel, c.angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.get(), &wheel);
        EXPECT_EQ(list->scrollBar()->value(), c.value * s) << c.angle.y() << "," << c.pixel.y();
    }
}

TEST_F(WidgetBrushListTest, RowClickActivatesAndTheSameRowAgainChangesNothing) {
    Fill({Named(L"a"), Named(L"b"), Named(L"c")});
    list->show();
    QSignalSpy activated(list.get(), &WidgetBrushList::brushActivated);
    const int h = list->view().rowHeight();
    // With no group headings above, row 2 starts at 2 * h, and half a row more hits its middle,
    // which is entry "c".
    QTest::mouseClick(list.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 2 * h + h / 2));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(Current()->name, L"c");
    lines.clear();
    // The second click takes the same skip as a repeated setCurrentIndex(): a report, but no
    // further signal.
    QTest::mouseClick(list.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 2 * h + h / 2));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(lines.contains("Brush Not Changed"));
}
