#include "formats/psd/psd_cmyk.h"

#include <algorithm>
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
        rgb[0] = PsdOverWhite((c >> 16) & 0xFF, a);
        rgb[1] = PsdOverWhite((c >> 8) & 0xFF, a);
        rgb[2] = PsdOverWhite(c & 0xFF, a);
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

// Rows converted by one worker, with its own scratch.
struct TCmykScratch {
    std::vector<uint32_t> row;
    std::vector<uint8_t> rgb;
    std::vector<uint16_t> cmyk;
};

// What every band job shares; each band is one row of tiles.
struct TCmykJob {
    const CImageTile<CImage32, 128>* composite = nullptr;
    CMangaICCProfiles* icc = nullptr;
    uint8_t* planes = nullptr;
    int64_t plane = 0;
    int width = 0;
    TCmykScratch scratch[kMaxThreads];
};

struct TCmykBand {
    TCmykJob* job;
    int firstRow;
    int rows;
};

void ConvertBand(TParallelFuncParam* param) {
    int thread = 0;
    auto* band = static_cast<TCmykBand*>(GetParallelParam(param, &thread, nullptr, nullptr));
    TCmykJob& job = *band->job;
    TCmykScratch& scratch = job.scratch[thread];
    const int w = job.width;
    for (int y = band->firstRow; y < band->firstRow + band->rows; ++y) {
        job.composite->GetSpan(scratch.row.data(), 0, y, w);
        PackRowOverWhite(scratch.row.data(), w, scratch.rgb.data());
        job.icc->TransformToCmyk(scratch.rgb.data(), scratch.cmyk.data(), w);
        uint8_t* c = job.planes + int64_t(y) * w;
        SplitRowInverted(scratch.cmyk.data(), w, c, c + job.plane, c + 2 * job.plane,
                         c + 3 * job.plane);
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
    for (TCmykScratch& scratch : job->scratch) {
        scratch.row.resize(size_t(composite.columns) * 128);
        scratch.rgb.resize(size_t(w) * 3);
        scratch.cmyk.resize(size_t(w) * kCmykChannels);
    }
    std::vector<TCmykBand> bands;
    for (int y = 0; y < h; y += 128) bands.push_back({job.get(), y, std::min(128, h - y)});
    std::vector<TCmykBand*> items;
    for (TCmykBand& band : bands) items.push_back(&band);
    TParallelFunc convert(ConvertBand);
    convert.Run(items);
    ReportProgress(progress, h, h);
    file.EndAppend(plane * kCmykChannels, true);
    return file.Failed() ? EPsdCmykResult::kOutOfMemory : EPsdCmykResult::kOk;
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
