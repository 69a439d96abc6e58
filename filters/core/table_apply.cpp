// Table application over tiled images.
#include "filters/core/table_apply.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/system/cpu_dispatch.h"
#include "filters/core/filter_tiles.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Runs look-up tables over tiled images and flips the bits of 1-bit ones. The ApplyTable functions
// wrap their tables in a small map object and hand it to ApplyMap, which gives uniform unallocated
// tiles a new fill and runs the others as tile jobs. Without a mask, fully covered 32-bit tiles go
// through CTableRows32 in one run, using the row build that gTableRow32 picked for the processor;
// other pixels are mapped singly and mixed by coverage. InvertBits1 has the same two stages with
// its own loops.
#define NEET_TABLE_AVX2 1
#endif

namespace neet {

namespace {

// Every pixel of a row through the tables, alpha kept.
void TableRow32(const uint32_t* from, uint32_t* to, int n, const TPlacedTables32& t) {
    for (int i = 0; i < n; ++i) {
        const uint32_t p = from[i];
        // The table words already sit in their channel's bits, so the ors cannot collide: a red
        // entry of 200 is stored as 200 << 16 = 0xC80000.
        to[i] = (p & 0xFF000000u) | t.r[(p >> 16) & 0xFF] | t.g[(p >> 8) & 0xFF] | t.b[p & 0xFF];
    }
}

#if defined(NEET_TABLE_AVX2)
// Eight pixels at a time, each channel gathered from its table.
__attribute__((target("avx2"))) void TableRow32Avx2(const uint32_t* from, uint32_t* to, int n,
                                                    const TPlacedTables32& t) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const int* r = reinterpret_cast<const int*>(t.r);
    const int* g = reinterpret_cast<const int*>(t.g);
    const int* b = reinterpret_cast<const int*>(t.b);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        // The mask keeps each index within 0..255, inside the table; the scale of 4 turns it into
        // a byte offset to a 32-bit entry.
        const __m256i red =
            _mm256_i32gather_epi32(r, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte), 4);
        const __m256i green =
            _mm256_i32gather_epi32(g, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte), 4);
        const __m256i blue = _mm256_i32gather_epi32(b, _mm256_and_si256(v, byte), 4);
        const __m256i out = _mm256_or_si256(_mm256_and_si256(v, alphaMask),
                                            _mm256_or_si256(red, _mm256_or_si256(green, blue)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), out);
    }
    // The plain loop finishes the pixels that do not fill a vector, so any count works: n = 20
    // takes two rounds of eight and leaves four.
    TableRow32(from + i, to + i, n - i, t);
}

#define NEET_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Every byte of v looked up in a 256-byte table held as four vectors: two permutes over its
// halves, the top bit of the byte choosing between them.
NEET_VBMI inline __m512i LookUpBytes(const __m512i table[4], __m512i v) {
    // Each permute reads only the low seven bits of a byte, so both halves are looked up for every
    // byte. For 0xC5 these bits are 69, which is entry 5 of table[3], or 192 + 5 = 197 = 0xC5
    // overall; its set top bit then selects the high result.
    const __m512i low = _mm512_permutex2var_epi8(table[0], v, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// Sixteen pixels at a time by byte permutes: one look-up of every byte when the channels share
// a table, else one per table kept in its channel's bytes; alpha kept.
template <bool kOneTable>
NEET_VBMI void TableRows32Vbmi(const uint32_t* from, uint32_t* to, int n,
                               const TPlacedTables32& t) {
    __m512i tables[3][4];
    // Each 256-byte table is split into quarters of 64 bytes, in the order red, green, blue of
    // t.bytes.
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) tables[c][q] = _mm512_loadu_si512(t.bytes[c] + 64 * q);
    // One mask bit stands for one byte, so four bits cover a pixel. Blue is the lowest byte in
    // memory; shifting by one or two selects green or red, and the 7s select all three colours but
    // not alpha.
    constexpr __mmask64 kBlue = 0x1111111111111111ull;
    constexpr __mmask64 kColour = 0x7777777777777777ull;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_loadu_si512(from + i);
        __m512i out;
        if constexpr (kOneTable) {
            // The look-up also changes the alpha bytes, but the mask takes those from v.
            out = _mm512_mask_blend_epi8(kColour, v, LookUpBytes(tables[0], v));
        } else {
            // Each look-up reads the untouched v rather than out, and the first blend starts from
            // v, which is what carries alpha through.
            out = _mm512_mask_blend_epi8(kBlue << 2, v, LookUpBytes(tables[0], v));
            out = _mm512_mask_blend_epi8(kBlue << 1, out, LookUpBytes(tables[1], v));
            out = _mm512_mask_blend_epi8(kBlue, out, LookUpBytes(tables[2], v));
        }
        _mm512_storeu_si512(to + i, out);
    }
    TableRow32(from + i, to + i, n - i, t);
}

