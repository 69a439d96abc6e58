/*
 * Lays out a colour list in square cells, turns points into entry indices, reorders entries by
 * dragging and paints the grid into an image. layout() derives the columns and rows from the view
 * width, the cell size and the entry count, and both hitTest() and render() rely on them. It runs
 * on attach, setZoom and resize, so after the list changes length one of these must be called for
 * the rows to follow. The mouse methods keep the pressed and hovered indices, which render() turns
 * into marks.
 */
#include "ui/widgets/palette_grid.h"

#include <QAbstractSlider>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/system/ui_scale.h"
#include "engine/color/icc_profiles.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/line.h"
#include "ui/widgets/color_picker.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCellOutline = 0x18000000u;  // black at opacity 24
constexpr uint32_t kMarkRed = 0xFFFF0000u;
constexpr uint32_t kDragBlue = 0xFF0000FFu;
constexpr int kHoverOpacity = 128;
constexpr int kCurrentOpacity = 196;
constexpr int kDragWashOpacity = 96;

// The floor of 1 keeps the cell size usable as a divisor in hitTest() and render(), however small
// the zoom.
int cellFor(double zoom) {
    return std::max(1, static_cast<int>(neet::ScaleUIf(14.0 * zoom)));
}

}  // namespace

int FindPaletteColor(const PaletteGridEntries& entries, uint32_t colour) {
    // Masking both sides drops alpha, so 0x80FF0000 finds an entry 0xFFFF0000; among duplicates
    // the lowest index wins.
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (size_t i = 0; i < entries.size(); ++i)
        if ((entries[i].color & 0x00FFFFFFu) == rgb) return static_cast<int>(i);
    return -1;
}

PaletteGrid::PaletteGrid() : cell_(cellFor(1.0)) {}

void PaletteGrid::attach(QAbstractSlider* scrollBar, PaletteGridEntries* entries) {
    scrollBar_ = scrollBar;
    entries_ = entries;
    layout();
}

void PaletteGrid::setZoom(double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) return;
    zoom_ = zoom;
    cell_ = cellFor(zoom);
    layout();
}

void PaletteGrid::resize(int width, int height) {
    view_.Resize(std::max(width, 1), std::max(height, 1));
    // The UI scale is read again here, and layout() has to come before the slider setup, which
    // takes rows_.
    cell_ = cellFor(zoom_);
    layout();
    if (scrollBar_) setupSliderRangeStep(scrollBar_, rows_, cell_, view_.Height());
}

// A row ends once the next cell would reach the right edge (x + cell >= width), so the last
// pixel column always stays free.
void PaletteGrid::layout() {
    const int n = entryCount();
    const int width = view_.Width();
    int x = 0;
    int rowEnds = 0;
    int firstRow = -1;
    // With cells of 14 and a width of 100, the seventh entry brings x to 98 and 98 + 14 reaches
    // the edge, so a row holds 7. At a width of 98 it already ends after 6.
    for (int i = 0; i < n; ++i) {
        x += cell_;
        if (x + cell_ >= width) {
            if (firstRow < 0) firstRow = i + 1;
            // A row that ends on the last entry opens no further one: at 7 columns, 14 entries
            // make 2 rows and 15 make 3.
            if (i < n - 1) ++rowEnds;
            x = 0;
        }
    }
    // When no row ended, everything fits on one line and the columns equal the entry count, 0 for
    // an empty list.
    columns_ = firstRow < 0 ? n : firstRow;
    rows_ = rowEnds + 1;
}

int PaletteGrid::scrollValue() const {
    return scrollBar_ ? scrollBar_->value() : 0;
}

int PaletteGrid::hitTest(int x, int y) const {
    // Integer division truncates towards zero, which would fold the first negative cell onto
    // the first row and column.
    if (x < 0 || y < 0) return -1;
    const int col = x / cell_;
    if (col >= columns_) return -1;
    const int64_t top = static_cast<int64_t>(y) + scrollValue();
    if (top < 0) return -1;
    const int64_t row = top / cell_;
    if (row >= rows_) return -1;
    // With 7 columns, cells of 14 and a scroll of 14, the point (30, 20) gives column 2, row 34 /
    // 14 = 2 and index 16. The last row may be partly filled, hence the check against the count.
    const int64_t index = col + static_cast<int64_t>(columns_) * row;
    return index < entryCount() ? static_cast<int>(index) : -1;
}

PaletteGrid::Result PaletteGrid::mousePress(int x, int y, int button) {
    button_ = button;
    const int index = hitTest(x, y);
    if (index < 0 || (button != kLeft && button != kRight)) return {};
    dragging_ = true;
    pressIndex_ = index;
    // A left press reports its entry at once; a right press waits for the release, which tells a
    // click from a drag. currentIndex_ is not touched by either.
    if (button == kLeft) return {kSelect, index};
    return {};
}

