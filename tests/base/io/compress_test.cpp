/*
 * Checks zlib compression, three ways of inflating and a CRC-32 against zlib itself, known values
 * and damaged input. Most tests build data from a fixed seed, deflate it with a shared helper,
 * then inflate the stream or a spoiled copy and compare the bytes. The ways of inflating report
 * trouble differently: Uncompress returns true with length 0 for damage and false for too little
 * room, while InflateExact and UncompressToBuffer return false for damage. Destinations are often
 * prefilled with 0xCC so that a stray write shows. One test also measures peak heap use through
 * the sanitizer's allocation hooks.
 */
#include "base/io/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/io/byte_buffer.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through the macro above, Clang through __has_feature. The feature
// test sits in a nested #if because a preprocessor without __has_feature could not parse the call,
// even behind a defined() check on the same line.
#define BRELVANE_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVANE_HEAP_HOOKS 1
#endif
#endif

#ifdef BRELVANE_HEAP_HOOKS
// The sanitizer runtime's allocation hooks (declared here: not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace compress_test {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, unsigned seed) {
    // Compressible but not trivial: runs of random bytes.
    std::mt19937 rng(seed);
    Bytes out(n);
    // About one byte in four is random. The others hold i / 37, which stays the same for 37
    // positions and wraps to 0 after 9472 bytes, so deflate finds repeats but no trivial stream.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((rng() % 4 == 0) ? rng() : i / 37);
    return out;
}

// Random bytes give deflate practically nothing to shorten, so a stream of them comes out slightly
// longer than the data.
Bytes Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = uint8_t(rng());
    return out;
}

Bytes Deflate(const Bytes& data) {
    // The slack covers input that does not shrink: one byte of data gets 1 + 0 + 128 = 129 bytes
    // of room. Compress sets len to the stream's size, and the resize trims to it; a len left at
    // -1 would become a huge size_t and make the resize throw.
    Bytes out(data.size() + data.size() / 100 + 128);
    int len = -1;
    EXPECT_TRUE(neet::Compress(data.data(), int(data.size()), out.data(), len, int(out.size())));
    out.resize(size_t(len));
    return out;
}

TEST(Compress, ProducesZlibDefaultStream) {
    const Bytes data = Pattern(50000, 1);
    const Bytes stream = Deflate(data);
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1], 0x9C);  // default level
    Bytes ref(compressBound(data.size()));
    // compress() reads this as the room available and overwrites it with the size written, hence
    // the resize afterwards. The reference comes from the linked zlib at run time, so both streams
    // are made by the same library.
    uLongf refLen = ref.size();
    ASSERT_EQ(compress(ref.data(), &refLen, data.data(), data.size()), Z_OK);
    ref.resize(refLen);
    EXPECT_EQ(stream, ref);
}

TEST(Compress, RoundTripsVariousInputs) {
    const Bytes inputs[] = {Bytes{0x42}, Bytes(1000, 0), Pattern(65536, 2), Noise(3000, 3),
                            Pattern(300000, 4)};
    for (const Bytes& data : inputs) {
        const Bytes stream = Deflate(data);
        Bytes back(data.size(), 0xCC);
        int len = -1;
        ASSERT_TRUE(neet::Uncompress(stream.data(), int(stream.size()), back.data(), len,
                                     int(data.size())));
        EXPECT_EQ(len, int(data.size()));
        EXPECT_EQ(back, data);
    }
}

TEST(Compress, EmptyInputGivesEmptyStream) {
    uint8_t dest[4] = {1, 2, 3, 4};
    int len = -1;
    // Empty input succeeds without writing even a zlib header, unlike zlib's own compress(), which
    // produces a valid non-empty stream for it.
    EXPECT_TRUE(neet::Compress("", 0, dest, len, 4));
    EXPECT_EQ(len, 0);
    EXPECT_EQ(dest[0], 1);
}

