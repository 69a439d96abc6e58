#include "formats/png/png_codec.h"

#include "engine/document/document.h"
#include "formats/png/apng_reader.h"
#include "formats/png/apng_writer.h"
#include "formats/png/png_chunks.h"
#include "formats/registry/qt_picture.h"

namespace neet {

namespace {

constexpr uint32_t kIHDR = PNGChunkType("IHDR");
constexpr uint32_t kPLTE = PNGChunkType("PLTE");
constexpr uint32_t kIDAT = PNGChunkType("IDAT");
constexpr uint32_t kIEND = PNGChunkType("IEND");

bool SniffPng(const uint8_t* head, size_t size) {
    return HasPNGSignature(head, size);
}

ECodecStatus ReadPng(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    TPNGInfo info;
    if (!ReadPNGInfo(data, size, &info)) return ECodecStatus::kCorrupt;
    if (info.animated) return LoadAPNG(data, size, out);
    const ECodecStatus checked = CheckPNGChunks(data, size);
    if (checked != ECodecStatus::kOk) return checked;
    return ReadPictureWithQt(data, size, out);
}

ECodecStatus WritePng(const CImage32& image, const TEncodeOptions& options,
                      std::vector<uint8_t>* out) {
    return EncodePNG(image, options, out);
}

int ChannelsOf(int colorType) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colorType >= 0 && colorType <= 6 ? kChannels[colorType] : 0;
}

bool ValidColour(int colorType, int depth) {
    switch (colorType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

}  // namespace

ECodecStatus CheckPNGChunks(const uint8_t* data, size_t size) {
    if (!HasPNGSignature(data, size)) return ECodecStatus::kCorrupt;
    size_t pos = sizeof(kPNGSignature);
    TPNGChunk chunk;
    bool first = true;
    bool palette = false;
    bool needsPalette = false;
    bool idatSeen = false;
    bool idatDone = false;
    for (;;) {
        const EChunkRead read = NextPNGChunk(data, size, &pos, &chunk);
        if (read != EChunkRead::kChunk) return ECodecStatus::kCorrupt;  // no IEND
        // CRC damage in an ancillary chunk only costs that chunk, as in libpng.
        if (chunk.IsCritical() && !chunk.CrcMatches()) return ECodecStatus::kCorrupt;
        if (first) {
            if (chunk.type != kIHDR || chunk.length != 13) return ECodecStatus::kCorrupt;
            const uint32_t width = ReadBE32(chunk.data);
            const uint32_t height = ReadBE32(chunk.data + 4);
            const int depth = chunk.data[8];
            const int colorType = chunk.data[9];
            if (!ValidColour(colorType, depth) || chunk.data[10] != 0 || chunk.data[11] != 0 ||
                chunk.data[12] > 1 || width == 0 || height == 0)
                return ECodecStatus::kCorrupt;
            if (width > uint32_t(kDocumentMaxSide) || height > uint32_t(kDocumentMaxSide) ||
                !PictureFitsBytes(width, height, ChannelsOf(colorType) * depth, size))
                return ECodecStatus::kTooLarge;
            needsPalette = colorType == 3;
            first = false;
            continue;
        }
        if (chunk.type == kIHDR) return ECodecStatus::kCorrupt;
        if (chunk.type == kPLTE) palette = true;
        if (chunk.type == kIDAT) {
            if (idatDone || (needsPalette && !palette)) return ECodecStatus::kCorrupt;
            idatSeen = true;
        } else if (idatSeen) {
            idatDone = true;
        }
        if (chunk.type == kIEND) return idatSeen ? ECodecStatus::kOk : ECodecStatus::kCorrupt;
    }
}

TCodec MakePngCodec() {
    TCodec codec;
    codec.name = "PNG";
    codec.suffixes = {"png", "apng"};
    codec.sniff = SniffPng;
    codec.read = ReadPng;
    codec.write = WritePng;
    return codec;
}

}  // namespace neet
