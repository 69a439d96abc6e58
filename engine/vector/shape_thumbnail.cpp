// Shape thumbnails and the 1-bit to 8-bit resampling they and 1-bit layer thumbnails use.
#include <algorithm>
#include <cmath>

#include "base/system/progress.h"
#include "base/system/ui_scale.h"
#include "engine/vector/comic_page.h"
#include "engine/vector/shape_object.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/scale.h"

namespace neet {

// Sizes, clears and draws shape thumbnails, and turns one-bit tiles into 8-bit grey.
// PrepareThumbnail only sets up blank images; RenderThumbnailInto fills the images it is handed,
// scaling a stored picture or drawing the geometry afresh. One-bit pictures go through
// ResampleTile1To8, which in mode 3 asks this sampler for the set share, 0 to 255, of a source
// box. The box comes in 16.16 fixed point; its far side is held to the source but its near side is
// not, so callers pass no negative start.
int SampleTile1Box(const CImageTile<CImage1, 128>& src, int64_t x0, int64_t x1, int64_t y0,
                   int64_t y1) {
    if (src.width <= 0 || src.height <= 0) return 0;
    const int64_t c0 = x0 >> 16, c1 = std::min<int64_t>(x1 >> 16, src.width - 1);
    const int64_t r0 = y0 >> 16, r1 = std::min<int64_t>(y1 >> 16, src.height - 1);
    if (r1 < r0 || c1 < c0) return 0;
    // Takes off the part of an edge pixel outside the box, in 255ths. From 1.5 to 3.5, pixel 1
    // gets 255 - 128 = 127, pixel 2 gets 255 and pixel 3 gets 128; a box inside one pixel gets
    // both cuts.
    auto weight = [](int64_t i, int64_t first, int64_t last, int64_t a, int64_t b) {
        int64_t w = i == first ? 255 - ((a >> 8) & 255) : 255;
        if (i == last) w += ((b >> 8) & 255) - 255;
        return w;
    };
    // 64-bit sums: a box over tens of thousands of source pixels overflows 32 bits.
    int64_t total = 0, set = 0;
    for (int64_t r = r0; r <= r1; ++r) {
        const int64_t wr = weight(r, r0, r1, y0, y1);
        const bool edgeRow = r == r0 || r == r1;
        for (int64_t c = c0; c <= c1; ++c) {
            int64_t w = 255;
            if (edgeRow || c == c0 || c == c1)
                w = std::max<int64_t>(255, weight(c, c0, c1, x0, x1) * wr);
            total += w;
            if (src.GetPixel(int(c), int(r))) set += w;
        }
    }
    if (set == 0 || total == 0) return 0;
    return int(255 * set / total);
}

// The rectangle only limits which destination pixels are written. The scale comes from the full
// sizes of both images, so filling dst in several pieces gives the same pixels as one call.
bool ResampleTile1To8(CImage8& dst, const CImageTile<CImage1, 128>& src, int x, int y, int w, int h,
                      int mode, TProgressFunc progress) {
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    h = std::min(h, dst.height - y);
    w = std::min(w, dst.width - x);
    if (w <= 0 || h <= 0) return false;
    // An empty source has no ratio to its destination.
    if (src.width <= 0 || src.height <= 0) {
        FillRect(dst, x, y, w, h, 0);
        return false;
    }
    const int sw = src.width, sh = src.height, dw = dst.width, dh = dst.height;
    double stepX, stepY;
    // Whole-number enlargement needs no averaging, so even mode 3 becomes point sampling: from 20
    // to 40 pixels, source pixel 1 fills destination pixels 2 and 3.
    if (dw % sw == 0 && dh % sh == 0) mode = 0;
    if (mode == 0 || mode == 3) {
        stepX = double(sw) / dw;
        stepY = double(sh) / dh;
    } else {
        // A destination one pixel across would divide by zero here, so its step is zero.
        stepX = dw < 2 ? 0.0 : double(sw - 1) / (dw - 1);
        stepY = dh < 2 ? 0.0 : double(sh - 1) / (dh - 1);
    }
    // Truncated steps cannot add up to more than the source size in modes 0 and 3, which keeps
    // their samples from running past its end.
    const int64_t sx16 = int64_t(stepX * 65536.0);
    const int64_t sy16 = int64_t(stepY * 65536.0);
    for (int j = y; j < y + h; ++j) {
        uint8_t* row = dst.PixelPtr(0, j);
        for (int i = x; i < x + w; ++i) {
            if (mode == 3) {
                row[i] = uint8_t(
                    SampleTile1Box(src, i * sx16, i * sx16 + sx16, j * sy16, j * sy16 + sy16));
            } else {
                // Half a step moves the sample to the middle of the destination pixel: with a step
                // of 2.5, pixel 1 reads source column 3 (3.75 cut down) instead of 2.
                const int64_t px = (sx16 / 2 + i * sx16) >> 16;
                const int64_t py = (sy16 / 2 + j * sy16) >> 16;
                row[i] = src.GetPixel(int(px), int(py)) ? 255 : 0;
            }
        }
        ReportProgress(progress, j - y + 1, h);
    }
    return true;
}

// Run again whenever the picture or its size changes, as this drops the old thumbnail and leaves a
// blank one in the new proportions.
void CShapeObject::PrepareThumbnail() {
    const int a = ScaleUI(40);
    TRect size;
    const int kind = style.kind;
    if (kind == kShapeBitmap || kind == kShapeText) {
        int w = 0, h = 0;
        if (depth == 32) w = image32.width, h = image32.height;
        if (depth == 8) w = image8.width, h = image8.height;
        if (depth == 1) w = image1.width, h = image1.height;
        size = FitAspectSize(a, a, std::max(1, w), std::max(1, h));
    } else if (kind == kShapeComic) {
        // With a at 45, an open page gets 45 by 31 and a closed one 31 by 45.
        size = style.open ? TRect(a, int(0.7 * a)) : TRect(int(0.7 * a), a);
    } else {
        const TRect b = GetBounds();
        size = FitAspectSize(a, a, b.w, b.h);
    }
    thumb32.Resize(std::max(1, size.w), std::max(1, size.h));
    thumb8.Resize(std::max(1, size.w), std::max(1, size.h));
    FillRect(thumb32, 0, 0, thumb32.width, thumb32.height, 0xffffffffu);
    FillRect(thumb8, 0, 0, thumb8.width, thumb8.height, 0);
}

// For bitmaps and text, depth decides which output is written: i32 for 32 bits, i8 for 8 or 1.
// With no picture, neither is touched.
void CShapeObject::RenderThumbnailInto(CImage32& i32, CImage8& i8) const {
    const int kind = style.kind;
    if (kind == kShapeBitmap || kind == kShapeText) {
        if (depth == 32) ScaleTileToImage32(i32, image32, 0, 0, i32.width, i32.height, 3);
        if (depth == 8) ScaleTileToImage8(i8, image8, 0, 0, i8.width, i8.height, 3);
        if (depth == 1) ResampleTile1To8(i8, image1, 0, 0, i8.width, i8.height, 3);
        return;
    }
    if (kind == kShapeComic) {
        DrawComicThumbnail(i32, style.open);
        return;
    }
    if (kind == kShapeScene) {
        if (depth != 32 || i32.width < 1 || i32.height < 1) return;
        const int w = std::min(box.w, kScenePictureMaxSide);
        const int h = std::min(box.h, kScenePictureMaxSide);
        const TRect& part = scenePicture;
        if (part == TRect(0, 0, w, h)) {
            ScaleTileToImage32(i32, image32, 0, 0, i32.width, i32.height, 3);
            return;
        }
        // A picture of part of the frame fills its share of the thumbnail; the rest is the
        // frame's white.
        FillRect(i32, 0, 0, i32.width, i32.height, 0xffffffffu);
        // The start rounds down and the end up, so the share has no thin gap at its edges. For a
        // 640-pixel frame in a 40-pixel thumbnail, a part from 100 to 300 covers 6.25 to 18.75 and
        // is drawn from 6 to 19.
        const double sx = double(i32.width) / w, sy = double(i32.height) / h;
        const int x0 = int(std::floor(part.x * sx)), y0 = int(std::floor(part.y * sy));
        const int x1 = std::min(i32.width, int(std::ceil((part.x + part.w) * sx)));
        const int y1 = std::min(i32.height, int(std::ceil((part.y + part.h) * sy)));
        CImage32 share;
        if (x1 <= x0 || y1 <= y0 || !share.Resize(x1 - x0, y1 - y0)) return;
        if (!ScaleTileToImage32(share, image32, 0, 0, share.width, share.height, 3)) return;
        TPaintContext32 ctx;
        InitPaintContext32(ctx, kOpReplace);
        Blt(i32, ctx, x0, y0, share, 0, 0, share.width, share.height);
        return;
    }
    if (i32.width <= 0 || i32.height <= 0) return;
    TRect b = GetBounds();
    // Growing the bounds before the scale is worked out leaves a margin around the shape; integer
    // division adds none to a side under 8.
    b.Inflate(b.w / 8, b.h / 8);
    FillRect(i32, 0, 0, i32.width, i32.height, 0);
    TShapeDrawParam p;
    p.sx = double(i32.width) / b.w;
    p.sy = double(i32.height) / b.h;
    // The offsets are in thumbnail pixels, hence the scale in them: bounds from 100 to 350 in 50
    // pixels give a scale of 0.2 and an offset of -20, so 100 lands on 0 and 350 on 50.
    p.tx = -b.x * p.sx;
    p.ty = -b.y * p.sy;
    p.aaMode = 1;
    p.hideGuides = true;
    TShapeGeometry geom;
    BuildGeometry(geom, p);
    // The shape is composited into a tiled image of the thumbnail's own size, so the last step
    // copies it across without resizing.
    CImageTile<CImage32, 128> tile(i32.width, i32.height);
    Composite(tile, p, geom, 0, -1);
    ScaleTileToImage32(i32, tile, 0, 0, i32.width, i32.height, 0);
}

}  // namespace neet
