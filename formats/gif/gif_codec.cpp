#include "formats/gif/gif_codec.h"

#include "formats/gif/gif_encoder.h"
#include "formats/gif/still_gif.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffGif(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "GIF87a", 6) || HeadStartsWith(head, size, "GIF89a", 6);
}

ECodecStatus WriteGif(const CImage32& image, const TEncodeOptions& options,
                      std::vector<uint8_t>* out) {
    if (!out || !image.HasPixels()) return ECodecStatus::kUnsupported;
    if (!EncodeStillGif(image, options.transparent, out)) {
        // Within the encoder's sizes only memory can fail.
        return GifSizeAccepted(image.Width(), image.Height()) ? ECodecStatus::kOutOfMemory
                                                              : ECodecStatus::kTooLarge;
    }
    return ECodecStatus::kOk;
}

}  // namespace

TCodec MakeGifCodec() {
    return MakeCodec("GIF", {"gif"}, SniffGif, ReadPictureWithQt, WriteGif);
}

}  // namespace neet
