/*
 * Checks the chunk container behind the binary part of an MDP file: a run of 132-byte headers,
 * each followed by a stored or deflated body. The tests write small containers with CPackWriter,
 * close them, and then look chunks up by name through CPackReader or inspect the raw bytes. A
 * lookup walks from header to header, which is why damage to one chunk can hide those behind it.
 * Broken input is made by editing or cutting the bytes of a good file. Allocation and write faults
 * come from armed global counters, which have to be disarmed before other code runs.
 */
#include "formats/mdp/mdp_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/system/alloc_fault.h"
#include "formats/mdp/mdp_write_fault.h"
#include "tests/formats/mdp/mdp_test_util.h"

namespace neet {
namespace mdp_pack_test {

// Blocks of 64 bytes alternate: bytes 0 to 63 are 0, 64 to 127 are random, 128 to 191 are 2. The
// same seed gives the same bytes, so a test can compare against its own copy.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    // Runs and noise, so the deflated form is shorter but not trivial.
    for (size_t i = 0; i < n; ++i) out[i] = (i / 64) % 2 ? uint8_t(rng()) : uint8_t(i / 64);
    return out;
}

// The bytes are copied out because body is local to this call. The outcome goes through found,
// since an empty vector alone could mean an empty chunk or a failed read.
std::vector<uint8_t> ReadBody(CPackReader& reader, const std::string& name, bool& found) {
    TPackHeader header;
    CPackBody body;
    found = reader.ReadChunk(name, header, body);
    return std::vector<uint8_t>(body.data, body.data + body.size);
}

TEST(MdpPack, ChunksOfBothModesReadBackAndKeepTheirOrder) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"pack.bin");
    const std::vector<uint8_t> a = Pattern(5000, 1), b = Pattern(70000, 2);
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.WriteChunk(a.data(), int64_t(a.size()), "stored", kPackModeStored));
    EXPECT_TRUE(writer.WriteChunk(b.data(), int64_t(b.size()), "deflated", kPackModeDeflated));
    ASSERT_TRUE(writer.Close());

    const std::vector<uint8_t> bytes = ReadBytes(path);
    // An ASSERT, so that a file that came out too short ends the test before the fixed offsets of
    // the first header are read.
    ASSERT_GE(bytes.size(), 132u + a.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), "PAC ", 4));
    // Offset 4 holds the length of header and body together, here 132 + 5000 = 5132. Offset 8 is
    // the mode, 12 the size as stored and 16 the raw size; the last two agree for a stored chunk.
    EXPECT_EQ(132u + a.size(), LoadLE32(&bytes[4]));
    EXPECT_EQ(0u, LoadLE32(&bytes[8]));
    EXPECT_EQ(a.size(), LoadLE32(&bytes[12]));
    EXPECT_EQ(a.size(), LoadLE32(&bytes[16]));
    EXPECT_STREQ("stored", reinterpret_cast<const char*>(&bytes[68]));
    // The next header follows the body at once, without padding, at 5132.
    const uint8_t* second = &bytes[132 + a.size()];
    EXPECT_EQ(1u, LoadLE32(second + 8));
    EXPECT_EQ(b.size(), LoadLE32(second + 16));
    // Two headers and two bodies account for the whole file, so nothing is written after the last
    // chunk.
    EXPECT_EQ(bytes.size(), 2 * 132 + a.size() + LoadLE32(second + 12));

    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    bool found = false;
    // Lookups in any order, each from the start.
    EXPECT_EQ(b, ReadBody(reader, "deflated", found));
    EXPECT_TRUE(found);
    EXPECT_EQ(a, ReadBody(reader, "stored", found));
    EXPECT_TRUE(found);
    // Names match by case and in full: neither "Stored" nor the prefix "stor" may find "stored".
    ReadBody(reader, "Stored", found);
    EXPECT_FALSE(found);
    ReadBody(reader, "stor", found);
    EXPECT_FALSE(found);
}

