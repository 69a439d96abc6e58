#include "base/io/block_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace block_compress_test {

using Bytes = std::vector<uint8_t>;

enum class ELevel { Auto, One, Two };

// Compresses into a buffer of exactly the promised room, so that an overrun shows under ASan.
Bytes Pack(const Bytes& data, ELevel level = ELevel::Auto) {
    const int n = int(data.size());
    Bytes out(size_t(neet::fastlz_bound(n)));
    const uint8_t* in = data.empty() ? nullptr : data.data();
    uint8_t* dst = out.empty() ? nullptr : out.data();
    int size = 0;
    if (level == ELevel::Auto) size = neet::fastlz_compress(in, n, dst);
    if (level == ELevel::One) size = neet::fastlz1_compress(in, n, dst);
    if (level == ELevel::Two) size = neet::fastlz2_compress(in, n, dst);
    EXPECT_GE(size, 0);
    EXPECT_LE(size, int(out.size()));
    out.resize(size_t(size));
    return out;
}

// Decodes into a buffer of exactly capacity bytes; result is the decoder's return value.
struct TUnpacked {
    int result = -1;
    Bytes bytes;
};

TUnpacked Unpack(const Bytes& block, int capacity, ELevel level = ELevel::Auto) {
    TUnpacked u;
    u.bytes.assign(size_t(capacity > 0 ? capacity : 0), 0xA5);
    const uint8_t* in = block.empty() ? nullptr : block.data();
    uint8_t* dst = u.bytes.empty() ? nullptr : u.bytes.data();
    const int length = int(block.size());
    if (level == ELevel::Auto) u.result = neet::fastlz_decompress(in, length, dst, capacity);
    if (level == ELevel::One) u.result = neet::fastlz1_decompress(in, length, dst, capacity);
    if (level == ELevel::Two) u.result = neet::fastlz2_decompress(in, length, dst, capacity);
    return u;
}

// The same through the one-pass decoder.
TUnpacked UnpackOnePass(const Bytes& block, int capacity) {
    TUnpacked u;
    u.bytes.assign(size_t(capacity > 0 ? capacity : 0), 0xA5);
    u.result =
        neet::fastlz_decompress_one_pass(block.empty() ? nullptr : block.data(), int(block.size()),
                                         u.bytes.empty() ? nullptr : u.bytes.data(), capacity);
    return u;
}

bool Untouched(const Bytes& b) {
    for (uint8_t v : b)
        if (v != 0xA5) return false;
    return true;
}

Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = uint8_t(rng());
    return b;
}

// Bytes in which no three-byte sequence occurs twice, so the compressor finds no match.
Bytes NoRepeatedTriples(size_t n) {
    std::vector<bool> seen(size_t(1) << 24);
    Bytes b;
    b.reserve(n);
    uint32_t a = 0, c = 1;
    for (size_t i = 0; i < n; ++i) {
        if (i < 2) {
            b.push_back(uint8_t(i == 0 ? a : c));
            continue;
        }
        const uint32_t prefix = (uint32_t(b[i - 2]) << 16) | (uint32_t(b[i - 1]) << 8);
        uint32_t pick = 0;
        for (uint32_t k = 0; k < 256; ++k) {
            pick = (uint32_t(i) * 97 + k * 31) & 255;
            if (!seen[prefix | pick]) break;
        }
        seen[prefix | pick] = true;
        b.push_back(uint8_t(pick));
    }
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return Bytes(all.begin(), all.end());  // no spare capacity: a read past the end shows
}

// --- Round trips ---

