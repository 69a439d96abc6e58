/*
 * Builds an animated GIF in memory from 32-bit RGBA frames. Begin allocates the working buffers
 * and the file header, Frame reduces a picture to at most 255 colours plus transparent and
 * compresses it into a heap block of its own, and End joins the blocks and appends the trailer.
 * The codes of the last frame stay in m_previous, so that the next one can leave unchanged pixels
 * transparent and pick a starting colour depth. A failed Frame and every End free the whole state,
 * after which Frame refuses work until Begin succeeds again.
 */
#include "formats/gif/gif_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/system/alloc_fault.h"

namespace neet {

// A link of the output list and its bytes share one allocation: the bytes start right behind the
// struct, and size counts them alone.
struct CGifEncoder::TBlock {
    TBlock* next;
    size_t size;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

constexpr int kMaxDepth = 16;
constexpr int kCodeSpace = (1 << kMaxDepth) + 1;  // every code of depth 16 and its transparent code
constexpr int kMaxLzwCode = 4095;
// Signature 6, screen descriptor 7 and looping extension 19 bytes; Begin must write exactly this
// many.
constexpr int kHeaderBytes = 32;
constexpr uint8_t kKeepPrevious = 0x05;       // do not dispose, transparent colour
constexpr uint8_t kDisposeBackground = 0x09;  // dispose to background, transparent colour

// For each depth the three channel widths add up to the depth itself, green getting the extra bit
// first: depth 8 is 3 + 3 + 2, depth 16 is 5 + 6 + 5.
constexpr uint8_t kRedBits[kMaxDepth + 1] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};
constexpr uint8_t kGreenBits[kMaxDepth + 1] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6};
constexpr uint8_t kBlueBits[kMaxDepth + 1] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5};

