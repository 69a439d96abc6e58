// The gradient list's rows take three shortcuts, each pixel for pixel the same as the plain
// drawing: the colour table filled only at the entries a row reads; a horizontal row drawn as one
// line with each column's samples read once; and the strip copied down from that line with each
// checker phase flattened once. Checked on the built-in gradients and odd ones (hues, repeats,
// flat pairs, stops on one place, stops out of order, NaN), at every spread, smoothed or not.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/system/ui_scale.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/raster/line.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/widgets/grad_list_view.h"

namespace grad_row_table_test {

using neet::CGradient;
using neet::TGradientStop;

std::vector<CGradient> OddGradients() {
    std::vector<CGradient> list;
    CGradient g;
    g.Reset(L"hue", 0, 0);
    g.AddSpecStop(0xFF2040C0u, 1.0, TGradientStop::kSmooth50, 0.0);
    g.AddStop(TGradientStop::kForeground, 0.5, TGradientStop::kCubic, 0.3);
    g.AddSpecStop(0xFFF0A000u, 0.8, TGradientStop::kQuint, 0.7);
    g.AddStop(TGradientStop::kBackground, 1.0, TGradientStop::kLinear, 1.0);
    g.hue = 77;
    list.push_back(g);
    for (int repeat : {2, 3, 7, 32, 1000}) {
        g.repeat = repeat;
        list.push_back(g);
    }
    g.hue = -400;
    g.repeat = 5;
    list.push_back(g);
    // Flat pairs, and stops that leave the ends open.
    CGradient f;
    f.Reset(L"flat", 0, 0);
    f.AddSpecStop(0xFF000000u, 1.0, TGradientStop::kFlat, 0.2);
    f.AddSpecStop(0xFFFF0000u, 0.4, TGradientStop::kFlat, 0.5);
    f.AddSpecStop(0xFF00FF00u, 1.0, TGradientStop::kSmooth, 0.8);
    list.push_back(f);
    // Every stop on one place.
    CGradient one;
    one.Reset(L"one", 0, 0);
    one.AddSpecStop(0xFF102030u, 1.0, TGradientStop::kLinear, 0.4);
    one.AddSpecStop(0xFFA0B0C0u, 1.0, TGradientStop::kLinear, 0.4);
    list.push_back(one);
    // Out of order, NaN, a single stop, none.
    CGradient wild;
    wild.Reset(L"wild", 0, 0);
    wild.AddSpecStop(0xFF0000FFu, 1.0, TGradientStop::kLinear, 0.9);
    wild.AddSpecStop(0xFFFF00FFu, 1.0, TGradientStop::kLinear, 0.1);
    wild.AddSpecStop(0xFF00FFFFu, 1.0, TGradientStop::kLinear, std::nan(""));
    wild.AddSpecStop(0xFFFFFFFFu, 1.0, TGradientStop::kLinear, 0.6);
    list.push_back(wild);
    CGradient single;
    single.Reset(L"single", 0, 0);
    single.AddSpecStop(0xFF336699u, 1.0, TGradientStop::kLinear, 0.5);
    list.push_back(single);
    CGradient none;
    none.Reset(L"none", 0, 0);
    list.push_back(none);
    return list;
}

// Each gradient's whole table at the fore and back colours of these tests, made once: the
// tables depend on neither the request nor the line.
std::vector<neet::TGradientTable32> WholeTables(const std::vector<CGradient>& list, uint32_t fore,
                                                uint32_t back) {
    std::vector<neet::TGradientTable32> tables(list.size());
    for (size_t i = 0; i < list.size(); ++i) list[i].MakeTable32(tables[i], fore, back);
    return tables;
}

TEST(GradRowTable, RowsFromTheReadEntriesMatchRowsFromTheWholeTable) {
    std::vector<CGradient> list;
    defaultGradients(list);
    ASSERT_EQ(list.size(), 109u);
    for (const CGradient& g : OddGradients()) list.push_back(g);
    neet::TGradientTable32 part;
    neet::TGradientEntryScratch scratch;
    std::vector<int> reads;
    const uint32_t fore = 0xFF123456u, back = 0xFFEDCBA9u;
    const std::vector<neet::TGradientTable32> tables = WholeTables(list, fore, back);
    for (int width : {300, 37}) {
        for (int spread = 0; spread < 3; ++spread) {
            for (uint8_t smooth : {uint8_t(0), uint8_t(1)}) {
                neet::TGradientParam request;
                request.Set(0, 15, width, 15, 0, spread);
                request.antiAlias = smooth;
                neet::GradientTableReads(request, neet::TRect(width, 1), 0, 0, reads);
                ASSERT_FALSE(reads.empty());
                ASSERT_TRUE(std::is_sorted(reads.begin(), reads.end()));
                ASSERT_LT(reads.size(), 65536u / 4) << width;
                for (size_t gi = 0; gi < list.size(); ++gi) {
                    const CGradient& g = list[gi];
                    const neet::TGradientTable32& whole = tables[gi];
                    // Entries the row never reads hold anything.
                    part.table.assign(65536, 0xDEADBEEFu);
                    g.MakeTableEntries32(part, fore, back, reads, scratch);
                    for (int i : reads)
                        ASSERT_EQ(part.table[size_t(i)], whole.table[size_t(i)]) << "entry " << i;
                    neet::CImage32 a, b;
                    ASSERT_TRUE(a.Resize(width, 1));
                    ASSERT_TRUE(b.Resize(width, 1));
                    // The drawing blends over what the images hold, and a new image's pixels
                    // are whatever its memory held: both start clear.
                    neet::Fill(a, 0u);
                    neet::Fill(b, 0u);
                    neet::DrawGradientTable32(a, nullptr, neet::TRect(width, 1), 0, 0, request,
                                              whole.table);
                    neet::DrawGradientTable32(b, nullptr, neet::TRect(width, 1), 0, 0, request,
                                              part.table);
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(neet::GetPixel(a, x, 0), neet::GetPixel(b, x, 0))
                            << x << " spread " << spread << " smooth " << int(smooth);
                }
            }
        }
    }
}

// The list's one-line drawing of a horizontal row paints what the whole drawing paints on that
// line, pixel for pixel, and so does the planned line from a table filled where it reads: every
// built-in and odd gradient, at each spread, smoothed or not, at offsets and on lines that start
// or end off the row.
TEST(GradRowTable, TheLineDrawingMatchesTheTableDrawingPixelForPixel) {
    std::vector<CGradient> list;
    defaultGradients(list);
    for (const CGradient& g : OddGradients()) list.push_back(g);
    neet::TGradientTable32 part;
    // One working space for every line: plans are kept and found again between them.
    neet::TGradientLineWork work;
    std::vector<uint32_t> planned;
    const uint32_t fore = 0xFF123456u, back = 0xFFEDCBA9u;
    const std::vector<neet::TGradientTable32> tables = WholeTables(list, fore, back);
    const struct {
        int width, x0, x1, offsetX, offsetY, y;
    } lines[] = {
        {300, 0, 300, 0, 0, 0}, {37, 0, 37, 0, 0, 0},    {120, -40, 90, 0, 0, 3},
        {64, 10, 11, 0, 0, 1},  {90, 0, 90, -17, 25, 2}, {50, 3, 400, 9, -4, 0},
    };
    for (const auto& l : lines) {
        for (int spread = 0; spread < 3; ++spread) {
            for (uint8_t smooth : {uint8_t(0), uint8_t(1)}) {
                neet::TGradientParam request;
                request.Set(l.x0, 15, l.x1, 15, 0, spread);
                request.antiAlias = smooth;
                for (size_t gi = 0; gi < list.size(); ++gi) {
                    const CGradient& g = list[gi];
                    const neet::TGradientTable32& table = tables[gi];
                    neet::CImage32 a, b;
                    ASSERT_TRUE(a.Resize(l.width, 4));
                    ASSERT_TRUE(b.Resize(l.width, 4));
                    // The planned line writes what painting on a clear line gives.
                    neet::Fill(a, 0u);
                    neet::Fill(b, 0u);
                    neet::DrawGradientTable32(a, nullptr, neet::TRect(0, l.y, l.width, 1),
                                              l.offsetX, l.offsetY, request, table.table);
                    ASSERT_TRUE(neet::DrawGradientLine32(b, l.y, l.offsetX, l.offsetY, request,
                                                         table.table));
                    // The planned line fills only the entries it reads: the rest hold anything.
                    part.table.assign(65536, 0xDEADBEEFu);
                    planned.assign(size_t(l.width), 0x5A5A5A5Au);
                    ASSERT_TRUE(neet::DrawGradientLinePlanned(planned.data(), l.width, l.offsetX,
                                                              request, g, fore, back, part, work));
                    for (int x = 0; x < l.width; ++x) {
                        ASSERT_EQ(neet::GetPixel(a, x, l.y), neet::GetPixel(b, x, l.y))
                            << x << " width " << l.width << " spread " << spread << " smooth "
                            << int(smooth);
                        ASSERT_EQ(neet::GetPixel(a, x, l.y), planned[size_t(x)])
                            << x << " width " << l.width << " spread " << spread << " smooth "
                            << int(smooth) << " planned";
                    }
                }
            }
        }
    }
}

// A list strip drawn by its one line, copied down and flattened once per checker phase, is the
// strip drawn and flattened whole, with a working space kept between strips or without one: every
// built-in and odd gradient, each spread, smoothed or not, at row heights below, on and past the
// checker's period.
TEST(GradRowTable, AStripFromOneLineIsTheWholeStrip) {
    std::vector<CGradient> list;
    defaultGradients(list);
    for (const CGradient& g : OddGradients()) list.push_back(g);
    neet::TGradientTable32 table;
    TGradStripWork work;
    const int d = neet::ScaleUIStep(8);
    for (int height : {1, d / 2, d / 2 + 1, d, 30}) {
        for (int spread = 0; spread < 3; ++spread) {
            for (uint8_t smooth : {uint8_t(0), uint8_t(1)}) {
                neet::TGradientParam request;
                request.Set(0, height / 2, 120, height / 2, 0, spread);
                request.antiAlias = smooth;
                for (size_t i = 0; i < list.size(); ++i) {
                    const CGradient& g = list[i];
                    neet::CImage32 whole, line;
                    ASSERT_TRUE(whole.Resize(120, height));
                    ASSERT_TRUE(line.Resize(120, height));
                    DrawGradientStrip(whole, g, table, request, 0xFF123456u, 0xFFEDCBA9u, false);
                    DrawGradientStrip(line, g, table, request, 0xFF123456u, 0xFFEDCBA9u, true,
                                      i % 2 ? &work : nullptr);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < 120; ++x)
                            ASSERT_EQ(neet::GetPixel(whole, x, y), neet::GetPixel(line, x, y))
                                << x << "," << y << " height " << height << " spread " << spread
                                << " smooth " << int(smooth);
                }
            }
        }
    }
}

