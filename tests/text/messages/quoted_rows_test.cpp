// Rows of the brush tables whose form differs by language (blanks before a parenthesis, full-width
// parentheses, the file filter's pattern): each language reads exactly its own form.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/brush_edit_text.h"
#include "text/messages/brush_list_text.h"

namespace quoted_rows_test {

class QuotedRowsTest : public LanguageTest {};

struct TQuotedRow {
    int id;
    // English, then the nine translating languages in the order of their ids.
    const char* text[10];
};

const TQuotedRow kBrushEditRows[] = {
    {110,
     {" (Old Settings)", " (旧設定)", "(旧设置)", "(舊設定)", "(구 설정)", "(Configuração antiga)",
      "(Configuración antigua)", "(Alt-Einstellungen)", "(Anciennes paramètres)",
      "(Старые настройки)"}},
    // Russian has no texts of the unified brush's range.
    {1364,
     {"----- (Nothing)", "----- (なし)", "-----(无)", "-----(無)", "----- (없음)", "----- (nenhum)",
      "----- (ninguno)", "----- (keiner)", "----- (aucun)", "----- (Nothing)"}},
    {1470,
     {"Multiply 2 (Not Recommended)", "乗算2 (非推奨)", "正片叠底2（不建议）", "色彩增值2(不建議)",
      "곱하기2 (권장 안 함)", "Multiplicação2 (obsoleto)", "Multiplicación2 (no recomendado)",
      "Multiplikation 2 (nicht empfohlen)", "Multiplication2 (déconseillé)",
      "Multiply 2 (Not Recommended)"}},
};

TEST_F(QuotedRowsTest, BrushEditorRowsReadAsQuoted) {
    for (const TQuotedRow& row : kBrushEditRows) {
        for (int language = kLangEnglish; language <= kLangRussian; ++language) {
            use(language);
            EXPECT_EQ(uiTextBrushEdit(row.id), QString::fromUtf8(row.text[language]))
                << row.id << " in " << language;
        }
    }
}

TEST_F(QuotedRowsTest, BrushPanelFormsByLanguage) {
    for (int language = kLangEnglish; language <= kLangPolish; ++language) {
        use(language);
        const QString filter = uiTextBrushPanel(30);
        EXPECT_TRUE(filter.contains("Brelvane")) << language;
        EXPECT_TRUE(filter.endsWith("(*.mdb)")) << language;
        EXPECT_TRUE(uiTextBrushPanel(33).contains("1024 px")) << language;
        EXPECT_TRUE(uiTextBrushPanel(8).endsWith("...")) << language;
        EXPECT_FALSE(uiTextBrushPanel(31).endsWith("...")) << language;
        EXPECT_FALSE(uiTextBrushPanel(32).endsWith("...")) << language;
        EXPECT_EQ(uiTextBrushPanel(1100), "Brelvane") << language;
        // The name suffixes begin with a blank everywhere but in Korean.
        for (int id = 40; id <= 44; ++id)
            EXPECT_EQ(uiTextBrushPanel(id).startsWith(' '), language != kLangKorean)
                << id << " in " << language;
    }
    use(kLangKorean);
    EXPECT_EQ(uiTextBrushPanel(30), QString::fromUtf8("Brelvane 브러시 파일(*.mdb)"));
    EXPECT_EQ(uiTextBrushPanel(41), QString::fromUtf8("(소프트)"));
    EXPECT_TRUE(uiTextBrushPanel(33).endsWith('.'));
    use(kLangRussian);
    EXPECT_TRUE(uiTextBrushPanel(33).endsWith('.'));
    EXPECT_EQ(uiTextBrushPanel(30), "Brelvane Brush Format (*.mdb)");
    use(kLangPortuguese);
    EXPECT_EQ(uiTextBrushPanel(1001), "Caneta 4");
    use(kLangJapanese);
    EXPECT_TRUE(uiTextBrushPanel(15).endsWith("..."));
}

}  // namespace quoted_rows_test