TEST(Compress, TooSmallDestinationCopiesNothingButTellsTheNeed) {
    const Bytes data = Noise(1000, 5);
    const Bytes stream = Deflate(data);
    // One byte short of the need. The call must fail without a partial copy, yet still set len, so
    // that a caller can allocate that much and try again.
    Bytes dest(stream.size() - 1, 0xCC);
    int len = -1;
    EXPECT_FALSE(neet::Compress(data.data(), 1000, dest.data(), len, int(dest.size())));
    EXPECT_EQ(len, int(stream.size()));
    EXPECT_EQ(dest, Bytes(stream.size() - 1, 0xCC));
    // Exactly the needed room is enough.
    dest.assign(stream.size(), 0);
    EXPECT_TRUE(neet::Compress(data.data(), 1000, dest.data(), len, int(dest.size())));
    EXPECT_EQ(dest, stream);
}

TEST(Uncompress, ExpectedSizeIsTheCapacity) {
    const Bytes data = Pattern(4000, 6);
    const Bytes stream = Deflate(data);
    int len = -1;

    Bytes shortDest(data.size() - 1, 0xCC);
    EXPECT_FALSE(neet::Uncompress(stream.data(), int(stream.size()), shortDest.data(), len,
                                  int(shortDest.size())));
    EXPECT_EQ(len, int(data.size()));  // tells the real size
    EXPECT_EQ(shortDest, Bytes(data.size() - 1, 0xCC));

    // A capacity larger than the content is fine: len gives the 4000 bytes inflated, and the byte
    // right after them keeps its filler.
    Bytes bigDest(data.size() + 100, 0xCC);
    EXPECT_TRUE(neet::Uncompress(stream.data(), int(stream.size()), bigDest.data(), len,
                                 int(bigDest.size())));
    EXPECT_EQ(len, int(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bigDest.begin()));
    EXPECT_EQ(bigDest[data.size()], 0xCC);
}

TEST(Uncompress, ZeroLengthStreamIsEmpty) {
    uint8_t dest[4] = {9, 9, 9, 9};
    int len = -1;
    EXPECT_TRUE(neet::Uncompress("", 0, dest, len, 4));
    EXPECT_EQ(len, 0);
    EXPECT_EQ(dest[0], 9);
}

// Damaged data must never reach the destination: the result is "nothing inflated".
void ExpectRejected(const Bytes& stream, size_t expected) {
    Bytes dest(expected, 0xCC);
    int len = -1;
    // The return value is true even for damage, because false is kept for a destination that is
    // too small. A caller therefore has to look at len to tell that nothing was inflated.
    EXPECT_TRUE(
        neet::Uncompress(stream.data(), int(stream.size()), dest.data(), len, int(expected)));
    EXPECT_EQ(len, 0);
    EXPECT_EQ(dest, Bytes(expected, 0xCC));
}

TEST(Uncompress, RandomBytesInflateToNothing) {
    for (unsigned seed = 0; seed < 20; ++seed) ExpectRejected(Noise(200 + seed * 13, seed), 4096);
}

TEST(Uncompress, EveryTruncationIsRejected) {
    const Bytes data = Pattern(5000, 7);
    const Bytes stream = Deflate(data);
    // Starts at 1 because an empty stream is a case of its own. The longest cut lacks just the
    // last byte of the checksum, so the data itself is complete and must still be refused.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        ExpectRejected(Bytes(stream.begin(), stream.begin() + long(cut)), data.size());
    }
}

TEST(Uncompress, CorruptedBytesAreRejected) {
    const Bytes data = Pattern(5000, 8);
    const Bytes stream = Deflate(data);
    // Position 0 spoils the zlib header: 0x78 ^ 0x55 is 0x2D, whose low four bits no longer name
    // the deflate method. Later positions hit the compressed data, where a flip that still decodes
    // is left to the checksum to catch.
    for (size_t at = 0; at < stream.size(); at += 7) {
        SCOPED_TRACE(at);
        Bytes bad = stream;
        bad[at] ^= 0x55;
        ExpectRejected(bad, data.size());
    }
    Bytes badChecksum = stream;
    badChecksum.back() ^= 1;  // Adler-32 mismatch alone
    ExpectRejected(badChecksum, data.size());
}

