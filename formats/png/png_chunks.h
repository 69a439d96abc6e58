// What the PNG writer and reader share: the signature, big-endian fields, chunk CRCs and the
// chunk header walk over bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace neet {

constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The largest chunk length the format allows (2^31 - 1).
constexpr uint32_t kPNGMaxChunkLength = 0x7FFFFFFFu;
// Stream bytes per IDAT or fdAT chunk written.
constexpr size_t kPNGDataChunkBytes = 8192;

bool HasPNGSignature(const uint8_t* data, size_t size);

inline uint32_t ReadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint16_t ReadBE16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void PutBE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Four ASCII letters as one big-endian word, so types compare as integers.
constexpr uint32_t PNGChunkType(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

constexpr uint32_t kChunkIHDR = PNGChunkType("IHDR");
constexpr uint32_t kChunkPLTE = PNGChunkType("PLTE");
constexpr uint32_t kChunkTRNS = PNGChunkType("tRNS");
constexpr uint32_t kChunkPHYS = PNGChunkType("pHYs");
constexpr uint32_t kChunkICCP = PNGChunkType("iCCP");
constexpr uint32_t kChunkACTL = PNGChunkType("acTL");
constexpr uint32_t kChunkFCTL = PNGChunkType("fcTL");
constexpr uint32_t kChunkIDAT = PNGChunkType("IDAT");
constexpr uint32_t kChunkFDAT = PNGChunkType("fdAT");
constexpr uint32_t kChunkIEND = PNGChunkType("IEND");

// CRC-32 of a chunk: over its type and data.
uint32_t PNGChunkCrc(uint32_t type, const uint8_t* data, size_t length);

// One chunk found in memory. data points at its body, which lies wholly inside the bytes.
struct TPNGChunk {
    uint32_t type = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t storedCrc = 0;
    bool CrcMatches() const { return PNGChunkCrc(type, data, length) == storedCrc; }
    // Critical chunks have an upper-case first letter.
    bool IsCritical() const { return (type & 0x20000000u) == 0; }
};

enum class EChunkRead {
    kChunk,      // *chunk holds the next chunk
    kEnd,        // no byte left
    kTruncated,  // bytes left that cannot hold the chunk they start (a cut file, or a lying length)
};

// Reads the chunk at *pos and moves *pos past it; *pos is left alone unless a chunk is returned.
EChunkRead NextPNGChunk(const uint8_t* data, size_t size, size_t* pos, TPNGChunk* chunk);

}  // namespace neet
