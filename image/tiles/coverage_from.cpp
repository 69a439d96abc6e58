// The coverage kernels: one walk over the mask's tile grid for every source depth, with the
// depth's reading of a value and of its luma as a small record and add and brightness chosen
// once per call, so the inner loop never tests a setting.
#include "image/tiles/coverage_from.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/numeric/pixel_value.h"
#include "image/pixel/blend.h"

namespace neet {

namespace {

constexpr int kTile = CImageTile8::kTileSize;

struct TRead8 {
    using Image = CImage8;
    using Word = uint8_t;
    static uint8_t Value(const Word* row, int x) { return row[x]; }
    static uint8_t Darken(uint8_t m, const Word*, int) { return m; }
};

struct TRead16 {
    using Image = CImage16;
    using Word = uint16_t;
    static uint8_t Value(const Word* row, int x) { return uint8_t(row[x] >> 8); }
    static uint8_t Darken(uint8_t m, const Word*, int) { return m; }
};

// Rows are packed bits, lowest bit leftmost; a set bit reads 255.
struct TRead1 {
    using Image = CImage1;
    using Word = uint8_t;
    static uint8_t Value(const Word* row, int x) {
        return uint8_t(0u - ((unsigned(row[x >> 3]) >> (x & 7)) & 1u));
    }
    static uint8_t Darken(uint8_t m, const Word*, int) { return m; }
};

struct TRead32 {
    using Image = CImage32;
    using Word = uint32_t;
    static uint8_t Value(const Word* row, int x) { return uint8_t(row[x] >> 24); }
    static uint8_t Darken(uint8_t m, const Word* row, int x) {
        return uint8_t(Div255(int32_t(m) * (255 - GetLuminance32(row[x]))));
    }
};

struct TRead64 {
    using Image = CImage64;
    using Word = uint64_t;
    static uint8_t Value(const Word* row, int x) { return uint8_t(row[x] >> 56); }
    static uint8_t Darken(uint8_t m, const Word* row, int x) {
        return uint8_t(Div65535(uint64_t(m) * uint64_t(65535 - GetLuminance64(row[x]))));
    }
};

// One 128 x 128 mask tile from source rows stride words apart (0 repeats one row).
template <class R, bool kAdd, bool kBright>
void CoverTile(uint8_t* mask, size_t maskStride, const typename R::Word* source, size_t stride) {
    for (int y = 0; y < kTile; ++y) {
        uint8_t* m = mask + size_t(y) * maskStride;
        const typename R::Word* s = source + size_t(y) * stride;
        for (int x = 0; x < kTile; ++x) {
            uint8_t v = R::Value(s, x);
            if constexpr (kAdd) v = std::max(m[x], v);
            if constexpr (kBright) v = R::Darken(v, s, x);
            m[x] = v;
        }
    }
}

// The row an unallocated source tile stands for: its fill value in every pixel. A 1-bit fill
// byte is the pattern of each group of 8 pixels, all set when its lowest bit is.
template <class R, class Fill>
void FillRow(typename R::Word* row, Fill fill) {
    if constexpr (std::is_same<R, TRead1>::value) {
        const uint8_t pattern = (fill & 1) ? 0xFF : uint8_t(fill);
        std::memset(row, pattern, kTile / 8);
    } else {
        std::fill(row, row + kTile, typename R::Word(fill));
    }
}

template <class R, bool kAdd, bool kBright>
bool CoverageFrom(CImageTile8& mask, CImageTile<typename R::Image, 128>& source, int tx, int ty) {
    using Word = typename R::Word;
    Word fillRow[kTile] = {};
    bool ok = true;
    for (int row = 0; row < mask.rows; ++row) {
        for (int col = 0; col < mask.columns; ++col) {
            const int sc = col - tx, sr = row - ty;
            const bool inside = source.InGrid(sc, sr);
            const typename R::Image* tile =
                inside ? source.tiles[sc + sr * source.columns] : nullptr;
            const auto fill = inside ? source.fills[sc + sr * source.columns] : source.defaultFill;
            if (!tile && fill == 0) continue;
            CImage8* out = mask.GetTile(col, row);
            if (!out) {
                ok = false;
                continue;
            }
            const Word* rows = fillRow;
            size_t stride = 0;
            if (tile) {
                source.TouchTileAt(sc, sr);
                rows = reinterpret_cast<const Word*>(tile->pixels);
                stride = size_t(tile->bytesPerRow) / sizeof(Word);
            } else {
                FillRow<R>(fillRow, fill);
            }
            CoverTile<R, kAdd, kBright>(out->pixels, size_t(out->bytesPerRow), rows, stride);
        }
    }
    return ok;
}

template <class R>
bool Dispatch(CImageTile8& mask, CImageTile<typename R::Image, 128>& source, int tx, int ty,
              bool add, bool brightness) {
    if (!mask.tiles || !source.tiles) return false;
    if (brightness)
        return add ? CoverageFrom<R, true, true>(mask, source, tx, ty)
                   : CoverageFrom<R, false, true>(mask, source, tx, ty);
    return add ? CoverageFrom<R, true, false>(mask, source, tx, ty)
               : CoverageFrom<R, false, false>(mask, source, tx, ty);
}

}  // namespace

bool CoverageFrom8(CImageTile8& mask, CImageTile8& source, int tx, int ty, bool add) {
    return Dispatch<TRead8>(mask, source, tx, ty, add, false);
}

bool CoverageFrom16(CImageTile8& mask, CImageTile16& source, int tx, int ty, bool add) {
    return Dispatch<TRead16>(mask, source, tx, ty, add, false);
}

bool CoverageFrom1(CImageTile8& mask, CImageTile1& source, int tx, int ty, bool add) {
    return Dispatch<TRead1>(mask, source, tx, ty, add, false);
}

bool CoverageFrom32(CImageTile8& mask, CImageTile32& source, int tx, int ty, bool add,
                    bool brightness) {
    return Dispatch<TRead32>(mask, source, tx, ty, add, brightness);
}

bool CoverageFrom64(CImageTile8& mask, CImageTile64& source, int tx, int ty, bool add,
                    bool brightness) {
    return Dispatch<TRead64>(mask, source, tx, ty, add, brightness);
}

}  // namespace neet
