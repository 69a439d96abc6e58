// The menu tables in the nine languages with texts of their own: the ids each language leaves to
// English, the rows whose form differs from the English, the gaps and the row counts.
#include <gtest/gtest.h>

#include "tests/text/language/language_fixture.h"
#include "text/messages/menu_text.h"

namespace menu_languages_test {

using Table = QString (*)(int);

// Language ids: 1 ja, 2 zh_Hans, 3 zh_Hant, 4 ko, 5 pt, 6 es, 7 de, 8 fr, 9 ru.
constexpr int kJa = 1, kZhHant = 3, kKo = 4, kPt = 5, kEs = 6, kDe = 7, kFr = 8, kRu = 9;

// A table's text of an id in one language.
struct TLanguageCase {
    // A number from the list above. Simplified Chinese has no constant here, so its rows carry a
    // plain 2.
    int language;
    // A pointer to the lookup itself, since the same id means a different text in each menu table.
    Table table;
    int id;
    // UTF-8, compared to the last character: the German "Lasso  " fails if its two trailing blanks
    // are lost.
    const char* text;
};

// Adds lookups that name their language, so that a row of a case list can be checked without
// regard to the language the row before it selected.
class MenuLanguages : public LanguageTest {
protected:
    // The array is taken by reference so that its length is deduced; rows can be added to a list
    // without a count to keep in step.
    template <size_t N>
    void expectTexts(const TLanguageCase (&cases)[N]) {
        // A mismatch is reported with language and id but without the table, and the loop goes on
        // to the remaining rows.
        for (const TLanguageCase& c : cases)
            EXPECT_EQ(in(c.language, c.table, c.id), QString::fromUtf8(c.text))
                << c.language << " " << c.id;
    }
    // Selects the language and leaves it selected afterwards, so a direct table call that follows
    // reads in that language too.
    QString in(int language, Table table, int id) {
        use(language);
        return table(id);
    }
    // Language 0 is English. In a comparison of in() with english() the compiler may evaluate
    // either first; both orders work because each call selects its language before it looks up and
    // returns its own string.
    QString english(Table table, int id) { return in(0, table, id); }
};

// These languages have texts for other ids, so English here comes from the single missing row and
// not from the language as a whole. German shows "AutoPlay..." for animation id 18, yet has
// "Animationsmodus(&A)" for id 15 in the next test.
TEST_F(MenuLanguages, IdsLeftToEnglish) {
    const TLanguageCase cases[] = {
        {kDe, uiTextMenuAnime, 0, "Animation(&A)"},
        {kDe, uiTextMenuAnime, 18, "AutoPlay..."},
        {kFr, uiTextMenuAnime, 0, "Animation(&A)"},
        {kKo, uiTextMenuAnime, 21, "Loop the Next/Prev Frame (Onion Skin)"},
        {kEs, uiTextMenuColor, 0, "Color(&C)"},
        {kDe, uiTextMenuColor, 5, "Transparent(&A)"},
        {kRu, uiTextMenuEdit, 14, "Canvas Expansion..."},
        {kRu, uiTextMenuFile, 31, "Always Record Timelapse..."},
        {kRu, uiTextMenuFile, 32, "Open Timelapse Save Folder..."},
        {kPt, uiTextMenuFile, 35, "Exit"},
        {kRu, uiTextMenuOther, 12, "Export Settings..."},
        {kRu, uiTextMenuOther, 13, "Import Settings..."},
        {kFr, uiTextMenuOther, 9, "Delete All Brushes..."},
        {kRu, uiTextMenuSelect, 13, "Show Marching Ants(&S)"},
        {kKo, uiTextMenuSnap, 1, "Off(&O)"},
        {kPt, uiTextMenuSnap, 5, "Radial(&R)"},
        {kFr, uiTextMenuSnap, 5, "Radial(&R)"},
        {kRu, uiTextMenuSnap, 17, "Delete Stored Snaps..."},
        {kDe, uiTextMenuTool, 0, "Tool(&T)"},
        {kDe, uiTextMenuTool, 13, "Hand"},
        {kDe, uiTextMenuTool, 14, "Text"},
        {kFr, uiTextMenuTool, 16, "Lasso"},
        {kPt, uiTextMenuTool, 19, "Liquify"},
        {kJa, uiTextMenuLayer, 80, "Orvik"},
        {kDe, uiTextMenuLayer, 32, "Filter(&R)"},
        {kRu, uiTextMenuLayer, 58, "Unsharp Mask..."},
        {kRu, uiTextMenuLayer, 201, "Add / Density Layer"},
        {kKo, uiTextMenuLayer, 87, "Specify the Amount of Movement..."},
        {kDe, uiTextMenuView, 23, "Color Management Settings..."},
        {kDe, uiTextMenuWindow, 9, "Palette"},
        {kEs, uiTextMenuWindow, 3, "Color"},
        {kPt, uiTextZoomBar, 7, "Actual Pixels"},
    };
    // The expected texts are written out, so a changed English row shows up here as well as a
    // translation that was added.
    expectTexts(cases);
    // Whole ranges that Russian leaves to English.
    for (int id : {35, 36, 37, 38, 39, 40, 41, 42, 80, 81, 82, 83, 84, 85, 86, 87})
        EXPECT_EQ(in(kRu, uiTextMenuLayer, id), english(uiTextMenuLayer, id)) << id;
    // Compared with a fresh English lookup instead of a literal: rewording the English keeps this
    // passing, while a Russian row with a different text breaks it.
    for (int id : {40, 41, 42, 43})
        EXPECT_EQ(in(kRu, uiTextMenuView, id), english(uiTextMenuView, id)) << id;
    for (int id : {19, 20, 21, 22})
        EXPECT_EQ(in(kRu, uiTextMenuWindow, id), english(uiTextMenuWindow, id)) << id;
    // The zoom percentages read the same in every language, Layer 80 too.
    for (int language = 0; language <= 12; ++language) {
        EXPECT_EQ(in(language, uiTextMenuView, 28), "100%") << language;
        EXPECT_EQ(in(language, uiTextMenuView, 29), "200%") << language;
        EXPECT_EQ(in(language, uiTextMenuLayer, 80), "Orvik") << language;
    }
}

// The rows pin details a translation can lose: the place of the mnemonic mark (leading in "&Слой
// маски"), a letter that differs by language (animation id 15 has A in German, F in Korean), and
// blanks at the end.
TEST_F(MenuLanguages, OwnTextsWhereTheLanguageHasThem) {
    const TLanguageCase cases[] = {
        {kDe, uiTextMenuAnime, 15, "Animationsmodus(&A)"},
        {kKo, uiTextMenuAnime, 15, "애니메이션 모드(&F)"},
        {kZhHant, uiTextMenuAnime, 17, "選擇前一禎 (下方圖層) "},
        {kJa, uiTextMenuColor, 6, "パレットのロック(&L)"},
        {kJa, uiTextMenuColor, 8, "パレットを大きく表示(&V)"},
        {kJa, uiTextMenuColor, 9, "パレットグループの読み込み(&O)..."},
        {kJa, uiTextMenuEdit, 10, "画像解像度(&I)..."},
        {kJa, uiTextMenuFile, 34, "書き出し..."},
        {2, uiTextMenuFile, 22, "开启备档资料夹"},
        {kJa, uiTextMenuSelect, 6, "レイヤーを元に作成 / 不透明度(&O)"},
        {kJa, uiTextMenuSelect, 12, "前景色の範囲を選択(&F)"},
        {kDe, uiTextMenuSnap, 6, "Snap, Kreis"},
        {kJa, uiTextMenuSnap, 12, "3Dパース"},
        {kDe, uiTextMenuTool, 16, "Lasso  "},
        {kKo, uiTextMenuLayer, 6, "클리어(&L)"},
        {kDe, uiTextMenuLayer, 21, "Ordner zusammenfügen"},
        {kJa, uiTextMenuLayer, 23, "&1 bit レイヤーに変換"},
        {kJa, uiTextMenuLayer, 44, "トーンカーブ(&T)..."},
        {kRu, uiTextMenuLayer, 50, "&Слой маски"},
        {2, uiTextMenuLayer, 52, "移动模糊(&M)"},
        {kJa, uiTextMenuLayer, 77, "明るさ・コントラスト(&G)..."},
        {kEs, uiTextMenuLayer, 78, "Posterización (&P)..."},
        {kJa, uiTextMenuLayer, 82, "Orvikについて..."},
        {kEs, uiTextMenuLayer, 32, "Filtro"},
        {2, uiTextMenuView, 23, "颜色管理设定"},
        {kPt, uiTextMenuView, 36, "Ocultar Cursor do Pincel (&C)"},
        {kJa, uiTextMenuWindow, 14, "キャンバスの新規ビュー..."},
        {kFr, uiTextZoomBar, 6, "Faire basculer l’image horizontalement"},
    };
    expectTexts(cases);
    // English keeps its ideographic spaces; the apostrophe above is U+2019.
    EXPECT_EQ(english(uiTextMenuFile, 19), QString::fromUtf8("Export\u3000Animation (APNG)..."));
    // The wide blank is written as an escape because it can hardly be told from an ordinary one in
    // the source.
    EXPECT_EQ(english(uiTextMenuFile, 33), QString::fromUtf8("Export\u3000Animation"));
    // Checks the apostrophe by its code point, apart from the literal above, where a straight one
    // could slip in unnoticed during an edit.
    EXPECT_TRUE(in(kFr, uiTextZoomBar, 6).contains(QChar(0x2019)));
}

// Every language holds exactly the English ids: gaps and ids past the end stay empty, and the
// counts are those of the English tables.
TEST_F(MenuLanguages, GapsAndCountsInEveryLanguage) {
    // The count is the number of filled ids below 300, the list holds ids that must be empty. The
    // colour menu has 19 texts with 19 empty, which fits ids 0 to 18; the animation menu has 18
    // texts although its gaps reach past 22.
    const struct {
        Table table;
        int count;
        // The list only refers to its elements. They live as long as this local array, so a copy
        // of an entry must not outlast it.
        std::initializer_list<int> empty;
    } cases[] = {
        {uiTextMenuAnime, 18, {-1, 1, 14, 22, 29, 40}},
        {uiTextMenuColor, 19, {-1, 19}},
        {uiTextMenuEdit, 18, {-1, 18}},
        {uiTextMenuFile, 36, {-1, 36}},
        {uiTextMenuOther, 15, {-1, 14, 199, 201}},
        {uiTextMenuSelect, 17, {-1, 17}},
        {uiTextMenuSnap, 17, {-1, 11, 18}},
        {uiTextMenuTool, 21, {-1, 21}},
        {uiTextMenuLayer, 94, {-1, 54, 88, 99, 104, 199, 203}},
        {uiTextMenuView, 34, {-1, 15, 20, 26, 37, 39, 44}},
        {uiTextMenuWindow, 22, {-1, 12, 23}},
        {uiTextZoomBar, 8, {-1, 8}},
    };
    // Runs past the nine languages with texts of their own to 10, 11 and 12, which have to reach
    // the same counts through the English rows.
    for (int language = 0; language <= 12; ++language) {
        for (const auto& c : cases) {
            use(language);
            int count = 0;
            // 300 is enough for the groups around 200, such as layer id 201. Ids below zero are
            // left to the list of empty ones.
            for (int id = 0; id < 300; ++id) count += !c.table(id).isEmpty();
            EXPECT_EQ(count, c.count) << language;
            for (int id : c.empty) EXPECT_TRUE(c.table(id).isEmpty()) << language << " " << id;
        }
    }
}

}  // namespace menu_languages_test
