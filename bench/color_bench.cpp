// Colour management: the display conversion and the soft proof of a 1024 x 1024 picture, beside
// two peers doing the same Adobe RGB to sRGB conversion in the same run: Little CMS converting
// the 32-bit pixels in place (alpha copied by the library) and Qt's own colour engine. Wall
// time, since Qt splits large pictures over threads.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <QColorSpace>
#include <QImage>
#include <cstdint>
#include <vector>

#include "base/io/file.h"
#include "engine/color/icc_profiles.h"
#include "image/plain/image.h"

namespace {

constexpr int kSide = 1024;

void FillPicture(neet::CImage32& image) {
    image.Resize(kSide, kSide);
    uint32_t seed = 1;
    for (int y = 0; y < kSide; ++y) {
        uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < kSide; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = seed | 0xff000000u;
        }
    }
}

QByteArray AdobeProfile() {
    return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
}

void SetPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// The picture converted again and again by a set that is switched on here.
void RunTransformImage(benchmark::State& state, neet::CMangaICCProfiles& icc) {
    icc.ResetTransforms();
    icc.SetEnabled(true);
    neet::CImage32 image;
    FillPicture(image);
    for (auto _ : state) {
        icc.TransformImage(image);
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}

void BM_TransformImageDisplay(benchmark::State& state) {
    const QByteArray adobe = AdobeProfile();
    neet::CMangaICCProfiles icc;
    icc.LoadRgbProfile(adobe.constData(), adobe.size());
    RunTransformImage(state, icc);
}
BENCHMARK(BM_TransformImageDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransformImageSoftProof(benchmark::State& state) {
    const QByteArray adobe = AdobeProfile();
    neet::CFileBuffer cmyk;
    if (!cmyk.Load(L"/usr/share/color/icc/ghostscript/default_cmyk.icc")) {
        state.SkipWithError("no CMYK profile installed");
        return;
    }
    neet::CMangaICCProfiles icc;
    icc.LoadRgbProfile(adobe.constData(), adobe.size());
    icc.LoadCmykProfile(cmyk.GetData(), cmyk.GetSize());
    icc.SetCmykView(true);
    RunTransformImage(state, icc);
}
BENCHMARK(BM_TransformImageSoftProof)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: one Little CMS transform over the 32-bit words, alpha carried by the library.
void BM_PeerLcmsInPlaceBgra(benchmark::State& state) {
    const QByteArray adobe = AdobeProfile();
    cmsHPROFILE in = cmsOpenProfileFromMem(adobe.constData(), cmsUInt32Number(adobe.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGRA_8, out, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
    neet::CImage32 image;
    FillPicture(image);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) cmsDoTransform(t, image.RowPtr(y), image.RowPtr(y), kSide);
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    SetPixels(state);
}
BENCHMARK(BM_PeerLcmsInPlaceBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: Qt's colour engine on a copy of the picture.
void BM_PeerQtConvertToColorSpace(benchmark::State& state) {
    neet::CImage32 source;
    FillPicture(source);
    QImage picture(reinterpret_cast<const uchar*>(source.RowPtr(0)), kSide, kSide,
                   QImage::Format_ARGB32);
    picture = picture.copy();
    picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QColorSpace srgb(QColorSpace::SRgb);
    for (auto _ : state) {
        picture.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
        picture.convertToColorSpace(srgb);
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}
BENCHMARK(BM_PeerQtConvertToColorSpace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
