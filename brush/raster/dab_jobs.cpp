// The tile blit rows and the round-robin deal of the dab job runners.
#include "brush/raster/dab_jobs.h"

#include <algorithm>
#include <type_traits>

namespace neet {

// Deals record numbers out like cards, so neighbouring records go to different groups and group
// sizes differ by at most one: 5 records in 2 groups give {0, 2, 4} and {1, 3}. A group count
// below 1 becomes 1, which keeps the modulo from dividing by zero. With more groups than records
// the last groups stay empty; RunDabJobs calls this only when records outnumber threads.
std::vector<std::vector<uint64_t>> DealDabJobs(size_t count, int groups) {
    std::vector<std::vector<uint64_t>> out(static_cast<size_t>(std::max(groups, 1)));
    for (size_t i = 0; i < count; ++i) out[i % out.size()].push_back(i);
    return out;
}

// Changes the caller's ctx position and rect.srcY as it goes, so jobs running side by side each
// need their own copy of both.
template <class Source, class Tile>
void PaintTileBlitRows(typename TTileTraits<Tile>::Context& ctx, BltRect& rect, int tileX,
                       int tileY, const Source* source, Tile* tile, const TRect& tileRect) {
    if (!source || !tile || tileRect.w <= 0 || tileRect.h <= 0) return;
    using Context = typename TTileTraits<Tile>::Context;
    constexpr bool kBits = std::is_same<Tile, CImage1>::value;
    // The source kind picks the span getter at compile time; the span itself is fetched once and
    // serves every row.
    const auto fn = [&ctx] {
        if constexpr (std::is_same<Source, CImage32>::value)
            return ctx.GetSpanFuncImage32();
        else
            return ctx.GetSpanFuncCoverage8();
    }();
    if (!fn) return;
    // Columns left of the tile are dropped from both rows; the run stops at the tile's and the
    // source row's end, so a record clipped too generously reads and writes nothing outside.
    const int skip = std::max(0, -tileRect.x);
    const int x = tileRect.x + skip;
    // srcY advances in the loop header, so rows left by continue still use up their source row and
    // later rows stay aligned.
    for (int r = tileRect.y; r < tileRect.y + tileRect.h; ++r, ++rect.srcY) {
        if (r < 0 || r >= tile->height) continue;
        ctx.x = x + tileX;
        ctx.y = r + tileY;
        const auto* start = source->PixelPtr(rect.srcX, rect.srcY);
        if (!start) continue;
        // With tileRect.x = -3, w = 10, srcX = 0, a source 8 wide and a tile 128 wide, skip is 3
        // and n = min(7, 128, 5) = 5.
        const int64_t n = std::min<int64_t>({int64_t(tileRect.w) - skip, int64_t(tile->width) - x,
                                             int64_t(source->width) - rect.srcX - skip});
        if (n <= 0) continue;
        const auto* from = [&] {
            if constexpr (std::is_same<Source, CImage32>::value)
                return reinterpret_cast<const TPixel32*>(start) + skip;
            else
                return start + skip;
        }();
        if constexpr (kBits) {
            // Bit rows go over whole, with the first pixel's x.
            fn(ctx, tile->RowPtr(r), x, from, static_cast<int>(n));
        } else {
            using Colour = typename Context::Colour;
            fn(ctx, reinterpret_cast<Colour*>(tile->PixelPtrUnchecked(x, r)), from,
               static_cast<int>(n));
        }
    }
}

// The template's body is visible only here, so a new source and tile pair needs an instantiation
// below and its extern line in the header, or callers fail to link.
template void PaintTileBlitRows(TPaintContext16&, BltRect&, int, int, const CImage32*, CImage16*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext64&, BltRect&, int, int, const CImage32*, CImage64*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext8&, BltRect&, int, int, const CImage32*, CImage8*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext1&, BltRect&, int, int, const CImage32*, CImage1*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext16&, BltRect&, int, int, const CImage8*, CImage16*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext64&, BltRect&, int, int, const CImage8*, CImage64*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext8&, BltRect&, int, int, const CImage8*, CImage8*,
                                const TRect&);
template void PaintTileBlitRows(TPaintContext1&, BltRect&, int, int, const CImage8*, CImage1*,
                                const TRect&);

}  // namespace neet
