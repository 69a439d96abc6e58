// A text object's rendering: the text drawn into the object's image of one or 32 bits.
#include <cmath>

#include "engine/text/text_render.h"
#include "engine/vector/shape_object.h"
#include "image/plain/image.h"
#include "image/tiles/flip_turn.h"

namespace neet {

// Draws the text as a one-bit mask when it needs no antialiasing, inner edge or rotation, and as a
// 32-bit picture otherwise; depth records which image holds the result, and the thumbnail is then
// sized from that image. A failed rendering returns before depth or the box changes.
bool CShapeObject::RenderText() {
    if (style.kind != kShapeText) return false;
    const int x = box.x, y = box.y;
    const int dpi = DocumentDpi();
    const bool rotated = std::isfinite(text.rotRad) && text.rotRad != 0.0;
    if (!style.aa && text.InnerEdge() == 0 && !rotated) {
        CImage1 mask;
        if (!RenderTextToMask(text, mask, dpi)) return false;
        if (!image1.Resize(mask.Width(), mask.Height())) return false;
        PasteImage1(image1, 0, 0, mask);
        depth = 1;
        box = TRect(0, 0, mask.Width(), mask.Height());
    } else {
        text.color = style.colour;
        text.antialias = style.aa;
        CImage32 rendered;
        if (!RenderTextToImage(text, rendered, dpi)) return false;
        if (!image32.SetFromImage(rendered)) return false;
        depth = 32;
        box = TRect(0, 0, rendered.Width(), rendered.Height());
    }
    RebuildImages();
    // Both branches set the box to the rendered size at the origin, so the corner saved on entry
    // goes back here.
    box.x = x;
    box.y = y;
    PrepareThumbnail();
    Refresh();
    return true;
}

}  // namespace neet
