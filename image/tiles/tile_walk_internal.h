// The tile walk behind the tiled-onto-tiled compositors: the clipped rectangle is taken one
// destination tile at a time and blended in that tile's own rows, the source handed over from its
// tiles where it can be, so no row makes the round trip through the row buffers. Pixels,
// allocated tiles, change counters, dirty rectangle, final span position and result are those of
// the row walk of masked_rows_internal.h over the same arguments. Only image/tiles/ includes this.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "image/plain/blit.h"
#include "image/tiles/masked_rows_internal.h"

namespace neet {
namespace masked_rows {

// A fill value as the row element it expands to (bits: a whole byte of the bit).
template <class Image>
inline typename TRowKind<Image>::Elem RowElemOf(typename CImageTile<Image, 128>::Pixel fill) {
    using Elem = typename TRowKind<Image>::Elem;
    if constexpr (TRowKind<Image>::kBits)
        return (fill & 1) ? Elem(0xFF) : Elem(0);
    else if constexpr (std::is_class_v<Elem>)
        return Elem::FromWord(fill);
    else
        return Elem(fill);
}

template <class Image>
struct TTileRows {
    using Tiles = CImageTile<Image, 128>;
    using Elem = typename TRowKind<Image>::Elem;
    static constexpr int kElems = Tiles::kTileRowElems;

    static Elem* Row(Image* tile, int ty) {
        return reinterpret_cast<Elem*>(tile->pixels) + ty * kElems;
    }
    static const Elem* Row(const Image* tile, int ty) {
        return reinterpret_cast<const Elem*>(tile->pixels) + ty * kElems;
    }
    static bool AllZero(const Elem* row) {
        // Byte-wise, so pixel classes compare as their words do.
        const auto* bytes = reinterpret_cast<const unsigned char*>(row);
        unsigned char acc = 0;
        for (size_t i = 0; i < sizeof(Elem) * kElems; ++i) acc |= bytes[i];
        return acc == 0;
    }
};

// One walk: the fixed state of a composite and the step that blends one destination tile.
template <class DstImage, class SrcImage, class Ctx>
class CTileWalk {
public:
    using DstRows = TTileRows<DstImage>;
    using SrcRows = TTileRows<SrcImage>;
    using DElem = typename DstRows::Elem;
    using SElem = typename SrcRows::Elem;
    using SrcPixel = typename CImageTile<SrcImage, 128>::Pixel;
    static constexpr int N = 128;
    // Element sources without masks are handed over from their tiles part by part; bit sources
    // and masked ones are gathered first, the masks applied to the gathered row.
    static constexpr bool kBitSource = TRowKind<SrcImage>::kBits;

    CTileWalk(Ctx& ctx, CImageTile<DstImage, 128>& dst, const CImageTile<SrcImage, 128>& src,
              const BltRect& b, const TCompositeMaskList* masks)
        : ctx_(ctx),
          dst_(dst),
          src_(src),
          span_(ctx),
          b_(b),
          masks_(masks && !masks->empty() ? masks : nullptr),
          skipEmpty_(MaySkipEmptySourceRows(ctx, src)),
          sdx_(b.srcX - b.dstX),
          sdy_(b.srcY - b.dstY) {}

    // Calls visit(col, row, x0, w, y0, y1) for every destination cell (columns x0 .. x0 + w - 1,
    // rows y0 .. y1 - 1) of the tile rows holding a row the row walk writes, and grows the dirty
    // rectangle over those rows. Returns the last destination row written, or -1.
    template <class Visit>
    int ForEachCell(Visit visit) {
        const int xEnd = b_.dstX + b_.width, yEnd = b_.dstY + b_.height;
        int last = -1;
        for (int y0 = b_.dstY; y0 < yEnd;) {
            const int row = y0 / N;
            const int y1 = std::min(yEnd, (row + 1) * N);
            if (MarkLive(y0, y1)) {
                for (int x0 = b_.dstX; x0 < xEnd;) {
                    const int col = x0 / N;
                    const int x1 = std::min(xEnd, (col + 1) * N);
                    visit(col, row, x0, x1 - x0, y0, y1);
                    x0 = x1;
                }
                for (int y = y0; y < y1; ++y) {
                    if (!live_[y - y0]) continue;
                    GrowDirty(ctx_, b_.dstX, y, b_.width);
                    last = y;
                }
            }
            y0 = y1;
        }
        return last;
    }

