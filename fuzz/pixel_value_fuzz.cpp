// Per-pixel helpers against wide-integer models: value and colour accumulators over many
// samples (sums never wrap), histogram counts over rows with padding, luma ranges and the
// 32/64-bit widening round trip.
#include <vector>

#include "base/numeric/pixel_value.h"
#include "fuzz/fuzz_input.h"

// The first byte picks one of three independent tests. Each feeds the same samples to the helper
// and to a plain 64-bit model, then compares the results exactly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const int kind = in.Byte() % 3;
    if (kind == 0) {
        // Each sample may repeat many times, so large counts come from small inputs.
        neet::TValueAccumulator acc;
        uint64_t sum = 0, count = 0, set = 0;
        const bool one = in.Bool();
        // The limit is tested before each batch, so the count can pass 4194304 by up to 4095. With
        // 16-bit values the sum then goes far beyond 32 bits.
        while (!in.Empty() && count < (1u << 22)) {
            const uint32_t v = one ? in.Byte() & 1 : in.U16();
            const int repeat = in.Range(1, 4096);
            for (int i = 0; i < repeat; ++i) {
                if (one)
                    acc.Add1(v);
                else
                    acc.Add16(v);
            }
            sum += uint64_t(v) * repeat;
            set += v ? repeat : 0;
            count += repeat;
        }
        if (one) {
            // A tie counts as set: 2 ones in 4 samples give 1. The test for set != 0 covers no
            // samples at all, where 0 >= 0 would hold.
            FUZZ_CHECK(acc.Get1() == (set != 0 && 2 * set >= count ? 1u : 0u));
        } else {
            // The mean is cut, not rounded: 1 and 2 give 1.
            FUZZ_CHECK(acc.Get16() == (count ? uint32_t(sum / count) : 0u));
        }
    } else if (kind == 1) {
        neet::TColorAccumulator acc;
        uint64_t sb = 0, sg = 0, sr = 0, sa = 0, count = 0;
        const bool wide = in.Bool();
        const int bits = wide ? 16 : 8;
        const uint64_t mask = wide ? 0xFFFF : 0xFF;
        while (!in.Empty()) {
            const uint64_t p = wide ? in.U64() : in.U32();
            if (wide)
                acc.Add64(p);
            else
                acc.Add32(uint32_t(p));
            const uint64_t a = (p >> (3 * bits)) & mask;
            ++count;
            sa += a;
            sr += ((p >> (2 * bits)) & mask) * a;
            sg += ((p >> bits) & mask) * a;
            sb += (p & mask) * a;
        }
        // Colours are means weighted by alpha, alpha a plain mean. 0xFF0000FF and 0x00FFFFFF give
        // 0x7F0000FF: the transparent pixel adds no colour, and alpha is 255 / 2 = 127.
        const uint64_t want = sa == 0 || count == 0
                                  ? 0
                                  : (sb / sa) | (sg / sa) << bits | (sr / sa) << (2 * bits) |
                                        (sa / count) << (3 * bits);
        FUZZ_CHECK((wide ? acc.Get64() : uint64_t(acc.Get32())) == want);
    } else {
        const int w = in.Range(0, 40), h = in.Range(0, 8), pad = in.Range(0, 3);
        const bool wide = in.Bool();
        const int bpr = wide ? (w + pad) * 8 : w + pad;
        // The spare 8 bytes keep the buffer non-empty when the width or height is 0.
        std::vector<uint8_t> rows(size_t(bpr) * h + 8);
        // Padding gets input bytes too, so counting it by mistake would show in the totals.
        for (uint8_t& b : rows) b = in.Byte();
        uint64_t counters[256] = {}, model[256] = {};
        if (wide) {
            neet::CountValues64(counters, reinterpret_cast<const uint64_t*>(rows.data()), w, h,
                                bpr);
        } else {
            neet::CountValues8(counters, rows.data(), w, h, bpr);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!wide) {
                    ++model[rows[size_t(y) * bpr + x]];
                    continue;
                }
                uint64_t p;
                std::memcpy(&p, rows.data() + size_t(y) * bpr + size_t(x) * 8, 8);
                // Fully transparent pixels are not counted; an alpha of 1 already counts in full.
                if ((p >> 48) == 0) continue;
                // The upper byte of each 16-bit colour is the bin: 0x0001123456789ABC counts 0x12,
                // 0x56 and 0x9A.
                ++model[(p >> 40) & 0xFF];
                ++model[(p >> 24) & 0xFF];
                ++model[(p >> 8) & 0xFF];
            }
        for (int i = 0; i < 256; ++i) FUZZ_CHECK(counters[i] == model[i]);
        const uint32_t p = in.U32();
        FUZZ_CHECK(neet::Pixel64To32(neet::Pixel32To64(p)) == p);
        FUZZ_CHECK(neet::GetLuminance32(p) <= 255 && neet::GetLuminance64(in.U64()) <= 65535);
        // White must reach exactly 255 at any alpha, so the weights may not lose a unit to
        // rounding.
        FUZZ_CHECK(neet::GetLuminance32(p | 0xFFFFFF) == 255);
    }
    return 0;
}
