// Text layout: lines measured and placed in a block, drawn through Qt, then coloured, outlined,
// turned and rotated.
#include "engine/text/text_render.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/text/text_data.h"
#include "image/plain/blit8_context.h"
#include "image/plain/draw_transformed.h"
#include "image/plain/image.h"
#include "image/plain/image_ops.h"
#include "image/plain/image_turn.h"
#include "image/qt/text_line.h"
#include "image/qt/text_renderer.h"
#include "image/spans/paint_init.h"
#include "image/tiles/mask_grow.h"

namespace neet {

namespace {

// widths[i] belongs to lines[i]: LayOut pushes to both in each pass, and LineX looks the width up
// by line index. A negative lineSpacing pulls the lines together.
struct TTextBlock {
    std::vector<std::unique_ptr<CTextLine>> lines;
    std::vector<int> widths;
    int lineSpacing = 0;
    int width = 0;   // W, before edges
    int height = 0;  // H, before edges
};

// Takes 64-bit sides so that the product of two int sizes cannot overflow before it is compared.
// Testing the sides first also keeps two negative ones from passing as a positive area.
bool FitsBlockArea(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w * h <= kMaxTextBlockPixels;
}

// Shapes and measures every line and sizes the block; extraRows are the rows added below (3 for
// the colour image, none for the 1-bit one).
void LayOut(const CTextData& text, const CTextRenderer& renderer, int lineSpacing, int extraRows,
            TTextBlock& block) {
    block.lineSpacing = lineSpacing;
    const int64_t L = lineSpacing;
    int64_t top = 0, bottom = 0, right = 0;
    int64_t y = 0;
    bool any = false;
    block.lines.reserve(text.lines.size());
    block.widths.reserve(text.lines.size());
    for (const std::wstring& s : text.lines) {
        auto line = std::make_unique<CTextLine>(renderer, s);
        const TRect r = line->Measure(0, 0);
        block.widths.push_back(r.w);
        const int64_t h = int64_t(r.h) + L;
        // With a spacing below minus the line height, h is negative and y runs upwards, so both y0
        // and y1 are tried for the top and for the bottom.
        const int64_t y0 = y, y1 = y + h;
        top = any ? std::min({top, y0, y1}) : std::min(y0, y1);
        bottom = any ? std::max({bottom, y0, y1}) : std::max(y0, y1);
        right = any ? std::max(right, int64_t(r.Right())) : int64_t(r.Right());
        any = true;
        y += h;
        block.lines.push_back(std::move(line));
    }
    int64_t W = right;
    // Slanted glyphs lean past their measured box, so italic text gets half the font size more; a
    // size of -40 or 40 adds 20 columns.
    if (text.italic) W += std::abs(renderer.GetSize()) / 2;
    int64_t H = bottom - top;
    if (L < 0) H += -L * int64_t(text.lines.size());
    H += extraRows;
    block.width = int(std::clamp<int64_t>(W, 0, kMaxTextBlockSide));
    block.height = int(std::clamp<int64_t>(H, 0, kMaxTextBlockSide));
}

int LineX(const TTextBlock& block, int align, size_t i) {
    const int w = block.widths[i];
    if (align == kTextAlignCenter) return block.width / 2 - w / 2;
    if (align == kTextAlignEnd) return block.width - w;
    return 0;
}

// Every line drawn at its place on the painter; lines wholly outside the surface are skipped.
void DrawLines(const TTextBlock& block, int align, int margin, int surfaceHeight,
               QPainter& painter) {
    int64_t y = margin;
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const CTextLine& line = *block.lines[i];
        const int h = line.Height();
        // A skipped line still advances y and the loop runs on, since a negative step can bring
        // later lines back into view. The test also holds y between -h and surfaceHeight, so the
        // cast to int in the call loses nothing.
        if (y + h > 0 && y < surfaceHeight)
            line.Draw(painter, margin + LineX(block, align, i), int(y));
        y += int64_t(h) + block.lineSpacing;
    }
}

void MakeEmpty(CImage32& output) {
    if (output.Resize(1, 1)) Fill(output, 0u);
}

// Draws the block in black on transparent into the image's own pixels, inset by margin: each
// pixel's alpha is then the glyph coverage and its colour 0 (premultiplied black).
bool DrawBlackInto(const TTextBlock& block, int align, bool antialias, int margin,
                   CImage32& image) {
    const int w = image.Width(), h = image.Height();
    if (!image.HasPixels() || image.BytesPerRow() != w * 4) return false;
    // QImage borrows the image's memory without copying it: what the painter draws lands in image
    // directly, and image must not be resized while surface lives.
    QImage surface(image.Pixels(), w, h, image.BytesPerRow(), QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull()) return false;
    Fill(image, 0u);
    // Declared after surface so that it is destroyed first; a QPainter must end before the device
    // it paints on goes.
    QPainter painter(&surface);
    painter.setPen(QColor(0, 0, 0));
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    DrawLines(block, align, margin, h, painter);
    return true;
}

// The block's glyphs as 8-bit coverage on a surface of w x h with the lines inset by margin.
bool DrawCoverage(const TTextBlock& block, int align, bool antialias, int margin, int w, int h,
                  CImage8& coverage) {
    CImage32 surface;
    if (!surface.Resize(w, h) || surface.Width() != w || !coverage.Resize(w, h) ||
        coverage.Width() != w || !DrawBlackInto(block, align, antialias, margin, surface))
        return false;
    // The drawing is black, so all it leaves is in the top byte: a pixel of 0x80000000 becomes
    // coverage 128.
    for (int row = 0; row < h; ++row) {
        const uint32_t* src = surface.RowPtr(row);
        uint8_t* dst = coverage.RowPtr(row);
        for (int i = 0; i < w; ++i) dst[i] = uint8_t(src[i] >> 24);
    }
    return true;
}

void PaintCoverage(CImage32& output, const CImage8& coverage, uint32_t colour) {
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpNormal);
    ctx.colour = TPixel32::FromWord(colour);
    ctx.opacity = 255;
    PaintRows8(ctx, output, 0, 0, coverage, 0, 0, coverage.Width(), coverage.Height());
}