TEST(BlockCompress, RoundTripsEveryKindOfDataAtTheInterestingSizes) {
    const int sizes[] = {0, 1, 2, 3, 4, 13, 14, 33, 16384, 16385, 65535, 65536, 65537};
    for (int n : sizes) {
        const Bytes kinds[] = {Random(size_t(n), 7u + uint32_t(n)), Bytes(size_t(n), 0x5C),
                               Bytes(size_t(n), 0), NoRepeatedTriples(size_t(n))};
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE("size " + std::to_string(n) + " kind " + std::to_string(k));
            const Bytes& data = kinds[k];
            const Bytes block = Pack(data);
            const TUnpacked back = Unpack(block, n);
            EXPECT_EQ(back.result, n);
            EXPECT_EQ(back.bytes, data);
            if (n > 0) {
                EXPECT_EQ(block[0] >> 5, n < 65536 ? 0 : 1);
            }
        }
    }
}

TEST(BlockCompress, RoundTripsMixedDataAtBothLevels) {
    // Runs, repeats near and far, and noise, so every instruction form appears.
    std::mt19937 rng(11);
    Bytes data;
    while (data.size() < 300000) {
        const uint32_t kind = rng() % 4;
        const size_t len = 1 + rng() % 700;
        if (kind == 0) data.insert(data.end(), len, uint8_t(rng()));
        if (kind == 1)
            for (size_t i = 0; i < len; ++i) data.push_back(uint8_t(rng()));
        if ((kind == 2 || kind == 3) && data.size() > 4) {
            const size_t reach = kind == 2 ? 64 : 80000;
            const size_t back = 1 + rng() % std::min(reach, data.size() - 1);
            const size_t from = data.size() - back;
            for (size_t i = 0; i < len; ++i) data.push_back(data[from + i]);
        }
    }
    for (ELevel level : {ELevel::One, ELevel::Two}) {
        const Bytes block = Pack(data, level);
        EXPECT_LT(block.size(), data.size() * 3 / 4);
        const TUnpacked back = Unpack(block, int(data.size()), level);
        EXPECT_EQ(back.result, int(data.size()));
        EXPECT_TRUE(back.bytes == data);
    }
}

// --- The exact bytes ---

TEST(BlockCompress, ShortInputsAreOneLiteralRun) {
    EXPECT_TRUE(Pack({}).empty());
    EXPECT_EQ(Pack({9}), (Bytes{0, 9}));
    EXPECT_EQ(Pack({9, 8}), (Bytes{1, 9, 8}));
    EXPECT_EQ(Pack({9, 8, 7}), (Bytes{2, 9, 8, 7}));
    EXPECT_EQ(Pack({9, 8, 7}, ELevel::Two), (Bytes{2, 9, 8, 7}));
}

TEST(BlockCompress, UniformBlocksSwitchLevelAt65536) {
    const Bytes below = Pack(Bytes(65535, 7));
    EXPECT_EQ(below[0] >> 5, 0);
    const Bytes at = Pack(Bytes(65536, 7));
    EXPECT_GE(at[0], 0x20);
    // Level 2: two literals, one run of distance 1 whose length takes 256 bytes of 255, and the
    // last three bytes as literals.
    Bytes expected = {0x21, 7, 7, 224};
    expected.insert(expected.end(), 256, 255);
    for (uint8_t b : {242, 0, 2, 7, 7, 7}) expected.push_back(b);
    EXPECT_EQ(at, expected);
}

