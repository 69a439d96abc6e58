/*
 * Reads, checks and writes the MDP container: a fixed header with two 32-bit sizes, then the XML
 * part, then the binary part with the chunks. Saving goes through ReplaceTarget, which has a
 * callback fill a temporary beside the target, verifies it and renames it over the target, so a
 * failure before the rename leaves the old file as it was. The errno of the first failing step
 * travels along in one variable and ends as the text of MDPSaveFailureText. Loading parses the
 * header, takes the XML into memory and hands on the range of the binary part. Names of
 * temporaries carry the process id, which lets later runs remove those of ended processes.
 */
#include "formats/mdp/mdp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>
#include <QFile>
#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/io/file.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_write_fault.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

// The closing zero byte belongs to the signature: it is written and compared as eight bytes, not
// as a string.
const char kMDPMagic[8] = {'r', 'e', 'z', 'o', 'r', 'i', 'd', '\0'};

namespace {

// Upper bound of one copy step: a part of 150000 bytes goes through the buffer as 65536, 65536 and
// 18928 bytes.
constexpr int64_t kCopyBufferSize = 65536;

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

// A size of zero gives null just as a refused or failed allocation does, so callers whose data may
// be empty ask for one byte more. The memory comes from malloc, hence the deleter that calls free.
TBuffer AllocateBuffer(int64_t n) {
    if (n <= 0 || !AllocationAllowed()) return TBuffer();
    return TBuffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n))));
}

QByteArray Encode(const std::wstring& path) {
    return QFile::encodeName(QString::fromStdWString(path));
}

// Assembles the value byte by byte, lowest first, so the result does not depend on the machine's
// byte order or on alignment: the bytes 10 01 00 00 (hex) give 272.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The signature is at 0, a word that must be zero at 8, the XML size at 12 and the binary size at
// 16. The sizes are taken as they stand, so callers must compare them with the file's size before
// relying on them. On failure header is left untouched.
bool ParseHeader(const uint8_t* bytes, TMDPHeader& header) {
    if (std::memcmp(bytes, kMDPMagic, 8) != 0 || LoadU32(bytes + 8) != 0) return false;
    header.xmlSize = LoadU32(bytes + 12);
    header.binarySize = LoadU32(bytes + 16);
    return true;
}

// Creates a new file named prefix + a random part + suffix that no one else has, with the
// permissions new files get, and opens it for writing; its descriptor (the path in path), or -1
// when none could be made.
int CreateUniqueFile(const std::wstring& prefix, const std::wstring& suffix, std::wstring& path) {
    static std::atomic<uint64_t> serial{0};
    // Each thread has its own generator, so no lock is needed; the shared serial is mixed in as
    // well, so threads do not depend on their seeds alone.
    static thread_local std::mt19937_64 random(std::random_device{}() ^ (uint64_t(getpid()) << 32));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t tag = random() ^ serial.fetch_add(1, std::memory_order_relaxed);
        wchar_t part[40];
        // The process id comes first and is followed by a dash because LeftoverPid reads it back
        // from exactly that place.
        std::swprintf(part, 40, L"%d-%016llx", int(getpid()), (unsigned long long)tag);
        path = prefix + part + suffix;
        // O_EXCL makes the test for an existing name and the creation one step, so two savers
        // cannot both get the same file; it also refuses a link of that name.
        const int fd =
            ::open(Encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Only a name already taken is worth another try. A missing folder or a denied permission
        // would fail the same way a hundred times, and errno must still hold that reason for the
        // caller.
        if (errno != EEXIST) break;
    }
    path.clear();
    return -1;
}

// Names of this process's temporaries in the temporary folder, followed by "<pid>-".
const wchar_t kTempPrefix[] = L"brelvane-mdp-";
// The names of the two parts inside a parts folder, as saves that staged their parts left them.
const wchar_t kPartXml[] = L"document.mdi";
const wchar_t kPartBinary[] = L"document.mdibin";

// Writes through the fault hook; the file's own flag keeps the failure.
bool WriteChecked(CBinaryFile& file, const void* data, int64_t n) {
    if (!MDPWriteAllowed()) return false;
    return file.Write(data, n);
}