bool Rotate(CImage32& output, double angle, bool smooth) {
    const CImage32 copy(output);
    if (copy.Width() != output.Width()) return false;
    double rw = 0, rh = 0;
    TRect(0, 0, copy.Width(), copy.Height()).RotatedExtent(angle, rw, rh);
    // Rounding noise of the sine and cosine must not add a row or column at quarter turns.
    constexpr double kNoise = 1e-7;
    // A 100 x 50 image turned by a quarter may measure a hair over 50 across, because the computed
    // cosine of pi / 2 is about 6e-17 and not 0; ceil alone would make that 51 columns.
    const double cw = std::ceil(rw - kNoise), ch = std::ceil(rh - kNoise);
    // Written as a negated <= so that NaN is refused too, and done before the casts to int64_t,
    // which need a finite value in range.
    if (!(cw <= kMaxTextBlockSide * 2.0 && ch <= kMaxTextBlockSide * 2.0)) return false;
    if (!FitsBlockArea(int64_t(cw), int64_t(ch))) return false;
    if (!output.Resize(int(cw), int(ch)) || output.Width() != int(cw)) return false;
    Fill(output, 0u);
    DrawTransformed(output, copy, -angle, 1.0, smooth ? kTransformBilinear : kTransformNearest,
                    nullptr, 0, 0, output.Width(), output.Height(), copy.Width() * 0.5,
                    copy.Height() * 0.5, 0.0, 0.0);
    return true;
}

}  // namespace

bool TurnTextClockwise(CImage32& image) {
    CImage32 scratch;
    return Rotate270(image, scratch);
}

bool TurnTextClockwise(CImage1& image) {
    // Each result row gathers a source column, so the turn reads from a copy while image changes
    // shape. The copy is checked before image is touched.
    CImage1 copy(image.Width(), image.Height());
    const int w = image.Width(), h = image.Height();
    if (copy.Width() != w) return false;
    for (int y = 0; y < h; ++y) std::copy_n(image.RowPtr(y), (w + 7) / 8, copy.RowPtr(y));
    if (!image.Resize(h, w) || image.Width() != h) return false;
    for (int y = 0; y < w; ++y) {
        uint8_t* dst = image.RowPtr(y);
        std::fill_n(dst, (h + 7) / 8, uint8_t(0));
        const int bit = y & 7;
        const int byte = y >> 3;
        // Walks source column y from the bottom row up. Pixels lie lowest bit first: in a source
        // 10 wide and 4 high, pixel (9, 3) is bit 1 of byte 1 and lands at (0, 9). The row was
        // zeroed above because this loop can only set bits.
        for (int x = 0; x < h; ++x) {
            if ((copy.RowPtr(h - 1 - x)[byte] >> bit) & 1u) dst[x >> 3] |= uint8_t(1u << (x & 7));
        }
    }
    return true;
}

