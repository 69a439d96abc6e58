// The brush-script editor's text area: the gutter's width by the number of lines, the colours the
// highlighter gives to words, strings and comments, and the band behind the cursor's line.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextLayout>
#include <vector>

#include "ui/panels/brush/script/code_editor.h"

namespace script_code_editor_test {

// Checks the editor through what Qt holds after a text is set: the gutter's width, the format
// ranges in each block's layout and the extra selections. The highlighter works on the editor's
// document, so setPlainText() is enough to have the text coloured before ColourAt() reads it. An
// invalid QColor stands for a character without colour throughout. Most highlighter tests name the
// expected colours; one instead compares with ByRules(), which applies the same rule list in the
// plainest way.
QString Lines(int n) {
    QStringList lines;
    for (int i = 0; i < n; ++i) lines << "x = 1";
    // No newline follows the last line: it would add an empty block, and 9 lines would count as
    // 10.
    return lines.join('\n');
}

TEST(CodeEditorGutter, DigitsFollowTheLineCount) {
    WidgetCodeEditor editor;
    const int nine = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    struct TCase {
        int lines;
        int digits;
    };
    // An empty document still has one block; 9 lines one digit, 10 two, 100 three.
    for (const TCase& c : {TCase{0, 1}, TCase{9, 1}, TCase{10, 2}, TCase{99, 2}, TCase{100, 3}}) {
        editor.setPlainText(Lines(c.lines));
        // Three pixels plus one width of "9" per digit, so 100 lines give 3 + 3 * nine. The gutter
        // widget's size hint has to agree with the editor's figure.
        EXPECT_EQ(editor.lineNumberAreaWidth(), 3 + c.digits * nine) << c.lines;
        EXPECT_EQ(editor.lineNumberArea()->sizeHint().width(), 3 + c.digits * nine);
    }
}

// The colour the highlighter gave to the character at index of the block's text.
QColor ColourAt(const QTextBlock& block, int index) {
    // A range covers start up to, but not including, start + length.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (index >= r.start && index < r.start + r.length) return r.format.foreground().color();
    return QColor();
}

class Highlighter : public ::testing::Test {
protected:
    void SetUp() override { highlighter = new HighlighterBS(editor.document()); }
    // The returned block belongs to the current text, so it must be used before the next call
    // replaces that text.
    QTextBlock Line(const QString& text) {
        editor.setPlainText(text);
        return editor.document()->firstBlock();
    }
    WidgetCodeEditor editor;
    HighlighterBS* highlighter = nullptr;
};

TEST_F(Highlighter, HasOneRuleForEveryWordThenStringsAndComments) {
    // Three groups of words with one rule per word, then the string and comment rules. Adding a
    // word to the highlighter means changing this sum.
    EXPECT_EQ(highlighter->highlightingRules().size(), 99 + 21 + 55 + 2);
}

TEST_F(Highlighter, KeywordGreedyStringAndComment) {
    const QString text = "local s = \"a\" .. \"b\" -- note";
    const QTextBlock block = Line(text);
    EXPECT_EQ(ColourAt(block, 0), QColor(Qt::darkMagenta));  // local
    EXPECT_EQ(ColourAt(block, 6), QColor());                 // s
    const int first = text.indexOf('"');
    const int last = text.lastIndexOf('"');
    // From the first quote to the last, the ".." between them included.
    for (int i = first; i <= last; ++i) EXPECT_EQ(ColourAt(block, i), QColor(Qt::darkGreen)) << i;
    // The space after the last quote belongs to neither the string nor the comment.
    EXPECT_EQ(ColourAt(block, last + 1), QColor());
    for (int i = text.indexOf("--"); i < text.size(); ++i)
        EXPECT_EQ(ColourAt(block, i), QColor(Qt::gray)) << i;
}

TEST_F(Highlighter, ACommentInsideAStringWinsToTheEndOfTheLine) {
    // The string rule colours from quote to quote first, then the comment rule colours over it
    // from "--", so the closing quote and the word main end up grey as well.
    const QString text = "s = \"a -- b\" .. main";
    const QTextBlock block = Line(text);
    EXPECT_EQ(ColourAt(block, text.indexOf('"')), QColor(Qt::darkGreen));
    for (int i = text.indexOf("--"); i < text.size(); ++i)
        EXPECT_EQ(ColourAt(block, i), QColor(Qt::gray)) << i;
}

TEST_F(Highlighter, WordsNeedTheirBoundariesAndCaseAndADotMatchesAnything) {
    struct TCase {
        const char* text;
        QColor colour;
    };
    // The first character is enough here, as a match colours its whole word. Digits count as word
    // characters, which is why main2 and param11 stay plain, and bs_app_name shows that the bs_
    // prefix alone gives no colour.
    const TCase cases[] = {
        {"main", QColor(Qt::darkBlue)},
        {"mymain", QColor()},
        {"main2", QColor()},
        {"MAIN", QColor()},
        {"bs_pixel_set", QColor(Qt::darkBlue)},
        {"bs_app_name", QColor()},
        {"bs_img32_copy", QColor(Qt::darkBlue)},
        {"math.abs", QColor(Qt::darkCyan)},
        {"mathxabs", QColor(Qt::darkCyan)},
        {"math.abs2", QColor()},
        {"while", QColor(Qt::darkMagenta)},
        {"While", QColor()},
        {"param10", QColor(Qt::darkBlue)},
        {"param11", QColor()},
    };
    for (const TCase& c : cases) {
        const QTextBlock block = Line(c.text);
        EXPECT_EQ(ColourAt(block, 0), c.colour) << c.text;
    }
    const QTextBlock bold = Line("bs_fore");
    // Word formats are bold and the string format is not; front() relies on the line having at
    // least one coloured range.
    EXPECT_EQ(bold.layout()->formats().front().format.fontWeight(), QFont::Bold);
    const QTextBlock plain = Line("\"x\"");
    EXPECT_EQ(plain.layout()->formats().front().format.fontWeight(), QFont::Normal);
}

// The rules applied one by one, later ones over earlier ones: the colour of every character.
std::vector<QColor> ByRules(const HighlighterBS& h, const QString& text) {
    // Starts as invalid colours, the same value ColourAt() returns for a character no range
    // covers.
    std::vector<QColor> colours(size_t(text.size()));
    for (const HighlighterBS::HighlightingRule& rule : h.highlightingRules()) {
        auto it = rule.pattern.globalMatch(text);
        // Writing each match straight into the array lets a later rule replace the colour of an
        // earlier one, which is the order the highlighter has to reproduce.
        while (it.hasNext()) {
            const auto m = it.next();
            for (int i = int(m.capturedStart()); i < int(m.capturedEnd()); ++i)
                colours[size_t(i)] = rule.format.foreground().color();
        }
    }
    return colours;
}

TEST_F(Highlighter, ColoursEveryCharacterAsItsRulesOneByOneWould) {
    // The lines gather words that begin other words (math.atan and math.atan2, bs_width and
    // bs_width_max, param1 and param10), matches that touch or follow a dot, comment marks inside
    // strings, and letters outside ASCII beside known words. A highlighter that looks for many
    // words at once could differ from the separate rules in these places.
    const QStringList lines = {
        "local t = math.atan2(y, x) + math.atan(1) + math.log10(2) + math.log(3)",
        "string.sub(s, 1) .. string.subx .. xstring.sub .. table.sort(t) -- end",
        "main last mainlast bs_width bs_width_max bs_width_min bs_widthx _main main_",
        "mathxabs math.abs.abs math..abs math.absmath.abs coroutine.wrap(f)()",
        "if a then return \"x -- y\" elseif b then return nil end -- \"q\"",
        "param1 param10 param100 bs_param1 bs_param10 bs_param11 bs_img32_copy",
        "function default_size() return 12, 0.1 end",
        "ü main é math.pi 日本 bs_fore",
    };
    for (const QString& text : lines) {
        const QTextBlock block = Line(text);
        const std::vector<QColor> expected = ByRules(*highlighter, text);
        for (int i = 0; i < text.size(); ++i)
            EXPECT_EQ(ColourAt(block, i), expected[size_t(i)]) << text.toStdString() << " @" << i;
    }
}

TEST_F(Highlighter, AMultiLineCommentIsColouredOnItsFirstLineOnly) {
    // No state passes from one block to the next, so "two ]]" is coloured as a line of its own,
    // and no rule matches it.
    editor.setPlainText("--[[ one\ntwo ]]");
    const QTextBlock first = editor.document()->firstBlock();
    EXPECT_EQ(ColourAt(first, 0), QColor(Qt::gray));
    EXPECT_EQ(ColourAt(first.next(), 0), QColor());
}

TEST(CodeEditorBand, TheCursorLineHasABandUnlessReadOnly) {
    WidgetCodeEditor editor;
    editor.setPlainText("a\nb");
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor() hands out a copy, so moving it has no effect on the editor until it is set
    // back.
    editor.setTextCursor(cursor);
    ASSERT_EQ(editor.extraSelections().size(), 1);
    const QTextEdit::ExtraSelection band = editor.extraSelections().front();
    EXPECT_TRUE(band.format.property(QTextFormat::FullWidthSelection).toBool());
    EXPECT_EQ(band.format.background().color(), QColor(240, 240, 240));
    // With the full-width property, a cursor without a selection is enough to paint the whole
    // line. Block numbers start at 0, so 1 is the line "b".
    EXPECT_FALSE(band.cursor.hasSelection());
    EXPECT_EQ(band.cursor.blockNumber(), 1);
    editor.setReadOnly(true);
    // The cursor is moved after the switch to read-only so that the editor gets an occasion to
    // work out its band again; the state between the two calls is not checked.
    editor.moveCursor(QTextCursor::Start);
    EXPECT_TRUE(editor.extraSelections().isEmpty());
}

}  // namespace script_code_editor_test
