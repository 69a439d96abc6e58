// Any bytes through the APNG frame loop: the loop ends, every frame is a whole canvas of the
// header's size, a refused file gives no frame at all, and a picture read is written by our own
// writer and read back the same.
#include <cmath>
#include <vector>

#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAPNGReader reader;
    if (reader.Open(data, size)) {
        CImage32 out;
        int index = -1, numerator = 0, denominator = 0, frames = 0;
        while (reader.ReadFrame(out, index, numerator, denominator)) {
            FUZZ_CHECK(index == frames);
            FUZZ_CHECK(out.Width() == reader.Header().width &&
                       out.Height() == reader.Header().height);
            FUZZ_CHECK(numerator >= 0 && numerator <= 65535);
            FUZZ_CHECK(denominator >= 1 && denominator <= 65535);
            // Every frame costs at least a chunk header of the bytes.
            FUZZ_CHECK(size_t(frames) * 12 < size);
            ++frames;
        }
        FUZZ_CHECK(!reader.ReadFrame(out, index, numerator, denominator));
    } else {
        FUZZ_CHECK(reader.Status() == ECodecStatus::kCorrupt);
    }

    TDecodedPicture picture;
    const ECodecStatus status = LoadAPNG(data, size, &picture);
    if (status != ECodecStatus::kOk) {
        FUZZ_CHECK(picture.frames.empty());
        return 0;
    }
    FUZZ_CHECK(!picture.frames.empty() && picture.frames.size() <= size_t(kAPNGMaxFrames));
    FUZZ_CHECK(picture.animated == (picture.frames.size() > 1));
    const CImage32& first = *picture.frames[0].image;
    FUZZ_CHECK(PictureFitsBytes(first.Width(), first.Height(), 1, size));
    std::vector<uint8_t> encoded;
    FUZZ_CHECK(EncodePNG(first, TEncodeOptions(), &encoded) == ECodecStatus::kOk);
    TDecodedPicture again;
    FUZZ_CHECK(LoadAPNG(encoded.data(), encoded.size(), &again) == ECodecStatus::kOk);
    FUZZ_CHECK(again.frames.size() == 1);
    const CImage32& back = *again.frames[0].image;
    FUZZ_CHECK(back.Width() == first.Width() && back.Height() == first.Height());
    for (int y = 0; y < first.Height(); ++y)
        for (int x = 0; x < first.Width(); ++x) FUZZ_CHECK(back.RowPtr(y)[x] == first.RowPtr(y)[x]);
    return 0;
}
