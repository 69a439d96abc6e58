#include "formats/psd/psd_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace neet {

namespace {

constexpr size_t kMaxPacket = 125;
constexpr size_t kUniformPacket = 120;

uint16_t Be16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

struct TBlendKey {
    char key[5];
    int mode;
};

// Reading order of the table; the writer takes the first key listed for a mode.
const TBlendKey kBlendKeys[] = {
    {"pass", 0},  {"mul ", 2},  {"lddg", 3},  {"fsub", 5},  {"fdiv", 7},  {"over", 8},
    {"scrn", 9},  {"lite", 10}, {"dark", 11}, {"diff", 12}, {"smud", 13}, {"div ", 14},
    {"idiv", 15}, {"lbrn", 17}, {"sLit", 18}, {"hLit", 19}, {"hue ", 20}, {"sat ", 21},
    {"colr", 22}, {"lum ", 23}, {"hMix", 24},
};

}  // namespace

bool ParsePsdHeader(const uint8_t* data, size_t size, TPsdHeader* out) {
    if (!data || size < kPsdHeaderSize || std::memcmp(data, "8BPS", 4) != 0) return false;
    out->version = Be16(data + 4);
    out->channels = Be16(data + 12);
    out->rows = Be32(data + 14);
    out->columns = Be32(data + 18);
    out->depth = Be16(data + 22);
    out->mode = Be16(data + 24);
    return true;
}

void WritePsdHeader(const TPsdHeader& header, uint8_t out[kPsdHeaderSize]) {
    std::memset(out, 0, kPsdHeaderSize);
    std::memcpy(out, "8BPS", 4);
    PutBe16(out + 4, header.version);
    PutBe16(out + 12, header.channels);
    PutBe32(out + 14, header.rows);
    PutBe32(out + 18, header.columns);
    PutBe16(out + 22, header.depth);
    PutBe16(out + 24, header.mode);
}

int CheckPsdHeader(const TPsdHeader& h) {
    if (h.rows < 1 || h.rows > uint32_t(kPsdMaxSide) || h.columns < 1 ||
        h.columns > uint32_t(kPsdMaxSide) || h.channels < 1 || h.channels > kPsdMaxChannels)
        return kPsdErrorInvalid;
    if (h.depth != 1 && h.depth != 8 && h.depth != 16) return kPsdErrorDepth;
    if (h.mode > kPsdModeCMYK) return kPsdErrorMode;
    // Bitmap rows hold 1 bit per pixel whatever the depth field says; 16 is not taken.
    if (h.mode == kPsdModeBitmap) return h.channels == 1 && h.depth != 16 ? 0 : kPsdErrorDepth;
    if (h.depth == 1) return kPsdErrorDepth;
    if (h.depth == 16 && h.mode != kPsdModeRGB) return kPsdErrorDepth;
    return kPsdErrorNone;
}

bool CPsdCursor::Fail() {
    m_pos = m_size;
    m_failed = true;
    return false;
}

const uint8_t* CPsdCursor::Take(size_t n) {
    if (m_failed || n > m_size - m_pos) {
        Fail();
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return n ? p : nullptr;
}

bool CPsdCursor::Read(void* out, size_t n) {
    if (n == 0) return !m_failed;
    const uint8_t* p = Take(n);
    if (!p) return false;
    std::memcpy(out, p, n);
    return true;
}

uint8_t CPsdCursor::U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t CPsdCursor::U16() {
    const uint8_t* p = Take(2);
    return p ? Be16(p) : 0;
}

uint32_t CPsdCursor::U32() {
    const uint8_t* p = Take(4);
    return p ? Be32(p) : 0;
}

bool CPsdCursor::PeekIs(const char tag[4]) const {
    return !m_failed && m_size - m_pos >= 4 && std::memcmp(m_data + m_pos, tag, 4) == 0;
}

bool CPsdCursor::SeekTo(size_t pos) {
    if (m_failed || pos < m_pos) return false;
    if (pos > m_size) return Fail();
    m_pos = pos;
    return true;
}

bool DecodePackBitsRow(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t width) {
    size_t in = 0;
    size_t out = 0;
    while (in < srcSize) {
        const int n = int8_t(src[in++]);
        if (n == -128) continue;
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            if (count > srcSize - in || count > width - out) return false;
            std::memcpy(dst + out, src + in, count);
            in += count;
            out += count;
        } else {
            const size_t count = size_t(1 - n);
            if (in >= srcSize || count > width - out) return false;
            std::memset(dst + out, src[in++], count);
            out += count;
        }
    }
    return out == width;
}

bool DecodePackBitsStream(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t expected,
                          size_t* consumed) {
    size_t in = 0;
    size_t out = 0;
    bool ok = true;
    while (out < expected) {
        if (in >= srcSize) {
            ok = false;
            break;
        }
        const int n = int8_t(src[in++]);
        if (n == -128) continue;
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            if (count > srcSize - in || count > expected - out) {
                ok = false;
                break;
            }
            std::memcpy(dst + out, src + in, count);
            in += count;
            out += count;
        } else {
            const size_t count = size_t(1 - n);
            if (in >= srcSize || count > expected - out) {
                ok = false;
                break;
            }
            std::memset(dst + out, src[in++], count);
            out += count;
        }
    }
    if (consumed) *consumed = in;
    return ok;
}