// The choice is made once per call, so the pixel loop carries no test for it.
NEET_VBMI void TableRow32Vbmi(const uint32_t* from, uint32_t* to, int n, const TPlacedTables32& t) {
    if (t.oneTable)
        TableRows32Vbmi<true>(from, to, n, t);
    else
        TableRows32Vbmi<false>(from, to, n, t);
}
#undef NEET_VBMI

// The byte-permute build stands at the AVX-512 level on processors that have the permutes.
TTableRow32 TableRow32Avx512() {
    // This runs while the global gTableRow32 is being initialised, so the processor data is set up
    // explicitly before it is queried. A null result leaves that level without a build.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") ? TableRow32Vbmi : nullptr;
}
#endif

// Chosen once, at the first row; tests force a level to check it against the plain loop.
CCpuDispatch<TTableRow32> gTableRow32({
    TableRow32, nullptr,
#if defined(NEET_TABLE_AVX2)
        TableRow32Avx2, TableRow32Avx512()
#else
        nullptr, nullptr
#endif
});

// Channel tables of one colour depth, looked up per pixel; whole rows at full coverage.
struct TTables32 {
    // These pointers serve the single-pixel path and are not owned, so the tables must outlive the
    // map; rows holds its own copies.
    const uint8_t* r;
    const uint8_t* g;
    const uint8_t* b;
    CTableRows32 rows;

    TTables32(const uint8_t* red, const uint8_t* green, const uint8_t* blue)
        : r(red), g(green), b(blue), rows(red, green, blue) {}
    uint32_t operator()(uint32_t p) const {
        return (p & 0xFF000000u) | (uint32_t(r[(p >> 16) & 0xFF]) << 16) |
               (uint32_t(g[(p >> 8) & 0xFF]) << 8) | b[p & 0xFF];
    }
    void Row(uint32_t* pixels, int n) const { rows(pixels, pixels, n); }
};

// There is no Row form here, so ApplyMap maps these pixels one by one. Each 16-bit channel is used
// directly as an index, so each table needs 65536 entries.
struct TTables64 {
    const uint16_t* r;
    const uint16_t* g;
    const uint16_t* b;
    uint64_t operator()(uint64_t p) const {
        return (p & 0xFFFF000000000000ull) | (uint64_t(r[(p >> 32) & 0xFFFF]) << 32) |
               (uint64_t(g[(p >> 16) & 0xFFFF]) << 16) | b[p & 0xFFFF];
    }
};
template <class T>
struct TTable1 {
    // The pixel value is the index without a check, so the table must cover the whole range of T:
    // 256 or 65536 entries.
    const T* t;
    T operator()(T v) const { return t[v]; }
};

