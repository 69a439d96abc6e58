/*
 * Tests the PNG signature, computes chunk CRCs and walks chunks in memory through a position the
 * caller holds, handing over each stored CRC unchecked so the caller decides whether to compare
 * it.
 */
#include "formats/png/png_chunks.h"

#include <zlib.h>

#include <cstring>

namespace neet {

bool HasPNGSignature(const uint8_t* data, size_t size) {
    return data && size >= sizeof(kPNGSignature) &&
           std::memcmp(data, kPNGSignature, sizeof(kPNGSignature)) == 0;
}

uint32_t PNGChunkCrc(uint32_t type, const uint8_t* data, size_t length) {
    uint8_t typeBytes[4];
    PutBE32(typeBytes, type);
    uLong crc = crc32(0L, typeBytes, 4);
    // zlib takes lengths as uInt: long bodies go in pieces.
    while (length > 0) {
        const uInt piece = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = crc32(crc, data, piece);
        data += piece;
        length -= piece;
    }
    return uint32_t(crc);
}

EChunkRead NextPNGChunk(const uint8_t* data, size_t size, size_t* pos, TPNGChunk* chunk) {
    if (*pos >= size) return EChunkRead::kEnd;
    const size_t left = size - *pos;
    // Even a chunk with an empty body takes 12 bytes: length, type and CRC, 4 each.
    if (left < 12) return EChunkRead::kTruncated;
    const uint8_t* p = data + *pos;
    const uint32_t length = ReadBE32(p);
    // With 20 bytes left the body may hold at most 8; left - 12 cannot wrap after the test above.
    if (length > kPNGMaxChunkLength || size_t(length) > left - 12) return EChunkRead::kTruncated;
    chunk->length = length;
    chunk->type = ReadBE32(p + 4);
    chunk->data = p + 8;
    chunk->storedCrc = ReadBE32(p + 8 + length);
    *pos += 12 + size_t(length);
    return EChunkRead::kChunk;
}

}  // namespace neet
