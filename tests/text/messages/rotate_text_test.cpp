// The rotate text table: its three English rows for every language and nothing around them.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/rotate_text.h"

namespace {

class RotateTextTest : public LanguageTest {};

}  // namespace

TEST_F(RotateTextTest, ThreeEnglishRowsForEveryLanguage) {
    const char* const english[] = {"Designate Rotate Degree", "Angle", "Degree"};
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (int id = 0; id < 3; ++id)
            EXPECT_EQ(uiTextRotate(id), QString::fromUtf8(english[id])) << id << " in " << language;
    }
    use(kLangEnglish);
    for (int id : {-1, 3, 100}) EXPECT_TRUE(uiTextRotate(id).isEmpty()) << id;
}
