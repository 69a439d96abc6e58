// The block compressor on outside bytes: arbitrary blocks decoded at a chosen capacity (never
// past it, nothing written on a refusal, a prefix of what a bigger room gives on success, the
// one-pass decoder alike), and arbitrary data compressed into exactly the promised room and
// decoded back. The input's first byte picks what is tried.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/io/block_compress.h"
#include "fuzz/fuzz_input.h"

namespace block_compress_fuzz {

int Decode(int level, const uint8_t* block, int length, uint8_t* out, int capacity) {
    if (level == 1) return neet::fastlz1_decompress(block, length, out, capacity);
    if (level == 2) return neet::fastlz2_decompress(block, length, out, capacity);
    return neet::fastlz_decompress(block, length, out, capacity);
}

void CheckDecode(const uint8_t* block, size_t n, int capacity, int level) {
    // Exactly capacity bytes, so a write past it shows under AddressSanitizer.
    std::vector<uint8_t> out(size_t(capacity), 0xA5);
    const int got =
        Decode(level, n ? block : nullptr, int(n), out.empty() ? nullptr : out.data(), capacity);
    FUZZ_CHECK(got >= 0 && got <= capacity);
    if (level == 0) {
        // The one-pass decoder, which reads the level as the dispatcher does, gives the same
        // result and, when it decodes, the same bytes; it too never writes past the capacity.
        std::vector<uint8_t> once(size_t(capacity), 0);
        const int gotOnce = neet::fastlz_decompress_one_pass(
            n ? block : nullptr, int(n), once.empty() ? nullptr : once.data(), capacity);
        FUZZ_CHECK(gotOnce == got);
        FUZZ_CHECK(got == 0 || std::memcmp(once.data(), out.data(), size_t(got)) == 0);
    }
    if (got == 0) {
        FUZZ_CHECK(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xA5; }));
        return;
    }
    // With more room the same block decodes to the same bytes.
    std::vector<uint8_t> wide(size_t(capacity) + 64, 0);
    FUZZ_CHECK(Decode(level, block, int(n), wide.data(), int(wide.size())) == got);
    FUZZ_CHECK(std::memcmp(wide.data(), out.data(), size_t(got)) == 0);
}

void CheckRoundTrip(const uint8_t* data, size_t n, int level) {
    const int length = int(n);
    std::vector<uint8_t> block(size_t(neet::fastlz_bound(length)));
    const uint8_t* in = n ? data : nullptr;
    uint8_t* dst = block.empty() ? nullptr : block.data();
    const int size = level == 1   ? neet::fastlz1_compress(in, length, dst)
                     : level == 2 ? neet::fastlz2_compress(in, length, dst)
                                  : neet::fastlz_compress(in, length, dst);
    FUZZ_CHECK(size >= 0 && size <= int(block.size()));
    if (n == 0) {
        FUZZ_CHECK(size == 0);
        return;
    }
    std::vector<uint8_t> back(n);
    FUZZ_CHECK(Decode(level, block.data(), size, back.data(), length) == length);
    FUZZ_CHECK(std::memcmp(back.data(), data, n) == 0);
    if (n > 1) FUZZ_CHECK(Decode(level, block.data(), size, back.data(), length - 1) == 0);
}

}  // namespace block_compress_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace block_compress_fuzz;
    TFuzzInput in(data, size);
    const int mode = in.Byte();
    const int level = (mode >> 1) % 3;  // 0: the dispatcher
    if (mode & 1) {
        const int capacity = in.Bool() ? in.Range(0, 300) : in.Range(0, 1 << 18);
        const size_t n = in.Remaining();
        CheckDecode(in.Take(n), n, capacity, level);
    } else {
        // Repeating the bytes makes long and far matches without a huge input.
        const int repeat = in.Range(1, 64);
        const size_t n = in.Remaining();
        const uint8_t* bytes = in.Take(n);
        std::vector<uint8_t> all;
        for (int r = 0; r < repeat; ++r) all.insert(all.end(), bytes, bytes + n);
        CheckRoundTrip(all.data(), all.size(), level);
    }
    return 0;
}