// Requests whose colour does not follow x alone, a table of another size and lines outside the
// image are left to the whole drawing: nothing painted, by the line drawing or the planned one.
TEST(GradRowTable, TheLineDrawingRefusesWhatItCannotDrawExactly) {
    CGradient g = CGradient::MakeDefault(L"g");
    neet::TGradientTable32 table;
    g.MakeTable32(table, 0xFF000000u, 0xFFFFFFFFu);
    const struct {
        int x0, y0, x1, y1, type, y;
        bool wholeTable;
    } refused[] = {
        {0, 0, 0, 30, 0, 0, true},   // vertical
        {0, 0, 30, 30, 0, 0, true},  // diagonal
        {0, 5, 30, 5, 1, 0, true},   // radial
        {0, 5, 30, 5, 2, 0, true},   // conic
        {5, 5, 5, 5, 0, 0, true},    // no length
        {0, 5, 30, 5, 0, -1, true},  // above the image
        {0, 5, 30, 5, 0, 2, true},   // below it
        {0, 5, 30, 5, 0, 0, false},  // a short table
    };
    for (const auto& c : refused) {
        neet::TGradientParam request;
        request.Set(c.x0, c.y0, c.x1, c.y1, c.type, 0);
        request.antiAlias = 1;
        neet::CImage32 image;
        ASSERT_TRUE(image.Resize(30, 2));
        neet::Fill(image, 0x5A5A5A5Au);
        const std::vector<uint32_t> shortTable(100, 0xFFFFFFFFu);
        EXPECT_FALSE(neet::DrawGradientLine32(image, c.y, 0, 0, request,
                                              c.wholeTable ? table.table : shortTable))
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " type " << c.type;
        // The planned line has no y and fills its own table: it refuses the request alone.
        if (c.y == 0 && c.wholeTable) {
            std::vector<uint32_t> line(30, 0x5A5A5A5Au);
            neet::TGradientLineWork work;
            EXPECT_FALSE(neet::DrawGradientLinePlanned(line.data(), 30, 0, request, g, 0xFF000000u,
                                                       0xFFFFFFFFu, table, work));
            for (uint32_t p : line) ASSERT_EQ(p, 0x5A5A5A5Au);
        }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(neet::GetPixel(image, x, y), 0x5A5A5A5Au);
    }
}

