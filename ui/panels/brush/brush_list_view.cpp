/*
 * Draws a scrolling list of brushes in collapsible groups, handles clicks and drags on it, and
 * keeps a fixed number of stroke pictures for its rows. Painting, hit testing and row counting
 * walk the same order: each group header with its members if open, then the ungrouped brushes.
 * Painting a row in the thumbnail style queues a request; processThumbnailRequests turns requests
 * that have waited long enough into a batch for the worker, whose results come back through the
 * mailbox to deliver and install. Each cache slot carries a generation number, by which late
 * results are told from current ones. bind must supply the list before rows can appear.
 */
#include "ui/panels/brush/brush_list_view.h"

#include <QAbstractSlider>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/io/convert.h"
#include "base/numeric/pixel_value.h"
#include "base/system/clock.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "brush/engine/preview.h"
#include "brush/model/tip_image.h"
#include "text/messages/blend_label.h"
#include "ui/panels/brush/brush_thumb_worker.h"
#include "ui/widgets/color_picker.h"

namespace {

QColor Argb(uint32_t c) {
    return QColor::fromRgba(c);
}

QColor WithAlpha(uint32_t c, int opacity) {
    QColor colour = QColor::fromRgb(c);
    colour.setAlpha(opacity);
    return colour;
}

// Row colours of the list panels: background, selection and hover.
uint32_t RowColor() {
    return neet::IsDarkTheme() ? 0xff3c3c3cu : 0xffffffffu;
}

// From 100 up the fraction is cut off, so 100.7 shows as "100"; smaller sizes are formatted with
// one decimal.
QString SizeText(const neet::CBrushInfo& b) {
    if (int(b.curR) >= 100) return QString::number(int(b.curR));
    return QString::fromStdWString(neet::FormatDoubleW(b.curR, 1));
}

QString BlendSuffix(const neet::CBrushInfo& b) {
    return blendModeSuffix(b.blend);
}

// The height is kept at 1 or more because QFont does not accept a pixel size of zero or less.
QFont RowFont(int pixelHeight, bool bold) {
    QFont font;
    font.setPixelSize(std::max(1, pixelHeight));
    font.setBold(bold);
    return font;
}

}  // namespace

// The strokes of private copies, on the worker thread, as premultiplied pictures: the tip and
// texture pictures of the whole batch are read under one hold of the brush-file lock, and the
// strokes are painted in one batch so the throw-away document is set up once.
std::vector<QImage> BrushListView::RenderThumbnails(std::vector<neet::CBrushInfo>& copies, int w,
                                                    int h) {
    // All these vectors run parallel to the copies: entry i of the result belongs to copy i, and a
    // picture that could not be made stays a null image in its place.
    std::vector<QImage> out(copies.size());
    std::vector<neet::CImage32> pictures(copies.size());
    std::vector<std::unique_ptr<neet::CBrushTipCacheSet>> caches(copies.size());
    std::vector<bool> loaded(copies.size(), true);
    std::vector<neet::TThumbnailJob> jobs;
    jobs.reserve(copies.size());
    {
        std::lock_guard<std::mutex> hold(neet::BrushFileMutex());
        for (size_t i = 0; i < copies.size(); ++i) {
            // Without a buffer no job is queued; the size check after painting then skips the same
            // entry.
            if (!pictures[i].Resize(w, h)) continue;
            caches[i].reset(new neet::CBrushTipCacheSet);
            loaded[i] = caches[i]->LoadPreviewImages(copies[i]);
            neet::TThumbnailJob job;
            // Jobs point into the two vectors, so neither may be resized until
            // RenderBrushThumbnails has returned.
            job.brush = &copies[i];
            job.destination = &pictures[i];
            jobs.push_back(job);
        }
    }
    neet::RenderBrushThumbnails(jobs);
    for (size_t i = 0; i < copies.size(); ++i) {
        neet::CImage32& picture = pictures[i];
        if (picture.Width() != w || picture.Height() != h) continue;
        if (!loaded[i]) neet::DrawFailureBadge(picture);
        QImage image(w, h, QImage::Format_ARGB32);
        if (image.isNull()) continue;
        // Copied row by row, since each image has its own row start and QImage may pad its lines.
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), picture.RowPtr(y), size_t(w) * sizeof(uint32_t));
        // Converted here on the worker, so that drawing the picture later needs no conversion for
        // blending.
        out[i] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return out;
}

