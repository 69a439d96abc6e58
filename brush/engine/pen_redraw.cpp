// Repainting a pen layer's strokes dab by dab, one tile at a time: the square each dab may touch,
// a dab's coverage added to the density tile under a tile rectangle, that coverage painted onto
// the 32-bit layer tile in the stroke's colour, and the layer tile cleared before a repaint. Pen
// strokes repaint with the live pen's own disc and blend, so a redraw gives the live pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "brush/engine/brush_engine.h"
#include "brush/engine/composite_internal.h"
#include "brush/engine/dab_stamp.h"
#include "brush/engine/painter_helpers.h"
#include "brush/model/brush_info.h"
#include "brush/model/brush_param.h"
#include "brush/raster/round_dab.h"
#include "image/raster/dab.h"
#include "image/raster/dab_tile.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

constexpr int kTile = 128;

// Floor division, so that a corner left of or above the image names no cell of the grid.
int CellOf(int v) {
    return v >= 0 ? v / kTile : -((-static_cast<int64_t>(v) + kTile - 1) / kTile);
}

bool IsFinite(const TDabContext& dab) {
    return std::isfinite(dab.x) && std::isfinite(dab.y) && std::isfinite(dab.radius);
}

bool InCoordRange(double v) {
    return std::fabs(v) < kMaxDabCoordinate;
}

}  // namespace

TRect CBrushEngine::GetDabRect(const TDabContext& dab, int set) const {
    if (!IsFinite(dab) || !InCoordRange(dab.x) || !InCoordRange(dab.y)) return TRect();
    const double r = std::clamp(dab.radius, 0.0, kMaxDabRadius);
    const int c = static_cast<int>(std::ceil(2.0 * r));
    TRect rect(static_cast<int>(std::trunc(dab.x)) - c / 2,
               static_cast<int>(std::trunc(dab.y)) - c / 2, c, c);
    rect.Inflate(2, 2);
    const CBrushInfo* brush = DabBrush(dab);
    if (brush && brush->IsUnified() && set >= 0 && set < 3 &&
        brush->GetParam(set).IsScatterActive()) {
        // Scattered tips land beside the dab at their own size: measure the stamp.
        TDabContext measured = dab;
        measured.set = set;
        TTipStamp stamp;
        if (brush->PrepareTipStamp(measured, *this, true, stamp, true, true) && stamp.width > 0 &&
            stamp.height > 0) {
            rect = stamp.Box();
            rect.Inflate(2, 2);
        }
    }
    return rect;
}

void CBrushEngine::BlendDabTile(const TDabContext& dab, const TRect& tile) {
    CImageTile16* density = targets.setDensity[0];
    if (!density || !IsFinite(dab)) return;
    const int col = CellOf(tile.x), row = CellOf(tile.y);
    if (!density->InGrid(col, row)) return;

    const CBrushInfo* brush = DabBrush(dab);
    const bool scatter = brush && brush->GetParam(0).IsScatterActive();
    const double radius = scatter ? dab.tipSize * 0.5 : dab.radius;
    double opacity = std::isfinite(dab.opacity) ? std::clamp(dab.opacity, 0.0, 1.0) : 0.0;
    int32_t opacity16 = static_cast<int32_t>(opacity * 65535.0);
    if (scatter) {
        const double keep = std::clamp(1.0 - dab.random[3], 0.0, 1.0);
        opacity16 = static_cast<int32_t>(opacity16 * (std::isfinite(keep) ? keep : 0.0));
    }

    TDabTileJob job;
    job.tileX = col * kTile;
    job.tileY = row * kTile;
    job.x = dab.x + originX;
    job.y = dab.y + originY;
    job.r = radius;
    // The job refuses what the renderers cannot draw (radius, coordinates); only the part of
    // the tile the disc's square meets is walked.
    if (!(radius > 0.0) || !(radius <= kMaxDabRadius) || !InCoordRange(job.x) ||
        !InCoordRange(job.y))
        return;
    const double left = std::floor(job.x - radius) - 1 - job.tileX;
    const double top = std::floor(job.y - radius) - 1 - job.tileY;
    const double right = std::ceil(job.x + radius) + 1 - job.tileX;
    const double bottom = std::ceil(job.y + radius) + 1 - job.tileY;
    job.x0 = static_cast<int>(std::clamp(left, 0.0, double(kTile)));
    job.y0 = static_cast<int>(std::clamp(top, 0.0, double(kTile)));
    job.w = static_cast<int>(std::clamp(right, 0.0, double(kTile))) - job.x0;
    job.h = static_cast<int>(std::clamp(bottom, 0.0, double(kTile))) - job.y0;
    if (job.w <= 0 || job.h <= 0) return;

    CImage16* image = density->GetTile(col, row);
    if (!image) return;

    TDabStyle16 style;
    style.colour = 65535;
    style.opacity = static_cast<uint16_t>(std::clamp(opacity16, 0, 65535));
    style.antiAlias = !dab.settings || dab.settings->antiAlias != 0;
    style.supersample = dab.quality;
    style.stepX = dab.xSteps;
    style.stepY = dab.ySteps;
    style.maxMode = true;
    style.falloffPower = 1.0;
    PaintDabTile16(style, *image, job);
}

