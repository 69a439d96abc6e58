// The owning object list: inserting and removing with the current index and selected flags,
// the moves of single items, blocks and index lists, refused arguments, and random operation
// sequences checked against a plain vector model.
// Qt's keyword macros (slots, signals, emit) come first on purpose: the list must compile beside
// any Qt header, whatever the order of includes.
#include <QObject>

#include "base/system/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace object_list_test {

using neet::CObjectList;
using neet::CPtrList1024;
using neet::kPtrListCapacity;

// Counts the live items, so a lost item (leak) or a doubled one (extra destruction) shows.
struct TItem {
    TItem() { ++live; }
    ~TItem() { --live; }
    // Stays -1 until a test names the item, so an unnamed item would print in Ids as the character
    // before 'a'.
    int id = -1;
    static int live;
};
int TItem::live = 0;

using List = CObjectList<TItem>;

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override { TItem::live = 0; }
    // The lists are locals of the test body and are gone before TearDown runs, so an item that a
    // list's destructor leaves behind shows here as a count above 0, and one destroyed twice as a
    // count below.
    void TearDown() override { EXPECT_EQ(TItem::live, 0); }

    // Items with ids 0..n-1, bottom to top.
    static void Fill(List& list, int n) {
        // Each Append makes its item the current one and the sole selected one, so a filled list
        // starts with its top item in both roles; several tests build on that. A failed ASSERT
        // leaves just this helper, and the calling test goes on.
        for (int i = 0; i < n; ++i) {
            int32_t index = -1;
            TItem* item = list.Append(&index);
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(index, i);
            item->id = i;
        }
    }
    // Spells the list as one letter per id, so 0, 1, 2 reads "abc" and a whole order can be
    // compared as a string. An empty place gives '?' instead of a null access.
    static std::string Ids(const List& list) {
        std::string s;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TItem* item = list.GetItem(i);
            s += item ? static_cast<char>('a' + item->id) : '?';
        }
        return s;
    }
    // The ids whose flag is set, in list order.
    static std::string SelectedIds(const List& list) {
        std::string s;
        // The item is read without a null check: an index reported as selected has to name an
        // item.
        for (int32_t i : list.GetSelectedIndices())
            s += static_cast<char>('a' + list.GetItem(i)->id);
        return s;
    }
    // Items and flags are two lists that must stay in step: the same count, and a flag entry for
    // each index. Code that changes one without the other is caught here.
    static void ExpectListsAgree(const List& list) {
        EXPECT_EQ(list.GetItems().GetCount(), list.GetFlags().GetCount());
        for (int i = 0; i < list.GetCount(); ++i) ASSERT_NE(list.GetFlags().Get(i), nullptr);
    }
};

