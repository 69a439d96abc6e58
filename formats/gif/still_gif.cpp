/*
 * Encodes one image as a GIF held in memory: the 32-bit pixels are unpacked to R, G, B, A bytes,
 * then passed through an encoder in the order settings, Begin, Frame, End, and saving writes the
 * result only after encoding succeeded.
 */
#include "formats/gif/still_gif.h"

#include "base/io/atomic_file.h"
#include "formats/gif/gif_encoder.h"
#include "image/plain/image.h"

namespace neet {

std::vector<uint8_t> imageToRgbaBytes(const CImage32& image) {
    std::vector<uint8_t> bytes;
    if (!image.HasPixels()) return bytes;
    bytes.resize(size_t(image.Width()) * size_t(image.Height()) * 4);
    uint8_t* out = bytes.data();
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.RowPtr(y);
        for (int x = 0; x < image.Width(); ++x, out += 4) {
            const uint32_t argb = row[x];
            // Shifts make the result independent of the machine's byte order: 0x80FF4020 gives FF,
            // 40, 20, 80.
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
            out[3] = uint8_t(argb >> 24);
        }
    }
    return bytes;
}

bool EncodeStillGif(const CImage32& image, bool transparent, std::vector<uint8_t>* out) {
    if (!out || !image.HasPixels()) return false;
    CGifEncoder encoder;
    // Set before Frame, which reads the threshold while quantising; at 0 no alpha lies below it.
    encoder.SetAlphaThreshold(transparent ? 128 : 0);
    encoder.SetLoopCount(1);
    // The encoder's limits and memory first: no copy of the pixels for a size it refuses.
    if (!encoder.Begin(image.Width(), image.Height())) return false;
    const std::vector<uint8_t> rgba = imageToRgbaBytes(image);
    if (!encoder.Frame(rgba.data(), 100, 16, image.Width() * 4)) return false;
    TGifOutput file = encoder.End();
    if (!file.data) return false;
    // Adds behind what out already holds; the malloc'd buffer is copied, then released.
    out->insert(out->end(), file.data, file.data + file.size);
    FreeGifOutput(&file);
    return true;
}

bool SaveStillGif(const CImage32& image, const std::wstring& path, bool transparent) {
    std::vector<uint8_t> bytes;
    if (!EncodeStillGif(image, transparent, &bytes)) return false;
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace neet
