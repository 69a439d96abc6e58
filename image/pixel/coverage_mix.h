// The rule that mixes a filtered value back with the original at a selection coverage m
// (1..254; callers store the new value at 255 and skip 0), one channel at a time, for 8- and
// 16-bit channels. Every filter that honours a selection mixes by these, whatever its depth.
#pragma once

#include <cstdint>

namespace neet {

// 8-bit channels: x = new m + old (255 - m) + 1, ((x >> 8) + x) >> 8, which is the quotient
// (new m + old (255 - m)) / 255 truncated.
inline uint32_t MixByte(uint32_t oldValue, uint32_t newValue, uint32_t m) {
    const uint32_t x = newValue * m + oldValue * (255 - m) + 1;
    return ((x >> 8) + x) >> 8;
}

// 16-bit channels: the same with the coverage widened to 16 bits (m 257), so the weights sum to
// 65535 and a value the filter leaves alone stays what it was at every coverage. The byte rule
// on 16-bit values falls short of the quotient by up to a level (65535 mixed with itself gives
// 65534), which is why every depth takes its own rule here.
inline uint32_t MixWord(uint32_t oldValue, uint32_t newValue, uint32_t m) {
    const uint64_t w = uint64_t(m) * 257;
    const uint64_t x = uint64_t(newValue) * w + uint64_t(oldValue) * (65535 - w) + 1;
    return uint32_t(((x >> 16) + x) >> 16);
}

// One channel of kBits bits (8 or 16) by its depth's rule, chosen when compiled.
template <int kBits>
inline uint32_t MixAtDepth(uint32_t oldValue, uint32_t newValue, uint32_t m) {
    static_assert(kBits == 8 || kBits == 16, "channels of 8 or 16 bits");
    if constexpr (kBits == 8)
        return MixByte(oldValue, newValue, m);
    else
        return MixWord(oldValue, newValue, m);
}

}  // namespace neet
