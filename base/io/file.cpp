/*
 * Reads, writes, copies and compares files through C streams, and uses Qt for folder work and for
 * taking paths apart. Streams are opened through OpenByPath, which encodes the wide path after ToQ
 * has adjusted it. CBinaryFile keeps its own byte count beside the stream, and padding and
 * alignment are computed from that count. Its failure flags outlast single calls, so a caller can
 * do a run of reads or writes and check once, after Close for written data. CFileBuffer instead
 * takes in a whole file at once and owns the block.
 */
#include "base/io/file.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <cstring>

namespace neet {

namespace {

// Every path goes through here: Qt takes a leading ':' for its resource prefix, and "./" keeps
// such a relative name a plain file, so no function sees a resource another one cannot.
QString ToQ(const std::wstring& s) {
    QString path = QString::fromStdWString(s);
    if (path.startsWith(QLatin1Char(':'))) path.prepend(QLatin1String("./"));
    return path;
}

// Wide paths reach the C runtime through their UTF-8 (locale) encoding.
FILE* OpenByPath(const std::wstring& path, const char* mode) {
    if (path.empty()) return nullptr;
    const QByteArray encoded = QFile::encodeName(ToQ(path));
    return std::fopen(encoded.constData(), mode);
}

// The position follows every move, even one the system refused; at the ends of its range it
// stays put rather than overflow.
int64_t Advance(int64_t position, int64_t n) {
    // The limit is compared by subtraction because position + n could itself overflow, which is
    // undefined for signed integers.
    if (n > 0 && position > INT64_MAX - n) return INT64_MAX;
    if (n < 0 && position < INT64_MIN - n) return INT64_MIN;
    return position + n;
}

bool IsDirectory(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- CBinaryFile ----

bool CBinaryFile::Open(const std::wstring& path, const char* mode, bool forWrite) {
    // A failed flush of the previous file sets m_writeFailed here, but a successful write open
    // clears it again below. Call Close directly first when that result matters.
    Close();
    m_position = 0;
    FILE* f = OpenByPath(path, mode);
    // A folder opens for reading on this system but yields no bytes: refuse it here.
    if (f != nullptr && !forWrite && IsDirectory(f)) {
        std::fclose(f);
        f = nullptr;
    }
    // Only the flag of the opened direction changes from here on; a read open leaves the write
    // flag as it stands.
    bool& failed = forWrite ? m_writeFailed : m_readFailed;
    if (f == nullptr) {
        failed = true;
        return false;
    }
    m_file = f;
    m_writing = forWrite;
    failed = false;
    return true;
}

bool CBinaryFile::OpenRead(const std::wstring& path) {
    return Open(path, "rb", false);
}

bool CBinaryFile::OpenWrite(const std::wstring& path) {
    return Open(path, "wb", true);
}

bool CBinaryFile::OpenAppend(const std::wstring& path) {
    // The position starts at 0 in append mode too, so GetPosition and PadTo4 count from the open,
    // not from the start of the existing file.
    if (!FileExists(path)) return OpenWrite(path);
    return Open(path, "ab", true);
}

bool CBinaryFile::Close() {
    bool ok = true;
    if (m_file != nullptr) {
        // Buffered writes meet a full disk only here.
        ok = std::fclose(m_file) == 0;
        if (!ok && m_writing) m_writeFailed = true;
        m_file = nullptr;
    }
    m_position = 0;
    return ok;
}

bool CBinaryFile::Read(void* buffer, int64_t n) {
    if (n <= 0 || m_file == nullptr) return false;
    const size_t got =
        buffer != nullptr ? std::fread(buffer, 1, static_cast<size_t>(n), m_file) : 0;
    // The position moves by the requested n: asking for 10 bytes with 4 left adds 10, sets the
    // flag and returns false. A null buffer counts as zero bytes read. Later successful reads do
    // not clear the flag.
    m_position = Advance(m_position, n);
    if (got != static_cast<size_t>(n)) {
        m_readFailed = true;
        return false;
    }
    return true;
}

bool CBinaryFile::Write(const void* data, int64_t n) {
    if (n <= 0 || m_file == nullptr) return false;
    const size_t put = data != nullptr ? std::fwrite(data, 1, static_cast<size_t>(n), m_file) : 0;
    m_position = Advance(m_position, n);
    if (put != static_cast<size_t>(n)) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool CBinaryFile::WriteInt32(int32_t v) {
    return WriteIntN(static_cast<uint32_t>(v), 4);
}

bool CBinaryFile::WriteIntN(uint32_t v, int n) {
    if (n < 1 || n > 4) return false;
    uint8_t b[4];
    // Shifting fixes the byte order whatever the host's own is: 0x01020304 with n = 2 writes 04,
    // then 03.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return Write(b, n);
}

bool CBinaryFile::PadTo4(bool fill) {
    // Skip can make the position negative, and % then gives a negative remainder; adding 4 brings
    // it back to 0..3. Position 6 gives rest 2 and two pad bytes; position -3 gives rest 1 and
    // three.
    const int64_t rest = ((m_position % 4) + 4) % 4;
    if (rest == 0) return true;
    const uint8_t v = fill ? 0xFF : 0x00;
    const uint8_t pad[3] = {v, v, v};
    return Write(pad, 4 - rest);
}

bool CBinaryFile::Skip(int64_t n) {
    if (m_file == nullptr) return false;
    const bool ok = fseeko(m_file, static_cast<off_t>(n), SEEK_CUR) == 0;
    m_position = Advance(m_position, n);
    return ok;
}

void CBinaryFile::AlignTo(int n) {
    if (m_file == nullptr || n <= 0) return;
    // Same remainder rule as PadTo4, but this moves without writing bytes: position 10 with n = 8
    // gives rest 2 and a seek of 6, to 16.
    const int64_t rest = ((m_position % n) + n) % n;
    if (rest == 0) return;
    fseeko(m_file, static_cast<off_t>(n - rest), SEEK_CUR);
    m_position = Advance(m_position, n - rest);
}

// The failure flags survive a rewind; only a successful open clears them.
bool CBinaryFile::Rewind() {
    if (m_file == nullptr) return false;
    const bool ok = fseeko(m_file, 0, SEEK_SET) == 0;
    m_position = 0;
    return ok;
}

void CBinaryFile::CopyFrom(CBinaryFile& source, void* scratch, int64_t chunk, int64_t n) {
    if (n <= 0 || scratch == nullptr || chunk <= 0) return;
    while (n > 0) {
        // With n = 10000 and chunk = 4096 the steps are 4096, 4096 and 1808. A short Write does
        // not end the loop; it leaves its mark in m_writeFailed.
        const int64_t step = n > chunk ? chunk : n;
        // A short read would copy stale scratch bytes: stop, and let this file's flag say so.
        if (!source.Read(scratch, step)) {
            m_writeFailed = true;
            return;
        }
        Write(scratch, step);
        n -= step;
    }
}

// ---- CFileBuffer ----

bool CFileBuffer::Load(const std::wstring& path) {
    if (!FileExists(path)) return false;
    const int64_t size = GetFileSize(path);
    if (size <= 0) return false;
    FILE* f = OpenByPath(path, "rb");
    if (f == nullptr) return false;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (data == nullptr) {
        std::fclose(f);
        return false;
    }
    const size_t got = std::fread(data, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(size)) {
        std::free(data);
        return false;
    }
    // The old block is released only once the new one is completely read, which is what keeps the
    // previous content on failure. After a successful load, pointers from an earlier GetData are
    // invalid.
    Free();
    m_data = data;
    m_size = size;
    return true;
}

void CFileBuffer::Free() {
    std::free(m_data);
    // Clearing the pointer lets Free run again, as the destructor does, since free accepts null.
    m_data = nullptr;
    m_size = 0;
}

// ---- path and folder helpers ----

int64_t GetFileSize(const std::wstring& path) {
    return QFile(ToQ(path)).size();
}

bool FileExists(const std::wstring& path) {
    return !path.empty() && QFile::exists(ToQ(path));
}

bool DirExists(const std::wstring& path) {
    return !path.empty() && QDir(ToQ(path)).exists();
}

bool FilesEqual(const std::wstring& pathA, const std::wstring& pathB) {
    if (GetFileSize(pathA) != GetFileSize(pathB)) return false;
    CBinaryFile a;
    CBinaryFile b;
    // Two missing files both have size 0 and pass the size test; the failed open is what makes
    // them unequal.
    if (!a.OpenRead(pathA) || !b.OpenRead(pathB)) return false;
    int64_t left = GetFileSize(pathA);
    uint8_t blockA[4096];
    uint8_t blockB[4096];
    while (left > 0) {
        const int64_t n = left < 4096 ? left : 4096;
        if (!a.Read(blockA, n) || !b.Read(blockB, n)) return false;
        if (std::memcmp(blockA, blockB, static_cast<size_t>(n)) != 0) return false;
        left -= n;
    }
    return true;
}

bool CopyFile(const std::wstring& source, const std::wstring& target) {
    const QString src = ToQ(source);
    const QString dst = ToQ(target);
    if (QFile::exists(dst)) {
        // Removing the target first would destroy a source that is the same file.
        const QString canonical = QFileInfo(dst).canonicalFilePath();
        if (!canonical.isEmpty() && canonical == QFileInfo(src).canonicalFilePath()) return false;
        // QFile::copy does not overwrite, so an existing target has to go first. A target that is
        // a folder fails here, as QFile::remove takes files only.
        if (!QFile::remove(dst)) return false;
    }
    return QFile::copy(src, dst);
}

void RemoveFile(const std::wstring& path) {
    QFile::remove(ToQ(path));
}

void MakePath(const std::wstring& path) {
    QDir().mkpath(ToQ(path));
}

void RemoveDir(const std::wstring& path) {
    QDir().rmdir(ToQ(path));
}

FILE* OpenFileW(const std::wstring& path, const std::wstring& mode) {
    std::string narrow;
    // Mode strings are plain ASCII such as "rb", so narrowing each character loses nothing. The
    // caller owns the returned stream and must fclose it.
    for (wchar_t c : mode) narrow.push_back(static_cast<char>(c));
    return OpenByPath(path, narrow.c_str());
}

std::wstring GetTempFolder() {
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::TempLocation);
    const QString folder = locations.isEmpty() ? QDir::tempPath() : locations.first();
    return (folder + QLatin1Char('/')).toStdWString();
}

std::wstring GetFileName(const std::wstring& path) {
    return QFileInfo(ToQ(path)).fileName().toStdWString();
}

std::wstring GetDirectory(const std::wstring& path) {
    // A relative path is resolved against the current folder; the file itself need not exist.
    return (QFileInfo(ToQ(path)).absoluteDir().absolutePath() + QLatin1Char('/')).toStdWString();
}

std::wstring GetExtension(const std::wstring& path) {
    // Searching the bare name keeps folder dots out: "a.b/c" has no extension, "x.tar.gz" gives
    // ".gz", and ".profile" is all extension.
    const std::wstring name = GetFileName(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring GetExtensionLower(const std::wstring& path) {
    std::wstring ext = GetExtension(path);
    for (wchar_t& c : ext) {
        // Only ASCII letters are lowered, so the result does not depend on the locale.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return ext;
}

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension) {
    const std::wstring name = GetFileName(path);
    if (name.empty()) return path;
    // Only the file name's own dot counts: a dot in a folder name is not an extension.
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return path;
    // The name's offset in the original text lets the folder part come back exactly as given. For
    // "/a.b/c.txt" the name starts at 5 and its dot is at 1, so the first 6 characters, "/a.b/c",
    // are kept.
    const size_t nameStart = path.size() >= name.size() ? path.size() - name.size() : 0;
    // The offset holds only if the path really ends in the name Qt returned; otherwise the path is
    // left alone rather than cut in the wrong place.
    if (path.compare(nameStart, std::wstring::npos, name) != 0) return path;
    return path.substr(0, nameStart + dot) + extension;
}

std::wstring MakeUniquePath(const std::wstring& path) {
    if (!FileExists(path)) return path;
    const std::wstring folder = GetDirectory(path);
    const std::wstring name = GetFileName(path);
    // With "pic.png" taken, base is "pic" and ext ".png", so "pic_2.png" is tried first.
    // Candidates are absolute even for a relative path, whereas a free path is returned as given.
    // Empty text means every number up to 999999 was taken.
    const std::wstring base = ReplaceExtension(name, std::wstring());
    const std::wstring ext = GetExtension(name);
    for (int n = 2; n < 1000000; ++n) {
        const std::wstring candidate = folder + base + L"_" + std::to_wstring(n) + ext;
        if (!FileExists(candidate)) return candidate;
    }
    return std::wstring();
}

namespace {
// A function-local static is built on first use, so the path can be set or read even during static
// initialisation. The setter assigns through the reference; GetSharedPath hands out a copy.
std::wstring& SharedPath() {
    static std::wstring path;
    return path;
}
}  // namespace

void SetSharedPath(const std::wstring& path) {
    SharedPath() = path;
}

std::wstring GetSharedPath() {
    return SharedPath();
}

}  // namespace neet
