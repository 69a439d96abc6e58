/*
 * Converts between palette entries and the bytes of a swatch file: a version word, a count word,
 * then ten bytes per colour. Decoding and encoding work purely in memory, while import and export
 * add the file access around them. Import uses the header to size its read, then passes header and
 * colours together to the decoder, which checks them again. The decoder gathers colours aside and
 * swaps them in last, so a failure leaves the caller's palette alone.
 */
#include "formats/aco/aco_file.h"

#include <algorithm>

#include "base/io/atomic_file.h"
#include "base/io/file.h"

namespace neet {

namespace {

constexpr size_t kHeaderBytes = 4;
// One colour space word and four component words; RGB uses three of the components and grey only
// the first.
constexpr size_t kColorBytes = 10;
constexpr uint32_t kSpaceRGB = 0;
constexpr uint32_t kSpaceGray = 8;

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Grey runs from 0 (white) to 10000 (black) in steps of 39.0625 per level; 16 / 625 is that
// step's reciprocal, exact in integers, so the level is truncated as the division would be.
uint32_t GrayLevel(uint32_t w) {
    // 5000 gives 80000 / 625 = 128 and so level 127. The cap matters even at full black, where
    // 10000 gives 256 and 255 - 256 would wrap.
    const uint32_t ink = std::min<uint32_t>(w * 16u / 625u, 255u);
    return 255u - ink;
}

}  // namespace

EAcoResult DecodeACO(const uint8_t* data, size_t size, TPalette& colours) {
    // The size test comes before Word reads the header, and it also keeps the subtraction below
    // from wrapping.
    if (!data || size < kHeaderBytes || Word(data) != 1) return EAcoResult::NotSupported;
    const size_t count = Word(data + 2);
    // A count beyond the bytes present is refused before anything is made for it.
    if ((size - kHeaderBytes) / kColorBytes < count) return EAcoResult::NotSupported;
    TPalette read;
    read.reserve(count);
    const uint8_t* p = data + kHeaderBytes;
    for (size_t i = 0; i < count; ++i, p += kColorBytes) {
        const uint32_t space = Word(p);
        uint32_t rgb;
        if (space == kSpaceRGB) {
            // The high byte of each word is the channel, which exactly undoes the encoder's c *
            // 257: 0x80 is stored as 0x8080.
            rgb = (Word(p + 2) >> 8) << 16 | (Word(p + 4) >> 8) << 8 | Word(p + 6) >> 8;
        } else if (space == kSpaceGray) {
            const uint32_t v = GrayLevel(Word(p + 2));
            rgb = v << 16 | v << 8 | v;
        } else {
            // The loop header advances p, so a skipped colour still moves on by a whole record.
            continue;
        }
        read.push_back(TPaletteEntry{0xFF000000u | rgb, L"NONAME"});
    }
    if (read.empty()) return EAcoResult::NotSupported;
    colours.swap(read);
    return EAcoResult::Ok;
}

std::vector<uint8_t> EncodeACO(const TPalette& palette) {
    // Without the limit, 65536 entries would be written as a count of 0.
    const size_t count = std::min(palette.size(), kAcoMaxColors);
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + count * kColorBytes);
    PutWord(out, 1);
    PutWord(out, uint32_t(count));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = palette[i].color;
        PutWord(out, kSpaceRGB);
        PutWord(out, ((c >> 16) & 0xFFu) * 257u);
        PutWord(out, ((c >> 8) & 0xFFu) * 257u);
        PutWord(out, (c & 0xFFu) * 257u);
        // The unused fourth component keeps the record at ten bytes.
        PutWord(out, 0);
    }
    return out;
}

EAcoResult ImportACO(const std::wstring& path, TPalette& group) {
    CBinaryFile file;
    if (!file.OpenRead(path)) return EAcoResult::CannotOpen;
    uint8_t header[kHeaderBytes];
    if (!file.Read(header, int64_t(kHeaderBytes))) return EAcoResult::NotSupported;
    // Only the counted colours are read, and only once the file is known to hold them all.
    const size_t count = Word(header + 2);
    const int64_t need = int64_t(kHeaderBytes + count * kColorBytes);
    if (Word(header) != 1 || GetFileSize(path) < need) return EAcoResult::NotSupported;
    std::vector<uint8_t> bytes(static_cast<size_t>(need));
    std::copy(header, header + kHeaderBytes, bytes.begin());
    // With a count of 0 there is nothing more to read, and the decoder refuses the empty result.
    if (count && !file.Read(bytes.data() + kHeaderBytes, need - int64_t(kHeaderBytes)))
        return EAcoResult::NotSupported;
    return DecodeACO(bytes.data(), bytes.size(), group);
}

EAcoResult ExportACO(const std::wstring& path, const TPalette& group) {
    const std::vector<uint8_t> bytes = EncodeACO(group);
    return WriteFileAtomically(path, bytes.data(), bytes.size()) ? EAcoResult::Ok
                                                                 : EAcoResult::WriteFailed;
}

std::string ACOResultText(EAcoResult result) {
    switch (result) {
        case EAcoResult::Ok:
            return std::string();
        case EAcoResult::WriteFailed:
            return "Save ACO Failed";
        default:
            return "Not supported ACO format";
    }
}

}  // namespace neet
