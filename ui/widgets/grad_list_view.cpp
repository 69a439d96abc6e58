/*
 * Draws gradients as strips over a checkerboard, and runs a scrolling list of them with drag
 * reordering and a bar for moving one gradient's anchors. A strip whose colours vary only along x
 * is drawn as one line per checker phase and repeated downwards; others are drawn whole. The list
 * keeps rendered rows in slots found by row index alone, so changed gradients or colours need
 * invalidateCache before the next paint. Mouse calls only change state, which paint then shows.
 */
#include "ui/widgets/grad_list_view.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric/pixel_value.h"
#include "base/system/ui_scale.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/qt/screen_image.h"
#include "image/raster/line.h"
#include "ui/widgets/color_picker.h"

namespace {

constexpr uint32_t kListBackground = 0xFF808080u;
constexpr uint32_t kRowOutline = 0xFF404040u;
constexpr uint32_t kCheckerLight = 0xFFFFFFFFu;
constexpr uint32_t kCheckerDark = 0xFFD0D0D0u;

// Strip lines of one checker phase flatten alike.
bool CheckerPhase(int y, int d) {
    return (y & (d - 1)) < d / 2;
}

// The first line of a strip of the height in the other phase than line 0; -1 when none is.
int OtherPhaseLine(int height, int d) {
    for (int y = 1; y < height; ++y)
        if (CheckerPhase(y, d) != CheckerPhase(0, d)) return y;
    return -1;
}

// The line's alpha is full everywhere, so that flattening leaves it as it is.
bool LineOpaque(const uint32_t* line, int w) {
    uint32_t all = 0xFF000000u;
    // An alpha bit survives only if each pixel has it, so one pass without a branch answers for
    // the line.
    for (int x = 0; x < w; ++x) all &= line[x];
    return all == 0xFF000000u;
}

// A row's one-pixel outline, top..top + r, as DrawRect32 draws it unsmoothed: one row address a
// line rather than one a pixel.
void DrawRowOutline(neet::CImage32& image, int top, int r) {
    const int w = image.Width();
    // The outline spans r + 1 lines, so a row's bottom line is also the next row's top line. An
    // edge outside the image is simply not reached.
    const int y1 = std::min(top + r, image.Height() - 1);
    for (int y = std::max(top, 0); y <= y1; ++y) {
        uint32_t* p = image.RowPtr(y);
        if (y == top || y == top + r) {
            std::fill(p, p + w, kRowOutline);
        } else {
            p[0] = kRowOutline;
            p[w - 1] = kRowOutline;
        }
    }
}

}  // namespace

// y counts from the strip's top. The answer is 1 only for lines of the other phase, and
// DrawGradientStripLines stores a second line just when the strip has such lines, so both must use
// the same step.
int GradientStripLineOf(int y) {
    const int d = neet::ScaleUIStep(8);
    return d > 0 && CheckerPhase(y, d) != CheckerPhase(0, d) ? 1 : 0;
}

// Returns the number of lines stored, or 0 when the caller must draw the strip in full. Fits only
// a gradient whose colours do not change with y, as one line stands for the whole height.
int DrawGradientStripLines(neet::CImage32& lines, int width, int height, const neet::CGradient& g,
                           neet::TGradientTable32& table, const neet::TGradientParam& request,
                           uint32_t fore, uint32_t back, neet::TGradientLineWork& work) {
    const int d = neet::ScaleUIStep(8);
    if (d <= 0) return 0;
    const int other = OtherPhaseLine(height, d);
    const int count = other > 0 ? 2 : 1;
    const int w = std::max(width, 1);
    if (!lines.Resize(w, count)) return 0;
    uint32_t* line = lines.RowPtr(0);
    fore |= 0xFF000000u;
    back |= 0xFF000000u;
    if (!neet::DrawGradientLinePlanned(line, w, 0, request, g, fore, back, table, work)) {
        // Drawn over a clear line, as the whole drawing draws it.
        std::memset(line, 0, size_t(w) * sizeof(uint32_t));
        g.MakeTable32(table, fore, back);
        neet::DrawGradientTable32(lines, nullptr, neet::TRect(w, 1), 0, 0, request, table.table);
    }
    // Copied before flattening, as each line needs its clear pixels to take its own checker
    // colours.
    if (count == 2) std::memcpy(lines.RowPtr(1), line, size_t(w) * sizeof(uint32_t));
    if (LineOpaque(line, w)) return count;
    neet::FlattenOnCheckerRect(lines, 0, 0, w, 1, kCheckerLight, kCheckerDark, d, 0, 0);
    // Line 1 takes the checker of strip line `other`.
    if (count == 2)
        neet::FlattenOnCheckerRect(lines, 0, 1, w, 1, kCheckerLight, kCheckerDark, d, 0, 1 - other);
    return count;
}