TEST(BlockCompress, LongLevel1MatchesAreSplitIntoPiecesOf262) {
    struct TCase {
        int n;
        Bytes expected;
    };
    // A uniform block: two literals, a match of n - 5 at distance 2, three literals.
    const TCase cases[] = {
        {269, {1, 3, 3, 224, 255, 1, 2, 3, 3, 3}},         // 264 bytes: one instruction
        {270, {1, 3, 3, 224, 253, 1, 32, 1, 2, 3, 3, 3}},  // 265: a piece and the rest
        {600, {1, 3, 3, 224, 253, 1, 224, 253, 1, 224, 62, 1, 2, 3, 3, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.n);
        const Bytes data(size_t(c.n), 3);
        const Bytes block = Pack(data, ELevel::One);
        EXPECT_EQ(block, c.expected);
        EXPECT_EQ(Unpack(block, c.n, ELevel::One).bytes, data);
    }
}

TEST(BlockCompress, DataWithoutRepeatsCostsOneControlBytePer32) {
    for (int n : {4, 32, 33, 64, 1000, 65536, 65537}) {
        SCOPED_TRACE(n);
        const Bytes data = NoRepeatedTriples(size_t(n));
        const Bytes block = Pack(data);
        EXPECT_EQ(int(block.size()), n + (n + 31) / 32);
        EXPECT_EQ(int(block.size()), neet::fastlz_bound(n));
    }
}

// Random bytes, a marked chunk, zeros, then the chunk again at the given distance.
Bytes RepeatAt(int distance, uint32_t seed) {
    const Bytes chunk = Random(16, seed);
    const Bytes gap(size_t(distance - 16), 0);
    return Concat({Random(10, seed + 1), chunk, gap, chunk, Random(40, seed + 2)});
}

TEST(BlockCompress, MatchWindowEndsExactlyAtEachLevelsReach) {
    struct TCase {
        ELevel level;
        int reach;  // the farthest distance still taken
    };
    for (const TCase& c : {TCase{ELevel::One, 8191}, TCase{ELevel::Two, 73724}}) {
        SCOPED_TRACE(c.reach);
        const Bytes inside = RepeatAt(c.reach, 5);
        const Bytes outside = RepeatAt(c.reach + 1, 5);
        const Bytes a = Pack(inside, c.level);
        const Bytes b = Pack(outside, c.level);
        // The repeated chunk costs a few bytes as a match and 16 as literals.
        EXPECT_LT(a.size() + 8, b.size());
        EXPECT_EQ(Unpack(a, int(inside.size()), c.level).bytes, inside);
        EXPECT_EQ(Unpack(b, int(outside.size()), c.level).bytes, outside);
    }
}

TEST(BlockCompress, FarMatchEndingOnTheLastByteStaysInsideTheInput) {
    // The far match reaches the input's end; its trailing hash must not read past it (ASan).
    Bytes src = Random(13, 21);
    for (auto& v : src) v |= 1;  // no zero, so the zero run stops at the copy
    const Bytes data = Concat({Random(100, 22), src, Bytes(9000, 0), src});
    const Bytes block = Pack(data, ELevel::Two);
    ASSERT_GE(block.size(), 7u);
    // Distance 9013 (F = 821), twelve bytes, then the last byte as a literal.
    const Bytes tail(block.end() - 7, block.end());
    EXPECT_EQ(tail, (Bytes{255, 3, 255, 3, 0x35, 0, src[12]}));
    EXPECT_EQ(Unpack(block, int(data.size()), ELevel::Two).bytes, data);
}

// --- Decoding limits and damaged blocks ---

TEST(BlockCompress, CapacityOneShortOfTheContentFailsAndWritesNothing) {
    for (int n : {1, 40, 600, 65536}) {
        SCOPED_TRACE(n);
        const Bytes data = Random(size_t(n), 3);
        Bytes mixed = data;
        for (size_t i = 0; i < mixed.size() / 2; ++i) mixed[i] = 0;
        for (const Bytes& d : {data, mixed}) {
            const Bytes block = Pack(d);
            const TUnpacked fits = Unpack(block, n);
            EXPECT_EQ(fits.result, n);
            const TUnpacked shortOne = Unpack(block, n - 1);
            EXPECT_EQ(shortOne.result, 0);
            EXPECT_TRUE(Untouched(shortOne.bytes));
        }
    }
}

TEST(BlockCompress, LevelsOtherThanOneAndTwoAreRefused) {
    for (int top = 2; top < 8; ++top) {
        const Bytes block = {uint8_t(top << 5), 'a'};
        const TUnpacked u = Unpack(block, 16);
        EXPECT_EQ(u.result, 0) << top;
        EXPECT_TRUE(Untouched(u.bytes));
    }
    EXPECT_EQ(Unpack({0x40, 'a'}, 16).result, 0);
    EXPECT_EQ(Unpack({0x00, 'a'}, 16).result, 1);
    EXPECT_EQ(Unpack({0x20, 'a'}, 16).result, 1);
}

TEST(BlockCompress, DamagedBlocksFailWithoutWriting) {
    struct TCase {
        const char* what;
        ELevel level;
        Bytes block;
        int expected;  // bytes decoded, 0 for a refusal
    };
    const TCase cases[] = {
        {"literal run past the input", ELevel::One, {5, 'a', 'b'}, 0},
        {"literal run ending on the input's end", ELevel::One, {1, 'a', 'b'}, 2},
        {"match without its distance byte", ELevel::One, {0, 'a', 0x20}, 0},
        {"long match without its length byte", ELevel::One, {0, 'a', 0xE0}, 0},
        {"distance reaching the first byte", ELevel::One, {0, 'a', 0x20, 0}, 4},
        {"distance before the output", ELevel::One, {0, 'a', 0x20, 1}, 0},
        {"distance far before the output", ELevel::One, {0, 'a', 0x3F, 0xFF}, 0},
        {"level bits are no part of the first run", ELevel::One, {0x20, 0}, 1},
        {"length run cut off", ELevel::Two, {0x20, 'a', 0xE0, 0xFF}, 0},
        {"length run then no distance", ELevel::Two, {0x20, 'a', 0xE0, 0xFF, 0x01}, 0},
        {"far distance cut after one byte", ELevel::Two, {0x20, 'a', 0x3F, 0xFF, 0}, 0},
        {"far distance cut before it", ELevel::Two, {0x20, 'a', 0x3F, 0xFF}, 0},
        {"far distance before the output", ELevel::Two, {0x20, 'a', 0x3F, 0xFF, 0, 0}, 0},
        {"near distance reaching the first byte", ELevel::Two, {0x20, 'a', 0x20, 0}, 4},
        {"match longer than the room", ELevel::Two, {0x20, 'a', 0xE0, 0x05, 0}, 0},
        {"match filling the room exactly", ELevel::Two, {0x20, 'a', 0xE0, 0x04, 0}, 14},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TUnpacked u = Unpack(c.block, 14, c.level);
        EXPECT_EQ(u.result, c.expected);
        if (c.expected == 0) {
            EXPECT_TRUE(Untouched(u.bytes));
        }
        // The dispatcher reads the same level from the first byte.
        EXPECT_EQ(Unpack(c.block, 14).result, c.expected);
    }
}

TEST(BlockCompress, OverlappingMatchRepeatsAPattern) {
    struct TCase {
        Bytes block;
        std::string expected;
    };
    const TCase cases[] = {
        {{1, 'a', 'b', 0x60, 1}, "abababa"},                // 5 at distance 2
        {{2, 'a', 'b', 'c', 0xE0, 1, 2}, "abcabcabcabca"},  // 10 at distance 3
        {{2, 'a', 'b', 'c', 0x20, 0}, "abcccc"},            // 3 at distance 1
        {{2, 'a', 'b', 'c', 0x20, 2}, "abcabc"},            // 3 at distance 3: no overlap
        {{3, 'a', 'b', 'c', 'd', 0x40, 3}, "abcdabcd"},     // 4 at distance 4: just touching
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.expected);
        const TUnpacked u = Unpack(c.block, int(c.expected.size()), ELevel::One);
        EXPECT_EQ(u.result, int(c.expected.size()));
        EXPECT_EQ(std::string(u.bytes.begin(), u.bytes.end()), c.expected);
    }
}

