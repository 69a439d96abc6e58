// The round dabs of one stroke segment gathered and painted tile by tile: the driver decides every
// dab's tiles, fills and allocations on the calling thread as it would paint them, and keeps the
// tile parts here (a tile made for them is set to its fill by the jobs that paint it); Finish then
// paints each destination tile's parts in the order they came, the tiles side by side on the global
// thread pool (RunIndexQueueLingering). One tile sees its dabs in the same order as when they are
// painted one after another, so the pixels are the same. A segment of few tiles splits each into
// bands of rows, each band painting its rows of every part in order: a pixel's value depends only
// on its position and the parts before it, so bands change nothing. The parts can also be handed
// over to the stroke's one-pass composite, whose jobs paint each work tile's bands just before they
// blend them, so a segment takes one round of the pool, not two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "brush/raster/dab_jobs.h"
#include "brush/raster/round_dab.h"
#include "image/tiles/composite_aligned.h"

namespace neet {

// The parts of one dab kind (8, 16 or 64 bits) and the copies of the records they point into.
template <class Dab>
class CRoundDabLane {
public:
    using Tile = typename TRoundDabTileOf<Dab>::Tile;
    using Tiled = CImageTile<Tile, 128>;
    using Pixel = typename Tiled::Pixel;

    // A copy of the dab and of its falloff weights (null: none; the driver's table serves only
    // until the thread's next soft dab). False when the copy cannot be had.
    bool AddDab(const Dab& dab, const uint64_t* weights, double radius);
    // One tile part of the dab added last.
    void AddPart(Tile* tile, const TRoundDabTile& part);
    // One part of the dab added last in the target's cell (col, row), whose tile is had as
    // GetTile has it (counted alike) but, where it is made here, not set to its fill: the jobs
    // painting the tile write the fill to their rows before any part, so the calling thread
    // does not write the whole tile. False, with no part kept, when the tile cannot be had.
    bool AddPart(Tiled& target, int col, int row, const TRoundDabTile& part);
    // Paints every part, the tiles (or their bands of rows) as jobs with up to `threads` threads
    // (0 automatic), and forgets them; the room stays for the next segment. bands: the bands a
    // tile splits into, 1 to 128 (clamped; 0 chooses by BandsFor).
    void Paint(int threads, int bands = 0);
    bool Empty() const { return parts_.empty(); }
    size_t PartCount() const { return parts_.size(); }
    // Readies the parts to be painted by a composite's jobs through hook (composite_aligned.h):
    // each claimed tile's parts are then painted band by band as the jobs ask, and Paint paints
    // only the tiles never claimed. False, with nothing changed, when a part covers its whole
    // tile (such a part paints the tile in one go, not in bands) or none is kept.
    bool HandOver(TSourceRowsHook& hook);

private:
    struct TPart {
        uint32_t dab = 0;
        Tile* tile = nullptr;
        TRoundDabTile part;
        // The tile was made for this part: its rows take this fill before any part is painted.
        bool fillsTile = false;
        Pixel fill = 0;
    };
    // The parts of one destination tile, order_[begin .. end), over its rows [y0, y1).
    struct TTileJob {
        const CRoundDabLane* lane = nullptr;
        size_t begin = 0;
        size_t end = 0;
        int32_t y0 = 0;
        int32_t y1 = 0;
        void Run() const;
    };

    // The parts of one destination tile, order_[begin .. end).
    struct TGroup {
        const Tile* tile = nullptr;
        size_t begin = 0;
        size_t end = 0;
        bool claimed = false;
    };

    static void RunJobAt(void* lane, int64_t index);
    // The first part of a tile's group made the tile: it owes its fill.
    bool OwesFill(size_t begin) const { return parts_[order_[begin].second].fillsTile; }
    // Falloff pointers set, the parts sorted by tile and grouped.
    void Order();
    const TGroup* FindGroup(const void* tile) const;
    static void ClaimTile(void* lane, const void* tile);
    static void PaintRows(void* lane, const void* tile, int y0, int y1);

    std::vector<Dab> dabs_;
    std::vector<int64_t> weightsAt_;  // per dab: offset into weights_, -1 for none
    std::vector<uint64_t> weights_;
    std::vector<TPart> parts_;
    std::vector<std::pair<Tile*, uint32_t>> order_;  // parts by tile, in coming order per tile
    std::vector<TTileJob> jobs_;
    std::vector<TGroup> groups_;
    bool ordered_ = false;  // order_ and groups_ stand for parts_
    // The key of the weights copied last, so a stroke of one size copies them once.
    double lastRadius_ = -1.0;
    int32_t lastKind_ = 0;
    double lastPower_ = 0.0;
    int64_t lastAt_ = -1;
};

// Bands each tile of a round splits into: enough for about four jobs per thread where the tiles
// alone are fewer, at most 8 (bands of 16 rows); 1 on one thread.
int RoundDabBands(size_t tiles, int threads);

class CRoundDabBatch {
public:
    // Gathering on: the round-dab drivers given this batch keep their parts here until Finish.
    void Begin() { gathering_ = true; }
    bool IsGathering() const { return gathering_; }
    // Paints every kept part (Flush) and ends the gathering.
    void Finish();
    // Paints every kept part with the configured threads; gathering goes on.
    void Flush();
    // Ends the gathering and keeps the parts, for a composite to paint through HandOver or for
    // Finish.
    void StopGathering() { gathering_ = false; }
    // Hands the kept parts over to a composite from work (CRoundDabLane::HandOver); false when
    // parts of another depth are kept too or the lane declines. Finish paints what no job claimed.
    bool HandOver(const CImageTile16& work, TSourceRowsHook& hook);
    bool HandOver(const CImageTile8& work, TSourceRowsHook& hook);
    // Parts kept and not yet painted.
    size_t PendingParts() const;
    // Bands every tile splits into from now on, 1 to 128; 0 (the default) chooses by RoundDabBands.
    void SetBands(int bands) { bands_ = bands; }

    CRoundDabLane<TRoundDab16>& Lane(const TRoundDab16&) { return lane16_; }
    CRoundDabLane<TRoundDab8>& Lane(const TRoundDab8&) { return lane8_; }
    CRoundDabLane<TRoundDab64>& Lane(const TRoundDab64&) { return lane64_; }

private:
    bool gathering_ = false;
    int bands_ = 0;
    CRoundDabLane<TRoundDab16> lane16_;
    CRoundDabLane<TRoundDab8> lane8_;
    CRoundDabLane<TRoundDab64> lane64_;
};

}  // namespace neet