// Paints a second copy, so the caller's brush is left as it was; the batch of one yields exactly
// one picture, null on failure.
QImage BrushListView::RenderThumbnail(neet::CBrushInfo& copy, int w, int h) {
    std::vector<neet::CBrushInfo> one(1, copy);
    return RenderThumbnails(one, w, h).front();
}

// Kinds without a case of their own, such as 3, 4 and 16, come out white.
uint32_t brushKindColor(int kind) {
    switch (kind) {
        case 0:
            return 0xff303030u;
        case 1:
            return 0xffd0d0d0u;
        case 2:
            return 0xff83e6ffu;
        case 5:
            return 0xff1bbb00u;
        case 6:
            return 0xff107300u;
        case 7:
            return 0xffffb4feu;
        case 8:
            return 0xffffe4cfu;
        case 9:
            return 0xffc0b5ffu;
        case 10:
            return 0xffff3a3au;
        case 11:
            return 0xffeee323u;
        case 12:
            return 0xffc6ed74u;
        case 13:
            return 0xff3a59f8u;
        case 14:
            return 0xffbe22ffu;
        case 15:
            return 0xff8976ffu;
        case 17:
            return 0xffffac00u;
        case 18:
            return 0xffc7aa72u;
        case 19:
            return 0xffc2ff00u;
        default:
            return 0xffffffffu;
    }
}

BrushListView::BrushListView()
    : cache(kThumbSlots),
      now([] { return neet::GetTimeMs(); }),
      spaceHeld([] { return neet::IsKeyDown(neet::kVkSpace); }),
      mailbox(new neet::BrushThumbMailbox([this] { deliver(); })),
      thumbWorker(new neet::BrushThumbWorker) {
    // A one-pixel image gives paint a valid surface before the first resize.
    viewImage = QImage(1, 1, QImage::Format_RGB32);
}

BrushListView::~BrushListView() {
    // The worker stops before the mailbox goes: no picture is delivered after this.
    thumbWorker->shutdown();
}

// --- Binding and layout --------------------------------------------------------------------------

void BrushListView::bind(QAbstractSlider* scrollBar, Brushes* list, Groups* groupVector,
                         int* currentIndex, int* scrollPos) {
    // The view stores these pointers without taking ownership, so what they point to must outlive
    // the binding. Selection and scroll position live in the caller's variables and are written
    // through the pointers.
    bar = scrollBar;
    brushes = list;
    groupList = groupVector;
    currentCell = currentIndex;
    scrollCell = scrollPos;
    // Requests and hover hold indices into the previous list, which mean nothing in the new one.
    requests.clear();
    hoverBrushIndex = hoverIndex = -1;
    hoverGroup = false;
    // The range comes before the value, because a slider clamps its value: a saved position of 300
    // would be cut to 100 if the old maximum were still 100.
    updateScrollRange();
    if (bar && scrollCell) bar->setValue(*scrollCell);
}

// Any value other than the thumbnail style means compact. The pictures are sized from the row
// height, which differs between the styles, so the cached ones are dropped.
void BrushListView::setStyle(int style) {
    styleFlag = style == kStyleThumbnail ? kStyleThumbnail : kStyleCompact;
    clearThumbnailCache();
    updateScrollRange();
}

int BrushListView::rowHeight() const {
    return neet::ScaleUI(styleFlag == kStyleThumbnail ? 35 : 20);
}

bool BrushListView::groupValid(int group) const {
    return groupList && group >= 0 && group < int(groupList->size());
}

// Counts the rows that painting would lay out, visible or scrolled away. An open group of 3, a
// closed group of 5 and 2 ungrouped brushes give (1 + 3) + 1 + 2 = 7. A brush whose group number
// is neither -1 nor valid has no row and is not counted.
int BrushListView::rowCount() const {
    if (!brushes) return 0;
    const int groups = groupList ? int(groupList->size()) : 0;
    int rows = 0;
    std::vector<int> members(size_t(groups), 0);
    for (const neet::CBrushInfo& b : *brushes) {
        if (b.group == -1)
            ++rows;
        else if (groupValid(b.group))
            ++members[size_t(b.group)];
    }
    for (int g = 0; g < groups; ++g)
        rows += 1 + ((*groupList)[size_t(g)].expanded ? members[g] : 0);
    return rows;
}

