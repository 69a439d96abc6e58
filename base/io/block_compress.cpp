#include "base/io/block_compress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace neet {

namespace {

constexpr int kHashSize = 8192;
constexpr int kMaxCopy = 32;
// Level 1 reaches 8192 bytes back; level 2 writes nearer matches with 13 bits and the rest as
// far matches with a 16-bit field past that.
constexpr int kNearWindow = 8191;
constexpr int kLevel1Window = 8192;
constexpr int kLevel2Window = 65535 + kNearWindow - 1;
constexpr int kLevel2Threshold = 65536;
// The longest input whose output room still fits in an int; longer ones are refused.
constexpr int kMaxInput = 2082408384;
static_assert(int64_t(kMaxInput) + (kMaxInput + 31) / 32 <= INT32_MAX, "room fits");
static_assert(int64_t(kMaxInput) + 1 + (kMaxInput + 32) / 32 > INT32_MAX, "largest such input");

inline uint32_t HashAt(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    v ^= (uint32_t(p[1]) | (uint32_t(p[2]) << 8)) ^ (v >> 3);
    return v & (kHashSize - 1);
}

template <int Level>
int CompressLevel(const void* input, int length, void* output) {
    if (length <= 0 || length > kMaxInput || !input || !output) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    if (length < 4) {
        out[0] = uint8_t(length - 1);
        std::memcpy(out + 1, in, size_t(length));
        return length + 1;
    }

    const int n = length;
    const int bound = n - 2;
    const int limit = n - 12;
    int32_t table[kHashSize] = {};  // every entry at the input start

    int op = 0;
    int copy = 2;
    out[op++] = kMaxCopy - 1;
    out[op++] = in[0];
    out[op++] = in[1];
    int ip = 2;

    while (ip < limit) {
        const int anchor = ip;
        int len = 3;
        int distance = 0;
        bool match = false;
        if (Level == 2 && in[ip] == in[ip - 1] && in[ip - 1] == in[ip + 1] &&
            in[ip] == in[ip + 2]) {
            distance = 1;
            match = true;
        } else {
            const uint32_t h = HashAt(in + ip);
            const int ref = table[h];
            table[h] = anchor;
            distance = anchor - ref;
            const int window = Level == 1 ? kLevel1Window : kLevel2Window;
            if (distance > 0 && distance < window && in[ref] == in[ip] &&
                in[ref + 1] == in[ip + 1] && in[ref + 2] == in[ip + 2]) {
                match = true;
                if (Level == 2 && distance >= kNearWindow) {
                    // A far match costs two bytes more, so it must cover five.
                    if (in[ref + 3] != in[ip + 3] || in[ref + 4] != in[ip + 4])
                        match = false;
                    else
                        len = 5;
                }
            }
        }

        if (!match) {
            out[op++] = in[anchor];
            ip = anchor + 1;
            if (++copy == kMaxCopy) {
                copy = 0;
                out[op++] = kMaxCopy - 1;
            }
            continue;
        }

        // Extend the match. The rule (eight unconditional pairs, then up to the bound, the last
        // compared byte always left out) is the one that gives FastLZ's exact bytes.
        int p = anchor + len;
        int s = p - distance;
        if (distance == 1) {
            const uint8_t x = in[p - 1];
            while (p < bound && in[s++] == x) ++p;
        } else {
            bool stopped = false;
            for (int k = 0; k < 8 && !stopped; ++k) stopped = in[s++] != in[p++];
            if (!stopped)
                while (p < bound)
                    if (in[s++] != in[p++]) break;
        }
        const int end = p - 1;

        if (copy)
            out[op - copy - 1] = uint8_t(copy - 1);
        else
            --op;  // the placeholder control byte received no literal
        copy = 0;

        int code = end - anchor - 2;
        int biased = distance - 1;
        if (Level == 1) {
            while (code > 262) {
                out[op++] = uint8_t(224 + (biased >> 8));
                out[op++] = 253;
                out[op++] = uint8_t(biased & 255);
                code -= 262;
            }
            if (code < 7) {
                out[op++] = uint8_t((code << 5) + (biased >> 8));
                out[op++] = uint8_t(biased & 255);
            } else {
                out[op++] = uint8_t(224 + (biased >> 8));
                out[op++] = uint8_t(code - 7);
                out[op++] = uint8_t(biased & 255);
            }
        } else if (biased < kNearWindow) {
            if (code < 7) {
                out[op++] = uint8_t((code << 5) + (biased >> 8));
            } else {
                out[op++] = uint8_t(224 + (biased >> 8));
                for (code -= 7; code >= 255; code -= 255) out[op++] = 255;
                out[op++] = uint8_t(code);
            }
            out[op++] = uint8_t(biased & 255);
        } else {
            biased -= kNearWindow;
            if (code < 7) {
                out[op++] = uint8_t((code << 5) + 31);
            } else {
                out[op++] = 255;
                for (code -= 7; code >= 255; code -= 255) out[op++] = 255;
                out[op++] = uint8_t(code);
            }
            out[op++] = 255;
            out[op++] = uint8_t(biased >> 8);
            out[op++] = uint8_t(biased & 255);
        }

        // A far match may end on the last input byte; the hash of the position before it would
        // read past the input, and the table is not consulted again once past the limit.
        if (end < limit) {
            table[HashAt(in + end - 2)] = end - 2;
            table[HashAt(in + end - 1)] = end - 1;
        }
        ip = end;
        out[op++] = kMaxCopy - 1;
    }

    // A new control byte only when input remains: one opened after the last literal would be
    // dropped again, but written one byte past the promised room first.
    while (ip < n) {
        out[op++] = in[ip++];
        if (++copy == kMaxCopy && ip < n) {
            copy = 0;
            out[op++] = kMaxCopy - 1;
        }
    }
    if (copy)
        out[op - copy - 1] = uint8_t(copy - 1);
    else
        --op;

    if (Level == 2) out[0] |= 1 << 5;
    return op;
}

// One unaligned 16-byte load and store.
inline void Copy16(uint8_t* dst, const uint8_t* src) {
    std::memcpy(dst, src, 16);
}

// Eight bytes repeating the distance bytes at src; distance is 1, 2, 4 or 8.
inline uint64_t Pattern8(const uint8_t* src, size_t distance) {
    uint64_t pattern = 0;
    if (distance == 8) {
        std::memcpy(&pattern, src, 8);
    } else if (distance == 4) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        pattern = v * 0x0000000100000001ull;
    } else if (distance == 2) {
        uint16_t v;
        std::memcpy(&v, src, 2);
        pattern = v * 0x0001000100010001ull;
    } else {
        pattern = src[0] * 0x0101010101010101ull;
    }
    return pattern;
}

