// The image-resource blocks the layered PSD writer and the flat CMYK export both put into their
// files (resolution, current layer, JPEG thumbnail, guides, colour profile), the header, and the
// lengths filled in once what they count is written.
#pragma once

#include <cstdint>
#include <vector>

#include "base/system/progress.h"
#include "formats/psd/psd_layout.h"
#include "image/pixel/blend.h"

namespace neet {

class CByteBuffer;
class CImage32;
class CMangaEngine;
struct CMangaGuide;

// Encodes the thumbnail as JPEG into a malloc'd block the caller frees; false when it cannot.
using TPsdJpegEncoder = bool (*)(const CImage32& image, uint8_t** data, int64_t* size);

// The 26-byte header: "8BPS", version 1, the counts and the mode.
bool AppendPsdHeader(CByteBuffer& out, int channels, int width, int height, int depth, int mode);

// One resource block: "8BIM", the id, the name as a counted string padded to even, the data
// size, the data and a pad byte to even.
bool AppendPsdResource(CByteBuffer& out, int id, const char* name, const uint8_t* data,
                       int64_t size);

// Each appends its whole block; nothing when the document has nothing to say.
bool AppendPsdResolution(CByteBuffer& out, int dpi);
bool AppendPsdTargetLayer(CByteBuffer& out, int index);
// Nothing without an image or an encoder, or when the encoder fails.
bool AppendPsdThumbnail(CByteBuffer& out, const CImage32* thumbnail, TPsdJpegEncoder encoder);
bool AppendPsdGuides(CByteBuffer& out, const std::vector<CMangaGuide>& guides);
bool AppendPsdIccProfile(CByteBuffer& out, const std::vector<uint8_t>& profile);

// The length-prefixed section of the blocks, in the order given.
bool AppendPsdResourceSection(CByteBuffer& out, const std::vector<const CByteBuffer*>& blocks);

// A colour sample laid over white at alpha a, rounded: how files with an alpha channel store
// their merged colours, and how the CMYK export flattens transparency.
inline uint8_t PsdOverWhite(uint32_t sample, uint32_t alpha) {
    return uint8_t(255 - Div255(int32_t((255 - sample) * alpha + 127)));
}

// Makes row y of a channel of the merged picture: rowBytes bytes into bytes. Called from the
// thread pool's workers, rows in any order.
using TPsdRowFill = void (*)(void* context, int channel, int y, uint8_t* bytes);

// The merged picture after the layer section: compression code 1, the row table, then every
// channel's rows made by fill and PackBits-encoded, channel after channel. Progress is reported
// once, at the end.
bool AppendPsdMergedImage(CByteBuffer& out, int channels, int rowBytes, int height,
                          TPsdRowFill fill, void* context, TProgressFunc progress);

// Overwrites four bytes at pos with the big-endian value (the lengths filled in afterwards).
void PokePsdInt32(CByteBuffer& out, int64_t pos, uint32_t value);

}  // namespace neet
