// The lookup rule on every converted text table: translation off, Hindi, Bengali and Polish show
// the English text of every id; an id without an English row (a gap, -1, past the last id) gives
// an empty string without the translation pass, whatever the language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <climits>
#include <functional>
#include <vector>

#include "tests/text/language/language_fixture.h"
#include "text/hints/canvas_hint.h"
#include "text/messages/brush_edit_text.h"
#include "text/messages/brush_list_text.h"
#include "text/messages/env_text.h"
#include "text/messages/filter_dialog_text.h"
#include "text/messages/koma_text.h"
#include "text/messages/layer_text.h"
#include "text/messages/new_image_text.h"
#include "text/messages/palette_text.h"
#include "text/messages/raster_text.h"
#include "text/messages/rotate_text.h"
#include "text/messages/save_option_text.h"
#include "text/messages/save_text.h"
#include "text/messages/scene3d_text.h"
#include "text/messages/select_border_text.h"
#include "text/messages/shortcut_text.h"
#include "text/messages/size_text.h"
#include "text/messages/text_edit_text.h"
#include "text/messages/tool_text.h"
#include "text/messages/transform_text.h"
#include "text/messages/unified_brush_text.h"

namespace lookup_rule_test {

struct TTable {
    const char* name;
    std::function<QString(int)> lookUp;
    int last;  // the highest id with an English text
};

QString canvasHint(int id) {
    return QString::fromStdWString(uiTextCanvasHint(id));
}

const std::vector<TTable>& Tables() {
    static const std::vector<TTable> tables = {
        {"3d", uiText3D, 41},
        // The brush editor reaches on into the unified brush's range.
        {"brush_edit", uiTextBrushEdit, 3020},
        {"brush_group", uiTextBrushGroup, 1},
        {"brush_list", uiTextBrushList, 51},
        {"brush_panel", uiTextBrushPanel, 1100},
        {"canvas_hint", canvasHint, 37},
        {"canvas_size", uiTextCanvasSize, 16},
        {"color_balance", uiTextColorBalance, 207},
        {"env", uiTextEnv, 1002},
        {"filter", uiTextFilter, 1931},
        {"image_size", uiTextImageSize, 12},
        {"koma", uiTextKoma, 1308},
        {"layer", uiTextLayer, 431},
        {"new_image", uiTextNewImage, 80},
        {"palette", uiTextPalette, 202},
        {"print", uiTextPrint, 3},
        {"raster", uiTextRaster, 23},
        {"rotate", uiTextRotate, 2},
        {"save", uiTextSave, 104},
        {"save_option", uiTextSaveOption, 22},
        {"select_border", uiTextSelectBorder, 3},
        {"shortcut", uiTextShortcut, 10},
        {"text_edit", uiTextTextEdit, 37},
        {"tool", uiTextTool, 704},
        {"transform", uiTextTransform, 21},
        {"unified_brush", uiTextUnifiedBrush, 3020},
    };
    return tables;
}

class LookupRule : public LanguageTest {};

TEST_F(LookupRule, WithoutOwnTextsEveryIdShowsEnglish) {
    const struct {
        int language;
        bool translate;
    } cases[] = {
        {kLangHindi, true},
        {kLangBengali, true},
        {kLangPolish, true},
        {kLangJapanese, false},
        {kLangGerman, false},
        {kLangRussian, false},
        {kLangEnglish, false},
        {kLangEnglish, true},
        {13, true},
        {-1, true},
    };
    for (const TTable& t : Tables()) {
        use(kLangEnglish);
        std::vector<QString> english;
        for (int id = 0; id <= t.last; ++id) english.push_back(t.lookUp(id));
        ASSERT_FALSE(english.back().isEmpty()) << t.name << " " << t.last;
        for (const auto& c : cases) {
            use(c.language, c.translate);
            for (int id = 0; id <= t.last; ++id)
                ASSERT_EQ(t.lookUp(id), english[size_t(id)])
                    << t.name << " " << id << " in " << c.language << (c.translate ? "" : " off");
        }
    }
}

TEST_F(LookupRule, IdsWithoutTextGiveNothingWithoutTheTranslationPass) {
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    for (const TTable& t : Tables()) {
        use(kLangEnglish);
        // The first gap of the table, where it has one: an id without a row, which unlike an
        // empty English row never reaches the pass.
        int gap = -1;
        for (int id = 0; id < t.last && gap < 0; ++id) {
            const int before = translator.asked;
            if (t.lookUp(id).isEmpty() && translator.asked == before) gap = id;
        }
        for (int language = kLangEnglish; language <= kLangPolish; ++language) {
            use(language);
            // The highest id has a text, and it goes through the pass.
            const int before = translator.asked;
            EXPECT_FALSE(t.lookUp(t.last).isEmpty()) << t.name << " in " << language;
            EXPECT_GT(translator.asked, before) << t.name;
            const int asked = translator.asked;
            for (int id : {-1, t.last + 1, t.last + 100, INT_MAX, INT_MIN})
                EXPECT_TRUE(t.lookUp(id).isEmpty()) << t.name << " " << id << " in " << language;
            EXPECT_EQ(translator.asked, asked) << t.name << " in " << language;
            if (gap < 0) continue;
            // A gap stays empty in every language (these tables have no rows English lacks).
            EXPECT_TRUE(t.lookUp(gap).isEmpty()) << t.name << " " << gap << " in " << language;
            EXPECT_EQ(translator.asked, asked) << t.name << " gap " << gap;
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace lookup_rule_test
