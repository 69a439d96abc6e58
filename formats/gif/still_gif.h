// One picture written as a single-frame GIF: the export's and the codec table's GIF writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

class CImage32;

// The pixels as bytes R, G, B, A, rows from the top: the GIF encoder's input. Empty for an image
// without pixels.
std::vector<uint8_t> imageToRgbaBytes(const CImage32& image);

// The whole file of one frame (delay 1 s, looped once, up to 16 colour bits): with transparent,
// pixels whose alpha is below 128 become the transparent colour; otherwise every pixel is opaque.
// False, out unchanged, when the encoder refuses the size or runs out of memory.
bool EncodeStillGif(const CImage32& image, bool transparent, std::vector<uint8_t>* out);

// EncodeStillGif written through the atomic writer: true when the file is in place; any failure
// leaves the previous file as it was.
bool SaveStillGif(const CImage32& image, const std::wstring& path, bool transparent);

}  // namespace neet
