// The menu, general, layer and brush-list tables: texts by id with their mnemonic marks, the ids
// between groups, and the English texts in every language without its own.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"
#include "text/messages/menu_text.h"

namespace {

using Table = QString (*)(int);

// Pairs an id with the lookup it belongs to; id 0 alone stands for a different text in nearly
// every table listed below.
struct MenuCase {
    Table lookUp;
    int id;
    const char* english;
};

// The mnemonic mark is part of the text as the lookup returns it, in the form "Save(&S)", so it
// has to be written here too.
const MenuCase kMenuTexts[] = {
    {uiTextMenuFile, 0, "File(&F)"},
    {uiTextMenuFile, 1, "New(&N)..."},
    {uiTextMenuFile, 5, "Save(&S)"},
    {uiTextMenuEdit, 0, "Edit(&E)"},
    {uiTextMenuEdit, 1, "Undo(&Z)"},
    {uiTextMenuColor, 0, "Color(&C)"},
    {uiTextMenuColor, 1, "Swap Fore/BG(&S)"},
    {uiTextMenuAnime, 0, "Animation(&A)"},
    {uiTextMenuAnime, 20, "Display the Next/Prev Frame (Onion Skin)"},
    {uiTextMenuSelect, 0, "Select(&S)"},
    {uiTextMenuSnap, 0, "Snap(&N)"},
    {uiTextMenuTool, 0, "Tool(&T)"},
    {uiTextMenuLayer, 0, "Layer(&L)"},
    {uiTextMenuLayer, 1, "Add(&A)"},
    {uiTextMenuView, 0, "View(&V)"},
    {uiTextMenuView, 1, "Zoom In(&I)"},
    {uiTextMenuWindow, 0, "Window(&W)"},
    {uiTextMenuWindow, 1, "Initialize(&I)..."},
    {uiTextMenuOther, 0, "Open Config Folder(&C)..."},
    {uiTextZoomBar, 0, "Zoom In"},
    {uiTextGeneral, 0, "Are you sure you want to initialize the brush?"},
    {uiTextGeneral, 900, "Edit Brush Size"},
    {uiTextGeneral, 2100, "Brush"},
    {uiTextGeneral, 2105, "Brush Script Editor..."},
    {uiTextGeneral, 2114, "Adjustment"},
    {uiTextGeneral, 2200, "(Global)"},
    {uiTextLayer, 302, "Protect Alpha"},
    {uiTextLayer, 307, "Show Property Dialog..."},
    {uiTextBrushList, 0, "Add Brush"},
    {uiTextBrushList, 1, "Duplicate Brush"},
    {uiTextBrushList, 7, "Add Brush Group"},
};

class MenuTables : public LanguageTest {};

TEST_F(MenuTables, EnglishTextsByIdInEveryLanguageWithoutItsOwn) {
    // English, then Polish (id 12), which has no texts of its own, then translation off.
    for (int language : {0, 12, 3}) {
        // True for 0 and 12, false for 3. Language 3 has menu texts of its own, so it shows
        // English only because translation is off, while 12 gets there by falling back with
        // translation on.
        use(language, language != 3);
        for (const MenuCase& c : kMenuTexts)
            EXPECT_EQ(c.lookUp(c.id), QString::fromUtf8(c.english)) << c.id << " " << language;
    }
}

TEST_F(MenuTables, IdsOutsideTheTablesAreEmpty) {
    use(0);
    // Gaps and ends side by side: layer menu ids 54 and 88 are gaps before further groups, 203 is
    // past the last one, and general ids 2115 and 2199 bound the space between 2114 and 2200.
    const struct {
        Table lookUp;
        int id;
    } cases[] = {{uiTextMenuFile, -1},   {uiTextMenuLayer, 54}, {uiTextMenuLayer, 88},
                 {uiTextMenuLayer, 203}, {uiTextGeneral, 2115}, {uiTextGeneral, 2199},
                 {uiTextLayer, 336},     {uiTextLayer, 349},    {uiTextBrushList, 13},
                 {uiTextMenuColor, 19},  {uiTextMenuAnime, 14}, {uiTextZoomBar, 1 << 20}};
    for (const auto& c : cases) EXPECT_TRUE(c.lookUp(c.id).isEmpty()) << c.id;
}

TEST_F(MenuTables, LayerTableHoldsItsNinetyFourIds) {
    use(0);
    int count = 0;
    // Starts below zero and runs to 999, further than the 300 ids scanned in
    // menu_languages_test.cpp, where the same 94 is expected.
    for (int id = -5; id < 1000; ++id) count += !uiTextMenuLayer(id).isEmpty();
    EXPECT_EQ(count, 94);
}

}  // namespace
