#include "formats/psd/psd_cmyk.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "base/io/atomic_file.h"
#include "base/io/byte_buffer.h"
#include "base/system/parallel.h"
#include "engine/color/icc_profiles.h"
#include "engine/document/document.h"
#include "engine/render/drawer.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kCmykChannels = 4;

// Lays one composite row over opaque white and packs it as red, green, blue bytes.
void PackRowOverWhite(const uint32_t* row, int width, uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        const uint32_t c = row[x];
        const uint32_t a = c >> 24;
        if (a == 255) {
            // Over white at full alpha is the colour itself.
            rgb[0] = uint8_t(c >> 16);
            rgb[1] = uint8_t(c >> 8);
            rgb[2] = uint8_t(c);
        } else {
            rgb[0] = PsdOverWhite((c >> 16) & 0xFF, a);
            rgb[1] = PsdOverWhite((c >> 8) & 0xFF, a);
            rgb[2] = PsdOverWhite(c & 0xFF, a);
        }
        rgb += 3;
    }
}

// The file stores no ink as 255: each plane gets 255 minus the top byte of the 16-bit value.
void SplitRowInverted(const uint16_t* cmyk, int width, uint8_t* c, uint8_t* m, uint8_t* y,
                      uint8_t* k) {
    for (int x = 0; x < width; ++x) {
        c[x] = uint8_t(255 - (cmyk[0] >> 8));
        m[x] = uint8_t(255 - (cmyk[1] >> 8));
        y[x] = uint8_t(255 - (cmyk[2] >> 8));
        k[x] = uint8_t(255 - (cmyk[3] >> 8));
        cmyk += 4;
    }
}

// Rows a worker takes at a time, and rows it hands Little CMS in one call: one call per chunk
// keeps the transform's own per-call work and the profiles' lock out of the rows, and small bands
// keep every worker busy to the end on a loaded machine.
constexpr int kBandRows = 32;
constexpr int kChunkRows = 8;

// One worker's rows, made on its first band.
struct TCmykScratch {
    std::vector<uint32_t> row;
    std::vector<uint8_t> rgb;
    std::vector<uint16_t> cmyk;
};

// What every band job shares.
struct TCmykJob {
    const CImageTile<CImage32, 128>* composite = nullptr;
    CMangaICCProfiles* icc = nullptr;
    uint8_t* planes = nullptr;
    int64_t plane = 0;
    int width = 0;
    std::unique_ptr<TCmykScratch> scratch[kMaxThreads];
    std::atomic<bool> ok{true};
};

struct TCmykBand {
    TCmykJob* job;
    int firstRow;
    int rows;
};

TCmykScratch* ScratchFor(TCmykJob& job, int thread) {
    if (thread < 0 || thread >= kMaxThreads) return nullptr;
    std::unique_ptr<TCmykScratch>& scratch = job.scratch[thread];
    if (scratch) return scratch.get();
    scratch.reset(new (std::nothrow) TCmykScratch);
    if (!scratch) return nullptr;
    try {
        scratch->row.resize(size_t(job.composite->columns) * 128);
        scratch->rgb.resize(size_t(job.width) * 3 * kChunkRows);
        scratch->cmyk.resize(size_t(job.width) * kCmykChannels * kChunkRows);
    } catch (const std::bad_alloc&) {
        scratch.reset();
    }
    return scratch.get();
}

void ConvertBand(TParallelFuncParam* param) {
    int thread = 0;
    auto* band = static_cast<TCmykBand*>(GetParallelParam(param, &thread, nullptr, nullptr));
    TCmykJob& job = *band->job;
    TCmykScratch* scratch = ScratchFor(job, thread);
    if (!scratch) {
        job.ok.store(false);
        return;
    }
    const int w = job.width;
    const int end = band->firstRow + band->rows;
    for (int top = band->firstRow; top < end; top += kChunkRows) {
        const int rows = std::min(kChunkRows, end - top);
        for (int r = 0; r < rows; ++r) {
            job.composite->GetSpan(scratch->row.data(), 0, top + r, w);
            PackRowOverWhite(scratch->row.data(), w, scratch->rgb.data() + size_t(r) * w * 3);
        }
        job.icc->TransformToCmyk(scratch->rgb.data(), scratch->cmyk.data(), w * rows);
        for (int r = 0; r < rows; ++r) {
            uint8_t* c = job.planes + int64_t(top + r) * w;
            SplitRowInverted(scratch->cmyk.data() + size_t(r) * w * kCmykChannels, w, c,
                             c + job.plane, c + 2 * job.plane, c + 3 * job.plane);
        }
    }
}

}  // namespace

