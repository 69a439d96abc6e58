// The chunk container: named binary blobs one after another in a file (the binary part of MDP
// documents and auto-saves, brush files). The writer appends chunks; the reader finds one by
// name with a walk over the headers from the start of the sequence. Every size read from a file
// is checked against the bytes the file can hold before anything is allocated or skipped.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/io/file.h"

namespace neet {

// The 132-byte chunk header as stored (integers little-endian).
struct TPackHeader {
    char magic[4] = {'P', 'A', 'C', ' '};
    uint32_t chunkSize = 0;   // 132 + stored size; never consulted when reading
    uint32_t mode = 0;        // 0 body as is, 1 zlib stream
    uint32_t storedSize = 0;  // body bytes after the header
    uint32_t rawSize = 0;     // bytes the body yields when read
    uint8_t reserved[48] = {};
    char name[64] = {};
};
static_assert(sizeof(TPackHeader) == 132, "the chunk header is 132 bytes on disk");

constexpr int kPackHeaderSize = 132;
constexpr int kPackNameSize = 64;
constexpr int kPackModeStored = 0;
constexpr int kPackModeDeflated = 1;

// The name of a header: up to its first NUL, or all 64 bytes.
std::string PackHeaderName(const TPackHeader& header);

// A chunk body from malloc, freed with the holder.
class CPackBody {
public:
    CPackBody() = default;
    ~CPackBody() { Reset(); }
    CPackBody(const CPackBody&) = delete;
    CPackBody& operator=(const CPackBody&) = delete;

    void Reset() {
        std::free(data);
        data = nullptr;
        size = 0;
    }
    // Hands the block to the caller, who frees it with free.
    uint8_t* Release() {
        uint8_t* out = data;
        data = nullptr;
        size = 0;
        return out;
    }

    uint8_t* data = nullptr;
    uint32_t size = 0;
};

class CPackWriter {
public:
    CPackWriter() = default;
    ~CPackWriter() { Close(); }
    CPackWriter(const CPackWriter&) = delete;
    CPackWriter& operator=(const CPackWriter&) = delete;

    // Creates or truncates the file; false when it cannot be opened.
    bool Open(const std::wstring& path);
    // Appends one chunk. False, with nothing written, for a name of 64 or more characters, a
    // mode other than 0 or 1, a negative size, or (mode 1) a buffer that cannot be had; false
    // also when a write fails (the failure stays for Close).
    bool WriteChunk(const void* data, int64_t size, const std::string& name, int mode);
    // Writes a zeroed placeholder header and returns where it begins (-1 when nothing is open);
    // the body then goes through Write, and FinishChunkHeader fills the header in.
    int64_t ReserveChunkHeader();
    // A mode-0 header for a body of size bytes at position; false for a name of 64 or more
    // characters (the placeholder stays), a position or size that does not fit, or a failed
    // write.
    bool FinishChunkHeader(int64_t position, int64_t size, const std::string& name);
    // Appends body bytes; false (and the writer failed from then on) when the write fails.
    bool Write(const void* data, int64_t n);
    bool WriteUInt32(uint32_t v);
    // Zero bytes until the number of bytes written since start is a multiple of 4.
    bool PadTo4(int64_t start);
    // Appends a chunk copied from another container: the header as given, then stored-size
    // body bytes from source's current place.
    bool CopyFrom(const TPackHeader& header, CBinaryFile& source);
    // Overwrites n bytes already written at position, then goes back to the end; false (and the
    // writer failed from then on) for bytes not yet written or a failed write.
    bool WriteAt(int64_t position, const void* data, int64_t n);
    // Flushes the file's buffers and the system's to the disk; false (the writer failed) when
    // either fails.
    bool Sync();
    // Bytes written so far (the position of the next byte).
    int64_t GetPosition() const { return m_file.GetPosition(); }
    bool IsOpen() const { return m_file.IsOpen(); }
    bool HasFailed() const { return m_failed || m_file.WriteFailed(); }
    // The errno of the first open, write or close that failed since Open (EIO when the call set
    // none); 0 when none failed.
    int GetError() const { return m_error; }
    // Closes the file; true only when it was open and no write failed since Open.
    bool Close();

private:
    // Marks the writer failed, keeping the errno of the first failure.
    void NoteFailure();

    CBinaryFile m_file;
    bool m_failed = true;
    int m_error = 0;
};

class CPackReader {
public:
    CPackReader() = default;
    CPackReader(const CPackReader&) = delete;
    CPackReader& operator=(const CPackReader&) = delete;

    // Records the file's size and opens it; the result is that of the open.
    bool Open(const std::wstring& path);
    // The absolute offset of the first chunk header (20 + XML size inside an MDP file).
    void SetDataStart(int64_t offset) { m_dataStart = offset; }
    // The offset at which the chunk sequence must end (the file's size unless set).
    void SetDataEnd(int64_t offset) { m_dataEnd = offset; }
    int64_t GetFileSize() const { return m_fileSize; }

    // The first chunk of that name: header and body (none when the raw size is 0). False when
    // it is missing, or its body is damaged: it runs past the data, a mode-1 body does not
    // inflate to exactly its raw size, the mode is unknown, or memory cannot be had.
    bool ReadChunk(const std::string& name, TPackHeader& header, CPackBody& body);
    // The first chunk of that name, leaving the file at its body; its stored body lies inside
    // the data.
    bool FindChunk(const std::string& name, TPackHeader& header);
    // The chunk copied verbatim into writer under a new name (cut to 64 bytes).
    bool CopyChunkTo(const std::string& name, const std::string& newName, CPackWriter& writer);
    // Every chunk header in order, for the verification; false when the walk meets something
    // other than a whole chunk before the data end.
    template <class Visit>
    bool WalkChunks(Visit visit);

    CBinaryFile& GetFile() { return m_file; }

private:
    bool Lookup(const std::string& name, TPackHeader& header);
    bool ReadHeaderAt(int64_t offset, TPackHeader& header);
    int64_t DataEnd() const;

    CBinaryFile m_file;
    int64_t m_dataStart = 0;
    int64_t m_dataEnd = -1;
    int64_t m_fileSize = 0;
};

template <class Visit>
bool CPackReader::WalkChunks(Visit visit) {
    const int64_t end = DataEnd();
    int64_t offset = m_dataStart;
    TPackHeader header;
    while (offset < end) {
        if (!ReadHeaderAt(offset, header)) return false;
        const int64_t next = offset + kPackHeaderSize + int64_t(header.storedSize);
        if (next > end) return false;
        if (!visit(header, offset)) return true;
        offset = next;
    }
    return offset == end;
}

}  // namespace neet
