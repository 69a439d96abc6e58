// The brush list's plain model: the rows of one bound brush vector (group headers and brushes)
// painted into a list image, hit tests, hover, drag-and-drop reordering, the scroll range, and
// the 256-slot thumbnail cache whose pictures the worker thread renders from brush copies.
#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "brush/model/brush_group.h"
#include "brush/model/brush_info.h"

class QAbstractSlider;
class QPainter;

namespace neet {
class BrushThumbMailbox;
class BrushThumbWorker;
class CImageView;
}  // namespace neet

struct TBrushListPress {
    bool changed = false;  // the press made another brush current
    int index = 0;
};

// code 1: a drop moved a brush, now current at index; 2: the gear of a row was clicked.
struct TBrushListRelease {
    int code = 0;
    int index = 0;
};

class BrushListView {
public:
    enum Style { kStyleCompact = 0, kStyleThumbnail = 1 };
    static constexpr int kThumbSlots = 256;
    // A row is rendered only after the list has shown it unchanged this long.
    static constexpr int64_t kThumbStillMs = 300;
    // Time one timer call may spend handing out thumbnail work.
    static constexpr int64_t kThumbBudgetMs = 50;
    // Renders one call hands out at most: each costs the GUI thread a copy of the brush, and a
    // list of hundreds must not hold it for long.
    static constexpr int kThumbBatch = 8;
    // A drag reorders only past this share of a row height.
    static constexpr double kDragThreshold = 0.65;

    using Brushes = std::vector<neet::CBrushInfo>;
    using Groups = std::vector<neet::TBrushGroup>;

    BrushListView();
    ~BrushListView();
    BrushListView(const BrushListView&) = delete;
    BrushListView& operator=(const BrushListView&) = delete;

    // --- Binding and layout ----------------------------------------------------------------------
    // The widget's scroll bar and one of its vectors with its current-index and scroll cells.
    void bind(QAbstractSlider* bar, Brushes* brushes, Groups* groups, int* current, int* scroll);
    Brushes* entries() const { return brushes; }
    Groups* groups() const { return groupList; }
    void setGearImage(const QImage& image) { gear = image; }
    void setStyle(int style);
    int style() const { return styleFlag; }
    int rowHeight() const;
    int rowCount() const;
    // Brush indices whose group is key (-1: the ungrouped brushes), in vector order.
    std::vector<int> groupMembers(int key) const;
    // The display row of a brush, or of a group header while a header is hovered; -1 if none.
    int displayRowOf(int index) const;
    int hitTest(int x, int y, bool& isGroup) const;
    void resize(int width, int height);
    int width() const { return viewW; }
    int height() const { return viewH; }
    void updateScrollRange();
    void storeScrollPos();
    void scrollToEnd();
    void select(int index);
    void clampCurrent();
    int current() const { return currentCell ? *currentCell : -1; }

    // --- Painting --------------------------------------------------------------------------------
    // The text a brush's row draws: its name, then its blend mode's label in brackets.
    QString rowLabel(int index) const;
    // Draws the list into the list image and, with a painter, the image at (0, 0).
    void paint(QPainter* painter);
    const QImage& image() const { return viewImage; }

    // --- Pointer ---------------------------------------------------------------------------------
    // button: 1 left (or any other), 2 right.
    TBrushListPress mousePress(int x, int y, int button);
    void mouseMove(int x, int y);
    TBrushListRelease mouseRelease(int x, int y);
    bool isDragging() const { return dragging; }
    bool isSpaceScrolling() const { return spaceScroll; }
    bool isButtonDown() const { return buttonDown; }
    bool hoverIsGroup() const { return hoverGroup; }
    int hoverItem() const { return hoverIndex; }
    int hoverBrush() const { return hoverBrushIndex; }
    int lastDragScroll() const { return dragScroll; }
    int dragDistance() const { return dragDist; }
    // Where Space comes from (the key tracker unless a test sets another).
    void setSpaceSource(std::function<bool()> source) { spaceHeld = std::move(source); }

