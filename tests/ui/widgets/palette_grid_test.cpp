// The swatch grid: layout on both sides of the row-end boundary, hit tests, drag reordering,
// right clicks, the selection that follows a colour, painting, and the widget driven with QTest.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "base/system/ui_scale.h"
#include "image/plain/pixel_access.h"
#include "ui/widgets/palette_grid.h"
#include "ui/widgets/widget_palette_grid.h"

namespace palette_grid_test {

PaletteGridEntries makeEntries(int n) {
    PaletteGridEntries entries;
    for (int i = 0; i < n; ++i)
        entries.push_back(
            {0xFF000000u | static_cast<uint32_t>(0x102030 * (i + 1)), L"e" + std::to_wstring(i)});
    return entries;
}

std::wstring names(const PaletteGridEntries& entries) {
    std::wstring s;
    for (const auto& e : entries) s += e.name + L" ";
    return s;
}

class PaletteGridTest : public ::testing::Test {
protected:
    void SetUp() override { neet::SetUIScale(1.0); }
    void TearDown() override {
        neet::SetUIScale(1.0);
        neet::SetDarkTheme(false);
    }
};

struct LayoutCase {
    double uiScale;
    double zoom;
    int cell;
    int count;
    int width;
    int columns;
    int rows;
};

// A row ends once x + cell >= width: a width of exactly k cells holds k - 1 columns.
TEST_F(PaletteGridTest, LayoutOnAndBesideTheRowEnd) {
    const LayoutCase cases[] = {
        {1.0, 1.0, 14, 10, 3 * 14 - 1, 2, 5}, {1.0, 1.0, 14, 10, 3 * 14, 2, 5},
        {1.0, 1.0, 14, 10, 3 * 14 + 1, 3, 4}, {1.0, 1.3, 18, 10, 3 * 18 - 1, 2, 5},
        {1.0, 1.3, 18, 10, 3 * 18, 2, 5},     {1.0, 1.3, 18, 10, 3 * 18 + 1, 3, 4},
        {1.0, 1.3, 18, 10, 3 * 14 + 1, 2, 5},  // the 1.0 layout's 3 columns shrink to 2
        {1.0, 1.0, 14, 4, 4 * 14 + 1, 4, 1},   // the last entry ends the row: no second row
        {1.0, 1.0, 14, 5, 4 * 14 + 1, 4, 2},  {1.0, 1.0, 14, 3, 4 * 14 + 1, 3, 1},
        {1.0, 1.0, 14, 0, 100, 0, 1},         {1.0, 1.0, 14, 3, 1, 1, 3},
        {1.0, 1.0, 14, 3, 2 * 14, 1, 3},      {1.0, 1.0, 14, 3, 2 * 14 + 1, 2, 2},
        {1.5, 1.3, 27, 10, 3 * 27, 2, 5},  // 14 x 1.3 x 1.5 = 27.3, truncated
        {2.0, 1.0, 28, 10, 3 * 28 + 1, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.uiScale << " zoom " << c.zoom << " n "
                                        << c.count << " width " << c.width);
        neet::SetUIScale(c.uiScale);
        PaletteGridEntries entries = makeEntries(c.count);
        QScrollBar bar(Qt::Vertical);
        PaletteGrid grid;
        grid.attach(&bar, &entries);
        grid.setZoom(c.zoom);
        grid.resize(c.width, 2 * c.cell);
        EXPECT_EQ(grid.cellSize(), c.cell);
        EXPECT_EQ(grid.columns(), c.columns);
        EXPECT_EQ(grid.rows(), c.rows);
        EXPECT_EQ(bar.maximum(), std::max(c.rows * c.cell - 2 * c.cell, 0));
        EXPECT_EQ(bar.pageStep(), 2 * c.cell);
        EXPECT_EQ(bar.singleStep(), c.cell);
    }
}

struct HitCase {
    int scroll;
    int x;
    int y;
    int index;
};

// 10 entries in 2 columns and 5 rows of 14, a view 2 rows high.
TEST_F(PaletteGridTest, HitTests) {
    const HitCase cases[] = {
        {0, 0, 0, 0},
        {0, 13, 13, 0},
        {0, 14, 0, 1},
        {0, 27, 13, 1},
        {0, 28, 0, -1},
        {0, 0, 14, 2},
        {0, 14, 56, 9},
        {0, 14, 69, 9},
        {0, 0, 70, -1},
        {0, -1, 0, -1},
        {0, 0, -1, -1},
        {0, -13, 5, -1},
        {0, 5, -13, -1},
        {0, -1, -1, -1},
        {14, 0, 0, 2},
        {14, 0, -1, -1},
        {14, 14, 42, 9},
        {14, 0, 56, -1},
        {42, 0, 0, 6},
        {42, 14, 27, 9},
        {0, std::numeric_limits<int>::min(), 0, -1},
        {0, 0, std::numeric_limits<int>::max(), -1},
    };
    PaletteGridEntries entries = makeEntries(10);
    QScrollBar bar(Qt::Vertical);
    PaletteGrid grid;
    grid.attach(&bar, &entries);
    grid.resize(3 * 14, 2 * 14);
    ASSERT_EQ(bar.maximum(), 42);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " at " << c.x << ", " << c.y);
        bar.setValue(c.scroll);
        EXPECT_EQ(grid.hitTest(c.x, c.y), c.index);
    }
}