// A list row of the image's size drawn and flattened whole, as the list requests it.
void DrawRowWhole(neet::CImage32& row, const CGradient& g, uint32_t fore, uint32_t back) {
    const int w = row.Width(), r = row.Height();
    neet::TGradientTable32 table;
    neet::TGradientParam request;
    request.Set(0, r / 2, w, r / 2, 0, g.spread);
    request.antiAlias = g.antiAlias != 0 ? 1 : 0;
    DrawGradientStrip(row, g, table, request, fore, back, false);
}

// The painted list as the rows drawn whole would give it: the grey background, each row's
// strip drawn and flattened over the whole row, its outline. Every built-in and odd gradient,
// scrolled to a row boundary, into a row and past the end, with the current row off screen,
// painted from cached rows and afresh.
TEST(GradRowTable, ThePaintedListIsItsRowsDrawnWhole) {
    neet::SetUIScale(1.0);
    std::vector<CGradient> list;
    defaultGradients(list);
    for (const CGradient& g : OddGradients()) list.push_back(g);
    QScrollBar bar(Qt::Vertical);
    GradListView view;
    view.attach(&list, &bar);
    const int r = view.rowHeight();
    const int w = 300, h = 9 * r + 7;
    view.resize(w, h);
    const uint32_t fore = 0xFF123456u, back = 0xFFEDCBA9u;
    // Each position painted from the rows cached at the one before, then afresh.
    for (int scroll : {0, 0, 13, 13, 40 * r, 40 * r, bar.maximum(), bar.maximum()}) {
        const bool fresh = bar.value() == scroll;
        bar.setValue(scroll);
        const int s = bar.value();
        view.setCurrentIndex(s / r > 20 ? 0 : int(list.size()) - 1);
        if (fresh) view.invalidateCache();
        view.paint(fore, back);
        neet::CImage32 expected, row;
        ASSERT_TRUE(expected.Resize(w, h));
        ASSERT_TRUE(row.Resize(w, r));
        neet::Fill(expected, 0xFF808080u);
        for (int i = 0; i < int(list.size()); ++i) {
            const int top = i * r - s;
            if (top >= h || top + r <= 0) continue;
            DrawRowWhole(row, list[size_t(i)], fore, back);
            neet::PasteRectAt(expected, 0, top, row, 0, 0, w, r);
            neet::DrawRect32(expected, 0, top, w, r + 1, 0xFF404040u, false);
        }
        ASSERT_EQ(view.image().Width(), w);
        ASSERT_EQ(view.image().Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(neet::GetPixel(view.image(), x, y), neet::GetPixel(expected, x, y))
                    << x << "," << y << " scrolled " << s;
    }
}

// The built-in gradients in a list view without a scroll bar, at scale 1.
struct TBuiltInList {
    std::vector<CGradient> list;
    GradListView view;
    TBuiltInList() {
        neet::SetUIScale(1.0);
        defaultGradients(list);
        view.attach(&list, nullptr);
    }
};

// A dragged row follows the pointer as the row drawn whole, clipped at the view's right edge.
TEST(GradRowTable, ADraggedRowShowsAtThePointerAsDrawnWhole) {
    TBuiltInList b;
    std::vector<CGradient>& list = b.list;
    GradListView& view = b.view;
    const int r = view.rowHeight();
    const int w = 300;
    view.resize(w, 8 * r);
    const uint32_t fore = 0xFF123456u, back = 0xFFEDCBA9u;
    view.paint(fore, back);
    const int px = 40, py = 6 * r - 1;  // off the drop line above row 5
    view.mousePress(5, 2 * r + r / 2);
    view.mouseMove(px, py);
    ASSERT_TRUE(view.dragMoved());
    view.paint(fore, back);
    neet::CImage32 row;
    ASSERT_TRUE(row.Resize(w, r));
    DrawRowWhole(row, list[2], fore, back);
    const int top = py - r / 2;
    for (int y = 0; y < r; ++y)
        for (int x = 0; px + x < w; ++x)
            ASSERT_EQ(neet::GetPixel(view.image(), px + x, top + y), neet::GetPixel(row, x, y))
                << x << "," << y;
}

// The built-in list as it is painted, pinned byte for byte by a digest of the whole view: a
// change to any table entry, smoothing, checker or outline that the list shows changes it.
TEST(GradRowTable, TheBuiltInListPaintsTheSameBytes) {
    TBuiltInList b;
    const std::vector<CGradient>& list = b.list;
    GradListView& view = b.view;
    view.resize(300, int(list.size()) * view.rowHeight() + 5);
    // The current row's frame takes the theme's accent colour: keep it below the list.
    view.setCurrentIndex(int(list.size()) - 1);
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    const neet::CImage32& image = view.image();
    const int frameTop = (int(list.size()) - 1) * view.rowHeight();
    uint64_t digest = 14695981039346656037ull;
    for (int y = 0; y < frameTop; ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = neet::GetPixel(image, x, y);
            for (int k = 0; k < 4; ++k) {
                digest ^= (p >> (8 * k)) & 0xFFu;
                digest *= 1099511628211ull;
            }
        }
    EXPECT_EQ(digest, 0xC81EAC06D7674D1Dull);
}

TEST(GradRowTable, ALineOfNoLengthReadsNothing) {
    neet::TGradientParam request;
    request.Set(5, 5, 5, 5, 0, 0);
    std::vector<int> reads = {1, 2, 3};
    neet::GradientTableReads(request, neet::TRect(10, 1), 0, 0, reads);
    EXPECT_TRUE(reads.empty());
}

}  // namespace grad_row_table_test
