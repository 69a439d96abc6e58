// The 3D perspective editor's text table: its English rows for every language, the empty gaps
// between its tens, and German showing "FOV", "deg" and "Name".
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/scene3d_text.h"

namespace {

class Scene3DTextTest : public LanguageTest {};

// One list serves every language. Giving a text to an id that is now a gap means adding a row here
// and taking that id out of the gap test's list if it stands there.
const struct {
    int id;
    const char* text;
} kRows[] = {
    {0, "Edit 3D Perspective"},
    {1, "Div Num of Long Side"},
    {2, "Div Num of Short Side"},
    {3, "Default Camera"},
    {4, "Update"},
    {5, "Close without applying updates?"},
    {6, "FOV"},
    {7, "deg"},
    {10, "Camera Mode"},
    {11, "Select Tool"},
    {12, "Move Tool"},
    {13, "Rotation Tool"},
    {14, "Show the Composite Canvas"},
    {15, "Hide the Back Side"},
    {16, "Ground an Object"},
    {20, "Add Box"},
    {21, "Add Plane"},
    {22, "Add Camera"},
    {23, "Delete"},
    {24, "Duplicate"},
    {30, "Click to select an active object"},
    {31, "Drag to rotate a camera, Right-drag to move a camera, Use the mouse wheel to zoom"},
    {32, "Drag to move an object, Right-drag to move up/down an object"},
    {33, "Use the slider control to rotate an object (Right-click to reset)"},
    {34, "Stage cannot be controlled"},
    {35, "Camera cannot be controlled"},
    {40, "3D Object Property"},
    {41, "Name"},
};

}  // namespace

// Compares each row in each language with translation off, so a failure names both the id and the
// language.
TEST_F(Scene3DTextTest, EveryListedIdHasItsTextInEveryLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (const auto& row : kRows)
            EXPECT_EQ(uiText3D(row.id), QString::fromUtf8(row.text))
                << row.id << " in " << language;
    }
}

TEST_F(Scene3DTextTest, GapsAndIdsOutsideTheTableAreEmpty) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        // The longer gaps are probed at their ends: 25 and 29 for the one after 24, 36 and 39 for
        // the one after 35. Ids -1 and 42 sit directly outside the table.
        for (int id : {-1, 8, 9, 17, 18, 19, 25, 29, 36, 39, 42, 100})
            EXPECT_TRUE(uiText3D(id).isEmpty()) << id << " in " << language;
    }
}

// The words are spelled out here instead of being read from `kRows`, so a change to those rows
// that follows a changed table still fails for German.
TEST_F(Scene3DTextTest, GermanShowsTheEnglishUnitAndNameWords) {
    use(kLangGerman, false);
    EXPECT_EQ(uiText3D(6), "FOV");
    EXPECT_EQ(uiText3D(7), "deg");
    EXPECT_EQ(uiText3D(41), "Name");
}
