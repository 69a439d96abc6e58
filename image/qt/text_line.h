// One line of text shaped by Qt's font engine and cut into cells, one per character as the
// reader sees it (a grapheme: a letter with its combining marks, a character outside the BMP, an
// emoji sequence), the cells the text layout measures and places.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/geometry/rect.h"

class QPainter;

namespace neet {

class CTextRenderer;

// A line shaped once with the renderer's font (missing glyphs come from fontconfig's fallback
// faces), character spacing added after every cell. With an "@" face the characters that stand
// upright in vertical text are drawn turned a quarter counter-clockwise in their cells, so that
// they stand upright once the block is turned clockwise.
class CTextLine {
public:
    CTextLine(const CTextRenderer& renderer, const std::wstring& text);
    ~CTextLine();
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // The union of the cells at (x, y): a cell spans its advance plus the spacing when that is
    // positive, the bare advance otherwise; an empty line is one pixel wide. All zero without a
    // font engine.
    TRect Measure(int x, int y) const;
    int CellCount() const {
        CutCells();
        return int(cells.size());
    }
    // Cell i at (0, 0); its first character's turn in vertical text.
    TRect Cell(int i) const;
    int Height() const { return height; }

    // Draws with the painter's pen at (x, y) (the top of the line).
    void Draw(QPainter& painter, int x, int y) const;

private:
    struct TCell {
        int start = 0;   // UTF-16 position in the shaped string
        int length = 0;  // UTF-16 units
        int x = 0;
        int width = 0;
        bool turned = false;
    };
    struct TShaped;
    // Asking the layout for the place of every cell costs more than shaping the line, so lines
    // whose cells run left to right without overlap are measured from their end alone and cut
    // only when a cell is asked for.
    void CutCells() const;

    std::unique_ptr<TShaped> shaped;
    mutable std::vector<TCell> cells;
    mutable bool cut = false;
    int spacing = 0;
    int endX = 0;  // the last cell's right edge when the cells run in order
    int height = 0;
    int ascent = 0;
    bool vertical = false;
};

// Whether the character stands upright in vertical text (Unicode's vertical orientation U or Tu).
bool StandsUprightInVerticalText(char32_t c);

}  // namespace neet
