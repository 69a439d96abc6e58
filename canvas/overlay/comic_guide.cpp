// Comic guide frames and crop marks: layout in unturned screen pixels and drawing through the
// painter's turned lines.
#include "canvas/overlay/comic_guide.h"

#include <algorithm>
#include <cmath>

#include "base/numeric/math_util.h"
#include "canvas/overlay/overlay_painter.h"
#include "canvas/view/view.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/document/drawing_aids.h"

namespace neet {

namespace {

void AddLine(std::vector<TGuideLine>& lines, double x0, double y0, double x1, double y1,
             bool cropMark) {
    lines.push_back(TGuideLine{TPoint2(x0, y0), TPoint2(x1, y1), cropMark});
}

// The arm length is already in screen pixels, so no zoom is applied here, unlike in AddGuideRect:
// a cross of 10 gives two lines of 20 pixels through p.
void AddCross(std::vector<TGuideLine>& lines, const TPoint2& p, double cross) {
    AddLine(lines, p.x, p.y - cross, p.x, p.y + cross, false);
    AddLine(lines, p.x - cross, p.y, p.x + cross, p.y, false);
}

// The page's finished frame, its inner frame when both sizes are positive, and its centre cross.
void AddPageFrames(std::vector<TGuideLine>& lines, const TComicGuideSizes& s, const TPoint2& c,
                   double zoom) {
    AddGuideRect(lines, c, s.outerWidth, s.outerHeight, zoom);
    if (s.innerWidth > 0 && s.innerHeight > 0)
        AddGuideRect(lines, c, s.innerWidth, s.innerHeight, zoom);
    AddCross(lines, c, s.cross);
}

// A corner mark at (x, y) of the bleed frame; sx and sy point away from the page (-1 left or up,
// +1 right or down). Each pair marks the bleed edge and, b further in, the finished edge.
void AddCornerMark(std::vector<TGuideLine>& lines, double x, double y, int sx, int sy, double len,
                   double b) {
    // For the top left corner at (100, 50) with sx = sy = -1, len 20 and b 5, the upright lines
    // run from y 50 to 30 at x 100 and 105, and the level ones from x 100 to 80 at y 50 and 55.
    AddLine(lines, x, y, x, y + sy * len, true);
    AddLine(lines, x - sx * b, y, x - sx * b, y + sy * len, true);
    AddLine(lines, x, y, x + sx * len, y, true);
    AddLine(lines, x, y - sy * b, x + sx * len, y - sy * b, true);
}

// Both marks start on the bleed edge, hy from the centre, and run outwards, so they stay off the
// page.
void AddTopBottomMarks(std::vector<TGuideLine>& lines, double x, double cy, double hy, double len) {
    AddLine(lines, x, cy - hy, x, cy - hy - len, true);
    AddLine(lines, x, cy + hy, x, cy + hy + len, true);
}

bool IsFinite(const TGuideLine& l) {
    return std::isfinite(l.a.x) && std::isfinite(l.a.y) && std::isfinite(l.b.x) &&
           std::isfinite(l.b.y);
}

void DrawLines(CMangaViewPainter& painter, CImage32& target, const std::vector<TGuideLine>& lines) {
    for (const TGuideLine& l : lines) {
        if (!IsFinite(l)) continue;
        if (l.cropMark)
            painter.DrawRotatedLine(target, l.a, l.b, kCropMarkColour, 255, true);
        else
            painter.DrawRotatedLine(target, l.a, l.b, kComicFrameColour, kComicFrameOpacity, false);
    }
}

}  // namespace

TComicGuideSizes ComicGuideSizes(const CMangaComicGuide& guide, const TComicGuideFrame& frame) {
    // A resolution of 0 (or below) makes every physical length 0.
    const int dpi = std::max(0, frame.dpi);
    TComicGuideSizes s;
    s.bleed = CmToPixels(guide.bleed, dpi);
    s.spine = CmToPixels(guide.spineWidth, dpi);
    s.outerWidth = guide.OuterWidthPx(dpi);
    s.outerHeight = guide.OuterHeightPx(dpi);
    s.innerWidth = guide.InnerWidthPx(dpi);
    s.innerHeight = guide.InnerHeightPx(dpi);
    // The zoom goes in before the conversion, so the result is already in screen pixels, while the
    // bleed, spine and page sizes above still have to be multiplied by it.
    s.cross = CmToPixels(frame.zoom * 0.5, dpi);
    const double z = frame.zoom;
    // Two centimetres at the current zoom, but at most a tenth of the mean document side, so small
    // pages don't get oversized marks. At 300 dpi, zoom 0.5 and 1000 x 1400 pixels the first is
    // about 118 and the second 1200 * 0.5 / 10 = 60, so 60 is used.
    s.markLength = std::min(CmToPixels(2.0, dpi) * z,
                            (double(frame.documentWidth) + frame.documentHeight) * z * 0.5 / 10);
    return s;
}

void AddGuideRect(std::vector<TGuideLine>& lines, const TPoint2& c, double w, double h,
                  double zoom) {
    // Only the size is scaled, as the centre is already a screen position: w = 200 at zoom 0.5
    // reaches 50 pixels to each side.
    const double hx = w * zoom / 2;
    const double hy = h * zoom / 2;
    AddLine(lines, c.x - hx, c.y - hy, c.x + hx, c.y - hy, false);
    AddLine(lines, c.x - hx, c.y + hy, c.x + hx, c.y + hy, false);
    AddLine(lines, c.x - hx, c.y - hy, c.x - hx, c.y + hy, false);
    AddLine(lines, c.x + hx, c.y - hy, c.x + hx, c.y + hy, false);
}

std::vector<TGuideLine> LayoutComicFrames(const CMangaComicGuide& guide,
                                          const TComicGuideFrame& frame) {
    std::vector<TGuideLine> lines;
    const TComicGuideSizes s = ComicGuideSizes(guide, frame);
    const double z = frame.zoom;
    const TPoint2 m = frame.centre;
    const double bleed2 = 2 * s.bleed;
    // A single page has bleed on all four sides, hence twice the bleed in both directions around
    // the same centre.
    if (!guide.spread) {
        AddGuideRect(lines, m, s.outerWidth + bleed2, s.outerHeight + bleed2, z);
        AddPageFrames(lines, s, m, z);
        return lines;
    }
    // Without a spine the two pages meet at the document centre, and neither the spine frame nor
    // its cross is drawn.
    if (s.spine > 0) {
        AddGuideRect(lines, m, s.spine, s.outerHeight, z);
        AddCross(lines, m, s.cross);
    }
    // Centres of the left and right page, each half a spine plus half a page from the middle. With
    // a page of 1000, a spine of 100 and zoom 0.5 the offset is 275; the left page reaches 250
    // from its centre and so ends 25 before the middle, just where the spine frame begins.
    const double lx = m.x - (s.spine + s.outerWidth) * z / 2;
    const double rx = lx + (s.spine + s.outerWidth) * z;
    // One bleed on the page's outer side, two over its height.
    AddGuideRect(lines, TPoint2(lx - s.bleed * z / 2, m.y), s.outerWidth + s.bleed,
                 s.outerHeight + bleed2, z);
    AddPageFrames(lines, s, TPoint2(lx, m.y), z);
    // Mirror of the left page: moving the centre outwards by half a bleed keeps the inner edge on
    // the finished edge, so the bleed never runs into the spine.
    AddGuideRect(lines, TPoint2(rx + s.bleed * z / 2, m.y), s.outerWidth + s.bleed,
                 s.outerHeight + bleed2, z);
    AddPageFrames(lines, s, TPoint2(rx, m.y), z);
    return lines;
}

std::vector<TGuideLine> LayoutCropMarks(const CMangaComicGuide& guide,
                                        const TComicGuideFrame& frame) {
    std::vector<TGuideLine> lines;
    const TComicGuideSizes s = ComicGuideSizes(guide, frame);
    const double z = frame.zoom;
    const TPoint2 m = frame.centre;
    const double len = s.markLength;
    // The mark length comes zoomed from ComicGuideSizes but the bleed does not, so only the bleed
    // is multiplied here.
    const double b = s.bleed * z;
    // Half of one page with bleed on both sides; for a spread these are still the measures of a
    // single page, applied around each page's own centre.
    const double hx = (s.outerWidth + 2 * s.bleed) * z / 2;
    const double hy = (s.outerHeight + 2 * s.bleed) * z / 2;
    if (!guide.spread) {
        AddCornerMark(lines, m.x - hx, m.y - hy, -1, -1, len, b);
        AddCornerMark(lines, m.x + hx, m.y - hy, +1, -1, len, b);
        AddCornerMark(lines, m.x - hx, m.y + hy, -1, +1, len, b);
        AddCornerMark(lines, m.x + hx, m.y + hy, +1, +1, len, b);
        AddLine(lines, m.x, m.y - hy, m.x, m.y - hy - len, true);
        AddLine(lines, m.x, m.y + hy, m.x, m.y + hy + len, true);
        AddLine(lines, m.x - hx, m.y, m.x - hx - len, m.y, true);
        AddLine(lines, m.x + hx, m.y, m.x + hx + len, m.y, true);
        return lines;
    }
    // A spread gets marks above and below its middle, and with a spine also at both spine edges;
    // at a spine of 0 those would fall on the middle ones.
    AddTopBottomMarks(lines, m.x, m.y, hy, len);
    if (s.spine > 0) {
        AddTopBottomMarks(lines, m.x + s.spine * z / 2, m.y, hy, len);
        AddTopBottomMarks(lines, m.x - s.spine * z / 2, m.y, hy, len);
    }
    const double lx = m.x - (s.spine + s.outerWidth) * z / 2;
    const double rx = lx + (s.spine + s.outerWidth) * z;
    // Corner marks and the side mark go only on the outer edge of each page, lx - hx here and rx +
    // hx below; the sides facing the spine have just the top and bottom marks.
    AddCornerMark(lines, lx - hx, m.y - hy, -1, -1, len, b);
    AddCornerMark(lines, lx - hx, m.y + hy, -1, +1, len, b);
    AddTopBottomMarks(lines, lx, m.y, hy, len);
    AddLine(lines, lx - hx, m.y, lx - hx - len, m.y, true);
    AddCornerMark(lines, rx + hx, m.y - hy, +1, -1, len, b);
    AddCornerMark(lines, rx + hx, m.y + hy, +1, +1, len, b);
    AddTopBottomMarks(lines, rx, m.y, hy, len);
    AddLine(lines, rx + hx, m.y, rx + hx + len, m.y, true);
    return lines;
}

TComicGuideFrame ComicGuideFrameOf(const CMangaViewPainter& painter) {
    TComicGuideFrame frame;
    const CMangaView* view = painter.GetOwner();
    // With any of these absent the default frame is returned, with a resolution and document size
    // of 0. The drawing functions test only the view and the engine, so the parameters are covered
    // here.
    if (!view || !view->GetEngine() || !view->GetParam()) return frame;
    const CMangaEngine& doc = *view->GetEngine();
    frame.documentWidth = doc.GetWidth();
    frame.documentHeight = doc.GetHeight();
    frame.dpi = doc.GetDpi();
    frame.zoom = view->GetParam()->GetZoom();
    // Dividing by 2.0 keeps the half pixel of an odd size: a width of 1001 gives 500.5.
    view->DocumentToScreen(frame.documentWidth / 2.0, frame.documentHeight / 2.0, frame.centre.x,
                           frame.centre.y);
    return frame;
}

void DrawComicGuide(CMangaViewPainter& painter, CImage32& target) {
    const CMangaView* view = painter.GetOwner();
    if (!view || !view->GetEngine()) return;
    const TComicGuideFrame frame = ComicGuideFrameOf(painter);
    DrawLines(painter, target, LayoutComicFrames(view->GetEngine()->comicGuide, frame));
    // Drawn last so the marks lie over the frames; the call works out the frame again from the
    // same view.
    DrawCropMarks(painter, target);
}

void DrawCropMarks(CMangaViewPainter& painter, CImage32& target) {
    const CMangaView* view = painter.GetOwner();
    if (!view || !view->GetEngine()) return;
    DrawLines(painter, target,
              LayoutCropMarks(view->GetEngine()->comicGuide, ComicGuideFrameOf(painter)));
}

}  // namespace neet
