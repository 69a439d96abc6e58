// The plain models behind the gradient editor's two drawn widgets: the scrolling list of gradient
// strips (rows, drag reordering, a cache of rendered rows) and the anchor bar on which the stops
// of one gradient are picked and dragged. Both render into 32-bit images that their widgets draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/plain/gradient.h"
#include "image/plain/gradient_draw.h"
#include "image/plain/image.h"

class QPainter;
class QScrollBar;

namespace neet {
class CImageView;
}

// Working space of the strips, kept by their drawer between strips: the line plans and table
// scratch, and the lines of the strip last drawn.
struct TGradStripWork {
    neet::TGradientLineWork line;
    neet::CImage32 lines;
};

// One strip of the list: the gradient drawn over the whole image, then flattened over the
// list's checkerboard, so that clear stops show as such. A horizontal linear strip is the same
// on every line: its lines are drawn as DrawGradientStripLines draws them and copied down.
void DrawGradientStrip(neet::CImage32& image, const neet::CGradient& g,
                       neet::TGradientTable32& table, const neet::TGradientParam& request,
                       uint32_t fore, uint32_t back, bool horizontal,
                       TGradStripWork* work = nullptr);

// The lines a horizontal strip of the width and height is made of, each drawn once and flattened
// as it lies in the strip: line 0 is the strip's first line and, when the strip reaches the
// other checker phase, line 1 stands for the lines of that phase. The table is filled only at
// the entries the line reads. Returns how many lines, the image being made width x that; 0,
// nothing drawn, when the checkerboard has no size.
int DrawGradientStripLines(neet::CImage32& lines, int width, int height, const neet::CGradient& g,
                           neet::TGradientTable32& table, const neet::TGradientParam& request,
                           uint32_t fore, uint32_t back, neet::TGradientLineWork& work);
// Which of those lines line y of the strip shows.
int GradientStripLineOf(int y);

class GradListView {
public:
    GradListView();
    ~GradListView();
    GradListView(const GradListView&) = delete;
    GradListView& operator=(const GradListView&) = delete;

    // Neither is owned; both stay null until attached.
    void attach(std::vector<neet::CGradient>* list, QScrollBar* scrollBar);
    // The view becomes width x height; the scroll range follows the row count and the row cache
    // is sized to two screens of rows and emptied.
    void resize(int width, int height);
    void invalidateCache();

    int rowHeight() const;
    int currentIndex() const { return current; }
    // Ignored outside the list.
    void setCurrentIndex(int n);
    // The row under the last pointer position, -1 above the list or past its end.
    int rowAtPointer() const;
    bool dragMoved() const { return moved; }
    int dragIndex() const { return dragging; }

    void mousePress(int x, int y);
    void mouseMove(int x, int y);
    // A drag that went a third of a row or more moves the dragged gradient before the row under
    // the pointer and makes it current. True when the list changed.
    bool mouseRelease(int x, int y);

    void paint(uint32_t fore, uint32_t back);
    void drawTo(QPainter* painter, int x, int y) const;
    const neet::CImage32& image() const;

    // Cache figures, for the tests: slots in use and whether row i is held.
    int cacheCapacity() const { return int(cacheSlots.size()); }
    int cachedRowCount() const;
    bool isCached(int index) const;

private:
    // A cached row: a horizontal strip as its lines (GradientStripLineOf picks them), any other
    // as the whole row.
    struct TSlot {
        bool valid = false;
        int key = -1;
        int lines = 0;  // 0 for a whole row
        neet::CImage32 image;
        uint64_t stamp = 0;
    };

    int count() const { return list ? int(list->size()) : 0; }
    int scrollValue() const;
    void resetCache();
    // The slot holding row index, its stamp renewed; null when none does.
    TSlot* lookUp(int index);
    // The slot a new row goes to: a free one, else the one shown least recently.
    TSlot& freeSlot();
    void renderRow(int index, uint32_t fore, uint32_t back, TSlot& slot);
    void putRow(const TSlot& slot, int top);
    void copyRow(const TSlot& slot, neet::CImage32& out) const;

    std::vector<neet::CGradient>* list = nullptr;
    QScrollBar* scrollBar = nullptr;
    std::unique_ptr<neet::CImageView> view;
    int width = 1;
    int height = 1;
    int current = 0;
    int pressed = -1;
    int dragging = -1;
    bool moved = false;
    int lastX = 0, lastY = 0;
    int pressX = 0, pressY = 0;
    std::vector<TSlot> cacheSlots;
    uint64_t counter = 0;
    neet::CImage32 dragImage;
    neet::TGradientTable32 table;
    TGradStripWork work;
};

class GradEditBar {
public:
    GradEditBar();
    ~GradEditBar();
    GradEditBar(const GradEditBar&) = delete;
    GradEditBar& operator=(const GradEditBar&) = delete;

    // The strip is 20 design pixels narrower than the bar and starts 10 pixels in.
    static constexpr int kMargin = 10;

    void resize(int width, int height);
    int stripWidth() const { return stripW; }
    // The anchor x of a stop position.
    int anchorX(double position) const;
    // The first stop whose anchor lies within ScaleUIf(7) of (x, y); -1 when none.
    int findAnchor(const neet::CGradient& g, int x, int y) const;
    bool anchorAt(const neet::CGradient& g, int x, int y, int& index) const;

    int selectedAnchor() const { return selected; }
    void setSelectedAnchor(int n) { selected = n; }
    int draggedAnchor() const { return dragged; }

    // An anchor under the pointer becomes selected and dragged; its index, or -1.
    int mousePress(const neet::CGradient& g, int x, int y);
    // The dragged stop follows x, kept strictly between its neighbours; the ends stay at 0 and 1.
    // True when a stop moved.
    bool mouseMove(neet::CGradient& g, int x);
    void mouseRelease() { dragged = -1; }

    void paint(QPainter* painter, uint32_t fore, uint32_t back, const neet::CGradient& g,
               uint32_t background, int x, int y);
    const neet::CImage32& image() const;

private:
    std::unique_ptr<neet::CImageView> view;
    neet::CImage32 strip;
    int stripW = 1;
    int height = 1;
    int selected = 0;
    int dragged = -1;
    neet::TGradientTable32 table;
    TGradStripWork work;
};
