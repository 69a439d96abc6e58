/*
 * Checks the order, names and character sets that CFontList gives its faces, first on a fixed set
 * of families, where the whole result can be written out, and then on the fonts installed on the
 * machine. The order tests flatten a list with Names and compare it in one go. The test of the
 * tables hands its list to SetFontTables and reads it back through free functions, so the tables
 * it fills outlive the test.
 */
#include "engine/text/font_list.h"

#include <gtest/gtest.h>

#include "text_gui_app.h"

namespace neet {
namespace {

// The first flag makes a family Japanese and the second gives it an @ face. Song has only the
// second, so it gets an @ face but no place at the front. Gothic stands last, so putting Japanese
// first has to move it past four other families.
std::vector<TFontFamilyInfo> Families() {
    // Database order: Latin, Japanese, Chinese-only, Korean-only, Latin again.
    return {{L"Alpha", false, false}, {L"Mincho", true, true}, {L"Song", false, true},
            {L"Gulim", false, true},  {L"Beta", false, false}, {L"Gothic", true, true}};
}

std::vector<std::wstring> Names(const CFontList& list) {
    std::vector<std::wstring> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetName(i));
    return out;
}

TEST(FontListTest, JapaneseFirstThenTheRestEachCjkFamilyFollowedByItsAtFace) {
    CFontList list;
    list.EnumerateFamilies(Families(), true);
    const std::vector<std::wstring> expected = {L"Mincho", L"@Mincho", L"Gothic", L"@Gothic",
                                                L"Alpha",  L"Song",    L"@Song",  L"Gulim",
                                                L"@Gulim", L"Beta"};
    EXPECT_EQ(Names(list), expected);
    // Only the two Japanese families and their @ faces get 128. Song and Gulim have @ faces too,
    // yet stay at 0.
    const int32_t sets[] = {128, 128, 128, 128, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetCharSetAt(i), sets[i]) << i;
}

TEST(FontListTest, WithoutJapaneseFirstTheDatabaseOrderStands) {
    CFontList list;
    list.EnumerateFamilies(Families(), false);
    const std::vector<std::wstring> expected = {L"Alpha",  L"Mincho", L"@Mincho", L"Song",
                                                L"@Song",  L"Gulim",  L"@Gulim",  L"Beta",
                                                L"Gothic", L"@Gothic"};
    EXPECT_EQ(Names(list), expected);
    // The Japanese flag alone does not give 128: with false as the second argument even Mincho
    // gets 0.
    EXPECT_EQ(list.GetCharSet(L"Mincho"), 0);
}

TEST(FontListTest, EnumeratingTwiceGivesTheSameListNotADoubledOne) {
    CFontList list;
    list.EnumerateFamilies(Families(), true);
    const std::vector<std::wstring> once = Names(list);
    // The second call has to drop the ten faces of the first, or the list would hold twenty.
    list.EnumerateFamilies(Families(), true);
    EXPECT_EQ(Names(list), once);
}

TEST(FontListTest, FindAddRemoveAndLookupsOutsideTheList) {
    CFontList list;
    EXPECT_TRUE(list.Add(L"Face", 128));
    EXPECT_FALSE(list.Add(L"Face", 0));  // the first entry of a name wins
    EXPECT_TRUE(list.Add(L"face", 0));   // case-sensitive
    // 7 is neither expected result, so the checks show that Find writes the index on success and
    // also on failure, where it becomes -1.
    int32_t index = 7;
    EXPECT_TRUE(list.Find(L"face", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(L"FACE", index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(list.GetCharSet(L"Face"), 128);
    // 0 is also the set of a face that is present, so this result cannot tell a missing face from
    // a known one; Find can.
    EXPECT_EQ(list.GetCharSet(L"Missing"), 0);
    EXPECT_EQ(list.GetName(-1), L"");
    EXPECT_EQ(list.GetName(2), L"");
    EXPECT_EQ(list.GetCharSetAt(5), 0);
    EXPECT_TRUE(list.Remove(L"Face"));
    EXPECT_FALSE(list.Remove(L"Face"));
    EXPECT_EQ(list.Count(), 1);
    // Removing the first entry moves the next one from index 1 to 0, so an index kept from before
    // a Remove no longer fits.
    EXPECT_EQ(list.GetName(0), L"face");
}

TEST(FontListTest, TablesFollowTheListAndLookUpExactly) {
    CFontList list;
    list.EnumerateFamilies(Families(), true);
    SetFontTables(list);
    EXPECT_TRUE(FontTablesBuilt());
    ASSERT_EQ(FontNameTable().size(), size_t(list.Count()));
    ASSERT_EQ(FontCharSetTable().size(), size_t(list.Count()));
    EXPECT_EQ(FontNameTable()[1], L"@Mincho");
    EXPECT_EQ(FontCharSetTable()[1], 128);
    EXPECT_EQ(LookupFontCharSet(L"@Gothic"), 128);
    EXPECT_EQ(LookupFontCharSet(L"Song"), 0);
    EXPECT_EQ(LookupFontCharSet(L"Absent"), 0);
    EXPECT_EQ(LookupFontIndex(L"Beta"), 9);
    EXPECT_EQ(LookupFontIndex(L"beta"), -1);
}

// The installed fonts (DejaVu and IPA Gothic come with the build's packages).
TEST(FontListTest, InstalledFamiliesPutIpaGothicAndItsAtFaceBeforeDejaVu) {
    EnsureTextTestApplication();
    CFontList list;
    list.Enumerate(true);
    int32_t ipa = -1, at = -1, dejavu = -1, dejavuAt = -1;
    ASSERT_TRUE(list.Find(L"IPAGothic", ipa));
    ASSERT_TRUE(list.Find(L"@IPAGothic", at));
    ASSERT_TRUE(list.Find(L"DejaVu Sans", dejavu));
    EXPECT_FALSE(list.Find(L"@DejaVu Sans", dejavuAt));
    EXPECT_EQ(at, ipa + 1);
    EXPECT_LT(at, dejavu);
    EXPECT_EQ(list.GetCharSet(L"IPAGothic"), 128);
    EXPECT_EQ(list.GetCharSet(L"@IPAGothic"), 128);
    EXPECT_EQ(list.GetCharSet(L"DejaVu Sans"), 0);
    // Every Japanese face comes before every other.
    bool seenOther = false;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list.GetCharSetAt(i) == 0)
            seenOther = true;
        else
            EXPECT_FALSE(seenOther) << "Japanese face after others at " << i;
    }
}

}  // namespace
}  // namespace neet
