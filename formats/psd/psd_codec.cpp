#include "formats/psd/psd_codec.h"

#include "formats/psd/psd_reader.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffPsd(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "8BPS", 4);
}

ECodecStatus ReadPsdPicture(const uint8_t* data, size_t size, TDecodedPicture* out) {
    std::unique_ptr<CImage32> image(new (std::nothrow) CImage32());
    if (!image) return ECodecStatus::kOutOfMemory;
    int dpi = 0;
    const ECodecStatus status = DecodePSDMergedImage(data, size, image.get(), &dpi);
    if (status != ECodecStatus::kOk) return status;
    TDecodedPicture picture;
    TDecodedFrame frame;
    frame.image = std::move(image);
    picture.frames.push_back(std::move(frame));
    picture.dpi = dpi;
    *out = std::move(picture);
    return ECodecStatus::kOk;
}

}  // namespace

TCodec MakePsdCodec() {
    TCodec codec = MakeCodec("PSD", {"psd"}, SniffPsd, ReadPsdPicture, nullptr);
    codec.opensAsDocument = true;
    return codec;
}

}  // namespace neet