// Returns indices into the brush list, in list order; the key -1 selects the ungrouped brushes.
// Each call scans the whole list.
std::vector<int> BrushListView::groupMembers(int key) const {
    std::vector<int> out;
    if (!brushes) return out;
    for (int i = 0; i < int(brushes->size()); ++i) {
        if ((*brushes)[size_t(i)].group == key) out.push_back(i);
    }
    return out;
}

// Reads the index as a group when hoverGroup is set and as a brush otherwise, so the result
// depends on the current hover state. A brush inside a closed group has no row and gives -1.
int BrushListView::displayRowOf(int index) const {
    if (index < 0 || !brushes) return -1;
    int row = 0;
    const int groups = groupList ? int(groupList->size()) : 0;
    for (int g = 0; g < groups; ++g) {
        if (hoverGroup && g == index) return row;
        ++row;
        if (!(*groupList)[size_t(g)].expanded) continue;
        for (int i : groupMembers(g)) {
            if (!hoverGroup && i == index) return row;
            ++row;
        }
    }
    if (hoverGroup) return -1;
    for (int i : groupMembers(-1)) {
        if (i == index) return row;
        ++row;
    }
    return -1;
}

// Returns a group index or a brush index, told apart by isGroup, or -1 when no row is hit. The
// walk must match the one in paint, or clicks would land on other rows than those shown.
int BrushListView::hitTest(int x, int y, bool& isGroup) const {
    isGroup = false;
    if (!brushes) return -1;
    const int h = rowHeight();
    // The first row starts above the view by the scrolled distance. With rows of 20 and a scroll
    // value of 50 the rows start at -50, -30 and -10, so y = 5 hits the third.
    int top = bar ? -bar->value() : 0;
    const int groups = groupList ? int(groupList->size()) : 0;
    for (int g = 0; g < groups; ++g) {
        if (y >= top && y < top + h) {
            isGroup = true;
            return g;
        }
        top += h;
        if (!(*groupList)[size_t(g)].expanded) continue;
        for (int i : groupMembers(g)) {
            if (y >= top && y < top + h) return i;
            top += h;
        }
    }
    for (int i : groupMembers(-1)) {
        if (y >= top && y < top + h && x >= 0 && x < viewW) return i;
        top += h;
    }
    return -1;
}

// Sizes are held at 1 or more so that the image is never empty. If a new image cannot be allocated
// the old one stays in use.
void BrushListView::resize(int width, int height) {
    viewW = std::max(1, width);
    viewH = std::max(1, height);
    if (viewImage.width() != viewW || viewImage.height() != viewH) {
        QImage image(viewW, viewH, QImage::Format_RGB32);
        if (!image.isNull()) viewImage = image;
    }
    updateScrollRange();
}

void BrushListView::updateScrollRange() {
    if (!bar) return;
    setupSliderRangeStep(bar, rowCount(), rowHeight(), viewH);
}

// Saves the position in the caller's variable, from which bind restores it.
void BrushListView::storeScrollPos() {
    if (bar && scrollCell) *scrollCell = bar->value();
}

void BrushListView::scrollToEnd() {
    if (bar && bar->isEnabled()) bar->setValue(bar->maximum());
}

// Both indices are cleared first, so an index out of range leaves nothing selected. A valid one
// also becomes the hovered brush, without waiting for the pointer to move.
void BrushListView::select(int index) {
    hoverBrushIndex = -1;
    if (currentCell) *currentCell = -1;
    if (!brushes || index < 0 || index >= int(brushes->size())) return;
    hoverBrushIndex = index;
    if (currentCell) *currentCell = index;
}

// Brings the selection back into range after the list has changed: with 4 brushes left, 4 becomes
// 3. In a list that is not empty, -1 becomes 0.
void BrushListView::clampCurrent() {
    if (!currentCell) return;
    const int count = brushes ? int(brushes->size()) : 0;
    if (count == 0)
        *currentCell = -1;
    else
        *currentCell = std::clamp(*currentCell, 0, count - 1);
}

// --- Painting ------------------------------------------------------------------------------------

