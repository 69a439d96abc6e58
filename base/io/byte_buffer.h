// A growable append-only byte buffer with little- and big-endian integer appends, always
// followed by at least one zero byte (so text content is zero-terminated).
#pragma once

#include <cstdint>

namespace neet {

class CByteBuffer {
public:
    CByteBuffer();
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    // Frees the data and starts again with 16 zero bytes.
    void Reset();

    // Appends n bytes. When memory runs out nothing is appended, the content stays whole and
    // Failed() turns true; false is returned then.
    bool Append(const void* data, int64_t n);
    bool AppendString(const char* text);
    bool AppendByte(int v);
    bool AppendInt16(int v) { return AppendInt16(v, false); }
    bool AppendInt32(int32_t v) { return AppendInt32(v, false); }
    // swap: most significant byte first (big-endian fields).
    bool AppendInt16(int v, bool swap);
    bool AppendInt32(int32_t v, bool swap);
    // Only n = 2 or 4: zero bytes until the size is a multiple of n.
    bool PadTo(int n);

    // Appending in place, for a producer that knows its size (an inflater): BeginAppend makes
    // room for n bytes after the content, growing to exactly that room and the terminator so
    // large output is held once, and returns where they go (nullptr as Append fails).
    // EndAppend(n, true) takes those n bytes as content; EndAppend(n, false) zeroes them again.
    uint8_t* BeginAppend(int64_t n);
    void EndAppend(int64_t n, bool keep);

    const uint8_t* GetData() const { return m_data; }
    uint8_t* GetData() { return m_data; }
    int64_t GetSize() const { return m_size; }
    int64_t GetCapacity() const { return m_capacity; }
    bool Failed() const { return m_failed; }

private:
    uint8_t* m_data = nullptr;
    int64_t m_capacity = 0;
    int64_t m_size = 0;
    bool m_failed = false;
};

}  // namespace neet