void CBrushEngine::FlushDensityTile(uint32_t colour, const TRect& tile, int32_t op) {
    CImageTile16* density = targets.setDensity[0];
    if (!density) return;
    const int col = CellOf(tile.x), row = CellOf(tile.y);
    if (!density->IsTileAllocated(col, row)) return;
    density->TouchTileAt(col, row);
    const CImage16* coverage = density->PeekTileChecked(col, row);
    CImageTile32* layer = targets.layer32;
    CImage32* target = layer ? layer->GetTile(col, row) : nullptr;
    if (coverage && target) {
        TPaintContext32 ctx;
        InitPaintContext32(ctx, static_cast<PaintOp>(op));
        ctx.opacity = 255;
        ctx.colour = TPixel32::FromWord(colour);
        const TPaintContext32::SpanCoverage16 span = ctx.GetSpanFuncCoverage16();
        const int w = std::min(coverage->Width(), target->Width());
        const int h = std::min(coverage->Height(), target->Height());
        for (int y = 0; y < h; ++y) {
            ctx.x = col * kTile;
            ctx.y = row * kTile + y;
            span(ctx, reinterpret_cast<TPixel32*>(target->RowPtr(y)), coverage->RowPtr(y), w);
        }
    }
    // The coverage belongs to one stroke: the next one starts from nothing.
    density->ClearTile(col, row);
}

void CBrushEngine::TouchWorkTile(const TDabContext& dab, const TRect& tile) {
    FlushDensityTile(dab.settings ? dab.settings->foreground : 0xFF000000u, tile);
}

void CBrushEngine::PaintPenDabTile(const TDabContext& dab, const TRect& tile) {
    CImageTile8* density = targets.density8;
    const CBrushInfo* brush = DabBrush(dab);
    if (!density || !brush || !IsFinite(dab)) return;
    const int col = CellOf(tile.x), row = CellOf(tile.y);
    if (!density->InGrid(col, row)) return;
    // The record the live pen painter fills for a 32-bit layer.
    TRoundDab8 d;
    d.linearLight = false;
    d.antiAlias = StrokeAntiAlias(dab);
    d.softEdge = 0;
    d.supersample = dab.quality;
    d.stepX = dab.xSteps;
    d.stepY = dab.ySteps;
    d.copyWrite = true;
    d.falloff = false;
    d.falloffKind = 0;
    d.falloffPower = 1.0;
    d.colour = 255;
    d.opacity = static_cast<uint8_t>(ScaleOpacity<255>(dab.flow));
    d.dither = brush->options.dabFlag != 0;
    d.maxMode = true;
    TCircle c;
    c.x = dab.x + originX;
    c.y = dab.y + originY;
    c.r = dab.radius;
    DrawRoundDabCell8(d, *density, c, TDabMaskTexture(), col, row);
}

void CBrushEngine::FlushPenTile(const CBrushInfo& brush, const TStrokeSettings& settings,
                                bool eraser, const TRect& tile, const TRect* within) {
    CImageTile8* density = targets.density8;
    CImageTile32* layer = targets.layer32;
    if (!density) return;
    const int col = CellOf(tile.x), row = CellOf(tile.y);
    if (!density->InGrid(col, row)) return;
    if (layer && density->PeekTileChecked(col, row)) {
        const PaintOp op = eraser ? kOpErase : PaintModeToOp(brush.blend, protectAlpha != 0);
        TPaintContext32 ctx =
            MakeContext32(op, StrokeColour32(brush, settings), settings.GetOpacity8());
        TRect area(col * kTile, row * kTile, kTile, kTile);
        // Outside the dabs the coverage is zero: most blends leave those pixels as they are.
        if (within && PaintOpNeedsCoverage(op)) {
            TRect part = *within;
            part.Offset(originX, originY);
            area = TRect::Intersect(area, part);
        }
        if (area.w > 0 && area.h > 0)
            BlendTilesAligned(ctx, *layer, -originX, -originY, *density, area);
    }
    // The coverage belongs to one stroke: the next one starts from nothing.
    density->ClearTile(col, row);
}

void CBrushEngine::ClearTileAt(int x, int y) {
    CImageTile32* layer = targets.layer32;
    if (!layer) return;
    const int col = CellOf(x), row = CellOf(y);
    if (layer->InGrid(col, row)) layer->ClearTile(col, row);
}

}  // namespace neet
