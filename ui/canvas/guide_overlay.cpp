// Painting the queued guides: the list is copied under its lock, since tools on the canvas
// thread may be filling it meanwhile.
#include "ui/canvas/guide_overlay.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include "image/raster/overlay_segments.h"

namespace {

QColor Opaque(uint32_t colour) {
    return QColor(int((colour >> 16) & 0xff), int((colour >> 8) & 0xff), int(colour & 0xff));
}

}  // namespace

void PaintGuideOverlay(QPainter& painter) {
    neet::TOutlineLists lists;
    neet::GetOutlineSegments().Snapshot(lists);
    if (lists.points.empty() && lists.segments.empty() && lists.ellipses.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    for (const neet::TOutlineSegment& s : lists.segments) {
        painter.setPen(QPen(Opaque(s.colour), 1));
        painter.drawLine(s.x0, s.y0, s.x1, s.y1);
    }
    for (const neet::TOutlineEllipse& e : lists.ellipses) {
        painter.setPen(QPen(Opaque(e.colour), 1));
        painter.drawEllipse(e.x, e.y, e.w - 1, e.h - 1);
    }
    for (const neet::TOutlinePoint& p : lists.points) {
        painter.setPen(QPen(Opaque(p.colour), 1));
        painter.drawPoint(p.x, p.y);
    }
    painter.restore();
}
