// Gathered round dabs painted tile by tile on the thread pool.
#include "brush/raster/dab_batch.h"

#include <algorithm>

#include "base/system/index_queue.h"
#include "image/raster/falloff.h"

namespace neet {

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

template <class Dab>
void CRoundDabLane<Dab>::AddPart(Tile* tile, const TRoundDabTile& part) {
    TPart p;
    p.dab = static_cast<uint32_t>(dabs_.size() - 1);
    p.tile = tile;
    p.part = part;
    parts_.push_back(p);
}

template <class Dab>
void CRoundDabLane<Dab>::TTileJob::Run() const {
    for (size_t i = begin; i < end; ++i) {
        const TPart& p = lane->parts_[lane->order_[i].second];
        lane->dabs_[p.dab].DrawTile(*p.tile, p.part);
    }
}

template <class Dab>
void CRoundDabLane<Dab>::RunJobAt(void* lane, int64_t index) {
    static_cast<const CRoundDabLane*>(lane)->jobs_[size_t(index)].Run();
}

template <class Dab>
void CRoundDabLane<Dab>::Paint(int threads) {
    if (parts_.empty()) return;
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
    jobs_.clear();
    for (size_t i = 0; i < order_.size();) {
        size_t end = i + 1;
        while (end < order_.size() && order_[end].first == order_[i].first) ++end;
        jobs_.push_back({this, i, end});
        i = end;
    }
    RunIndexQueue(&RunJobAt, this, static_cast<int64_t>(jobs_.size()), threads);
    dabs_.clear();
    weightsAt_.clear();
    weights_.clear();
    parts_.clear();
    lastAt_ = -1;
}

template class CRoundDabLane<TRoundDab16>;
template class CRoundDabLane<TRoundDab8>;
template class CRoundDabLane<TRoundDab64>;

void CRoundDabBatch::Flush() {
    lane16_.Paint(0);
    lane8_.Paint(0);
    lane64_.Paint(0);
}

void CRoundDabBatch::Finish() {
    Flush();
    gathering_ = false;
}

size_t CRoundDabBatch::PendingParts() const {
    return lane16_.PartCount() + lane8_.PartCount() + lane64_.PartCount();
}

}  // namespace neet
