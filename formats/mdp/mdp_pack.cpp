/*
 * Writes and reads a sequence of named chunks, each a 132-byte header followed by its stored body.
 * On the writing side a failed write leaves a lasting mark and the first errno, so a caller can
 * issue many writes and learn from Close whether all of them went through. On the reading side
 * each lookup walks the headers from m_dataStart and stops with the file at the body of the match;
 * ReadChunk and CopyChunkTo go on reading from exactly that place.
 */
#include "formats/mdp/mdp_pack.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/io/compress.h"
#include "base/system/alloc_fault.h"
#include "formats/mdp/mdp_write_fault.h"

namespace neet {

namespace {

constexpr int64_t kCopyBufferSize = 65536;
// zlib's deflate cannot expand data more than about 1032 times, so a body that claims a larger
// raw size is damaged, and is refused before the claim is allocated.
constexpr int64_t kMaxInflateRatio = 1032;

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TMallocPtr = std::unique_ptr<uint8_t, TFreeDeleter>;

uint8_t* Allocate(int64_t n) {
    // A size of 0 gives null just like a lack of memory, so callers deal with empty bodies before
    // they come here.
    if (n <= 0 || !AllocationAllowed()) return nullptr;
    return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
}

bool SetName(TPackHeader& header, const std::string& name) {
    // At most 63 characters pass, which leaves at least one NUL after the name.
    if (name.size() >= kPackNameSize) return false;
    std::memset(header.name, 0, sizeof(header.name));
    std::memcpy(header.name, name.data(), name.size());
    return true;
}

bool NameMatches(const TPackHeader& header, const std::string& name) {
    // A name of exactly 64 bytes can still match: CopyChunkTo may store one without a closing NUL,
    // hence strnlen with a bound instead of strlen.
    if (name.size() > kPackNameSize) return false;
    const size_t length = strnlen(header.name, kPackNameSize);
    return length == name.size() && std::memcmp(header.name, name.data(), length) == 0;
}

bool HasMagic(const TPackHeader& header) {
    return std::memcmp(header.magic, "PAC ", 4) == 0;
}

}  // namespace

std::string PackHeaderName(const TPackHeader& header) {
    return std::string(header.name, strnlen(header.name, kPackNameSize));
}

// ---- CPackWriter ----

void CPackWriter::NoteFailure() {
    // Callers set errno to 0 before the call they watch, so a value left by something earlier is
    // not taken for the cause. Later failures do not replace the first one.
    if (m_error == 0) m_error = errno != 0 ? errno : EIO;
    m_failed = true;
}

bool CPackWriter::Open(const std::wstring& path) {
    m_error = 0;
    errno = 0;
    if (!m_file.OpenWrite(path)) {
        NoteFailure();
        return false;
    }
    m_failed = false;
    return true;
}

bool CPackWriter::Write(const void* data, int64_t n) {
    // Zero bytes succeed even with no file open; a negative count is refused without marking the
    // writer failed.
    if (n <= 0) return n == 0;
    errno = 0;
    if (!m_file.IsOpen() || !MDPWriteAllowed() || !m_file.Write(data, n)) {
        NoteFailure();
        return false;
    }
    return true;
}

bool CPackWriter::WriteUInt32(uint32_t v) {
    uint8_t b[4];
    // Lowest byte first whatever the machine's order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return Write(b, 4);
}

bool CPackWriter::PadTo4(int64_t start) {
    // With start 10 and position 17, 7 & 3 is 3 and one zero follows. The longest padding is three
    // bytes, the size of the array.
    const int64_t rest = (GetPosition() - start) & 3;
    if (rest == 0) return true;
    static const uint8_t zeros[3] = {0, 0, 0};
    return Write(zeros, 4 - rest);
}

bool CPackWriter::WriteChunk(const void* data, int64_t size, const std::string& name, int mode) {
    TPackHeader header;
    // The size limit keeps storedSize + 132 within the 32-bit chunkSize. These refusals come
    // before any byte is written and leave the writer usable.
    if (!SetName(header, name) || size < 0 || size > UINT32_MAX - kPackHeaderSize ||
        (size > 0 && data == nullptr))
        return false;
    header.mode = static_cast<uint32_t>(mode);
    if (mode == kPackModeDeflated) {
        // Data that does not compress grows a little under deflate, so the buffer gets 65536 bytes
        // to spare. Compress takes int sizes, which limits a deflated chunk to 2147418111 raw
        // bytes.
        const int64_t capacity = size + 65536;
        if (capacity > INT32_MAX) return false;
        TMallocPtr out(Allocate(capacity));
        if (!out) return false;
        int length = 0;
        // An empty body skips Compress and is stored with both sizes 0 and no zlib stream;
        // ReadChunk accepts that form.
        if (size > 0 &&
            !Compress(data, static_cast<int>(size), out.get(), length, static_cast<int>(capacity)))
            return false;
        header.storedSize = static_cast<uint32_t>(length);
        header.rawSize = static_cast<uint32_t>(size);
        header.chunkSize = header.storedSize + kPackHeaderSize;
        const bool ok = Write(&header, kPackHeaderSize);
        return Write(out.get(), length) && ok;
    }
    if (mode != kPackModeStored) return false;
    header.storedSize = header.rawSize = static_cast<uint32_t>(size);
    header.chunkSize = header.storedSize + kPackHeaderSize;
    const bool ok = Write(&header, kPackHeaderSize);
    return Write(data, size) && ok;
}

int64_t CPackWriter::ReserveChunkHeader() {
    if (!m_file.IsOpen()) return -1;
    const int64_t position = GetPosition();
    static const uint8_t zeros[kPackHeaderSize] = {};
    // A failure here does not show in the returned position, but it marks the writer failed and so
    // reaches Close.
    Write(zeros, kPackHeaderSize);
    return position;
}

bool CPackWriter::FinishChunkHeader(int64_t position, int64_t size, const std::string& name) {
    TPackHeader header;
    if (!SetName(header, name) || !m_file.IsOpen()) return false;
    const int64_t end = GetPosition();
    // Header and body must already lie within what was written: a placeholder at 1000 with a body
    // of 500 needs an end of at least 1632.
    if (position < 0 || size < 0 || size > UINT32_MAX - kPackHeaderSize ||
        position + kPackHeaderSize + size > end) {
        m_failed = true;
        return false;
    }
    header.mode = kPackModeStored;
    header.storedSize = header.rawSize = static_cast<uint32_t>(size);
    header.chunkSize = header.storedSize + kPackHeaderSize;
    // Skip is relative. For that placeholder and an end of 1632 it moves by -632, the header
    // brings the position to 1132, and the way back is +500.
    bool ok = m_file.Skip(position - end);
    ok = ok && Write(&header, kPackHeaderSize);
    // Back to the end whatever happened, so later chunks never overwrite this body.
    const bool back = m_file.Skip(end - GetPosition());
    if (!ok || !back) m_failed = true;
    return ok && back;
}

bool CPackWriter::WriteAt(int64_t position, const void* data, int64_t n) {
    if (!m_file.IsOpen()) return false;
    const int64_t end = GetPosition();
    if (position < 0 || n < 0 || position + n > end) {
        m_failed = true;
        return false;
    }
    bool ok = m_file.Skip(position - end);
    ok = ok && Write(data, n);
    // Measured from where the write really stopped, so a short write also returns to the end.
    const bool back = m_file.Skip(end - GetPosition());
    if (!ok || !back) m_failed = true;
    return ok && back;
}

bool CPackWriter::Sync() {
    FILE* stream = m_file.GetStream();
    errno = 0;
    // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
    // put those bytes on the disk.
    if (!stream || std::fflush(stream) != 0 || !MDPWriteAllowed() || ::fsync(fileno(stream)) != 0) {
        NoteFailure();
        return false;
    }
    return true;
}

// The source must already stand at the body. Nothing is written when the buffer cannot be had;
// after that, a short read or a failed write marks the writer failed, since a partial chunk is
// then in the file.
bool CPackWriter::CopyFrom(const TPackHeader& header, CBinaryFile& source) {
    TMallocPtr buffer(Allocate(kCopyBufferSize));
    if (!buffer) return false;
    bool ok = Write(&header, kPackHeaderSize);
    int64_t left = header.storedSize;
    while (ok && left > 0) {
        // A body of 150000 bytes goes in steps of 65536, 65536 and 18928.
        const int64_t step = left > kCopyBufferSize ? kCopyBufferSize : left;
        ok = source.Read(buffer.get(), step) && Write(buffer.get(), step);
        left -= step;
    }
    if (!ok) m_failed = true;
    return ok;
}

bool CPackWriter::Close() {
    if (!m_file.IsOpen()) {
        m_failed = true;
        return false;
    }
    errno = 0;
    const bool flushed = m_file.Close();
    if (!flushed) NoteFailure();
    // Takes in every failure since Open, not just that of closing. It is worked out before
    // m_failed is set below, which makes a second Close return false.
    const bool ok = flushed && !m_failed && !m_file.WriteFailed();
    m_failed = true;  // nothing is open any more
    return ok;
}

// ---- CPackReader ----

bool CPackReader::Open(const std::wstring& path) {
    // The qualifier is needed because the member GetFileSize hides the free function of that name.
    m_fileSize = neet::GetFileSize(path);
    return m_file.OpenRead(path);
}

int64_t CPackReader::DataEnd() const {
    // An end set beyond the file falls back to the file's size, so a damaged outer header cannot
    // stretch the walk.
    if (m_dataEnd >= 0 && m_dataEnd < m_fileSize) return m_dataEnd;
    return m_fileSize;
}

bool CPackReader::ReadHeaderAt(int64_t offset, TPackHeader& header) {
    if (!m_file.IsOpen() || offset < 0 || offset + kPackHeaderSize > DataEnd()) return false;
    // Offsets are absolute while Skip is relative, hence the rewind. After the read the file
    // stands at the chunk's body.
    if (!m_file.Rewind() || (offset > 0 && !m_file.Skip(offset))) return false;
    if (!m_file.Read(&header, kPackHeaderSize)) return false;
    return HasMagic(header);
}

bool CPackReader::Lookup(const std::string& name, TPackHeader& header) {
    const int64_t end = DataEnd();
    int64_t offset = m_dataStart;
    // Each step moves forward by at least one header, so the walk ends.
    while (ReadHeaderAt(offset, header)) {
        // From a header at 1020 with 300 stored bytes the next one is at 1452. The 64-bit sum
        // keeps a stored size near 4 GB from wrapping, and the check against end precedes the name
        // test, so a match has its whole body inside the data.
        const int64_t next = offset + kPackHeaderSize + int64_t(header.storedSize);
        if (next > end) return false;
        if (NameMatches(header, name)) return true;
        offset = next;
    }
    return false;
}

bool CPackReader::FindChunk(const std::string& name, TPackHeader& header) {
    TPackHeader found;
    if (!Lookup(name, found)) return false;
    header = found;
    return true;
}

bool CPackReader::ReadChunk(const std::string& name, TPackHeader& header, CPackBody& body) {
    body.Reset();
    TPackHeader found;
    if (!Lookup(name, found)) return false;
    header = found;
    if (found.rawSize == 0) return found.mode == kPackModeStored || found.mode == kPackModeDeflated;
    if (found.mode == kPackModeStored) {
        if (found.rawSize != found.storedSize) return false;
        TMallocPtr data(Allocate(found.rawSize));
        if (!data || !m_file.Read(data.get(), found.rawSize)) return false;
        body.data = data.release();
        body.size = found.rawSize;
        return true;
    }
    if (found.mode != kPackModeDeflated) return false;
    // 100 stored bytes may claim at most 103200 raw bytes. The INT32_MAX limits are there because
    // Uncompress takes int sizes.
    if (found.storedSize == 0 || found.rawSize > int64_t(found.storedSize) * kMaxInflateRatio ||
        found.rawSize > INT32_MAX || found.storedSize > INT32_MAX)
        return false;
    TMallocPtr input(Allocate(found.storedSize));
    if (!input || !m_file.Read(input.get(), found.storedSize)) return false;
    TMallocPtr output(Allocate(found.rawSize));
    if (!output) return false;
    int length = 0;
    if (!Uncompress(input.get(), static_cast<int>(found.storedSize), output.get(), length,
                    static_cast<int>(found.rawSize)) ||
        length != static_cast<int>(found.rawSize))
        return false;
    body.data = output.release();
    body.size = found.rawSize;
    return true;
}

bool CPackReader::CopyChunkTo(const std::string& name, const std::string& newName,
                              CPackWriter& writer) {
    TPackHeader header;
    if (!Lookup(name, header)) return false;
    // Only the name changes; the body is copied as stored, without inflating. A new name of 64
    // bytes or more fills the field and leaves no NUL, which NameMatches and PackHeaderName allow
    // for.
    std::memset(header.name, 0, sizeof(header.name));
    std::memcpy(header.name, newName.data(),
                newName.size() < size_t(kPackNameSize) ? newName.size() : size_t(kPackNameSize));
    return writer.CopyFrom(header, m_file);
}

}  // namespace neet
