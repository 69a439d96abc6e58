// The zlib wrappers against zlib itself: arbitrary bytes as a stream for Uncompress (at a
// capacity taken from the input) and UncompressToBuffer, a compress round trip, and the CRC of
// split and whole inputs. The input's first byte picks what is tried.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/io/byte_buffer.h"
#include "base/io/compress.h"
#include "fuzz/fuzz_input.h"

namespace compress_fuzz {

// bytes can hold partial output when complete is false, so callers test complete before trusting
// the contents.
struct TReference {
    bool complete = false;
    std::vector<uint8_t> bytes;
};

// What zlib inflates the stream to, and whether it reached the stream's end.
TReference Inflate(const uint8_t* in, size_t n) {
    TReference r;
    z_stream zs;
    // Zeroed allocator fields make zlib use its own allocation functions, and inflateInit reads
    // them.
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return r;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = uInt(n);
    uint8_t chunk[16384];
    int ret = Z_OK;
    // Output is gathered a chunk at a time: 40000 bytes arrive as 16384, 16384 and 7232. A stream
    // that is cut short ends the loop too, since inflate reports Z_BUF_ERROR once it can make no
    // progress.
    while (ret == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        ret = inflate(&zs, Z_NO_FLUSH);
        r.bytes.insert(r.bytes.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    }
    inflateEnd(&zs);
    r.complete = ret == Z_STREAM_END;
    return r;
}

// Uncompress has three permitted outcomes, chosen by what zlib made of the same stream: nothing to
// deliver, too little room, or a full copy.
void CheckUncompress(const uint8_t* stream, size_t n, int capacity) {
    const TReference ref = Inflate(stream, n);
    // The extra byte keeps the vector non-empty at capacity 0 or -1 and makes dest[total] a valid
    // index when the output fits exactly. The 0xA5 fill shows any write.
    std::vector<uint8_t> dest(size_t(std::max(capacity, 0)) + 1, 0xA5);
    int outLength = -1;
    const bool ok = neet::Uncompress(n ? stream : nullptr, int(n),
                                     capacity > 0 ? dest.data() : nullptr, outLength, capacity);
    const auto untouched = [&] {
        return std::all_of(dest.begin(), dest.end(), [](uint8_t b) { return b == 0xA5; });
    };
    // A broken, unfinished or empty stream counts as success with length 0, unlike in
    // UncompressToBuffer, which must return false for it.
    if (!ref.complete || ref.bytes.empty()) {
        FUZZ_CHECK(ok && outLength == 0 && untouched());
        return;
    }
    const int total = int(ref.bytes.size());
    // Too little room still reports the length needed: 500 bytes into a capacity of 300 gives
    // false, outLength 500 and an unwritten destination.
    if (total > capacity) {
        FUZZ_CHECK(!ok && outLength == total && untouched());
        return;
    }
    FUZZ_CHECK(ok && outLength == total);
    FUZZ_CHECK(std::memcmp(dest.data(), ref.bytes.data(), ref.bytes.size()) == 0);
    // With 10 bytes of output and a capacity of 20, dest[10] must still be 0xA5.
    FUZZ_CHECK(dest[size_t(total)] == 0xA5 || total == capacity);
}

// The buffer starts with four bytes of its own, so output must be appended after them and a
// failure must leave just those four.
void CheckUncompressToBuffer(const uint8_t* stream, size_t n) {
    const TReference ref = Inflate(stream, n);
    neet::CByteBuffer buffer;
    buffer.AppendString("kept");
    const bool ok = neet::UncompressToBuffer(n ? stream : nullptr, int(n), buffer);
    FUZZ_CHECK(std::memcmp(buffer.GetData(), "kept", 4) == 0);
    if (!ref.complete || ref.bytes.empty()) {
        FUZZ_CHECK(!ok && buffer.GetSize() == 4);
        return;
    }
    FUZZ_CHECK(ok && buffer.GetSize() == 4 + int64_t(ref.bytes.size()));
    FUZZ_CHECK(std::memcmp(buffer.GetData() + 4, ref.bytes.data(), ref.bytes.size()) == 0);
}

void CheckRoundTrip(const uint8_t* data, size_t n, int slack) {
    const uLong bound = compressBound(uLong(n));
    const int capacity = int(bound) + slack;  // slack < 0 may be too small
    // A short input with a slack of -64 can push capacity below zero; the vector still gets one
    // byte.
    std::vector<uint8_t> packed(size_t(std::max(capacity, 1)));
    int packedLength = -1;
    const bool ok =
        neet::Compress(n ? data : nullptr, int(n), packed.data(), packedLength, capacity);
    // Empty input succeeds with length 0 at any capacity, and there is no stream to unpack.
    if (n == 0) {
        FUZZ_CHECK(ok && packedLength == 0);
        return;
    }
    FUZZ_CHECK(packedLength > 0);
    // The packed length is reported even on failure: 120 bytes against a capacity of 100 must give
    // false and 120.
    FUZZ_CHECK(ok == (packedLength <= capacity));
    if (!ok) return;
    std::vector<uint8_t> back(n + 1, 0);
    int backLength = -1;
    // The capacity passed is exactly n, so an exact fit has to succeed.
    FUZZ_CHECK(neet::Uncompress(packed.data(), packedLength, back.data(), backLength, int(n)));
    FUZZ_CHECK(backLength == int(n) && std::memcmp(back.data(), data, n) == 0);
}

void CheckCrc(const uint8_t* data, size_t n, size_t split) {
    neet::CCrc32 crc;
    const uint32_t whole = crc.Compute(data, int64_t(n));
    FUZZ_CHECK(whole == uint32_t(crc32(0, data, uInt(n))));
    // Clamping keeps data + split inside the input: with n of 100, a split of 4096 becomes 100 and
    // the second part is empty.
    split = std::min(split, n);
    const uint32_t first = crc.Compute(data, int64_t(split));
    FUZZ_CHECK(crc.Update(first, data + split, int64_t(n - split)) == whole);
    // A negative length must leave the running CRC as it was.
    FUZZ_CHECK(crc.Update(whole, data, -1) == whole);
}

}  // namespace compress_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace compress_fuzz;
    TFuzzInput in(data, size);
    const int mode = in.Byte() % 4;
    if (mode == 0) {
        // Capacities around the interesting sizes: none, tiny, and up to 1 MB.
        const int capacity = in.Bool() ? in.Range(-1, 300) : in.Range(0, 1 << 20);
        // The length is stored first because Take uses up the bytes and the order in which
        // arguments are evaluated is not fixed.
        const size_t n = in.Remaining();
        CheckUncompress(in.Take(n), n, capacity);
    } else if (mode == 1) {
        const size_t n = in.Remaining();
        CheckUncompressToBuffer(in.Take(n), n);
    } else if (mode == 2) {
        const int slack = in.Range(-64, 64);
        const size_t n = in.Remaining();
        CheckRoundTrip(in.Take(n), n, slack);
    } else {
        const size_t split = in.Range(0, 4096);
        const size_t n = in.Remaining();
        CheckCrc(in.Take(n), n, split);
    }
    return 0;
}
