/*
 * Tests a growing byte buffer with a single position shared by writing and reading, which is why
 * tests rewind before reading back. The constructor takes a growth step and whether that step
 * doubles; nothing is allocated until the first bytes are needed. Reads are limited by the
 * capacity, not by what was written, so spare room must hold zeros. A failed growth frees the
 * buffer and blocks the stream for good, even after Clear.
 */
#include "base/io/bit_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace bit_stream_test {

using neet::CBitStream;

TEST(BitStream, NewStreamIsEmpty) {
    CBitStream s(1024, false);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_FALSE(s.IsFailed());
    // A read that does not fit returns 0 and leaves the position alone, so the value by itself
    // cannot tell a failure from a stored zero.
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    uint8_t b;
    EXPECT_FALSE(s.ReadBytes(&b, 1));
}

TEST(BitStream, WriteRewindReadAlign) {
    CBitStream s(1024, false);
    ASSERT_TRUE(s.WriteInt32(1));
    ASSERT_TRUE(s.WriteBytes("ab", 2));
    // 4 + 2 = 6 bytes so far, so two bytes of padding bring the position to 8.
    ASSERT_TRUE(s.PadTo4(false));
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_EQ(s.GetBuffer()[6], 0x00);
    EXPECT_EQ(s.GetBuffer()[7], 0x00);
    // Little-endian on disk and in memory alike.
    EXPECT_EQ(s.GetBuffer()[0], 1);
    EXPECT_EQ(s.GetBuffer()[3], 0);

    s.Rewind();
    EXPECT_EQ(s.ReadInt32(), 1);
    char ab[2] = {0, 0};
    ASSERT_TRUE(s.ReadBytes(ab, 2));
    EXPECT_EQ(ab[0], 'a');
    EXPECT_EQ(ab[1], 'b');
    EXPECT_EQ(s.GetPosition(), 6);
    // The reading side steps over the same padding, from 6 to 8.
    EXPECT_TRUE(s.AlignTo(4));
    EXPECT_EQ(s.GetPosition(), 8);
}

TEST(BitStream, PadTo4WithFillWritesFF) {
    CBitStream s(16, false);
    ASSERT_TRUE(s.WriteBytes("abcdef", 6));
    ASSERT_TRUE(s.PadTo4(true));
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_EQ(s.GetBuffer()[6], 0xFF);
    EXPECT_EQ(s.GetBuffer()[7], 0xFF);
    EXPECT_TRUE(s.PadTo4(true));  // already aligned: nothing more
    EXPECT_EQ(s.GetPosition(), 8);
}

TEST(BitStream, NegativeValuesRoundTrip) {
    CBitStream s(4, false);
    // The last value has four different bytes, so a mixed-up byte order cannot pass.
    const int values[] = {0, -1, INT_MIN, INT_MAX, 0x12345678};
    for (int v : values) ASSERT_TRUE(s.WriteInt32(v));
    s.Rewind();
    for (int v : values) EXPECT_EQ(s.ReadInt32(), v);
}

TEST(BitStream, GrowthFollowsChunkSteps) {
    CBitStream s(1024, false);
    ASSERT_TRUE(s.WriteBytes(std::vector<uint8_t>(10, 1).data(), 10));
    EXPECT_EQ(s.GetCapacity(), 1024);
    // 10 + 990 = 1000 still fits in 1024, so the skip moves the position without growing.
    ASSERT_TRUE(s.SkipBytes(990));
    EXPECT_EQ(s.GetPosition(), 1000);
    EXPECT_EQ(s.GetCapacity(), 1024);
    // The next write needs 4000 bytes. Growth counts whole steps from the length of the write:
    // 3000 / 1024 is 2, plus 1 makes 3 steps on top of the first.
    const std::vector<uint8_t> big(3000, 7);
    ASSERT_TRUE(s.WriteBytes(big.data(), 3000));
    EXPECT_EQ(s.GetCapacity(), 4096);  // 1024 + 1024 * (3000 / 1024 + 1)
    EXPECT_EQ(s.GetPosition(), 4000);
}