// A press left of or above the grid starts nothing, even beside entry 0.
TEST_F(PaletteGridTest, PressesLeftOfOrAboveTheGridDoNothing) {
    PaletteGridEntries entries = makeEntries(4);
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.resize(100, 50);
    for (QPoint p : {QPoint(-3, 3), QPoint(3, -3)}) {
        EXPECT_EQ(grid.mousePress(p.x(), p.y(), PaletteGrid::kLeft), PaletteGrid::Result{});
        EXPECT_FALSE(grid.isDragging());
    }
}

struct DragCase {
    int button;
    int from;
    int to;  // -1: released outside every cell
    PaletteGrid::Result press;
    PaletteGrid::Result release;
    const wchar_t* order;
};

TEST_F(PaletteGridTest, DragReordersAndRightClicks) {
    using R = PaletteGrid::Result;
    const DragCase cases[] = {
        {PaletteGrid::kLeft, 0, 3, {1, 0}, {1, 3}, L"e1 e2 e3 e0 e4 "},
        {PaletteGrid::kLeft, 3, 0, {1, 3}, {1, 0}, L"e3 e0 e1 e2 e4 "},
        {PaletteGrid::kLeft, 1, 4, {1, 1}, {1, 4}, L"e0 e2 e3 e4 e1 "},
        {PaletteGrid::kLeft, 4, 1, {1, 4}, {1, 1}, L"e0 e4 e1 e2 e3 "},
        {PaletteGrid::kLeft, 2, 2, {1, 2}, {1, 2}, L"e0 e1 e2 e3 e4 "},
        {PaletteGrid::kRight, 2, 2, R{}, {2, 2}, L"e0 e1 e2 e3 e4 "},
        {PaletteGrid::kRight, 0, 3, R{}, {1, 3}, L"e1 e2 e3 e0 e4 "},
        {PaletteGrid::kLeft, 1, -1, {1, 1}, R{}, L"e0 e1 e2 e3 e4 "},
        {PaletteGrid::kRight, 1, -1, R{}, R{}, L"e0 e1 e2 e3 e4 "},
        {3, 1, 3, R{}, R{}, L"e0 e1 e2 e3 e4 "},  // any other button starts no drag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "button " << c.button << " from " << c.from << " to " << c.to);
        PaletteGridEntries entries = makeEntries(5);
        const PaletteGridEntries before = entries;
        PaletteGrid grid;
        grid.attach(nullptr, &entries);
        grid.resize(6 * 14 + 1, 14);  // one row of 6 columns
        const int cell = grid.cellSize();
        EXPECT_EQ(grid.mousePress(c.from * cell + 3, 5, c.button), c.press);
        const int toX = c.to < 0 ? 5 * cell + 3 : c.to * cell + 3;
        grid.mouseMove(toX, 5);
        EXPECT_EQ(grid.mouseRelease(toX, 5), c.release);
        EXPECT_EQ(names(entries), c.order);
        EXPECT_FALSE(grid.isDragging());
        EXPECT_EQ(grid.pressIndex(), -1);
        // Colours travel with their names.
        for (const auto& e : entries) {
            const int original = std::stoi(e.name.substr(1));
            EXPECT_EQ(e.color, before[original].color);
        }
    }
}