void BrushListView::paint(QPainter* painter) {
    // The requests are rebuilt on each paint, so only rows in view at the last paint can ask for a
    // picture.
    requests.clear();
    viewImage.fill(Argb(neet::ThemeColorGrey()));
    {
        QPainter p(&viewImage);
        const int h = rowHeight();
        const int s20 = neet::ScaleUI(20);
        int y = bar ? -bar->value() : 0;
        const int groups = groupList && brushes ? int(groupList->size()) : 0;
        for (int g = 0; g < groups; ++g) {
            // Rows outside the view are not drawn, but y still advances for them so that the rows
            // below keep their places.
            if (y + h > 0 && y < viewH) paintGroupHeader(p, g, y);
            y += h;
            if ((*groupList)[size_t(g)].expanded) paintGroupBrushes(p, g, s20, y);
        }
        if (brushes) paintGroupBrushes(p, -1, 0, y);
        // The drag indicator: the source row drawn where it would land.
        if (dragging && brushes && (hoverGroup ? hoverIndex >= 0 : hoverBrushIndex >= 0)) {
            // The white veil appears only while the pointer is over a row other than the dragged
            // one.
            if (hoverGroup || hoverBrushIndex != dragSource)
                p.fillRect(0, 0, viewW, viewH, QColor(255, 255, 255, 128));
            const int d = std::max(0, displayRowOf(hoverGroup ? hoverIndex : hoverBrushIndex));
            // The same distance test as in mouseRelease, so the small movements of a plain click
            // show no landing row.
            if (dragDist > int(h * kDragThreshold) && dragSource >= 0 &&
                dragSource < int(brushes->size())) {
                const int x = (*brushes)[size_t(dragSource)].group >= 0 ? s20 : 0;
                const int ty = (bar ? -bar->value() : 0) + d * h;
                // Drawn as the current row, but without a thumbnail request, as this is only a
                // floating copy.
                paintRow(p, x, ty, dragSource, true, false, false);
                p.setPen(QColor(0, 0, 255));
                p.setBrush(Qt::NoBrush);
                p.drawRect(x, ty, viewW - x - 1, h - 1);
                p.drawRect(x + 1, ty + 1, viewW - x - 3, h - 3);
            }
        }
    }
    // The list was drawn off screen and reaches the widget in one step; with a null painter only
    // the image is updated.
    if (painter) painter->drawImage(0, 0, viewImage);
}

