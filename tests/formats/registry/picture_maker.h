// Hand-made BMP and GIF files for the picture readers' tests: whole ones and ones damaged in a
// chosen way, byte for byte as the tests ask.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace picture_maker {

using TBytes = std::vector<uint8_t>;

inline void Put16(TBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(TBytes& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}
inline void Set32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 24-bit uncompressed BMP of width x height pixels 0xRRGGBB given top row first. topDown
// stores the rows in that order under a negative height; otherwise bottom row first.
inline TBytes Bmp24(int width, int height, const std::vector<uint32_t>& pixels, bool topDown) {
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t dataBytes = rowBytes * uint32_t(height);
    TBytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + dataBytes);
    Put32(b, 0);
    Put32(b, 54);  // pixel data offset
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(topDown ? -height : height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);  // uncompressed
    Put32(b, dataBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int r = 0; r < height; ++r) {
        const int y = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y * width + x)];
            b.push_back(uint8_t(p));
            b.push_back(uint8_t(p >> 8));
            b.push_back(uint8_t(p >> 16));
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    return b;
}

// LZW codes of the given width packed least significant bit first.
class CCodeWriter {
public:
    void Code(uint32_t code, int bits) {
        m_buffer |= code << m_held;
        m_held += bits;
        while (m_held >= 8) {
            m_bytes.push_back(uint8_t(m_buffer));
            m_buffer >>= 8;
            m_held -= 8;
        }
    }
    TBytes Finish() {
        if (m_held > 0) m_bytes.push_back(uint8_t(m_buffer));
        m_held = 0;
        m_buffer = 0;
        return m_bytes;
    }

private:
    TBytes m_bytes;
    uint32_t m_buffer = 0;
    int m_held = 0;
};

// How one GIF frame is written, whole or damaged.
struct TGifFrame {
    int width = 2;
    int height = 2;
    std::vector<uint8_t> indices = {0, 1, 1, 0};
    int minimumCodeBits = 2;
    // Pixels coded before the end code; -1 codes them all.
    int codedPixels = -1;
};

// The LZW data of a frame: a clear code before every pixel keeps the code width at its start,
// which every decoder must follow; then the end code.
inline TBytes FrameCodes(const TGifFrame& f) {
    const uint32_t clear = 1u << f.minimumCodeBits;
    const int bits = f.minimumCodeBits + 1;
    const size_t n = f.codedPixels < 0 ? f.indices.size() : size_t(f.codedPixels);
    CCodeWriter w;
    for (size_t i = 0; i < n; ++i) {
        w.Code(clear, bits);
        w.Code(f.indices[i], bits);
    }
    w.Code(clear + 1, bits);
    return w.Finish();
}

// A GIF89a with a 4-colour global table (black, white, red, blue) and the frames in order,
// each over the whole logical screen of the first one, then the trailer.
inline TBytes Gif(const std::vector<TGifFrame>& frames) {
    TBytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, uint32_t(frames[0].width));
    Put16(b, uint32_t(frames[0].height));
    b.push_back(0x81);  // global table of 4 entries
    b.push_back(0);
    b.push_back(0);
    const uint8_t table[12] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
    b.insert(b.end(), table, table + 12);
    for (const TGifFrame& f : frames) {
        b.push_back(0x2C);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, uint32_t(f.width));
        Put16(b, uint32_t(f.height));
        b.push_back(0);
        b.push_back(uint8_t(f.minimumCodeBits));
        const TBytes codes = FrameCodes(f);
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, codes.size() - at);
            b.push_back(uint8_t(n));
            b.insert(b.end(), codes.begin() + long(at), codes.begin() + long(at + n));
        }
        b.push_back(0);
    }
    b.push_back(0x3B);
    return b;
}

// The colours of the global table as 0xAARRGGBB.
constexpr uint32_t kGifColours[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF0000FFu};

}  // namespace picture_maker