TEST_F(PaletteGridTest, EmptyOrMissingListReportsNothing) {
    PaletteGridEntries empty;
    for (PaletteGridEntries* list : {&empty, static_cast<PaletteGridEntries*>(nullptr)}) {
        PaletteGrid grid;
        grid.attach(nullptr, list);
        grid.resize(100, 40);
        EXPECT_EQ(grid.hitTest(0, 0), -1);
        EXPECT_EQ(grid.mousePress(0, 0, PaletteGrid::kLeft), PaletteGrid::Result{});
        EXPECT_EQ(grid.mouseRelease(0, 0), PaletteGrid::Result{});
        EXPECT_FALSE(grid.selectColor(0xFF000000u));
        grid.render(nullptr);
        EXPECT_EQ(neet::GetPixel(grid.view(), 0, 0), neet::UiPanelColor());
        EXPECT_EQ(neet::GetPixel(grid.view(), 8, 0), neet::UiCanvasBackColor());
    }
}

// The list shrank under a held press: the release moves nothing out of range.
TEST_F(PaletteGridTest, ReleaseAfterTheListShrankDoesNothing) {
    PaletteGridEntries entries = makeEntries(5);
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.resize(6 * 14 + 1, 14);
    grid.mousePress(4 * 14 + 2, 2, PaletteGrid::kLeft);
    entries.resize(3);
    EXPECT_EQ(grid.mouseRelease(2, 2), PaletteGrid::Result{});
    EXPECT_EQ(names(entries), L"e0 e1 e2 ");
}

struct SelectCase {
    uint32_t colour;
    bool matched;
    int current;
};

// The first entry of equal RGB becomes current, alpha ignored; without a match the hover mark
// goes and the current entry stays.
TEST_F(PaletteGridTest, SelectionFollowsASetColour) {
    PaletteGridEntries entries = {
        {0xFF112233u, L"a"}, {0xFF445566u, L"b"}, {0x80445566u, L"c"}, {0xFF445566u, L"d"}};
    const SelectCase cases[] = {
        {0xFF445566u, true, 1},  {0x00445566u, true, 1}, {0xFF112233u, true, 0},
        {0xFF112234u, false, 0}, {0xFF445566u, true, 1}, {0x01000000u, false, 1},
    };
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.resize(100, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        grid.mouseMove(2, 2);
        ASSERT_EQ(grid.hoverIndex(), 0);
        EXPECT_EQ(grid.selectColor(c.colour), c.matched);
        EXPECT_EQ(grid.currentIndex(), c.current);
        EXPECT_EQ(grid.hoverIndex(), c.matched ? 0 : -1);
        EXPECT_EQ(FindPaletteColor(entries, c.colour), c.matched ? c.current : -1);
    }
}

TEST_F(PaletteGridTest, SetCurrentIndexIgnoresIndicesOutsideTheList) {
    PaletteGridEntries entries = makeEntries(3);
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    EXPECT_EQ(grid.currentIndex(), -1);
    for (int i : {2, -1, 3, 1, 100}) grid.setCurrentIndex(i);
    EXPECT_EQ(grid.currentIndex(), 1);
}

// Zooms that are not finite and positive are ignored; a tiny one still leaves a 1-pixel cell,
// so hit tests never divide by zero.
TEST_F(PaletteGridTest, BadZoomsAndSizes) {
    PaletteGridEntries entries = makeEntries(3);
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.setZoom(1.3);
    for (double z : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        grid.setZoom(z);
        EXPECT_EQ(grid.zoom(), 1.3);
        EXPECT_EQ(grid.cellSize(), 18);
    }
    grid.setZoom(0.001);
    EXPECT_EQ(grid.cellSize(), 1);
    grid.resize(10, 10);
    EXPECT_EQ(grid.hitTest(2, 0), 2);
    for (QSize s : {QSize(0, 0), QSize(-5, 20), QSize(20, -5)}) {
        grid.resize(s.width(), s.height());
        EXPECT_EQ(grid.view().Width(), std::max(s.width(), 1));
        EXPECT_EQ(grid.view().Height(), std::max(s.height(), 1));
        grid.render(nullptr);
    }
}