PaletteGrid::Result PaletteGrid::mouseMove(int x, int y) {
    mouseX_ = x;
    mouseY_ = y;
    hoverIndex_ = hitTest(x, y);
    return {};
}

PaletteGrid::Result PaletteGrid::mouseRelease(int x, int y) {
    // Brings hoverIndex_ to the release point, which is the drop target below.
    mouseMove(x, y);
    Result result;
    const int n = entryCount();
    // The list may have shrunk under a held press.
    if (dragging_ && pressIndex_ >= 0 && pressIndex_ < n && hoverIndex_ >= 0) {
        if (pressIndex_ == hoverIndex_ && button_ == kRight) {
            result = {kRightClick, hoverIndex_};
        } else {
            // The entries between the two places shift by one: in A B C D, dragging 1 to 3 gives A
            // C D B, and 3 to 1 gives A D B C. A left click without movement rotates nothing and
            // still reports the selection.
            auto first = entries_->begin();
            if (pressIndex_ < hoverIndex_)
                std::rotate(first + pressIndex_, first + pressIndex_ + 1, first + hoverIndex_ + 1);
            else
                std::rotate(first + hoverIndex_, first + pressIndex_, first + pressIndex_ + 1);
            result = {kSelect, hoverIndex_};
        }
    }
    dragging_ = false;
    pressIndex_ = -1;
    return result;
}

void PaletteGrid::setCurrentIndex(int index) {
    if (index >= 0 && index < entryCount()) currentIndex_ = index;
}

bool PaletteGrid::selectColor(uint32_t colour) {
    const int index = entries_ ? FindPaletteColor(*entries_, colour) : -1;
    if (index < 0) {
        clearHover();
        return false;
    }
    currentIndex_ = index;
    return true;
}

void PaletteGrid::drawSwatch(int x, int y, uint32_t colour) {
    neet::FillRect(view_, x, y, cell_, cell_, kWhite);
    neet::FillRect(view_, x + 1, y + 1, cell_ - 2, cell_ - 2, colour);
}

void PaletteGrid::render(neet::CMangaICCProfiles* profiles) {
    const int width = view_.Width();
    const int height = view_.Height();
    const int checker = neet::ScaleUIStep(8);
    neet::CheckerRect(view_, 0, 0, width, height, neet::UiPanelColor(), neet::UiCanvasBackColor(),
                      2 * checker, 0, 0);
    const int n = entryCount();
    const int scroll = scrollValue();
    const int frame = 2 * neet::ScaleUIInt();
    auto cellX = [&](int i) { return (i % columns_) * cell_; };
    auto cellY = [&](int i) { return (i / columns_) * cell_ - scroll; };
    if (n > 0 && columns_ > 0) {
        // Only the rows that reach the view.
        const int firstRow = std::max(0, scroll / cell_);
        // The bound is inclusive so that a partly visible bottom row is drawn.
        const int lastRow = std::min(rows_ - 1, (scroll + height) / cell_);
        for (int row = firstRow; row <= lastRow; ++row) {
            const int y = row * cell_ - scroll;
            const int begin = row * columns_;
            const int end = std::min(n, begin + columns_);
            for (int i = begin, x = 0; i < end; ++i, x += cell_) {
                drawSwatch(x, y, (*entries_)[i].color);
                neet::DrawRect32(view_, x, y, cell_, cell_, kCellOutline, false);
            }
        }
        // Marks go on after all the swatches, or neighbouring cells would paint over them; the
        // current mark lies over the hover mark.
        if (hoverIndex_ >= 0 && hoverIndex_ < n)
            drawRectFrame(view_, cellX(hoverIndex_), cellY(hoverIndex_), cell_, cell_, kMarkRed,
                          kHoverOpacity, frame);
        if (currentIndex_ >= 0 && currentIndex_ < n)
            drawRectFrame(view_, cellX(currentIndex_), cellY(currentIndex_), cell_, cell_, kMarkRed,
                          kCurrentOpacity, frame);
        if (dragging_ && hoverIndex_ >= 0 && hoverIndex_ < n && pressIndex_ >= 0 &&
            pressIndex_ < n) {
            // The wash has to precede the dragged swatch, which then stands out at full strength
            // over the paled grid.
            if (hoverIndex_ != pressIndex_) neet::BlendAll(view_, kWhite, kDragWashOpacity);
            const int x = cellX(hoverIndex_), y = cellY(hoverIndex_);
            drawSwatch(x, y, (*entries_)[pressIndex_].color);
            drawRectFrame(view_, x, y, cell_, cell_, kDragBlue, 255, frame);
        }
    }
    // Conversion comes last so that the checkerboard, swatches and marks all go through it once.
    if (profiles) profiles->TransformImage(view_);
}

void PaletteGrid::paint(QPainter* painter, neet::CMangaICCProfiles* profiles) {
    render(profiles);
    view_.DrawAtOrigin(painter);
}