int64_t PackBitsDecodedSize(const uint8_t* src, size_t srcSize) {
    size_t in = 0;
    int64_t out = 0;
    while (in < srcSize) {
        const int n = int8_t(src[in++]);
        if (n == -128) continue;
        const size_t take = n >= 0 ? size_t(n) + 1 : 1;
        if (take > srcSize - in) return -1;
        in += take;
        out += n >= 0 ? n + 1 : 1 - n;
    }
    return out;
}

size_t PackBitsBound(size_t n) {
    return n + (n + kMaxPacket - 1) / kMaxPacket;
}

namespace {

// Eight bytes from p, first byte lowest.
inline uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Index of the lowest zero byte of v, or 8 when none is. The borrow of the subtraction can only
// mark bytes above a true zero byte, so the lowest mark is exact.
inline size_t LowestZeroByte(uint64_t v) {
    const uint64_t marks = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
    return marks ? size_t(__builtin_ctzll(marks)) >> 3 : 8;
}

// The first j >= i where three equal bytes start (j + 2 < n), or n. Eight starts per step.
size_t FindTriple(const uint8_t* src, size_t i, size_t n) {
    while (i + 10 <= n) {
        const uint64_t a = Load8(src + i);
        const uint64_t b = Load8(src + i + 1);
        const uint64_t c = Load8(src + i + 2);
        const size_t k = LowestZeroByte((a ^ b) | (b ^ c));
        if (k < 8) return i + k;
        i += 8;
    }
    for (; i + 2 < n; ++i)
        if (src[i] == src[i + 1] && src[i + 1] == src[i + 2]) return i;
    return n;
}

// Copies of src[i] from i on, at most limit (i < n, limit >= 1).
size_t RunLength(const uint8_t* src, size_t i, size_t limit) {
    const uint64_t pattern = src[i] * 0x0101010101010101ull;
    size_t run = 1;
    while (run + 8 <= limit) {
        const uint64_t differ = Load8(src + i + run) ^ pattern;
        if (differ) return run + (size_t(__builtin_ctzll(differ)) >> 3);
        run += 8;
    }
    while (run < limit && src[i + run] == src[i]) ++run;
    return run;
}

// Walks a row as the encoder packs it, greedily from the left: three or more equal bytes go out
// as a repeat of at most kMaxPacket, everything between as literals of at most kMaxPacket. A
// pair is no cheaper as a repeat, and a pair cannot be the start of a triple's tail, so the next
// triple is the next repeat. Sink gets Literal(start, count) and Repeat(value, count).
template <class Sink>
void WalkPackBitsRow(const uint8_t* src, size_t n, Sink& sink) {
    size_t literalStart = 0;
    size_t i = 0;
    while (i < n) {
        const size_t j = FindTriple(src, i, n);
        while (literalStart < j) {
            const size_t count = std::min(j - literalStart, kMaxPacket);
            sink.Literal(literalStart, count);
            literalStart += count;
        }
        if (j == n) break;
        const size_t run = RunLength(src, j, std::min(n - j, kMaxPacket));
        sink.Repeat(src[j], run);
        i = j + run;
        literalStart = i;
    }
}

struct TPackBitsWriter {
    const uint8_t* src;
    uint8_t* dst;
    size_t out = 0;
    void Literal(size_t start, size_t count) {
        dst[out++] = uint8_t(count - 1);
        std::memcpy(dst + out, src + start, count);
        out += count;
    }
    void Repeat(uint8_t value, size_t count) {
        dst[out++] = uint8_t(1 - int(count));
        dst[out++] = value;
    }
};

struct TPackBitsCounter {
    size_t out = 0;
    void Literal(size_t, size_t count) { out += 1 + count; }
    void Repeat(uint8_t, size_t) { out += 2; }
};

}  // namespace

size_t EncodePackBitsRow(const uint8_t* src, size_t n, uint8_t* dst) {
    TPackBitsWriter writer{src, dst};
    WalkPackBitsRow(src, n, writer);
    return writer.out;
}

size_t PackBitsRowSize(const uint8_t* src, size_t n) {
    TPackBitsCounter counter;
    WalkPackBitsRow(src, n, counter);
    return counter.out;
}

size_t EncodePackBitsUniformRow(uint8_t value, size_t n, uint8_t* dst) {
    size_t out = 0;
    while (n > 0) {
        const size_t count = n < kUniformPacket ? n : kUniformPacket;
        // A single byte goes as a one-byte literal: a repeat needs at least two copies.
        dst[out++] = count == 1 ? 0 : uint8_t(1 - int(count));
        dst[out++] = value;
        n -= count;
    }
    return out;
}

size_t PackBitsUniformSize(size_t n) {
    return 2 * ((n + kUniformPacket - 1) / kUniformPacket);
}

int BlendModeFromPsdKey(const uint8_t key[4]) {
    for (const TBlendKey& entry : kBlendKeys)
        if (std::memcmp(entry.key, key, 4) == 0) return entry.mode;
    return -1;
}