// Runs one step of a save with errno cleared first. When it fails, error keeps its errno (EIO
// when it set none), unless an earlier step's is kept already.
template <class Step>
bool Checked(int& error, Step step) {
    // Without this a step that fails without setting errno would be reported with the leftover
    // value of some earlier call.
    errno = 0;
    if (step()) return true;
    // The first failure is the cause and later ones are often its consequences: when a write fails
    // with ENOSPC and the close then fails with EIO, error stays ENOSPC.
    if (error == 0) error = errno != 0 ? errno : EIO;
    return false;
}

// Copies exactly n bytes of source into target.
bool CopyBytes(CBinaryFile& source, CBinaryFile& target, uint8_t* buffer, int64_t n) {
    // With n of 0 neither file is touched and the copy succeeds, which PackMDP relies on for an
    // empty part whose source it never opened.
    while (n > 0) {
        const int64_t step = n > kCopyBufferSize ? kCopyBufferSize : n;
        if (!source.Read(buffer, step) || !WriteChecked(target, buffer, step)) return false;
        n -= step;
    }
    return true;
}

// Flushes the file's buffers and the system's to the disk.
bool SyncFile(CBinaryFile& file) {
    FILE* stream = file.GetStream();
    // The stream's own buffer has to reach the system first, since fsync knows nothing of bytes
    // still held by the program.
    if (!stream || std::fflush(stream) != 0) return false;
    if (!MDPWriteAllowed()) return false;
    return ::fsync(fileno(stream)) == 0;
}

// A rename is a change to the folder, so syncing the file alone does not make its new name survive
// a power loss. Errors are ignored because the target has already been replaced by then.
void SyncDirectory(const std::wstring& path) {
    const int fd = ::open(Encode(GetDirectory(path)).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A tile stream's records fill its body exactly; the file stands at the body.
bool TileStreamFramingHolds(CBinaryFile& file, int64_t size) {
    uint8_t head[16];
    if (size < 4 || !file.Read(head, 4)) return false;
    const uint32_t count = LoadU32(head);
    // A stream without tiles is the count alone; the tile size word follows only when there are
    // records.
    if (count == 0) return size == 4;
    if (size < 8 || !file.Read(head, 4) || !MDPTileSizeReadable(LoadU32(head))) return false;
    int64_t at = 8;
    // The count comes from the file, but each round needs 16 more bytes of the body, so an
    // inflated count ends in a failure as soon as the body runs out.
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 16 || !file.Read(head, 16)) return false;
        const int64_t length = LoadU32(head + 12);
        // Record data is padded to a multiple of four: a length of 5 takes 8 bytes. The length is
        // held in 64 bits so that adding 3 to a value near the 32-bit limit cannot wrap to a small
        // one.
        const int64_t padded = (length + 3) & ~int64_t(3);
        if (length == 0 || length > size - at - 16) return false;
        // The padding may be absent at the very end of the body. With length 5 and exactly 5 bytes
        // left the step is 5 and the stream ends on size; with 6 left the step is also 5, and the
        // final comparison fails.
        const int64_t step = padded <= size - at - 16 ? padded : length;
        if (!file.Skip(step)) return false;
        at += 16 + step;
    }
    // Bytes left over after the last record fail the check too.
    return at == size;
}

// The process id a leftover's name carries after prefix ("<pid>-..."), or 0 when it has none.
pid_t LeftoverPid(const char* name, const std::string& prefix, const std::string& suffix) {
    const size_t length = std::strlen(name);
    // The length test comes first because the suffix is compared at length minus its size, which
    // would otherwise point before the start of a short name.
    if (length < prefix.size() + suffix.size() ||
        std::strncmp(name, prefix.data(), prefix.size()) ||
        std::strcmp(name + length - suffix.size(), suffix.c_str()))
        return 0;
    int64_t pid = 0;
    const char* p = name + prefix.size();
    // The loop stops once the value passes INT32_MAX, so the multiplication cannot overflow
    // however many digits follow. For 99999999999 it stops at 9999999999 with a digit, not a dash,
    // next, and the result is 0.
    for (; *p >= '0' && *p <= '9' && pid <= INT32_MAX; ++p) pid = pid * 10 + (*p - '0');
    return *p == '-' && pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

// Whether a process of that id runs (one of another user's counts too).
bool ProcessRuns(pid_t pid) {
    // Signal 0 delivers nothing and only tests whether the id exists. An ended process whose id is
    // in use again counts as running, so its leftover is kept until a later sweep.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes a leftover of this user: a file, or a parts folder with the parts a save writes into
// it. Anything else of that name (a link, another user's entry) is left alone.
bool RemoveLeftover(const std::string& path) {
    struct stat info;
    // lstat looks at the entry itself, not at what a link points to, so a link matches neither of
    // the type tests below and stays.
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) return false;
    if (S_ISREG(info.st_mode)) return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(info.st_mode)) return false;
    // Only the two known part names are unlinked. Since rmdir removes only an empty folder, one
    // that holds anything else remains and is not counted.
    for (const wchar_t* part : {kPartXml, kPartBinary})
        ::unlink((path + "/" + Encode(part).constData()).c_str());
    return ::rmdir(path.c_str()) == 0;
}