// Cell 14 at scale 1: white edge, colour inset by 1, a faint black outline; red frames 2 thick for
// the hovered and the current entry; a drag washes the view and shows the dragged colour in blue.
TEST_F(PaletteGridTest, PaintsSwatchesMarksAndDrag) {
    PaletteGridEntries entries = {{0xFF204080u, L"a"}, {0xFF00FF00u, L"b"}, {0xFF0000FFu, L"c"}};
    PaletteGrid grid;
    grid.attach(nullptr, &entries);
    grid.resize(100, 14);
    grid.render(nullptr);
    const neet::CImageView& v = grid.view();
    EXPECT_EQ(neet::GetPixel(v, 7, 7), 0xFF204080u);
    EXPECT_EQ(neet::GetPixel(v, 1, 1), 0xFF204080u);
    EXPECT_EQ(neet::GetPixel(v, 14 + 7, 7), 0xFF00FF00u);
    EXPECT_EQ(neet::GetPixel(v, 1, 0), 0xFFE7E7E7u);            // white under black at 24
    EXPECT_EQ(neet::GetPixel(v, 50, 4), neet::UiPanelColor());  // no fourth entry
    EXPECT_EQ(neet::GetPixel(v, 58, 4), neet::UiCanvasBackColor());

    grid.setCurrentIndex(1);
    grid.mouseMove(2 * 14 + 3, 3);
    grid.render(nullptr);
    EXPECT_EQ(neet::GetPixel(v, 14 + 7, 7), 0xFF00FF00u);  // the frame stays on the edge
    const uint32_t current = neet::GetPixel(v, 14 + 1, 7);
    const uint32_t hovered = neet::GetPixel(v, 2 * 14 + 1, 7);
    EXPECT_GT((current >> 16) & 0xFF, (hovered >> 16) & 0xFF);  // 196 over 128
    EXPECT_GT((hovered >> 16) & 0xFF, 0x60u);
    EXPECT_EQ(neet::GetPixel(v, 14 + 2, 7), 0xFF00FF00u);

    grid.mousePress(3, 3, PaletteGrid::kLeft);
    grid.mouseMove(2 * 14 + 3, 3);
    grid.render(nullptr);
    EXPECT_EQ(neet::GetPixel(v, 2 * 14 + 7, 7), 0xFF204080u);  // the dragged colour shows there
    EXPECT_EQ(neet::GetPixel(v, 2 * 14 + 1, 7), 0xFF0000FFu);  // in a blue frame
    const uint32_t washed = neet::GetPixel(v, 14 + 7, 7);
    EXPECT_GT((washed >> 16) & 0xFF, 0u);  // green lightened by white at 96
    EXPECT_LT((washed >> 16) & 0xFF, 0xFFu);
}

struct ScrollPaintCase {
    int scroll;
    int y;
    int entry;
};

// 10 entries in 2 columns of 14, a view 28 high: rows scrolled partly out still paint their part.
TEST_F(PaletteGridTest, PaintsTheScrolledRows) {
    const ScrollPaintCase cases[] = {
        {0, 7, 0},   {0, 21, 2},  {14, 7, 2}, {20, 3, 2},
        {20, 10, 4}, {20, 26, 6}, {42, 7, 6}, {42, 24, 8},
    };
    PaletteGridEntries entries = makeEntries(10);
    QScrollBar bar(Qt::Vertical);
    PaletteGrid grid;
    grid.attach(&bar, &entries);
    grid.resize(3 * 14, 2 * 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " y " << c.y);
        bar.setValue(c.scroll);
        grid.render(nullptr);
        EXPECT_EQ(neet::GetPixel(grid.view(), 7, c.y), entries[c.entry].color);
        EXPECT_EQ(neet::GetPixel(grid.view(), 21, c.y), entries[c.entry + 1].color);
    }
}

// Squares of 8 at scale 1: the panel colour at the origin, the canvas surround beside it.
TEST_F(PaletteGridTest, CheckerFollowsTheTheme) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        neet::SetDarkTheme(dark);
        const uint32_t panel = dark ? 0xFF585858u : 0xFFFFFFFFu;
        const uint32_t back = dark ? 0xFF404040u : 0xFFE8E8E8u;
        PaletteGrid grid;
        grid.resize(40, 20);
        grid.render(nullptr);
        EXPECT_EQ(neet::GetPixel(grid.view(), 0, 0), panel);
        EXPECT_EQ(neet::GetPixel(grid.view(), 7, 7), panel);
        EXPECT_EQ(neet::GetPixel(grid.view(), 8, 0), back);
        EXPECT_EQ(neet::GetPixel(grid.view(), 0, 8), back);
        EXPECT_EQ(neet::GetPixel(grid.view(), 8, 8), panel);
    }
}