TEST(Uncompress, HugeExpectedSizeOnSmallStreamWorks) {
    const Bytes data = Pattern(1000, 9);
    const Bytes stream = Deflate(data);
    // The caller's buffer is small; the claimed capacity must not make us allocate it.
    Bytes dest(data.size());
    int len = -1;
    EXPECT_TRUE(neet::Uncompress(stream.data(), int(stream.size()), dest.data(), len, 0x7FFFFFFF));
    EXPECT_EQ(len, 1000);
    EXPECT_EQ(dest, data);
}

TEST(Uncompress, HighlyCompressedDataLargerThanExpectedIsRefused) {
    const Bytes zeros(20 << 20, 0);  // 20 MiB of zeros deflate to about 20 KiB
    const Bytes stream = Deflate(zeros);
    ASSERT_LT(stream.size(), 40000u);
    Bytes dest(1000, 0xCC);
    int len = -1;
    EXPECT_FALSE(neet::Uncompress(stream.data(), int(stream.size()), dest.data(), len, 1000));
    // The whole size is reported, 20971520, although the room is 1000 bytes, so the count has to
    // run on past the point where the destination would be full.
    EXPECT_EQ(len, 20 << 20);
    EXPECT_EQ(dest, Bytes(1000, 0xCC));
}

TEST(Uncompress, TrailingBytesAfterTheStreamAreIgnored) {
    const Bytes data = Pattern(800, 10);
    Bytes stream = Deflate(data);
    stream.insert(stream.end(), {1, 2, 3});
    Bytes dest(800);
    int len = -1;
    EXPECT_TRUE(neet::Uncompress(stream.data(), int(stream.size()), dest.data(), len, 800));
    EXPECT_EQ(dest, data);
}

TEST(InflateExact, TakesOnlyAWholeStreamOfExactlyTheSize) {
    const Bytes data = Pattern(5000, 11);
    const Bytes stream = Deflate(data);
    Bytes trailing = stream;
    trailing.insert(trailing.end(), {1, 2, 3});
    Bytes badChecksum = stream;
    badChecksum.back() ^= 1;
    Bytes damaged = stream;
    // Starts at 2 to leave the two-byte zlib header intact, so the refusal has to come from the
    // compressed data or the checksum.
    for (size_t i = 2; i < 12; ++i) damaged[i] ^= 0xA5;
    struct TCase {
        const char* what;
        Bytes stream;
        int size;
        bool expected;
    };
    const TCase cases[] = {
        {"exact", stream, 5000, true},
        {"trailing bytes after the stream", trailing, 5000, true},
        {"one byte more than the size", stream, 4999, false},
        {"one byte less than the size", stream, 5001, false},
        {"checksum mismatch alone", badChecksum, 5000, false},
        {"damaged data", damaged, 5000, false},
        {"random bytes", Noise(300, 3), 5000, false},
        {"zero size", stream, 0, false},
    };
    for (const TCase& c : cases) {
        // One guard byte follows the promised size: 5001 bytes for a size of 5000. The max keeps
        // the zero-size case at two bytes. After a refusal just the guard is checked, so the
        // content of dest is unspecified then.
        Bytes dest(size_t(std::max(c.size, 1)) + 1, 0xCC);
        EXPECT_EQ(c.expected,
                  neet::InflateExact(c.stream.data(), int(c.stream.size()), dest.data(), c.size))
            << c.what;
        // Never a byte past the size.
        EXPECT_EQ(0xCC, dest.back()) << c.what;
        if (c.expected) {
            EXPECT_EQ(data, Bytes(dest.begin(), dest.end() - 1)) << c.what;
        }
    }
    Bytes dest(5000);
    // Cut 0 is included: an empty stream is a failure here, whereas Uncompress accepts it as empty
    // content.
    for (size_t cut = 0; cut < stream.size(); ++cut)
        EXPECT_FALSE(neet::InflateExact(stream.data(), int(cut), dest.data(), 5000)) << cut;
    EXPECT_FALSE(neet::InflateExact(nullptr, 10, dest.data(), 5000));
    EXPECT_FALSE(neet::InflateExact(stream.data(), int(stream.size()), nullptr, 5000));
}