TEST(BlockCompress, LongPatternsOfEveryShortDistanceRepeat) {
    // A literal run of the pattern, a level 1 match of len at distance d, and a literal tail of
    // 40 bytes or none: with the tail, or with room to spare, the match is copied in fixed-size
    // chunks; at the end of an exact room byte by byte. Every form must give the same bytes, and
    // the checked decoder writes nothing past the decoded size.
    for (int d = 1; d <= 20; ++d) {
        for (int len : {9, 15, 16, 17, 33, 40, 264}) {
            for (int tail : {0, 40}) {
                SCOPED_TRACE("distance " + std::to_string(d) + " length " + std::to_string(len) +
                             " tail " + std::to_string(tail));
                Bytes block = {uint8_t(d - 1)};
                std::string expected;
                for (int i = 0; i < d; ++i) {
                    block.push_back(uint8_t('a' + i));
                    expected.push_back(char('a' + i));
                }
                block.insert(block.end(), {0xE0, uint8_t(len - 9), uint8_t(d - 1)});
                for (int i = 0; i < len; ++i) expected.push_back(expected[size_t(i)]);
                for (int start = 0; start < tail; start += 32) {
                    const int run = std::min(32, tail - start);
                    block.push_back(uint8_t(run - 1));
                    for (int i = start; i < start + run; ++i) {
                        block.push_back(uint8_t('A' + i % 26));
                        expected.push_back(char('A' + i % 26));
                    }
                }
                const int n = int(expected.size());
                for (int spare : {0, 1, 64}) {
                    const TUnpacked checked = Unpack(block, n + spare, ELevel::One);
                    ASSERT_EQ(checked.result, n) << spare;
                    EXPECT_EQ(std::string(checked.bytes.begin(), checked.bytes.begin() + n),
                              expected);
                    EXPECT_TRUE(Untouched(Bytes(checked.bytes.begin() + n, checked.bytes.end())));
                    const TUnpacked once = UnpackOnePass(block, n + spare);
                    ASSERT_EQ(once.result, n) << spare;
                    EXPECT_EQ(std::string(once.bytes.begin(), once.bytes.begin() + n), expected);
                }
            }
        }
    }
}

