// What the PSD reader's structure pass hands to its pixel pass: the parsed records, every
// channel's place in the file, and the channel and merged-image decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/psd/psd_layout.h"

namespace neet {

class CImage32;

struct TPsdChannel {
    uint16_t id = 0;
    int compression = kPsdRaw;
    // The rectangle the channel covers (the layer's, or the mask's for the user mask).
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The data after the compression code: [offset, offset + size) of the file.
    size_t offset = 0;
    size_t size = 0;
};

struct TPsdMask {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    uint8_t defaultColor = 0;
    uint8_t flags = 0;
    bool present = false;
};

struct TPsdRecord {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<TPsdChannel> channels;
    int blendMode = -1;  // -1: the layer keeps its default
    uint8_t opacity = 255;
    bool clipping = false;
    uint8_t flags = 0;
    TPsdMask mask;
    std::wstring name;
    int section = kPsdSectionLayer;
};

// Everything the structure pass found; no pixel has been decoded yet.
struct TPsdFile {
    TPsdHeader header;
    int bytesPerSample = 1;        // 2 for 16-bit files
    std::vector<uint8_t> palette;  // 768 bytes in indexed files
    int dpi = 0;
    int targetLayer = -1;
    std::vector<std::pair<int, double>> guides;  // direction byte, position in pixels
    const uint8_t* icc = nullptr;
    size_t iccSize = 0;
    std::vector<TPsdRecord> records;
    bool hasLayerRecords = false;
    // The merged image: its compression and where its data starts (after the code).
    int mergedCompression = kPsdRaw;
    size_t mergedOffset = 0;
    // PackBits with a row table before each channel's rows rather than one for all channels.
    bool mergedTablePerChannel = false;
};

// Parses every section and checks that each channel's data lies in the file, allocating
// nothing the bytes present cannot fill. False, with a reason in *error (text for the log),
// when the file is damaged or cut short.
bool ParsePsdStructure(const uint8_t* data, size_t size, TPsdFile* file, std::string* error,
                       std::vector<std::string>* log);

// True when the deflate stream src[0, size) inflates to exactly expected bytes; nothing is kept
// (the output goes through a small window), so damage is found before anything is made.
bool PsdZipInflatesTo(const uint8_t* src, size_t size, uint64_t expected);

// Decodes one channel into plane (width x height samples of 8 bits; 16-bit files keep the high
// byte). False for damaged data; plane is then unspecified. scratch is reused between calls.
bool DecodePsdChannel(const uint8_t* data, const TPsdChannel& channel, int bytesPerSample,
                      std::vector<uint8_t>* plane, std::vector<uint8_t>* scratch);

// The merged image's planes: channels x (width x height) samples, or for 1-bit bitmaps
// channels x ((width + 7) / 8 x height) bytes. False for damaged data.
bool DecodePsdMergedPlanes(const uint8_t* data, size_t size, const TPsdFile& file, int channels,
                           std::vector<uint8_t>* planes);

// CMYK (stored inverted, as in the file) to 0xAARRGGBB with the given alpha per pixel, through
// the embedded profile when Little CMS opens it, else the plain product formula.
class CPsdCmykConverter {
public:
    CPsdCmykConverter(const uint8_t* icc, size_t iccSize);
    ~CPsdCmykConverter();
    CPsdCmykConverter(const CPsdCmykConverter&) = delete;
    CPsdCmykConverter& operator=(const CPsdCmykConverter&) = delete;
    bool UsesProfile() const { return m_transform != nullptr; }
    void Convert(const uint8_t* c, const uint8_t* m, const uint8_t* y, const uint8_t* k,
                 const uint8_t* alpha, int count, uint32_t* out);

private:
    void* m_transform = nullptr;
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
};

}  // namespace neet
