/*
 * Keeps bytes in one realloc-grown buffer with a single cursor for writing and reading. Writes and
 * forward skips go through Reserve, which alone grows the buffer, so the position stays within the
 * capacity while the stream has not failed. To read back what was written, callers rewind first;
 * reads are limited by the capacity, not by the amount written.
 */
#include "base/io/bit_stream.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/system/alloc_fault.h"

namespace neet {

CBitStream::CBitStream(int chunk, bool doubling)
    : m_chunk(chunk > 0 ? chunk : 1), m_currentChunk(m_chunk), m_doubling(doubling) {}

CBitStream::~CBitStream() {
    std::free(m_buffer);
}

bool CBitStream::Reserve(int n) {
    if (m_failed) return false;
    if (n < 0) n = 0;
    const int64_t need = static_cast<int64_t>(m_position) + n;
    if (m_capacity >= need) return true;
    if (m_doubling) {
        while (m_currentChunk < need && m_currentChunk <= INT_MAX / 2) m_currentChunk *= 2;
    }
    int64_t step = m_currentChunk;
    // Rounds the step up to a multiple that exceeds n. With chunk 1024, capacity 1024, position
    // 1000 and n = 3000 the step becomes 3 * 1024, and the new capacity of 4096 covers the 4000
    // needed.
    if (n >= step) step *= n / step + 1;
    const int64_t capacity = m_capacity + step;
    // A stream beyond the int range cannot be addressed; treat it as a failed allocation.
    void* grown = capacity <= INT_MAX && AllocationAllowed()
                      ? std::realloc(m_buffer, static_cast<size_t>(capacity))
                      : nullptr;
    // A failed realloc leaves the old block allocated, so it is freed here. The bytes written so
    // far are lost, and the position keeps its value.
    if (grown == nullptr) {
        std::free(m_buffer);
        m_buffer = nullptr;
        m_capacity = 0;
        m_failed = true;
        return false;
    }
    m_buffer = static_cast<uint8_t*>(grown);
    // Reads may reach anywhere below the capacity: room never written reads as zeros.
    std::memset(m_buffer + m_capacity, 0, static_cast<size_t>(capacity - m_capacity));
    m_capacity = static_cast<int>(capacity);
    return true;
}

bool CBitStream::WriteBytes(const void* data, int n) {
    if (n <= 0) return true;
    if (data == nullptr) return false;
    // Writing a part of this stream again: the source moves when the buffer grows.
    const uintptr_t from = reinterpret_cast<uintptr_t>(data);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_buffer);
    const bool inside =
        m_buffer != nullptr && from >= start && from < start + static_cast<uintptr_t>(m_capacity);
    if (!Reserve(n)) return false;
    if (inside) data = m_buffer + (from - start);
    // memmove, because a source inside this stream may overlap the destination.
    std::memmove(m_buffer + m_position, data, static_cast<size_t>(n));
    m_position += n;
    return true;
}

// Low byte first on every machine: 0x01020304 is stored as 04 03 02 01.
bool CBitStream::WriteInt32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                              static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    return WriteBytes(bytes, 4);
}

bool CBitStream::PadTo4(bool fill) {
    const int rest = m_position % 4;
    if (rest == 0) return true;
    const uint8_t pad[3] = {fill ? uint8_t(0xFF) : uint8_t(0), fill ? uint8_t(0xFF) : uint8_t(0),
                            fill ? uint8_t(0xFF) : uint8_t(0)};
    return WriteBytes(pad, 4 - rest);
}

bool CBitStream::ReadBytes(void* dest, int n) {
    if (n <= 0 || m_buffer == nullptr || dest == nullptr) return false;
    if (static_cast<int64_t>(m_position) + n > m_capacity) return false;
    std::memcpy(dest, m_buffer + m_position, static_cast<size_t>(n));
    m_position += n;
    return true;
}

int32_t CBitStream::ReadInt32() {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return 0;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

bool CBitStream::SkipBytes(int n) {
    if (n < 0) {
        // Comparing with -m_position avoids a sum that could overflow. From position 10, -4 leads
        // to 6 and -25 to 0.
        m_position = n < -m_position ? 0 : m_position + n;
        return true;
    }
    if (!Reserve(n)) return false;
    m_position += n;
    return true;
}

// Unlike PadTo4 this leaves the skipped bytes as they are: position 20 aligned to 16 moves to 32.
bool CBitStream::AlignTo(int n) {
    if (n <= 1) return true;
    const int rest = m_position % n;
    if (rest == 0) return true;
    return SkipBytes(n - rest);
}

void CBitStream::Clear() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_position = 0;
    m_bitOffset = 0;
    // Undoes the doubling, so a reused stream grows from its first step size again.
    m_currentChunk = m_chunk;
}

}  // namespace neet