void DrawGradientStrip(neet::CImage32& image, const neet::CGradient& g,
                       neet::TGradientTable32& table, const neet::TGradientParam& request,
                       uint32_t fore, uint32_t back, bool horizontal, TGradStripWork* work) {
    const int w = image.Width(), h = image.Height();
    TGradStripWork local;
    TGradStripWork& use = work ? *work : local;
    // horizontal is the caller's word that colours vary along x alone. When no lines can be had,
    // the full drawing below takes over.
    if (horizontal &&
        DrawGradientStripLines(use.lines, w, h, g, table, request, fore, back, use.line) > 0) {
        const size_t bytes = size_t(w) * sizeof(uint32_t);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.RowPtr(y), use.lines.RowPtr(GradientStripLineOf(y)), bytes);
        return;
    }
    g.MakeTable32(table, fore | 0xFF000000u, back | 0xFF000000u);
    // The drawing blends over what the image holds, and a reused row image holds the strip
    // drawn before: start clear, so that clear stops show the checkerboard.
    neet::Fill(image, 0u);
    neet::DrawGradientTable32(image, nullptr, neet::TRect(w, h), 0, 0, request, table.table);
    neet::FlattenOnChecker(image, kCheckerLight, kCheckerDark, neet::ScaleUIStep(8));
}

// --- The list -----------------------------------------------------------------------------

GradListView::GradListView() : view(std::make_unique<neet::CImageView>(1, 1)) {
    resetCache();
}

GradListView::~GradListView() = default;

// Keeps both pointers and leaves the slots alone, so the list must outlive its use here, and rows
// cached from another list must be invalidated.
void GradListView::attach(std::vector<neet::CGradient>* gradients, QScrollBar* bar) {
    list = gradients;
    scrollBar = bar;
}

int GradListView::rowHeight() const {
    return neet::ScaleUI(30);
}

int GradListView::scrollValue() const {
    return scrollBar ? scrollBar->value() : 0;
}

void GradListView::resize(int w, int h) {
    width = std::max(w, 1);
    height = std::max(h, 1);
    view->Resize(width, height);
    const int r = rowHeight();
    if (scrollBar) setupSliderRangeStep(scrollBar, count(), r, height);
    // About twice the rows that fit: height 300 with rows of 30 gives 20 slots. At least one must
    // exist, as freeSlot takes the front one.
    cacheSlots.resize(size_t(std::max(2 * height / r, 1)));
    // Cached rows have the old width, while putRow copies the new one.
    resetCache();
}

void GradListView::resetCache() {
    // Counter and stamps start over together, or old stamps would pass for newer ones.
    counter = 0;
    for (TSlot& s : cacheSlots) {
        s.valid = false;
        s.key = -1;
        s.stamp = 0;
        s.image.Resize(1, 1);
    }
}

void GradListView::invalidateCache() {
    // The images stay, to be drawn over.
    for (TSlot& s : cacheSlots) s.valid = false;
}

int GradListView::cachedRowCount() const {
    return int(std::count_if(cacheSlots.begin(), cacheSlots.end(),
                             [](const TSlot& s) { return s.valid; }));
}

bool GradListView::isCached(int index) const {
    return std::any_of(cacheSlots.begin(), cacheSlots.end(),
                       [&](const TSlot& s) { return s.valid && s.key == index; });
}

