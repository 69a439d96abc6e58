// The canvas hints: base words of new layers and shapes and the tool hints, in every language.
#include "text/hints/canvas_hint.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QString>

#include "tests/text/language/language_fixture.h"

namespace canvas_hint_test {

using CanvasHint = LanguageTest;

// Checks the canvas hint lookup through the shared UILanguage instance: a test picks a language
// and flag with use(), then reads texts by id. Ids 0 to 37 carry texts except 11, which is a gap.
// The tests cover the English table, which languages must differ from English, ids without a text,
// and the pass through Qt's translators. hint() turns the wide string into a QString so that
// comparisons and failure messages work on Qt text.
QString hint(int id) {
    return QString::fromStdWString(uiTextCanvasHint(id));
}

// The English table, as the status line and the layer names show it.
TEST_F(CanvasHint, EnglishTexts) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {0, "Layer"},
        {1, "Paste"},
        {2, "Folder"},
        {3, "Frame"},
        {4, "Mask"},
        {5, "Stencil"},
        {6, "Rect"},
        {7, "Ellipse"},
        {8, "Polygon"},
        {9, "Line"},
        {10, "Frame"},
        {12, "Stroke"},
        {13,
         "Draw a straight line by holding down Shift, Change a brush size by holding down "
         "Ctrl+Alt and dragging, A+click to activate layer"},
        {14, "Drawing Layer is Hidden"},
        {15, "Drawing Layer is Locked"},
        {16, "Drawing Layer is being Processed"},
        {17, "Brush Type not Compatible with Destination Layer"},
        {18, "[Edge Pen] Draw without overlapping by holding down the Ctrl key"},
        {19, "[Edge Pen] An opaque brush that enables you to draw with an edge"},
        {20, "Add by holding down Shift. Delete by holding down Ctrl."},
        {21, "Add by holding down Shift. Delete by holding down Alt."},
        {22, "Cannot be edited because the layer is locked"},
        {23, "Rotate 15 degrees by holding down Ctrl"},
        {24, "Move Horizontally/Perpendicularly by holding down Shift"},
        {25, "Zoom In by Clicking. "},
        {26, "Zoom Out by Clicking. "},
        {27, "Zoom In and Out by dragging up and down."},
        {28, "Zoom In and Out by dragging left and right."},
        {29, "Determine a vanishing point with 4 clicks."},
        {30, "Move snap vertex by Ctrl + drag"},
        {31, "Create ellipse snap by Ctrl + drag"},
        {32, "Divide horizontally and vertically by dragging, divide on angles by holding Shift"},
        {33, "Specify the base point by Ctrl+Click (Canvas)"},
        {34, "Clicking Ctrl and dragging will allow for length to be preserved"},
        {35, "Get canvas color with +Shift"},
        {36, "Get active layer color with +Shift"},
        {37, "Click to select the top layer, drag to select layers within range"},
    };
    // With id 0 the flag must make no difference: no translator is installed here, so both passes
    // give the plain English table.
    for (bool translate : {true, false}) {
        use(0, translate);
        for (const auto& c : cases) EXPECT_EQ(hint(c.id), QString::fromUtf8(c.text)) << c.id;
    }
    // Polish, Hindi and Bengali show the English texts.
    for (int id : {10, 11, 12}) {
        use(id);
        for (const auto& c : cases) EXPECT_EQ(hint(c.id), QString::fromUtf8(c.text)) << c.id;
    }
}

