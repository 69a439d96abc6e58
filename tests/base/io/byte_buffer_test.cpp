/*
 * Pins down how a growable byte buffer manages its size, its capacity and the zeros behind its
 * content. At least one zero byte follows the content, so text in it reads as a C string; the
 * tests check the spare room again after growth, reset and dropped writes. Plain appends copy
 * bytes in and grow by doubling. The in-place pair works in two steps: BeginAppend hands out room,
 * the caller fills it, and EndAppend commits or drops it. A refused request must leave the content
 * as it was.
 */
#include "base/io/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace byte_buffer_test {

using neet::CByteBuffer;

std::vector<uint8_t> Content(const CByteBuffer& b) {
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize());
}

// Capacity > size and every byte after the content is zero.
void ExpectZeroTail(const CByteBuffer& b) {
    // A fatal assert returns from this helper alone, so the calling test runs on after a failure
    // here.
    ASSERT_GT(b.GetCapacity(), b.GetSize());
    for (int64_t i = b.GetSize(); i < b.GetCapacity(); ++i) ASSERT_EQ(b.GetData()[i], 0) << i;
}

TEST(ByteBuffer, StartsWithSixteenZeroBytes) {
    CByteBuffer b;
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetCapacity(), 16);
    ExpectZeroTail(b);
    EXPECT_FALSE(b.Failed());
}

TEST(ByteBuffer, KeepsOneSpareZeroByte) {
    CByteBuffer b;
    const std::vector<uint8_t> fifteen(15, 0xAB);
    ASSERT_TRUE(b.Append(fifteen.data(), 15));
    EXPECT_EQ(b.GetCapacity(), 16);
    ExpectZeroTail(b);
    ASSERT_TRUE(b.AppendByte(0xCD));  // 16 bytes would leave no terminator: doubles
    EXPECT_EQ(b.GetCapacity(), 32);
    EXPECT_EQ(b.GetSize(), 16);
    ExpectZeroTail(b);

    CByteBuffer c;
    const std::vector<uint8_t> many(100, 0xEE);
    // 100 bytes and the terminator need 101, and 128 is the first power of two that holds them.
    ASSERT_TRUE(c.Append(many.data(), 100));
    EXPECT_EQ(c.GetCapacity(), 128);
    EXPECT_EQ(Content(c), many);
    ExpectZeroTail(c);
}

TEST(ByteBuffer, StringIsZeroTerminated) {
    CByteBuffer b;
    ASSERT_TRUE(b.AppendString("8BPS"));
    ASSERT_TRUE(b.AppendString(""));
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "8BPS");
}

TEST(ByteBuffer, IntegerByteOrder) {
    CByteBuffer b;
    // Without the flag the low byte goes first, 0x11223344 as 44 33 22 11; true puts the high byte
    // first. Of 0x1FF, AppendByte keeps the low eight bits, 0xFF.
    b.AppendInt32(0x11223344);
    b.AppendInt32(0x11223344, true);
    b.AppendInt16(0x5566);
    b.AppendInt16(0x5566, true);
    b.AppendInt16(0x7788, false);
    b.AppendByte(0x1FF);
    const std::vector<uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 0x11, 0x22, 0x33, 0x44,
                                           0x66, 0x55, 0x55, 0x66, 0x88, 0x77, 0xFF};
    EXPECT_EQ(Content(b), expected);
    ExpectZeroTail(b);

    CByteBuffer n;
    n.AppendInt32(-2, true);
    n.AppendInt16(-2, true);
    EXPECT_EQ(Content(n), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE}));
}

TEST(ByteBuffer, PadToTwoOrFourOnly) {
    struct Case {
        int size;
        int pad;
        int64_t expected;
    };
    // Five bytes grow to 8 for a pad of 4 and to 6 for 2, while pads of 3, 8 and 0 leave the size
    // alone. A size already on a multiple, 0 included, gains nothing.
    const Case cases[] = {{5, 4, 8}, {5, 2, 6}, {8, 4, 8}, {5, 3, 5},
                          {5, 8, 5}, {0, 4, 0}, {7, 0, 7}};
    for (const Case& c : cases) {
        CByteBuffer b;
        for (int i = 0; i < c.size; ++i) b.AppendByte(0x11);
        b.PadTo(c.pad);
        EXPECT_EQ(b.GetSize(), c.expected) << c.size << " pad " << c.pad;
        for (int64_t i = c.size; i < b.GetSize(); ++i) EXPECT_EQ(b.GetData()[i], 0);
    }
}