TEST_F(ObjectListTest, MoveExamples) {
    struct Case {
        const char* name;
        bool (*op)(List&);
        const char* order;
        int current;  // -2: the current index is not changed by the move
    };
    // A block's target counts places before the run is taken out. MoveBlock(4, 1, 2) on abcde
    // lifts bc, leaving ade, and the target becomes 4 - 2 = 2, which gives adbce; the current
    // index goes to the run's last item, 2 + 2 - 1 = 3. Move's first argument is the index the
    // item ends on, so Move(1, 3) puts d at 1.
    const Case cases[] = {
        {"MoveBlock(4, 1, 2)", [](List& l) { return l.MoveBlock(4, 1, 2); }, "adbce", 3},
        {"MoveIndicesTo(5, [1, 2])",
         [](List& l) {
             return l.MoveIndicesTo(5, {1, 2});
         },
         "adebc", -2},
        {"MoveIndicesTo(0, [3])", [](List& l) { return l.MoveIndicesTo(0, {3}); }, "dabce", -2},
        {"Move(1, 3)", [](List& l) { return l.Move(1, 3); }, "adbce", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Fill(list, 5);
        // Index 2 differs from the results the block and single moves must give (3 and 1), so a
        // move that forgets to set the current index cannot pass.
        list.SetCurrent(2);
        // Flags on b and d, to see them travel with their items.
        list.ClearSelection();
        list.SetSelected(1, true);
        list.SetSelected(3, true);
        ASSERT_TRUE(c.op(list));
        EXPECT_EQ(Ids(list), c.order);
        // -2 can stand for "unchanged" because -1 is already a real answer, that of an empty list.
        EXPECT_EQ(list.GetCurrent(), c.current == -2 ? 2 : c.current);
        EXPECT_EQ(list.GetFlags().GetCurrent(), list.GetItems().GetCurrent());
        // Filters the expected order by the two flagged letters: "adbce" gives "db". A flag that
        // stayed at its old index instead of following its item would give other letters.
        std::string expectSelected;
        for (char ch : std::string(c.order))
            if (ch == 'b' || ch == 'd') expectSelected += ch;
        EXPECT_EQ(SelectedIds(list), expectSelected);
        ExpectListsAgree(list);
    }
}

TEST_F(ObjectListTest, InsertPlacesCurrentAndOnlySelected) {
    List list;
    EXPECT_EQ(list.GetCurrent(), -1);
    EXPECT_EQ(list.GetCurrentItem(), nullptr);
    TItem* first = list.Insert(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCurrent(), 0);
    EXPECT_TRUE(list.IsSelected(0));

    struct Case {
        int32_t at;
        int32_t lands;
    };
    // count, negative and past the end append; inside the list the item lands where asked.
    const Case cases[] = {{1, 1}, {-1, 2}, {99, 3}, {1, 1}, {0, 0}, {5, 5}, {INT32_MIN, 7}};
    // All cases work on the same growing list, so each landing index depends on the cases before
    // it. The list holds 4 items at the second {1, 1}, which lands inside, and 7 at INT32_MIN,
    // which therefore appends at 7. Reordering the cases changes the expected numbers.
    int32_t expectCount = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        list.SetSelected(0, true);  // an old selection is dropped
        TItem* item = list.Insert(c.at);
        ASSERT_NE(item, nullptr);
        ++expectCount;
        EXPECT_EQ(list.GetCount(), expectCount);
        EXPECT_EQ(list.GetItem(c.lands), item);
        EXPECT_EQ(list.GetCurrent(), c.lands);
        EXPECT_EQ(list.GetCurrentItem(), item);
        EXPECT_EQ(list.GetSelectedIndices(), std::vector<int32_t>{c.lands});
        EXPECT_EQ(list.GetFlags().GetCurrent(), c.lands);
        ExpectListsAgree(list);
    }
}

TEST_F(ObjectListTest, FullListRefusesTheNextItem) {
    List list;
    // i / 2 is below the count from the second item on, so the list is filled by inserting in its
    // middle and not just by appending.
    for (int i = 0; i < kPtrListCapacity; ++i) ASSERT_NE(list.Insert(i / 2), nullptr) << i;
    EXPECT_EQ(list.GetCount(), kPtrListCapacity);
    EXPECT_EQ(TItem::live, kPtrListCapacity);
    const int32_t current = list.GetCurrent();
    // An arbitrary mark: a refused Append must leave the caller's index as it was.
    int32_t index = 77;
    EXPECT_EQ(list.Insert(3), nullptr);
    EXPECT_EQ(list.Append(&index), nullptr);
    EXPECT_EQ(index, 77);
    EXPECT_EQ(list.GetCount(), kPtrListCapacity);
    EXPECT_EQ(list.GetFlags().GetCount(), kPtrListCapacity);
    EXPECT_EQ(TItem::live, kPtrListCapacity);
    EXPECT_EQ(list.GetCurrent(), current);
    // The last insert that succeeded left its item as the sole selected one, and the two refusals
    // must not disturb that.
    EXPECT_EQ(list.CountSelected(), 1);
    // After one removal there is room again, exactly for one.
    ASSERT_TRUE(list.RemoveAt(0));
    EXPECT_NE(list.Append(&index), nullptr);
    // The append found capacity - 1 items, so its index is the last one there is, and the next
    // insert is refused again.
    EXPECT_EQ(index, kPtrListCapacity - 1);
    EXPECT_EQ(list.Insert(0), nullptr);

    // The plain pointer list is checked on its own, since it too must refuse an item past the
    // capacity by returning null.
    CPtrList1024<uint8_t> flags;
    for (int i = 0; i < kPtrListCapacity; ++i) ASSERT_NE(flags.Add(i), nullptr);
    EXPECT_EQ(flags.Add(0), nullptr);
    EXPECT_EQ(flags.GetCount(), kPtrListCapacity);
}