TEST(BlockCompress, OnePassDecodesAsTheCheckedDecoder) {
    // Real blocks of both levels, every prefix of one (most are damaged), and random bytes: the
    // same result, the same bytes whenever a block decodes, never a write past the room.
    std::mt19937 rng(21);
    Bytes data;
    while (data.size() < 70000) {
        const size_t len = 1 + rng() % 300;
        const size_t back = 1 + rng() % 24;
        if (rng() % 3 == 0 || data.size() < back) {
            for (size_t i = 0; i < len; ++i) data.push_back(uint8_t(rng() % 5));
        } else {
            const size_t from = data.size() - back;
            for (size_t i = 0; i < len; ++i) data.push_back(data[from + i]);
        }
    }
    std::vector<Bytes> blocks = {Pack(data, ELevel::One), Pack(data, ELevel::Two)};
    const Bytes small = Pack(Bytes(data.begin(), data.begin() + 2000), ELevel::One);
    for (size_t cut = 1; cut < small.size(); cut += 7)
        blocks.emplace_back(small.begin(), small.begin() + long(cut));
    for (int i = 0; i < 2000; ++i) blocks.push_back(Random(1 + rng() % 64, rng()));
    int decoded = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const int capacity = k < 2 ? int(data.size()) : k < blocks.size() - 2000 ? 2000 : 300;
        const TUnpacked checked = Unpack(blocks[k], capacity);
        const TUnpacked once = UnpackOnePass(blocks[k], capacity);
        ASSERT_EQ(once.result, checked.result) << k;
        ASSERT_TRUE(
            std::equal(once.bytes.begin(), once.bytes.begin() + once.result, checked.bytes.begin()))
            << k;
        if (once.result > 0) ++decoded;
    }
    EXPECT_EQ(Unpack(blocks[0], int(data.size())).bytes, data);
    EXPECT_EQ(UnpackOnePass(blocks[1], int(data.size())).bytes, data);
    EXPECT_GT(decoded, 2);
    // Bad arguments, as the checked decoder.
    uint8_t in[2] = {0, 1};
    uint8_t out[4] = {};
    EXPECT_EQ(neet::fastlz_decompress_one_pass(nullptr, 2, out, 4), 0);
    EXPECT_EQ(neet::fastlz_decompress_one_pass(in, 0, out, 4), 0);
    EXPECT_EQ(neet::fastlz_decompress_one_pass(in, 2, nullptr, 4), 0);
    EXPECT_EQ(neet::fastlz_decompress_one_pass(in, 2, out, 0), 0);
    in[0] = 0x40;  // level 3
    EXPECT_EQ(neet::fastlz_decompress_one_pass(in, 2, out, 4), 0);
}

