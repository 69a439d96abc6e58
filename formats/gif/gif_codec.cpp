#include "formats/gif/gif_codec.h"

#include "formats/gif/gif_check.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/still_gif.h"
#include "formats/registry/qt_picture.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffGif(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "GIF87a", 6) || HeadStartsWith(head, size, "GIF89a", 6);
}

// Qt's reader shows a first frame cut short or coded with impossible code sizes as if it were
// whole; such files are refused before it sees them.
ECodecStatus ReadGif(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (out) *out = TDecodedPicture();
    if (!out) return ECodecStatus::kUnsupported;
    const ECodecStatus checked = CheckGifFirstFrame(data, size);
    if (checked != ECodecStatus::kOk) return checked;
    return ReadPictureWithQt(data, size, out);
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
    TCodec codec = MakeCodec("GIF", {"gif"}, SniffGif, ReadGif, WriteGif);
    codec.exportOnly = true;
    return codec;
}

}  // namespace neet