TEST_F(ObjectListTest, RemoveKeepsCurrentInRange) {
    {
        List list;
        Fill(list, 1);
        EXPECT_TRUE(list.RemoveAt(0));
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.GetCurrent(), -1);
        EXPECT_EQ(list.GetCurrentItem(), nullptr);
        EXPECT_FALSE(list.RemoveAt(0));
        ExpectListsAgree(list);
    }
    {
        // The current item was the last one: the one below it takes over.
        List list;
        Fill(list, 5);
        ASSERT_EQ(list.GetCurrent(), 4);
        EXPECT_TRUE(list.RemoveAt(4));
        EXPECT_EQ(Ids(list), "abcd");
        EXPECT_EQ(list.GetCurrent(), 3);
        // e was the sole selected item, so its removal leaves no flag set; the new current item d
        // is then selected so that the selection is not empty.
        EXPECT_EQ(SelectedIds(list), "d");
    }
    {
        // Below the current one: the index number stays, naming the item that followed; that
        // item is not selected, so the topmost selected item becomes current.
        List list;
        Fill(list, 5);
        list.SelectOnly(2);
        list.SetSelected(0, true);
        list.SetSelected(4, true);
        // Before: abcde with a, c and e selected and c current at 2. After b goes, index 2 names
        // d, which is unselected, so the current index moves up to e, now at 3.
        EXPECT_TRUE(list.RemoveAt(1));
        EXPECT_EQ(Ids(list), "acde");
        EXPECT_EQ(list.GetCurrent(), 3);
        EXPECT_EQ(list.GetCurrentItem()->id, 4);
        EXPECT_EQ(list.GetFlags().GetCurrent(), 3);
        EXPECT_EQ(SelectedIds(list), "ace");
    }
    {
        // The item that moves under the current index is selected: it stays current.
        List list;
        Fill(list, 4);
        list.SelectOnly(1);
        list.SetSelected(2, true);
        // Before: abcd with b and c selected and b current at 1. After a goes, index 1 names c,
        // whose flag is set, so nothing more has to change.
        EXPECT_TRUE(list.RemoveAt(0));
        EXPECT_EQ(list.GetCurrent(), 1);
        EXPECT_EQ(list.GetCurrentItem()->id, 2);
    }
    {
        List list;
        Fill(list, 3);
        // A current item that is not selected stays current: a refused removal does not
        // tidy the selection either.
        list.SetCurrent(0);
        // The limits of int32_t stand beside the nearest bad values, -1 and the count, so that a
        // range check relying on arithmetic with the index is tried too.
        for (int32_t bad : {-1, 3, INT32_MIN, INT32_MAX}) EXPECT_FALSE(list.RemoveAt(bad)) << bad;
        EXPECT_EQ(Ids(list), "abc");
        EXPECT_EQ(list.GetCurrent(), 0);
        EXPECT_EQ(SelectedIds(list), "c");
    }
}

TEST_F(ObjectListTest, SelectOnlyAndFixSelection) {
    List list;
    Fill(list, 5);
    list.SelectOnly(1);
    EXPECT_EQ(SelectedIds(list), "b");
    EXPECT_EQ(list.GetCurrent(), 1);
    EXPECT_EQ(list.GetFlags().GetCurrent(), 1);
    // A bad index must be refused before the old flags are cleared; otherwise the call would leave
    // nothing selected.
    for (int32_t bad : {-1, 5}) {
        list.SelectOnly(bad);
        EXPECT_EQ(SelectedIds(list), "b");
        EXPECT_EQ(list.GetCurrent(), 1);
    }
    EXPECT_FALSE(list.IsSelected(-1));
    EXPECT_FALSE(list.IsSelected(5));

    // Nothing selected: the current item becomes the selection.
    list.ClearSelection();
    EXPECT_EQ(list.CountSelected(), 0);
    list.FixSelection();
    EXPECT_EQ(SelectedIds(list), "b");

    // The current item unselected: the topmost selected item takes over in both lists.
    list.SetSelected(1, false);
    list.SetSelected(0, true);
    list.SetSelected(3, true);
    list.FixSelection();
    EXPECT_EQ(list.GetCurrent(), 3);
    EXPECT_EQ(list.GetFlags().GetCurrent(), 3);
    EXPECT_EQ(SelectedIds(list), "ad");
    EXPECT_EQ(list.CountSelected(), 2);

    // An empty list stays empty.
    List empty;
    empty.FixSelection();
    // Index 0 is out of range in an empty list, so this call has to do nothing.
    empty.SelectOnly(0);
    EXPECT_EQ(empty.GetCurrent(), -1);
    EXPECT_EQ(empty.CountSelected(), 0);
}

