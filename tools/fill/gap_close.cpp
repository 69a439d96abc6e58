// The bank, the closed boundary, the plugs and the two-phase region search of gap closing.
#include "tools/fill/gap_close.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/document/document.h"
#include "image/spans/paint.h"
#include "image/tiles/mask_grow.h"
#include "tools/fill/merged_tiles.h"

namespace neet {

namespace {

constexpr int kN = 128;

template <class Image, class Differs>
bool BankTiles(const Image& source, CImageTile8& bank, int x, int y, Differs differs) {
    const typename Image::Pixel s = source.GetPixel(x, y);
    for (int row = 0; row < bank.rows; ++row)
        for (int col = 0; col < bank.columns; ++col) {
            if (!source.IsTileAllocated(col, row)) {
                if (source.GetTileFill(col, row) != s) bank.SetTileValue(col, row, 255);
                continue;
            }
            CImage8* tile = bank.GetTile(col, row);
            if (!tile) return false;
            uint8_t* out = reinterpret_cast<uint8_t*>(tile->pixels);
            const int x0 = col * kN, y0 = row * kN;
            const int w = std::min(kN, source.width - x0), h = std::min(kN, source.height - y0);
            for (int ty = 0; ty < h; ++ty)
                for (int tx = 0; tx < w; ++tx)
                    if (differs(source.GetPixel(x0 + tx, y0 + ty), s)) out[ty * kN + tx] = 255;
        }
    return true;
}

// Walls of the merged tiles, every one composited, into the bank.
template <class Differs>
bool MergedBankTiles(const CImageTile32& image, CImageTile8& bank, Differs differs) {
    for (int row = 0; row < bank.rows; ++row)
        for (int col = 0; col < bank.columns; ++col) {
            const CImage32& source = *image.tiles[col + row * image.columns];
            const int w = std::min(kN, image.width - col * kN);
            const int h = std::min(kN, image.height - row * kN);
            // Walls are few: a bank tile is asked for once one is met.
            CImage8* tile = nullptr;
            for (int ty = 0; ty < h; ++ty) {
                const uint32_t* in = source.RowPtr(ty);
                for (int tx = 0; tx < w; ++tx) {
                    if (!differs(in[tx])) continue;
                    if (!tile && !(tile = bank.GetTile(col, row))) return false;
                    reinterpret_cast<uint8_t*>(tile->pixels)[ty * kN + tx] = 255;
                }
            }
        }
    return true;
}

struct TSeed {
    int x;
    int y;
};

// A pixel of a mask; 0 outside it.
inline int At(const CImageTile8& image, int x, int y) {
    return image.GetPixel(x, y);
}

// Pixels of one row of a mask as At reads them, the tile of the last column kept, so a scan
// along the row looks a tile up once per tile rather than once per pixel.
class CRowReader {
public:
    CRowReader(const CImageTile8& image, int y)
        : image(image), y(y), inside(y >= 0 && y < image.height) {}
    int operator()(int x) {
        if (!inside || static_cast<unsigned>(x) >= static_cast<unsigned>(image.width)) return 0;
        if ((x >> 7) != col) Load(x >> 7);
        return row ? row[x & (kN - 1)] : fill;
    }

    // The pixel x (inside the image) and the step to its neighbours along the row, 0 for an
    // unwritten tile (its fill); valid within x's tile.
    const uint8_t* Segment(int x, int& step) {
        if ((x >> 7) != col) Load(x >> 7);
        step = row ? 1 : 0;
        return row ? row + (x & (kN - 1)) : &fill;
    }

private:
    void Load(int c) {
        col = c;
        const int index = c + (y / kN) * image.columns;
        const CImage8* tile = image.tiles[index];
        row = tile ? reinterpret_cast<const uint8_t*>(tile->pixels) + (y & (kN - 1)) * kN : nullptr;
        fill = image.fills[index];
    }
    const CImageTile8& image;
    const int y;
    const bool inside;
    int col = -1;
    const uint8_t* row = nullptr;
    uint8_t fill = 0;
};

// Stores into one row of a mask as SetPixel does (the value into an unwritten tile of that fill
// allocates nothing), the tile of the last column kept. A tile that cannot be had is counted by
// the image and its pixels are left.
class CRowWriter {
public:
    CRowWriter(CImageTile8& image, int y) : image(image), y(y) {}
    void operator()(int x, uint8_t value) {
        if ((x >> 7) != col || !row) Load(x >> 7, value);
        if (row) row[x & (kN - 1)] = value;
    }

