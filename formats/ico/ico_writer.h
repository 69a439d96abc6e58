// Windows icon files holding one picture, stored as PNG data made by the program's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/registry/codec_registry.h"

namespace neet {

class CImage32;

// The largest side an icon entry can describe (256 is stored as 0).
constexpr int kIcoMaxSide = 256;

// Appends the whole icon file to out: the directory, its one 32-bit entry and the PNG. kTooLarge
// for a side past kIcoMaxSide, kUnsupported for an image without pixels; out is left as it was
// on failure.
ECodecStatus EncodeICO(const CImage32& image, std::vector<uint8_t>* out);

// EncodeICO written atomically: false when anything failed, and then nothing at path changed.
bool SaveICO(const std::wstring& path, const CImage32& image);

}  // namespace neet
