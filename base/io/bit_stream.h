// A growable in-memory byte stream with one cursor, written and read back by the history's
// tile stores and the document writer. Allocation failure is sticky; room the stream grows by
// (skipped, reserved or spare) holds zeros until written.
#pragma once

#include <cstdint>

namespace neet {

class CBitStream {
public:
    // chunk: the growth step in bytes; doubling: the step doubles until it covers a need.
    explicit CBitStream(int chunk = 1024, bool doubling = false);
    ~CBitStream();
    CBitStream(const CBitStream&) = delete;
    CBitStream& operator=(const CBitStream&) = delete;

    // Makes room for n bytes after the position; false once the stream has failed.
    bool Reserve(int n);
    // n <= 0 writes nothing and succeeds.
    bool WriteBytes(const void* data, int n);
    bool WriteInt32(int32_t v);
    // Pads the position to a multiple of 4 with 0xFF (fill) or 0x00 bytes.
    bool PadTo4(bool fill);
    void Rewind() { m_position = 0; }
    // False for n <= 0 or a read beyond the capacity; the position then stays.
    bool ReadBytes(void* dest, int n);
    // 0 (position unchanged) when fewer than 4 bytes remain; a stored 0 looks the same.
    int32_t ReadInt32();
    // Negative n moves back, stopping at 0; positive n reserves as a write does.
    bool SkipBytes(int n);
    bool AlignTo(int n);
    // Frees the buffer; the failed flag stays.
    void Clear();

    const uint8_t* GetBuffer() const { return m_buffer; }
    uint8_t* GetBuffer() { return m_buffer; }
    int GetPosition() const { return m_position; }
    int GetCapacity() const { return m_capacity; }
    int GetChunk() const { return m_chunk; }
    bool IsFailed() const { return m_failed; }

private:
    int m_chunk;
    int m_currentChunk;
    int m_capacity = 0;
    bool m_failed = false;
    int m_position = 0;
    int m_bitOffset = 0;  // kept 0: the cursor always sits on a byte boundary
    uint8_t* m_buffer = nullptr;
    bool m_doubling;
};

}  // namespace neet