void PsdKeyFromBlendMode(int mode, uint8_t key[4]) {
    if (mode == 4) mode = 3;  // add2 shares linear dodge with add
    for (const TBlendKey& entry : kBlendKeys) {
        if (entry.mode == mode) {
            std::memcpy(key, entry.key, 4);
            return;
        }
    }
    std::memcpy(key, "norm", 4);
}

size_t PsdPaddedNameSize(size_t n) {
    return (n + 1 + 3) / 4 * 4;
}

size_t PsdNamePadding(size_t n) {
    return PsdPaddedNameSize(n) - (n + 1);
}

int PsdResolutionDpi(uint32_t horizontal, uint32_t vertical) {
    const int64_t sum = int64_t(int32_t(horizontal)) + int64_t(int32_t(vertical));
    const int64_t mean = sum / 2;
    // Truncating toward zero like the division, so -0.5 dpi is 0, not -1.
    return int(mean >= 0 ? mean >> 16 : -((-mean) >> 16));
}

uint32_t PsdResolutionFixed(int dpi) {
    if (dpi < 0) dpi = 0;
    if (dpi > 0x7FFF) dpi = 0x7FFF;
    return uint32_t(dpi) << 16;
}

double PsdGuidePosition(int32_t location) {
    return location * 0.03125;
}

int32_t PsdGuideLocation(double position) {
    const double v = std::round(position * 32.0);
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return int32_t(v);
}

size_t PsdGuideCountFits(size_t dataSize, uint32_t count) {
    if (dataSize < kPsdGuideHeaderSize) return 0;
    const size_t room = (dataSize - kPsdGuideHeaderSize) / kPsdGuideEntrySize;
    return count < room ? count : room;
}

std::vector<int> PsdSectionPlan(const std::vector<int>& parents, const std::vector<bool>& folders) {
    const int n = int(parents.size() < folders.size() ? parents.size() : folders.size());
    // A parent that is valid and does not lead back to the node itself; others mean top level.
    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        const int p = parents[i];
        if (p < 0 || p >= n || p == i || !folders[p]) continue;
        int climb = p;
        int steps = 0;
        while (climb >= 0 && climb != i && steps <= n) {
            const int up = parents[climb];
            climb = (up >= 0 && up < n && up != climb && folders[up]) ? up : -1;
            ++steps;
        }
        if (climb != i && steps <= n) parent[i] = p;
    }
    std::vector<std::vector<int>> children(n);
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) (parent[i] < 0 ? roots : children[parent[i]]).push_back(i);

    std::vector<int> plan;
    plan.reserve(size_t(n) * 2);
    // Depth-first without recursion: a frame is (node, next child); a folder's divider goes out
    // when it is entered and its own record when its children are done.
    std::vector<std::pair<int, size_t>> stack;
    std::vector<bool> done(n, false);
    auto enter = [&](int node) {
        if (done[node]) return;
        done[node] = true;
        if (!folders[node]) {
            plan.push_back(node);
            return;
        }
        plan.push_back(-1);
        stack.push_back({node, 0});
    };
    for (int root : roots) {
        enter(root);
        while (!stack.empty()) {
            std::pair<int, size_t>& top = stack.back();
            if (top.second < children[top.first].size()) {
                enter(children[top.first][top.second++]);
            } else {
                plan.push_back(top.first);
                stack.pop_back();
            }
        }
    }
    return plan;
}

std::vector<int> PsdParentsFromSections(const std::vector<int>& types) {
    std::vector<int> parents(types.size(), -1);
    // One list per open divider: the records waiting for the folder that closes it.
    std::vector<std::vector<int>> open;
    for (size_t i = 0; i < types.size(); ++i) {
        const int type = types[i];
        if (type == kPsdSectionDivider) {
            open.emplace_back();
            continue;
        }
        if ((type == kPsdSectionOpenFolder || type == kPsdSectionClosedFolder) && !open.empty()) {
            for (int child : open.back()) parents[child] = int(i);
            open.pop_back();
        }
        if (!open.empty()) open.back().push_back(int(i));
    }
    return parents;
}

bool PsdRectValid(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    auto inRange = [](int32_t v) { return v >= -kPsdMaxCoordinate && v <= kPsdMaxCoordinate; };
    return inRange(top) && inRange(left) && inRange(bottom) && inRange(right) && bottom >= top &&
           right >= left;
}

int64_t PsdChannelMinBytes(int64_t width, int64_t height, int bytesPerSample, int compression) {
    if (width <= 0 || height <= 0) return 0;
    const int64_t raw = width * height * bytesPerSample;
    switch (compression) {
        case kPsdRaw:
            return raw;
        case kPsdPackBits: {
            // The row table, then per row at least one 2-byte repeat per 128 samples.
            const int64_t packetsPerRow = (width * bytesPerSample + 127) / 128;
            return height * 2 + height * packetsPerRow * 2;
        }
        case kPsdZip:
        case kPsdZipPrediction:
            // Deflate expands at most 1032 times.
            return (raw + 1031) / 1032;
        default:
            return -1;
    }
}

}  // namespace neet
