// The brush list, brush group and brush panel tables: the rows each window asks for, the ids
// between and around the groups, the suffixes' leading blank and the preset-file names.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/brush_list_text.h"

namespace {

using Table = QString (*)(int);

// Checks three separate text tables for the brush list, brush group and brush panel. Each sample
// row carries the lookup function it belongs to, so one loop can cover all three. Further tests
// probe the gaps between the id groups, count the filled rows, and check the suffixes that are
// joined to brush names.
struct TBrushTextCase {
    Table lookUp;
    int id;
    const char* english;
};

// Ids are local to a table: 40 is "(Old) " in the list but " (Hard)" in the panel. The blanks at
// the ends are part of the texts.
const TBrushTextCase kBrushTexts[] = {
    {uiTextBrushList, 0, "Add Brush"},
    {uiTextBrushList, 3, "Delete this brush?"},
    {uiTextBrushList, 12, "Add Brush (MDB File)"},
    {uiTextBrushList, 20, "Add Old Preset Brush"},
    {uiTextBrushList, 21, "Show Brush Store (Get a brush)"},
    {uiTextBrushList, 30, "Narrow Down"},
    {uiTextBrushList, 31, "Clear"},
    {uiTextBrushList, 40, "(Old) "},
    {uiTextBrushGroup, 0, "Brush Group"},
    {uiTextBrushGroup, 1, "Name"},
    {uiTextBrushPanel, 0, "Pen"},
    {uiTextBrushList, 50, "These files could not be added as brushes:"},
    {uiTextBrushList, 51, "The brush file could not be written:"},
    {uiTextBrushPanel, 7, "Script Error"},
    {uiTextBrushPanel, 8, "Edit Group Name..."},
    {uiTextBrushPanel, 16,
     "Do you want to ungroup and move the brushes within the group to the end of the list?"},
    {uiTextBrushPanel, 30, "Brelvane Brush Format (*.mdb)"},
    {uiTextBrushPanel, 33, "Please keep the width and height within 1024 px"},
    {uiTextBrushPanel, 40, " (Hard)"},
    {uiTextBrushPanel, 44, " (Bleeding)"},
    {uiTextBrushPanel, 100, "Marker"},
    {uiTextBrushPanel, 122, "Raimon"},
    {uiTextBrushPanel, 1001, "4 Pen"},
    {uiTextBrushPanel, 1009, "Eraser"},
    {uiTextBrushPanel, 1100, "Brelvane"},
};

class BrushListTextTest : public LanguageTest {};

}  // namespace

TEST_F(BrushListTextTest, EnglishRowsInEveryLanguageWithoutItsOwn) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        // The translate flag is off, so the English rows are expected whichever language id is
        // set.
        use(language, false);
        for (const TBrushTextCase& c : kBrushTexts)
            EXPECT_EQ(c.lookUp(c.id), QString::fromUtf8(c.english)) << c.id << " in " << language;
    }
}

TEST_F(BrushListTextTest, IdsBetweenTheGroupsAreEmpty) {
    use(kLangEnglish);
    for (int id : {-1, 13, 19, 22, 29, 32, 39, 41, 1000})
        EXPECT_TRUE(uiTextBrushList(id).isEmpty()) << id;
    for (int id : {-1, 2, 100}) EXPECT_TRUE(uiTextBrushGroup(id).isEmpty()) << id;
    // The ids sit just outside the groups, such as 45 after the suffixes 40 to 44. Id 1000 belongs
    // here too, because its text is empty.
    for (int id : {-1, 17, 29, 35, 39, 45, 99, 108, 114, 123, 999, 1000, 1101})
        EXPECT_TRUE(uiTextBrushPanel(id).isEmpty()) << id;
}

TEST_F(BrushListTextTest, TablesHoldTheirRowCounts) {
    use(kLangEnglish);
    int list = 0, panel = 0;
    // Each filled id adds 1, so a row added or lost between -10 and 1999 changes a total even if
    // no sample names it. The expected numbers must move along with the tables.
    for (int id = -10; id < 2000; ++id) {
        list += !uiTextBrushList(id).isEmpty();
        panel += !uiTextBrushPanel(id).isEmpty();
    }
    EXPECT_EQ(list, 20);
    // 144 ids, 1000 among them with the empty text.
    EXPECT_EQ(panel, 143);
}

TEST_F(BrushListTextTest, SuffixesBeginWithOneBlank) {
    use(kLangEnglish);
    for (int id = 40; id <= 44; ++id) {
        const QString text = uiTextBrushPanel(id);
        // The bracket has to follow the first blank at once, so a second blank fails.
        EXPECT_TRUE(text.startsWith(" (") && text.endsWith(')')) << id;
    }
    // Name and suffix are joined with nothing between them: "Eraser" and " (Soft)" give "Eraser
    // (Soft)".
    EXPECT_EQ(uiTextBrushPanel(3) + uiTextBrushPanel(41), "Eraser (Soft)");
}
