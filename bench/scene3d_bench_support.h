// The Qt peer of the 3D scene benches: a render trace's shadow polygons and segments drawn with
// QPainter, each in the colour and width the scene drew it.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "engine/scene3d/scene3d.h"

// Clears both pictures, fills the shadows into shadow and draws the segments into image.
inline void PaintTraceWithQt(const neet::T3DRenderTrace& t, QImage& image, QImage& shadow,
                             QPolygonF& poly) {
    image.fill(0xffffffffu);
    shadow.fill(0u);
    {
        QPainter s(&shadow);
        s.setPen(Qt::NoPen);
        for (size_t i = 0; i < t.shadows.size(); ++i) {
            poly.clear();
            for (const neet::TPoint2& p : t.shadows[i]) poly << QPointF(p.x, p.y);
            s.setBrush(QColor::fromRgba(t.shadowColours[i]));
            s.drawPolygon(poly);
        }
    }
    QPainter p(&image);
    for (const auto& l : t.lines) {
        QColor c = QColor::fromRgba(l.colour);
        c.setAlpha(l.opacity);
        p.setPen(QPen(c, l.thick ? 2 : 1));
        p.drawLine(QPointF(l.x0, l.y0), QPointF(l.x1, l.y1));
    }
}