// The name field runs from offset 68 to the end of the 132-byte header, 64 bytes in all, so 63
// characters leave room for the terminating zero.
TEST(MdpPack, NamesUpTo63CharactersAreWrittenAnd64AreRefused) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"names.bin");
    const std::string name63(63, 'n'), name64(64, 'n');
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_TRUE(writer.WriteChunk(data, 3, name63, kPackModeStored));
    // A refused name must not move the writer. A header or body written before the refusal would
    // be left in the middle of the sequence.
    const int64_t before = writer.GetPosition();
    EXPECT_FALSE(writer.WriteChunk(data, 3, name64, kPackModeStored));
    EXPECT_FALSE(writer.WriteChunk(data, 3, name64, kPackModeDeflated));
    EXPECT_EQ(before, writer.GetPosition());
    // The streamed path checks the name at the end, when the header's room is already taken. Close
    // still succeeds: a refused name does not count as a failed write.
    const int64_t at = writer.ReserveChunkHeader();
    EXPECT_FALSE(writer.FinishChunkHeader(at, 0, name64));
    EXPECT_TRUE(writer.Close());

    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    TPackHeader header;
    EXPECT_TRUE(reader.FindChunk(name63, header));
    EXPECT_FALSE(reader.FindChunk(name64, header));
}

TEST(MdpPack, EmptyChunkHasNoBodyAndDuplicatesFindTheFirst) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"empty.bin");
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.WriteChunk(nullptr, 0, "empty", kPackModeStored));
    const uint8_t one[1] = {1}, two[2] = {2, 2};
    EXPECT_TRUE(writer.WriteChunk(one, 1, "twice", kPackModeStored));
    EXPECT_TRUE(writer.WriteChunk(two, 2, "twice", kPackModeStored));
    ASSERT_TRUE(writer.Close());
    // Three headers of 132 bytes and bodies of 0, 1 and 2 bytes: 396 + 3 = 399.
    EXPECT_EQ(3 * 132 + 3, int(ReadBytes(path).size()));

    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    TPackHeader header;
    CPackBody body;
    EXPECT_TRUE(reader.ReadChunk("empty", header, body));
    // The read succeeds although data is null, so callers must go by the return value and not by
    // the pointer.
    EXPECT_EQ(nullptr, body.data);
    EXPECT_EQ(0u, header.storedSize);
    bool found = false;
    // The first "twice" has the single byte 1; getting {2, 2} would mean that the later duplicate
    // won.
    EXPECT_EQ(std::vector<uint8_t>({1}), ReadBody(reader, "twice", found));
}

TEST(MdpPack, StreamedChunkAndUnfinishedPlaceholder) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"stream.bin");
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const uint8_t a[5] = {1, 2, 3, 4, 5};
    // Streaming goes in this order: reserve the header, note the position after it, write the
    // body, then finish with the distance written, here 5. The first header sits at 0, so 0 is a
    // valid position and no sign of failure.
    const int64_t at = writer.ReserveChunkHeader();
    EXPECT_EQ(0, at);
    const int64_t start = writer.GetPosition();
    EXPECT_TRUE(writer.Write(a, 5));
    EXPECT_TRUE(writer.FinishChunkHeader(at, writer.GetPosition() - start, "streamed"));
    EXPECT_TRUE(writer.WriteChunk(a, 2, "after", kPackModeStored));
    // The room left here never becomes a valid header, so the walk ends at it: "streamed" and
    // "after" are still found, "hidden" behind it is not. The writer does not treat this as an
    // error, and Close returns true.
    writer.ReserveChunkHeader();  // never finished
    EXPECT_TRUE(writer.Write(a, 5));
    EXPECT_TRUE(writer.WriteChunk(a, 3, "hidden", kPackModeStored));
    ASSERT_TRUE(writer.Close());

    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    bool found = false;
    EXPECT_EQ(std::vector<uint8_t>(a, a + 5), ReadBody(reader, "streamed", found));
    EXPECT_EQ(std::vector<uint8_t>(a, a + 2), ReadBody(reader, "after", found));
    ReadBody(reader, "hidden", found);
    EXPECT_FALSE(found);
}

TEST(MdpPack, DataStartPlacesTheSequenceInsideALargerFile) {
    CScratchDir dir;
    const std::wstring inner = dir.Path(L"inner.bin"), outer = dir.Path(L"outer.bin");
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(inner));
    const uint8_t a[4] = {9, 8, 7, 6};
    EXPECT_TRUE(writer.WriteChunk(a, 4, "c", kPackModeStored));
    ASSERT_TRUE(writer.Close());
    // Filler that is no chunk header. The walk starts at 0 by default, so the first lookup below
    // fails on it.
    std::vector<uint8_t> bytes(37, 'x');
    const std::vector<uint8_t> chunks = ReadBytes(inner);
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    ASSERT_TRUE(WriteBytes(outer, bytes));

    CPackReader reader;
    ASSERT_TRUE(reader.Open(outer));
    TPackHeader header;
    EXPECT_FALSE(reader.FindChunk("c", header));
    reader.SetDataStart(37);
    EXPECT_TRUE(reader.FindChunk("c", header));
    // The sequence must end where the caller says; a chunk past that end is not there.
    reader.SetDataEnd(int64_t(bytes.size()) - 1);
    EXPECT_FALSE(reader.FindChunk("c", header));
}

