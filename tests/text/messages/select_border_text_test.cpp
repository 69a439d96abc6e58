// The selection-border text table: its four English rows for every language and nothing around
// them.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/select_border_text.h"

namespace {

class SelectBorderTextTest : public LanguageTest {};

}  // namespace

TEST_F(SelectBorderTextTest, FourEnglishRowsForEveryLanguage) {
    const char* const english[] = {"Draw Selection Border", "Inside", "Outside", "On Boundary"};
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (int id = 0; id < 4; ++id)
            EXPECT_EQ(uiTextSelectBorder(id), QString::fromUtf8(english[id]))
                << id << " in " << language;
        for (int id : {-1, 4, 100}) EXPECT_TRUE(uiTextSelectBorder(id).isEmpty()) << id;
    }
}
