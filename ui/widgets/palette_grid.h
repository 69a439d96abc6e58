// The grid of colour swatches behind the palette, colour-history and layer-colour lists: the
// layout in square cells, hit tests, the hovered and current entries, reordering by drag and the
// painting into its own image. The owner keeps the entry list and the scroll bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/palette_files.h"
#include "image/qt/screen_image.h"

class QAbstractSlider;
class QPainter;

namespace neet {
class CMangaICCProfiles;
}

// One colour of a palette or of the history, 0xAARRGGBB: the entry the palette files keep.
using PaletteGridEntry = neet::TPaletteEntry;
using PaletteGridEntries = neet::TPalette;

// First entry whose red, green and blue equal the colour's (alpha ignored); -1 when none.
int FindPaletteColor(const PaletteGridEntries& entries, uint32_t colour);

class PaletteGrid {
public:
    enum Code { kNothing = 0, kSelect = 1, kRightClick = 2 };
    enum Button { kLeft = 1, kRight = 2 };

    struct Result {
        int code = kNothing;
        int index = -1;
        bool operator==(const Result& o) const { return code == o.code && index == o.index; }
    };

    PaletteGrid();
    PaletteGrid(const PaletteGrid&) = delete;
    PaletteGrid& operator=(const PaletteGrid&) = delete;

    // Either may be null: no scroll bar scrolls by 0, no list shows nothing.
    void attach(QAbstractSlider* scrollBar, PaletteGridEntries* entries);
    // A zoom that is not a finite positive number is ignored; the cell never gets below 1 pixel.
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // 14 design pixels times the zoom, truncated.
    int cellSize() const { return cell_; }

    // Sizes the view, lays out and sets the scroll range to the rows beyond the height.
    void resize(int width, int height);
    // Entry index under the point in view coordinates, or -1; points left of or above the grid
    // hit nothing.
    int hitTest(int x, int y) const;

    Result mousePress(int x, int y, int button);
    Result mouseMove(int x, int y);
    // Drops the pressed entry where the point is: a right click that stays on its entry reports
    // it, anything else moves the pressed entry there and selects it.
    Result mouseRelease(int x, int y);

    // Indices outside the list are ignored.
    void setCurrentIndex(int index);
    // The first entry of the colour's RGB becomes current; without one the hover mark goes and
    // the current entry stays. True when an entry matched.
    bool selectColor(uint32_t colour);
    void clearHover() { hoverIndex_ = -1; }

    int currentIndex() const { return currentIndex_; }
    int hoverIndex() const { return hoverIndex_; }
    int pressIndex() const { return pressIndex_; }
    bool isDragging() const { return dragging_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int entryCount() const { return entries_ ? static_cast<int>(entries_->size()) : 0; }

    // Renders the view, converted for display when profiles are given.
    void render(neet::CMangaICCProfiles* profiles);
    // Renders and draws the view at the origin.
    void paint(QPainter* painter, neet::CMangaICCProfiles* profiles);
    const neet::CImageView& view() const { return view_; }

private:
    void layout();
    int scrollValue() const;
    void drawSwatch(int x, int y, uint32_t colour);

    QAbstractSlider* scrollBar_ = nullptr;
    PaletteGridEntries* entries_ = nullptr;
    neet::CImageView view_;
    int button_ = kLeft;
    int mouseX_ = 0;
    int mouseY_ = 0;
    bool dragging_ = false;
    int pressIndex_ = -1;
    double zoom_ = 1.0;
    int cell_ = 14;
    int hoverIndex_ = -1;
    int currentIndex_ = -1;
    int columns_ = 0;
    int rows_ = 1;
};