// Removes the entries of folder named prefix + "<pid>-" ... suffix whose process has ended.
int RemoveDeadLeftovers(const std::wstring& folder, const std::string& prefix,
                        const std::string& suffix) {
    std::string base = Encode(folder).toStdString();
    if (base.empty()) return 0;
    if (base.back() != '/') base += '/';
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return 0;
    // The names are gathered first and removed after the folder is closed, because removing
    // entries during readdir may change what it still returns.
    std::vector<std::string> dead;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = LeftoverPid(entry->d_name, prefix, suffix);
        if (pid > 0 && !ProcessRuns(pid)) dead.push_back(base + entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : dead)
        if (RemoveLeftover(path)) ++removed;
    return removed;
}

// The prefix of the temporary a save packs into beside target.
std::wstring PackingPrefix(const std::wstring& target) {
    // Creating and sweeping both take the name from here, so a change keeps them in step. The
    // temporary lies in the target's own folder, which keeps the rename within one file system.
    return target + L".saving-";
}

// Replaces target with what write puts into a new temporary beside it (a result code): the
// new file is complete, verified and on the disk before it takes the target's name, and the
// temporary is gone whatever failed. What saves killed before left beside the target goes
// first. error keeps the errno of the step that failed.
template <class Write>
int ReplaceTarget(const std::wstring& target, int& error, Write write) {
    RemoveDeadSaveLeftovers(target);
    std::wstring temporary;
    int fd = -1;
    // The temporary is created here and its descriptor closed at once; what matters is that the
    // name is now claimed, and write opens it again by path.
    if (!Checked(error, [&] {
            fd = CreateUniqueFile(PackingPrefix(target), L".tmp", temporary);
            return fd >= 0;
        }))
        return kMDPResultPackFailed;
    ::close(fd);
    // The steps run inside a lambda so that each early return passes the single clean-up below it.
    const int result = [&] {
        const int written = write(temporary);
        if (written != kMDPResultOk) return written;
        // Verification reads the finished temporary back while the target is still untouched, so a
        // bad file costs the user nothing but the save.
        if (!VerifyMDP(temporary)) return kMDPResultVerifyFailed;
        // The saved file keeps the permissions of the one it replaces.
        struct stat previous;
        // When there is no previous file stat fails and the temporary keeps the permissions it was
        // created with.
        if (::stat(Encode(target).constData(), &previous) == 0)
            ::chmod(Encode(temporary).constData(), previous.st_mode & 07777);
        if (!Checked(error, [&] {
                // The rename puts the new file in the target's place in one step: another program
                // sees either the old file or the new one, never a partial one.
                return MDPWriteAllowed() &&
                       std::rename(Encode(temporary).constData(), Encode(target).constData()) == 0;
            }))
            return kMDPResultPackFailed;
        SyncDirectory(target);
        return kMDPResultOk;
    }();
    // After a successful rename the temporary's name no longer exists, so only failures have
    // something to remove.
    if (result != kMDPResultOk) RemoveFile(temporary);
    return result;
}

}  // namespace

int RemoveDeadSaveTemporaries(const std::wstring& tempFolder) {
    return RemoveDeadLeftovers(tempFolder, Encode(kTempPrefix).toStdString(), "");
}

// The prefix holds the whole path, while folder entries are bare names, so it is split into the
// folder to search and the name to match. For a target named page.mdp, the entry
// page.mdp.saving-4321-(16 hex digits).tmp goes when process 4321 has ended.
int RemoveDeadSaveLeftovers(const std::wstring& target) {
    return RemoveDeadLeftovers(GetDirectory(target),
                               Encode(GetFileName(PackingPrefix(target))).toStdString(), ".tmp");
}