// Walks the block's instructions; with Write it also copies them. Returns the decoded size,
// or 0 when an instruction is cut off or would write past capacity or read before the output.
// Writing may run up to 32 bytes past an instruction's end while that stays below room (at most
// capacity): a fixed-size copy costs far less than one of the exact length, and later
// instructions write the right bytes there.
template <int Level, bool Write>
size_t Walk(const uint8_t* in, size_t n, uint8_t* out, size_t capacity, size_t room) {
    size_t ip = 0;
    size_t op = 0;
    uint32_t ctrl = in[ip++] & 31;
    for (;;) {
        if (ctrl < 32) {
            const size_t run = ctrl + 1;
            if (run > capacity - op || run > n - ip) return 0;
            if (Write) {
                if (room - op >= size_t(kMaxCopy) && n - ip >= size_t(kMaxCopy)) {
                    Copy16(out + op, in + ip);
                    Copy16(out + op + 16, in + ip + 16);
                } else {
                    std::memcpy(out + op, in + ip, run);
                }
            }
            op += run;
            ip += run;
        } else {
            size_t len = (ctrl >> 5) - 1;
            const size_t high = size_t(ctrl & 31) << 8;
            if (len == 6) {
                if (Level == 1) {
                    if (ip >= n) return 0;
                    len += in[ip++];
                } else {
                    uint8_t extra = 0;
                    do {
                        if (ip >= n) return 0;
                        extra = in[ip++];
                        len += extra;
                    } while (extra == 255);
                }
            }
            if (ip >= n) return 0;
            const uint8_t low = in[ip++];
            size_t distance = high + low + 1;
            if (Level == 2 && low == 255 && high == (31u << 8)) {
                if (n - ip < 2) return 0;
                distance = ((size_t(in[ip]) << 8) | in[ip + 1]) + kNearWindow + 1;
                ip += 2;
            }
            len += 3;
            if (len > capacity - op || distance > op) return 0;
            if (Write) {
                uint8_t* dst = out + op;
                const uint8_t* src = dst - distance;
                if (room - op >= len + 32) {
                    if (distance >= 16) {
                        // Each chunk reads only bytes written before it.
                        for (size_t i = 0; i < len; i += 16) Copy16(dst + i, src + i);
                    } else if ((distance & (distance - 1)) == 0) {
                        // A pattern of 1, 2, 4 or 8 bytes (a run of one pixel) fills eight bytes
                        // that are stored over and over, with no load waiting on a store.
                        const uint64_t pattern = Pattern8(src, distance);
                        for (size_t i = 0; i < len; i += 16) {
                            std::memcpy(dst + i, &pattern, 8);
                            std::memcpy(dst + i + 8, &pattern, 8);
                        }
                    } else {
                        // A short distance repeats a pattern: its first 16 bytes byte by byte,
                        // then chunks from a whole number of periods back, at least 16 bytes,
                        // which the pattern (extended back over the source) already holds.
                        for (size_t i = 0; i < 16; ++i) dst[i] = src[i];
                        const size_t step = distance * ((15 + distance) / distance);
                        for (size_t i = 16; i < len; i += 16) Copy16(dst + i, dst + i - step);
                    }
                } else if (distance >= len) {
                    std::memcpy(dst, src, len);
                } else if (distance == 1) {
                    std::memset(dst, *src, len);
                } else {
                    // A distance shorter than the length repeats a pattern: what a byte-by-byte
                    // copy gives, in chunks that double as the repeated part grows.
                    size_t left = len;
                    while (left) {
                        const size_t chunk = left < size_t(dst - src) ? left : size_t(dst - src);
                        std::memcpy(dst, src, chunk);
                        dst += chunk;
                        left -= chunk;
                    }
                }
            }
            op += len;
        }
        if (ip >= n) break;
        ctrl = in[ip++];
    }
    return op;
}