    // The whole rectangle, cell by cell.
    int Run() {
        return ForEachCell([this](int col, int row, int x0, int w, int y0, int y1) {
            BlendCell(col, row, x0, w, y0, y1);
        });
    }

    // One cell ForEachCell gave, on its own (a job on its own copy of the context); the dirty
    // rectangle is left alone.
    void RunCell(int col, int row, int x0, int w, int y0, int y1) {
        MarkLive(y0, y1);
        BlendCell(col, row, x0, w, y0, y1);
    }

private:
    Ctx& ctx_;
    CImageTile<DstImage, 128>& dst_;
    const CImageTile<SrcImage, 128>& src_;
    const TRowSpan<DstImage, SrcImage, Ctx> span_;
    const BltRect b_;
    const TCompositeMaskList* masks_;
    const bool skipEmpty_;
    const int sdx_, sdy_;  // source position less destination position
    bool live_[N] = {};
    // Whole tile rows of the source at one fill value, refilled only when the value changes.
    SElem fillRow_[SrcRows::kElems];
    SrcPixel fillValue_ = 0;
    bool fillMade_ = false;
    // Two source tile rows, for gathered rows; aligned for the mask rules' pixel words.
    alignas(8) SElem gathered_[2 * SrcRows::kElems];

    // Whether the row walk writes the row: every row, or those whose source span has content
    // (the answer depends only on the source's tile row, so it is asked once per tile row).
    int liveSrcRow_ = -1;
    bool liveAnswer_ = false;
    // Marks which rows of y0 .. y1 - 1 (one tile row) are written; false when none is.
    bool MarkLive(int y0, int y1) {
        bool any = false;
        for (int y = y0; y < y1; ++y) any |= (live_[y - y0] = RowLive(y + sdy_));
        return any;
    }
    bool RowLive(int sy) {
        if (!skipEmpty_) return true;
        if (sy / N != liveSrcRow_) {
            liveSrcRow_ = sy / N;
            liveAnswer_ = src_.SpanHasContent(b_.srcX, sy, b_.width);
        }
        return liveAnswer_;
    }

    const SElem* FillRow(SrcPixel fill) {
        if (!fillMade_ || fill != fillValue_) {
            std::fill_n(fillRow_, SrcRows::kElems, RowElemOf<SrcImage>(fill));
            fillValue_ = fill;
            fillMade_ = true;
        }
        return fillRow_;
    }

    // The source tile row holding (sx, sy): the tile's own, or its fill; null for a part the
    // walk may pass over.
    const SElem* SourceRow(int sx, int sy, bool mayPass) {
        const int index = sx / N + (sy / N) * src_.columns;
        if (const SrcImage* tile = src_.tiles[index]) return SrcRows::Row(tile, sy & (N - 1));
        const SrcPixel fill = src_.fills[index];
        if (mayPass && fill == src_.defaultFill) return nullptr;
        return FillRow(fill);
    }

    // Destination row drow (tile coordinates from lx) takes source row sy from sx, w pixels;
    // dx is the destination position of the first.
    void BlendRow(DElem* drow, int lx, int dx, int sx, int sy, int w) {
        if constexpr (!kBitSource) {
            if (!masks_) {
                // Per-pixel spans give the same pixels over the parts as over the whole row; each
                // part is told its own position.
                for (int x = sx, end = sx + w; x < end;) {
                    const int n = std::min(end, (x / N + 1) * N) - x;
                    if (const SElem* s = SourceRow(x, sy, skipEmpty_)) {
                        ctx_.x = dx + (x - sx);
                        span_(ctx_, drow, lx + (x - sx), s, x & (N - 1), n);
                    }
                    x += n;
                }
                return;
            }
        }
        const int origin = sx & ~(N - 1);
        for (int c = 0; c * N < sx + w - origin; ++c) {
            const SElem* s = SourceRow(origin + c * N, sy, false);
            std::memcpy(gathered_ + c * SrcRows::kElems, s, sizeof(SElem) * SrcRows::kElems);
        }
        if (masks_) {
            using Rule = typename TRowKind<SrcImage>::Rule;
            ApplyMasks<Rule>(*masks_, reinterpret_cast<typename Rule::Elem*>(gathered_), sx, w, sy,
                             origin);
        }
        ctx_.x = dx;
        span_(ctx_, drow, lx, gathered_, sx - origin, w);
    }