// Only the specialisations below have a body; they let ApplyMap pick the mixing rule from the
// pixel type alone.
template <class Pixel>
Pixel Mix(Pixel oldValue, Pixel newValue, uint32_t m);
template <>
uint8_t Mix(uint8_t o, uint8_t n, uint32_t m) {
    return uint8_t(MixByte(o, n, m));
}
template <>
uint16_t Mix(uint16_t o, uint16_t n, uint32_t m) {
    return uint16_t(MixWord(o, n, m));
}
template <>
uint32_t Mix(uint32_t o, uint32_t n, uint32_t m) {
    return MixPixel32(o, n, m);
}
template <>
uint64_t Mix(uint64_t o, uint64_t n, uint32_t m) {
    return MixPixel64(o, n, m);
}

// Alpha of a colour pixel; plain values count as opaque.
template <class Pixel>
bool IsTransparent(Pixel p) {
    if constexpr (sizeof(Pixel) == 4) return (p >> 24) == 0;
    if constexpr (sizeof(Pixel) == 8) return (p >> 48) == 0;
    return false;
}

// Works in two stages: CollectFilterTiles settles uniform tiles through uniformFill and lists the
// others, then RunFilterTiles maps the listed ones. The map is shared by the tile jobs and must
// not change while they run.
template <class Tile, class Map>
bool ApplyMap(const CImageFilter& job, CImageTile<Tile, 128>& image, const Map& map,
              TTileTake take) {
    using Pixel = typename CImageTile<Tile, 128>::Pixel;
    constexpr bool kColour = sizeof(Pixel) >= 4;
    // Under a selection transparent colour pixels keep their colour (it would show once painted).
    const bool keepTransparent = kColour && job.mask != nullptr;
    const int width = image.width, height = image.height;

    auto uniformFill = [&](CImageTile<Tile, 128>& img, int col, int row, uint32_t m) {
        const Pixel f = img.GetTileFill(col, row);
        // A transparent fill under a selection is left as it is, matching the per-pixel test in
        // the tile loop below.
        if (keepTransparent && IsTransparent(f)) return true;
        const Pixel mapped = map(f);
        img.SetTileValue(col, row, m == 255 ? mapped : Mix<Pixel>(f, mapped, m));
        return true;
    };
    std::vector<TFilterTileJob<Tile>> tiles;
    // On failure no tile job has started, but fills already replaced are not put back here.
    if (!CollectFilterTiles(image, job, take, uniformFill, tiles)) return false;

    auto work = [&](TFilterTileJob<Tile>& t) {
        TTileCoverage coverage;
        GetTileCoverage(job, width, height, t.originX, t.originY, coverage);
        Pixel* pixels = reinterpret_cast<Pixel*>(t.tile->pixels);
        // This path maps every pixel without looking at alpha, so a colour image with a mask must
        // take the slower loop even where its coverage is full.
        if (coverage.uniform == 255 && !keepTransparent) {
            if constexpr (THasRowForm<Map, Pixel>::value) {
                // The tile's lines follow each other without gaps, so the whole tile can be passed
                // as one long row.
                map.Row(pixels, kFilterTile * kFilterTile);
                return;
            }
            for (int i = 0; i < kFilterTile * kFilterTile; ++i) pixels[i] = map(pixels[i]);
            return;
        }
        for (int y = 0; y < kFilterTile; ++y) {
            Pixel* row = pixels + y * kFilterTile;
            for (int x = 0; x < kFilterTile; ++x) {
                const uint32_t m = coverage.At(x, y);
                if (m == 0) continue;
                const Pixel old = row[x];
                if (keepTransparent && IsTransparent(old)) continue;
                const Pixel mapped = map(old);
                // Full coverage stores the mapped value itself, so the result equals the unmasked
                // path exactly.
                row[x] = m == 255 ? mapped : Mix<Pixel>(old, mapped, m);
            }
        }
    };
    return RunFilterTiles(tiles, work, job.progress);
}

}  // namespace

