#include "formats/psd/psd_cmyk.h"

#include <memory>
#include <new>

#include "base/io/atomic_file.h"
#include "base/io/byte_buffer.h"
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
    std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(composite.columns) * 128]);
    std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[size_t(w) * 3]);
    std::unique_ptr<uint16_t[]> cmyk(new (std::nothrow) uint16_t[size_t(w) * kCmykChannels]);
    if (!planes || !row || !rgb || !cmyk) {
        if (planes) file.EndAppend(plane * kCmykChannels, false);
        return EPsdCmykResult::kOutOfMemory;
    }
    for (int y = 0; y < h; ++y) {
        composite.GetSpan(row.get(), 0, y, w);
        PackRowOverWhite(row.get(), w, rgb.get());
        icc->TransformToCmyk(rgb.get(), cmyk.get(), w);
        uint8_t* c = planes + int64_t(y) * w;
        SplitRowInverted(cmyk.get(), w, c, c + plane, c + 2 * plane, c + 3 * plane);
        ReportProgress(progress, y, h);
    }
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