GradListView::TSlot* GradListView::lookUp(int index) {
    for (TSlot& s : cacheSlots)
        if (s.valid && s.key == index) {
            // The new stamp makes this row the last to be given up.
            s.stamp = counter++;
            return &s;
        }
    return nullptr;
}

// Takes an invalid slot first, else the row unused for longest. A reused slot still bears its old
// key until renderRow fills it.
GradListView::TSlot& GradListView::freeSlot() {
    for (TSlot& s : cacheSlots)
        if (!s.valid) return s;
    TSlot* slot = &cacheSlots.front();
    for (TSlot& s : cacheSlots)
        if (s.stamp < slot->stamp) slot = &s;
    return *slot;
}

void GradListView::setCurrentIndex(int n) {
    if (n >= 0 && n < count()) current = n;
}

int GradListView::rowAtPointer() const {
    // Truncated toward zero: a pointer less than a row above the top still reads as row 0.
    const int row = (scrollValue() + lastY) / rowHeight();
    if (row < 0 || row >= count()) return -1;
    return row;
}

void GradListView::mousePress(int x, int y) {
    // With rows of 30 and the list scrolled by 50, y = 20 is row 70 / 30 = 2.
    const int row = (y + scrollValue()) / rowHeight();
    if (row >= 0 && row < count()) current = row;
    pressX = lastX = x;
    pressY = lastY = y;
    pressed = dragging = current;
    moved = false;
}

void GradListView::mouseMove(int x, int y) {
    lastX = x;
    lastY = y;
    moved = false;
    // Measured afresh from the press point, so going back near it calls the move off. Rows of 30
    // need 10 pixels.
    if (dragging >= 0) moved = std::abs(y - pressY) >= rowHeight() / 3;
}

bool GradListView::mouseRelease(int x, int y) {
    lastX = x;
    lastY = y;
    bool changed = false;
    const int d = dragging;
    if (moved && d >= 0 && d < count()) {
        // The row goes in before row t, which is counted with the dragged row still in place;
        // removing an earlier row shifts t down by one. In A B C D, dragging A onto C gives d = 0
        // and t = 2, then 1: B A C D.
        int t = rowAtPointer();
        if (t != -1 && t != d) {
            neet::CGradient copy = (*list)[size_t(d)];
            list->erase(list->begin() + d);
            if (d < t) --t;
            list->insert(list->begin() + t, std::move(copy));
            // Slots go by index, and the indexes between d and t now mean other gradients.
            invalidateCache();
            current = t;
            changed = true;
        }
    }
    dragging = -1;
    pressed = -1;
    moved = false;
    return changed;
}

void GradListView::renderRow(int index, uint32_t fore, uint32_t back, TSlot& slot) {
    const int r = rowHeight();
    const neet::CGradient& g = (*list)[size_t(index)];
    neet::TGradientParam request;
    // Type 0 runs level along the row's middle, so its lines are alike and need storing only once
    // per phase; other types get the whole row as their box.
    if (g.type == 0)
        request.Set(0, r / 2, width, r / 2, g.type, g.spread);
    else
        request.Set(0, 0, width, r, g.type, g.spread);
    request.antiAlias = g.antiAlias != 0 ? 1 : 0;
    slot.lines = 0;
    if (g.type == 0)
        slot.lines =
            DrawGradientStripLines(slot.image, width, r, g, table, request, fore, back, work.line);
    // lines tells putRow and copyRow what the image holds: 0 for a full row, else the lines to
    // repeat. horizontal is false here because the short way has failed or does not apply.
    if (slot.lines == 0) {
        slot.image.Resize(width, r);
        DrawGradientStrip(slot.image, g, table, request, fore, back, false);
    }
    slot.valid = true;
    slot.key = index;
    slot.stamp = counter++;
}

