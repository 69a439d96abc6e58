// The comic manuscript guide over a canvas view: the bleed, finished and inner frames of a page or
// a two-page spread with its spine, the centre crosses and the printer's crop marks, laid out in
// unturned screen pixels around the document centre and turned with the view when drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/point.h"

namespace neet {

class CImage32;
class CMangaViewPainter;
struct CMangaComicGuide;

constexpr uint32_t kComicFrameColour = 0xff4de2e2u;
constexpr int kComicFrameOpacity = 196;
constexpr uint32_t kCropMarkColour = 0xff000000u;

// One line of the guide: frames and crosses thin in the frame colour, crop marks thick in black.
struct TGuideLine {
    TPoint2 a;
    TPoint2 b;
    bool cropMark = false;
};

// Where and how large the guide is drawn.
struct TComicGuideFrame {
    int documentWidth = 0;
    int documentHeight = 0;
    int dpi = 0;        // the document's own resolution (not the guide record's)
    double zoom = 1.0;  // screen pixels per document pixel
    TPoint2 centre;     // screen position of the document centre
};

// The lengths the layout works with, in document pixels unless noted.
struct TComicGuideSizes {
    double bleed = 0;       // one bleed width
    double spine = 0;       // spine width
    double outerWidth = 0;  // finished page
    double outerHeight = 0;
    double innerWidth = 0;
    double innerHeight = 0;
    double cross = 0;       // half a centre cross, screen pixels
    double markLength = 0;  // crop mark length, screen pixels
};
TComicGuideSizes ComicGuideSizes(const CMangaComicGuide& guide, const TComicGuideFrame& frame);

// The rectangle of w x h document pixels around the centre (screen pixels): top, bottom, left and
// right edge.
void AddGuideRect(std::vector<TGuideLine>& lines, const TPoint2& centre, double w, double h,
                  double zoom);
// Frames and centre crosses of a single page or a spread, in drawing order.
std::vector<TGuideLine> LayoutComicFrames(const CMangaComicGuide& guide,
                                          const TComicGuideFrame& frame);
// The crop marks: corner marks (two lines each way, at the bleed edge and at the finished edge)
// and centre marks, in drawing order.
std::vector<TGuideLine> LayoutCropMarks(const CMangaComicGuide& guide,
                                        const TComicGuideFrame& frame);

// The layout for the painter's owner view and its document.
TComicGuideFrame ComicGuideFrameOf(const CMangaViewPainter& painter);
// Frames, crosses, then crop marks of the document's guide into the target (the view's overlay
// image), each line turned with the view and skipped outside the painter's clip rectangle. Lines
// whose ends are not finite are left out.
void DrawComicGuide(CMangaViewPainter& painter, CImage32& target);
void DrawCropMarks(CMangaViewPainter& painter, CImage32& target);

}  // namespace neet
