// The text dialog's table: every listed id in every language, nothing in the gaps or around.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/text_edit_text.h"

namespace {

class TextEditTextTest : public LanguageTest {};

}  // namespace

// The rows are checked in every language with translation off. A new id needs a row here, and must
// leave the gap list below if it is named there.
TEST_F(TextEditTextTest, ListedIdsHaveTextsAndTheGapsHaveNone) {
    const struct {
        int id;
        const char* english;
    } rows[] = {{0, "Edit Text"},
                {1, "Font Name"},
                {2, "Text Size"},
                {3, "Anti-aliasing"},
                {4, "Text Spacing"},
                {5, "Line Spacing"},
                {6, "Left Align Text"},
                {7, "Center Text"},
                {8, "Right Align Text"},
                {9, "Bold"},
                {10, "Italic"},
                {11, "Strikethrough"},
                {12, "Text Color"},
                {13, "Vertical"},
                {14, "Preview"},
                {16, "Edge Width"},
                {17, "Edge Color"},
                {18, "Rotate"},
                {19, "Exchange"},
                {20, "Clear"},
                {30, "Angle of Rotation"},
                {31, "deg."},
                {35, "Click to Select Font"},
                {36, "Search"},
                {37, "Clear"}};
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (const auto& row : rows)
            EXPECT_EQ(uiTextTextEdit(row.id), QString::fromUtf8(row.english))
                << row.id << " in " << language;
        // Two separate ids carry the same word, 20 and 37. Comparing them directly keeps them
        // equal even if the rows above are edited one at a time.
        EXPECT_EQ(uiTextTextEdit(20), uiTextTextEdit(37)) << language;
        // Covers 15, all of 32 to 34, and 21, 25 and 29 out of the gap between 20 and 30; 38 is
        // the first id after the table.
        for (int id : {-1, 15, 21, 25, 29, 32, 33, 34, 38, 1000})
            EXPECT_TRUE(uiTextTextEdit(id).isEmpty()) << id << " in " << language;
    }
    use(kLangEnglish);
}