TEST(UncompressToBuffer, AppendsInflatedBytes) {
    const Bytes data = Pattern(70000, 11);
    const Bytes stream = Deflate(data);
    neet::CByteBuffer buffer;
    buffer.AppendString("HDR");
    ASSERT_TRUE(neet::UncompressToBuffer(stream.data(), int(stream.size()), buffer));
    ASSERT_EQ(buffer.GetSize(), int64_t(3 + data.size()));
    EXPECT_EQ(0, std::memcmp(buffer.GetData(), "HDR", 3));
    EXPECT_EQ(0, std::memcmp(buffer.GetData() + 3, data.data(), data.size()));
    EXPECT_EQ(buffer.GetData()[buffer.GetSize()], 0);
}

TEST(UncompressToBuffer, DamagedOrEmptyLeavesBufferUnchanged) {
    const Bytes data = Pattern(3000, 12);
    const Bytes stream = Deflate(data);
    // A valid stream that holds no data. UncompressToBuffer returns false for it as well, so false
    // does not by itself mean damage.
    Bytes emptyStream(16);
    uLongf emptyLen = emptyStream.size();
    ASSERT_EQ(compress(emptyStream.data(), &emptyLen, nullptr, 0), Z_OK);
    emptyStream.resize(emptyLen);

    // Dropping five bytes removes the four-byte Adler-32 and the last byte of the compressed data.
    const Bytes bad[] = {Bytes(stream.begin(), stream.end() - 5), Noise(500, 13), emptyStream};
    for (const Bytes& b : bad) {
        neet::CByteBuffer buffer;
        buffer.AppendString("keep");
        EXPECT_FALSE(neet::UncompressToBuffer(b.data(), int(b.size()), buffer));
        EXPECT_EQ(buffer.GetSize(), 4);
        EXPECT_STREQ(reinterpret_cast<const char*>(buffer.GetData()), "keep");
    }
    neet::CByteBuffer buffer;
    EXPECT_FALSE(neet::UncompressToBuffer(stream.data(), 0, buffer));
    EXPECT_EQ(buffer.GetSize(), 0);
}

