// The tile blit job and the round-robin deal of the dab job runners.
#include "brush/raster/dab_jobs.h"

#include <algorithm>
#include <type_traits>

namespace neet {

std::vector<std::vector<uint64_t>> DealDabJobs(size_t count, int groups) {
    std::vector<std::vector<uint64_t>> out(static_cast<size_t>(std::max(groups, 1)));
    for (size_t i = 0; i < count; ++i) out[i % out.size()].push_back(i);
    return out;
}

template <class Source, class Tile>
void TTileBlitJob<Source, Tile>::Run() {
    if (!source || !tile || tileRect.w <= 0 || tileRect.h <= 0) return;
    using Colour = typename Context::Colour;
    const auto fn = [this] {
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
    for (int r = tileRect.y; r < tileRect.y + tileRect.h; ++r, ++rect.srcY) {
        if (r < 0 || r >= tile->height) continue;
        ctx.x = tileRect.x + tileX;
        ctx.y = r + tileY;
        const auto* start = source->PixelPtr(rect.srcX, rect.srcY);
        if (!start) continue;
        const int64_t n = std::min<int64_t>({int64_t(tileRect.w) - skip, int64_t(tile->width) - x,
                                             int64_t(source->width) - rect.srcX - skip});
        if (n <= 0) continue;
        auto* dst = reinterpret_cast<Colour*>(tile->PixelPtrUnchecked(x, r));
        if constexpr (std::is_same<Source, CImage32>::value)
            fn(ctx, dst, reinterpret_cast<const TPixel32*>(start) + skip, static_cast<int>(n));
        else
            fn(ctx, dst, start + skip, static_cast<int>(n));
    }
}

template struct TTileBlitJob<CImage32, CImage16>;
template struct TTileBlitJob<CImage32, CImage64>;
template struct TTileBlitJob<CImage32, CImage8>;
template struct TTileBlitJob<CImage8, CImage16>;
template struct TTileBlitJob<CImage8, CImage64>;
template struct TTileBlitJob<CImage8, CImage8>;

}  // namespace neet