    // Stores value over [x, x + n), all in one tile.
    void Fill(int x, int n, uint8_t value) {
        if ((x >> 7) != col || !row) Load(x >> 7, value);
        if (row) std::memset(row + (x & (kN - 1)), value, size_t(n));
    }

private:
    void Load(int c, uint8_t value) {
        col = c;
        row = nullptr;
        const int index = c + (y / kN) * image.columns;
        if (!image.tiles[index] && image.fills[index] == value) return;
        if (CImage8* tile = image.GetTile(c, y / kN))
            row = reinterpret_cast<uint8_t*>(tile->pixels) + (y & (kN - 1)) * kN;
    }
    CImageTile8& image;
    const int y;
    int col = -1;
    uint8_t* row = nullptr;
};

// Scans left from x, then right from x again, each with both side flags armed; xl and xr end on
// the first pixel each scan did not take. Both scans take x or neither does; it counts once.
// skip(px, step, end, armedAbove, armedBelow), after each pixel taken, may take the pixels from
// px on (by step, up to end exclusive) that visit would take without seeding or arming anything,
// and returns how many it took.
template <class Visit, class Skip>
void ScanBothWays(int x, int left, int right, int width, TFloodResult& r, Visit& visit, Skip& skip,
                  int& xl, int& xr) {
    bool armedAbove = true, armedBelow = true;
    xl = x;
    while (xl >= left && visit(xl, armedAbove, armedBelow)) {
        --xl;
        xl -= skip(xl, -1, left - 1, armedAbove, armedBelow);
    }
    if (xl < 0) r.edgeReached = 1;
    armedAbove = armedBelow = true;
    xr = x;
    while (xr < right && visit(xr, armedAbove, armedBelow)) {
        ++xr;
        xr += skip(xr, 1, right, armedAbove, armedBelow);
    }
    if (xr >= width) r.edgeReached = 1;
    if (xl < x && xr > x) --r.count;
}

template <class Visit>
void ScanBothWays(int x, int left, int right, int width, TFloodResult& r, Visit& visit, int& xl,
                  int& xr) {
    auto none = [](int, int, int, bool, bool) { return 0; };
    ScanBothWays(x, left, right, width, r, visit, none, xl, xr);
}

}  // namespace

bool MakeBankTiles(const CImageTile1& source, CImageTile8& bank, int x, int y, int) {
    return BankTiles(source, bank, x, y, [](uint8_t v, uint8_t s) { return v != s; });
}

bool MakeBankTiles(const CImageTile8& source, CImageTile8& bank, int x, int y, int threshold) {
    return BankTiles(source, bank, x, y, [threshold](uint8_t v, uint8_t s) {
        return std::abs(int(v) - int(s)) > threshold;
    });
}

bool MakeBankTiles(const CImageTile16& source, CImageTile8& bank, int x, int y, int threshold) {
    const int reach = threshold * 256;
    return BankTiles(source, bank, x, y,
                     [reach](uint16_t v, uint16_t s) { return std::abs(int(v) - int(s)) > reach; });
}

bool MakeBankTiles(const CImageTile32& source, CImageTile8& bank, int x, int y, int threshold) {
    return BankTiles(source, bank, x, y, [threshold](uint32_t v, uint32_t s) {
        return ColorDiffers32(v, s, threshold);
    });
}

bool MakeBankTiles(const CImageTile64& source, CImageTile8& bank, int x, int y, int threshold) {
    return BankTiles(source, bank, x, y, [threshold](uint64_t v, uint64_t s) {
        return ColorDiffers64(v, s, threshold);
    });
}

bool MakeMergedBank(CMangaEngine& engine, CImageTile8& bank, int x, int y, int threshold) {
    const int width = engine.GetWidth(), height = engine.GetHeight();
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    if (bank.width != width || bank.height != height) return false;
    CMergedTiles& merged = ThreadMergedTiles();
    TTrimMergedTiles trim{merged};
    if (!merged.Begin(engine, false) || !merged.ComposeAll()) return false;
    const CImageTile32& image = merged.Image();
    const uint32_t s = image.GetPixel(x, y);
    const bool made = threshold <= 1
                          ? MergedBankTiles(image, bank, [s](uint32_t v) { return v != s; })
                          : MergedBankTiles(image, bank, [s, threshold](uint32_t v) {
                                return ColorDiffers32(v, s, threshold);
                            });
    if (!made) return false;
    bank.Optimize();
    return true;
}

bool MakeGapPlugs(const CImageTile8& bank, CImageTile8& region, CImageTile8& plugs, int n) {
    if (!plugs.CopyFrom(bank)) return false;
    // Only walls near the region can plug it.
    for (int row = 0; row < plugs.rows; ++row)
        for (int col = 0; col < plugs.columns; ++col)
            if (region.CountTilesAround(col, row, 1) == 0) plugs.ClearTile(col, row);
    region.Clear(0);
    plugs.Optimize();
    if (!Grow(plugs, n)) return false;
    plugs.Optimize();
    if (!ShrinkMaskTiles(plugs, n)) return false;
    // What is left besides the walls themselves is what the closing added.
    uint8_t* plugRow = plugs.RowBuffer(0);
    uint8_t* bankRow = bank.RowBuffer(0);
    if (!plugRow || !bankRow) return false;
    const uint64_t failed = plugs.CountFailedAllocations();
    for (int y = 0; y < plugs.height; ++y) {
        if (!plugs.SpanHasContent(0, y, plugs.width)) continue;
        uint8_t* p = plugs.GetSpan(plugRow, 0, y, plugs.width);
        const uint8_t* b = bank.GetSpan(bankRow, 0, y, bank.width);
        for (int x = 0; x < plugs.width; ++x) p[x] = uint8_t(std::max(0, int(p[x]) - int(b[x])));
        plugs.PutSpan(p, 0, y, plugs.width);
    }
    if (plugs.CountFailedAllocations() != failed) return false;
    plugs.Optimize();
    return true;
}

bool PrepareBank(int x, int y, const CImageTile8& bank, CImageTile8& boundary, CImageTile8& plugs,
                 int gap) {
    if (!boundary.CopyFrom(bank)) return false;
    boundary.Optimize();
    if (!Grow(boundary, gap)) return false;
    boundary.Optimize();
    if (!ShrinkMaskTiles(boundary, gap - 1)) return false;
    CImageTile8 enclosed;
    if (!enclosed.Resize(boundary.width, boundary.height)) return false;
    if (!FloodFill(boundary, enclosed, x, y, 255, 1, nullptr, nullptr)) return false;
    TPaintContext8 ctx;
    ctx.op = kOpUnion;
    ctx.opacity = 255;
    const uint64_t failed = boundary.CountFailedAllocations();
    boundary.Blt(ctx, 0, 0, enclosed, 0, 0, enclosed.width, enclosed.height);
    if (boundary.CountFailedAllocations() != failed) return false;
    boundary.Optimize();
    if (!ShrinkMaskTiles(boundary, 1)) return false;
    return MakeGapPlugs(bank, enclosed, plugs, 2);
}

bool FloodFillBank(const CImageTile8& bank, CImageTile8& region, const CImageTile8& plugs,
                   const CImageTile8& boundary, int x, int y, uint8_t value, const TRect* bounds,
                   TFloodResult* result) {
    const int width = bank.width, height = bank.height;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    TFloodResult local;
    TFloodResult& r = result ? *result : local;
    const int left = bounds ? std::max(0, bounds->x) : 0;
    const int right =
        bounds ? int(std::min<int64_t>(width, int64_t(bounds->x) + bounds->w)) : width;
    const int top = bounds ? bounds->y : 0;
    const int64_t bottom = bounds ? int64_t(bounds->y) + bounds->h : height;
    const int f = At(bank, x, y);
    const uint64_t failed = region.CountFailedAllocations();

    std::vector<TSeed> seeds, through;
    seeds.push_back({x, y});
    auto skip = [&](const TSeed& s) {
        return At(region, s.x, s.y) != 0 || s.y < top || s.y >= bottom;
    };
    for (size_t next = 0; next < seeds.size(); ++next) {
        const TSeed seed = seeds[next];
        if (skip(seed)) continue;
        const int row = seed.y;
        CRowReader bankRow(bank, row), bankAbove(bank, row - 1), bankBelow(bank, row + 1);
        CRowReader boundaryRow(boundary, row), boundaryAbove(boundary, row - 1),
            boundaryBelow(boundary, row + 1), plugsRow(plugs, row);
        CRowWriter regionRow(region, row);
        int rememberedAbove = 0, rememberedBelow = 0;
        // One pixel of a scan: false where the scan stops.
        auto visit = [&](int px, bool& armedAbove, bool& armedBelow) {
            if (bankRow(px) != f) return false;
            if (boundaryRow(px) == 0) {
                r.areaLeft = 1;
                return false;
            }
            if (plugsRow(px) != 0) {
                through.push_back({px, row});
                return false;
            }
            regionRow(px, value);
            ++r.count;
            const int above = boundaryAbove(px), below = boundaryBelow(px);
            if (above != rememberedAbove) {
                rememberedAbove = above;
                armedAbove = true;
            }
            if (below != rememberedBelow) {
                rememberedBelow = below;
                armedBelow = true;
            }
            if (row - 1 < 0) {
                r.edgeReached = 1;
            } else if (bankAbove(px) == f) {
                if (armedAbove) seeds.push_back({px, row - 1});
                armedAbove = false;
            } else {
                armedAbove = true;
            }
            if (row + 1 >= height) {
                r.edgeReached = 1;
            } else if (bankBelow(px) == f) {
                if (armedBelow) seeds.push_back({px, row + 1});
                armedBelow = false;
            } else {
                armedBelow = true;
            }
            return true;
        };
        // With both flags disarmed, a pixel of open ground inside the boundary, off the plugs,
        // whose neighbours above and below are open ground of unchanged boundary, is only marked:
        // such pixels are taken a tile's stretch at a time.
        const bool inner = row > 0 && row + 1 < height;
        auto skip = [&](int px, int step, int end, bool armedAbove, bool armedBelow) {
            if (!inner || armedAbove || armedBelow) return 0;
            int taken = 0;
            while (px != end) {
                const int tileEnd = step > 0 ? std::min(end, (px | (kN - 1)) + 1)
                                             : std::max(end, (px & ~(kN - 1)) - 1);
                int s0, s1, s2, s3, s4, s5, s6;
                const uint8_t* b0 = bankRow.Segment(px, s0);
                const uint8_t* b1 = bankAbove.Segment(px, s1);
                const uint8_t* b2 = bankBelow.Segment(px, s2);
                const uint8_t* w0 = boundaryRow.Segment(px, s3);
                const uint8_t* w1 = boundaryAbove.Segment(px, s4);
                const uint8_t* w2 = boundaryBelow.Segment(px, s5);
                const uint8_t* p0 = plugsRow.Segment(px, s6);
                int k = px;
                for (int o = 0; k != tileEnd; k += step, o += step) {
                    if (b0[o * s0] != f || b1[o * s1] != f || b2[o * s2] != f || w0[o * s3] == 0 ||
                        p0[o * s6] != 0 || w1[o * s4] != rememberedAbove ||
                        w2[o * s5] != rememberedBelow)
                        break;
                }
                const int n = step > 0 ? k - px : px - k;
                if (n > 0) regionRow.Fill(step > 0 ? px : k + 1, n, value);
                taken += n;
                r.count += n;
                if (k != tileEnd) break;
                px = k;
            }
            return taken;
        };
        int xl = 0, xr = 0;
        ScanBothWays(seed.x, left, right, width, r, visit, skip, xl, xr);
        if (region.CountFailedAllocations() != failed) return false;
        // The ends of the run also seed the rows beside them, past a change of boundary.
        auto seedBeside = [&](int end) {
            for (const int side : {row - 1, row + 1})
                if (side >= 0 && side < height && At(bank, end, side) == f)
                    seeds.push_back({end, side});
        };
        if (xl < seed.x) seedBeside(xl + 1);
        if (xr > seed.x) seedBeside(xr - 1);
    }

    // Phase two: on through the plugs the first phase met.
    seeds.swap(through);
    for (size_t next = 0; next < seeds.size(); ++next) {
        const TSeed seed = seeds[next];
        if (skip(seed)) continue;
        const int row = seed.y;
        CRowReader plugsRow(plugs, row), plugsAbove(plugs, row - 1), plugsBelow(plugs, row + 1);
        CRowWriter regionRow(region, row);
        auto visit = [&](int px, bool& armedAbove, bool& armedBelow) {
            if (plugsRow(px) != 255) return false;
            regionRow(px, value);
            ++r.count;
            for (const int side : {row - 1, row + 1}) {
                bool& armed = side < row ? armedAbove : armedBelow;
                if (side < 0 || side >= height) {
                    r.edgeReached = 1;
                } else if ((side < row ? plugsAbove : plugsBelow)(px) == 255) {
                    if (armed) seeds.push_back({px, side});
                    armed = false;
                } else {
                    armed = true;
                }
            }
            return true;
        };
        int xl = 0, xr = 0;
        ScanBothWays(seed.x, left, right, width, r, visit, xl, xr);
        if (region.CountFailedAllocations() != failed) return false;
    }
    return true;
}

bool FillBankRegion(int x, int y, const TRect* bounds, CImageTile8& bank, CImageTile8& region,
                    int gap) {
    if (gap < 1) return false;
    if (x < 0 || y < 0 || x >= bank.width || y >= bank.height) return false;
    CImageTile8 boundary, plugs;
    bool found = PrepareBank(x, y, bank, boundary, plugs, gap);
    if (found) found = FloodFillBank(bank, region, plugs, boundary, x, y, 255, bounds, nullptr);
    bank.ClearToDefault();
    return found;
}

}  // namespace neet
