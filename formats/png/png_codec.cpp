#include "formats/png/png_codec.h"

#include "engine/color/icc_profiles.h"
#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "formats/png/png_chunks.h"

namespace neet {

namespace {

bool SniffPng(const uint8_t* head, size_t size) {
    return HasPNGSignature(head, size);
}

// Still pictures too go through the program's own reader: Qt's turns low-depth grey, palette
// and 16-bit pictures into wrong samples, and inflates past what a picture needs.
ECodecStatus ReadPng(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    return LoadAPNG(data, size, out);
}

ECodecStatus WritePng(const CImage32& image, const TEncodeOptions& options,
                      std::vector<uint8_t>* out) {
    return EncodePNG(image, options, out);
}

bool LoadPngProfile(CMangaICCProfiles& profiles, const std::wstring& path) {
    return profiles.LoadFromPng(path);
}

}  // namespace

TCodec MakePngCodec() {
    TCodec codec = MakeCodec("PNG", {"png", "apng"}, SniffPng, ReadPng, WritePng);
    codec.saveQuestion = ESaveQuestion::kTransparency;
    codec.loadProfile = LoadPngProfile;
    return codec;
}

}  // namespace neet