TEST(ByteBuffer, ResetStartsAgain) {
    CByteBuffer b;
    const std::vector<uint8_t> data(70, 0x42);
    // 70 bytes do not fit the initial 16, so the check after Reset also shows a grown capacity
    // falling back.
    b.Append(data.data(), 70);
    b.Reset();
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetCapacity(), 16);
    ExpectZeroTail(b);
    b.AppendString("ok");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "ok");
}

// The source lies in the block that the growth reallocates.
TEST(ByteBuffer, AppendingItsOwnContentSurvivesGrowth) {
    CByteBuffer b;
    b.AppendString("abcdefghijkl");
    ASSERT_EQ(b.GetCapacity(), 16);
    // 12 + 12 bytes and the terminator make 25, more than 16, so the block is reallocated while
    // the source pointer still refers to the old one.
    ASSERT_TRUE(b.Append(b.GetData(), b.GetSize()));
    EXPECT_EQ(b.GetSize(), 24);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "abcdefghijklabcdefghijkl");
    ASSERT_TRUE(b.Append(b.GetData() + 3, 2));  // no growth needed
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "abcdefghijklabcdefghijklde");
    ExpectZeroTail(b);
}

TEST(ByteBuffer, AbsurdAppendFailsAndKeepsContent) {
    CByteBuffer b;
    b.AppendString("keep");
    const uint8_t one = 1;
    // Adding this length to the size of 4 would overflow int64_t, and the source is a single byte,
    // so the refusal has to come before any copying. Zero and negative lengths below count as
    // success and add nothing, even with a null source.
    EXPECT_FALSE(b.Append(&one, INT64_MAX));
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "keep");
    EXPECT_TRUE(b.Append(&one, 0));
    EXPECT_TRUE(b.Append(nullptr, -5));
    EXPECT_EQ(b.GetSize(), 4);
}

TEST(ByteBuffer, AppendInPlaceGrowsToExactlyTheRoom) {
    CByteBuffer b;
    b.AppendString("HDR");
    // 13 bytes and the terminator still fit the first 16: no growth.
    uint8_t* room = b.BeginAppend(12);
    ASSERT_EQ(room, b.GetData() + 3);
    EXPECT_EQ(b.GetCapacity(), 16);
    std::memset(room, 'x', 12);
    b.EndAppend(12, true);
    EXPECT_EQ(b.GetSize(), 15);
    ExpectZeroTail(b);

    // Past the capacity the growth is exact, not the next power of two.
    room = b.BeginAppend(1000);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(b.GetCapacity(), 15 + 1000 + 1);
    EXPECT_EQ(b.GetSize(), 15);
    ExpectZeroTail(b);
    std::memset(room, 'y', 1000);
    b.EndAppend(1000, true);
    EXPECT_EQ(b.GetSize(), 1015);
    EXPECT_EQ(b.GetData()[1014], 'y');
    EXPECT_EQ(b.GetData()[1015], 0);
    // Ordinary appends double from there.
    ASSERT_TRUE(b.AppendByte('z'));
    // 1015 bytes, the new one and the terminator need 1017, one more than the exact capacity of
    // 1016.
    EXPECT_EQ(b.GetCapacity(), 2 * 1016);
    ExpectZeroTail(b);
}

TEST(ByteBuffer, DroppedInPlaceAppendLeavesContentAndZeros) {
    CByteBuffer b;
    b.AppendString("keep");
    uint8_t* room = b.BeginAppend(100);
    ASSERT_NE(room, nullptr);
    std::memset(room, 0xAA, 100);
    // The 100 bytes of 0xAA lie in the spare room, so dropping them has to restore the zeros there
    // as well as keep the size at 4.
    b.EndAppend(100, false);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "keep");
    ExpectZeroTail(b);

    // Absurd or empty requests give no room; a commit beyond the room takes nothing.
    EXPECT_EQ(b.BeginAppend(INT64_MAX), nullptr);
    EXPECT_EQ(b.BeginAppend(0), nullptr);
    EXPECT_EQ(b.BeginAppend(-1), nullptr);
    const int64_t capacity = b.GetCapacity();
    b.EndAppend(capacity - 4, true);  // would eat the terminator
    b.EndAppend(-3, true);
    EXPECT_EQ(b.GetSize(), 4);
    b.EndAppend(capacity - 5, true);  // exactly the room before the terminator
    EXPECT_EQ(b.GetSize(), capacity - 1);
    ExpectZeroTail(b);
}

}  // namespace byte_buffer_test
