// Both PackBits decoders on any bytes never write past their output, and agree: a row the row
// decoder takes whole decodes the same as a stream that ends where it ends, and exactly when the
// size walk gives its width; and the encoders' rows decode back to what they encoded.
#include <vector>

#include "formats/psd/psd_layout.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const size_t width = in.U16() % 700;
    const size_t rest = in.Remaining();
    const uint8_t* src = data + (size - rest);
    constexpr uint8_t kGuard = 0xA5;

    std::vector<uint8_t> row(width + 16, kGuard);
    const bool rowOk = DecodePackBitsRow(src, rest, row.data(), width);
    for (size_t i = width; i < row.size(); ++i) FUZZ_CHECK(row[i] == kGuard);

    std::vector<uint8_t> stream(width + 16, kGuard);
    size_t used = 0;
    const bool streamOk = DecodePackBitsStream(src, rest, stream.data(), width, &used);
    for (size_t i = width; i < stream.size(); ++i) FUZZ_CHECK(stream[i] == kGuard);
    FUZZ_CHECK(used <= rest);
    const int64_t decoded = PackBitsDecodedSize(src, rest);
    FUZZ_CHECK(rowOk == (decoded == int64_t(width)));
    if (rowOk) {
        FUZZ_CHECK(streamOk);
        FUZZ_CHECK(std::equal(row.begin(), row.begin() + long(width), stream.begin()));
    }

    // The input as a row to encode, both ways.
    std::vector<uint8_t> packed(PackBitsBound(rest));
    const size_t n = EncodePackBitsRow(src, rest, packed.data());
    FUZZ_CHECK(n <= packed.size());
    FUZZ_CHECK(PackBitsRowSize(src, rest) == n);
    std::vector<uint8_t> back(rest);
    FUZZ_CHECK(DecodePackBitsRow(packed.data(), n, back.data(), rest));
    FUZZ_CHECK(std::equal(back.begin(), back.end(), src));
    const uint8_t value = rest ? src[0] : 0;
    std::vector<uint8_t> uniform(PackBitsUniformSize(width));
    FUZZ_CHECK(EncodePackBitsUniformRow(value, width, uniform.data()) == uniform.size());
    std::vector<uint8_t> flat(width);
    FUZZ_CHECK(DecodePackBitsRow(uniform.data(), uniform.size(), flat.data(), width));
    for (uint8_t v : flat) FUZZ_CHECK(v == value);
    return 0;
}