void GradListView::putRow(const TSlot& slot, int top) {
    const int r = rowHeight();
    if (slot.lines == 0) {
        neet::PasteRectAt(*view, 0, top, slot.image, 0, 0, width, r);
        return;
    }
    const size_t bytes = size_t(width) * sizeof(uint32_t);
    // memcpy does no clipping, so a row cut off by the view's edge is clipped here. Counting lines
    // from top makes the checker scroll with its row.
    const int y1 = std::min(top + r, height);
    for (int y = std::max(top, 0); y < y1; ++y)
        std::memcpy(view->RowPtr(y), slot.image.RowPtr(GradientStripLineOf(y - top)), bytes);
}

// Repeats the stored lines to the full height, as paint pastes the dragged row as an ordinary
// image.
void GradListView::copyRow(const TSlot& slot, neet::CImage32& out) const {
    if (slot.lines == 0) {
        neet::CopyFrom(out, slot.image);
        return;
    }
    const int r = rowHeight();
    out.Resize(width, r);
    const size_t bytes = size_t(width) * sizeof(uint32_t);
    for (int y = 0; y < r; ++y)
        std::memcpy(out.RowPtr(y), slot.image.RowPtr(GradientStripLineOf(y)), bytes);
}

void GradListView::paint(uint32_t fore, uint32_t back) {
    const int r = rowHeight();
    const int s = scrollValue();
    const int n = count();
    // The rows cover the whole width from the first one's top to the last one's bottom: only
    // the rest shows the background.
    const int rowsTop = std::clamp(-s, 0, height);
    // 5 rows of 30 scrolled by 20 in a height of 300 end at 130; the background fills the rest.
    const int rowsBottom = std::clamp(n * r - s, rowsTop, height);
    neet::FillRect(*view, 0, 0, width, rowsTop, kListBackground);
    neet::FillRect(*view, 0, rowsBottom, width, height - rowsBottom, kListBackground);
    // Scrolled by 70 with rows of 30, painting starts at row 2 with top = -10.
    const int first = std::max(s / r, 0);
    for (int i = first; i < n; ++i) {
        const int top = i * r - s;
        if (top >= height) break;
        if (top + r <= 0) continue;
        TSlot* slot = lookUp(i);
        if (!slot) {
            slot = &freeSlot();
            renderRow(i, fore, back, *slot);
        }
        // Copied to the view at once, so the slot may be reused for the next row when there are
        // fewer slots than visible rows.
        putRow(*slot, top);
        DrawRowOutline(*view, top, r);
        // Once the dragged row scrolls out of view, the copy made last goes on serving.
        if (i == dragging) copyRow(*slot, dragImage);
    }
    if (!moved) {
        // Drawn after the rows, since the next row's outline would cover the shared bottom line.
        // The accent frame is two pixels thick and the white one lies just inside: r + 1 lines
        // less two at each end are r - 3.
        const int top = current * r - s;
        drawRectFrame(*view, 0, top, width, r + 1, neet::UIColorAccent(), 255, 2);
        neet::DrawRect32(*view, 2, top + 2, width - 4, r - 3, 0xFFFFFFFFu, false);
        return;
    }
    if (dragging >= 0 && dragImage.Width() > 0)
        neet::PasteRectAt(*view, lastX, lastY - dragImage.Height() / 2, dragImage, 0, 0,
                          dragImage.Width(), dragImage.Height());
    const int t = rowAtPointer();
    // The mark straddles the top edge of row t because mouseRelease inserts before that row.
    if (t >= 0) neet::FillRect(*view, 0, t * r - s - 1, width, 2, neet::UIColorAccent());
}

void GradListView::drawTo(QPainter* painter, int x, int y) const {
    view->Draw(painter, x, y);
}

const neet::CImage32& GradListView::image() const {
    return *view;
}

// --- The anchor bar -----------------------------------------------------------------------

GradEditBar::GradEditBar() : view(std::make_unique<neet::CImageView>(1, 1)) {}

GradEditBar::~GradEditBar() = default;

void GradEditBar::resize(int width, int h) {
    // The margins leave room for the anchors at positions 0 and 1, which are centred on the
    // strip's ends.
    stripW = std::max(width - 2 * kMargin, 1);
    height = std::max(h, 1);
    strip.Resize(stripW, height);
    view->Resize(std::max(width, 1), height);
}

