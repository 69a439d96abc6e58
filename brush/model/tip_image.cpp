#include "brush/model/tip_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/system/parallel.h"
#include "brush/model/tip_pyramid.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

namespace neet {

namespace {

// ceil(side / 2^k), at least 1.
int LevelSide(int side, int k) {
    const int64_t s = (static_cast<int64_t>(side) + (int64_t(1) << k) - 1) >> k;
    return s < 1 ? 1 : static_cast<int>(s);
}

// One stretch of rows of one averaged level.
struct TLevelPiece {
    CImage32* level32 = nullptr;  // one of the two is set
    CImage8* level8 = nullptr;
    int y0 = 0, y1 = 0;
    double cost = 0.0;
};

// The pieces one job runs, and the sources they read.
struct TLevelJob {
    const CImage32* image = nullptr;
    const CImage8* mask = nullptr;
    std::vector<TLevelPiece> pieces;
};

void RunPieces(TLevelJob& job) {
    for (const TLevelPiece& p : job.pieces) {
        // The area average writes every pixel of its rows, so the rows need no clearing first.
        if (p.level32) {
            ResampleImage32(*p.level32, *job.image, 0, p.y0, p.level32->Width(), p.y1 - p.y0,
                            kResampleArea);
        } else {
            ResampleImage8(*p.level8, *job.mask, 0, p.y0, p.level8->Width(), p.y1 - p.y0,
                           kResampleArea);
        }
    }
}

void LevelJob(TParallelFuncParam* param) {
    RunPieces(*static_cast<TLevelJob*>(GetParallelParam(param, nullptr, nullptr, nullptr)));
}

// Below this many picture pixels the levels are built on the calling thread.
constexpr int64_t kParallelPixels = 128 * 128;

}  // namespace

bool BuildTipLevel32(CImage32& level, const CImage32& level0, const CImage32& previous) {
    Fill(level, 0u);
    if (previous.Width() == 1 && previous.Height() == 1) {
        // Below a single pixel the level cannot shrink; it fades by a quarter each step.
        const uint32_t v = *previous.PixelPtr(0, 0);
        *level.PixelPtr(0, 0) = (v & 0x00FFFFFFu) | ((v >> 26) << 24);
        return true;
    }
    return ResampleImage32(level, level0, 0, 0, level.Width(), level.Height(), kResampleArea);
}

bool BuildTipLevel8(CImage8& level, const CImage8& level0, const CImage8& previous) {
    Fill(level, uint8_t(0));
    if (previous.Width() == 1 && previous.Height() == 1) {
        *level.PixelPtr(0, 0) = static_cast<uint8_t>(*previous.PixelPtr(0, 0) >> 2);
        return true;
    }
    return ResampleImage8(level, level0, 0, 0, level.Width(), level.Height(), kResampleArea);
}

CBrushTipImage::CBrushTipImage() {
    levels32[0] = &image;
    levels8[0] = &mask;
    for (int k = 1; k < kLevelCount; ++k) {
        levels32[k] = new CImage32(1, 1);
        levels8[k] = new CImage8(1, 1);
    }
    Fill(image, 0u);
    Fill(mask, uint8_t(0));
    for (int k = 1; k < kLevelCount; ++k) {
        BuildTipLevel32(*levels32[k], image, *levels32[k - 1]);
        BuildTipLevel8(*levels8[k], mask, *levels8[k - 1]);
    }
}

CBrushTipImage::~CBrushTipImage() {
    for (int k = 1; k < kLevelCount; ++k) {
        delete levels32[k];
        delete levels8[k];
    }
}

namespace {

// The copy of the picture, the mask and every level of both pyramids of a tip whose images all
// have their sizes: the copy, the mask and the exact halvings in one pass over bands of rows,
// then the levels that are not exact halvings in pieces of rows spread evenly over the threads.
// Small pictures stay on the calling thread. Either way the pixels are the same. False when the
// images do not match the picture.
bool BuildPyramids(CBrushTipImage& tip, const CImage32& source) {
    const int w = tip.image.Width(), h = tip.image.Height();
    int threads = IsMultiThreaded() ? GetThreadLimit() : 1;
    if (int64_t(w) * h < kParallelPixels) threads = 1;
    bool notOpaque = false;
    const int exact = BuildTipPyramids(source, tip.levels32, tip.levels8,
                                       CountExactTipLevels(w, h, CBrushTipImage::kLevelCount - 1),
                                       threads, 0, notOpaque);
    if (exact < 0) return false;
    tip.hasAlpha = notOpaque ? 1 : 0;
    if (threads < 2) {
        for (int k = exact + 1; k < CBrushTipImage::kLevelCount; ++k) {
            BuildTipLevel32(*tip.levels32[k], tip.image, *tip.levels32[k - 1]);
            BuildTipLevel8(*tip.levels8[k], tip.mask, *tip.levels8[k - 1]);
        }
        return true;
    }
    std::vector<TLevelJob> jobs(static_cast<size_t>(threads));
    std::vector<TLevelJob*> items;
    for (TLevelJob& job : jobs) {
        job.image = &tip.image;
        job.mask = &tip.mask;
        items.push_back(&job);
    }

    // Every averaged level reads the whole picture, so a row of level k costs about the picture
    // over its row count; colour rows weigh twice a mask row. Levels below a single pixel fade
    // from the level above and wait for it.
    std::vector<TLevelPiece> pieces;
    for (int k = exact + 1; k < CBrushTipImage::kLevelCount; ++k) {
        if (tip.levels32[k - 1]->Width() == 1 && tip.levels32[k - 1]->Height() == 1) break;
        const int rows = tip.levels32[k]->Height();
        const int count = std::min(rows, 2 * threads);
        const double rowCost = double(w) * h / rows;
        for (int i = 0; i < count; ++i) {
            TLevelPiece p;
            p.y0 = int(int64_t(rows) * i / count);
            p.y1 = int(int64_t(rows) * (i + 1) / count);
            p.cost = rowCost * (p.y1 - p.y0) * 2.0;
            p.level32 = tip.levels32[k];
            pieces.push_back(p);
            p.level32 = nullptr;
            p.level8 = tip.levels8[k];
            p.cost *= 0.5;
            pieces.push_back(p);
        }
    }
    // Largest first, each to the job with the least work so far.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const TLevelPiece& x, const TLevelPiece& y) { return x.cost > y.cost; });
    std::vector<double> load(static_cast<size_t>(threads), 0.0);
    for (const TLevelPiece& p : pieces) {
        const size_t j = size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[j] += p.cost;
        jobs[j].pieces.push_back(p);
    }
    if (!pieces.empty()) TParallelFunc(LevelJob).Run(items);
    for (int k = exact + 1; k < CBrushTipImage::kLevelCount; ++k) {
        if (tip.levels32[k - 1]->Width() != 1 || tip.levels32[k - 1]->Height() != 1) continue;
        BuildTipLevel32(*tip.levels32[k], tip.image, *tip.levels32[k - 1]);
        BuildTipLevel8(*tip.levels8[k], tip.mask, *tip.levels8[k - 1]);
    }
    return true;
}

}  // namespace

bool CBrushTipImage::SetImage(const CImage32& picture, const std::wstring& newName,
                              int32_t newLayerIndex) {
    name = newName;
    layerIndex = newLayerIndex;
    hasAlpha = 0;
    const int w = std::max(picture.Width(), 1);
    const int h = std::max(picture.Height(), 1);
    bool ok = &picture == &image || image.Resize(w, h);
    // A screen image may have no pixels to read: it gives a clear tip of its size.
    const bool readable = picture.HasPixels() && picture.Width() == w && picture.Height() == h;
    // The decode reads the picture while it writes the levels; one of our own levels is copied
    // first, before the levels are resized.
    bool ownLevel = false;
    for (int k = 1; k < kLevelCount; ++k) ownLevel = ownLevel || &picture == levels32[k];
    if (ok && !readable) Fill(image, 0u);
    if (ok && readable && ownLevel) {
        for (int y = 0; y < h; ++y)
            std::memcpy(image.RowPtr(y), picture.RowPtr(y), size_t(w) * sizeof(uint32_t));
    }
    for (int k = 1; ok && k < kLevelCount; ++k)
        ok = levels32[k]->Resize(LevelSide(w, k), LevelSide(h, k));
    ok = ok && mask.Resize(w, h);
    for (int k = 1; ok && k < kLevelCount; ++k)
        ok = levels8[k]->Resize(LevelSide(w, k), LevelSide(h, k));
    if (ok && BuildPyramids(*this, readable && !ownLevel ? picture : image)) return true;
    // Out of memory: back to the empty tip a new image is.
    name.clear();
    layerIndex = 0;
    hasAlpha = 0;
    image.Resize(1, 1);
    mask.Resize(1, 1);
    Fill(image, 0u);
    Fill(mask, uint8_t(0));
    for (int k = 1; k < kLevelCount; ++k) {
        levels32[k]->Resize(1, 1);
        levels8[k]->Resize(1, 1);
        Fill(*levels32[k], 0u);
        Fill(*levels8[k], uint8_t(0));
    }
    return false;
}

CBrushTipCache::CBrushTipCache() {
    slots_[0].reset(new CBrushTipImage);
}

CBrushTipCache::~CBrushTipCache() = default;

bool CBrushTipCache::LoadImage(const CImage32& picture, const std::wstring& name, int slot,
                               int32_t layerIndex) {
    if (slot < 0 || slot >= kSlotCount) return false;
    slots_[slot].reset();
    std::unique_ptr<CBrushTipImage> tip(new CBrushTipImage);
    if (!tip->SetImage(picture, name, layerIndex)) return false;
    slots_[slot] = std::move(tip);
    return true;
}

bool CBrushTipCache::LoadImageNoName(const CImage32& picture, int slot, int32_t layerIndex) {
    return LoadImage(picture, std::wstring(), slot, layerIndex);
}

void CBrushTipCache::ClearExceptFirst() {
    for (int i = 1; i < kSlotCount; ++i) slots_[i].reset();
}

int CBrushTipCache::CountFilled() const {
    int n = 0;
    for (const auto& s : slots_) n += s ? 1 : 0;
    return n;
}

double CBrushTipCache::GetRelativeScale(int slot) const {
    if (slot < 0 || slot >= kSlotCount || !slots_[slot]) return 1.0;
    int largest = 1;
    for (const auto& s : slots_)
        if (s) largest = std::max(largest, std::max(s->Width(), s->Height()));
    const CBrushTipImage& tip = *slots_[slot];
    return static_cast<double>(std::max(tip.Width(), tip.Height())) / largest;
}

const CBrushTipImage* CBrushTipCache::GetImage(int slot, double& scale) const {
    if (slot < 0 || slot >= kSlotCount) slot = 0;
    if (!slots_[slot]) slot = 0;
    scale = GetRelativeScale(slot);
    return slots_[slot].get();
}

const CBrushTipImage* CBrushTipCache::GetImageAt(int slot) const {
    double scale = 1.0;
    return GetImage(slot, scale);
}

int CBrushTipCache::FindFilledSlot(int n) const {
    if (n < 0) return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        if (!slots_[i]) continue;
        if (n == 0) return i;
        --n;
    }
    return -1;
}

}  // namespace neet
