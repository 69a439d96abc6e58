// The shortcut dialogs' text table: ids 0 to 10 in English for every language, nothing around them.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/shortcut_text.h"

namespace {

class ShortcutTextTest : public LanguageTest {};

}  // namespace

TEST_F(ShortcutTextTest, ElevenEnglishRowsForEveryLanguage) {
    // The position in the array is the id, so the order of the entries matters: "Edit" stands
    // fifth and is expected for id 4.
    const char* const english[] = {"Shortcut Settings",
                                   "Enter the shortcut key",
                                   "The key exists already",
                                   "Prioritize to overwrite",
                                   "Edit",
                                   "Clear",
                                   "Initialize",
                                   "Action",
                                   "Shortcut",
                                   "Overwrite",
                                   "Restore default settings?"};
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        // The bound must match the array's eleven entries, since id 11 would read past its end.
        for (int id = 0; id <= 10; ++id)
            EXPECT_EQ(uiTextShortcut(id), QString::fromUtf8(english[id]))
                << id << " in " << language;
        // 11 is the first id after the table, so a row appended there fails here until it is
        // listed above.
        for (int id : {-1, 11, 1000}) EXPECT_TRUE(uiTextShortcut(id).isEmpty()) << id;
    }
    // The loop ends on Polish; this puts the language back to English.
    use(kLangEnglish);
}