void BrushListView::paintGroupHeader(QPainter& p, int i, int y) {
    const neet::TBrushGroup& group = (*groupList)[size_t(i)];
    const int h = rowHeight();
    const int s20 = neet::ScaleUI(20);
    p.fillRect(0, y, viewW, h, QColor(0xdb, 0xdb, 0xdb));
    if (hoverGroup && hoverIndex == i)
        p.fillRect(0, y, viewW, h, WithAlpha(neet::UIColorDefault(), 32));
    const int members = int(groupMembers(i).size());
    // The triangle points down while open, right while closed; faint for an empty group.
    const double angle = group.expanded ? M_PI : M_PI / 2;
    const double r = s20 / 4;
    const QPointF c(s20 / 2.0, y + h / 2.0);
    QPolygonF triangle;
    for (int k = 0; k < 3; ++k) {
        // Angle 0 points up and grows clockwise, as y runs downward. An angle of pi puts the first
        // corner at (0, r), below the centre, and pi / 2 puts it at (r, 0), to the right.
        const double a = angle + k * 2 * M_PI / 3;
        triangle << c + QPointF(r * std::sin(a), -r * std::cos(a));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, members > 0 ? 255 : 32));
    p.drawPolygon(triangle);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, y, viewW - 1, h);
    QString label = QString::fromStdWString(group.name);
    if (members > 0) label += QString(" [%1]").arg(members);
    // Integer division comes first: 20 gives 6 * 2 = 12 pixels.
    const int th = (s20 / 3) * 2;
    p.setFont(RowFont(th, false));
    p.setPen(Qt::black);
    p.drawText(QRect(neet::ScaleUI(24), y + h / 2 - th / 2 + 1 - th / 4, viewW, th * 3 / 2),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

// y is passed by reference and moves past every member, drawn or not, so that the caller goes on
// at the next free row.
void BrushListView::paintGroupBrushes(QPainter& p, int key, int x, int& y) {
    const int h = rowHeight();
    const int current = currentCell ? *currentCell : -1;
    for (int i : groupMembers(key)) {
        if (y + h > 0 && y < viewH) paintRow(p, x, y, i, i == current, i == hoverBrushIndex, true);
        y += h;
    }
}

QString BrushListView::rowLabel(int index) const {
    if (!brushes || index < 0 || index >= int(brushes->size())) return QString();
    const neet::CBrushInfo& b = (*brushes)[size_t(index)];
    return QString::fromStdWString(b.name) + BlendSuffix(b);
}

// Needs a valid index, which the callers ensure. The request flag tells whether a thumbnail row
// may queue its picture.
void BrushListView::paintRow(QPainter& p, int x, int y, int index, bool isCurrent, bool isHovered,
                             bool request) {
    const neet::CBrushInfo& b = (*brushes)[size_t(index)];
    const int h = rowHeight();
    const int w = viewW - x;
    p.fillRect(x, y, w, h, Argb(RowColor()));
    if (isCurrent)
        p.fillRect(x, y, w, h, WithAlpha(neet::UIColorAccent(), 196));
    else if (isHovered)
        p.fillRect(x, y, w, h, WithAlpha(neet::UIColorDefault(), 64));
    // Colours the size in a compact row: red when curR has moved away from R.
    const QColor text = b.curR != b.R ? Argb(neet::IsDarkTheme() ? 0xffff8080u : 0xffff0000u)
                                      : Argb(neet::ThemeColorText());
    const QString name = rowLabel(index);
    if (styleFlag == kStyleCompact) {
        const int c = int(h * 0.7);
        // Centres the chip in the square of side h at the left end of the row.
        const QRect chip(x + h / 2 - c / 2, y + h / 2 - c / 2, c, c);
        p.fillRect(chip, Argb(brushKindColor(b.kind)));
        p.setPen(QColor(0, 0, 0, 128));
        p.drawRect(chip.adjusted(0, 0, -1, -1));
        const int th = (h / 3) * 2;
        p.setFont(RowFont(th, isCurrent));
        p.setPen(text);
        p.drawText(QRect(x + neet::ScaleUI(22), y, neet::ScaleUI(32), h),
                   Qt::AlignLeft | Qt::AlignVCenter, SizeText(b));
        p.setPen(Argb(neet::ThemeColorText()));
        p.drawText(QRect(x + neet::ScaleUI(54), y, std::max(1, w - neet::ScaleUI(54)), h),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
    } else {
        const int64_t t = now();
        const int slot = slotOf(b.serial);
        if (slot >= 0) {
            // Being drawn counts as use, so pictures in view are the last to lose their slots.
            cache[size_t(slot)].time = t;
            if (!cache[size_t(slot)].image.isNull()) p.drawImage(x, y, cache[size_t(slot)].image);
        }
        // Queued even when a picture exists, so that the slot's time is refreshed. The time is
        // that of this paint, which makes each repaint restart the waiting period.
        if (request) requests.push_back({b.serial, index, t});
        QString label = name + " <" + SizeText(b) + ">";
        if (neet::IsDebugLayerView()) label += QString(" uid %1, cidx %2").arg(b.serial).arg(slot);
        const int v = int(h * 0.35);
        const QFont font = RowFont(v, isCurrent);
        p.setFont(font);
        const int labelW = QFontMetrics(font).horizontalAdvance(label);
        const int gx = gear.isNull() ? 0 : viewW - gear.width() - 4;
        // The indent x cancels out, so labels of grouped and ungrouped rows end at the same place.
        // With the gear at 200, a label 80 wide and a margin of 10, the text starts at 110.
        const int tx = x + (gx - x) - labelW - neet::ScaleUI(10);
        const int ty = y + h - v - neet::ScaleUI(2);
        const int m = neet::ScaleUI(2);
        p.fillRect(tx - m, ty - m, labelW + 2 * m, v + 2 * m,
                   neet::IsDarkTheme() ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 196));
        p.setPen(Argb(neet::ThemeColorText()));
        p.drawText(QRect(tx, ty, labelW + 1, v + m), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (!b.IsUnified()) {
            // The offset of 1.35 times the chip's width leaves a gap of about a third of it before
            // the label.
            const QRect chip(tx - int(v * 1.35), ty, v, v);
            p.fillRect(chip, Argb(brushKindColor(b.kind)));
            p.setPen(QColor(0, 0, 0, 128));
            p.drawRect(chip.adjusted(0, 0, -1, -1));
        }
    }
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // The outline is h high, not h - 1, so its bottom line falls on the next row's top line and
    // neighbours are parted by a single line.
    p.drawRect(x, y, w - 1, h);
    paintGear(p, x, y, isCurrent, isHovered);
}

void BrushListView::paintGear(QPainter& p, int x, int y, bool isCurrent, bool isHovered) {
    (void)x;
    if (gear.isNull() || (!isCurrent && !isHovered)) return;
    // paintRow places its label by this same edge and mouseRelease tests clicks against it, so the
    // three must change together.
    const int gx = viewW - gear.width() - 4;
    // Only the column is tested here; the row is covered by isHovered. The current row's gear is
    // therefore brightened whenever the pointer was last in that column.
    const bool overGear = lastX >= gx;
    const int gy = y + rowHeight() / 2 - gear.height() / 2 + 1;
    if (isHovered && overGear) {
        p.setOpacity(96 / 255.0);
        p.drawImage(gx, gy, gear);
    }
    if (isCurrent) {
        p.setOpacity((overGear ? 255 : 210) / 255.0);
        p.drawImage(gx, gy, gear);
    }
    // The painter goes on to draw other rows, which would otherwise come out faint.
    p.setOpacity(1.0);
}

// --- Pointer -------------------------------------------------------------------------------------

TBrushListPress BrushListView::mousePress(int x, int y, int button) {
    dragDist = 0;
    buttonDown = true;
    lastX = x;
    lastY = y;
    // With the space key held, the press starts a scroll instead of a selection or drag. The mode
    // lasts until the release, even if the key is let go earlier.
    if (spaceHeld && spaceHeld()) {
        spaceScroll = true;
        return {};
    }
    bool isGroup = false;
    const int hit = hitTest(x, y, isGroup);
    if (hit < 0) return {};
    if (!isGroup) {
        TBrushListPress out;
        // Button 2 changes neither the selection nor a group's state, though it can start a drag.
        // The result reports a brush only when the selection changes.
        if (button != 2 && hit != current()) {
            select(hit);
            out = {true, hit};
        }
        // Each press on a brush prepares a drag; the distance covered by the release decides
        // whether it was one.
        dragging = true;
        dragSource = hit;
        return out;
    }
    // An empty group has nothing to show, so a press does not toggle it. A toggle changes the row
    // count and with it the scroll range.
    if (button != 2 && !groupMembers(hit).empty()) {
        neet::TBrushGroup& group = (*groupList)[size_t(hit)];
        group.expanded = !group.expanded;
        updateScrollRange();
    }
    return {};
}

void BrushListView::mouseMove(int x, int y) {
    // Sums the vertical steps without their sign: 10 down and 10 back up count as 20. Must run
    // before lastY is overwritten.
    dragDist += std::abs(y - lastY);
    const int previousY = lastY;
    lastX = x;
    lastY = y;
    if (spaceScroll) {
        if (bar) {
            // The content follows the pointer: moving down by 8 lowers the scroll value by 8.
            bar->setValue(bar->value() + previousY - y);
            if (bar->value() != 0) dragScroll = bar->value();
        }
        return;
    }
    bool isGroup = false;
    const int hit = hitTest(x, y, isGroup);
    // hoverIndex takes a hit of either kind and hoverGroup says which; hoverBrushIndex is set only
    // for brushes.
    hoverIndex = hit;
    hoverGroup = isGroup;
    hoverBrushIndex = isGroup ? -1 : hit;
}

TBrushListRelease BrushListView::mouseRelease(int x, int y) {
    TBrushListRelease out;
    // The target is the hover state left by the last mouseMove, not the release position. The
    // source index is checked again because the list may have shrunk since the press.
    if (dragging && brushes && dragSource >= 0 && dragSource < int(brushes->size()) &&
        dragDist > int(rowHeight() * kDragThreshold)) {
        // A drop on a header changes only the group number, not the place in the list, so the
        // selected index stays right. The group is opened so that the brush can be seen.
        if (hoverGroup && groupValid(hoverIndex)) {
            (*brushes)[size_t(dragSource)].group = hoverIndex;
            (*groupList)[size_t(hoverIndex)].expanded = true;
            updateScrollRange();
        } else if (!hoverGroup && hoverBrushIndex >= 0 && hoverBrushIndex < int(brushes->size()) &&
                   hoverBrushIndex != dragSource) {
            const int target = hoverBrushIndex;
            // Copied before the shift, whose first step overwrites the source. The brushes between
            // move one place to close the gap: in A B C D, dragging 0 onto 2 gives B C A D, and 3
            // onto 1 gives A D B C. The moved brush also joins the target's group.
            neet::CBrushInfo moved = (*brushes)[size_t(dragSource)];
            moved.group = (*brushes)[size_t(target)].group;
            if (target > dragSource) {
                for (int i = dragSource; i < target; ++i)
                    (*brushes)[size_t(i)] = (*brushes)[size_t(i + 1)];
            } else {
                for (int i = dragSource; i > target; --i)
                    (*brushes)[size_t(i)] = (*brushes)[size_t(i - 1)];
            }
            (*brushes)[size_t(target)] = moved;
            // The selection holds an index, so it has to follow the brush to its new place.
            select(target);
            updateScrollRange();
            out = {1, target};
        }
    }
    if (!gear.isNull()) {
        bool isGroup = false;
        const int hit = hitTest(x, y, isGroup);
        // Runs after a possible move, on the new arrangement, and its code 2 replaces the code 1
        // of a move.
        if (hit >= 0 && !isGroup && x >= viewW - gear.width() - 4) out.code = 2;
    }
    dragging = false;
    dragSource = -1;
    spaceScroll = false;
    buttonDown = false;
    return out;
}

// --- Thumbnails ----------------------------------------------------------------------------------

int BrushListView::slotOf(int32_t serial) const {
    // Empty slots hold the serial -1, so a negative serial must not be searched for.
    if (serial < 0) return -1;
    for (int i = 0; i < kThumbSlots; ++i) {
        if (cache[size_t(i)].serial == serial) return i;
    }
    return -1;
}

// The pointer leads into the cache and holds only until the slot changes. Null means that there is
// no slot or that its first picture has not arrived.
const QImage* BrushListView::thumbnail(int32_t serial) const {
    const int slot = slotOf(serial);
    if (slot < 0 || cache[size_t(slot)].image.isNull()) return nullptr;
    return &cache[size_t(slot)].image;
}

bool BrushListView::processThumbnailRequests() {
    // Compact rows show no pictures. Otherwise the result tells whether any picture was installed
    // since the previous call, not whether this call started one.
    if (styleFlag == kStyleCompact) return false;
    const int64_t start = now();
    std::vector<TRender> batch;
    std::vector<neet::CBrushInfo> copies;
    for (const TRequest& r : requests) {
        const int64_t t = now();
        // Rows painted only moments ago are passed over, so fast scrolling does not start a
        // picture for each row that goes by.
        if (t - r.time < kThumbStillMs) continue;
        const int found = slotOf(r.serial);
        if (found >= 0) {
            // The list may have changed since the paint, so the index is used only if the brush
            // there still has the requested serial.
            cache[size_t(found)].time = t;
        } else if (brushes && r.index >= 0 && r.index < int(brushes->size()) &&
                   (*brushes)[size_t(r.index)].serial == r.serial) {
            // The slot shown longest ago; empty cache (time 0) go first, the lowest index on ties.
            int oldest = -1;
            for (int i = 0; i < kThumbSlots; ++i) {
                const TSlot& s = cache[size_t(i)];
                if (s.rendering) continue;
                if (oldest < 0 || s.time < cache[size_t(oldest)].time) oldest = i;
            }
            // Every slot is waiting for the worker; the request stays queued for a later call.
            if (oldest < 0) break;
            TSlot& s = cache[size_t(oldest)];
            s.time = t;
            // The serial is set before the picture exists, so that later passes find the slot and
            // do not start the same brush twice. beginRender copies it, so it must come first.
            s.serial = r.serial;
            s.image = QImage();
            batch.push_back(beginRender(oldest));
            copies.push_back((*brushes)[size_t(r.index)]);
        }
        // Limits the work done in one call; requests not reached stay in the list for the next.
        if (int(batch.size()) >= kThumbBatch || now() - start >= kThumbBudgetMs) break;
    }
    postRenders(std::move(batch), std::move(copies));
    const bool out = arrivedSinceLast;
    arrivedSinceLast = false;
    return out;
}

// True once each requested brush has a slot, even if its picture is still being painted; also true
// with no requests.
bool BrushListView::handedOutAll() const {
    for (const TRequest& r : requests) {
        if (slotOf(r.serial) < 0) return false;
    }
    return true;
}

// Marks the slot as busy and returns a ticket with the new generation. A result from an earlier
// ticket for the same slot no longer matches and is dropped by install.
BrushListView::TRender BrushListView::beginRender(int slot) {
    TSlot& s = cache[size_t(slot)];
    ++s.generation;
    s.rendering = true;
    ++pending;
    TRender r;
    r.slot = slot;
    r.generation = s.generation;
    r.serial = s.serial;
    return r;
}

void BrushListView::postRenders(std::vector<TRender> batch, std::vector<neet::CBrushInfo> copies) {
    if (batch.empty()) return;
    // Read here and captured by value, so a style change during the work cannot alter the size.
    const int h = rowHeight();
    // The worker paints copies: the list may change or drop the brushes meanwhile. A brush copy
    // shares its curves, so the GUI thread pays little for each.
    auto work = std::make_shared<std::vector<TRender>>(std::move(batch));
    // Batch and copies run parallel. The batch is shared by the task's two functions: work fills
    // in the pictures and callback passes them on.
    auto brushCopies = std::make_shared<std::vector<neet::CBrushInfo>>(std::move(copies));
    neet::BrushThumbMailbox* box = mailbox.get();
    neet::BrushThumbTask task;
    // The renderer is copied into the task, so the work does not read the member. When one is set
    // it replaces the built-in painting, one brush at a time.
    task.work = [work, brushCopies, h, renderer = render] {
        std::vector<QImage> pictures;
        if (renderer) {
            for (neet::CBrushInfo& copy : *brushCopies)
                pictures.push_back(renderer(copy, 5 * h, h));
        } else {
            // Pictures are five times as wide as high: a row of 35 gives 175 by 35.
            pictures = RenderThumbnails(*brushCopies, 5 * h, h);
        }
        for (size_t i = 0; i < work->size(); ++i) (*work)[i].picture = std::move(pictures[i]);
        return QVariant();
    };
    task.callback = [this, box, work](const QVariant&) {
        {
            std::lock_guard<std::mutex> hold(box->lock());
            delivered.insert(delivered.end(), work->begin(), work->end());
        }
        // Called after the lock is released, since deliver takes the same lock.
        box->wake();
    };
    thumbWorker->post(std::move(task));
}

void BrushListView::deliver() {
    std::vector<TRender> arrivals;
    {
        std::lock_guard<std::mutex> hold(mailbox->lock());
        // Only the swap happens under the lock; install may call back into other code, which
        // should not run while holding it.
        arrivals.swap(delivered);
    }
    for (const TRender& r : arrivals) install(r.slot, r.generation, r.serial, r.picture);
}

void BrushListView::install(int slot, uint32_t generation, int32_t serial, const QImage& picture) {
    // Lowered before the checks, so that discarded results also balance the increment in
    // beginRender.
    --pending;
    TSlot& s = cache[size_t(slot)];
    // A slot given to another brush, emptied or re-rendered since keeps what it has now.
    if (s.generation != generation || s.serial != serial) return;
    s.rendering = false;
    s.image = picture;
    // The flag is reported by the next processThumbnailRequests, while the callback tells its
    // listener at once.
    arrivedSinceLast = true;
    if (arrived) arrived();
}

// The old picture stays on show until the new one arrives. A brush without a slot is ignored here,
// since painting its row requests a picture anyway.
void BrushListView::refreshThumbnail(const neet::CBrushInfo& brush) {
    const int slot = slotOf(brush.serial);
    if (slot < 0) return;
    cache[size_t(slot)].time = now();
    postRenders({beginRender(slot)}, {brush});
}

void BrushListView::invalidateThumbnail(const neet::CBrushInfo& brush) {
    const int slot = slotOf(brush.serial);
    if (slot < 0) return;
    TSlot& s = cache[size_t(slot)];
    // Time 0 puts the slot among the first to be reused.
    s.time = 0;
    s.serial = -1;
    s.image = QImage();
    s.rendering = false;
    // Makes a picture still on its way fail the check in install. pending is left alone, because
    // install lowers it when that result arrives.
    ++s.generation;
}

// Empties each slot in the way invalidateThumbnail does for one; raising the generation keeps
// pictures of the old row height out of the cache.
void BrushListView::clearThumbnailCache() {
    for (TSlot& s : cache) {
        s.time = 0;
        s.serial = -1;
        s.image = QImage();
        s.rendering = false;
        ++s.generation;
    }
}
