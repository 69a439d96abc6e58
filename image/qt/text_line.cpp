// Shaping a line through QTextLayout and cutting it into grapheme cells.
#include "image/qt/text_line.h"

#include <unicode/uchar.h>

#include <QGlyphRun>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "image/qt/text_renderer.h"

namespace neet {

namespace {

// Positions are held well inside the int range so that a cell's right edge cannot overflow.
constexpr double kPositionLimit = double(1 << 30);

int HoldPosition(double v) {
    return int(std::clamp(std::round(v), -kPositionLimit, kPositionLimit));
}

bool HasRightToLeft(const QString& s) {
    for (int i = 0; i < s.size(); ++i) {
        uint c = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

struct CTextLine::TShaped {
    QTextLayout layout;
    QTextLine line;
};

bool StandsUprightInVerticalText(char32_t c) {
    const int32_t vo = u_getIntPropertyValue(UChar32(c), UCHAR_VERTICAL_ORIENTATION);
    return vo == U_VO_UPRIGHT || vo == U_VO_TRANSFORMED_UPRIGHT;
}

CTextLine::CTextLine(const CTextRenderer& renderer, const std::wstring& text) {
    if (!IsTextRenderingAvailable()) return;
    const QFont font = renderer.MakeFont();
    const QString string = QString::fromStdWString(text);
    shaped = std::make_unique<TShaped>();
    shaped->layout.setText(string);
    shaped->layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Characters go left to right whatever their script.
    option.setTextDirection(Qt::LeftToRight);
    shaped->layout.setTextOption(option);
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    shaped->line = shaped->layout.createLine();
    shaped->layout.endLayout();
    QTextLine& line = shaped->line;
    line.setPosition(QPointF(0, 0));
    ascent = int(std::ceil(line.ascent()));
    height = std::max(1, ascent + int(std::ceil(line.descent())));
    vertical = renderer.FontSource() == CTextRenderer::kFontFromSettings &&
               !renderer.Face().empty() && renderer.Face()[0] == L'@';

    spacing = renderer.CharSpacing();
    // Without right-to-left characters the line's base direction keeps every cell in reading
    // order, and a spacing of 0 or more keeps their places rising.
    if (!vertical && spacing >= 0 && !HasRightToLeft(string)) {
        endX = HoldPosition(line.cursorToX(string.size()));
        return;
    }
    CutCells();
}

void CTextLine::CutCells() const {
    if (cut || !shaped) return;
    cut = true;
    const QString string = shaped->layout.text();
    const QTextLine& line = shaped->line;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    int start = 0;
    int startX = 0;
    cells.reserve(size_t(string.size()));
    while (start < string.size()) {
        int end = finder.toNextBoundary();
        if (end <= start) end = string.size();
        const int cellEndX = HoldPosition(line.cursorToX(end));
        TCell cell;
        cell.start = start;
        cell.length = end - start;
        cell.x = startX;
        // The layout adds the spacing after each cell; the cell keeps its bare advance when the
        // spacing is negative.
        cell.width = std::max(0, cellEndX - startX - std::min(0, spacing));
        if (vertical) {
            char32_t c = string[start].unicode();
            if (string[start].isHighSurrogate() && start + 1 < end)
                c = QChar::surrogateToUcs4(string[start], string[start + 1]);
            cell.turned = StandsUprightInVerticalText(c);
        }
        cells.push_back(cell);
        start = end;
        startX = cellEndX;
    }
}

CTextLine::~CTextLine() = default;

TRect CTextLine::Measure(int x, int y) const {
    TRect out;
    if (!shaped) return out;
    if (shaped->layout.text().isEmpty()) return TRect(x, y, 1, height);
    // Cells in order and touching: their union runs from the first one's left to the end.
    if (!cut) return TRect(HoldPosition(double(x)), y, endX, height);
    for (const TCell& c : cells)
        out.Union(TRect(HoldPosition(double(x) + c.x), y, c.width, height));
    return out;
}

TRect CTextLine::Cell(int i) const {
    CutCells();
    const TCell& c = cells[size_t(i)];
    return TRect(c.x, 0, c.width, height);
}

void CTextLine::Draw(QPainter& painter, int x, int y) const {
    if (!shaped || shaped->layout.text().isEmpty()) return;
    const QTextLine& line = shaped->line;
    // The layout puts the baseline at its own ascent; ours is that rounded up.
    const QPointF origin(x, double(y) + ascent - line.ascent());
    bool anyTurned = false;
    for (const TCell& c : cells) anyTurned = anyTurned || c.turned;
    if (!anyTurned) {
        shaped->layout.draw(&painter, origin);
        return;
    }
    for (const TCell& c : cells) {
        const QList<QGlyphRun> runs = line.glyphRuns(c.start, c.length);
        if (!c.turned) {
            for (const QGlyphRun& run : runs) painter.drawGlyphRun(origin, run);
            continue;
        }
        // A quarter turn counter-clockwise about the cell's centre.
        const QPointF centre(double(x) + c.x + c.width * 0.5, double(y) + height * 0.5);
        painter.save();
        painter.translate(centre);
        painter.rotate(-90.0);
        painter.translate(-centre);
        for (const QGlyphRun& run : runs) painter.drawGlyphRun(origin, run);
        painter.restore();
    }
}

}  // namespace neet
