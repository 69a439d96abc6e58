// Look-up tables applied over tiled images of every depth, through the selection coverage of a
// filter job, one tile job per tile on the thread pool. Unallocated tiles under a uniform
// coverage take their filtered value as a new fill instead of being allocated.
#pragma once

#include <cstdint>

#include "image/tiles/filter_context.h"
#include "image/tiles/tile_image.h"

namespace neet {

// Each changes the pixels of the job's rectangle: value v becomes table[v] (colour channels
// through their own table, alpha kept), mixed with the old value by the coverage rule of
// filter_tiles.h. Under a selection fully transparent colour pixels are left alone. The 8- and
// 16-bit forms visit every tile (a table can turn 0 into something), the colour forms only tiles
// with content. False when a tile could not be allocated or the job's progress function asked
// to stop; tiles done by then stay done (the framework rolls the apply back).
bool ApplyTable8(const CImageFilter& job, CImageTile8& image, const uint8_t* table);
bool ApplyTable16(const CImageFilter& job, CImageTile16& image, const uint16_t* table);
bool ApplyTable32(const CImageFilter& job, CImageTile32& image, const uint8_t* red,
                  const uint8_t* green, const uint8_t* blue);
bool ApplyTable64(const CImageFilter& job, CImageTile64& image, const uint16_t* red,
                  const uint16_t* green, const uint16_t* blue);

// The three colour tables widened to words already in their channel's place, so a row takes
// each channel with one look-up and joins them with ors; and as bytes (red, green, blue) for
// builds that look up many bytes at once, with whether all three are one table.
struct TPlacedTables32 {
    uint32_t r[256], g[256], b[256];
    alignas(64) uint8_t bytes[3][256];
    bool oneTable = false;
};
using TTableRow32 = void (*)(const uint32_t* from, uint32_t* to, int n, const TPlacedTables32& t);

// What ApplyTable32 does to each pixel at full coverage, as rows from one place to another (the
// same allowed); the build of the rows is chosen when it is made.
class CTableRows32 {
public:
    CTableRows32(const uint8_t* red, const uint8_t* green, const uint8_t* blue);
    void operator()(const uint32_t* from, uint32_t* to, int n) const {
        m_row(from, to, n, m_placed);
    }

private:
    TPlacedTables32 m_placed;
    TTableRow32 m_row;
};

// Tests: the build of the 32-bit table rows for an instruction-set level (cpu_dispatch.h) from
// now on, or the best one for -1; false, nothing changed, where there is none or the processor
// lacks it.
bool SetTableRowLevel(int level);

// Flips every bit of a 1-bit image whose coverage is at least 128 (below counts as outside).
bool InvertBits1(const CImageFilter& job, CImageTile1& image);

}  // namespace neet