TEST(BitStream, DoublingModeKeepsTheDoubledStep) {
    CBitStream s(16, true);
    ASSERT_TRUE(s.WriteBytes(std::vector<uint8_t>(100).data(), 100));
    // The step doubles from 16 through 32 and 64 to 128, the first to cover 100 bytes, and is
    // added to a capacity of 0.
    EXPECT_EQ(s.GetCapacity(), 128);
    ASSERT_TRUE(s.WriteBytes(std::vector<uint8_t>(100).data(), 100));
    EXPECT_EQ(s.GetCapacity(), 384);  // need 200: the step doubles to 256 and is added
}

// Writing nothing succeeds, even from a null pointer, and allocates nothing, whereas reading zero
// or fewer bytes counts as a failure.
TEST(BitStream, ZeroLengthsAndShortReads) {
    CBitStream s(8, false);
    EXPECT_TRUE(s.WriteBytes("x", 0));
    EXPECT_TRUE(s.WriteBytes(nullptr, -3));
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetCapacity(), 0);

    ASSERT_TRUE(s.WriteBytes("abc", 3));
    s.Rewind();
    uint8_t buf[16];
    EXPECT_FALSE(s.ReadBytes(buf, 0));
    EXPECT_FALSE(s.ReadBytes(buf, -1));
    EXPECT_FALSE(s.ReadBytes(buf, 9));  // beyond the capacity of 8
    EXPECT_EQ(s.GetPosition(), 0);
    ASSERT_TRUE(s.SkipBytes(6));
    EXPECT_EQ(s.ReadInt32(), 0);  // 6 + 4 > 8: no read, no move
    EXPECT_EQ(s.GetPosition(), 6);
}

TEST(BitStream, SkipBackStopsAtZero) {
    CBitStream s(64, false);
    ASSERT_TRUE(s.SkipBytes(10));
    EXPECT_EQ(s.GetPosition(), 10);
    EXPECT_TRUE(s.SkipBytes(-4));
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_TRUE(s.SkipBytes(-100));
    EXPECT_EQ(s.GetPosition(), 0);
    // INT_MIN has no positive counterpart in an int, so a skip that negated its argument would go
    // wrong here.
    EXPECT_TRUE(s.SkipBytes(INT_MIN));
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST(BitStream, BytesNeverWrittenReadAsZeros) {
    // Every way of growing the stream: a skip, a reservation, an alignment and the spare room a
    // write leaves behind; reads anywhere below the capacity see zeros, never old heap bytes.
    struct Case {
        const char* name;
        bool (*grow)(CBitStream&);
        size_t written;  // bytes at the start that hold data
    };
    const Case cases[] = {
        {"skip", [](CBitStream& s) { return s.SkipBytes(300); }, 3},
        {"reserve", [](CBitStream& s) { return s.Reserve(300); }, 3},
        {"align", [](CBitStream& s) { return s.AlignTo(512); }, 3},
        {"write", [](CBitStream& s) { return s.WriteBytes("z", 1); }, 4},
    };
    for (const Case& c : cases) {
        // Both growth modes, since each reaches a different capacity and leaves different spare
        // room.
        for (bool doubling : {false, true}) {
            CBitStream s(100, doubling);
            ASSERT_TRUE(s.WriteBytes("abc", 3));
            ASSERT_TRUE(c.grow(s)) << c.name;
            ASSERT_TRUE(s.SkipBytes(2000)) << c.name;  // a second growth on top of the first
            const int capacity = s.GetCapacity();
            ASSERT_GE(capacity, 2003);
            s.Rewind();
            // The filler is not zero, so a byte that the read fails to set cannot pass for a
            // cleared one.
            std::vector<uint8_t> all(size_t(capacity), 0xEE);
            ASSERT_TRUE(s.ReadBytes(all.data(), capacity)) << c.name;
            EXPECT_EQ(std::memcmp(all.data(), "abc", 3), 0) << c.name;
            // Starts behind the real data: for the write row byte 3 holds the z, so zeros begin at
            // 4.
            for (size_t i = c.written; i < all.size(); ++i) {
                ASSERT_EQ(all[i], 0) << c.name << " byte " << i << " doubling " << doubling;
            }
        }
    }
}

// Sizes of 1 or less, negative ones included, succeed without moving; 16 then takes position 3 up
// to 16.
TEST(BitStream, AlignToTrivialSizesDoesNothing) {
    CBitStream s(64, false);
    ASSERT_TRUE(s.WriteBytes("abc", 3));
    EXPECT_TRUE(s.AlignTo(0));
    EXPECT_TRUE(s.AlignTo(1));
    EXPECT_TRUE(s.AlignTo(-8));
    EXPECT_EQ(s.GetPosition(), 3);
    EXPECT_TRUE(s.AlignTo(16));
    EXPECT_EQ(s.GetPosition(), 16);
}

TEST(BitStream, DataSurvivesManyGrowths) {
    CBitStream s(7, false);  // odd step: growth lands in the middle of values
    for (int i = 0; i < 5000; ++i) {
        // The product wraps modulo 2^32, which is well defined for unsigned values, and gives
        // varied bytes to compare on reading.
        ASSERT_TRUE(s.WriteInt32(i * 2654435761u));
        const uint8_t b = uint8_t(i);
        ASSERT_TRUE(s.WriteBytes(&b, 1));
    }
    s.Rewind();
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(s.ReadInt32(), int(i * 2654435761u));
        uint8_t b = 0;
        ASSERT_TRUE(s.ReadBytes(&b, 1));
        ASSERT_EQ(b, uint8_t(i));
    }
}