// Succeeds for a header that is well formed even when the file is shorter than its sizes say;
// IsValidMDP makes that comparison.
bool ReadMDPHeader(const std::wstring& path, TMDPHeader& header) {
    CBinaryFile file;
    uint8_t bytes[kMDPHeaderSize];
    if (!file.OpenRead(path) || !file.Read(bytes, kMDPHeaderSize)) return false;
    return ParseHeader(bytes, header);
}

// Joins two finished part files into one container at targetPath. It writes straight to that path,
// so a failure can leave an incomplete file there; PackMDPReplacing passes a temporary for this
// reason.
bool PackMDP(const std::wstring& xmlPath, const std::wstring& binaryPath,
             const std::wstring& targetPath, int* systemError) {
    int error = 0;
    const bool ok = [&] {
        const int64_t xmlSize = GetFileSize(xmlPath);
        const int64_t binarySize = GetFileSize(binaryPath);
        // The header stores each size in 32 bits: a part of 4294967295 bytes still fits, one byte
        // more would be stored as 0.
        if (xmlSize < 0 || binarySize < 0 || xmlSize > UINT32_MAX || binarySize > UINT32_MAX) {
            error = EFBIG;
            return false;
        }
        CBinaryFile xml, binary, target;
        // An empty part is not opened at all, since CopyBytes has nothing to read from it.
        if (!Checked(error, [&] { return xmlSize == 0 || xml.OpenRead(xmlPath); }) ||
            !Checked(error, [&] { return binarySize == 0 || binary.OpenRead(binaryPath); }))
            return false;
        TBuffer buffer = AllocateBuffer(kCopyBufferSize);
        if (!Checked(error, [&] { return buffer != nullptr; }) ||
            !Checked(error, [&] { return target.OpenWrite(targetPath); }))
            return false;
        uint8_t header[kMDPHeaderSize];
        std::memcpy(header, kMDPMagic, 8);
        StoreU32(header + 8, 0);
        StoreU32(header + 12, static_cast<uint32_t>(xmlSize));
        StoreU32(header + 16, static_cast<uint32_t>(binarySize));
        // The chain stops at the first failing step, and the sync comes last so that it covers
        // everything written.
        const bool written =
            Checked(error, [&] { return WriteChecked(target, header, kMDPHeaderSize); }) &&
            Checked(error, [&] { return CopyBytes(xml, target, buffer.get(), xmlSize); }) &&
            Checked(error, [&] { return CopyBytes(binary, target, buffer.get(), binarySize); }) &&
            Checked(error, [&] { return SyncFile(target); });
        // Closed whether or not the writing succeeded, and its result counts, because buffered
        // data may meet its error only here.
        const bool closed = Checked(error, [&] { return target.Close(); });
        return written && closed && !target.WriteFailed();
    }();
    if (systemError) *systemError = ok ? 0 : error;
    return ok;
}

// Copies the XML part into a new temporary file, named in xmlTempPath, and reports where the
// binary part lies in the original file, which is not copied.
bool UnpackMDP(const std::wstring& path, std::wstring& xmlTempPath, int64_t& binaryStart,
               int64_t& binaryEnd) {
    binaryStart = binaryEnd = 0;
    // Written through the descriptor that created it: truncating a new file would make some file
    // systems flush it to the disk on closing.
    const int fd = CreateUniqueFile(GetTempFolder() + kTempPrefix, L".mdi", xmlTempPath);
    if (fd < 0) return false;
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        return false;
    }
    const int64_t fileSize = GetFileSize(path);
    CBinaryFile file;
    uint8_t bytes[kMDPHeaderSize];
    TMDPHeader header;
    // The order matters: the header is parsed only after its bytes were read, and its XML size is
    // used only after parsing. The binary size is not compared with the file here, so binaryEnd
    // may lie past the end of a file that was cut short.
    bool ok = fileSize >= kMDPHeaderSize && file.OpenRead(path) &&
              file.Read(bytes, kMDPHeaderSize) && ParseHeader(bytes, header) &&
              kMDPHeaderSize + int64_t(header.xmlSize) <= fileSize;
    TBuffer buffer = ok ? AllocateBuffer(kCopyBufferSize) : TBuffer();
    if (ok && buffer) {
        binaryStart = kMDPHeaderSize + int64_t(header.xmlSize);
        binaryEnd = binaryStart + int64_t(header.binarySize);
        for (int64_t left = header.xmlSize; ok && left > 0;) {
            const int64_t step = left > kCopyBufferSize ? kCopyBufferSize : left;
            ok = file.Read(buffer.get(), step) &&
                 std::fwrite(buffer.get(), 1, size_t(step), out) == size_t(step);
            left -= step;
        }
    } else {
        ok = false;
    }
    // Closing flushes what fwrite buffered, so a full disk may show only now; the result therefore
    // counts as part of the copy.
    const bool closed = std::fclose(out) == 0;
    return ok && closed;
}

