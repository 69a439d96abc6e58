// The merged picture of a PSD file of any bytes: a refusal leaves the picture as it was; a
// picture read has the header's size, no more pixels than the bytes can describe (PackBits
// expands at most 64 times, deflate 1032 times, a bitmap byte holds 8 pixels), and the codec
// table's read agrees with it.
#include "formats/psd/psd_codec.h"
#include "formats/psd/psd_reader.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImage32 image(1, 1);
    *image.PixelPtr(0, 0) = 0x12345678u;
    int dpi = -7;
    const ECodecStatus status = DecodePSDMergedImage(data, size, &image, &dpi);
    if (status == ECodecStatus::kOk) {
        FUZZ_CHECK(dpi >= 0);
        FUZZ_CHECK(int64_t(image.Width()) * image.Height() <= int64_t(size) * 8 * 1032);
    } else {
        FUZZ_CHECK(dpi == -7);
        FUZZ_CHECK(image.Width() == 1 && image.Height() == 1 &&
                   *image.PixelPtr(0, 0) == 0x12345678u);
    }
    TDecodedPicture picture;
    const TCodec codec = MakePsdCodec();
    FUZZ_CHECK(codec.read(data, size, &picture) == status);
    if (status == ECodecStatus::kOk) {
        FUZZ_CHECK(picture.frames.size() == 1);
        FUZZ_CHECK(picture.frames[0].image->Width() == image.Width());
    }
    return 0;
}
