// The brush size palette: columns for the panel's width (one when narrow), the cell texts, which
// cell a point hovers, and a click that gives its size to the brush.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "ui/panels/brush/brush_size_file.h"
#include "ui/panels/brush/widget_brush_size.h"

namespace {

// Tests the grid of sizes by itself and then inside its panel. The grid is used in a fixed order:
// setSizes(), layout() for a width, hoverAt() for a point, and then hoverIndex() and sizeAt() for
// the result. The panel test follows the same path with mouse events and ends at the manager's
// current brush, which is shared between tests and therefore copied first and put back at the end.
neet::CBrushInfo* Brush() {
    return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
}

TEST(BrushSizeCellText, OneDecimalForFractionsBelow100) {
    const struct {
        // The fraction is dropped from 100 upwards, so 100.25 shows as "100", and a whole size
        // such as 12 gets no ".0".
        double size;
        const char* text;
    } cases[] = {{0.5, "0.5"},   {0.7, "0.7"},   {1.5, "1.5"},   {12, "12"},
                 {99.5, "99.5"}, {150.5, "150"}, {2000, "2000"}, {100.25, "100"}};
    for (const auto& c : cases) EXPECT_EQ(brushSizeCellText(c.size), c.text) << c.size;
}

TEST(BrushSizePaletteGrid, ColumnsForTheWidthAndOneWhenNarrow) {
    const std::vector<double> sizes = defaultBrushSizes();
    BrushSizePalette grid;
    grid.setSizes(&sizes);
    const int cw = grid.cellWidth();
    // Widths are multiples of the measured cell width, so the table holds for whatever cell size
    // the grid reports. Five columns need six rows for 28 sizes, the last one part filled; at 40
    // cells the column count is not cut down to the 28 sizes.
    const struct {
        int w, columns, rows;
    } cases[] = {{1, 1, 28},      {cw - 1, 1, 28}, {cw, 1, 28},      {2 * cw - 1, 1, 28},
                 {2 * cw, 2, 14}, {5 * cw, 5, 6},  {28 * cw, 28, 1}, {40 * cw, 40, 1}};
    for (const auto& c : cases) {
        grid.layout(c.w, 100);
        EXPECT_EQ(grid.columnCount(), c.columns) << c.w;
        EXPECT_EQ(grid.rowCount(), c.rows) << c.w;
    }
}

TEST(BrushSizePaletteGrid, HoverFindsTheCellAndNothingBeyondTheList) {
    const std::vector<double> sizes = defaultBrushSizes();
    BrushSizePalette grid;
    grid.setSizes(&sizes);
    const int cw = grid.cellWidth();
    const int ch = grid.cellHeight();
    grid.layout(5 * cw, 400);
    // hoverAt() tells whether the hovered cell changed: true on entering cell 0, false for the far
    // corner of the same cell, true again for the next one. With five columns, column 1 of row 1
    // is index 1 * 5 + 1 = 6.
    EXPECT_TRUE(grid.hoverAt(0, 0));
    EXPECT_EQ(grid.sizeAt(), 0.5);
    EXPECT_FALSE(grid.hoverAt(cw - 1, ch - 1));
    EXPECT_TRUE(grid.hoverAt(cw, ch));
    EXPECT_EQ(grid.hoverIndex(), 6);
    EXPECT_EQ(grid.sizeAt(), 4.0);
    // Row 5 holds sizes 25..27; column 4 of it lies past the end.
    grid.hoverAt(4 * cw + 1, 5 * ch + 1);
    // The index is still worked out for an empty place in the grid, 5 * 5 + 4 = 29, so it can
    // exceed the list; a sizeAt() of 0 is what says there is no size. Outside the columns the
    // index is -1.
    EXPECT_EQ(grid.hoverIndex(), 29);
    EXPECT_EQ(grid.sizeAt(), 0);
    grid.hoverAt(5 * cw, 0);
    EXPECT_EQ(grid.hoverIndex(), -1);
    grid.hoverAt(-1, -1);
    EXPECT_EQ(grid.sizeAt(), 0);
}

TEST(BrushSizePanel, AClickGivesTheCellsSizeToTheBrush) {
    const neet::CBrushInfo saved = *Brush();
    std::vector<double> sizes = defaultBrushSizes();
    WidgetBrushSize panel;
    panel.setSizes(&sizes);
    panel.resize(260, 200);
    panel.show();
    QApplication::processEvents();
    const int cw = panel.palette().cellWidth();
    const int ch = panel.palette().cellHeight();
    QSignalSpy edited(&panel, &WidgetBrushSize::brushEdited);
    const QPoint cell(2 * cw + cw / 2, ch + ch / 2);
    QTest::mouseMove(&panel, cell);
    // The move is also sent straight to the panel, so the hover does not depend on how the
    // platform handles the cursor.
    QMouseEvent move(QEvent::MouseMove, cell, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    // The index is taken from the panel because it depends on how many columns fit. The check
    // below keeps -1 from being used to index sizes.
    const int index = panel.palette().hoverIndex();
    ASSERT_GE(index, 0);
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(Brush()->curR, sizes[size_t(index)]);
    EXPECT_GE(edited.count(), 1);
    *Brush() = saved;
}

}  // namespace