// The widget offscreen: 5 entries in one row, the scroll bar on the right.
class PaletteGridWidget : public PaletteGridTest {
protected:
    void SetUp() override {
        PaletteGridTest::SetUp();
        entries = makeEntries(5);
        widget = std::make_unique<WidgetPaletteGrid>();
        widget->resize(6 * 14 + 1 + neet::ScaleUI(20), 3 * 14);
        widget->setEntries(&entries);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get(), 60000));
        ASSERT_EQ(widget->grid().columns(), 5);
    }
    static QPoint at(int i) { return QPoint(i * 14 + 5, 5); }

    PaletteGridEntries entries;
    std::unique_ptr<WidgetPaletteGrid> widget;
};

TEST_F(PaletteGridWidget, DragReordersBothWays) {
    QSignalSpy selected(widget.get(), &WidgetPaletteGrid::entrySelected);
    QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, at(0));
    QTest::mouseMove(widget.get(), at(3));
    QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, at(3));
    EXPECT_EQ(names(entries), L"e1 e2 e3 e0 e4 ");
    EXPECT_EQ(widget->grid().currentIndex(), 3);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 0);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 3);

    QTest::mousePress(widget.get(), Qt::LeftButton, Qt::NoModifier, at(3));
    QTest::mouseMove(widget.get(), at(0));
    QTest::mouseRelease(widget.get(), Qt::LeftButton, Qt::NoModifier, at(0));
    EXPECT_EQ(names(entries), L"e0 e1 e2 e3 e4 ");
    EXPECT_EQ(widget->grid().currentIndex(), 0);
}

TEST_F(PaletteGridWidget, RightClickReportsTheEntryWithoutSelecting) {
    widget->grid().setCurrentIndex(1);
    QSignalSpy selected(widget.get(), &WidgetPaletteGrid::entrySelected);
    QSignalSpy right(widget.get(), &WidgetPaletteGrid::entryRightClicked);
    QTest::mouseClick(widget.get(), Qt::RightButton, Qt::NoModifier, at(2));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(widget->grid().currentIndex(), 1);
    EXPECT_EQ(names(entries), L"e0 e1 e2 e3 e4 ");
}

TEST_F(PaletteGridWidget, SelectionFollowsASetColourOnScreen) {
    widget->selectColor(entries[3].color & 0x00FFFFFFu);
    EXPECT_EQ(widget->grid().currentIndex(), 3);
    const QImage shot = widget->grab().toImage();
    // The current entry's red frame over its colour's edge; the middle keeps the colour.
    EXPECT_GT(qRed(shot.pixel(3 * 14 + 1, 7)), qRed(entries[3].color) + 100);
    EXPECT_EQ(shot.pixel(3 * 14 + 7, 7), entries[3].color);
    EXPECT_EQ(shot.pixel(2 * 14 + 1, 7), entries[2].color);
    widget->selectColor(0xFF010203u);
    EXPECT_EQ(widget->grid().currentIndex(), 3);
}

// The scroll bar takes the right edge; the grid gets the rest of the width and all the height.
TEST_F(PaletteGridWidget, ScrollBarSitsRightOfTheGrid) {
    EXPECT_EQ(widget->scrollBar()->geometry(),
              QRect(widget->width() - neet::ScaleUI(20), 0, neet::ScaleUI(20), widget->height()));
    EXPECT_EQ(widget->grid().view().Width(), 6 * 14 + 1);
    EXPECT_EQ(widget->grid().view().Height(), 3 * 14);
}

// The large swatches: cells of 18 in the same 85-pixel grid leave 4 columns, and a click lands
// by the new cells.
TEST_F(PaletteGridWidget, LargeSwatchesLayOutAgain) {
    widget->setZoom(1.3);
    EXPECT_EQ(widget->grid().cellSize(), 18);
    EXPECT_EQ(widget->grid().columns(), 4);
    EXPECT_EQ(widget->grid().rows(), 2);
    QSignalSpy selected(widget.get(), &WidgetPaletteGrid::entrySelected);
    QTest::mouseClick(widget.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 18 + 2));
    ASSERT_EQ(selected.count(), 2);  // press and release on entry 4, below entry 0
    EXPECT_EQ(selected.at(0).at(0).toInt(), 4);
    EXPECT_EQ(widget->grid().currentIndex(), 4);
}

}  // namespace palette_grid_test
