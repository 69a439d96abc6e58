#include "brush/model/tip_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/parallel.h"
#include "brush/model/tip_pyramid.h"
#include "image/pixel/blend.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace neet {

namespace {

// ceil(side / 2^k), at least 1.
int LevelSide(int side, int k) {
    const int64_t s = (static_cast<int64_t>(side) + (int64_t(1) << k) - 1) >> k;
    return s < 1 ? 1 : static_cast<int>(s);
}

// Ink of one pixel: 255 minus the luminance of the pixel laid over opaque white. Over opaque
// white at full strength BlendLayerNormal32 keeps alpha 255 and its divisor is exactly 255 x 255,
// so each channel is Div255(c x a + 255 x (255 - a)); written out so that the loop vectorizes.
inline uint8_t MaskOf(uint32_t p) {
    const int32_t a = int32_t(p >> 24);
    const int32_t white = 255 * (255 - a);
    const int32_t b = Div255(int32_t(p & 0xFF) * a + white);
    const int32_t g = Div255(int32_t((p >> 8) & 0xFF) * a + white);
    const int32_t r = Div255(int32_t((p >> 16) & 0xFF) * a + white);
    return static_cast<uint8_t>(
        255 - GetLuminance32(uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | 0xFF000000u));
}

#if defined(__SSE2__)
// The luminance of four pixels laid over white, in 32-bit lanes. Every step fits 16 bits up to
// the weighted sum: c a + 255 (255 - a) is at most 65025, and the division by 255 is Div255's.
// The green weight passes the signed 16-bit range, so madd takes it less 65536 and the 65536 g
// comes back from g's own place in the word.
inline __m128i LumaOverWhite2(__m128i px) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
    const __m128i k255 = _mm_set1_epi16(255);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, alpha),
                              _mm_mullo_epi16(_mm_sub_epi16(k255, alpha), k255));
    t = _mm_add_epi16(t, _mm_set1_epi16(1));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    t = _mm_or_si128(_mm_and_si128(t, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)),
                     _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0));
    const __m128i weights = _mm_set_epi16(1, int16_t(kLumaWeightR), int16_t(kLumaWeightG - 65536),
                                          int16_t(kLumaWeightB), 1, int16_t(kLumaWeightR),
                                          int16_t(kLumaWeightG - 65536), int16_t(kLumaWeightB));
    const __m128i m = _mm_madd_epi16(t, weights);
    __m128i sum = _mm_add_epi32(_mm_add_epi32(m, _mm_srli_epi64(m, 32)),
                                _mm_and_si128(t, _mm_set1_epi64x(0xFFFF0000)));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_srli_epi32(sum, 16)), 16);
    return _mm_shuffle_epi32(sum, _MM_SHUFFLE(3, 1, 2, 0));  // the two values in lanes 0, 1
}

// The ink of four pixels in 32-bit lanes.
inline __m128i Ink4(__m128i px) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = LumaOverWhite2(_mm_unpacklo_epi8(px, zero));
    const __m128i hi = LumaOverWhite2(_mm_unpackhi_epi8(px, zero));
    return _mm_sub_epi32(_mm_set1_epi32(255), _mm_unpacklo_epi64(lo, hi));
}
#endif

// Rows y0..y1 of the mask; returns the alpha bits that are not set (0 when all are opaque).
uint32_t BuildMaskRows(const CImage32& image, CImage8& mask, int y0, int y1) {
    uint32_t notOpaque = 0;
    const int w = image.Width();
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = image.RowPtr(y);
        uint8_t* dst = mask.RowPtr(y);
        int x = 0;
#if defined(__SSE2__)
        __m128i clear = _mm_setzero_si128();
        for (; x + 8 <= w; x += 8) {
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4));
            clear = _mm_or_si128(clear, _mm_andnot_si128(_mm_and_si128(p0, p1),
                                                         _mm_set1_epi32(int32_t(0xFF000000u))));
            const __m128i ink = _mm_packs_epi32(Ink4(p0), Ink4(p1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(ink, ink));
        }
        clear = _mm_or_si128(clear, _mm_shuffle_epi32(clear, _MM_SHUFFLE(1, 0, 3, 2)));
        clear = _mm_or_si128(clear, _mm_shuffle_epi32(clear, _MM_SHUFFLE(2, 3, 0, 1)));
        notOpaque |= uint32_t(_mm_cvtsi128_si32(clear));