// A cheap check that reads only the header: sizes of 1000 and 5000 ask for a file of exactly 6000
// bytes plus the header, and a byte more or less fails. The contents of the parts are left to
// VerifyMDP.
bool IsValidMDP(const std::wstring& path) {
    if (!FileExists(path)) return false;
    const int64_t size = GetFileSize(path);
    TMDPHeader header;
    if (size < kMDPHeaderSize || !ReadMDPHeader(path, header)) return false;
    return size == kMDPHeaderSize + int64_t(header.xmlSize) + int64_t(header.binarySize);
}

// Goes from the outside in: sizes, XML, chunk chain, the chunks the layers name, and last the
// record framing of their tile streams. Pixels are not decoded, so a damaged tile inside whole
// framing is not noticed here.
bool VerifyMDP(const std::wstring& path) {
    TMDPHeader header;
    if (!IsValidMDP(path) || !ReadMDPHeader(path, header)) return false;
    CBinaryFile file;
    // The extra byte keeps the request above zero, so an empty XML part is not mistaken for a
    // failed allocation; it then goes to the parser like any other text.
    TBuffer xml = AllocateBuffer(int64_t(header.xmlSize) + 1);
    if (!xml || !file.OpenRead(path) || !file.Skip(kMDPHeaderSize) ||
        (header.xmlSize > 0 && !file.Read(xml.get(), header.xmlSize)))
        return false;
    file.Close();
    TiXmlDocument document;
    if (!ParseMdpXml(document,
                     std::string(reinterpret_cast<const char*>(xml.get()), size_t(header.xmlSize))))
        return false;
    xml.reset();

    const int64_t dataStart = kMDPHeaderSize + int64_t(header.xmlSize);
    CPackReader reader;
    if (!reader.Open(path)) return false;
    reader.SetDataStart(dataStart);
    // The chunks fill the binary part exactly; the first of each name is the one readers find.
    std::set<std::string> names;
    std::set<std::string> tileStreams;
    // The walk covers every chunk and not just those the layers use, so a break in the chain fails
    // the file even when no layer refers to that place.
    const bool whole = reader.WalkChunks([&](const TPackHeader& chunk, int64_t) {
        names.insert(PackHeaderName(chunk));
        return true;
    });
    if (!whole) return false;

    const TiXmlElement* root = document.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    // A document without a layer list has no chunk references to check, so the walk above was
    // enough.
    if (!layers) return true;
    for (const TiXmlElement* layer = layers->FirstChildElement("Layer"); layer;
         layer = layer->NextSiblingElement("Layer")) {
        const char* type = layer->Attribute("type");
        const int32_t kind = MdpLayerKindFromTypeName(type ? type : "");
        // Text layers are counted here as well: they carry a pixel chunk of their own beside the
        // bitmap kinds.
        const bool hasPixels = IsBitmapKind(kind) || kind == kLayerText;
        const char* bin = layer->Attribute("bin");
        const char* binType = layer->Attribute("binType");
        if (hasPixels) {
            if (!bin || !names.count(bin)) return false;
            // Only tile streams have framing that can be checked without decoding. For other types
            // it is enough that the chunk exists.
            if (binType && std::strcmp(binType, "2") == 0) tileStreams.insert(bin);
        }
        if (const TiXmlElement* mask = layer->FirstChildElement("LayerMask")) {
            const char* maskBin = mask->Attribute("bin");
            const char* maskType = mask->Attribute("binType");
            // A mask of any other type is passed over without looking for its chunk, unlike a
            // pixel layer, whose chunk must exist whatever its type.
            if (maskType && std::strcmp(maskType, "2") == 0) {
                if (!maskBin || !names.count(maskBin)) return false;
                tileStreams.insert(maskBin);
            }
        }
    }
    // As a set, the names are checked once each even when several layers share a chunk.
    for (const std::string& name : tileStreams) {
        TPackHeader chunk;
        // Tile streams compress each tile themselves, so their chunk must be stored as it is; the
        // framing is read directly from the file and would make no sense in a packed body.
        if (!reader.FindChunk(name, chunk) || chunk.mode != kPackModeStored ||
            !TileStreamFramingHolds(reader.GetFile(), chunk.storedSize))
            return false;
    }
    return true;
}

