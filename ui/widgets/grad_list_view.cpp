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

}  // namespace

void DrawGradientStrip(neet::CImage32& image, const neet::CGradient& g,
                       neet::TGradientTable32& table, const neet::TGradientParam& request,
                       uint32_t fore, uint32_t back, bool horizontal, const std::vector<int>* reads,
                       neet::TGradientEntryScratch* scratch) {
    if (reads && scratch)
        g.MakeTableEntries32(table, fore | 0xFF000000u, back | 0xFF000000u, *reads, *scratch);
    else
        g.MakeTable32(table, fore | 0xFF000000u, back | 0xFF000000u);
    const int w = image.Width(), h = image.Height();
    const int d = neet::ScaleUIStep(8);
    // The drawing blends over what the image holds, and a reused row image holds the strip
    // drawn before: start clear, so that clear stops show the checkerboard.
    if (!horizontal || d <= 0) {
        neet::Fill(image, 0u);
        neet::DrawGradientTable32(image, nullptr, neet::TRect(w, h), 0, 0, request, table.table);
        neet::FlattenOnChecker(image, kCheckerLight, kCheckerDark, d);
        return;
    }
    std::memset(image.RowPtr(0), 0, size_t(w) * sizeof(uint32_t));
    if (!neet::DrawGradientLine32(image, 0, 0, 0, request, table.table))
        neet::DrawGradientTable32(image, nullptr, neet::TRect(w, 1), 0, 0, request, table.table);
    const size_t bytes = size_t(w) * sizeof(uint32_t);
    for (int y = 1; y < h; ++y) std::memcpy(image.RowPtr(y), image.RowPtr(0), bytes);
    // Lines of one checker phase flatten alike: the first line of each phase is flattened and
    // copied to the others.
    const auto phase = [d](int y) { return (y & (d - 1)) < d / 2; };
    int other = -1;
    for (int y = 1; y < h && other < 0; ++y)
        if (phase(y) != phase(0)) other = y;
    neet::FlattenOnCheckerRect(image, 0, 0, w, 1, kCheckerLight, kCheckerDark, d, 0, 0);
    if (other > 0)
        neet::FlattenOnCheckerRect(image, 0, other, w, 1, kCheckerLight, kCheckerDark, d, 0, 0);
    for (int y = 1; y < h; ++y)
        if (y != other)
            std::memcpy(image.RowPtr(y), image.RowPtr(phase(y) == phase(0) ? 0 : other), bytes);
}

// --- The list -----------------------------------------------------------------------------

GradListView::GradListView() : view(std::make_unique<neet::CImageView>(1, 1)) {
    resetCache();
}

GradListView::~GradListView() = default;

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
    cacheSlots.resize(size_t(std::max(2 * height / r, 1)));
    rowReads.clear();
    resetCache();
}

void GradListView::resetCache() {
    counter = 0;
    for (TSlot& s : cacheSlots) {
        s.valid = false;
        s.key = -1;
        s.stamp = 0;
        s.image.Resize(1, 1);
    }
}

void GradListView::invalidateCache() {
    for (TSlot& s : cacheSlots) {
        s.valid = false;
        s.image.Resize(1, 1);
    }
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
            s.stamp = counter++;
            return &s;
        }
    return nullptr;
}

void GradListView::store(int index, const neet::CImage32& row) {
    if (lookUp(index)) return;
    TSlot* slot = nullptr;
    for (TSlot& s : cacheSlots)
        if (!s.valid) {
            slot = &s;
            break;
        }
    if (!slot) {
        slot = &cacheSlots.front();
        for (TSlot& s : cacheSlots)
            if (s.stamp < slot->stamp) slot = &s;
    }
    slot->valid = true;
    slot->key = index;
    neet::CopyFrom(slot->image, row);
    slot->stamp = counter++;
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
    if (dragging >= 0) moved = std::abs(y - pressY) >= rowHeight() / 3;
}

