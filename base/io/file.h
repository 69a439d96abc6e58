// Sequential binary files with sticky failure flags, whole-file buffers, and path and folder
// helpers. Paths are wide strings, opened through their UTF-8 encoding, so any name works; they
// are always file-system paths, never Qt resources (":name" is a file in the current folder).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace neet {

class CBinaryFile {
public:
    CBinaryFile() = default;
    ~CBinaryFile() { Close(); }
    CBinaryFile(const CBinaryFile&) = delete;
    CBinaryFile& operator=(const CBinaryFile&) = delete;

    // Each open first closes any open file and resets the position. Success clears the flag of
    // its direction; failure sets it, so a failed open is never mistaken for a clean run.
    bool OpenRead(const std::wstring& path);
    bool OpenWrite(const std::wstring& path);
    // Writes go to the end of an existing file; a missing file is created as by OpenWrite.
    bool OpenAppend(const std::wstring& path);
    // Closes the file; false (and writeFailed set) when buffered data could not be flushed.
    bool Close();

    // n <= 0 or no file: false, nothing changes. Otherwise position += n even when short (the
    // position, here and in every move, stops at the ends of the int64 range).
    bool Read(void* buffer, int64_t n);
    bool Write(const void* data, int64_t n);
    bool WriteBytes(const void* data, int64_t n) { return Write(data, n); }
    bool WriteInt32(int32_t v);
    // The low n bytes of v, little-endian, for 1 <= n <= 4.
    bool WriteIntN(uint32_t v, int n);
    // Pads the position to a multiple of 4 with 0xFF (fill) or 0x00 bytes.
    bool PadTo4(bool fill);
    // Seeks n bytes from the current place (n may be negative); position += n.
    bool Skip(int64_t n);
    // Seeks forward to the next multiple of n of the position.
    void AlignTo(int n);
    bool Rewind();
    // Copies n bytes from source's current place through a caller's buffer of chunk bytes;
    // failures show in the two files' flags.
    void CopyFrom(CBinaryFile& source, void* scratch, int64_t chunk, int64_t n);

    int64_t GetPosition() const { return m_position; }
    bool ReadFailed() const { return m_readFailed; }
    bool WriteFailed() const { return m_writeFailed; }
    bool IsOpen() const { return m_file != nullptr; }
    FILE* GetStream() const { return m_file; }

private:
    bool Open(const std::wstring& path, const char* mode, bool forWrite);

    FILE* m_file = nullptr;
    int64_t m_position = 0;
    bool m_readFailed = true;
    bool m_writeFailed = true;
    bool m_writing = false;
};

// A whole file in one malloc'd block.
class CFileBuffer {
public:
    CFileBuffer() = default;
    ~CFileBuffer() { Free(); }
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    // False for a missing, empty or unreadable file (a short read included); the previous
    // content is then kept.
    bool Load(const std::wstring& path);
    void Free();

    const uint8_t* GetData() const { return m_data; }
    uint8_t* GetData() { return m_data; }
    int64_t GetSize() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    int64_t m_size = 0;
};

int64_t GetFileSize(const std::wstring& path);  // 0 for a missing file
bool FileExists(const std::wstring& path);
bool DirExists(const std::wstring& path);
// Same size and same bytes; two empty existing files are equal.
bool FilesEqual(const std::wstring& pathA, const std::wstring& pathB);
// Replaces an existing target; false when it cannot be removed or the copy fails.
bool CopyFile(const std::wstring& source, const std::wstring& target);
void RemoveFile(const std::wstring& path);
void MakePath(const std::wstring& path);
void RemoveDir(const std::wstring& path);  // an empty folder only
FILE* OpenFileW(const std::wstring& path, const std::wstring& mode);

std::wstring GetTempFolder();                         // ends in "/"
std::wstring GetFileName(const std::wstring& path);   // after the last separator
std::wstring GetDirectory(const std::wstring& path);  // absolute, ends in "/"
// From the file name's last "." on, dot included; empty without one.
std::wstring GetExtension(const std::wstring& path);
std::wstring GetExtensionLower(const std::wstring& path);
// Replaces the file name's extension (extension carries its own dot, or is empty to cut it);
// a file name without a dot comes back unchanged.
std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension);
// path when free, else name_2.ext, name_3.ext, ... in the same folder.
std::wstring MakeUniquePath(const std::wstring& path);

// The display's colour-profile path, set once at start-up.
void SetSharedPath(const std::wstring& path);
std::wstring GetSharedPath();

}  // namespace neet
