// The gradient editor's and the brush-size panel's own text numbers: each is the general table's
// text at its fixed base (3000, 900), in every language with the translation pass on and off, and a
// number past the table's range gives "" rather than wrapping around to a small id.
#include <gtest/gtest.h>

#include <climits>

#include "tests/text/language/language_fixture.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/panels/brush/widget_brush_size.h"

namespace text_wrappers_test {

class TextWrappers : public LanguageTest {};

// The numbers the editor and its panel ask for.
const int kGradientIds[] = {0,  1,  5,  6,  10, 11, 12, 15, 16, 20, 21, 22, 23, 24,
                            25, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42,
                            43, 44, 45, 50, 51, 52, 53, 55, 56, 57, 58, 59};

TEST_F(TextWrappers, EachNumberIsTheGeneralTextAtItsBaseInEveryLanguage) {
    for (int id = kLangEnglish; id <= kLangPolish; ++id) {
        for (bool translate : {true, false}) {
            use(id, translate);
            SCOPED_TRACE(testing::Message() << "language " << id << (translate ? "" : " off"));
            EXPECT_EQ(DialogGradEdit::text(37), uiTextGeneral(3037));
            EXPECT_FALSE(DialogGradEdit::text(37).isEmpty());
            EXPECT_EQ(WidgetBrushSize::text(0), uiTextGeneral(900));
            EXPECT_FALSE(WidgetBrushSize::text(0).isEmpty());
            EXPECT_EQ(WidgetBrushSize::text(1), uiTextGeneral(901));
            for (int n : kGradientIds) {
                EXPECT_EQ(DialogGradEdit::text(n), uiTextGeneral(n + 3000)) << n;
                EXPECT_FALSE(DialogGradEdit::text(n).isEmpty()) << n;
            }
        }
    }
}

TEST_F(TextWrappers, TheirWordingInEnglishAndJapanese) {
    const struct {
        int language;
        QString gradient37;
        QString gradient0;
        QString size0;
        QString size1;
    } cases[] = {
        {kLangEnglish, "Gradient", "Gradient Edit", "Edit Brush Size", "Initialize Brush Size"},
        {kLangPolish, "Gradient", "Gradient Edit", "Edit Brush Size", "Initialize Brush Size"},
        {kLangJapanese, QString::fromUtf8("グラデーション"),
         QString::fromUtf8("グラデーション編集"), QString::fromUtf8("ブラシサイズの編集"),
         QString::fromUtf8("ブラシサイズを初期化")},
    };
    for (const auto& c : cases) {
        use(c.language);
        EXPECT_EQ(DialogGradEdit::text(37), c.gradient37) << c.language;
        EXPECT_EQ(DialogGradEdit::text(0), c.gradient0) << c.language;
        EXPECT_EQ(WidgetBrushSize::text(0), c.size0) << c.language;
        EXPECT_EQ(WidgetBrushSize::text(1), c.size1) << c.language;
    }
}

// Numbers outside the tables: below the base they reach the rows before it, as whole ids do;
// from the last number whose sum fits up they give "" (the sanitizer catches a wrapped sum).
TEST_F(TextWrappers, NumbersOutsideTheRangeGiveNothing) {
    use(kLangJapanese);
    EXPECT_EQ(DialogGradEdit::text(-1), uiTextGeneral(2999));
    EXPECT_EQ(WidgetBrushSize::text(-1), uiTextGeneral(899));
    EXPECT_EQ(WidgetBrushSize::text(-900), uiTextGeneral(0));
    EXPECT_EQ(DialogGradEdit::text(-3000), uiTextGeneral(0));
    for (int n : {INT_MAX - 3000, INT_MAX - 2999, INT_MAX, INT_MIN, INT_MIN + 1, 2000000})
        EXPECT_TRUE(DialogGradEdit::text(n).isEmpty()) << n;
    for (int n : {INT_MAX - 900, INT_MAX - 899, INT_MAX, INT_MIN, 2000000})
        EXPECT_TRUE(WidgetBrushSize::text(n).isEmpty()) << n;
}

}  // namespace text_wrappers_test