// The row build is fixed here; a later SetTableRowLevel affects only objects made after it.
CTableRows32::CTableRows32(const uint8_t* red, const uint8_t* green, const uint8_t* blue)
    : m_row(gTableRow32.Get()) {
    for (int i = 0; i < 256; ++i) {
        m_placed.r[i] = uint32_t(red[i]) << 16;
        m_placed.g[i] = uint32_t(green[i]) << 8;
        m_placed.b[i] = blue[i];
    }
    std::memcpy(m_placed.bytes[0], red, 256);
    std::memcpy(m_placed.bytes[1], green, 256);
    std::memcpy(m_placed.bytes[2], blue, 256);
    // The contents are compared, not the pointers, so three separate but equal tables also get the
    // single look-up.
    m_placed.oneTable = std::memcmp(red, green, 256) == 0 && std::memcmp(red, blue, 256) == 0;
}

bool ApplyTable8(const CImageFilter& job, CImageTile8& image, const uint8_t* table) {
    return ApplyMap(job, image, TTable1<uint8_t>{table}, TTileTake::kAll);
}

bool ApplyTable16(const CImageFilter& job, CImageTile16& image, const uint16_t* table) {
    return ApplyMap(job, image, TTable1<uint16_t>{table}, TTileTake::kAll);
}

// Building the map reads all 256 entries of each table, even if no tile turns out to need them.
bool ApplyTable32(const CImageFilter& job, CImageTile32& image, const uint8_t* red,
                  const uint8_t* green, const uint8_t* blue) {
    return ApplyMap(job, image, TTables32(red, green, blue), TTileTake::kContent);
}

bool SetTableRowLevel(int level) {
    // Any negative level means the best build and succeeds; other levels pass on whether Force
    // accepted them.
    if (level < 0) {
        gTableRow32.ForceBest();
        return true;
    }
    return gTableRow32.Force(level);
}

bool ApplyTable64(const CImageFilter& job, CImageTile64& image, const uint16_t* red,
                  const uint16_t* green, const uint16_t* blue) {
    return ApplyMap(job, image, TTables64{red, green, blue}, TTileTake::kContent);
}

bool InvertBits1(const CImageFilter& job, CImageTile1& image) {
    const int width = image.width, height = image.height;
    auto uniformFill = [&](CImageTile1& img, int col, int row, uint32_t m) {
        // One bit cannot hold a mixture, so coverage decides by threshold: 127 leaves the fill,
        // 128 turns 0 into 1 or 1 into 0.
        if (m >= 128) img.SetTileValue(col, row, uint8_t(img.GetTileFill(col, row) ^ 1));
        return true;
    };
    std::vector<TFilterTileJob<CImage1>> tiles;
    if (!CollectFilterTiles(image, job, TTileTake::kAll, uniformFill, tiles)) return false;
    constexpr int kRowBytes = kFilterTile / 8;
    auto work = [&](TFilterTileJob<CImage1>& t) {
        TTileCoverage coverage;
        GetTileCoverage(job, width, height, t.originX, t.originY, coverage);
        // A negative uniform means the coverage varies within the tile. Past this line it is
        // therefore either negative or at least 128 throughout.
        if (coverage.uniform >= 0 && coverage.uniform < 128) return;
        for (int y = 0; y < kFilterTile; ++y) {
            uint8_t* row = t.tile->pixels + y * kRowBytes;
            for (int b = 0; b < kRowBytes; ++b) {
                uint8_t flip = 0xFF;
                if (coverage.uniform < 0) {
                    flip = 0;
                    // The lowest bit of a byte is its leftmost pixel. With b = 1 and only pixel 11
                    // of the line covered, bit 3 is set and flip becomes 0x08.
                    for (int bit = 0; bit < 8; ++bit)
                        if (coverage.values[y * kFilterTile + b * 8 + bit] >= 128)
                            flip |= uint8_t(1 << bit);
                }
                row[b] ^= flip;
            }
        }
    };
    return RunFilterTiles(tiles, work, job.progress);
}

}  // namespace neet