TEST(MdpPack, CopyChunkToKeepsTheDeflatedBodyUnderANewName) {
    CScratchDir dir;
    const std::wstring from = dir.Path(L"from.bin"), to = dir.Path(L"to.bin");
    const std::vector<uint8_t> data = Pattern(100000, 3);
    {
        CPackWriter writer;
        ASSERT_TRUE(writer.Open(from));
        EXPECT_TRUE(writer.WriteChunk(data.data(), int64_t(data.size()), "old", kPackModeDeflated));
        ASSERT_TRUE(writer.Close());
    }
    CPackReader reader;
    ASSERT_TRUE(reader.Open(from));
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(to));
    EXPECT_TRUE(reader.CopyChunkTo("old", "new", writer));
    // A missing source chunk makes the copy fail but leaves the target writer usable, as the
    // successful Close shows.
    EXPECT_FALSE(reader.CopyChunkTo("missing", "x", writer));
    ASSERT_TRUE(writer.Close());

    std::vector<uint8_t> a = ReadBytes(from), b = ReadBytes(to);
    // The name field has a fixed width, so renaming cannot change the file's size.
    ASSERT_EQ(a.size(), b.size());
    // The 68 bytes before the name and the whole body from 132 on must be identical; only the name
    // field is left out. Equal body bytes show that the deflated data was carried over as it was.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 68));
    EXPECT_EQ(0, std::memcmp(a.data() + 132, b.data() + 132, a.size() - 132));
    CPackReader copy;
    ASSERT_TRUE(copy.Open(to));
    bool found = false;
    EXPECT_EQ(data, ReadBody(copy, "new", found));
    ReadBody(copy, "old", found);
    EXPECT_FALSE(found);
}

// Headers whose sizes point past the file, claim absurd raw sizes or carry damaged bodies are
// refused without the claim being allocated and without walking outside the file.
TEST(MdpPack, DamagedHeadersAreRefusedWithoutAllocatingTheirClaims) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"damaged.bin");
    const std::vector<uint8_t> data = Pattern(3000, 4);
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.WriteChunk(data.data(), int64_t(data.size()), "z", kPackModeDeflated));
    EXPECT_TRUE(writer.WriteChunk(data.data(), 100, "s", kPackModeStored));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t> good = ReadBytes(path);
    // Start of the header of "s": the first header plus the deflated size of "z" read from offset
    // 12.
    const size_t second = 132 + LoadLE32(&good[12]);

    // One damaged copy of the file: value overwrites the four bytes at offset, and then the chunk
    // called name must be refused.
    struct TCase {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* name;
        int allocations;  // allocation points the refusal may pass
    };
    // In 32 bits, 132 + 0xFFFFFFF0 wraps to 116 and would seem to fit the file, so the first case
    // catches a bounds check that overflows. Deflate expands at most about 1032 to 1, so a body
    // below 3000 bytes cannot reach 4000000, and that claim is refused before allocating. 2999 and
    // 3001 are plausible next to the true 3000; only inflating the body exposes them, hence their
    // two allocation points.
    const TCase cases[] = {
        {"stored size past the end hides the chunk", 12, 0xFFFFFFF0u, "z", 0},
        {"stored size past the end hides what follows", 12, 0x7FFFFFFFu, "s", 0},
        {"huge raw size of a deflated body", 16, 0xFFFFFFFFu, "z", 0},
        {"raw size beyond any inflation of the body", 16, 4000000u, "z", 0},
        {"raw size one byte short of the inflated body", 16, 2999u, "z", 2},
        {"raw size one byte past the inflated body", 16, 3001u, "z", 2},
        {"unknown mode", 8, 7u, "z", 0},
        {"stored raw size differs from the stored size", second + 16, 101u, "s", 0},
        {"bad magic ends the walk", second, 0u, "s", 0},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Written low byte first, as the headers are: 4000000 becomes 00 09 3D 00.
        for (int i = 0; i < 4; ++i) bytes[c.offset + i] = uint8_t(c.value >> (8 * i));
        ASSERT_TRUE(WriteBytes(path, bytes));
        CPackReader reader;
        ASSERT_TRUE(reader.Open(path));
        TPackHeader header;
        CPackBody body;
        // Armed after Open, so that only ReadChunk is counted; the limit is far too high for a
        // failure to be forced.
        ArmAllocationFailure(1000000);  // counts the allocation points passed
        EXPECT_FALSE(reader.ReadChunk(c.name, header, body)) << c.what;
        EXPECT_LE(AllocationPointsPassed(), c.allocations) << c.what;
        DisarmAllocationFailure();
        EXPECT_EQ(nullptr, body.data) << c.what;
    }

    // A damaged deflated body of the right sizes is reported, not handed back as garbage.
    std::vector<uint8_t> bytes = good;
    // The body of "z" starts at 132, so these 20 bytes lie inside it and the header stays intact.
    // XOR with a nonzero value changes each of them.
    for (size_t i = 140; i < 160; ++i) bytes[i] ^= 0x5A;
    ASSERT_TRUE(WriteBytes(path, bytes));
    CPackReader reader;
    ASSERT_TRUE(reader.Open(path));
    bool found = true;
    ReadBody(reader, "z", found);
    EXPECT_FALSE(found);
    // The header of "z" still gives the right length, so the walk gets past the damaged body to
    // "s".
    ReadBody(reader, "s", found);
    EXPECT_TRUE(found);
}