    // --- Thumbnails ------------------------------------------------------------------------------
    // The thumbnail style's rows drawn by the last paint are requested; this hands each one that
    // has stayed unpainted for kThumbStillMs and has no slot to the worker (a copy of the brush,
    // keyed by its serial). True when pictures arrived since the last call. Nothing in the
    // compact style.
    bool processThumbnailRequests();
    // Renders the brush's picture anew when it has a slot (after an edit of the brush).
    void refreshThumbnail(const neet::CBrushInfo& brush);
    void invalidateThumbnail(const neet::CBrushInfo& brush);
    void clearThumbnailCache();
    void clearRequests() { requests.clear(); }
    int requestCount() const { return int(requests.size()); }
    // Renders handed out whose pictures have not come back yet.
    int pendingThumbnails() const { return pending; }
    // Every requested row has a slot (cached or rendering).
    bool handedOutAll() const;
    // The slot holding the serial, -1 when none.
    int slotOf(int32_t serial) const;
    // The picture of a slot that has one (null while empty or still rendering).
    const QImage* thumbnail(int32_t serial) const;
    // Called on the GUI thread as each picture arrives.
    void setThumbnailArrived(std::function<void()> callback) { arrived = std::move(callback); }
    // Milliseconds of the program clock, replaceable for tests.
    void setClock(std::function<int64_t()> clock) { now = std::move(clock); }
    // What the worker runs for one picture (a w x h stroke of its own copy) in place of the
    // batch below; tests that count slots put a cheap one in.
    using Renderer = std::function<QImage(neet::CBrushInfo& copy, int w, int h)>;
    void setRenderer(Renderer renderer) { render = std::move(renderer); }
    // What the worker runs by default: one w x h picture per copy, painted as one batch.
    static std::vector<QImage> RenderThumbnails(std::vector<neet::CBrushInfo>& copies, int w,
                                                int h);
    static QImage RenderThumbnail(neet::CBrushInfo& copy, int w, int h);
    neet::BrushThumbWorker* worker() const { return thumbWorker.get(); }

private:
    struct TSlot {
        QImage image;
        int64_t time = 0;
        int32_t serial = -1;
        uint32_t generation = 0;
        bool rendering = false;
    };
    struct TRequest {
        int32_t serial;
        int index;
        int64_t time;
    };
    // One picture handed to the worker: the slot it goes to, as the slot was when handed out.
    struct TRender {
        int slot = 0;
        uint32_t generation = 0;
        int32_t serial = -1;
        QImage picture;
    };

    bool groupValid(int group) const;
    void paintGroupHeader(QPainter& p, int i, int y);
    void paintGroupBrushes(QPainter& p, int key, int x, int& y);
    void paintRow(QPainter& p, int x, int y, int index, bool isCurrent, bool isHovered,
                  bool request);
    void paintGear(QPainter& p, int x, int y, bool isCurrent, bool isHovered);
    TRender beginRender(int slot);
    // Hands the batch with a copy of each brush to the worker as one task; its pictures come
    // back together.
    void postRenders(std::vector<TRender> batch, std::vector<neet::CBrushInfo> copies);
    // Installs what the worker left in the mailbox.
    void deliver();
    void install(int slot, uint32_t generation, int32_t serial, const QImage& picture);

    QAbstractSlider* bar = nullptr;
    Brushes* brushes = nullptr;
    Groups* groupList = nullptr;
    int* currentCell = nullptr;
    int* scrollCell = nullptr;
    int styleFlag = kStyleCompact;
    int viewW = 1, viewH = 1;
    QImage viewImage;
    QImage gear;

    std::vector<TSlot> cache;
    std::vector<TRequest> requests;
    int pending = 0;
    bool arrivedSinceLast = false;
    std::function<void()> arrived;
    std::function<int64_t()> now;
    std::function<bool()> spaceHeld;
    Renderer render;

    bool buttonDown = false;
    int lastX = 0, lastY = 0;
    bool dragging = false;
    int dragSource = -1;
    int dragDist = 0;
    bool spaceScroll = false;
    int dragScroll = 0;
    int hoverBrushIndex = -1;
    int hoverIndex = -1;
    bool hoverGroup = false;

    // Pictures come back through this mailbox on the GUI thread; it dies with the view, after
    // the worker stopped, so no picture arrives at a dead view. The renders whose pictures are
    // in, under the mailbox's lock.
    std::unique_ptr<neet::BrushThumbMailbox> mailbox;
    std::vector<TRender> delivered;
    std::unique_ptr<neet::BrushThumbWorker> thumbWorker;
};

// The colour of a kind's chip in the list rows.
uint32_t brushKindColor(int kind);