TEST(BlockCompress, BadArgumentsGiveZero) {
    uint8_t in[4] = {0, 1, 2, 3};
    uint8_t out[16] = {};
    EXPECT_EQ(neet::fastlz_compress(in, 0, out), 0);
    EXPECT_EQ(neet::fastlz_compress(in, -5, out), 0);
    EXPECT_EQ(neet::fastlz_compress(nullptr, 4, out), 0);
    EXPECT_EQ(neet::fastlz_decompress(in, 0, out, 16), 0);
    EXPECT_EQ(neet::fastlz_decompress(in, -1, out, 16), 0);
    EXPECT_EQ(neet::fastlz_decompress(nullptr, 2, out, 16), 0);
    EXPECT_EQ(neet::fastlz_decompress(in, 2, nullptr, 16), 0);
    EXPECT_EQ(neet::fastlz_decompress(in, 2, out, 0), 0);
    EXPECT_EQ(neet::fastlz_decompress(in, 2, out, -3), 0);
    EXPECT_EQ(neet::fastlz_bound(0), 0);
    EXPECT_EQ(neet::fastlz_bound(-1), 0);
    EXPECT_EQ(neet::fastlz_bound(32), 33);
    EXPECT_EQ(neet::fastlz_bound(33), 35);
}

TEST(BlockCompress, InputsWhoseRoomWouldOverflowAnIntAreRefused) {
    // The largest accepted input's room is just below INT_MAX; one byte more does not fit.
    EXPECT_EQ(neet::fastlz_bound(2082408384), 2147483646);
    EXPECT_EQ(neet::fastlz_bound(2082408385), 0);
    EXPECT_EQ(neet::fastlz_bound(2147483647), 0);
    // Refused before a byte is read or written, so small buffers are safe here.
    uint8_t in[16] = {};
    uint8_t out[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    for (int length : {2082408385, 2147483647}) {
        EXPECT_EQ(neet::fastlz_compress(in, length, out), 0);
        EXPECT_EQ(neet::fastlz1_compress(in, length, out), 0);
        EXPECT_EQ(neet::fastlz2_compress(in, length, out), 0);
    }
    EXPECT_TRUE(Untouched(Bytes(out, out + 4)));
}

TEST(BlockCompress, TruncatedBlocksGiveAPrefixOrFail) {
    std::mt19937 rng(4);
    Bytes data = Random(3000, 8);
    for (size_t i = 500; i < 2500; ++i) data[i] = data[i - 1 - rng() % 40];
    const Bytes block = Pack(data);
    for (size_t cut = 0; cut < block.size(); ++cut) {
        const Bytes part(block.begin(), block.begin() + long(cut));
        const TUnpacked u = Unpack(part, int(data.size()));
        ASSERT_GE(u.result, 0);
        if (u.result == 0) {
            EXPECT_TRUE(Untouched(u.bytes)) << cut;
        } else {
            // Cut on an instruction's end: what came out is the start of the data.
            EXPECT_TRUE(std::equal(u.bytes.begin(), u.bytes.begin() + u.result, data.begin()))
                << cut;
        }
    }
}

TEST(BlockCompress, RandomBlocksNeverWritePastTheCapacity) {
    std::mt19937 rng(99);
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const Bytes block = Random(1 + rng() % 64, rng());
        const int capacity = int(rng() % 300);
        const TUnpacked u = Unpack(block, capacity);
        ASSERT_GE(u.result, 0);
        ASSERT_LE(u.result, capacity);
        if (u.result == 0) {
            ASSERT_TRUE(Untouched(u.bytes));
        } else {
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 0);  // some random blocks are valid, so both paths ran
}

}  // namespace block_compress_test
