/*
 * Builds the icon in one buffer: room for the directory is reserved first, EncodePNG appends its
 * data behind it, and the directory is filled in last, once the PNG's length is known.
 */
#include "formats/ico/ico_writer.h"

#include "base/io/atomic_file.h"
#include "base/io/byte_order.h"
#include "formats/png/apng_writer.h"
#include "image/plain/image.h"

namespace neet {

namespace {

constexpr size_t kDirectoryBytes = 6 + 16;

}  // namespace

ECodecStatus EncodeICO(const CImage32& image, std::vector<uint8_t>* out) {
    if (!out || !image.HasPixels()) return ECodecStatus::kUnsupported;
    if (image.Width() > kIcoMaxSide || image.Height() > kIcoMaxSide) return ECodecStatus::kTooLarge;
    const size_t start = out->size();
    out->resize(start + kDirectoryBytes);
    const ECodecStatus status = EncodePNG(image, TEncodeOptions(), out);
    if (status != ECodecStatus::kOk) {
        out->resize(start);
        return status;
    }
    const size_t pngBytes = out->size() - start - kDirectoryBytes;
    // Taken only after EncodePNG, whose appending may reallocate the vector and would leave an
    // earlier pointer dangling.
    uint8_t* d = out->data() + start;
    PutLE16(d, 0);      // reserved
    PutLE16(d + 2, 1);  // an icon
    PutLE16(d + 4, 1);  // one picture
    d[6] = uint8_t(image.Width() % 256);
    d[7] = uint8_t(image.Height() % 256);
    d[8] = 0;  // no palette
    d[9] = 0;
    PutLE16(d + 10, 1);   // colour planes
    PutLE16(d + 12, 32);  // bits per pixel
    PutLE32(d + 14, uint32_t(pngBytes));
    // The picture's offset counts from the start of the icon, not of out, so it is 22 even when
    // out already held bytes.
    PutLE32(d + 18, uint32_t(kDirectoryBytes));
    return ECodecStatus::kOk;
}

bool SaveICO(const std::wstring& path, const CImage32& image) {
    std::vector<uint8_t> bytes;
    if (EncodeICO(image, &bytes) != ECodecStatus::kOk) return false;
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace neet