EPsdCmykResult EncodePSDCMYK(CMangaEngine& document, const CImage32* thumbnail,
                             TPsdJpegEncoder encoder, TProgressFunc progress, CByteBuffer& file) {
    CMangaICCProfiles* icc = document.GetICCProfiles();
    if (!icc || !icc->GetEnabled() || !icc->GetCmykView() || !icc->CreateTransforms())
        return EPsdCmykResult::kNoTransform;
    const int w = document.GetWidth();
    const int h = document.GetHeight();
    if (w < 1 || h < 1 || w > kPsdMaxSide || h > kPsdMaxSide) return EPsdCmykResult::kTooLarge;

    file.Reset();
    AppendPsdHeader(file, kCmykChannels, w, h, 8, kPsdModeCMYK);
    file.AppendInt32(0, true);  // no colour mode data
    CByteBuffer resolution, thumb, guides, profile;
    AppendPsdResolution(resolution, document.GetDpi());
    AppendPsdThumbnail(thumb, thumbnail, encoder);
    AppendPsdGuides(guides, document.guides);
    if (icc->HasCmykProfile()) AppendPsdIccProfile(profile, icc->GetCmykData());
    AppendPsdResourceSection(file, {&resolution, &thumb, &guides, &profile});
    file.AppendInt32(0, true);  // no layer and mask section
    file.AppendInt16(0, true);  // raw planes
    if (file.Failed() || resolution.Failed() || thumb.Failed() || guides.Failed() ||
        profile.Failed())
        return EPsdCmykResult::kOutOfMemory;

    CImageTile<CImage32, 128> composite;
    CMangaDrawOption option;
    option.background = document.GetBackgroundColor();
    if (!composite.Resize(w, h) ||
        !CMangaEngine::RenderToImageParallel(&composite, nullptr, &document, option, nullptr))
        return EPsdCmykResult::kOutOfMemory;

    // The four planes follow the header in the file itself, so they are filled in place.
    const int64_t plane = int64_t(w) * h;
    uint8_t* planes = file.BeginAppend(plane * kCmykChannels);
    if (!planes) return EPsdCmykResult::kOutOfMemory;
    // Bands of rows are converted side by side; each worker owns its scratch and its rows.
    std::unique_ptr<TCmykJob> job(new (std::nothrow) TCmykJob);
    if (!job) {
        file.EndAppend(plane * kCmykChannels, false);
        return EPsdCmykResult::kOutOfMemory;
    }
    job->composite = &composite;
    job->icc = icc;
    job->planes = planes;
    job->plane = plane;
    job->width = w;
    std::vector<TCmykBand> bands;
    std::vector<TCmykBand*> items;
    try {
        for (int y = 0; y < h; y += kBandRows)
            bands.push_back({job.get(), y, std::min(kBandRows, h - y)});
        for (TCmykBand& band : bands) items.push_back(&band);
    } catch (const std::bad_alloc&) {
        file.EndAppend(plane * kCmykChannels, false);
        return EPsdCmykResult::kOutOfMemory;
    }
    TParallelFunc convert(ConvertBand);
    convert.Run(items);
    ReportProgress(progress, h, h);
    const bool ok = job->ok.load() && convert.state == kParallelFinished;
    file.EndAppend(plane * kCmykChannels, ok);
    return !ok || file.Failed() ? EPsdCmykResult::kOutOfMemory : EPsdCmykResult::kOk;
}

EPsdCmykResult SavePSDCMYK(const std::wstring& path, CMangaEngine& document,
                           const CImage32* thumbnail, TPsdJpegEncoder encoder,
                           TProgressFunc progress) {
    CByteBuffer file;
    const EPsdCmykResult result = EncodePSDCMYK(document, thumbnail, encoder, progress, file);
    if (result != EPsdCmykResult::kOk) return result;
    if (!WriteFileAtomically(path, file.GetData(), size_t(file.GetSize())))
        return EPsdCmykResult::kWriteFailed;
    return EPsdCmykResult::kOk;
}

}  // namespace neet