    // Destination cell (col, row): columns x0 .. x0 + w - 1, rows y0 .. y1 - 1. A row of an
    // allocated tile is blended where it lies; one of a missing tile in a row of its fill, stored
    // (making the tile) only where the row walk's write-back would store it.
    void BlendCell(int col, int row, int x0, int w, int y0, int y1) {
        const int index = col + row * dst_.columns;
        const int lx = x0 & (N - 1);
        DElem scratch[DstRows::kElems];
        uint64_t count = 0;  // two per row stored in an allocated tile, added once
        for (int y = y0; y < y1; ++y) {
            if (!live_[y - y0]) continue;
            const int ty = y & (N - 1);
            ctx_.y = y;
            if (DstImage* tile = dst_.tiles[index]) {
                BlendRow(DstRows::Row(tile, ty), lx, x0, x0 + sdx_, y + sdy_, w);
                count += 2;
                continue;
            }
            const auto fill = dst_.fills[index];
            std::fill_n(scratch, DstRows::kElems, RowElemOf<DstImage>(fill));
            BlendRow(scratch, lx, x0, x0 + sdx_, y + sdy_, w);
            if (fill == dst_.defaultFill && DstRows::AllZero(scratch)) continue;
            DstImage* made = dst_.GetTileNoCheck(col, row);
            if (!made) continue;  // counted by the image; the caller compares
            std::memcpy(DstRows::Row(made, ty), scratch, sizeof scratch);
        }
        if (count != 0 && !dst_.noCount)
            __atomic_fetch_add(&dst_.records[index].changeCounter, count, __ATOMIC_RELAXED);
    }
};

// The walk over a clipped rectangle; the span position ends on the last row written, from its
// left end. False when a destination tile could not be had (the other rows are written).
template <class DstImage, class SrcImage, class Ctx>
bool WalkTiles(Ctx& ctx, CImageTile<DstImage, 128>& dst, const CImageTile<SrcImage, 128>& src,
               const BltRect& b, const TCompositeMaskList* masks) {
    const uint64_t failedBefore = dst.CountFailedAllocations();
    CTileWalk<DstImage, SrcImage, Ctx> walk(ctx, dst, src, b, masks);
    const int last = walk.Run();
    if (last >= 0) {
        ctx.x = b.dstX;
        ctx.y = last;
    }
    return dst.CountFailedAllocations() == failedBefore;
}

// Tiled onto tiled, by tiles. One image as both ends would read rows it has already written:
// false. The row buffers of the context's slot are asked for as the row walk asks, so a slot
// without one fails alike.
template <class DstImage, class SrcImage, class Ctx>
bool TiledToTiled(Ctx& ctx, CImageTile<DstImage, 128>& dst, int dstX, int dstY,
                  const CImageTile<SrcImage, 128>& src, int srcX, int srcY, int width, int height,
                  const TCompositeMaskList* masks) {
    if (static_cast<const void*>(&dst) == static_cast<const void*>(&src)) return false;
    BltRect b(srcX, srcY, width, height, dstX, dstY);
    if (!ClipBlt(src.width, src.height, dst.width, dst.height, b)) return false;
    const bool srcReady = src.RowBuffer(ctx.slot) != nullptr;
    const bool dstReady = dst.RowBuffer(ctx.slot) != nullptr;
    if (!srcReady || !dstReady) return false;
    return WalkTiles(ctx, dst, src, b, masks);
}

}  // namespace masked_rows
}  // namespace neet
