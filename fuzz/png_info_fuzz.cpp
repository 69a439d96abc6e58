// Any bytes through the chunk walk that tells stills from animations: the answers agree with
// each other and with the frame reader, and the playing time is a finite sum of delays.
#include <cmath>

#include "formats/png/apng_reader.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPNGInfo info;
    const bool read = ReadPNGInfo(data, size, &info);
    const bool animated = IsAPNG(data, size);
    const double seconds = ReadAPNGSummary(data, size);
    FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0.0);
    if (!read) {
        FUZZ_CHECK(!animated && seconds == 0.0);
        return 0;
    }
    FUZZ_CHECK(animated == info.animated);
    FUZZ_CHECK(info.width >= 0 && info.height >= 0 && info.dpi >= 0);
    if (!animated) FUZZ_CHECK(seconds == 0.0);
    if (animated) FUZZ_CHECK(info.frames >= 1 && info.frames <= 0x7FFFFFFFu);
    // Every fcTL holds at most 65535 / 1 seconds and takes 38 bytes.
    FUZZ_CHECK(seconds <= 65535.0 * double(size / 38 + 1));
    // The frame reader reads the same header.
    CAPNGReader reader;
    FUZZ_CHECK(reader.Open(data, size));
    CImage32 out;
    int index = 0, numerator = 0, denominator = 0;
    if (reader.ReadFrame(out, index, numerator, denominator)) {
        FUZZ_CHECK(reader.Header().width == info.width && reader.Header().height == info.height);
    }
    return 0;
}