TEST(MdpPack, TruncationAtEveryLengthNeverReadsPastTheFile) {
    CScratchDir dir;
    const std::wstring path = dir.Path(L"cut.bin");
    const std::vector<uint8_t> data = Pattern(300, 5);
    CPackWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.WriteChunk(data.data(), 300, "a", kPackModeDeflated));
    EXPECT_TRUE(writer.WriteChunk(data.data(), 50, "b", kPackModeStored));
    ASSERT_TRUE(writer.Close());
    const std::vector<uint8_t> good = ReadBytes(path);
    // "a" needs its header and its full body but nothing behind them, so it is found from n ==
    // endOfA on.
    const size_t endOfA = 132 + LoadLE32(&good[12]);
    // Starts with an empty file and stops one byte short of the full one, so "b" lacks at least
    // its last byte in each round and must not be found.
    for (size_t n = 0; n < good.size(); ++n) {
        ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + n)));
        CPackReader reader;
        // Open accepts even an empty or cut file; the sizes are judged when a chunk is looked up.
        ASSERT_TRUE(reader.Open(path));
        bool found = false;
        const std::vector<uint8_t> a = ReadBody(reader, "a", found);
        EXPECT_EQ(n >= endOfA, found) << n;
        if (found) {
            EXPECT_EQ(data, a);
        }
        ReadBody(reader, "b", found);
        EXPECT_FALSE(found) << n;
    }
}

TEST(MdpPack, FailedWritesAreReportedByTheWriteAndByClose) {
    CScratchDir dir;
    const std::vector<uint8_t> data = Pattern(1000, 6);
    // Every write of a small container in turn.
    for (int64_t n = 1;; ++n) {
        CPackWriter writer;
        ASSERT_TRUE(writer.Open(dir.Path(L"fault.bin")));
        ArmMDPWriteFailure(n);
        bool ok = writer.WriteChunk(data.data(), 1000, "a", kPackModeDeflated);
        const int64_t at = writer.ReserveChunkHeader();
        const int64_t start = writer.GetPosition();
        // The call stands before "&& ok" so that it runs even after an earlier failure, while ok
        // still remembers that failure.
        ok = writer.Write(data.data(), 10) && ok;
        ok = writer.FinishChunkHeader(at, writer.GetPosition() - start, "b") && ok;
        const bool fired = MDPWriteFailureFired();
        // Disarming before Close matters: a false from Close then reports the earlier failed write
        // and not a new one of its own.
        DisarmMDPWriteFailure();
        const bool closed = writer.Close();
        if (!fired) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(closed);
            // At least writes 1 to 3 must have failed in turn. If the fault never reached the
            // writer, the loop would end at n = 1 and prove nothing.
            EXPECT_GT(n, 3);
            break;
        }
        EXPECT_FALSE(ok) << n;
        EXPECT_FALSE(closed) << n;
    }
    // Objects that were never opened, or whose Open failed, must refuse calls by returning false.
    CPackWriter unopened;
    EXPECT_FALSE(unopened.WriteChunk(data.data(), 10, "x", kPackModeStored));
    EXPECT_FALSE(unopened.Close());
    CPackReader missing;
    EXPECT_FALSE(missing.Open(dir.Path(L"missing.bin")));
    TPackHeader header;
    EXPECT_FALSE(missing.FindChunk("x", header));
}

}  // namespace mdp_pack_test
}  // namespace neet
