// The brush panel table's coverage by language and the built-in presets' composed names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <set>
#include <vector>

#include "tests/text/language/language_fixture.h"
#include "text/messages/brush_list_text.h"

namespace brush_panel_names_test {

// Checks the brush panel's text table at two levels: the single texts from uiTextBrushPanel and
// the preset names that presetBrushName builds. A test first picks a language with use() and then
// reads, since the same call answers differently once the language changes. Names are compared
// with kPresetNames where English is shown and with hand-picked samples elsewhere. The coverage
// tests collect the ids under English, hold brushPanelTextIsOwn against lists of the ids left in
// English, and then hold the displayed texts against brushPanelTextIsOwn.
class BrushPanelNamesTest : public LanguageTest {};

// The position in this array is the preset number, so the order matters: index 13 is "Mix2" and
// index 33 "Symmetry Rotate 2". Presets 6 and 7 share one name, so a name does not identify a
// preset.
const char* const kPresetNames[] = {
    "Pen",
    "Pen (Fade In/Out)",
    "Pencil",
    "Pencil (Canvas)",
    "Pencil (Sketchbook)",
    "Eraser",
    "AirBrush",
    "AirBrush",
    "Watercolor",
    "Watercolor (Bleeding)",
    "Blur",
    "Smudge",
    "Mix",
    "Mix2",
    "Edge Pen",
    "Edge Pen2",
    "Flat Brush",
    "Leaf",
    "Leaf2",
    "Flower",
    "Particle",
    "Star",
    "Star2",
    "Star3",
    "Stalk",
    "Stalk2",
    "Stalk3",
    "Arrow",
    "Raimon",
    "Marker",
    "Fluffy",
    "Symmetry",
    "Symmetry Rotate",
    "Symmetry Rotate 2",
    "Thorn",
    "Kakeami",
    "Polka Dot",
    "Analog (c) Brelvane Team)",
    "Brelvane",
    "Brelvane2",
    "Brelvane3",
};

TEST_F(BrushPanelNamesTest, PresetNamesInEnglish) {
    for (int language : {kLangEnglish, kLangHindi, kLangPolish}) {
        use(language);
        // Stops the test before the loop below, which counts to a literal 41, could read past a
        // shortened array.
        ASSERT_EQ(std::size(kPresetNames), 41u);
        for (int n = 0; n < 41; ++n)
            EXPECT_EQ(presetBrushName(n), QString::fromUtf8(kPresetNames[n]))
                << n << " in " << language;
        // The valid numbers are 0 to 40; one below, one past the end and one far out must give an
        // empty name.
        for (int n : {-1, 41, 100}) EXPECT_TRUE(presetBrushName(n).isEmpty()) << n;
    }
}

// A translating language names the presets in its own words, with the same digits and suffix
// rule; Korean suffixes carry no blank before their parenthesis.
TEST_F(BrushPanelNamesTest, PresetNamesInTranslation) {
    // Samples cover a plain name (0), a suffix in parentheses (3, 4, 9), an appended digit (13,
    // 33) and the product name (38). Russian 13, for example, is the word for "Mix" with "2"
    // directly after it.
    const struct {
        int language;
        int preset;
        const char* name;
    } cases[] = {
        {kLangRussian, 0, "Перо"},         {kLangRussian, 3, "Карандаш (Холст)"},
        {kLangRussian, 13, "Смешивание2"}, {kLangRussian, 33, "Симметрия вращения 2"},
        {kLangRussian, 38, "Brelvane"},    {kLangJapanese, 4, "鉛筆 (スケッチブック)"},
        {kLangKorean, 3, "연필(캔버스)"},  {kLangKorean, 9, "수채(번짐)"},
        {kLangGerman, 29, "Marker"},
    };
    for (const auto& c : cases) {
        use(c.language);
        EXPECT_EQ(presetBrushName(c.preset), QString::fromUtf8(c.name))
            << c.preset << " in " << c.language;
    }
    use(kLangKorean);
    // Joins two table texts without a separator; the result has no blank only because the Korean
    // suffix text itself starts with the parenthesis.
    EXPECT_EQ(uiTextBrushPanel(3) + uiTextBrushPanel(41), QString::fromUtf8("지우개(소프트)"));
}

// The names follow the table's texts, so a translated part shows in every name built from it,
// while the product presets keep their name.
TEST_F(BrushPanelNamesTest, PresetNamesAreComposedFromTheTexts) {
    use(kLangEnglish);
    MarkingTranslator translator;
    // The translator puts angle brackets around the one source text named in marked. The brackets
    // in a composed name thus show which part came from the table: preset 3 gives "<Pencil>
    // (Canvas)", with the suffix looked up apart from the word.
    translator.marked = "Pencil";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(presetBrushName(2), "<Pencil>");
    EXPECT_EQ(presetBrushName(3), "<Pencil> (Canvas)");
    EXPECT_EQ(presetBrushName(4), "<Pencil> (Sketchbook)");
    translator.marked = "Mix";
    EXPECT_EQ(presetBrushName(13), "<Mix>2");
    translator.marked = "Symmetry Rotate";
    EXPECT_EQ(presetBrushName(33), "<Symmetry Rotate> 2");
    // With the product name marked, a lookup of it would show brackets; their absence shows that
    // preset 38 does not pass through the translator.
    translator.marked = "Brelvane";
    EXPECT_EQ(presetBrushName(38), "Brelvane");
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(BrushPanelNamesTest, EachLanguageTranslatesAllButItsListedIds) {
    use(kLangEnglish);
    std::vector<int> ids;
    // The ids are found by probing under English, so a new row changes the count below and calls
    // for a decision in the language lists.
    for (int id = -10; id < 2000; ++id)
        if (!uiTextBrushPanel(id).isEmpty()) ids.push_back(id);
    ASSERT_EQ(ids.size(), 143u);

    // Both ends are included: range(14, 16) is 14, 15 and 16.
    auto range = [](int first, int last) {
        std::set<int> ids;
        for (int id = first; id <= last; ++id) ids.insert(id);
        return ids;
    };
    auto join = [](std::initializer_list<std::set<int>> parts) {
        std::set<int> ids;
        for (const std::set<int>& p : parts) ids.insert(p.begin(), p.end());
        return ids;
    };
    // Both Chinese variants share this list of twelve ids: 14 to 16, 34, 1093 and 1000 to 1006.
    const std::set<int> zh = join({range(14, 16), {34, 1093}, range(1000, 1006)});
    // Spans all ids probed above, so for the languages using it no collected id may count as their
    // own.
    const std::set<int> every = range(-10, 2000);
    const struct {
        int language;
        std::set<int> english;
    } cases[] = {
        {kLangJapanese, {1000}},
        {kLangZhHans, zh},
        {kLangZhHant, zh},
        {kLangKorean, join({range(14, 16), {34, 1000}})},
        {kLangPortuguese, join({range(14, 16), {34, 122, 1000}})},
        {kLangSpanish, join({range(14, 16), {34, 103, 105, 122, 1000, 1047, 1048}})},
        {kLangGerman,
         join({{12}, range(14, 16), {34, 100, 105, 107, 122, 1000, 1015, 1047, 1048}})},
        {kLangFrench, join({range(14, 16), {34, 105, 122, 1000, 1047, 1048}})},
        {kLangRussian, join({range(13, 16), {30, 34, 1000}})},
        {kLangEnglish, every},
        {kLangHindi, every},
        {kLangBengali, every},
        {kLangPolish, every},
    };
    for (const auto& c : cases) {
        for (int id : ids)
            EXPECT_EQ(brushPanelTextIsOwn(c.language, id), c.english.count(id) == 0)
                << id << " in " << c.language;
        // Id 1000 is in each list above. The other three can pass only if they have no row,
        // because Japanese lists 1000 alone and would otherwise have to own them.
        for (int id : {1000, 17, 1101, -1})
            EXPECT_FALSE(brushPanelTextIsOwn(c.language, id)) << id << " in " << c.language;
        // The product's own name has an entry in every translating language.
        EXPECT_EQ(brushPanelTextIsOwn(c.language, 1100),
                  c.language >= kLangJapanese && c.language <= kLangRussian)
            << c.language;
    }
}

// A language shows a text other than English only for an id it translates.
TEST_F(BrushPanelNamesTest, TextsDifferFromEnglishOnlyWhereCovered) {
    use(kLangEnglish);
    std::vector<std::pair<int, QString>> english;
    for (int id = 0; id < 2000; ++id)
        if (!uiTextBrushPanel(id).isEmpty()) english.emplace_back(id, uiTextBrushPanel(id));
    for (int language = kLangJapanese; language <= kLangRussian; ++language) {
        use(language);
        for (const auto& [id, text] : english) {
            EXPECT_FALSE(uiTextBrushPanel(id).isEmpty()) << id << " in " << language;
            // The check runs one way only: a differing text must be the language's own, but an own
            // text may equal the English one, as id 1100 does.
            if (uiTextBrushPanel(id) != text) {
                EXPECT_TRUE(brushPanelTextIsOwn(language, id)) << id << " in " << language;
            }
        }
        EXPECT_EQ(uiTextBrushPanel(1100), "Brelvane") << language;
    }
    use(kLangRussian);
    EXPECT_EQ(uiTextBrushPanel(30), "Brelvane Brush Format (*.mdb)");
    EXPECT_EQ(uiTextBrushPanel(13), "Brush");
    use(kLangGerman);
    EXPECT_EQ(uiTextBrushPanel(12), "Move Lower");
    use(kLangZhHans);
    EXPECT_EQ(uiTextBrushPanel(1001), "4 Pen");
}

}  // namespace brush_panel_names_test
