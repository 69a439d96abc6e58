// Gathered round dabs painted tile by tile on the thread pool.
#include "brush/raster/dab_batch.h"

#include <algorithm>
#include <functional>

#include "base/system/index_queue.h"
#include "base/system/parallel.h"
#include "image/raster/falloff.h"

namespace neet {

// Tables are referred to by their offset in weights_, since a pointer would go stale when the
// vector grows; -1 marks a dab without a table. A dab with the same radius, falloff kind and power
// as the last table copied shares that copy, even when dabs without weights came between. A radius
// that gives no table size returns false before anything is stored.
template <class Dab>
bool CRoundDabLane<Dab>::AddDab(const Dab& dab, const uint64_t* weights, double radius) {
    int64_t at = -1;
    if (weights) {
        const bool same = lastAt_ >= 0 && radius == lastRadius_ && dab.falloffKind == lastKind_ &&
                          dab.falloffPower == lastPower_;
        if (same) {
            at = lastAt_;
        } else {
            const int size = FalloffTableSize(radius);
            if (size <= 0) return false;
            at = static_cast<int64_t>(weights_.size());
            weights_.insert(weights_.end(), weights, weights + size);
            lastRadius_ = radius;
            lastKind_ = dab.falloffKind;
            lastPower_ = dab.falloffPower;
            lastAt_ = at;
        }
    }
    dabs_.push_back(dab);
    weightsAt_.push_back(at);
    return true;
}

// The part belongs to the dab added last, so an AddDab that returned true must come first.
template <class Dab>
void CRoundDabLane<Dab>::AddPart(Tile* tile, const TRoundDabTile& part) {
    TPart p;
    p.dab = static_cast<uint32_t>(dabs_.size() - 1);
    p.tile = tile;
    p.part = part;
    parts_.push_back(p);
    ordered_ = false;
}

template <class Dab>
bool CRoundDabLane<Dab>::AddPart(Tiled& target, int col, int row, const TRoundDabTile& part) {
    // Both values must be read before the tile is fetched, because afterwards the slot is no
    // longer empty. Only the part that brought the tile into being carries the fill; later parts
    // find the tile there.
    const bool made = target.InGrid(col, row) && !target.tiles[col + row * target.columns];
    const Pixel fill = made ? target.fills[col + row * target.columns] : Pixel(0);
    Tile* tile = target.GetTileForOverwrite(col, row);
    if (!tile) return false;
    AddPart(tile, part);
    parts_.back().fillsTile = made;
    parts_.back().fill = fill;
    return true;
}

namespace {

// Also the pixels in a row, as the fill in Run steps by it.
constexpr int kTileRows = 128;
constexpr int kMostBands = 8;
constexpr int kJobsPerThread = 4;

}  // namespace

// Splits tiles only when there are too few to keep the threads busy. With 4 threads the goal is 16
// jobs: 3 tiles give 6 bands each, 40 tiles give 1, and a single tile would give 16 but is held to
// 8.
int RoundDabBands(size_t tiles, int threads) {
    if (threads <= 1 || tiles == 0) return 1;
    const size_t wanted = size_t(threads) * kJobsPerThread;
    const size_t bands = (wanted + tiles - 1) / tiles;
    return static_cast<int>(std::min<size_t>(bands, kMostBands));
}

template <class Dab>
void CRoundDabLane<Dab>::TTileJob::Run() const {
    const bool whole = y0 <= 0 && y1 >= kTileRows;
    // The part that made the tile arrived first, so it sorts to the front of the group. Each band
    // fills just its own rows before its dabs, and so waits for no other band.
    if (begin < end && lane->OwesFill(begin)) {
        const TPart& first = lane->parts_[lane->order_[begin].second];
        const int32_t top = std::max(y0, 0), bottom = std::min(y1, kTileRows);
        if (bottom > top)
            std::fill_n(reinterpret_cast<Pixel*>(first.tile->pixels) + size_t(top) * kTileRows,
                        size_t(bottom - top) * kTileRows, first.fill);
    }
    for (size_t i = begin; i < end; ++i) {
        const TPart& p = lane->parts_[lane->order_[i].second];
        if (whole) {
            lane->dabs_[p.dab].DrawTile(*p.tile, p.part);
            continue;
        }
        // The part is cut to the band: one covering rows 10 to 59 in the band 32 to 64 is drawn
        // from row 32 with a height of 28.
        const int32_t top = std::max(p.part.y0, y0);
        const int32_t bottom = std::min(p.part.y0 + p.part.h, y1);
        if (bottom <= top) continue;
        TRoundDabTile band = p.part;
        band.y0 = top;
        band.h = bottom - top;
        lane->dabs_[p.dab].DrawTile(*p.tile, band);
    }
}

template <class Dab>
void CRoundDabLane<Dab>::RunJobAt(void* lane, int64_t index) {
    static_cast<const CRoundDabLane*>(lane)->jobs_[size_t(index)].Run();
}

template <class Dab>
void CRoundDabLane<Dab>::Order() {
    // Returning early also keeps the claimed marks, which rebuilding the groups would reset.
    if (ordered_) return;
    // The weights are in their final place only now that no more dabs come.
    for (TPart& p : parts_) {
        const int64_t at = weightsAt_[p.dab];
        p.part.falloff = at >= 0 ? weights_.data() + at : nullptr;
    }
    // Sorting by tile and then by arrival keeps each tile's dabs in the order they came.
    order_.clear();
    for (size_t i = 0; i < parts_.size(); ++i)
        order_.emplace_back(parts_[i].tile, static_cast<uint32_t>(i));
    std::sort(order_.begin(), order_.end());
    groups_.clear();
    for (size_t i = 0; i < order_.size();) {
        size_t end = i;
        while (end < order_.size() && order_[end].first == order_[i].first) ++end;
        groups_.push_back({order_[i].first, i, end, false});
        i = end;
    }
    ordered_ = true;
}

// The groups follow the tile order of order_, which is what allows a binary search.
template <class Dab>
const typename CRoundDabLane<Dab>::TGroup* CRoundDabLane<Dab>::FindGroup(const void* tile) const {
    const auto it = std::lower_bound(
        groups_.begin(), groups_.end(), tile,
        [](const TGroup& g, const void* t) { return std::less<const void*>()(g.tile, t); });
    return it != groups_.end() && it->tile == tile ? &*it : nullptr;
}

template <class Dab>
void CRoundDabLane<Dab>::ClaimTile(void* lane, const void* tile) {
    auto* self = static_cast<CRoundDabLane*>(lane);
    if (const TGroup* g = self->FindGroup(tile)) const_cast<TGroup*>(g)->claimed = true;
}

// Paints at once on the caller's thread, for the rows from y0 up to but not including y1, and lays
// any fill the tile is owed in those rows.
template <class Dab>
void CRoundDabLane<Dab>::PaintRows(void* lane, const void* tile, int y0, int y1) {
    const auto* self = static_cast<const CRoundDabLane*>(lane);
    if (const TGroup* g = self->FindGroup(tile)) TTileJob{self, g->begin, g->end, y0, y1}.Run();
}

template <class Dab>
bool CRoundDabLane<Dab>::HandOver(TSourceRowsHook& hook) {
    if (parts_.empty()) return false;
    int64_t pixels = 0;
    for (const TPart& p : parts_) {
        // A part that fills its whole tile in one pass cannot be painted by rows, so one such part
        // refuses the whole lane, leaving the hook untouched.
        if (p.part.full != 0) return false;
        pixels += int64_t(p.part.w) * p.part.h;
    }
    Order();
    // The hook holds a bare pointer to this lane, which must stay in place with its parts until
    // the hook is done. Paint is still needed afterwards, for the tiles nobody claimed and to
    // empty the lists.
    hook.context = this;
    hook.claim = &ClaimTile;
    hook.rows = &PaintRows;
    hook.pixels = pixels;
    return true;
}

// Claimed tiles get no job here, but their parts are dropped with the rest at the end.
template <class Dab>
void CRoundDabLane<Dab>::Paint(int threads, int bands) {
    if (parts_.empty()) return;
    Order();
    size_t tiles = 0;
    for (const TGroup& g : groups_)
        if (!g.claimed) ++tiles;
    const int threadCount = IsMultiThreaded() ? GetThreadCount(threads) : 1;
    if (bands <= 0) bands = RoundDabBands(tiles, threadCount);
    bands = std::clamp(bands, 1, kTileRows);
    jobs_.clear();
    for (const TGroup& g : groups_) {
        if (g.claimed) continue;
        // A part covering its whole tile fills it in one pass: such a tile stays whole.
        bool split = bands > 1;
        // Starting from an inverted range lets the first part set both ends.
        int32_t top = kTileRows, bottom = 0;
        for (size_t k = g.begin; k < g.end; ++k) {
            const TRoundDabTile& part = parts_[order_[k].second].part;
            if (part.full != 0) split = false;
            top = std::min(top, std::max(part.y0, 0));
            bottom = std::max(bottom, std::min(part.y0 + part.h, kTileRows));
        }
        // A tile made for these parts owes its fill to every row, not only those they reach.
        if (OwesFill(g.begin)) {
            top = 0;
            bottom = kTileRows;
        }
        if (!split || bottom - top < 2) {
            jobs_.push_back({this, g.begin, g.end, 0, kTileRows});
        } else {
            // The rows the parts reach, in equal bands.
            const int32_t rows = (bottom - top + bands - 1) / bands;
            for (int32_t y = top; y < bottom; y += rows)
                jobs_.push_back({this, g.begin, g.end, y, std::min(y + rows, bottom)});
        }
    }
    // Jobs can run in any order, since no two share a tile's rows.
    RunIndexQueueLingering(&RunJobAt, this, static_cast<int64_t>(jobs_.size()), threads);
    dabs_.clear();
    weightsAt_.clear();
    weights_.clear();
    parts_.clear();
    groups_.clear();
    ordered_ = false;
    // The remembered offset pointed into the weights just cleared, so the next dab must copy its
    // table even if its radius and falloff are unchanged.
    lastAt_ = -1;
}

// The member bodies live in this source file, so each dab kind used elsewhere has to be
// instantiated here.
template class CRoundDabLane<TRoundDab16>;
template class CRoundDabLane<TRoundDab8>;
template class CRoundDabLane<TRoundDab64>;

void CRoundDabBatch::Flush() {
    lane16_.Paint(0, bands_);
    lane8_.Paint(0, bands_);
    lane64_.Paint(0, bands_);
}

void CRoundDabBatch::Finish() {
    Flush();
    gathering_ = false;
}

// The image only selects the overload. A hook serves one lane, so parts waiting in another depth
// refuse the handover.
bool CRoundDabBatch::HandOver(const CImageTile16&, TSourceRowsHook& hook) {
    return lane8_.Empty() && lane64_.Empty() && lane16_.HandOver(hook);
}

bool CRoundDabBatch::HandOver(const CImageTile8&, TSourceRowsHook& hook) {
    return lane16_.Empty() && lane64_.Empty() && lane8_.HandOver(hook);
}

size_t CRoundDabBatch::PendingParts() const {
    return lane16_.PartCount() + lane8_.PartCount() + lane64_.PartCount();
}

}  // namespace neet