bool GradListView::mouseRelease(int x, int y) {
    lastX = x;
    lastY = y;
    bool changed = false;
    const int d = dragging;
    if (moved && d >= 0 && d < count()) {
        int t = rowAtPointer();
        if (t != -1 && t != d) {
            neet::CGradient copy = (*list)[size_t(d)];
            list->erase(list->begin() + d);
            if (d < t) --t;
            list->insert(list->begin() + t, std::move(copy));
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

void GradListView::renderRow(int index, uint32_t fore, uint32_t back, neet::CImage32& row) {
    const int r = rowHeight();
    const neet::CGradient& g = (*list)[size_t(index)];
    neet::TGradientParam request;
    if (g.type == 0)
        request.Set(0, r / 2, width, r / 2, g.type, g.spread);
    else
        request.Set(0, 0, width, r, g.type, g.spread);
    request.antiAlias = g.antiAlias != 0 ? 1 : 0;
    if (g.type != 0) {
        DrawGradientStrip(row, g, table, request, fore, back, false);
        return;
    }
    // Every linear row of one spread reads the same few entries of its table.
    TRowReads* reads = nullptr;
    for (TRowReads& known : rowReads)
        if (known.spread == request.spread && known.antiAlias == request.antiAlias) reads = &known;
    if (!reads) {
        rowReads.push_back({request.spread, request.antiAlias, {}});
        reads = &rowReads.back();
        neet::GradientTableReads(request, neet::TRect(width, 1), 0, 0, reads->entries);
    }
    DrawGradientStrip(row, g, table, request, fore, back, true, &reads->entries, &entryScratch);
}

void GradListView::paint(uint32_t fore, uint32_t back) {
    neet::FillRect(*view, 0, 0, width, height, kListBackground);
    const int r = rowHeight();
    const int s = scrollValue();
    const int n = count();
    const int first = std::max(s / r, 0);
    for (int i = first; i < n; ++i) {
        const int top = i * r - s;
        if (top >= height) break;
        if (top + r <= 0) continue;
        const neet::CImage32* source = nullptr;
        if (TSlot* slot = lookUp(i)) {
            source = &slot->image;
        } else {
            rowImage.Resize(width, r);
            renderRow(i, fore, back, rowImage);
            store(i, rowImage);
            source = &rowImage;
        }
        neet::PasteRectAt(*view, 0, top, *source, 0, 0, width, r);
        neet::DrawRect32(*view, 0, top, width, r + 1, kRowOutline, false);
        if (i == dragging) neet::CopyFrom(dragImage, *source);
    }
    if (!moved) {
        const int top = current * r - s;
        drawRectFrame(*view, 0, top, width, r + 1, neet::UIColorAccent(), 255, 2);
        neet::DrawRect32(*view, 2, top + 2, width - 4, r - 3, 0xFFFFFFFFu, false);
        return;
    }
    if (dragging >= 0 && dragImage.Width() > 0)
        neet::PasteRectAt(*view, lastX, lastY - dragImage.Height() / 2, dragImage, 0, 0,
                          dragImage.Width(), dragImage.Height());
    const int t = rowAtPointer();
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
    stripW = std::max(width - 2 * kMargin, 1);
    height = std::max(h, 1);
    strip.Resize(stripW, height);
    view->Resize(std::max(width, 1), height);
}

int GradEditBar::anchorX(double position) const {
    return kMargin + int(stripW * position);
}

int GradEditBar::findAnchor(const neet::CGradient& g, int x, int y) const {
    const int radius = int(neet::ScaleUIf(7));
    const int cy = height / 2;
    for (size_t i = 0; i < g.stops.size(); ++i) {
        const double dx = x - anchorX(g.stops[i].position), dy = y - cy;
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
    if (i >= 0) selected = dragged = i;
    return i;
}

bool GradEditBar::mouseMove(neet::CGradient& g, int x) {
    const int d = dragged;
    const int m = int(g.stops.size());
    if (d < 0 || d >= m) return false;
    const double p = std::clamp(double(x - kMargin) / stripW, 0.0, 1.0);
    const double before = g.stops[size_t(d)].position;
    const bool pastPrevious = d > 0 && p <= g.stops[size_t(d - 1)].position;
    const bool pastNext = d + 1 < m && p >= g.stops[size_t(d + 1)].position;
    if (!pastPrevious && !pastNext) g.stops[size_t(d)].position = p;
    if (d == 0) g.stops.front().position = 0.0;
    if (d == m - 1) g.stops.back().position = 1.0;
    return g.stops[size_t(d)].position != before;
}

void GradEditBar::paint(QPainter* painter, uint32_t fore, uint32_t back, const neet::CGradient& g,
                        uint32_t background, int x, int y) {
    // The bar shows one period whatever the repeat count.
    neet::CGradient once = g;
    once.repeat = 1;
    neet::TGradientParam request;
    request.Set(0, height / 2, stripW, height / 2, 0, 0);
    request.antiAlias = g.antiAlias != 0 ? 1 : 0;
    DrawGradientStrip(strip, once, table, request, fore, back, true);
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
    if (painter) view->Draw(painter, x, y);
}

const neet::CImage32& GradEditBar::image() const {
    return *view;
}