// Writes the two parts as separate files for a later PackMDP; the binary part gets the XML file's
// name with another extension, so document.mdi goes with document.mdibin.
bool WriteMDPParts(CMangaEngine& document, const std::wstring& xmlPath, MDPSaveOptions& options) {
    return WriteMDPXml(document, xmlPath, ReplaceExtension(xmlPath, L".mdibin"), options);
}

bool SaveMDP(CMangaEngine& document, const std::wstring& target, MDPSaveOptions& options) {
    // Cleared first so that options used for an earlier save do not carry its error or message
    // into this one.
    options.resultCode = kMDPResultOk;
    options.systemError = 0;
    options.message.clear();
    options.resultCode = WriteMDPReplacing(document, target, options, nullptr);
    if (options.resultCode != kMDPResultOk) {
        // A message set while writing is more exact than the general text, so it is kept when
        // there is one.
        if (options.message.empty())
            options.message = MDPSaveFailureText(options.resultCode, options.systemError);
        return false;
    }
    // Reached only after the target has been replaced: a failed save leaves the document marked as
    // changed.
    document.ClearChangedFlags();
    return true;
}

int WriteMDPReplacing(CMangaEngine& document, const std::wstring& target, MDPSaveOptions& options,
                      const std::function<bool(CPackWriter&)>& more) {
    int error = 0;
    // The same error variable goes to ReplaceTarget and to the callback, so whichever of them
    // fails, its errno reaches options.systemError.
    const int result = ReplaceTarget(target, error, [&](const std::wstring& temporary) {
        std::string xml;
        TMdpChunkWrites chunks;
        // Builds the XML text and the list of chunks to write in one pass. The XML must be
        // complete first, as it stands before the chunks in the file and its size is in the
        // header.
        BuildMDPXml(document, options, xml, chunks);
        if (xml.size() > UINT32_MAX) {
            error = EFBIG;
            return kMDPResultPackFailed;
        }
        // The header's binary size is filled in once the chunks are out.
        CPackWriter writer;
        uint8_t header[kMDPHeaderSize];
        std::memcpy(header, kMDPMagic, 8);
        StoreU32(header + 8, 0);
        StoreU32(header + 12, static_cast<uint32_t>(xml.size()));
        StoreU32(header + 16, 0);
        const auto failed = [&] {
            // An error noted earlier is kept, then the writer's own is taken, and EIO stands in
            // when neither gives a reason.
            if (error == 0) error = writer.GetError() != 0 ? writer.GetError() : EIO;
            return kMDPResultPackFailed;
        };
        if (!writer.Open(temporary) || !writer.Write(header, kMDPHeaderSize) ||
            !writer.Write(xml.data(), int64_t(xml.size())))
            return failed();
        if (!WriteMDPChunks(chunks, writer, options)) {
            // The chunk writer reports its errno through the options, so it is copied here;
            // otherwise the assignment after ReplaceTarget would overwrite it with 0.
            error = options.systemError;
            return kMDPResultLayerBlock;
        }
        // The caller's extra chunks go after the layers' and before the size is measured, so they
        // count as part of the binary part.
        if (more && !more(writer)) return failed();
        // Measured from the writer's position instead of being summed up, so whatever was appended
        // after the XML is included.
        const int64_t binarySize = writer.GetPosition() - kMDPHeaderSize - int64_t(xml.size());
        if (binarySize < 0 || binarySize > UINT32_MAX) {
            error = EFBIG;
            return kMDPResultPackFailed;
        }
        uint8_t size[4];
        StoreU32(size, static_cast<uint32_t>(binarySize));
        // Offset 16 is the binary size ParseHeader reads; until now it held 0, so an interrupted
        // file fails the size check once chunks follow the XML. It is set before the sync so that
        // it reaches the disk with the rest.
        if (!writer.WriteAt(16, size, 4) || !writer.Sync() || !writer.Close()) return failed();
        return kMDPResultOk;
    });
    options.systemError = result == kMDPResultOk ? 0 : error;
    return result;
}