// On a strip of 200, position 0.25 lies 50 pixels past the margin; mouseMove does the reverse.
int GradEditBar::anchorX(double position) const {
    return kMargin + int(stripW * position);
}

int GradEditBar::findAnchor(const neet::CGradient& g, int x, int y) const {
    const int radius = int(neet::ScaleUIf(7));
    const int cy = height / 2;
    for (size_t i = 0; i < g.stops.size(); ++i) {
        const double dx = x - anchorX(g.stops[i].position), dy = y - cy;
        // The distance is cut to a whole number, so a hit reaches to just under radius + 1. Of
        // overlapping anchors, the first in stop order wins.
        if (int(std::sqrt(dx * dx + dy * dy)) <= radius) return int(i);
    }
    return -1;
}

bool GradEditBar::anchorAt(const neet::CGradient& g, int x, int y, int& index) const {
    index = findAnchor(g, x, y);
    return index != -1;
}

int GradEditBar::mousePress(const neet::CGradient& g, int x, int y) {
    const int i = findAnchor(g, x, y);
    // A miss leaves the selected anchor as it was.
    if (i >= 0) selected = dragged = i;
    return i;
}

bool GradEditBar::mouseMove(neet::CGradient& g, int x) {
    const int d = dragged;
    const int m = int(g.stops.size());
    if (d < 0 || d >= m) return false;
    const double p = std::clamp(double(x - kMargin) / stripW, 0.0, 1.0);
    const double before = g.stops[size_t(d)].position;
    // Positions must keep rising from stop to stop, so a move that reaches a neighbour is dropped,
    // not held at the limit. Between stops at 0.2 and 0.7, a stop can go to 0.69, but a pointer at
    // 0.7 leaves it where it was.
    const bool pastPrevious = d > 0 && p <= g.stops[size_t(d - 1)].position;
    const bool pastNext = d + 1 < m && p >= g.stops[size_t(d + 1)].position;
    if (!pastPrevious && !pastNext) g.stops[size_t(d)].position = p;
    // The end stops are pinned whatever the pointer says; a lone stop ends at 1.
    if (d == 0) g.stops.front().position = 0.0;
    if (d == m - 1) g.stops.back().position = 1.0;
    // Compared after the pinning, so dragging an end stop already in place reports no change.
    return g.stops[size_t(d)].position != before;
}

void GradEditBar::paint(QPainter* painter, uint32_t fore, uint32_t back, const neet::CGradient& g,
                        uint32_t background, int x, int y) {
    // The bar shows one period whatever the repeat count.
    neet::CGradient once = g;
    once.repeat = 1;
    neet::TGradientParam request;
    // A level line of type 0 whatever g.type is: the bar shows the stops along x, and the strip
    // can be built from repeated lines.
    request.Set(0, height / 2, stripW, height / 2, 0, 0);
    request.antiAlias = g.antiAlias != 0 ? 1 : 0;
    DrawGradientStrip(strip, once, table, request, fore, back, true, &work);
    neet::FillRect(*view, 0, 0, view->Width(), height, background);
    neet::PasteRectAt(*view, kMargin, 0, strip, 0, 0, stripW, height);
    const int outer = neet::ScaleUI(9), inner = neet::ScaleUI(5);
    const int cy = height / 2;
    for (size_t i = 0; i < g.stops.size(); ++i) {
        const int cx = anchorX(g.stops[i].position);
        neet::FillRect(*view, cx - outer / 2, cy - outer / 2, outer, outer, 0xFF000000u);
        const uint32_t fill = int(i) == selected ? neet::UIColorAccent() : 0xFFFFFFFFu;
        neet::FillRect(*view, cx - inner / 2, cy - inner / 2, inner, inner, fill);
    }
    // Without a painter the bar is only composed, for image() to return.
    if (painter) view->Draw(painter, x, y);
}

const neet::CImage32& GradEditBar::image() const {
    return *view;
}
