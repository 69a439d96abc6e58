// zlib stream wrappers (plain RFC 1950 streams, no length prefix) and the CRC-32 of PNG chunks.
#pragma once

#include <cstdint>

namespace neet {

class CByteBuffer;

// Compresses at zlib's default level. outLength is the stream length in every case; the stream
// is copied only when it fits in capacity (false otherwise). An empty input gives length 0.
bool Compress(const void* data, int length, void* dest, int& outLength, int capacity);

// Inflates a stream whose size is known; expectedSize is also dest's capacity.
// - true with outLength = inflated length (<= expectedSize): the bytes are in dest;
// - false: the data inflates to more than expectedSize (outLength tells how much), dest untouched;
// - a stream that cannot be inflated (damaged, truncated) gives true with outLength 0 and dest
//   untouched, so callers that need the data compare outLength with the size they expect.
bool Uncompress(const void* stream, int streamLength, void* dest, int& outLength, int expectedSize);

// Inflates a stream straight into dest, which holds size bytes: true only when the stream ends
// properly (checksum included) having given exactly size bytes. When false, dest holds whatever
// was inflated before the failure.
bool InflateExact(const void* stream, int streamLength, void* dest, int size);

// Inflates a stream of unknown size and appends the result; false (buffer unchanged) when
// nothing could be inflated.
bool UncompressToBuffer(const void* stream, int streamLength, CByteBuffer& buffer);

// CRC-32 of ISO 3309 / IEEE 802.3 (zlib, PNG): reflected polynomial 0xEDB88320.
class CCrc32 {
public:
    CCrc32();
    void BuildTable();
    uint32_t Compute(const void* data, int64_t length);
    // Continues a CRC returned by Compute over further bytes (Update(0, ...) == Compute).
    uint32_t Update(uint32_t crc, const void* data, int64_t length);

private:
    uint32_t m_table[256];
    int m_built;
};

}  // namespace neet
