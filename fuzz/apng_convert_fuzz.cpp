// Any bytes through the conversion of an animated PNG to a GIF: it ends, refuses with a reason
// and hands nothing on, or hands on a whole GIF of the frames it says it wrote.
#include <cstring>
#include <vector>

#include "formats/convert/apng_convert.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the target seconds (0 keeps every frame), the rest is the file.
    if (size < 1) return 0;
    const int seconds = data[0] % 8;
    const std::vector<uint8_t> sentinel = {7};
    std::vector<uint8_t> gif = sentinel;
    const TConvertResult result = ConvertApngBytesToGif(data + 1, size - 1, seconds, 4.0, &gif);
    FUZZ_CHECK(result.framesWritten <= result.framesRead);
    if (!result.Ok()) {
        FUZZ_CHECK(gif == sentinel);
        FUZZ_CHECK(result.failure != EConvertFailure::kSource ||
                   result.sourceStatus != ECodecStatus::kOk);
        return 0;
    }
    FUZZ_CHECK(result.framesWritten >= 1);
    if (seconds == 0) FUZZ_CHECK(result.framesWritten == result.framesRead);
    FUZZ_CHECK(gif.size() > 13 && std::memcmp(gif.data(), "GIF89a", 6) == 0);
    FUZZ_CHECK(gif.back() == 0x3B);
    return 0;
}
