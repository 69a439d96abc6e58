/*
 * Reads a PSD as one merged picture, writes a picture as a PSD without layers, and joins both to
 * the document format in a codec entry. Writing appends the sections to a byte buffer in file
 * order, with FillImageRow supplying the pixel rows channel by channel. The caller's output is
 * changed only after every step has succeeded.
 */
#include "formats/psd/psd_codec.h"

#include <memory>
#include <new>

#include "base/io/byte_buffer.h"
#include "formats/psd/psd_document.h"
#include "formats/psd/psd_reader.h"
#include "formats/psd/psd_writer_resources.h"
#include "image/plain/image.h"

namespace neet {

namespace {

bool SniffPsd(const uint8_t* head, size_t size) {
    return HeadStartsWith(head, size, "8BPS", 4);
}

ECodecStatus ReadPsdPicture(const uint8_t* data, size_t size, TDecodedPicture* out) {
    std::unique_ptr<CImage32> image(new (std::nothrow) CImage32());
    if (!image) return ECodecStatus::kOutOfMemory;
    int dpi = 0;
    const ECodecStatus status = DecodePSDMergedImage(data, size, image.get(), &dpi);
    if (status != ECodecStatus::kOk) return status;
    TDecodedPicture picture;
    TDecodedFrame frame;
    frame.image = std::move(image);
    picture.frames.push_back(std::move(frame));
    picture.dpi = dpi;
    *out = std::move(picture);
    return ECodecStatus::kOk;
}

struct TImageRows {
    const CImage32* image;
    bool matte;  // colours over white beside an alpha channel
};

// Channels 0, 1 and 2 are red, green and blue, and 3 is alpha, which is copied as it is.
void FillImageRow(void* context, int channel, int y, uint8_t* bytes) {
    const TImageRows& rows = *static_cast<const TImageRows*>(context);
    const uint32_t* row = rows.image->RowPtr(y);
    const int w = rows.image->Width();
    if (channel == 3) {
        for (int x = 0; x < w; ++x) bytes[x] = uint8_t(row[x] >> 24);
        return;
    }
    // Red (channel 0) sits at bit 16, green (1) at bit 8 and blue (2) at bit 0.
    const int shift = 16 - 8 * channel;
    // Without matte an alpha of 255 is passed, so the colour goes out unblended and the pixel's
    // own alpha is ignored.
    for (int x = 0; x < w; ++x)
        bytes[x] = PsdOverWhite((row[x] >> shift) & 0xFF, rows.matte ? row[x] >> 24 : 255);
}

}  // namespace

ECodecStatus EncodeFlatPSD(const CImage32& image, const TEncodeOptions& options,
                           std::vector<uint8_t>* out) {
    const int w = image.Width();
    const int h = image.Height();
    if (!out || !image.HasPixels()) return ECodecStatus::kUnsupported;
    if (w > kPsdMaxSide || h > kPsdMaxSide) return ECodecStatus::kTooLarge;
    const int channels = options.keepAlpha ? 4 : 3;
    CByteBuffer file, resolution;
    AppendPsdHeader(file, channels, w, h, 8, kPsdModeRGB);
    file.AppendInt32(0, true);  // no colour mode data
    // Without a dpi the buffer stays empty, but the resource section is still appended because the
    // format has a fixed place for it.
    if (options.dpi > 0) AppendPsdResolution(resolution, options.dpi);
    AppendPsdResourceSection(file, {&resolution});
    file.AppendInt32(0, true);  // no layer and mask section
    TImageRows rows{&image, options.keepAlpha};
    const bool ok = AppendPsdMergedImage(file, channels, w, h, FillImageRow, &rows, nullptr);
    if (!ok || file.Failed() || resolution.Failed()) return ECodecStatus::kOutOfMemory;
    // Bytes already in out stay in front of the new file.
    out->insert(out->end(), file.GetData(), file.GetData() + file.GetSize());
    return ECodecStatus::kOk;
}

TCodec MakePsdCodec() {
    TCodec codec = MakeCodec("PSD", {"psd"}, SniffPsd, ReadPsdPicture, EncodeFlatPSD);
    codec.opensAsDocument = true;
    codec.document = &PsdDocumentFormat();
    return codec;
}

}  // namespace neet
