#include "formats/gif/gif_check.h"

#include <cstring>
#include <vector>

namespace neet {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

class CGifBytes {
public:
    CGifBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Has(size_t n) const { return n <= m_size - m_at; }
    uint8_t Byte() { return m_data[m_at++]; }
    uint16_t Le16() {
        const uint16_t v = static_cast<uint16_t>(m_data[m_at] | m_data[m_at + 1] << 8);
        m_at += 2;
        return v;
    }
    void Skip(size_t n) { m_at += n; }
    const uint8_t* Here() const { return m_data + m_at; }

    // Passes a chain of data sub-blocks and its terminator; false when the bytes end first.
    // With out, the data of the sub-blocks present is appended to it.
    bool SubBlocks(std::vector<uint8_t>* out) {
        for (;;) {
            if (!Has(1)) return false;
            const uint8_t n = Byte();
            if (n == 0) return true;
            if (!Has(n)) {
                if (out) out->insert(out->end(), Here(), m_data + m_size);
                return false;
            }
            if (out) out->insert(out->end(), Here(), Here() + n);
            Skip(n);
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Decodes the LZW codes far enough to count the pixels they give: true once `needed` pixels
// came before the end of the codes, false for a code that no decoder could resolve or codes that
// end (or reach the end code) short.
bool LzwGivesPixels(const std::vector<uint8_t>& codes, int minimumBits, uint64_t needed) {
    const int clear = 1 << minimumBits;
    const int end = clear + 1;
    // The length of each string in the table; the pixels are not needed, only how many.
    std::vector<uint32_t> lengths(kMaxCodes, 1);
    int bits = minimumBits + 1;
    int next = clear + 2;
    int previous = -1;
    uint64_t pixels = 0;
    uint32_t buffer = 0;
    int held = 0;
    size_t at = 0;
    while (pixels < needed) {
        while (held < bits) {
            if (at == codes.size()) return false;
            buffer |= uint32_t(codes[at++]) << held;
            held += 8;
        }
        const int code = int(buffer & ((1u << bits) - 1));
        buffer >>= bits;
        held -= bits;
        if (code == clear) {
            bits = minimumBits + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;
        uint32_t length = 0;
        if (previous < 0) {
            // The first code after a clear names a single pixel.
            if (code > clear) return false;
            length = 1;
        } else {
            if (code > next || (code == next && next == kMaxCodes)) return false;
            length = code == next ? lengths[size_t(previous)] + 1 : lengths[size_t(code)];
            if (next < kMaxCodes) {
                lengths[size_t(next)] = lengths[size_t(previous)] + 1;
                ++next;
                if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
            }
        }
        pixels += length;
        previous = code;
    }
    return true;
}

}  // namespace

ECodecStatus CheckGifFirstFrame(const uint8_t* data, size_t size) {
    if (!data || size < 6) return ECodecStatus::kUnsupported;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)
        return ECodecStatus::kUnsupported;
    CGifBytes bytes(data, size);
    bytes.Skip(6);
    if (!bytes.Has(7)) return ECodecStatus::kCorrupt;
    bytes.Skip(4);  // logical screen width and height
    const uint8_t screen = bytes.Byte();
    bytes.Skip(2);  // background index, aspect ratio
    if (screen & 0x80) {
        const size_t table = size_t(3) << ((screen & 7) + 1);
        if (!bytes.Has(table)) return ECodecStatus::kCorrupt;
        bytes.Skip(table);
    }
    for (;;) {
        if (!bytes.Has(1)) return ECodecStatus::kCorrupt;
        const uint8_t introducer = bytes.Byte();
        if (introducer == 0x21) {
            // An extension: its label, then its sub-blocks.
            if (!bytes.Has(1)) return ECodecStatus::kCorrupt;
            bytes.Skip(1);
            if (!bytes.SubBlocks(nullptr)) return ECodecStatus::kCorrupt;
            continue;
        }
        // The trailer, or anything else, before any image: there is no picture.
        if (introducer != 0x2C) return ECodecStatus::kCorrupt;
        if (!bytes.Has(9)) return ECodecStatus::kCorrupt;
        bytes.Skip(4);  // left, top
        const uint16_t width = bytes.Le16();
        const uint16_t height = bytes.Le16();
        const uint8_t image = bytes.Byte();
        if (width == 0 || height == 0) return ECodecStatus::kCorrupt;
        // Sizes no bytes of this length could fill, as every reader judges them.
        if (!PictureFitsBytes(width, height, 1, size)) return ECodecStatus::kTooLarge;
        if (image & 0x80) {
            const size_t table = size_t(3) << ((image & 7) + 1);
            if (!bytes.Has(table)) return ECodecStatus::kCorrupt;
            bytes.Skip(table);
        }
        if (!bytes.Has(1)) return ECodecStatus::kCorrupt;
        const int minimumBits = bytes.Byte();
        if (minimumBits < 1 || minimumBits >= kMaxCodeBits) return ECodecStatus::kCorrupt;
        // A file cut after the frame's last code still holds the whole frame; what counts is
        // the pixels the codes present give.
        std::vector<uint8_t> codes;
        bytes.SubBlocks(&codes);
        return LzwGivesPixels(codes, minimumBits, uint64_t(width) * height)
                   ? ECodecStatus::kOk
                   : ECodecStatus::kCorrupt;
    }
}

}  // namespace neet