#endif
        for (; x < w; ++x) {
            notOpaque |= ~src[x] & 0xFF000000u;
            dst[x] = MaskOf(src[x]);
        }
    }
    return notOpaque;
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
    CImage8* mask = nullptr;
    int maskY0 = 0, maskY1 = 0;  // the mask rows this job derives, before any piece runs
    uint32_t notOpaque = 0;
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

void MaskJob(TParallelFuncParam* param) {
    TLevelJob& job = *static_cast<TLevelJob*>(GetParallelParam(param, nullptr, nullptr, nullptr));
    job.notOpaque = BuildMaskRows(*job.image, *job.mask, job.maskY0, job.maskY1);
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

// The mask and every level of both pyramids of a tip whose images all have their sizes: on the
// calling thread for small pictures, else the mask in bands and then the averaged levels in
// pieces of rows spread evenly over the threads. Both ways give the same pixels.
void BuildPyramids(CBrushTipImage& tip) {
    const int w = tip.image.Width(), h = tip.image.Height();
    const int threads = IsMultiThreaded() ? GetThreadLimit() : 1;
    // Levels that halve the picture exactly come from partial sums; the rest are resampled.
    int exact = CountExactTipLevels(w, h, CBrushTipImage::kLevelCount - 1);
    if (threads < 2 || int64_t(w) * h < kParallelPixels) {
        tip.hasAlpha = BuildMaskRows(tip.image, tip.mask, 0, h) != 0 ? 1 : 0;
        if (exact > 0 && !(BuildExactTipLevels32(tip.levels32, exact, 1) &&
                           BuildExactTipLevels8(tip.levels8, exact, 1)))
            exact = 0;
        for (int k = exact + 1; k < CBrushTipImage::kLevelCount; ++k) {
            BuildTipLevel32(*tip.levels32[k], tip.image, *tip.levels32[k - 1]);
            BuildTipLevel8(*tip.levels8[k], tip.mask, *tip.levels8[k - 1]);
        }
        return;
    }
    std::vector<TLevelJob> jobs(static_cast<size_t>(threads));
    std::vector<TLevelJob*> items;
    for (int i = 0; i < threads; ++i) {
        TLevelJob& job = jobs[static_cast<size_t>(i)];
        job.image = &tip.image;
        job.mask = &tip.mask;
        job.maskY0 = int(int64_t(h) * i / threads);
        job.maskY1 = int(int64_t(h) * (i + 1) / threads);
        items.push_back(&job);
    }
    TParallelFunc(MaskJob).Run(items);
    uint32_t notOpaque = 0;
    for (const TLevelJob& job : jobs) notOpaque |= job.notOpaque;
    tip.hasAlpha = notOpaque != 0 ? 1 : 0;
    if (exact > 0 && !(BuildExactTipLevels32(tip.levels32, exact, threads) &&
                       BuildExactTipLevels8(tip.levels8, exact, threads)))
        exact = 0;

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
}

}  // namespace

bool CBrushTipImage::SetImage(const CImage32& picture, const std::wstring& newName,
                              int32_t newLayerIndex) {
    name = newName;
    layerIndex = newLayerIndex;
    hasAlpha = 0;
    const int w = std::max(picture.Width(), 1);
    const int h = std::max(picture.Height(), 1);
    bool ok = true;
    if (&picture != &image) {
        ok = image.Resize(w, h);
        if (ok) {
            // A screen image may have no pixels to read: it gives a clear tip of its size.
            const bool readable = picture.HasPixels();
            for (int y = 0; y < h; ++y) {
                const uint32_t* src = readable ? picture.RowPtr(y) : nullptr;
                uint32_t* dst = image.RowPtr(y);
                if (src) {
                    std::memcpy(dst, src, static_cast<size_t>(w) * sizeof(uint32_t));
                } else {
                    std::fill(dst, dst + w, 0u);
                }
            }
        }
    }
    for (int k = 1; ok && k < kLevelCount; ++k)
        ok = levels32[k]->Resize(LevelSide(w, k), LevelSide(h, k));
    ok = ok && mask.Resize(w, h);
    for (int k = 1; ok && k < kLevelCount; ++k)
        ok = levels8[k]->Resize(LevelSide(w, k), LevelSide(h, k));
    if (ok) {
        BuildPyramids(*this);
        return true;
    }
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