#ifdef BRELVANE_HEAP_HOOKS
// Peak bytes of the large heap blocks alive at once while watching; small blocks (zlib's state,
// the test's own bookkeeping) do not count.
class CLargeBlockWatch {
public:
    // The hooks are installed once per process and stay in place; s_on decides whether they count.
    // It is set last, after the counters and the table are cleared, so that a hook does not add to
    // stale values.
    CLargeBlockWatch() {
        static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        EXPECT_NE(installed, 0);
        Lock();
        s_now = 0;
        s_peak = 0;
        for (auto& slot : s_blocks) slot = TBlock{nullptr, 0};
        Unlock();
        s_on = true;
    }
    ~CLargeBlockWatch() { s_on = false; }
    size_t Peak() const { return s_peak; }

private:
    static constexpr size_t kLarge = size_t(1) << 20;
    // A null ptr marks a free slot.
    struct TBlock {
        const volatile void* ptr;
        size_t size;
    };
    // A spin lock, because the hooks run inside malloc and free, possibly on several threads, and
    // must not allocate themselves.
    static void Lock() {
        while (s_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    static void Unlock() { s_lock.clear(std::memory_order_release); }
    // Records the block in the first free slot and raises the peak if the live total has grown
    // past it. The table has room for 64 large blocks at a time; blocks beyond that are not
    // counted.
    static void OnMalloc(const volatile void* ptr, size_t size) {
        if (!s_on || size < kLarge) return;
        Lock();
        for (auto& slot : s_blocks) {
            if (slot.ptr == nullptr) {
                slot = TBlock{ptr, size};
                s_now += size;
                s_peak = std::max(s_peak, s_now);
                break;
            }
        }
        Unlock();
    }
    // A block that was small, or allocated before the watch began, is not in the table, so freeing
    // it subtracts nothing.
    static void OnFree(const volatile void* ptr) {
        if (!s_on || ptr == nullptr) return;
        Lock();
        for (auto& slot : s_blocks) {
            if (slot.ptr == ptr) {
                s_now -= slot.size;
                slot = TBlock{nullptr, 0};
                break;
            }
        }
        Unlock();
    }

    // The state is static because the hooks are plain functions with no object to reach. Two
    // watches at once would therefore share and reset the same counters.
    static inline std::atomic<bool> s_on{false};
    static inline std::atomic_flag s_lock = ATOMIC_FLAG_INIT;
    static inline TBlock s_blocks[64] = {};
    static inline size_t s_now = 0;
    static inline size_t s_peak = 0;
};
#endif

TEST(UncompressToBuffer, PeakMemoryStaysNearTheOutput) {
#ifndef BRELVANE_HEAP_HOOKS
    GTEST_SKIP() << "needs the sanitizer allocator's hooks";
#else
    // 16 MB from a stream of a few kilobytes: the output was held twice, once in a scratch
    // block and again in a buffer grown to the next power of two, three times its size.
    const size_t n = size_t(16) << 20;
    Bytes data(n, 0);
    // Sparse marks with changing values keep the stream tiny but make a lost or shifted stretch
    // show in the comparison below.
    for (size_t i = 0; i < n; i += 4093) data[i] = uint8_t(i >> 12);
    const Bytes stream = Deflate(data);
    ASSERT_LT(stream.size(), n / 100);
    neet::CByteBuffer buffer;
    buffer.AppendString("HDR");
    size_t peak = 0;
    {
        // The scope ends the watch before the checks that follow, so the peak covers the inflating
        // alone. It is copied out while the watch still exists.
        CLargeBlockWatch watch;
        ASSERT_TRUE(neet::UncompressToBuffer(stream.data(), int(stream.size()), buffer));
        peak = watch.Peak();
    }
    // The lower bound proves that the hooks saw the output block; without it a peak of 0 would
    // pass. The upper bound is 18 MiB: a block of just the content and terminator fits, while
    // rounding up to 32 MiB or holding the output twice does not.
    EXPECT_GE(peak, n);
    EXPECT_LE(peak, n + n / 8);
    ASSERT_EQ(buffer.GetSize(), int64_t(3 + n));
    EXPECT_EQ(0, std::memcmp(buffer.GetData(), "HDR", 3));
    EXPECT_EQ(0, std::memcmp(buffer.GetData() + 3, data.data(), n));
    for (int64_t i = buffer.GetSize(); i < buffer.GetCapacity(); ++i) {
        ASSERT_EQ(buffer.GetData()[i], 0) << i;
    }
    // The buffer still grows as before afterwards.
    ASSERT_TRUE(buffer.AppendString("END"));
    // Four bytes are compared, so the terminating zero after END is checked too.
    EXPECT_EQ(0, std::memcmp(buffer.GetData() + 3 + n, "END", 4));
#endif
}

TEST(Crc32, KnownVectors) {
    neet::CCrc32 crc;
    struct Case {
        std::string text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"", 0x00000000u},          {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u}, {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"IEND", 0xAE426082u},  // the CRC every PNG file ends with
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crc.Compute(c.text.data(), int64_t(c.text.size())), c.expected) << c.text;
    }
}

TEST(Crc32, MatchesZlibAndContinues) {
    const Bytes data = Noise(1 << 20, 14);
    neet::CCrc32 crc;
    const uint32_t whole = crc.Compute(data.data(), int64_t(data.size()));
    EXPECT_EQ(whole, uint32_t(crc32(0, data.data(), uInt(data.size()))));
    const uint32_t first = crc.Compute(data.data(), 1000);
    // Update takes the finished CRC of the first 1000 bytes and carries on with the remaining
    // 1047576, which must equal the CRC of the whole in one go.
    EXPECT_EQ(crc.Update(first, data.data() + 1000, int64_t(data.size()) - 1000), whole);
    EXPECT_EQ(crc.Compute(nullptr, 0), 0u);
}

}  // namespace compress_test
