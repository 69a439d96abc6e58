// The brush-script editor's text area: a plain-text editor with a gutter of line numbers and a
// band behind the cursor's line, and the highlighter that colours brush scripts in it.
#pragma once

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class LineNumberArea;

class WidgetCodeEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit WidgetCodeEditor(QWidget* parent = nullptr);

    void lineNumberAreaPaintEvent(QPaintEvent* event);
    // 3 pixels plus one "9" per digit of the block count (at least one digit).
    int lineNumberAreaWidth() const;
    QWidget* lineNumberArea() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void updateLineNumberAreaWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect& rect, int dy);

private:
    LineNumberArea* gutter;
};

class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(WidgetCodeEditor* editor) : QWidget(editor), codeEditor(editor) {}

    QSize sizeHint() const override { return QSize(codeEditor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { codeEditor->lineNumberAreaPaintEvent(event); }

private:
    WidgetCodeEditor* codeEditor;
};

// Single-line rules only: the highlighter keeps no state from one block to the next.
class HighlighterBS : public QSyntaxHighlighter {
public:
    explicit HighlighterBS(QTextDocument* parent);

    struct HighlightingRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    const QVector<HighlightingRule>& highlightingRules() const { return rules; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QVector<HighlightingRule> rules;
    // The rules as they run: each run of consecutive word rules of one format joined into one
    // alternation. Word matches of one list never overlap (each is bounded by \b on both sides
    // and the lists hold no word that starts inside another), so the ranges coloured are those of
    // the rules one by one, at a fraction of the scans.
    QVector<HighlightingRule> passes;
    QTextCharFormat apiFormat, keywordFormat, libraryFormat, stringFormat, commentFormat;
};