// Walks the nine languages that have texts of their own and demands a real translation for each
// id, apart from the listed exceptions. A new row left in English fails here until it is
// translated or added to the exceptions.
TEST_F(CanvasHint, Coverage) {
    for (int language = 1; language <= 9; ++language) {
        use(language);
        for (int id = 0; id <= kHintLast; ++id) {
            // Id 11 has no text in any language, so the emptiness check below would stop the test
            // on it.
            if (id == 11) continue;
            // The language is global state, so the English reference is read first and the
            // language under test is then chosen again before its own text is read.
            use(0, false);
            const QString english = hint(id);
            use(language);
            const QString own = hint(id);
            ASSERT_FALSE(own.isEmpty()) << language << " " << id;
            // Shape words stay English everywhere. Ids 3 and 10 both read "Frame" in English, but
            // 3 must be translated while 10 must not, so the two rows can't be merged.
            const bool shapeWord = (id >= 6 && id <= 10) || id == 12;
            const bool englishFolder =
                id == 2 &&
                (language == kLangPortuguese || language == kLangGerman || language == kLangFrench);
            if (shapeWord || englishFolder) {
                EXPECT_EQ(own, english) << language << " " << id;
            } else {
                EXPECT_NE(own, english) << language << " " << id;
            }
        }
    }
}

TEST_F(CanvasHint, FolderWord) {
    use(kLangJapanese);
    EXPECT_EQ(hint(kHintFolder), QString::fromUtf8("フォルダ"));
    for (int language : {kLangPortuguese, kLangGerman, kLangFrench}) {
        use(language);
        EXPECT_EQ(hint(kHintFolder), "Folder") << language;
    }
    // With the translate flag off the chosen id does not count.
    use(kLangJapanese, false);
    EXPECT_EQ(hint(kHintFolder), "Folder");
}

// The id list takes the gap at 11, the neighbours just outside 0 to 37, and the extremes of int,
// which would expose a lookup that indexes without a range check.
TEST_F(CanvasHint, IdsWithoutTextAreEmptyInEveryLanguage) {
    for (int language = 0; language <= 13; ++language) {
        for (bool translate : {true, false}) {
            use(language, translate);
            for (int id : {11, -1, 38, 1000, INT_MIN, INT_MAX}) {
                EXPECT_TRUE(uiTextCanvasHint(id).empty()) << language << " " << id;
            }
        }
    }
}

TEST_F(CanvasHint, ZoomClickHintsEndWithABlank) {
    for (int language = 0; language <= 9; ++language) {
        use(language);
        for (int id : {kHintZoomInClick, kHintZoomOutClick}) {
            const std::wstring text = uiTextCanvasHint(id);
            // Calling back() on an empty string is undefined, so the test has to stop here instead
            // of going on.
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.back(), L' ') << language << " " << id;
            // The character before the last must not be a blank: "Zoom In by Clicking. " ends in a
            // full stop and exactly one blank.
            EXPECT_NE(text[text.size() - 2], L' ') << language << " " << id;
        }
    }
}

TEST_F(CanvasHint, MessageStringForwardsUnchanged) {
    for (int language : {0, 1, 7}) {
        use(language);
        // The range runs past both ends of the table, so empty answers are compared as well as
        // texts.
        for (int id = -2; id <= 40; ++id) EXPECT_EQ(neet::MessageString(id), uiTextCanvasHint(id));
    }
}

TEST_F(CanvasHint, TranslationPassAndNoPassWithoutText) {
    MarkingTranslator translator;
    translator.marked = "Mask";
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    use(0);
    EXPECT_EQ(hint(kHintMask), "<Mask>");
    // The count is taken after a successful lookup. The two lookups without a text must leave it
    // unchanged, which shows that no empty string is sent to the translators.
    const int asked = translator.asked;
    EXPECT_TRUE(uiTextCanvasHint(11).empty());
    EXPECT_TRUE(uiTextCanvasHint(-3).empty());
    EXPECT_EQ(translator.asked, asked);
    QCoreApplication::removeTranslator(&translator);
}

// The wide string carries every character of the text.
TEST_F(CanvasHint, WideCharactersKeepTheText) {
    // Cyrillic and Han characters lie outside Latin-1, so a conversion through 8-bit characters
    // would change these words.
    use(kLangRussian);
    EXPECT_EQ(uiTextCanvasHint(kHintLayer), L"Слой");
    use(kLangZhHant);
    EXPECT_EQ(uiTextCanvasHint(kHintLayer), L"圖層");
}

}  // namespace canvas_hint_test
