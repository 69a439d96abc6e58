/*
 * Provides the script editor's text area with its line-number gutter, and the highlighter that
 * colours the script. The gutter is a separate child widget lying in a left margin kept free of
 * text; it has no drawing of its own and hands its paint events back to the editor, which knows
 * where the text blocks are. Qt's signals keep the two in step: a new block count changes the
 * margin, and a scroll or repaint of the text is repeated in the gutter. The highlighter prepares
 * its patterns once, then runs them in a fixed order over each block Qt passes it, later patterns
 * painting over earlier ones.
 */
#include "ui/panels/brush/script/code_editor.h"

#include <QPainter>
#include <QStringList>
#include <QTextBlock>

#include "base/system/ui_scale.h"

WidgetCodeEditor::WidgetCodeEditor(QWidget* parent)
    : QPlainTextEdit(parent), gutter(new LineNumberArea(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            &WidgetCodeEditor::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &WidgetCodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &WidgetCodeEditor::highlightCurrentLine);
    // The signals report changes only, so the margin and the band for the initial, empty document
    // are set by hand.
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

// Defined here because the header only forward-declares LineNumberArea above the editor class, and
// turning its pointer into a QWidget* needs the full type.
QWidget* WidgetCodeEditor::lineNumberArea() const {
    return gutter;
}

// Counts digits by dividing by ten: 120 blocks go 120, 12, 1, which makes three digits, so with a
// 9 pixels wide the gutter takes 3 + 27 = 30 pixels. The width therefore changes just when the
// count passes a power of ten, or with the font.
int WidgetCodeEditor::lineNumberAreaWidth() const {
    int n = std::max(1, blockCount());
    int digits = 1;
    while (n > 9) {
        n /= 10;
        ++digits;
    }
    return 3 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

// The count sent by the signal is ignored, since lineNumberAreaWidth reads it from the document;
// that lets other callers pass 0. The new margin resizes the viewport, which leads to resizeEvent,
// where the gutter gets the same width.
void WidgetCodeEditor::updateLineNumberAreaWidth(int) {
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void WidgetCodeEditor::updateLineNumberArea(const QRect& rect, int dy) {
    // dy is non-zero when the text has scrolled: moving the gutter's pixels by the same amount
    // keeps numbers and lines together and leaves just the uncovered strip to paint. Otherwise the
    // gutter repaints the same vertical band as the text.
    if (dy)
        gutter->scroll(0, dy);
    else
        gutter->update(0, rect.y(), gutter->width(), rect.height());
    // A change of font alters the width of a digit without any change of block count, so a request
    // that covers the whole viewport also recomputes the margin.
    if (rect.contains(viewport()->rect())) updateLineNumberAreaWidth(0);
}

void WidgetCodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // contentsRect leaves out the frame, so the gutter sits inside the border and over the margin,
    // not over the text.
    const QRect cr = contentsRect();
    gutter->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void WidgetCodeEditor::highlightCurrentLine() {
    QList<QTextEdit::ExtraSelection> extra;
    // In a read-only editor the list stays empty, and setting it below removes any band drawn
    // before.
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection selection;
        const QColor band = neet::IsDarkTheme() ? QColor(80, 80, 80) : QColor(240, 240, 240);
        selection.format.setBackground(band);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.cursor = textCursor();
        // textCursor returns a copy, so the user's own selection stays as it is. Without this, the
        // band would cover the selected text instead of the cursor's line alone.
        selection.cursor.clearSelection();
        extra.append(selection);
    }
    setExtraSelections(extra);
}

void WidgetCodeEditor::lineNumberAreaPaintEvent(QPaintEvent* event) {
    QPainter painter(gutter);
    painter.fillRect(event->rect(), Qt::lightGray);
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + int(blockBoundingRect(block).height());
    painter.setPen(Qt::black);
    while (block.isValid() && top <= event->rect().bottom()) {
        // Blocks above the repainted band, or hidden ones, are not drawn but still move the
        // position and the number on, so the numbers below them stay right.
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, gutter->width(), fontMetrics().height(), Qt::AlignRight,
                             QString::number(number));
        block = block.next();
        // Leaves before the geometry of a block past the document's end is asked for.
        if (!block.isValid()) break;
        ++number;
        top = bottom;
        bottom = top + int(blockBoundingRect(block).height());
    }
}

namespace {

// The brush-script interface as users know it; fixed, not read from the interpreter.
const char* const kApiWords[] = {"main",
                                 "last",
                                 "bs_setmode",
                                 "bs_setguide",
                                 "bs_setinterval",
                                 "bs_preview",
                                 "bs_lang",
                                 "bs_width",
                                 "bs_width_max",
                                 "bs_width_min",
                                 "bs_distance",
                                 "bs_atan",
                                 "bs_rotate",
                                 "bs_ms",
                                 "bs_count",
                                 "bs_base",
                                 "bs_srand",
                                 "bs_rand",
                                 "bs_grand",
                                 "bs_canvas_width",
                                 "bs_canvas_height",
                                 "bs_canvas_dpi",
                                 "bs_canvas_angle",
                                 "bs_fore",
                                 "bs_bg",
                                 "bs_forebg",
                                 "bs_opaque",
                                 "bs_opacity",
                                 "bs_dir",
                                 "bs_normal",
                                 "bs_pixel_get",
                                 "bs_pixel_get_alpha",
                                 "bs_pixel_get_layer",
                                 "bs_pixel_set",
                                 "bs_polygon",
                                 "bs_polygon_move",
                                 "bs_polygon_move_center",
                                 "bs_polygon_rotate",
                                 "bs_polygon_mul",
                                 "bs_polygon_clear",
                                 "bs_polygon_region",
                                 "bs_bezier_begin",
                                 "bs_bezier_c",
                                 "bs_bezier_v",
                                 "bs_bezier_y",
                                 "bs_bezier_l",
                                 "bs_bezier_m",
                                 "bs_bezier_svgpath",
                                 "bs_bezier_move",
                                 "bs_bezier_move_center",
                                 "bs_bezier_rotate",
                                 "bs_bezier_mul",
                                 "bs_bezier_clear",
                                 "bs_bezier_region",
                                 "bs_fill",
                                 "bs_rect",
                                 "bs_ellipse",
                                 "default_name",
                                 "default_size",
                                 "use_base",
                                 "bs_reset",
                                 "bs_debug_log",
                                 "bs_left",
                                 "bs_top",
                                 "bs_stroke_length",
                                 "bs_img32_resize",
                                 "bs_img32_width",
                                 "bs_img32_height",
                                 "bs_img32_copy",
                                 "bs_img32_crop",
                                 "bs_img32_clear",
                                 "bs_img32_fill_copy",
                                 "bs_img32_fill_normal",
                                 "bs_img32_fill_rect_copy",
                                 "bs_img32_fill_rect_normal",
                                 "bs_img32_pixel_set_copy",
                                 "bs_img32_pixel_set_normal",
                                 "bs_img32_blt_copy",
                                 "bs_img32_blt_normal",
                                 "param1",
                                 "param2",
                                 "param3",
                                 "param4",
                                 "param5",
                                 "param6",
                                 "param7",
                                 "param8",
                                 "param9",
                                 "param10",
                                 "bs_param1",
                                 "bs_param2",
                                 "bs_param3",
                                 "bs_param4",
                                 "bs_param5",
                                 "bs_param6",
                                 "bs_param7",
                                 "bs_param8",
                                 "bs_param9",
                                 "bs_param10"};

// Matched with case and as whole words, so "do" is not coloured inside "done", nor "end" in "End".
const char* const kKeywords[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                 "for", "function", "if",     "in",   "local",  "nil",   "not",
                                 "or",  "repeat",   "return", "then", "true",   "until", "while"};

// The dots stay unescaped: they match any character, as users of the editor are used to.
const char* const kLibraryWords[] = {
    "math.abs",         "math.acos",        "math.asin",        "math.atan",
    "math.atan2",       "math.ceil",        "math.cos",         "math.cosh",
    "math.deg",         "math.exp",         "math.floor",       "math.fmod",
    "math.frexp",       "math.huge",        "math.ldexp",       "math.log",
    "math.log10",       "math.max",         "math.min",         "math.modf",
    "math.pi",          "math.pow",         "math.rad",         "math.random",
    "math.randomseed",  "math.sin",         "math.sinh",        "math.sqrt",
    "math.tan",         "math.tanh",        "string.byte",      "string.char",
    "string.dump",      "string.find",      "string.format",    "string.gmatch",
    "string.gsub",      "string.len",       "string.lower",     "string.match",
    "string.rep",       "string.reverse",   "string.sub",       "string.upper",
    "table.concat",     "table.insert",     "table.maxn",       "table.remove",
    "table.sort",       "coroutine.create", "coroutine.resume", "coroutine.running",
    "coroutine.status", "coroutine.wrap",   "coroutine.yield"};

QTextCharFormat makeFormat(const QColor& colour, bool bold) {
    QTextCharFormat format;
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

}  // namespace

// The order in which rules are added is their priority, lowest first. The theme is read once here,
// so these colours stay for the highlighter's lifetime, while the band behind the cursor's line
// asks for the theme each time it is drawn anew.
HighlighterBS::HighlighterBS(QTextDocument* parent) : QSyntaxHighlighter(parent) {
    const bool dark = neet::IsDarkTheme();
    apiFormat = makeFormat(dark ? QColor(Qt::cyan) : QColor(Qt::darkBlue), true);
    keywordFormat = makeFormat(dark ? QColor(Qt::magenta) : QColor(Qt::darkMagenta), true);
    libraryFormat = makeFormat(dark ? QColor(Qt::cyan) : QColor(Qt::darkCyan), true);
    stringFormat = makeFormat(dark ? QColor(Qt::green) : QColor(Qt::darkGreen), false);
    commentFormat = makeFormat(QColor(Qt::gray), false);

    // Takes the word array by reference so that its length is known to the loop. Each word gets a
    // rule of its own in rules, while passes gets one pattern for the whole list.
    const auto addWords = [this](const auto& words, const QTextCharFormat& format) {
        QStringList alternatives;
        for (const char* word : words) {
            rules.append(
                {QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word))), format});
            alternatives << QLatin1String(word);
        }
        // The group is needed: without it the boundaries would bind to the first and last words
        // alone. An underscore counts as part of a word, so in "bs_width_max" the alternative
        // "bs_width" fails at its closing boundary and the longer word is tried; the order within
        // a list does not matter.
        passes.append(
            {QRegularExpression(QStringLiteral("\\b(?:%1)\\b").arg(alternatives.join('|'))),
             format});
    };
    addWords(kApiWords, apiFormat);
    addWords(kKeywords, keywordFormat);
    addWords(kLibraryWords, libraryFormat);
    // Strings follow the words and comments follow the strings, so a keyword inside either takes
    // the colour of what surrounds it.
    rules.append({QRegularExpression(QStringLiteral("\".*\"")), stringFormat});
    rules.append({QRegularExpression(QStringLiteral("--[^\n]*")), commentFormat});
    // The string and comment rules are single patterns already and are taken over as they are, in
    // the same order.
    passes.append(rules[rules.size() - 2]);
    passes.append(rules.back());
    // Compiles the patterns now instead of during the first highlighting. The entries in rules are
    // not matched here and are left alone.
    for (HighlightingRule& pass : passes) pass.pattern.optimize();
}

// Positions are relative to the block, as setFormat expects, and each call replaces the format of
// its range. In "local w = 1 -- end" the keyword pass colours "local" and "end"; the comment pass
// then covers 6 characters from position 12, which turns "end" grey again.
void HighlighterBS::highlightBlock(const QString& text) {
    for (const HighlightingRule& rule : passes) {
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
}