// Ordered dither, row y mod 4, column x mod 4, in units of 4096.
constexpr uint8_t kDither[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// (255 - (2^(8 - b) - 1)) / 255 * 257 truncated: spreads b kept bits over the 16-bit range.
constexpr uint32_t kChannelMultiplier[7] = {0, 129, 193, 225, 241, 249, 253};

// Every block of the encoder, so that tests can make any one of them fail.
void* Allocate(size_t bytes) {
    return AllocationAllowed() ? std::malloc(bytes) : nullptr;
}

int BitsOf(uint32_t v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The top `bits` of an 8-bit value (placed at the top) repeated downwards.
uint8_t WidenChannel(uint32_t v, int bits) {
    // With 3 bits, 0xA0 (101 at the top) becomes 10110110, or 0xB6. A channel of 0 bits arrives as
    // 0 and stays 0.
    return uint8_t(v | v >> bits | v >> 2 * bits | v >> 3 * bits);
}

void PutLe16(uint8_t*& out, uint32_t v) {
    *out++ = uint8_t(v);
    *out++ = uint8_t(v >> 8);
}

}  // namespace

// The per-channel part of a code for every value and dither cell of one depth, so that a pixel
// costs three look-ups; each entry is the quantiser's formula itself.
struct CGifEncoder::TQuantizeTables {
    uint32_t red[16][256];
    uint32_t green[16][256];
    uint32_t blue[16][256];
    uint32_t transparent[256];  // all ones where the alpha is below the threshold

    // A code holds red in its lowest bits, green above it and blue on top, so the three look-ups
    // can simply be ORed together.
    void Build(const TGifChannelBits& bits, int alphaThreshold) {
        const int r = bits.red, g = bits.green, b = bits.blue;
        const uint32_t greenMask = ((1u << g) - 1) << r;
        const uint32_t blueMask = ((1u << b) - 1) << (r + g);
        for (int cell = 0; cell < 16; ++cell) {
            // The dither reaches 15/16 of one kept step once shifted by the channel's bits. With 3
            // bits, value 128 scales to 28800, which gives level 3 in a cell of 0; a cell of 15
            // adds 7680, and 36480 gives level 4.
            const uint32_t k = uint32_t(kDither[cell]) << 12;
            for (uint32_t v = 0; v < 256; ++v) {
                red[cell][v] = std::min(65535u, v * kChannelMultiplier[r] + (k >> r)) >> (16 - r);
                // Shifting less than 16 - g puts green in its place at once; the mask drops the
                // finer bits that land on red's positions. Blue works alike, and its shift stays
                // at 0 or more because depth is at most 16.
                green[cell][v] =
                    (std::min(65535u, v * kChannelMultiplier[g] + (k >> g)) >> (16 - r - g)) &
                    greenMask;
                blue[cell][v] =
                    (std::min(65535u, v * kChannelMultiplier[b] + (k >> b)) >> (16 - r - g - b)) &
                    blueMask;
            }
        }
        for (int a = 0; a < 256; ++a) transparent[a] = a < alphaThreshold ? ~0u : 0u;
    }
};

namespace {

// LZW codes packed least significant bit first into sub-blocks of at most 255 bytes.
class CCodeWriter {
public:
    // The first byte is kept free for the sub-block's length, which is known only when the block
    // fills up or the data ends.
    explicit CCodeWriter(uint8_t* out) : m_out(out + 1), m_length(out) {}

    void Put(uint32_t code, int width) {
        // Fewer than 8 bits remain between calls, so a code of 12 bits fits easily.
        m_bits |= uint64_t(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            PutByte(uint8_t(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    // Flushes the last bits and the terminator; returns the end of the data.
    uint8_t* Finish() {
        if (m_count > 0) PutByte(uint8_t(m_bits));
        if (m_inBlock > 0) {
            *m_length = uint8_t(m_inBlock);
        } else {
            // The last block was filled exactly, so the length byte reserved after it becomes the
            // terminator.
            m_out = m_length;  // no empty sub-block
        }
        *m_out++ = 0;
        return m_out;
    }

private:
    void PutByte(uint8_t byte) {
        *m_out++ = byte;
        if (++m_inBlock == 255) {
            *m_length = 255;
            // Reserves the next block's length byte in the middle of the data stream.
            m_length = m_out++;
            m_inBlock = 0;
        }
    }

    uint8_t* m_out;
    uint8_t* m_length;
    int m_inBlock = 0;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Pixel indices from the codes: a compatible frame writes index 0 (transparent, the previous
// frame shows through) where the code did not change.
template <bool kCompatible>
struct TIndexSource {
    const uint32_t* codes;
    const uint32_t* previous;
    const uint8_t* map;
    uint32_t operator()(size_t p) const {
        // The comparison holds only while both frames use the same channel widths, as EncodeFrame
        // checks; otherwise equal codes could mean different colours.
        const uint32_t code = codes[p];
        if (kCompatible) return code == previous[p] ? 0u : map[code];
        return map[code];
    }
};

// Extends the current string while the dictionary knows it, else writes its code and starts again
// from the new index. The dictionary maps (code << 8 | index) to a code; it must be all -1 on
// entry and is put back so on exit, with keys listing the entries to undo. At least one pixel is
// needed. With tb 2, the indices 1 1 1 1 give clear (4), 1, then 6 for the pair, then 1 and the
// end code (5).
template <class TSource>
uint8_t* CompressLzw(const TSource& index, size_t pixels, int tb, int16_t* dictionary,
                     int32_t* keys, uint8_t* out) {
    CCodeWriter writer(out);
    const uint32_t clear = 1u << tb;
    const uint32_t first = clear + 2;
    uint32_t next = first;
    int width = tb + 1;  // the bits of next - 1
    int filled = 0;
    writer.Put(clear, width);
    uint32_t current = index(0);
    for (size_t p = 1; p < pixels; ++p) {
        const uint32_t i = index(p);
        const int32_t key = int32_t(current << 8 | i);
        const int16_t entry = dictionary[key];
        if (entry >= 0) {
            current = uint32_t(entry);
            continue;
        }
        writer.Put(current, width);
        // All 12-bit codes are in use: a clear makes the decoder start afresh too. Undoing the
        // listed keys avoids wiping about a million entries, and the pixel at hand starts the next
        // string, so none is lost.
        if (next > kMaxLzwCode) {
            writer.Put(clear, width);
            for (int k = 0; k < filled; ++k) dictionary[keys[k]] = -1;
            filled = 0;
            next = first;
            width = tb + 1;
        } else {
            dictionary[key] = int16_t(next);
            keys[filled++] = key;
            ++next;
            // A decoder adds each entry one code later than this side does, so the width grows one
            // entry after next reaches the power of two.
            if (next - 1 == (1u << width)) ++width;
        }
        current = i;
    }
    writer.Put(current, width);
    // After the last code the decoder adds one more entry, with no matching one here, and may
    // widen. In the example above next is 8 at width 3, so the end code takes 4 bits; 12 is the
    // limit.
    const int endWidth = std::min(12, next == (1u << width) ? width + 1 : width);
    writer.Put(clear + 1, endWidth);
    for (int k = 0; k < filled; ++k) dictionary[keys[k]] = -1;
    return writer.Finish();
}

}  // namespace

TGifChannelBits GifChannelBits(int depth) {
    depth = std::clamp(depth, 0, kMaxDepth);
    return {kRedBits[depth], kGreenBits[depth], kBlueBits[depth]};
}

bool GifSizeAccepted(int width, int height) {
    // Keeps the pixel count below 2^28 without multiplying, which could overflow: 65535 x 4096
    // passes, 65535 x 4097 does not.
    return width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
           width < 268435456 / height;
}

void FreeGifOutput(TGifOutput* output) {
    if (!output) return;
    // The bytes come from malloc. The reset that follows makes a second call harmless.
    std::free(output->data);
    *output = TGifOutput();
}

CGifEncoder::CGifEncoder() = default;

CGifEncoder::~CGifEncoder() {
    FreeState();
}

// Also cleans up after a partly failed Begin, since free accepts null. An empty m_head is the mark
// by which Frame and End know that nothing was begun.
void CGifEncoder::FreeState() {
    std::free(m_previous.codes);
    std::free(m_current.codes);
    m_previous = TGifQuantizedFrame();
    m_current = TGifQuantizedFrame();
    std::free(m_dictionary);
    std::free(m_dictionaryKeys);
    std::free(m_indexMap);
    std::free(m_used);
    std::free(m_tables);
    m_tables = nullptr;
    m_dictionary = nullptr;
    m_dictionaryKeys = nullptr;
    m_indexMap = nullptr;
    m_used = nullptr;
    while (m_head) {
        TBlock* next = m_head->next;
        std::free(m_head);
        m_head = next;
    }
    m_tail = nullptr;
    m_width = m_height = m_frames = 0;
}

bool CGifEncoder::Begin(int width, int height) {
    // An animation in progress is dropped even when the new size is then refused.
    FreeState();
    if (!GifSizeAccepted(width, height)) return false;
    const size_t pixels = size_t(width) * size_t(height);
    // One slot for each of 4096 codes followed by each of 256 indices, so a key from CompressLzw
    // is used as the index directly.
    const size_t dictionaryEntries = size_t(kMaxLzwCode + 1) << 8;
    m_dictionary = static_cast<int16_t*>(Allocate(dictionaryEntries * sizeof(int16_t)));
    m_dictionaryKeys = static_cast<int32_t*>(Allocate((kMaxLzwCode + 1) * sizeof(int32_t)));
    m_indexMap = static_cast<uint8_t*>(Allocate(kCodeSpace));
    m_used = static_cast<uint8_t*>(Allocate(kCodeSpace));
    m_tables = static_cast<TQuantizeTables*>(Allocate(sizeof(TQuantizeTables)));
    m_previous.codes = static_cast<uint32_t*>(Allocate(pixels * sizeof(uint32_t)));
    m_current.codes = static_cast<uint32_t*>(Allocate(pixels * sizeof(uint32_t)));
    TBlock* header = static_cast<TBlock*>(Allocate(sizeof(TBlock) + kHeaderBytes));
    if (!m_dictionary || !m_dictionaryKeys || !m_indexMap || !m_used || !m_tables ||
        !m_previous.codes || !m_current.codes || !header) {
        // The header is not in the list yet, so FreeState would miss it.
        std::free(header);
        FreeState();
        return false;
    }
    // Bytes of 0xFF make every 16-bit entry -1, meaning no such string.
    std::memset(m_dictionary, 0xFF, dictionaryEntries * sizeof(int16_t));
    std::memset(m_used, 0, kCodeSpace);
    m_width = width;
    m_height = height;

    uint8_t* out = header->Data();
    std::memcpy(out, "GIF89a", 6);
    out += 6;
    PutLe16(out, uint32_t(width));
    PutLe16(out, uint32_t(height));
    *out++ = 0x70;  // no global colour table, 8-bit colour resolution
    *out++ = 0;     // background index
    *out++ = 0;     // aspect ratio
    *out++ = 0x21;
    *out++ = 0xFF;
    *out++ = 11;
    std::memcpy(out, "NETSCAPE2.0", 11);
    out += 11;
    *out++ = 3;
    *out++ = 1;
    // Players take a count of 0 as looping forever.
    PutLe16(out, m_loopCount);
    *out++ = 0;
    header->next = nullptr;
    header->size = kHeaderBytes;
    Append(header);
    return true;
}

// The list takes over the block; FreeState releases it.
void CGifEncoder::Append(TBlock* block) {
    block->next = nullptr;
    if (m_tail)
        m_tail->next = block;
    else
        m_head = block;
    m_tail = block;
}

bool CGifEncoder::Frame(const uint8_t* pixels, int centiseconds, int maxBitDepth, int pitch) {
    if (!m_head || !pixels) return false;
    const int64_t rowBytes = int64_t(m_width) * 4;
    const int64_t step = pitch == 0 ? rowBytes : pitch;
    if ((step < 0 ? -step : step) < rowBytes) return false;
    // With a negative pitch, pixels is the lowest address and holds the bottom row: for 3 rows at
    // pitch -40 the top row lies at pixels + 80 and the following ones at + 40 and + 0.
    const uint8_t* firstRow = step < 0 ? pixels + (-step) * (m_height - 1) : pixels;

    maxBitDepth = std::clamp(maxBitDepth, 1, kMaxDepth);
    // Guesses the starting depth so that few passes are wasted: after depth 8 with 40 colours it
    // tries 12, after 200 colours it stays at 8. The max guards against a previous frame that was
    // wholly transparent and counted 0 colours.
    const int grown = m_previous.depth + 160 / std::max(1, m_previous.count);
    QuantizeFrame(firstRow, ptrdiff_t(step), std::min(maxBitDepth, grown));
    if (!EncodeFrame(std::clamp(centiseconds, 0, 65535))) {
        FreeState();
        return false;
    }
    ++m_frames;
    // Swaps the code buffers along with the figures, so nothing is copied and both stay allocated.
    std::swap(m_previous, m_current);
    return true;
}

// Lowers the depth one step at a time until the frame's colours fit the palette.
void CGifEncoder::QuantizeFrame(const uint8_t* firstRow, ptrdiff_t pitch, int depth) {
    // At depth 1 only two colours exist, so the search always ends.
    while (!QuantizeAtDepth(firstRow, pitch, depth, depth > 1)) --depth;
}

// Fills m_current.codes and m_used for one depth. On false both are only partly filled, and the
// caller must try again at a lower depth.
bool CGifEncoder::QuantizeAtDepth(const uint8_t* firstRow, ptrdiff_t pitch, int depth,
                                  bool stopAt256) {
    TQuantizeTables& tables = *m_tables;
    const TGifChannelBits bits = GifChannelBits(depth);
    tables.Build(bits, m_alphaThreshold);
    // One above the highest colour code of this depth, so it cannot clash with a colour.
    const uint32_t transparentCode = 1u << depth;
    std::memset(m_used, 0, transparentCode + 1);

    uint32_t* codes = m_current.codes;
    uint8_t* used = m_used;
    int seen = 0;  // distinct codes, the transparent one included
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* p = firstRow + pitch * y;
        const int row = (y & 3) * 4;
        for (int x = 0; x < m_width; ++x, p += 4) {
            const int cell = row + (x & 3);
            const uint32_t colour =
                tables.red[cell][p[0]] | tables.green[cell][p[1]] | tables.blue[cell][p[2]];
            // All ones or all zeros, which selects the transparent code or the colour without a
            // branch.
            const uint32_t clear = tables.transparent[p[3]];
            const uint32_t code = (colour & ~clear) | (transparentCode & clear);
            // used holds 0 or 1, so this adds one only at a code's first appearance.
            seen += used[code] ^ 1;
            used[code] = 1;
            *codes++ = code;
        }
        // Index 0 is reserved for transparent, so 256 colours are one too many. Checking once per
        // row is enough to give up early.
        if (stopAt256 && seen - used[transparentCode] >= 256) return false;
    }
    m_current.depth = depth;
    m_current.count = seen - used[transparentCode];
    m_current.redBits = bits.red;
    m_current.greenBits = bits.green;
    m_current.blueBits = bits.blue;
    return true;
}

// Relies on m_used and m_current as the last successful QuantizeAtDepth left them.
bool CGifEncoder::EncodeFrame(int centiseconds) {
    const TGifQuantizedFrame& frame = m_current;
    const int r = frame.redBits, g = frame.greenBits, b = frame.blueBits;
    const uint32_t transparentCode = 1u << frame.depth;
    const size_t pixels = size_t(m_width) * size_t(m_height);
    // Each pixel costs at most one code of at most 12 bits, or 1.5 bytes; the constant leaves room
    // for the frame's 18 header bytes and a palette of up to 768.
    const size_t reserve = pixels * 3 / 2 + 1060;
    TBlock* block = static_cast<TBlock*>(Allocate(sizeof(TBlock) + reserve));
    if (!block) return false;

    // Index 0 is the transparent colour; the used codes follow in increasing order.
    uint8_t palette[256 * 3] = {};
    int highest = 0;
    for (uint32_t c = 0; c < transparentCode; ++c) {
        if (!m_used[c]) continue;
        // Stays within a byte because quantising let at most 255 colours through. Entries of
        // unused codes keep old values, which no pixel of this frame looks up.
        m_indexMap[c] = uint8_t(++highest);
        uint8_t* rgb = palette + highest * 3;
        rgb[0] = WidenChannel((c & ((1u << r) - 1)) << (8 - r), r);
        rgb[1] = WidenChannel(((c >> r) & ((1u << g) - 1)) << (8 - g), g);
        rgb[2] = WidenChannel((c >> (r + g)) << (8 - b), b);
    }
    m_indexMap[transparentCode] = 0;
    // GIF allows no code size below 2. Five colours make highest 5, so 3 bits and a palette of 8
    // entries.
    const int tb = std::max(2, BitsOf(uint32_t(highest)));
    const bool hasTransparent = m_used[transparentCode] != 0;
    // The first frame has no predecessor, and m_previous.codes is still unset then. A frame with
    // transparent pixels is drawn in full, because index 0 cannot mean both a see-through pixel
    // and an unchanged one. How a frame is disposed of depends on its successor, hence the change
    // to the flags byte of the block already stored.
    const bool compatible = m_frames > 0 && !hasTransparent && r == m_previous.redBits &&
                            g == m_previous.greenBits && b == m_previous.blueBits;
    // Transparent pixels must show the background, not what the previous frame left.
    if (hasTransparent && m_frames > 0) m_tail->Data()[3] = kDisposeBackground;

    uint8_t* out = block->Data();
    *out++ = 0x21;
    *out++ = 0xF9;
    *out++ = 4;
    *out++ = kKeepPrevious;
    PutLe16(out, uint32_t(centiseconds));
    *out++ = 0;  // transparent index
    *out++ = 0;
    *out++ = 0x2C;
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, uint32_t(m_width));
    PutLe16(out, uint32_t(m_height));
    *out++ = uint8_t(0x80 | (tb - 1));
    // Copies 2^tb entries; those above highest are black and unused.
    std::memcpy(out, palette, size_t(3) << tb);
    out += size_t(3) << tb;
    *out++ = uint8_t(tb);
    // Choosing the source type here keeps this test out of the loop over the pixels.
    if (compatible) {
        const TIndexSource<true> source{frame.codes, m_previous.codes, m_indexMap};
        out = CompressLzw(source, pixels, tb, m_dictionary, m_dictionaryKeys, out);
    } else {
        const TIndexSource<false> source{frame.codes, nullptr, m_indexMap};
        out = CompressLzw(source, pixels, tb, m_dictionary, m_dictionaryKeys, out);
    }

    block->size = size_t(out - block->Data());
    // Gives back the unused reserve. It has to happen before Append, as realloc may move the
    // block; if it fails, the old block is still valid and is kept.
    if (TBlock* shrunk = static_cast<TBlock*>(std::realloc(block, sizeof(TBlock) + block->size)))
        block = shrunk;
    Append(block);
    return true;
}

TGifOutput CGifEncoder::End() {
    TGifOutput output;
    if (!m_head) return output;
    // Starts at 1 for the trailer byte.
    size_t total = 1;
    for (TBlock* block = m_head; block; block = block->next) total += block->size;
    output.size = total;
    output.allocated = total;
    output.data = static_cast<uint8_t*>(Allocate(total));
    // When memory runs out data stays null although size is set, so callers must test data. The
    // state is freed either way: a second End returns an empty output.
    if (output.data) {
        uint8_t* out = output.data;
        for (TBlock* block = m_head; block; block = block->next) {
            std::memcpy(out, block->Data(), block->size);
            out += block->size;
        }
        *out = 0x3B;
    }
    FreeState();
    return output;
}

}  // namespace neet