// The source lies in the block that the growth reallocates.
TEST(BitStream, WritingItsOwnBytesSurvivesGrowth) {
    CBitStream s(16, false);
    ASSERT_TRUE(s.WriteBytes("abcdefghijkl", 12));
    ASSERT_EQ(s.GetCapacity(), 16);
    // 12 + 12 = 24 exceeds the capacity of 16, so the block must grow while its old bytes are
    // still needed as the source.
    ASSERT_TRUE(s.WriteBytes(s.GetBuffer(), 12));
    EXPECT_EQ(s.GetPosition(), 24);
    EXPECT_EQ(0, std::memcmp(s.GetBuffer(), "abcdefghijklabcdefghijkl", 24));
}

TEST(BitStream, FailureIsStickyAndSurvivesClear) {
    CBitStream s(1024, false);
    ASSERT_TRUE(s.WriteBytes("abcd", 4));
    // A stream that would outgrow the addressable range counts as a failed allocation.
    EXPECT_FALSE(s.Reserve(INT_MAX));
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_FALSE(s.WriteBytes("x", 1));
    EXPECT_FALSE(s.WriteInt32(5));
    EXPECT_FALSE(s.SkipBytes(1));
    // Clear empties the stream but keeps the failure, so a caller cannot lose the error by
    // clearing.
    s.Clear();
    EXPECT_TRUE(s.IsFailed());
    EXPECT_FALSE(s.WriteBytes("x", 1));
}

TEST(BitStream, ClearFreesAndAllowsReuse) {
    CBitStream s(16, true);
    // Drives the doubled step up to 128, so the capacity of 16 checked below shows that Clear
    // restores the first step.
    ASSERT_TRUE(s.WriteBytes(std::vector<uint8_t>(100).data(), 100));
    s.Clear();
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ReadInt32(), 0);
    ASSERT_TRUE(s.WriteInt32(42));
    EXPECT_EQ(s.GetCapacity(), 16);  // the step went back to the initial chunk
    s.Rewind();
    EXPECT_EQ(s.ReadInt32(), 42);
}

}  // namespace bit_stream_test
