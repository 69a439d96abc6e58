/*
 * Decodes PNG and APNG bytes into 32-bit ARGB pictures of the full canvas size, one per ReadFrame
 * call. Open resets the reader and settles from the chunks ahead of the image data whether the
 * file is animated. ReadFrame walks the chunks in order, checks them and collects the spans of one
 * frame's compressed data; CompleteFrame then has DecodeFrame inflate, unfilter and convert them,
 * and composes the result on a canvas kept between calls. The spans point into the opened bytes,
 * which must stay alive while frames are read. After a false from ReadFrame, the status tells the
 * normal end from damage. The functions at the end scan chunks for a summary or load a whole file
 * through the reader.
 */
#include "formats/png/apng_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/document/document.h"
#include "formats/png/png_chunks.h"
#include "image/plain/image_ops.h"

namespace neet {

namespace {

// PNG's naming rule makes these chunks ancillary, so the test for critical chunks does not cover
// them, yet a frame cannot be built when one is damaged.
bool IsAnimationChunk(uint32_t type) {
    return type == kChunkACTL || type == kChunkFCTL || type == kChunkFDAT;
}

// Samples per pixel, where a palette index counts as one. ReadHeader refuses unknown colour types,
// so the 0 does not reach the size sums.
int Channels(int colorType) {
    switch (colorType) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

// The bit depths the format allows for each colour type.
bool ValidDepth(int colorType, int depth) {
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

int DpiFromPhys(const uint8_t* body, uint32_t length) {
    // Unit 1 is the metre; with any other unit the numbers give only a pixel aspect. The result 0
    // stands for an unknown resolution.
    if (length != 9 || body[8] != 1) return 0;
    const uint32_t perMetre = ReadBE32(body);
    if (perMetre == 0 || perMetre > 0x7FFFFFFFu) return 0;
    // 2835 per metre x 0.0254 = 72.009, which rounds to 72. The limit above keeps the result well
    // inside an int.
    return int(std::lround(perMetre * 0.0254));
}

// The profile of an iCCP chunk (name, 0, method 0, zlib stream); empty for any other method, a
// damaged stream or a profile past kMaxProfileBytes or 1032 times its stream.
constexpr size_t kMaxProfileBytes = size_t(16) << 20;

std::vector<uint8_t> InflateProfile(const uint8_t* body, uint32_t length) {
    std::vector<uint8_t> profile;
    // The name may have up to 79 bytes, so its closing 0 must lie within the first 80. An empty
    // chunk finds none and gives an empty profile.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(body, 0, std::min(length, 80u)));
    if (!end || end == body || size_t(end - body) + 2 > length || end[1] != 0) return profile;
    const uint8_t* stream = end + 2;
    const size_t streamBytes = length - size_t(stream - body);
    // Deflate cannot expand its input by more than about 1032 to 1, so a larger result is
    // impossible and the buffer need not grow past that.
    const size_t limit = std::min(kMaxProfileBytes, streamBytes * 1032);
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) return profile;
    zs.next_in = const_cast<uint8_t*>(stream);
    zs.avail_in = uInt(streamBytes);
    int ret = Z_OK;
    while (ret == Z_OK && profile.size() < limit) {
        const size_t have = profile.size();
        // The buffer grows by at most 64 KB a turn and is cut back to the bytes really written, so
        // memory follows the data and not the limit.
        const size_t grow = std::min<size_t>(limit - have, 64 * 1024);
        profile.resize(have + grow);
        zs.next_out = profile.data() + have;
        zs.avail_out = uInt(grow);
        ret = inflate(&zs, Z_NO_FLUSH);
        profile.resize(have + grow - zs.avail_out);
        // Room left but no progress means that the input has run out. With the output full, the
        // same code only asks for another piece.
        if (ret == Z_BUF_ERROR && zs.avail_out > 0) break;
        if (ret == Z_BUF_ERROR) ret = Z_OK;
    }
    inflateEnd(&zs);
    // Reaching the limit or running out of input also ends here, so a profile is returned whole or
    // not at all.
    if (ret != Z_STREAM_END) profile.clear();
    return profile;
}

// --- Rows to pixels ---------------------------------------------------------------------------

struct TRowContext {
    // 256 words of 0xAARRGGBB, the alpha taken from tRNS.
    const uint32_t* palette;
    uint64_t key;  // raw samples of the transparent colour; never equal to a sample without tRNS
};

using ConvertRow = void (*)(const uint8_t* src, int n, uint32_t* dst, int step,
                            const TRowContext& ctx);

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// The converters share one signature: pixel i of the source row goes to d[i * step], step being
// the column distance of an interlace pass, or 1 for a whole picture.
void RowRGBA8(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext&) {
    // R G B A bytes to 0xAARRGGBB words: a byte swap and a rotation, the common case at full
    // speed.
    if (step == 1 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        for (int i = 0; i < n; ++i) {
            uint32_t v;
            std::memcpy(&v, s + 4 * i, 4);  // little-endian: 0xAABBGGRR
            // Bytes 11 22 33 44 load as 0x44332211. Alpha and green stay, red and blue change
            // places, and the result is 0x44112233.
            d[i] = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
        }
        return;
    }
    for (int i = 0; i < n; ++i, s += 4) d[i * step] = Argb(s[3], s[0], s[1], s[2]);
}

void RowRGB8(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext& ctx) {
    for (int i = 0; i < n; ++i, s += 3) {
        // One 16-bit field per sample, the same layout in which ReadFrame builds the key from
        // tRNS.
        const uint64_t raw = uint64_t(s[0]) << 32 | uint64_t(s[1]) << 16 | s[2];
        d[i * step] = Argb(raw == ctx.key ? 0 : 255, s[0], s[1], s[2]);
    }
}

void RowRGBA16(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext&) {
    // 16-bit samples are stored high byte first, and only that byte is kept: 0x12FF becomes 0x12.
    for (int i = 0; i < n; ++i, s += 8) d[i * step] = Argb(s[6], s[0], s[2], s[4]);
}

void RowRGB16(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext& ctx) {
    for (int i = 0; i < n; ++i, s += 6) {
        // The key is compared on all 16 bits, before the cut: with key 0x1234 a sample of 0x1235
        // stays opaque, though both show as 0x12.
        const uint64_t raw =
            uint64_t(ReadBE16(s)) << 32 | uint64_t(ReadBE16(s + 2)) << 16 | ReadBE16(s + 4);
        d[i * step] = Argb(raw == ctx.key ? 0 : 255, s[0], s[2], s[4]);
    }
}

void RowGreyAlpha8(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext&) {
    // Types with an alpha channel of their own do not look at the key.
    for (int i = 0; i < n; ++i, s += 2) d[i * step] = Argb(s[1], s[0], s[0], s[0]);
}

void RowGreyAlpha16(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext&) {
    for (int i = 0; i < n; ++i, s += 4) d[i * step] = Argb(s[2], s[0], s[0], s[0]);
}

void RowGrey16(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext& ctx) {
    for (int i = 0; i < n; ++i, s += 2) {
        // Read as a full sample for the comparison, while the shown grey is just its high byte.
        const uint64_t raw = ReadBE16(s);
        d[i * step] = Argb(raw == ctx.key ? 0 : 255, s[0], s[0], s[0]);
    }
}

// Samples of kDepth bits, the first in the highest bits of a byte.
template <int kDepth>
inline uint32_t Sample(const uint8_t* s, int i) {
    if (kDepth == 8) return s[i];
    // For depth 2 and i = 5, bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3,
    // the third pair from the top.
    const int bit = i * kDepth;
    return (s[bit >> 3] >> (8 - kDepth - (bit & 7))) & ((1u << kDepth) - 1u);
}

template <int kDepth>
void RowGrey(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext& ctx) {
    // Spreads the samples evenly over 0..255: the factor is 255, 85, 17 or 1 for depths 1, 2, 4
    // and 8, so 2 at depth 2 becomes 170.
    constexpr uint32_t kScale = 255u / ((1u << kDepth) - 1u);
    for (int i = 0; i < n; ++i) {
        // Kept unscaled for the comparison, since the key is stored at the file's own depth.
        const uint32_t raw = Sample<kDepth>(s, i);
        const uint32_t v = raw * kScale;
        d[i * step] = Argb(raw == ctx.key ? 0 : 255, v, v, v);
    }
}

template <int kDepth>
void RowPalette(const uint8_t* s, int n, uint32_t* d, int step, const TRowContext& ctx) {
    // An index is at most 255 and the table has 256 entries, so one past the file's palette reads
    // the preset black and not foreign memory.
    for (int i = 0; i < n; ++i) d[i * step] = ctx.palette[Sample<kDepth>(s, i)];
}

// The default arms take the remaining depths and colour types, which relies on ValidDepth having
// passed the header.
ConvertRow PickConverter(int colorType, int depth) {
    switch (colorType) {
        case 0:
            switch (depth) {
                case 1:
                    return RowGrey<1>;
                case 2:
                    return RowGrey<2>;
                case 4:
                    return RowGrey<4>;
                case 8:
                    return RowGrey<8>;
                default:
                    return RowGrey16;
            }
        case 2:
            return depth == 8 ? RowRGB8 : RowRGB16;
        case 3:
            switch (depth) {
                case 1:
                    return RowPalette<1>;
                case 2:
                    return RowPalette<2>;
                case 4:
                    return RowPalette<4>;
                default:
                    return RowPalette<8>;
            }
        case 4:
            return depth == 8 ? RowGreyAlpha8 : RowGreyAlpha16;
        default:
            return depth == 8 ? RowRGBA8 : RowRGBA16;
    }
}

// --- Unfiltering ------------------------------------------------------------------------------

inline uint8_t Paeth(int a, int b, int c) {
    // With a = 10 (left), b = 20 (above) and c = 12 (above left), p is 18 and the distances are 8,
    // 2 and 6, so b is chosen. The sum can be negative, hence int.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    // Ties go to a, then b, then c. PNG fixes that order, and another one would garble pixels.
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter in place; prior is the row above, unfiltered (zeros for the first).
bool Unfilter(int type, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
    switch (type) {
        case 0:
            return true;
        case 1:
            // Runs left to right because row[i - bpp] must already be unfiltered. The first bpp
            // bytes have no left neighbour and stay as they are.
            for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
            return true;
        case 3:
            for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
            // The sum is formed as an int, so it does not wrap before halving: 200 and 100 give
            // 150. Just the final addition is modulo 256.
            for (size_t i = bpp; i < n; ++i)
                row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            return true;
        case 4:
            // With left and above left both zero, the Paeth choice is the byte above, so the first
            // pixel needs no call.
            for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
            for (size_t i = bpp; i < n; ++i)
                row[i] = uint8_t(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
            return true;
        default:
            // PNG's filter method 0 has no further types; the caller takes this as damage.
            return false;
    }
}

// The Adam7 passes; a picture without interlacing is one pass of step 1.
struct TPass {
    // The first column and row of the pass, then the distance between its columns and rows.
    int x0, y0, dx, dy;
};
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr TPass kWhole[1] = {{0, 0, 1, 1}};

// Pixels of a pass along one side. With start 4 and step 8, a side of 5 gives (5 - 4 + 7) / 8 = 1,
// and a side of 4 gives none.
int PassSide(int side, int start, int step) {
    return side > start ? (side - start + step - 1) / step : 0;
}

// Packed rows are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
size_t RowBytes(int width, int bitsPerPixel) {
    return (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
}

// --- Compositing ------------------------------------------------------------------------------

inline uint32_t Div255Round(uint32_t v) {
    // Rounds v / 255 to nearest without a division, for v up to 255 x 255: 32640 becomes 32768,
    // then (32768 + 128) >> 8 = 128.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// The frame over the canvas at (x, y), straight alpha, as the APNG blend "over" defines it.
void BlendOver(CImage32& canvas, const CImage32& frame, int x0, int y0) {
    // There is no clipping here: the frame must lie inside the canvas, which ReadControl has
    // checked.
    for (int y = 0; y < frame.Height(); ++y) {
        const uint32_t* s = frame.RowPtr(y);
        uint32_t* d = canvas.RowPtr(y0 + y) + x0;
        for (int x = 0; x < frame.Width(); ++x) {
            const uint32_t sp = s[x];
            const uint32_t sa = sp >> 24;
            if (sa == 255) {
                d[x] = sp;
                continue;
            }
            if (sa == 0) continue;
            const uint32_t dp = d[x];
            const uint32_t da = dp >> 24;
            // Both weights are scaled by 255. Source alpha 128 over an opaque pixel gives 32640
            // and 32385, together 65025, so the alpha is 255; colours 200 over 100 give 150.
            const uint32_t sw = sa * 255;
            const uint32_t dw = da * (255 - sa);
            const uint32_t total = sw + dw;
            uint32_t out = Div255Round(total) << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t c =
                    (((sp >> shift) & 0xFF) * sw + ((dp >> shift) & 0xFF) * dw + total / 2) / total;
                out |= c << shift;
            }
            d[x] = out;
        }
    }
}

}  // namespace

// --- CAPNGReader ------------------------------------------------------------------------------

CAPNGReader::CAPNGReader() {
    // Opaque black until PLTE and tRNS say otherwise.
    std::fill(m_palette, m_palette + 256, 0xFF000000u);
}

CAPNGReader::~CAPNGReader() = default;

// Resets what an earlier file left behind, so one reader can open several files in turn.
bool CAPNGReader::Open(const uint8_t* data, size_t size) {
    m_data = data;
    m_size = data ? size : 0;
    m_pos = sizeof(kPNGSignature);
    m_status = ECodecStatus::kOk;
    m_header = TPNGHeader();
    m_haveHeader = false;
    m_declaredFrames = 0;
    m_dpi = 0;
    m_iccProfile.clear();
    std::fill(m_palette, m_palette + 256, 0xFF000000u);
    m_paletteEntries = 0;
    // All 64 bits set, while samples fill at most 48, so no pixel matches until a tRNS chunk gives
    // a key.
    m_colourKey = ~uint64_t(0);
    m_control = TAPNGFrameControl();
    m_controlPending = m_idatSeen = m_idatDone = m_frameHasControl = false;
    m_dataType = 0;
    m_nextSequence = 0;
    m_spans.clear();
    m_spanBytes = 0;
    m_delivered = 0;
    m_animationFrames = 0;
    m_lastInAnimation = false;
    // Whether the file is an animation is settled by the chunks before the image data, so an
    // fcTL may come before the acTL.
    TPNGInfo info;
    m_done = !ReadPNGInfo(data, size, &info);
    if (m_done) m_status = ECodecStatus::kCorrupt;
    m_animated = info.animated;
    // Stays 0 for a still picture, so the frame count test at IEND cannot fail for it.
    m_declaredFrames = info.animated ? info.frames : 0;
    return !m_done;
}

bool CAPNGReader::OpenFile(const std::wstring& path) {
    if (!m_file.Load(path)) {
        m_done = true;
        m_status = ECodecStatus::kCorrupt;
        return false;
    }
    // The bytes stay in m_file, which keeps the spans valid for later ReadFrame calls.
    return Open(m_file.GetData(), size_t(m_file.GetSize()));
}

// Returns false so that callers can pass it straight on. The reader then gives no more frames
// until the next Open.
bool CAPNGReader::Fail(ECodecStatus status) {
    m_status = status;
    m_done = true;
    m_spans.clear();
    return false;
}

bool CAPNGReader::ReadHeader(const uint8_t* body, uint32_t length) {
    if (m_haveHeader || length != 13) return Fail(ECodecStatus::kCorrupt);
    const uint32_t width = ReadBE32(body);
    const uint32_t height = ReadBE32(body + 4);
    m_header.bitDepth = body[8];
    m_header.colorType = body[9];
    m_header.interlace = body[12];
    if (!ValidDepth(m_header.colorType, m_header.bitDepth) || body[10] != 0 || body[11] != 0 ||
        m_header.interlace > 1 || width == 0 || height == 0)
        return Fail(ECodecStatus::kCorrupt);
    // Comes after the checks for damage, so a sound but oversized header is reported as too large
    // and not as corrupt.
    if (width > uint32_t(kDocumentMaxSide) || height > uint32_t(kDocumentMaxSide))
        return Fail(ECodecStatus::kTooLarge);
    const int bits = Channels(m_header.colorType) * m_header.bitDepth;
    // Tests the picture's stored bits against the size of the whole file, before any pixel memory
    // is asked for.
    if (!PictureFitsBytes(width, height, bits, m_size)) return Fail(ECodecStatus::kTooLarge);
    m_header.width = int(width);
    m_header.height = int(height);
    m_haveHeader = true;
    return true;
}

bool CAPNGReader::CheckSequence(uint32_t sequence) {
    // fcTL and fdAT share one count that starts at 0, so a missing, repeated or swapped chunk
    // shows up here.
    if (sequence != m_nextSequence) return Fail(ECodecStatus::kCorrupt);
    ++m_nextSequence;
    return true;
}

bool CAPNGReader::ReadControl(const uint8_t* body, uint32_t length) {
    // A second fcTL before the first one's frame had its data is damage.
    if (length != 26 || m_controlPending || !CheckSequence(ReadBE32(body)))
        return Fail(ECodecStatus::kCorrupt);
    const uint32_t w = ReadBE32(body + 4);
    const uint32_t h = ReadBE32(body + 8);
    const uint32_t x = ReadBE32(body + 12);
    const uint32_t y = ReadBE32(body + 16);
    // x and y are compared first, so the unsigned subtractions cannot wrap. On a canvas 100 wide,
    // x = 90 leaves 10, and w = 20 is refused.
    if (w == 0 || h == 0 || x > uint32_t(m_header.width) || y > uint32_t(m_header.height) ||
        w > uint32_t(m_header.width) - x || h > uint32_t(m_header.height) - y || body[24] > 2 ||
        body[25] > 1)
        return Fail(ECodecStatus::kCorrupt);
    // The fcTL of the default image covers the whole canvas.
    if (!m_idatSeen && (x != 0 || y != 0 || int(w) != m_header.width || int(h) != m_header.height))
        return Fail(ECodecStatus::kCorrupt);
    m_control.sequence = ReadBE32(body);
    m_control.width = int(w);
    m_control.height = int(h);
    m_control.x = int(x);
    m_control.y = int(y);
    m_control.delayNumerator = ReadBE16(body + 20);
    const int denominator = ReadBE16(body + 22);
    // APNG defines a denominator of 0 as hundredths of a second.
    m_control.delayDenominator = denominator == 0 ? 100 : denominator;
    m_control.dispose = body[24];
    m_control.blend = body[25];
    // Stays set until the first data chunk of the frame takes it over.
    m_controlPending = true;
    return true;
}

bool CAPNGReader::ReadFrame(CImage32& out, int& index, int& delayNumerator, int& delayDenominator) {
    index = m_delivered;
    while (!m_done) {
        // A local copy, since the chunk that ends a frame is only looked at: m_pos stays before
        // it, and the next call reads it again.
        size_t next = m_pos;
        TPNGChunk chunk;
        const EChunkRead read = NextPNGChunk(m_data, m_size, &next, &chunk);
        // A frame's data ends at the first chunk of another type (or at the end of the bytes).
        const bool ends = read != EChunkRead::kChunk || chunk.type != m_dataType;
        if (m_dataType != 0 && ends) {
            if (!CompleteFrame(out)) return false;
            // CompleteFrame has already counted this frame, so its index is one less.
            index = m_delivered - 1;
            delayNumerator = m_control.delayNumerator;
            delayDenominator = m_control.delayDenominator;
            if (!m_frameHasControl) {
                // An image without an fcTL has no delay of its own, and m_control may hold nothing
                // meant for it.
                delayNumerator = 0;
                delayDenominator = 100;
            }
            return true;
        }
        if (read != EChunkRead::kChunk) {
            // No IEND: the bytes end early.
            return Fail(ECodecStatus::kCorrupt);
        }
        // Moved before the checks, so the chunks skipped below are not met again.
        m_pos = next;
        if (!m_haveHeader && chunk.type != kChunkIHDR) return Fail(ECodecStatus::kCorrupt);
        if (!chunk.CrcMatches()) {
            // Ancillary damage is skipped, as libpng does; damage to what we use is not.
            if (chunk.IsCritical() || IsAnimationChunk(chunk.type)) {
                return Fail(ECodecStatus::kCorrupt);
            }
            continue;
        }
        const uint8_t* body = chunk.data;
        const uint32_t length = chunk.length;
        switch (chunk.type) {
            case kChunkIHDR:
                if (!ReadHeader(body, length)) return false;
                break;
            case kChunkPLTE:
                if (length % 3 != 0 || length == 0 || length > 768 || m_idatSeen)
                    return Fail(ECodecStatus::kCorrupt);
                m_paletteEntries = int(length / 3);
                for (int i = 0; i < m_paletteEntries; ++i) {
                    const uint8_t* e = body + 3 * i;
                    // Only the colour bits are replaced, and tRNS replaces only the alpha, so the
                    // two chunks give the same table in either order.
                    m_palette[i] = (m_palette[i] & 0xFF000000u) | Argb(0, e[0], e[1], e[2]);
                }
                break;
            case kChunkTRNS: {
                const uint32_t sampleMask = (1u << m_header.bitDepth) - 1u;
                if (m_header.colorType == 3) {
                    // The list may be shorter than the palette; the entries after it stay opaque.
                    for (uint32_t i = 0; i < length && i < 256; ++i)
                        m_palette[i] = (m_palette[i] & 0x00FFFFFFu) | uint32_t(body[i]) << 24;
                } else if (m_header.colorType == 0 && length >= 2) {
                    // Keys past the bit depth keep their low bits, as libpng reads them.
                    m_colourKey = ReadBE16(body) & sampleMask;
                } else if (m_header.colorType == 2 && length >= 6) {
                    // Must match the field layout that RowRGB8 and RowRGB16 build, or the
                    // transparent colour is never found.
                    m_colourKey = uint64_t(ReadBE16(body) & sampleMask) << 32 |
                                  uint64_t(ReadBE16(body + 2) & sampleMask) << 16 |
                                  (ReadBE16(body + 4) & sampleMask);
                }
                break;
            }
            case kChunkPHYS:
                m_dpi = DpiFromPhys(body, length);
                break;
            case kChunkICCP:
                // The first usable profile ahead of the image data wins; later ones are ignored.
                if (!m_idatSeen && m_iccProfile.empty())
                    m_iccProfile = InflateProfile(body, length);
                break;
            case kChunkACTL:
                // Open has already taken the values; just the length is checked here.
                if (m_animated && length != 8) return Fail(ECodecStatus::kCorrupt);
                break;
            case kChunkFCTL:
                // Without a valid acTL the file is a still picture, and its animation chunks have
                // no effect.
                if (!m_animated) break;
                if (!ReadControl(body, length)) return false;
                break;
            case kChunkIDAT:
                // The IDAT chunks must follow one another: once another chunk has closed the
                // image, a further IDAT is damage.
                if (m_idatDone) return Fail(ECodecStatus::kCorrupt);
                if (m_header.colorType == 3 && m_paletteEntries == 0)
                    return Fail(ECodecStatus::kCorrupt);
                m_idatSeen = true;
                // The fcTL before the first IDAT (if any) is the default image's.
                if (m_dataType != kChunkIDAT) {
                    // Only at the first IDAT of the run. A later one would find the pending flag
                    // already cleared and take the frame's control away.
                    m_frameHasControl = m_controlPending;
                    m_controlPending = false;
                }
                m_dataType = kChunkIDAT;
                // Just a pointer and a length: the compressed bytes are not copied.
                m_spans.push_back({body, length});
                m_spanBytes += length;
                break;
            case kChunkFDAT:
                if (!m_animated) break;
                // Data without its fcTL, before the default image, or too short for a number.
                if ((!m_controlPending && m_dataType != kChunkFDAT) || !m_idatSeen || length < 4 ||
                    !CheckSequence(ReadBE32(body)))
                    return Fail(ECodecStatus::kCorrupt);
                m_frameHasControl = true;
                // Further fdAT chunks of this frame pass the check above through m_dataType, with
                // no fcTL of their own.
                m_controlPending = false;
                m_dataType = kChunkFDAT;
                // The first four bytes are the sequence number and not part of the zlib stream.
                m_spans.push_back({body + 4, length - 4});
                m_spanBytes += length - 4;
                break;
            case kChunkIEND:
                m_done = true;
                // An fcTL without data, or fewer frames than acTL announced, means that the file
                // was cut or damaged.
                if (!m_idatSeen || m_controlPending || m_animationFrames < m_declaredFrames)
                    return Fail(ECodecStatus::kCorrupt);
                // The status stays as it was, which tells callers that this is the normal end.
                return false;
            default:
                break;
        }
    }
    return false;
}

namespace {

// Inflates a frame's stream out of its chunks piece by piece, never past the size asked for.
class CRowInflater {
public:
    // Keeps a reference, so the list must not change while rows are still being read.
    CRowInflater(const std::vector<CAPNGReader::TSpan>& spans) : m_spans(spans) {
        std::memset(&m_zs, 0, sizeof(m_zs));
        m_ready = inflateInit(&m_zs) == Z_OK;
    }
    ~CRowInflater() {
        if (m_ready) inflateEnd(&m_zs);
    }
    CRowInflater(const CRowInflater&) = delete;
    CRowInflater& operator=(const CRowInflater&) = delete;

    // Exactly n bytes, or false (the stream ended early, is damaged or its bytes ran out).
    bool Fill(uint8_t* dst, size_t n) {
        // Calls continue where the last one stopped, so the rows of a frame can be asked for one
        // at a time.
        if (!m_ready || m_ended) return false;
        m_zs.next_out = dst;
        m_zs.avail_out = uInt(n);
        while (m_zs.avail_out > 0) {
            if (m_zs.avail_in == 0 && !Feed()) return false;
            const int ret = inflate(&m_zs, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) {
                m_ended = true;
                // The stream may end exactly on the last byte asked for; if it ends sooner, the
                // rows are incomplete.
                return m_zs.avail_out == 0;
            }
            // Z_BUF_ERROR just means no progress for want of input, and the next turn feeds
            // another span.
            if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
        }
        return true;
    }

    // After the rows: the stream may end but give nothing more (a zlib bomb stops one byte past
    // its frame). A stream cut right after the rows is taken, as its rows are whole.
    bool Finish() {
        if (!m_ready) return false;
        if (m_ended) return true;
        uint8_t probe = 0;
        m_zs.next_out = &probe;
        m_zs.avail_out = 1;
        for (;;) {
            if (m_zs.avail_in == 0 && !Feed()) return true;
            const int ret = inflate(&m_zs, Z_NO_FLUSH);
            // One byte more than the rows need is enough to refuse the stream.
            if (m_zs.avail_out == 0) return false;
            if (ret == Z_STREAM_END) return true;
            if (ret != Z_OK && ret != Z_BUF_ERROR) return false;
        }
    }

private:
    bool Feed() {
        while (m_next < m_spans.size()) {
            const CAPNGReader::TSpan& span = m_spans[m_next++];
            // An empty data chunk is legal but brings no input, so the next one is tried.
            if (span.length == 0) continue;
            m_zs.next_in = const_cast<uint8_t*>(span.data);
            m_zs.avail_in = uInt(span.length);
            return true;
        }
        return false;
    }

    const std::vector<CAPNGReader::TSpan>& m_spans;
    z_stream m_zs;
    size_t m_next = 0;
    // inflateEnd may run only when inflateInit succeeded.
    bool m_ready = false;
    bool m_ended = false;
};

}  // namespace

// Decodes the collected spans into target, which holds the frame's own rectangle and not the
// canvas.
bool CAPNGReader::DecodeFrame(int width, int height, CImage32& target) {
    const int bits = Channels(m_header.colorType) * m_header.bitDepth;
    // The stored samples must fit what this frame's bytes can inflate to.
    if (!PictureFitsBytes(width, height, bits, m_spanBytes)) return Fail(ECodecStatus::kCorrupt);
    const TPass* passes = m_header.interlace ? kAdam7 : kWhole;
    const int passCount = m_header.interlace ? 7 : 1;
    size_t expected = 0;
    size_t widest = 0;
    for (int p = 0; p < passCount; ++p) {
        const int pw = PassSide(width, passes[p].x0, passes[p].dx);
        const int ph = PassSide(height, passes[p].y0, passes[p].dy);
        // An empty pass stores nothing at all, not even filter bytes.
        if (pw == 0 || ph == 0) continue;
        const size_t rowBytes = RowBytes(pw, bits);
        // Each row carries one filter byte in front: 10 x 4 pixels of 1 bit take 4 x (1 + 2) = 12
        // bytes.
        expected += size_t(ph) * (1 + rowBytes);
        widest = std::max(widest, rowBytes);
    }
    // Also keeps the counts passed to Fill within zlib's 32-bit field.
    if (expected > size_t(0x7FFFFFFF)) return Fail(ECodecStatus::kTooLarge);

    CRowInflater inflater(m_spans);
    // Rows stream straight into the picture when its 32-bit pixels fit the frame's bytes too;
    // otherwise (low depths) the stream must first prove it fills the rows.
    const bool streamed = PictureFitsBytes(width, height, 32, m_spanBytes);
    // The scratch starts with one row of zeros. Behind it come two row buffers when streaming, or
    // else the whole inflated stream.
    const size_t scratchBytes = streamed ? 3 * (widest + 1) : expected + widest + 1;
    // The buffer only grows and serves the later frames too.
    if (scratchBytes > m_scratchBytes) {
        m_scratch.reset(new (std::nothrow) uint8_t[scratchBytes]);
        m_scratchBytes = m_scratch ? scratchBytes : 0;
        if (!m_scratch) return Fail(ECodecStatus::kOutOfMemory);
    }
    uint8_t* zeros = m_scratch.get();
    // Cleared for each frame, since an earlier one with narrower rows may have left data in this
    // part.
    std::fill(zeros, zeros + widest + 1, uint8_t(0));
    uint8_t* rows = zeros + widest + 1;
    if (!streamed && (!inflater.Fill(rows, expected) || !inflater.Finish()))
        return Fail(ECodecStatus::kCorrupt);

    if (!target.Resize(width, height) || target.Width() != width || target.Height() != height)
        return Fail(ECodecStatus::kOutOfMemory);
    if (m_header.interlace) FillRect(target, 0, 0, width, height, 0u);

    // The filters' distance to the pixel on the left, in whole bytes: 6 for 16-bit RGB, and 1 when
    // several pixels share a byte.
    const size_t bpp = std::max(1, bits / 8);
    const ConvertRow convert = PickConverter(m_header.colorType, m_header.bitDepth);
    const TRowContext ctx = {m_palette, m_colourKey};
    uint8_t* row = rows;
    for (int p = 0; p < passCount; ++p) {
        const TPass& pass = passes[p];
        const int pw = PassSide(width, pass.x0, pass.dx);
        const int ph = PassSide(height, pass.y0, pass.dy);
        if (pw == 0 || ph == 0) continue;
        const size_t rowBytes = RowBytes(pw, bits);
        // The row above the first of a pass reads as zeros.
        const uint8_t* prior = zeros + 1;
        for (int j = 0; j < ph; ++j) {
            if (streamed) {
                // Two row buffers taking turns after the zeros.
                row = rows + size_t(j & 1) * (widest + 1);
                if (!inflater.Fill(row, 1 + rowBytes)) return Fail(ECodecStatus::kCorrupt);
            }
            uint8_t* data = row + 1;
            if (!Unfilter(row[0], data, prior, rowBytes, bpp)) return Fail(ECodecStatus::kCorrupt);
            uint32_t* dst = target.RowPtr(pass.y0 + j * pass.dy) + pass.x0;
            convert(data, pw, dst, pass.dx, ctx);
            // The next row needs these bytes unfiltered, which they are by now.
            prior = data;
            // Past the filter byte and the row, to the next one in the fully inflated stream.
            if (!streamed) row += 1 + rowBytes;
        }
    }
    // The rows are complete, but a stream that goes on past them still fails the frame.
    if (streamed && !inflater.Finish()) return Fail(ECodecStatus::kCorrupt);
    return true;
}

// Turns the collected data into the picture to show, then prepares the canvas for the next frame.
bool CAPNGReader::CompleteFrame(CImage32& out) {
    const bool animated = m_frameHasControl;
    const bool firstAnimated = animated && m_animationFrames == 0;
    TAPNGFrameControl control = m_control;
    if (!animated) {
        // Without an fcTL the image fills the canvas, and m_control must not be used for it.
        control = TAPNGFrameControl();
        control.width = m_header.width;
        control.height = m_header.height;
    }
    if (m_dataType == kChunkIDAT) m_idatDone = true;
    // Tells ReadFrame that no data is being collected, so the same chunk does not end the frame
    // twice.
    m_dataType = 0;
    // The last frame, when it replaces the whole canvas, is decoded straight into out: a still
    // picture never goes through the canvas.
    const bool last = !m_animated || (animated && m_animationFrames + 1 >= m_declaredFrames);
    const bool whole = control.x == 0 && control.y == 0 && control.width == m_header.width &&
                       control.height == m_header.height;
    // Blend 0 replaces pixels, so with the whole area covered nothing of the canvas would show.
    // Not drawing on it is fine, as no later frame will need it.
    if (last && whole && control.blend == 0) {
        if (!DecodeFrame(control.width, control.height, out)) return false;
        m_spans.clear();
        m_spanBytes = 0;
        ++m_delivered;
        m_lastInAnimation = animated;
        if (animated) ++m_animationFrames;
        // Later chunks are not read, so damage after the last frame goes unnoticed.
        m_done = true;
        return true;
    }
    if (!DecodeFrame(control.width, control.height, m_frame)) return false;
    m_spans.clear();
    m_spanBytes = 0;
    // The canvas only once a frame's data has really filled its rows: a header alone, however
    // large, allocates nothing past its stored samples.
    if (m_delivered == 0) {
        if (!m_canvas.Resize(m_header.width, m_header.height) ||
            m_canvas.Width() != m_header.width || m_canvas.Height() != m_header.height)
            return Fail(ECodecStatus::kOutOfMemory);
        FillRect(m_canvas, 0, 0, m_header.width, m_header.height, 0u);
    }

    // Previous on the first frame clears, as background does.
    int dispose = control.dispose;
    // No earlier animation frame exists to go back to.
    if (dispose == 2 && firstAnimated) dispose = 1;
    if (dispose == 2) {
        if (!m_previous.Resize(control.width, control.height) ||
            m_previous.Width() != control.width || m_previous.Height() != control.height)
            return Fail(ECodecStatus::kOutOfMemory);
        // Saved before the frame is drawn, so that the area can be put back afterwards.
        PasteRectAt(m_previous, 0, 0, m_canvas, control.x, control.y, control.width,
                    control.height);
    }
    if (control.blend == 1)
        BlendOver(m_canvas, m_frame, control.x, control.y);
    else
        PasteRectAt(m_canvas, control.x, control.y, m_frame, 0, 0, control.width, control.height);

    // out receives the canvas before the dispose step, which concerns only what the next frame is
    // drawn on.
    if (!out.Resize(m_header.width, m_header.height) || out.Width() != m_header.width ||
        out.Height() != m_header.height)
        return Fail(ECodecStatus::kOutOfMemory);
    std::memcpy(out.Pixels(), m_canvas.Pixels(),
                size_t(m_header.width) * size_t(m_header.height) * 4);

    // The animation starts on a transparent canvas, whatever a hidden default image showed.
    if (!animated) dispose = 1;
    if (dispose == 1) FillRect(m_canvas, control.x, control.y, control.width, control.height, 0u);
    // Puts back the area saved before drawing, so the next frame does not see this one.
    if (dispose == 2)
        PasteRectAt(m_canvas, control.x, control.y, m_previous, 0, 0, control.width,
                    control.height);

    ++m_delivered;
    m_lastInAnimation = animated;
    // A hidden default image is delivered but not counted, so the count still matches the one in
    // acTL.
    if (animated) ++m_animationFrames;
    // A picture without animation is its default image; an animation ends at its count.
    if (!m_animated || m_animationFrames >= m_declaredFrames) m_done = true;
    return true;
}

// --- Whole-file helpers -----------------------------------------------------------------------

bool ReadPNGInfo(const uint8_t* data, size_t size, TPNGInfo* info) {
    *info = TPNGInfo();
    // Scans only the chunks ahead of the first IDAT, so a large file costs little here. No
    // checksum is tested in this function.
    if (!HasPNGSignature(data, size)) return false;
    size_t pos = sizeof(kPNGSignature);
    TPNGChunk chunk;
    bool first = true;
    int actlCount = 0;
    while (NextPNGChunk(data, size, &pos, &chunk) == EChunkRead::kChunk) {
        if (first) {
            if (chunk.type != kChunkIHDR || chunk.length != 13) return false;
            // Cut to the largest int, so a damaged size does not turn negative. Whether the size
            // is usable is left to ReadHeader.
            info->width = int(std::min<uint32_t>(ReadBE32(chunk.data), 0x7FFFFFFFu));
            info->height = int(std::min<uint32_t>(ReadBE32(chunk.data + 4), 0x7FFFFFFFu));
            first = false;
            continue;
        }
        if (chunk.type == kChunkIDAT || chunk.type == kChunkIEND) break;
        if (chunk.type == kChunkPHYS) info->dpi = DpiFromPhys(chunk.data, chunk.length);
        if (chunk.type == kChunkACTL && chunk.length == 8) {
            // Counted because exactly one acTL makes an animation; with two the file is read as a
            // still picture.
            ++actlCount;
            info->frames = ReadBE32(chunk.data);
            info->plays = ReadBE32(chunk.data + 4);
        }
    }
    // Not even an IHDR was found.
    if (first) return false;
    info->animated = actlCount == 1 && info->frames >= 1 && info->frames <= 0x7FFFFFFFu;
    return true;
}

bool ReadPNGInfo(const std::wstring& path, int& width, int& height, uint32_t& frames,
                 uint32_t& plays) {
    CFileBuffer file;
    TPNGInfo info;
    // False for a still PNG as well, and the outputs are then left untouched.
    if (!file.Load(path) || !ReadPNGInfo(file.GetData(), size_t(file.GetSize()), &info) ||
        !info.animated)
        return false;
    width = info.width;
    height = info.height;
    frames = info.frames;
    plays = info.plays;
    return true;
}

bool IsAPNG(const uint8_t* data, size_t size) {
    TPNGInfo info;
    return ReadPNGInfo(data, size, &info) && info.animated;
}

bool IsAPNG(const std::wstring& path) {
    int w, h;
    uint32_t frames, plays;
    // The four values are only needed to make the call; the result says whether the file is an
    // animation.
    return ReadPNGInfo(path, w, h, frames, plays);
}

// The running time of one play, in seconds, or 0 for anything but an animation.
double ReadAPNGSummary(const uint8_t* data, size_t size) {
    if (!IsAPNG(data, size)) return 0.0;
    double seconds = 0.0;
    size_t pos = sizeof(kPNGSignature);
    TPNGChunk chunk;
    // Goes through the whole file, because the fcTL chunks stand between the frames' data.
    while (NextPNGChunk(data, size, &pos, &chunk) == EChunkRead::kChunk) {
        if (chunk.type != kChunkFCTL || chunk.length != 26) continue;
        const int numerator = ReadBE16(chunk.data + 20);
        const int denominator = ReadBE16(chunk.data + 22);
        // Delays of 1/10 and 5/0 add 0.1 and 0.05, as a 0 counts as 100.
        seconds += double(numerator) / double(denominator == 0 ? 100 : denominator);
    }
    return seconds;
}

double ReadAPNGSummary(const std::wstring& path) {
    CFileBuffer file;
    if (!file.Load(path)) return 0.0;
    return ReadAPNGSummary(file.GetData(), size_t(file.GetSize()));
}

ECodecStatus LoadAPNG(const uint8_t* data, size_t size, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    CAPNGReader reader;
    if (!reader.Open(data, size)) return ECodecStatus::kCorrupt;
    TDecodedPicture picture;
    int index = 0;
    int numerator = 0;
    int denominator = 1;
    while (int(picture.frames.size()) < kAPNGMaxFrames) {
        TDecodedFrame frame;
        frame.image = std::make_unique<CImage32>();
        // False both at the end and on damage; the status is looked at after the loop.
        if (!reader.ReadFrame(*frame.image, index, numerator, denominator)) break;
        frame.delayNumerator = numerator;
        frame.delayDenominator = denominator;
        picture.frames.push_back(std::move(frame));
    }
    // Damage met before the frame limit drops the frames already decoded too, and out stays empty.
    if (reader.Status() != ECodecStatus::kOk) return reader.Status();
    if (picture.frames.empty()) return ECodecStatus::kCorrupt;
    // One frame more tells a caller that the kept ones are not the whole animation; damage past
    // the kept frames does not spoil them.
    if (int(picture.frames.size()) == kAPNGMaxFrames) {
        CImage32 extra;
        // Decoded only to see whether it exists. The status is not asked again, so a damaged extra
        // frame merely leaves this false.
        picture.framesLeftOut = reader.ReadFrame(extra, index, numerator, denominator);
    }
    // An animation of a single picture is handed on as a still one.
    picture.animated = picture.frames.size() > 1;
    picture.dpi = reader.Dpi();
    picture.iccProfile = reader.IccProfile();
    *out = std::move(picture);
    return ECodecStatus::kOk;
}

ECodecStatus LoadAPNG(const std::wstring& path, TDecodedPicture* out) {
    if (!out) return ECodecStatus::kUnsupported;
    *out = TDecodedPicture();
    CFileBuffer file;
    // A file that cannot be loaded is reported as corrupt, and out has been emptied by then.
    if (!file.Load(path)) return ECodecStatus::kCorrupt;
    return LoadAPNG(file.GetData(), size_t(file.GetSize()), out);
}

}  // namespace neet