TEST_F(ObjectListTest, MovesOnTooSmallListsOrToTheSamePlaceFail) {
    List one;
    Fill(one, 1);
    // With one item each move is refused, even where the arguments are in range: MoveIndicesTo(0,
    // {0}) fits the list and fails on its size alone.
    EXPECT_FALSE(one.Move(0, 0));
    EXPECT_FALSE(one.Move(1, 0));
    EXPECT_FALSE(one.MoveBlock(1, 0, 1));
    EXPECT_FALSE(one.MoveIndicesTo(0, {0}));
    EXPECT_EQ(Ids(one), "a");

    List list;
    Fill(list, 5);
    list.SetCurrent(1);
    // A target equal to the source is a refusal, so the current index stays at 1 and does not jump
    // to the named item. Compare MoveBlock(3, 1, 2) in the next test, which also leaves the order
    // alone but succeeds and sets the current index.
    EXPECT_FALSE(list.Move(2, 2));
    EXPECT_FALSE(list.MoveBlock(2, 2, 1));
    EXPECT_EQ(Ids(list), "abcde");
    EXPECT_EQ(list.GetCurrent(), 1);
}

TEST_F(ObjectListTest, MovesOnTheirLimits) {
    struct Case {
        const char* name;
        bool (*op)(List&);
        const char* order;
        int current;
    };
    // After a block move the current index is the run's new start plus its length minus one.
    // MoveBlock(5, 0, 2) starts the run at 5 - 2 = 3 and ends with 4 current; MoveBlock(0, 3, 2)
    // needs no subtraction, as the target lies below the run, and ends with 1.
    const Case cases[] = {
        // Runs that end exactly at the last item, and the position count (the very top).
        {"MoveBlock(0, 3, 2)", [](List& l) { return l.MoveBlock(0, 3, 2); }, "deabc", 1},
        {"MoveBlock(5, 0, 2)", [](List& l) { return l.MoveBlock(5, 0, 2); }, "cdeab", 4},
        {"MoveBlock(5, 0, 5)", [](List& l) { return l.MoveBlock(5, 0, 5); }, "abcde", 4},
        // The place right behind the run is where it already stands.
        {"MoveBlock(3, 1, 2)", [](List& l) { return l.MoveBlock(3, 1, 2); }, "abcde", 2},
        {"MoveBlock(0, 4, 1)", [](List& l) { return l.MoveBlock(0, 4, 1); }, "eabcd", 0},
        {"Move(4, 0)", [](List& l) { return l.Move(4, 0); }, "bcdea", 4},
        {"Move(0, 4)", [](List& l) { return l.Move(0, 4); }, "eabcd", 0},
        // Positions outside 0..count are held to it.
        {"MoveIndicesTo(-7, [2, 4])",
         [](List& l) {
             // -7 is held to 0, which lies below the first listed index, so c and e go to the
             // front in their old order.
             return l.MoveIndicesTo(-7, {2, 4});
         },
         "ceabd", 2},
        {"MoveIndicesTo(99, [0, 2])",
         [](List& l) {
             // 99 is held to 5, and 5 - 2 = 3 places the pair behind b, d and e.
             return l.MoveIndicesTo(99, {0, 2});
         },
         "bdeac", 2},
        // pos equal to the first listed index counts as not below it.
        {"MoveIndicesTo(1, [1, 2])",
         [](List& l) {
             // 1 - 2 would be negative, so the start is held at 0 and the pair moves to the front.
             return l.MoveIndicesTo(1, {1, 2});
         },
         "bcade", 2},
        // Listed items on both sides of pos go from pos minus their number.
        {"MoveIndicesTo(3, [0, 4])",
         [](List& l) {
             // 3 - 2 = 1: of the unlisted items bcd, b stays in front of the pair and c and d
             // follow it.
             return l.MoveIndicesTo(3, {0, 4});
         },
         "baecd", 2},
        {"MoveIndicesTo(2, [0, 1, 2, 3, 4])",
         [](List& l) {
             // With each item listed there is no rest to move among. The order stays the same, yet
             // the call still reports success.
             return l.MoveIndicesTo(2, {0, 1, 2, 3, 4});
         },
         "abcde", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Fill(list, 5);
        list.SetCurrent(2);
        ASSERT_TRUE(c.op(list));
        EXPECT_EQ(Ids(list), c.order);
        EXPECT_EQ(list.GetCurrent(), c.current);
        EXPECT_EQ(list.GetFlags().GetCurrent(), c.current);
        EXPECT_EQ(TItem::live, 5);
        ExpectListsAgree(list);
    }
}

TEST_F(ObjectListTest, BadMoveArgumentsChangeNothing) {
    struct Case {
        const char* name;
        bool (*op)(List&);
    };
    // Nearly every case breaks a single rule, so a dropped check shows by name. "Into its own run"
    // means strictly inside it: MoveBlock(2, 1, 3) covers indices 1 to 3 and aims at 2. In the far
    // case 1 + INT32_MAX does not fit in 32 bits, so the end of the run cannot be checked by a
    // plain int32_t sum.
    const Case cases[] = {
        {"block past the end", [](List& l) { return l.MoveBlock(0, 3, 3); }},
        {"block far past the end", [](List& l) { return l.MoveBlock(0, 1, INT32_MAX); }},
        {"empty block", [](List& l) { return l.MoveBlock(0, 2, 0); }},
        {"negative block", [](List& l) { return l.MoveBlock(0, 2, -1); }},
        {"into its own run", [](List& l) { return l.MoveBlock(2, 1, 3); }},
        {"into its own run, front", [](List& l) { return l.MoveBlock(1, 0, 3); }},
        {"block to negative", [](List& l) { return l.MoveBlock(-1, 2, 1); }},
        {"block past count", [](List& l) { return l.MoveBlock(6, 2, 1); }},
        {"block from negative", [](List& l) { return l.MoveBlock(0, -1, 2); }},
        {"block from count", [](List& l) { return l.MoveBlock(0, 5, 1); }},
        {"move to count", [](List& l) { return l.Move(5, 0); }},
        {"move from negative", [](List& l) { return l.Move(0, -1); }},
        {"indices empty", [](List& l) { return l.MoveIndicesTo(0, {}); }},
        {"index at count",
         [](List& l) {
             return l.MoveIndicesTo(0, {1, 5});
         }},
        {"index negative",
         [](List& l) {
             return l.MoveIndicesTo(4, {-1, 2});
         }},
        {"index repeated",
         [](List& l) {
             return l.MoveIndicesTo(0, {2, 2});
         }},
        {"index repeated apart",
         [](List& l) {
             // The repeated 1 does not stand next to its twin; the rule that each index be larger
             // than the one before still refuses it, as 1 follows 3.
             return l.MoveIndicesTo(5, {1, 3, 1});
         }},
        {"indices descending",
         [](List& l) {
             return l.MoveIndicesTo(0, {3, 1});
         }},
        {"more indices than items",
         [](List& l) {
             return l.MoveIndicesTo(0, {0, 1, 2, 3, 4, 4});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        Fill(list, 5);
        // Current c with b and c selected is a state no move has to tidy, so any difference
        // afterwards comes from the refused call itself.
        list.SetCurrent(2);
        list.ClearSelection();
        list.SetSelected(1, true);
        list.SetSelected(2, true);
        EXPECT_FALSE(c.op(list));
        EXPECT_EQ(Ids(list), "abcde");
        EXPECT_EQ(SelectedIds(list), "bc");
        EXPECT_EQ(list.GetCurrent(), 2);
        EXPECT_EQ(list.GetFlags().GetCurrent(), 2);
        EXPECT_EQ(TItem::live, 5);
        ExpectListsAgree(list);
    }
}

TEST_F(ObjectListTest, ClearEmptiesItemsAndFlags) {
    List list;
    Fill(list, 7);
    list.Clear();
    // Checked while the list still exists: Clear itself destroys the items and does not leave them
    // to the destructor.
    EXPECT_EQ(TItem::live, 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFlags().GetCount(), 0);
    EXPECT_EQ(list.GetCurrent(), -1);
    EXPECT_EQ(list.GetCurrentItem(), nullptr);
    EXPECT_EQ(list.GetItem(0), nullptr);
    // A cleared list must take items again from index 0; Fill asserts the indices.
    Fill(list, 2);
    EXPECT_EQ(Ids(list), "ab");
}

// The list as a plain vector of ids with their flags, following the rules written out directly.
struct TModel {
    // Entry i of ids and entry i of flags describe the same item, so each change of membership or
    // order is made to both.
    std::vector<int> ids;
    std::vector<uint8_t> flags;
    // Stays 0 when the model is empty, where the list reports -1; the comparison in the random
    // test translates between the two.
    int current = 0;
    // Goes up on each insert that succeeds and on no other, so ids stay unique and the newest
    // item's id is nextId - 1.
    int nextId = 0;

    int Count() const { return static_cast<int>(ids.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }

    // Restores the rule that the current item is selected. With no flag set, the current item gets
    // one; with flags set elsewhere, the current index moves to the highest of them. Flags 1, 0,
    // 0, 1 with current 1 give current 3. The read of flags[current] needs current inside the
    // list, which Insert and Remove see to before they call this.
    void Fix() {
        if (ids.empty()) return;
        if (std::count(flags.begin(), flags.end(), 1) == 0 && Valid(current)) flags[current] = 1;
        if (flags[current]) return;
        for (int i = Count() - 1; i >= 0; --i)
            if (flags[i]) {
                current = i;
                return;
            }
    }
    bool Insert(int at) {
        if (Count() >= kPtrListCapacity) return false;
        if (at < 0 || at >= Count()) at = Count();
        ids.insert(ids.begin() + at, nextId++);
        flags.insert(flags.begin() + at, 0);
        // All flags are cleared first, so Fix finds none set and selects the new current item
        // alone.
        std::fill(flags.begin(), flags.end(), 0);
        current = at;
        Fix();
        return true;
    }
    bool Remove(int i) {
        if (!Valid(i)) return false;
        ids.erase(ids.begin() + i);
        flags.erase(flags.begin() + i);
        // One item left, so one step down is enough to come back into range. Removing the sole
        // item gives -1 here, which the next line turns into the 0 kept for an empty model.
        if (current >= Count()) --current;
        if (current < 0) current = 0;
        Fix();
        return true;
    }
    template <class V>
    static void MoveOne(V& v, int to, int from) {
        // A copy, since the erase would leave a reference into the vector pointing at another
        // element or past the end.
        auto x = v[from];
        v.erase(v.begin() + from);
        v.insert(v.begin() + to, x);
    }
    bool Move(int to, int from) {
        // The target must be an existing index, so the count is refused here although MoveBlock
        // accepts it as the place above the top.
        if (Count() < 2 || to == from || !Valid(to) || !Valid(from)) return false;
        MoveOne(ids, to, from);
        MoveOne(flags, to, from);
        current = to;
        return true;
    }
    template <class V>
    static void MoveRun(V& v, int at, int first, int n) {
        // The run is copied out before the erase; after that, at counts places in the shortened
        // vector.
        V run(v.begin() + first, v.begin() + first + n);
        v.erase(v.begin() + first, v.begin() + first + n);
        v.insert(v.begin() + at, run.begin(), run.end());
    }
    bool MoveBlock(int to, int first, int n) {
        if (Count() < 2 || to == first || to < 0 || to > Count() || !Valid(first)) return false;
        if (n < 1 || first + n > Count() || (to > first && to < first + n)) return false;
        // A target past the run loses the n places the run gives up. The check above has ruled out
        // targets inside the run, so to is at least first + n here and the result cannot fall
        // below first.
        const int at = to >= first ? to - n : to;
        MoveRun(ids, at, first, n);
        MoveRun(flags, at, first, n);
        current = at + n - 1;
        return true;
    }
    template <class V>
    static void Gather(V& v, int start, const std::vector<int32_t>& indices) {
        // Both halves keep their list order, and the listed ones are then inserted as one group.
        // start must not exceed the number of unlisted items, which the caller's limit of Count()
        // - n provides.
        V listed, rest;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            if (std::find(indices.begin(), indices.end(), i) != indices.end())
                listed.push_back(v[i]);
            else
                rest.push_back(v[i]);
        }
        rest.insert(rest.begin() + start, listed.begin(), listed.end());
        v = rest;
    }
    bool MoveIndicesTo(int pos, const std::vector<int32_t>& indices) {
        if (Count() < 2 || indices.empty()) return false;
        // Asking for strictly rising indices refuses repeats and descending lists in one check,
        // bounds n by the count, and makes indices[0] the smallest, which the choice of start
        // relies on.
        for (size_t k = 0; k < indices.size(); ++k)
            if (!Valid(indices[k]) || (k > 0 && indices[k] <= indices[k - 1])) return false;
        const int n = static_cast<int>(indices.size());
        pos = std::min(std::max(pos, 0), Count());
        int start = pos < indices[0] ? pos : std::min(std::max(pos - n, 0), Count() - n);
        Gather(ids, start, indices);
        Gather(flags, start, indices);
        return true;
    }
    void SelectOnly(int i) {
        if (!Valid(i)) return;
        std::fill(flags.begin(), flags.end(), 0);
        flags[i] = 1;
        // Flag i is the only one set, so Fix moves the current index to i if it was elsewhere.
        Fix();
    }
};

TEST_F(ObjectListTest, RandomSequencesMatchTheModel) {
    struct Sequence {
        uint32_t seed;
        int steps;
        int maxIndex;  // how far random indices reach, past the end included
    };
    // Short lists that stay near empty, lists in the tens with wild indices, and one that
    // climbs to the capacity.
    const Sequence table[] = {{1, 400, 4},   {2, 400, 6},   {3, 1500, 24},
                              {4, 1500, 40}, {5, 3000, 12}, {6, 6000, 1100}};
    for (const Sequence& seq : table) {
        SCOPED_TRACE(seq.seed);
        TItem::live = 0;
        std::mt19937 rng(seq.seed);
        auto index = [&]() {
            // Gives -1 to maxIndex + 1: with maxIndex 4, the remainders 0 to 6 become -1 to 5. Bad
            // indices on both sides therefore come up along with good ones.
            return static_cast<int>(rng() % static_cast<uint32_t>(seq.maxIndex + 3)) - 1;
        };
        List list;
        TModel model;
        int peak = 0;
        for (int step = 0; step < seq.steps; ++step) {
            // The standard fixes what mt19937 yields for a seed, so a failing step can be
            // repeated. Adding, dropping or reordering a draw changes every later step of that
            // sequence.
            const int op = static_cast<int>(rng() % 12);
            // The capacity run mostly inserts.
            const bool grow = seq.maxIndex > kPtrListCapacity && rng() % 4 != 0;
            // Set to false where the step need not leave the current item selected. Refused
            // inserts and removals count too: they leave the state alone, and an earlier
            // SetCurrent or move may have left an unselected item current.
            bool keepsInvariant = true;
            if (grow || op <= 2) {
                const int at = index();
                TItem* item = list.Insert(at);
                const bool ok = model.Insert(at);
                ASSERT_EQ(item != nullptr, ok) << step;
                // The model has already counted nextId up for this insert, hence the - 1.
                if (item) item->id = model.nextId - 1;
                keepsInvariant = ok;
            } else if (op == 3) {
                int32_t at = -1;
                TItem* item = list.Append(&at);
                const bool ok = model.Insert(model.Count());
                ASSERT_EQ(item != nullptr, ok) << step;
                keepsInvariant = ok;
                if (item) {
                    item->id = model.nextId - 1;
                    ASSERT_EQ(at, model.Count() - 1);
                }
            } else if (op == 4) {
                const int at = index();
                const bool ok = model.Remove(at);
                ASSERT_EQ(list.RemoveAt(at), ok) << step;
                keepsInvariant = ok;
            } else if (op == 5) {
                // Declared one after the other so that the draws have a fixed order; two index()
                // calls as arguments of one call could be evaluated either way round.
                const int to = index(), from = index();
                ASSERT_EQ(list.Move(to, from), model.Move(to, from)) << step;
                // A move makes the moved item current but leaves the flags as they travel, so the
                // current item may be unselected.
                keepsInvariant = false;
            } else if (op == 6) {
                const int to = index(), first = index();
                // -1 to 3, so empty and negative runs are tried as well.
                const int n = static_cast<int>(rng() % 5) - 1;
                ASSERT_EQ(list.MoveBlock(to, first, n), model.MoveBlock(to, first, n)) << step;
                keepsInvariant = false;
            } else if (op == 7) {
                std::vector<int32_t> indices;
                const int n = static_cast<int>(rng() % 4);
                for (int k = 0; k < n; ++k) indices.push_back(index());
                // Some lists stay unsorted or keep their repeats, so that the refusals are
                // compared along with the moves. unique removes just neighbouring repeats.
                if (rng() % 3 != 0) std::sort(indices.begin(), indices.end());
                if (rng() % 2 == 0)
                    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
                const int pos = index();
                ASSERT_EQ(list.MoveIndicesTo(pos, indices), model.MoveIndicesTo(pos, indices))
                    << step;
                keepsInvariant = false;
            } else if (op == 8) {
                const int at = index();
                list.SelectOnly(at);
                model.SelectOnly(at);
                // A bad index changes nothing, so it does not repair an unselected current item
                // either.
                keepsInvariant = model.Valid(at);
            } else if (op == 9) {
                // The panel toggles a flag; the caller then fixes the selection.
                const int at = index();
                const bool on = rng() % 2 == 0;
                list.SetSelected(at, on);
                if (model.Valid(at)) model.flags[at] = on ? 1 : 0;
                list.FixSelection();
                model.Fix();
            } else if (op == 10) {
                list.ClearSelection();
                std::fill(model.flags.begin(), model.flags.end(), 0);
                list.FixSelection();
                model.Fix();
            } else {
                const int at = index();
                list.SetCurrent(at);
                if (model.Valid(at)) model.current = at;
                keepsInvariant = false;
            }

            ASSERT_EQ(list.GetCount(), model.Count()) << step;
            peak = std::max(peak, model.Count());
            ASSERT_EQ(list.GetFlags().GetCount(), model.Count()) << step;
            // Checked after each step, so a leak or an extra destruction is caught at the
            // operation that caused it.
            ASSERT_EQ(TItem::live, model.Count()) << step;
            for (int i = 0; i < model.Count(); ++i) {
                ASSERT_EQ(list.GetItem(i)->id, model.ids[i]) << step;
                ASSERT_EQ(list.IsSelected(i), model.flags[i] != 0) << step;
            }
            ASSERT_EQ(list.GetCurrent(), model.Count() ? model.current : -1) << step;
            ASSERT_EQ(list.GetFlags().GetCurrent(), list.GetItems().GetCurrent()) << step;
            if (model.Count() == 0) continue;
            ASSERT_GE(list.GetCurrent(), 0);
            ASSERT_LT(list.GetCurrent(), model.Count());
            // Every operation that succeeds in changing the membership or the selection leaves
            // the current item selected.
            if (keepsInvariant) {
                ASSERT_GE(list.CountSelected(), 1) << step;
                ASSERT_TRUE(list.IsSelected(list.GetCurrent())) << step;
            }
        }
        if (seq.maxIndex > kPtrListCapacity) {
            // Shows that the run did reach the capacity; without this the refusals of a full list
            // might go untried unnoticed.
            EXPECT_EQ(peak, kPtrListCapacity);
        }
    }
}

}  // namespace object_list_test

namespace object_list_test {

// The history swaps a stored layer back in: the item handed out must stay alive and owned by the
// caller, and the list must keep its count, order and a selected current item.
TEST_F(ObjectListTest, ExchangeHandsBackTheOldItemAndSelectsTheCurrentOnly) {
    List list;
    Fill(list, 4);
    // Leaves the current item c unselected while a and d are, so the expected "c" can come neither
    // from old flags nor from the exchanged place 1.
    list.SetCurrent(2);
    list.SetSelected(0, true);
    list.SetSelected(3, true);
    std::unique_ptr<TItem> incoming(new TItem());
    incoming->id = 7;
    // The incoming pointer keeps ownership through this call. If the exchange is refused, the
    // assertion leaves the test and the item is still freed; once it has succeeded the list owns
    // the item, and the release below prevents a second deletion.
    std::unique_ptr<TItem> old(list.Exchange(1, incoming.get()));
    ASSERT_NE(old, nullptr);
    incoming.release();
    EXPECT_EQ(old->id, 1);
    // Id 7 reads as 'h' and stands where b stood.
    EXPECT_EQ(Ids(list), "ahcd");
    EXPECT_EQ(SelectedIds(list), "c");
    EXPECT_EQ(TItem::live, 5);  // the four in the list and the one handed back

    // Bad index or no item: nothing changes, nothing is handed back.
    TItem spare;
    // The spare is a local object, so a list that kept it would later delete something that was
    // not allocated with new.
    for (int32_t i : {-1, 4, INT32_MIN, INT32_MAX}) EXPECT_EQ(list.Exchange(i, &spare), nullptr);
    EXPECT_EQ(list.Exchange(0, nullptr), nullptr);
    EXPECT_EQ(Ids(list), "ahcd");
    EXPECT_EQ(SelectedIds(list), "c");
}

}  // namespace object_list_test
