// The transform strips' and colour balance dialog's text tables: their English rows for every
// language, the gaps and nothing around them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/text/language/language_fixture.h"
#include "text/messages/transform_text.h"

namespace {

class TransformTextTest : public LanguageTest {};

// One list can hold both kinds of expectation, a text or its absence, so a gap is written in its
// place between the rows around it.
struct TRowCase {
    int id;
    const char* english;  // null: no text
};

}  // namespace

// Ids 3, 12 and 13 are not listed, so nothing is claimed about them. The null row for 200 shows
// that the colour balance texts cannot be reached through the transform lookup.
TEST_F(TransformTextTest, TransformRowsForEveryLanguage) {
    const TRowCase cases[] = {
        {-1, nullptr},
        {0,
         "Transform Image (Apply Free Transform by moving a vertex while holding down the Ctrl "
         "key.)"},
        {1, "Ok"},
        {2, "Cancel"},
        {4, "Perspective"},
        {5, "Nearest neighbor (Jaggies)"},
        {6, "Bilinear (Smooth)"},
        {7, "Bicubic (Sharp)"},
        {8, nullptr},
        {9, nullptr},
        {10, "Column"},
        {11, "Row"},
        {14, "Flip Horizontally"},
        {15, "Fix Center"},
        {16, "Fix Diagonal"},
        {17, "Bilateral Symmetry"},
        {18, "Upper and lower symmetry"},
        {19, "Lock Translation and Rotation"},
        {20, "Move 1px"},
        {21, "Flip Vertically"},
        {22, nullptr},
        {200, nullptr},
    };
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language, false);
        for (const TRowCase& c : cases)
            EXPECT_EQ(uiTextTransform(c.id), c.english ? QString::fromUtf8(c.english) : QString())
                << c.id << " in " << language;
    }
}

TEST_F(TransformTextTest, ColourBalanceRowsStartAt200) {
    const char* const english[] = {"Color Balance", "Red",     "Green",  "Blue",
                                   "Cyan",          "Mazenda", "Yellow", "Reset"};
    // Three languages stand for all here, unlike the transform rows above, which are checked in
    // each.
    for (int language : {int(kLangEnglish), int(kLangPortuguese), int(kLangRussian)}) {
        use(language, false);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(uiTextColorBalance(200 + i), QString::fromUtf8(english[i])) << i;
            // The dialog's own numbers without the 200 added name nothing.
            EXPECT_TRUE(uiTextColorBalance(i).isEmpty()) << i;
        }
        // 199 and 208 enclose the eight rows at 200 to 207.
        for (int id : {-1, 199, 208}) EXPECT_TRUE(uiTextColorBalance(id).isEmpty()) << id;
    }
}

// The translator answers the marked source text with the same text in angle brackets, so the
// brackets prove that the table's English text was handed to it.
TEST_F(TransformTextTest, FoundTextsGoThroughTheTranslationPass) {
    use(kLangEnglish, true);
    MarkingTranslator translator;
    translator.marked = "Fix Center";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(uiTextTransform(15), QStringLiteral("<Fix Center>"));
    // The count of questions is taken after a successful lookup and must not move during the empty
    // one. That tells an early return apart from a pass that was asked and found nothing.
    const int asked = translator.asked;
    EXPECT_TRUE(uiTextTransform(8).isEmpty());
    EXPECT_EQ(translator.asked, asked);  // no pass for an id without text
    // Taken out again so that the texts looked up afterwards are not marked.
    QCoreApplication::removeTranslator(&translator);
}