template <int Level>
int DecompressLevel(const void* input, int length, void* output, int capacity) {
    if (!input || length <= 0 || !output || capacity <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    // Checked in full first, so that a damaged block leaves the output untouched and nothing
    // past the decoded size is written.
    const size_t total = Walk<Level, false>(in, size_t(length), nullptr, size_t(capacity), 0);
    if (total == 0) return 0;
    Walk<Level, true>(in, size_t(length), static_cast<uint8_t*>(output), size_t(capacity), total);
    return int(total);
}

}  // namespace

int fastlz_bound(int length) {
    return length > 0 && length <= kMaxInput ? length + (length - 1) / 32 + 1 : 0;
}

int fastlz1_compress(const void* input, int length, void* output) {
    return CompressLevel<1>(input, length, output);
}

int fastlz2_compress(const void* input, int length, void* output) {
    return CompressLevel<2>(input, length, output);
}

int fastlz1_decompress(const void* input, int length, void* output, int capacity) {
    return DecompressLevel<1>(input, length, output, capacity);
}

int fastlz2_decompress(const void* input, int length, void* output, int capacity) {
    return DecompressLevel<2>(input, length, output, capacity);
}

int fastlz_compress(const void* input, int length, void* output) {
    return length < kLevel2Threshold ? fastlz1_compress(input, length, output)
                                     : fastlz2_compress(input, length, output);
}

int fastlz_decompress_one_pass(const void* input, int length, void* output, int capacity) {
    if (!input || length <= 0 || !output || capacity <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    uint8_t* out = static_cast<uint8_t*>(output);
    const int level = (in[0] >> 5) + 1;
    const size_t n = size_t(length), room = size_t(capacity);
    if (level == 1) return int(Walk<1, true>(in, n, out, room, room));
    if (level == 2) return int(Walk<2, true>(in, n, out, room, room));
    return 0;
}

int fastlz_decompress(const void* input, int length, void* output, int capacity) {
    if (!input || length <= 0) return 0;
    const int level = (static_cast<const uint8_t*>(input)[0] >> 5) + 1;
    if (level == 1) return fastlz1_decompress(input, length, output, capacity);
    if (level == 2) return fastlz2_decompress(input, length, output, capacity);
    return 0;
}

}  // namespace neet