int PackMDPReplacing(const std::wstring& xmlPath, const std::wstring& binaryPath,
                     const std::wstring& target, int* systemError) {
    int error = 0;
    // PackMDP sets error itself, to 0 when it succeeds, so a failure of the later rename is still
    // recorded as the first one.
    const int result = ReplaceTarget(target, error, [&](const std::wstring& temporary) {
        return PackMDP(xmlPath, binaryPath, temporary, &error) ? kMDPResultOk
                                                               : kMDPResultPackFailed;
    });
    if (systemError) *systemError = result == kMDPResultOk ? 0 : error;
    return result;
}

std::wstring MDPSaveFailureText(int resultCode, int systemError) {
    if (resultCode == kMDPResultOk) return std::wstring();
    // This case is answered before errno is looked at, since a failed check is not a failed system
    // call and has no reason to add.
    if (resultCode == kMDPResultVerifyFailed)
        return L"The written file did not pass its check; the previous file is unchanged.";
    // Any code other than the two tested, such as kMDPResultLayerBlock, gets the second wording.
    const wchar_t* what = resultCode == kMDPResultPackFailed
                              ? L"The file could not be written"
                              : L"The temporary files of the save could not be written";
    std::wstring why;
    switch (systemError) {
        case 0:
            why = L"no reason was given";
            break;
        case ENOSPC:
        case EDQUOT:
            why = L"the disk is full";
            break;
        case ENOENT:
            why = L"the folder does not exist";
            break;
        case ENOTDIR:
            why = L"a part of the path is a file, not a folder";
            break;
        case EACCES:
        case EPERM:
            why = L"permission denied";
            break;
        case EROFS:
            why = L"the disk is read-only";
            break;
        case ENAMETOOLONG:
            why = L"the name is too long";
            break;
        case EFBIG:
            why = L"the file is too large";
            break;
        case EIO:
            why = L"the disk reported a read or write error";
            break;
        default:
            // The system's text comes in the local encoding and usually starts with a capital; it
            // is lowered because it follows a colon.
            why = QString::fromLocal8Bit(std::strerror(systemError)).toLower().toStdWString();
            break;
    }
    // For kMDPResultPackFailed with ENOSPC this gives "The file could not be written: the disk is
    // full."
    return std::wstring(what) + L": " + why + L".";
}

bool LoadMDP(CMangaEngine& document, const std::wstring& path, MDPLoadOptions& options,
             TProgressFunc progress) {
    // The XML part is read into memory: nothing is staged in the temporary folder.
    const int64_t fileSize = GetFileSize(path);
    CBinaryFile file;
    uint8_t bytes[kMDPHeaderSize];
    TMDPHeader header;
    // The XML part must lie within the file, which also bounds the allocation below by the file's
    // size. The binary part is not required to be whole, so a file cut short there can still get
    // as far as its XML.
    if (fileSize < kMDPHeaderSize || !file.OpenRead(path) || !file.Read(bytes, kMDPHeaderSize) ||
        !ParseHeader(bytes, header) || kMDPHeaderSize + int64_t(header.xmlSize) > fileSize)
        return false;
    TBuffer xml = AllocateBuffer(int64_t(header.xmlSize) + 1);
    if (!xml || (header.xmlSize > 0 && !file.Read(xml.get(), header.xmlSize))) return false;
    file.Close();
    const int64_t binaryStart = kMDPHeaderSize + int64_t(header.xmlSize);
    // The text is passed with its explicit length, as the buffer has no terminator. The path and
    // the range of the binary part go along because the file opened here is already closed.
    return ReadMDPXmlText(
        document, std::string(reinterpret_cast<const char*>(xml.get()), size_t(header.xmlSize)),
        path, binaryStart, binaryStart + int64_t(header.binarySize), nullptr, options, progress);
}

}  // namespace neet
