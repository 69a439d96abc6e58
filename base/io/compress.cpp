#include "base/io/compress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/io/byte_buffer.h"

namespace neet {

namespace {

// Deflate cannot expand data by more than about 1032:1, which bounds what a stream of a given
// length can inflate to; a corrupt size hint then never causes a huge allocation.
constexpr int64_t kMaxInflateRatio = 1032;
constexpr int64_t kMaxInflatedSize = INT_MAX;

struct TInflateOutcome {
    bool complete = false;  // the stream ended properly (and its checksum matched)
    bool stopped = false;   // counting stopped past `stopAfter` before the stream's end
    int64_t total = 0;      // bytes the stream inflated to, counted even beyond `keep`
};

// Inflates the whole stream; the first `keep` bytes go to out, the rest are only counted
// (stopping once the count passes `stopAfter`).
TInflateOutcome InflateStream(const void* in, int inLength, uint8_t* out, int64_t keep,
                              int64_t stopAfter) {
    TInflateOutcome result;
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) return result;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    zs.avail_in = static_cast<uInt>(inLength);
    uint8_t scratch[16384];
    int ret = Z_OK;
    while (ret == Z_OK && result.total <= stopAfter) {
        if (result.total < keep) {
            zs.next_out = out + result.total;
            zs.avail_out = static_cast<uInt>(std::min<int64_t>(keep - result.total, INT_MAX));
        } else {
            zs.next_out = scratch;
            zs.avail_out = sizeof(scratch);
        }
        const uInt before = zs.avail_out;
        ret = inflate(&zs, Z_NO_FLUSH);
        result.total += before - zs.avail_out;
    }
    inflateEnd(&zs);
    // Z_BUF_ERROR here means the input ran out before the stream's end: truncated.
    result.complete = ret == Z_STREAM_END;
    result.stopped = ret == Z_OK;
    return result;
}

// The calling thread's libdeflate decompressor (null when it cannot be had: zlib then serves).
libdeflate_decompressor* ThreadDecompressor() {
    struct THolder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~THolder() { libdeflate_free_decompressor(d); }
    };
    thread_local THolder holder;
    return holder.d;
}

}  // namespace

bool Compress(const void* data, int length, void* dest, int& outLength, int capacity) {
    outLength = 0;
    if (length <= 0) return length == 0;
    if (data == nullptr) return false;
    const uLong bound = compressBound(static_cast<uLong>(length));
    const bool direct = dest != nullptr && capacity > 0 && static_cast<uLong>(capacity) >= bound;
    uint8_t* out = direct ? static_cast<uint8_t*>(dest) : static_cast<uint8_t*>(std::malloc(bound));
    if (out == nullptr) return false;
    uLongf written = bound;
    const int ret = compress2(out, &written, static_cast<const Bytef*>(data),
                              static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
    bool ok = ret == Z_OK && written <= static_cast<uLongf>(INT_MAX);
    if (ok) {
        outLength = static_cast<int>(written);
        ok = dest != nullptr && outLength <= capacity;
        if (ok && !direct) std::memcpy(dest, out, written);
    }
    if (!direct) std::free(out);
    return ok;
}

bool Uncompress(const void* stream, int streamLength, void* dest, int& outLength,
                int expectedSize) {
    outLength = 0;
    if (stream == nullptr || streamLength <= 0) return true;
    const int64_t expected = std::max(expectedSize, 0);
    int64_t keep = std::min(expected, streamLength * kMaxInflateRatio + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint8_t* temp =
            static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<int64_t>(keep, 1))));
        if (temp == nullptr) return true;  // nothing inflated, as for a damaged stream
        const TInflateOutcome r = InflateStream(stream, streamLength, temp, keep, kMaxInflatedSize);
        if (!r.complete && !r.stopped) {
            std::free(temp);
            return true;
        }
        if (r.stopped || r.total > expected) {
            std::free(temp);
            outLength = static_cast<int>(std::min(r.total, kMaxInflatedSize));
            return false;
        }
        if (r.total <= keep) {
            if (r.total > 0) {
                if (dest == nullptr) {
                    std::free(temp);
                    return false;
                }
                std::memcpy(dest, temp, static_cast<size_t>(r.total));
            }
            std::free(temp);
            outLength = static_cast<int>(r.total);
            return true;
        }
        // The ratio guess was too small for this stream: once more with the exact size.
        std::free(temp);
        keep = r.total;
    }
    return true;
}

bool InflateExact(const void* stream, int streamLength, void* dest, int size) {
    if (stream == nullptr || streamLength <= 0 || dest == nullptr || size <= 0) return false;
    // libdeflate inflates a whole buffer two to three times faster than zlib's streaming inflate;
    // the same stream gives the same bytes, and it checks the Adler-32 as zlib does. One
    // decompressor per thread, made on first use.
    if (libdeflate_decompressor* d = ThreadDecompressor()) {
        return libdeflate_zlib_decompress(d, stream, size_t(streamLength), dest, size_t(size),
                                          nullptr) == LIBDEFLATE_SUCCESS;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(stream));
    zs.avail_in = static_cast<uInt>(streamLength);
    zs.next_out = static_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(size);
    // One call with all the room there is: zlib then keeps no window and copies nothing aside.
    const int ret = inflate(&zs, Z_FINISH);
    const bool ok = ret == Z_STREAM_END && zs.avail_out == 0;
    inflateEnd(&zs);
    return ok;
}

bool UncompressToBuffer(const void* stream, int streamLength, CByteBuffer& buffer) {
    if (stream == nullptr || streamLength <= 0) return false;
    // First pass counts, so the output is held once, at its exact size, inflated straight into
    // the buffer's own room.
    const TInflateOutcome counted =
        InflateStream(stream, streamLength, nullptr, 0, kMaxInflatedSize);
    if (!counted.complete || counted.total <= 0 || counted.total > kMaxInflatedSize) return false;
    uint8_t* out = buffer.BeginAppend(counted.total);
    if (out == nullptr) return false;
    const TInflateOutcome r =
        InflateStream(stream, streamLength, out, counted.total, counted.total);
    const bool ok = r.complete && r.total == counted.total;
    buffer.EndAppend(counted.total, ok);
    return ok;
}

CCrc32::CCrc32() : m_built(0) {
    BuildTable();
}

void CCrc32::BuildTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        m_table[i] = c;
    }
    m_built = 1;
}

uint32_t CCrc32::Compute(const void* data, int64_t length) {
    return Update(0, data, length);
}

uint32_t CCrc32::Update(uint32_t crc, const void* data, int64_t length) {
    if (!m_built) BuildTable();
    if (data == nullptr || length <= 0) return crc;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (int64_t i = 0; i < length; ++i) c = m_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace neet