bool RenderTextToImage(const CTextData& text, CImage32& output, int32_t dpi) {
    CTextRenderer renderer;
    int32_t lineSpacing = 0;
    text.MakeRenderer(renderer, dpi, lineSpacing);
    renderer.SetColor(0xff000000u);
    TTextBlock block;
    LayOut(text, renderer, lineSpacing, 3, block);
    const int W = std::max(1, block.width);
    const int H = std::max(1, block.height);
    const int E1 = text.InnerEdge(), E2 = text.OuterEdge(), E = E1 + E2;
    // The edges need room on both sides: W = 100 with edges of 2 and 3 gives E = 5 and w = 110.
    const int w = W + 2 * E, h = H + 2 * E;
    // The glyphs go straight into the output: no surface of its own, no coverage copy.
    if (!FitsBlockArea(w, h) || !output.Resize(w, h) || output.Width() != w ||
        !DrawBlackInto(block, text.align, text.antialias, E, output)) {
        MakeEmpty(output);
        return false;
    }
    // Without edges even fully transparent pixels take the text colour, and the alpha byte of
    // text.color plays no part.
    if (E == 0) {
        // Coverage is already the alpha; the text colour goes under it.
        const uint32_t rgb = text.color & 0x00ffffffu;
        for (int y = 0; y < h; ++y) {
            uint32_t* row = output.RowPtr(y);
            for (int x = 0; x < w; ++x) row[x] = (row[x] & 0xff000000u) | rgb;
        }
    } else {
        CImage8 coverage;
        if (!coverage.Resize(w, h) || coverage.Width() != w) {
            MakeEmpty(output);
            return false;
        }
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = output.RowPtr(y);
            uint8_t* dst = coverage.RowPtr(y);
            for (int x = 0; x < w; ++x) dst[x] = uint8_t(src[x] >> 24);
        }
        Fill(output, 0u);
        // Layers go from back to front: the outer edge grown by E1 + E2, the inner one grown by
        // E1, then the glyphs. With E1 = 2 and E2 = 3 the outer shape reaches 5 pixels out, so a
        // ring 3 wide shows beyond the inner edge.
        if (E2 > 0) {
            CImage8 outer;
            CopyFrom(outer, coverage);
            if (outer.Width() != w || !GrowRoundImage8(outer, E1 + E2)) {
                MakeEmpty(output);
                return false;
            }
            PaintCoverage(output, outer, text.edgeColor2);
        }
        if (E1 > 0) {
            CImage8 inner;
            CopyFrom(inner, coverage);
            if (inner.Width() != w || !GrowRoundImage8(inner, E1)) {
                MakeEmpty(output);
                return false;
            }
            PaintCoverage(output, inner, text.edgeColor);
        }
        PaintCoverage(output, coverage, text.color);
    }
    // The turn follows the edges, so they turn with the glyphs, and precedes the free rotation,
    // which then works on the swapped sides.
    if (text.column && !TurnTextClockwise(output)) {
        MakeEmpty(output);
        return false;
    }
    // A non-finite angle counts as none.
    if (std::isfinite(text.rotRad) && text.rotRad != 0.0 &&
        !Rotate(output, text.rotRad, text.antialias)) {
        MakeEmpty(output);
        return false;
    }
    return true;
}

bool RenderTextToMask(const CTextData& text, CImage1& output, int32_t dpi) {
    CTextRenderer renderer;
    int32_t lineSpacing = 0;
    text.MakeRenderer(renderer, dpi, lineSpacing);
    renderer.SetColor(0xffffffffu);
    // One bit per pixel: glyph edges are either in or out.
    renderer.SetAntialias(false);
    TTextBlock block;
    LayOut(text, renderer, lineSpacing, 0, block);
    const int W = std::max(1, block.width);
    const int H = std::max(1, block.height);
    const auto refuse = [&output] {
        if (output.Resize(1, 1)) Fill(output, 0);
        return false;
    };
    CImage8 coverage;
    if (!FitsBlockArea(W, H) || !DrawCoverage(block, text.align, false, 0, W, H, coverage))
        return refuse();
    if (!output.Resize(W, H) || output.Width() != W) return refuse();
    for (int y = 0; y < H; ++y) {
        const uint8_t* src = coverage.RowPtr(y);
        uint8_t* dst = output.RowPtr(y);
        std::fill_n(dst, (W + 7) / 8, uint8_t(0));
        for (int x = 0; x < W; ++x) {
            // Without antialiasing the coverage is 0 or 255, so 128 just separates the two. The
            // bit order is that of the 1-bit turn: x = 10 sets bit 2 of byte 1.
            if (src[x] >= 128) dst[x >> 3] |= uint8_t(1u << (x & 7));
        }
    }
    if (text.column && !TurnTextClockwise(output)) return refuse();
    return true;
}

}  // namespace neet
