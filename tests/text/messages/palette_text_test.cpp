// The palette text table: its twelve English rows, the ids between and around its groups, the
// English fallback of every language, and the group-name dialog's title in the general table.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"
#include "text/messages/palette_text.h"

namespace {

struct TPaletteCase {
    int id;
    const char* english;
};

// Three groups, 0 to 3, 100 to 104 and 200 to 202, which make 4 + 5 + 3 = 12 rows. "Add Color"
// stands at both 0 and 100; these are separate rows.
const TPaletteCase kPaletteTexts[] = {
    {0, "Add Color"},
    {1, "Delete Color"},
    {2, "Delete this color?"},
    {3, "All palettes in the group will be deleted. Are you sure?"},
    {100, "Add Color"},
    {101, "Edit Color"},
    {102, "Name"},
    {103, "Previous Color"},
    {104, "Current Color"},
    {200, "Do you want to clear all history?"},
    {201, "Delete active history"},
    {202, "Delete all history"},
};

class PaletteTextTest : public LanguageTest {};

}  // namespace

TEST_F(PaletteTextTest, EnglishRowsForEveryLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        // With translation off the language must make no difference, so the same rows are expected
        // for all of them.
        use(language, false);
        for (const TPaletteCase& c : kPaletteTexts)
            EXPECT_EQ(uiTextPalette(c.id), QString::fromUtf8(c.english))
                << c.id << " in " << language;
    }
}

TEST_F(PaletteTextTest, OnlyTheTwelveIdsHaveTexts) {
    use(kLangEnglish);
    // 4, 99, 105, 199 and 203 are the direct neighbours of the groups; an off-by-one in a group's
    // range shows there first.
    for (int id : {-100, -1, 4, 99, 105, 199, 203, 300})
        EXPECT_TRUE(uiTextPalette(id).isEmpty()) << id;
    int count = 0;
    // Finds a stray row between the probed ids, up to 999.
    for (int id = -10; id < 1000; ++id) count += !uiTextPalette(id).isEmpty();
    EXPECT_EQ(count, 12);
}

TEST_F(PaletteTextTest, GroupNumbersNameTheirWindows) {
    use(kLangEnglish, false);
    // "Add Color" also stands at 100, so this line can't tell the first two groups apart. The next
    // two can: "Edit Color" exists only at 101 and "Delete all history" only at 202.
    EXPECT_EQ(uiTextPalette(kPaletteTextPanel), QStringLiteral("Add Color"));
    EXPECT_EQ(uiTextPalette(kPaletteTextDialog + 1), QStringLiteral("Edit Color"));
    EXPECT_EQ(uiTextPalette(kPaletteTextHistory + 2), QStringLiteral("Delete all history"));
}

TEST_F(PaletteTextTest, TextsOfTheColourPanelAndTheGroupDialog) {
    use(kLangEnglish, false);
    EXPECT_EQ(uiTextGeneral(2300), QStringLiteral("Copy"));
    EXPECT_EQ(uiTextGeneral(2301), QStringLiteral("Paste"));
    EXPECT_EQ(uiTextGeneral(4600), QStringLiteral("Editing Palette Group Names"));
    // 4600 stands alone, so both of its neighbours must be empty.
    EXPECT_TRUE(uiTextGeneral(4599).isEmpty());
    EXPECT_TRUE(uiTextGeneral(4601).isEmpty());
}
