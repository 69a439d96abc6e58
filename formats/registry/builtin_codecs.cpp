/*
 * Sets up the table of built-in codecs and moves whole picture files between disk and memory
 * through it. A read checks the file's size, loads it, lets the table pick a codec by signature
 * and passes on that codec's status. A write runs the other way: the codec encodes into memory,
 * and the file is replaced after that has succeeded. JPEG goes through Qt by way of the adapters
 * here.
 */
#include "formats/registry/builtin_codecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "engine/color/icc_profiles.h"
#include "formats/bmp/bmp_codec.h"
#include "formats/gif/gif_codec.h"
#include "formats/mdp/mdp_document.h"
#include "formats/mdp/mdp_file.h"
#include "formats/png/png_codec.h"
#include "formats/psd/psd_codec.h"
#include "formats/registry/qt_picture.h"
#include "formats/tiff/tiff_codec.h"
#include "image/plain/image.h"
#include "image/qt/qt_image.h"

namespace neet {

namespace {

bool SniffJpeg(const uint8_t* head, size_t size) {
    // The start-of-image marker FF D8 and the FF that opens the marker after it.
    static const uint8_t kSoi[3] = {0xFF, 0xD8, 0xFF};
    return HeadStartsWith(head, size, kSoi, 3);
}

bool SniffMdp(const uint8_t* head, size_t size) {
    // sizeof needs kMDPMagic to be an array; through a pointer it would give the pointer's size.
    return HeadStartsWith(head, size, kMDPMagic, sizeof(kMDPMagic));
}

bool LoadJpegProfile(CMangaICCProfiles& profiles, const std::wstring& path) {
    return profiles.LoadFromJpeg(path);
}

// JPEG is read and written by Qt: quality and resolution as asked, always opaque.
ECodecStatus WriteJpegWithQt(const CImage32& image, const TEncodeOptions& options,
                             std::vector<uint8_t>* out) {
    QImage rgb(image.Width(), image.Height(), QImage::Format_RGB888);
    // QImage reports a failed allocation by being null, so this has to be tested before scanLine
    // is used.
    if (rgb.isNull() || rgb.width() != image.Width()) return ECodecStatus::kOutOfMemory;
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* src = image.RowPtr(y);
        // Fetched anew for every row because QImage pads rows to 4 bytes: 5 pixels fill 15 bytes
        // of a 16-byte row.
        uint8_t* dst = rgb.scanLine(y);
        for (int x = 0; x < image.Width(); ++x, dst += 3) {
            // Alpha is dropped, not blended: 0x80112233 is stored as 11 22 33.
            dst[0] = uint8_t(src[x] >> 16);
            dst[1] = uint8_t(src[x] >> 8);
            dst[2] = uint8_t(src[x]);
        }
    }
    SetImageDpi(rgb, options.dpi);
    // Encoding goes to a local array first, so a failed write leaves out as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return ECodecStatus::kWriteFailed;
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(options.quality);
    if (!writer.write(rgb)) return ECodecStatus::kWriteFailed;
    out->insert(out->end(), bytes.begin(), bytes.end());
    return ECodecStatus::kOk;
}

// The order of the Add calls is the order in which signatures are tried.
CCodecRegistry MakeBuiltinCodecs() {
    CCodecRegistry registry;
    // Without a reader or writer, ReadPictureFile and WritePictureFile both answer kUnsupported
    // for MDP; the document format set below does the work.
    TCodec mdp = MakeCodec("MDP", {"mdp"}, SniffMdp, nullptr, nullptr);
    mdp.opensAsDocument = true;
    mdp.document = &MdpDocumentFormat();
    registry.Add(std::move(mdp));
    registry.Add(MakePngCodec());
    TCodec jpeg =
        MakeCodec("JPEG", {"jpg", "jpeg", "jpe"}, SniffJpeg, ReadPictureWithQt, WriteJpegWithQt);
    jpeg.saveQuestion = ESaveQuestion::kQuality;
    jpeg.loadProfile = LoadJpegProfile;
    registry.Add(std::move(jpeg));
    registry.Add(MakeBmpCodec());
    registry.Add(MakeGifCodec());
    registry.Add(MakeTiffCodec());
    registry.Add(MakePsdCodec());
    return registry;
}

}  // namespace

const CCodecRegistry& BuiltinCodecs() {
    // The table is const once built, so pointers to its codecs stay valid while the program runs.
    static const CCodecRegistry registry = MakeBuiltinCodecs();
    return registry;
}

ECodecStatus ReadPictureFile(const std::wstring& path, TDecodedPicture* out, const TCodec** codec) {
    return ReadPictureFile(BuiltinCodecs(), path, out, codec);
}

ECodecStatus ReadPictureFile(const CCodecRegistry& codecs, const std::wstring& path,
                             TDecodedPicture* out, const TCodec** codec) {
    // Cleared first, so every early return below leaves the caller with null and not a stale
    // codec.
    if (codec) *codec = nullptr;
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    // Checked before loading, so an oversized file costs no memory. Exactly 2 GiB still passes.
    if (GetFileSize(path) > kMaxPictureFileBytes) return ECodecStatus::kTooLarge;
    CFileBuffer file;
    if (!file.Load(path)) return ECodecStatus::kCorrupt;
    const size_t size = static_cast<size_t>(file.GetSize());
    const TCodec* found = codecs.Sniff(file.GetData(), size);
    // Set before the reader is checked, so a caller given kUnsupported can tell a recognised
    // document format from unknown bytes.
    if (codec) *codec = found;
    if (!found || !found->read) return ECodecStatus::kUnsupported;
    return found->read(file.GetData(), size, out);
}

ECodecStatus WritePictureFile(const std::wstring& path, const TCodec& codec, const CImage32& image,
                              const TEncodeOptions& options) {
    if (!codec.write || !image.HasPixels()) return ECodecStatus::kUnsupported;
    std::vector<uint8_t> bytes;
    // The whole file is encoded in memory before path is touched, so an encoder's failure cannot
    // harm the existing file.
    const ECodecStatus status = codec.write(image, options, &bytes);
    if (status != ECodecStatus::kOk) return status;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size())) return ECodecStatus::kWriteFailed;
    return ECodecStatus::kOk;
}

}  // namespace neet
