// Readers of the ICC profile embedded in JPEG (APP2 "ICC_PROFILE" segments) and PNG (iCCP
// chunk) files. Every length read from the file is checked against what is left of the file and
// against the profile size limit before anything is read or allocated.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/io/compress.h"
#include "base/io/file.h"
#include "engine/color/icc_profiles.h"

namespace neet {

namespace {

// Identifier, sequence number and count before each piece of a JPEG profile.
constexpr int kJpegIccHeader = 14;
constexpr char kJpegIccId[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};
// A PNG profile name is 1 to 79 bytes and its terminator.
constexpr int64_t kPngMaxNameBytes = 80;

uint32_t BigEndian16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Inflates a zlib stream of at most kIccMaxProfileBytes of output; empty when the stream is
// damaged, cut short or inflates to more than that.
std::vector<uint8_t> InflateProfile(const uint8_t* stream, int64_t length) {
    std::vector<uint8_t> out;
    if (length <= 0 || length > kIccMaxProfileBytes) return out;
    // The deflate ratio bounds what a short stream can give; a larger room only wastes memory.
    const int64_t room = std::min<int64_t>(kIccMaxProfileBytes, length * 1032 + 64);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(room)]);
    if (!buffer) return out;
    int got = 0;
    if (!Uncompress(stream, static_cast<int>(length), buffer.get(), got, static_cast<int>(room)))
        return out;            // more than the limit
    if (got <= 0) return out;  // damaged or truncated
    out.assign(buffer.get(), buffer.get() + got);
    return out;
}

// Opens a picture to read its profile from; false for a missing, empty or unreadable file.
bool OpenPicture(const std::wstring& path, CBinaryFile& file, int64_t& fileSize) {
    fileSize = GetFileSize(path);
    return fileSize > 0 && file.OpenRead(path);
}

}  // namespace

bool ReadJpegIccProfile(const std::wstring& path, std::vector<uint8_t>& profile) {
    profile.clear();
    int64_t fileSize = 0;
    CBinaryFile file;
    if (!OpenPicture(path, file, fileSize)) return false;
    uint8_t b[kJpegIccHeader];
    if (!file.Read(b, 2) || BigEndian16(b) != 0xFFD8) return false;
    std::vector<uint8_t> joined;
    if (!file.Read(b, 2)) return false;
    uint32_t marker = BigEndian16(b);
    while ((marker >> 8) == 0xFF && marker != 0xFFD9 && marker != 0xFFDA) {
        if (!file.Read(b, 2)) break;
        const int64_t payload = static_cast<int64_t>(BigEndian16(b)) - 2;
        // A segment length under 2 leaves nothing to trust; a profile piece past the end of the
        // file is cut short. Other segments cut short end the scan: the picture may be damaged,
        // the pieces before them are whole.
        if (payload < 0) return false;
        if (payload > fileSize - file.GetPosition()) {
            if (marker == 0xFFE2) return false;
            break;
        }
        if (marker == 0xFFE2 && payload >= kJpegIccHeader) {
            if (!file.Read(b, kJpegIccHeader)) return false;
            // Other APP2 users (FlashPix, multi-picture info) carry no profile.
            if (std::memcmp(b, kJpegIccId, sizeof(kJpegIccId)) == 0) {
                const int64_t piece = payload - kJpegIccHeader;
                if (static_cast<int64_t>(joined.size()) + piece > kIccMaxProfileBytes) return false;
                if (piece > 0) {
                    const size_t at = joined.size();
                    joined.resize(at + static_cast<size_t>(piece));
                    if (!file.Read(joined.data() + at, piece)) return false;
                }
            } else if (!file.Skip(payload - kJpegIccHeader)) {
                return false;
            }
        } else if (payload > 0 && !file.Skip(payload)) {
            return false;
        }
        if (!file.Read(b, 2)) break;
        marker = BigEndian16(b);
    }
    if (joined.empty()) return false;
    profile.swap(joined);
    return true;
}

bool ReadPngIccProfile(const std::wstring& path, std::vector<uint8_t>& profile) {
    profile.clear();
    int64_t fileSize = 0;
    CBinaryFile file;
    if (!OpenPicture(path, file, fileSize)) return false;
    uint8_t b[8];
    if (!file.Read(b, 8)) return false;  // signature
    CCrc32 crc;
    while (file.GetPosition() < fileSize) {
        if (!file.Read(b, 8)) return false;
        const int64_t length = BigEndian32(b);
        // Data and CRC must lie within the file: a huge length is damage, not a chunk.
        if (length > fileSize - file.GetPosition() - 4) return false;
        if (std::memcmp(b + 4, "iCCP", 4) == 0) {
            // The scan ends at the profile chunk whatever it holds.
            if (length < 3 || length > kIccMaxProfileBytes) return true;
            std::unique_ptr<uint8_t[]> chunk(new (std::nothrow)
                                                 uint8_t[static_cast<size_t>(length) + 4]);
            if (!chunk) return true;
            std::memcpy(chunk.get(), b + 4, 4);
            uint8_t stored[4];
            if (!file.Read(chunk.get() + 4, length) || !file.Read(stored, 4)) return true;
            if (crc.Compute(chunk.get(), length + 4) != BigEndian32(stored)) return true;
            const uint8_t* data = chunk.get() + 4;
            const uint8_t* end = static_cast<const uint8_t*>(
                std::memchr(data, 0, static_cast<size_t>(std::min(length, kPngMaxNameBytes))));
            if (end == nullptr || end == data) return true;  // no name or no terminator
            const int64_t nameBytes = end - data + 1;
            if (nameBytes + 1 > length) return true;  // no compression method
            if (data[nameBytes] != 0) return true;    // unknown compression method
            profile = InflateProfile(data + nameBytes + 1, length - nameBytes - 1);
            return true;
        }
        if (!file.Skip(length + 4)) return false;
    }
    return false;
}

}  // namespace neet
