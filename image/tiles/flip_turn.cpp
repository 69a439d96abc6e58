// Whole-image turns: the result is assembled cell by cell in a new grid that reads the image's
// tiles directly, then takes the image's place. Each result cell is cut into at most four pieces,
// one per source tile it reads from, and every piece is a strided copy. A source block whose
// readers are all done is reused for a later result cell, so a turn costs little more memory
// than the image, and the few new blocks are planned and made before anything is moved.
#include "image/tiles/flip_turn.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "image/spans/paint_init.h"
#include "image/tiles/masked_rows_internal.h"
#include "image/tiles/tile_grid_swap.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

constexpr int kSide = 128;

std::atomic<int> gFailAfterBlocks{-1};
std::atomic<int> gBlocksMade{0};

// Source position of result pixel (X, Y): sx = ax * X + bx * Y + cx, sy = ay * X + by * Y + cy.
struct TInverseMap {
    int ax, bx, cx;
    int ay, by, cy;
};

bool MapOf(int turn, int w, int h, TInverseMap& m) {
    switch (turn) {
        case kTurnClockwise:  // (x, y) -> (H - 1 - y, x): source (Y, H - 1 - X)
            m = {0, 1, 0, -1, 0, h - 1};
            return true;
        case kTurnCounterClockwise:  // (x, y) -> (y, W - 1 - x): source (W - 1 - Y, X)
            m = {0, -1, w - 1, 1, 0, 0};
            return true;
        case kTurnFlipHorizontal:
            m = {-1, 0, w - 1, 0, 1, 0};
            return true;
        case kTurnFlipVertical:
            m = {1, 0, 0, 0, -1, h - 1};
            return true;
        case kTurnHalf:
            m = {-1, 0, w - 1, 0, -1, h - 1};
            return true;
        default:
            return false;
    }
}

// Split points of [from, to) where the source coordinate a * v + c (a = +-1, or 0 when it does
// not depend on v) enters another tile; at most two pieces for a range inside one result cell.
int SplitRange(int from, int to, int a, int c, int cuts[3]) {
    cuts[0] = from;
    int n = 1;
    if (a != 0) {
        for (int v = from + 1; v < to; ++v) {
            // Tile of a * v + c differs from that of the previous value.
            if (((a * v + c) >> 7) != ((a * (v - 1) + c) >> 7)) {
                cuts[n++] = v;
                break;  // a cell spans 128 values, so it meets at most one boundary
            }
        }
    }
    cuts[n] = to;
    return n;
}

template <class T>
using Tiled = CImageTile<T, kSide>;

// Writes one piece [x0, x1) x [y0, y1) (cell-local) of a result block from one source tile:
// pixel (x, y) takes source element base + x * stepX + y * stepY. Returns whether any written
// value differs from fill.
template <class Pixel>
bool CopyPiece(Pixel* block, int x0, int x1, int y0, int y1, const Pixel* src, int base, int stepX,
               int stepY, Pixel fill) {
    Pixel differs = 0;
    for (int y = y0; y < y1; ++y) {
        Pixel* d = block + y * kSide;
        const Pixel* s = src + base + (y - y0) * stepY;
        if (stepX == 1) {
            std::memcpy(d + x0, s, sizeof(Pixel) * (x1 - x0));
            for (int x = x0; x < x1; ++x) differs |= d[x] ^ fill;
        } else {
            for (int x = x0; x < x1; ++x) {
                const Pixel v = *s;
                s += stepX;
                d[x] = v;
                differs |= v ^ fill;
            }
        }
    }
    return differs != 0;
}

// Quarter-turn pieces read source columns; moving 8 x 8 squares keeps both sides in cache lines.
template <class Pixel>
bool CopyPieceTransposed(Pixel* block, int x0, int x1, int y0, int y1, const Pixel* src, int base,
                         int stepX, int stepY, Pixel fill) {
    constexpr int kB = 8;
    Pixel differs = 0;
    for (int by = y0; by < y1; by += kB) {
        const int ey = std::min(by + kB, y1);
        for (int bx = x0; bx < x1; bx += kB) {
            const int ex = std::min(bx + kB, x1);
            for (int y = by; y < ey; ++y) {
                Pixel* d = block + y * kSide;
                const Pixel* s = src + base + (y - y0) * stepY + (bx - x0) * stepX;
                for (int x = bx; x < ex; ++x) {
                    const Pixel v = *s;
                    s += stepX;
                    d[x] = v;
                    differs |= v ^ fill;
                }
            }
        }
    }
    return differs != 0;
}

template <class Pixel>
void FillPiece(Pixel* block, int x0, int x1, int y0, int y1, Pixel value) {
    for (int y = y0; y < y1; ++y) std::fill(block + y * kSide + x0, block + y * kSide + x1, value);
}

// 1-bit blocks: 16 bytes a row, lowest bit leftmost.
constexpr int kBitRowBytes = kSide / 8;

inline int ReadBit(const uint8_t* tile, int lx, int ly) {
    return (tile[ly * kBitRowBytes + (lx >> 3)] >> (lx & 7)) & 1;
}
inline void WriteBit(uint8_t* tile, int x, int y, int bit) {
    uint8_t& b = tile[y * kBitRowBytes + (x >> 3)];
    b = uint8_t((b & ~(1u << (x & 7))) | (unsigned(bit) << (x & 7)));
}

// The counters of the result: a cell keeps its counter (or, on a new grid, starts where a resize
// would put it) and rises by one when the turn changes what it holds, or when it held anything
// a clear would have touched.
template <class T>
void SetResultCounters(const Tiled<T>& image, Tiled<T>& out, bool sameGrid,
                       const std::vector<uint8_t>& written,
                       const std::vector<uint8_t>& hadContent) {
    if (image.noCount) {
        for (int i = 0; i < out.tileCount; ++i)
            out.records[i].changeCounter = sameGrid ? image.records[i].changeCounter : 0;
        return;
    }
    const uint64_t maxCounter = image.MaxCounter();
    for (int i = 0; i < out.tileCount; ++i) {
        uint64_t c;
        bool touched = written[static_cast<size_t>(i)] != 0;
        if (sameGrid) {
            c = image.records[i].changeCounter;
            touched |= hadContent[static_cast<size_t>(i)] != 0;
        } else {
            c = maxCounter != 0 ? maxCounter + 1 : 0;
        }
        out.records[i].changeCounter = c + (touched ? 1 : 0);
    }
}

// Moves the finished result's grid into the image; the old grid leaves with `out`.
template <class T>
void Adopt(Tiled<T>& image, Tiled<T>& out) {
    const bool newColumns = image.columns != out.columns;
    SwapTileGrid(image, out);
    // Row buffers hold one tile row per column.
    if (newColumns || image.rowBufferCount == 0) {
        image.FreeRowBuffers();
        image.AllocRowBuffers(Tiled<T>::kRowBufferSlots);
    }
}

// The pieces of one result cell: up to four rectangles (cell-local), each read from one source
// cell; a piece from a source cell without a block stands for one value.
template <class T>
struct TCellPieces {
    struct TPiece {
        int x0, x1, y0, y1;
        int sourceIndex;
        const T* tile;
        typename Tiled<T>::Pixel value;
        int sx, sy;  // source position of the piece's first pixel
    };
    TPiece pieces[4];
    int count = 0;
    int width = 0, height = 0;  // of the cell's part inside the image
    bool needBlock = false;     // some piece holds a block or a value other than the cleared one
};

template <class T>
void PlanCell(const Tiled<T>& image, const TInverseMap& m, int ow, int oh, int col, int row,
              typename Tiled<T>::Pixel cleared, TCellPieces<T>& cell) {
    const int cx = col * kSide, cy = row * kSide;
    cell.width = std::min(kSide, ow - cx);
    cell.height = std::min(kSide, oh - cy);
    // The source coordinate along result x is sx when ax != 0, else sy; likewise along y.
    int xCuts[3], yCuts[3];
    const int nx =
        SplitRange(cx, cx + cell.width, m.ax != 0 ? m.ax : m.ay, m.ax != 0 ? m.cx : m.cy, xCuts);
    const int ny =
        SplitRange(cy, cy + cell.height, m.bx != 0 ? m.bx : m.by, m.bx != 0 ? m.cx : m.cy, yCuts);
    cell.count = 0;
    cell.needBlock = false;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            auto& p = cell.pieces[cell.count++];
            p.x0 = xCuts[i] - cx, p.x1 = xCuts[i + 1] - cx;
            p.y0 = yCuts[j] - cy, p.y1 = yCuts[j + 1] - cy;
            const int X = xCuts[i], Y = yCuts[j];
            p.sx = m.ax * X + m.bx * Y + m.cx;
            p.sy = m.ay * X + m.by * Y + m.cy;
            p.sourceIndex = (p.sx >> 7) + (p.sy >> 7) * image.columns;
            p.tile = image.tiles[p.sourceIndex];
            const auto fill = image.fills[p.sourceIndex];
            p.value = fill != 0 ? fill : cleared;
            if (p.tile || p.value != cleared) cell.needBlock = true;
        }
    }
}

// Writes every pixel of a result block: the pieces, and the cleared value beyond the image (a
// recycled block holds old pixels). True when some pixel differs from the cleared value.
template <class T>
bool WriteCell(T* block, const TCellPieces<T>& cell, const TInverseMap& m, bool quarter,
               typename Tiled<T>::Pixel cleared) {
    using Pixel = typename Tiled<T>::Pixel;
    bool differs = false;
    if constexpr (Tiled<T>::kBitsPerPixel == 1) {
        uint8_t* bits = block->pixels;
        if (cell.width < kSide || cell.height < kSide)
            std::memset(bits, cleared ? 0xFF : 0, static_cast<size_t>(kBitRowBytes) * kSide);
        for (int k = 0; k < cell.count; ++k) {
            const auto& p = cell.pieces[k];
            if (!p.tile) {
                for (int y = p.y0; y < p.y1; ++y)
                    for (int x = p.x0; x < p.x1; ++x) WriteBit(bits, x, y, p.value);
                differs |= p.value != cleared;
                continue;
            }
            const int lx = p.sx & (kSide - 1), ly = p.sy & (kSide - 1);
            int seen = 0;  // bits that differ from the cleared one
            for (int y = p.y0; y < p.y1; ++y) {
                const int dy = y - p.y0;
                for (int x = p.x0; x < p.x1; ++x) {
                    const int dx = x - p.x0;
                    const int v = ReadBit(p.tile->pixels, lx + m.ax * dx + m.bx * dy,
                                          ly + m.ay * dx + m.by * dy);
                    WriteBit(bits, x, y, v);
                    seen |= v ^ int(cleared);
                }
            }
            differs |= seen != 0;
        }
    } else {
        Pixel* pixels = reinterpret_cast<Pixel*>(block->pixels);
        if (cell.width < kSide) FillPiece(pixels, cell.width, kSide, 0, cell.height, cleared);
        if (cell.height < kSide) FillPiece(pixels, 0, kSide, cell.height, kSide, cleared);
        for (int k = 0; k < cell.count; ++k) {
            const auto& p = cell.pieces[k];
            if (!p.tile) {
                FillPiece(pixels, p.x0, p.x1, p.y0, p.y1, p.value);
                differs |= p.value != cleared;
                continue;
            }
            const Pixel* src = reinterpret_cast<const Pixel*>(p.tile->pixels);
            const int base = (p.sx & (kSide - 1)) + (p.sy & (kSide - 1)) * kSide;
            const int stepX = m.ax + m.ay * kSide, stepY = m.bx + m.by * kSide;
            if (quarter)
                differs |= CopyPieceTransposed(pixels, p.x0, p.x1, p.y0, p.y1, src, base, stepX,
                                               stepY, cleared);
            else
                differs |=
                    CopyPiece(pixels, p.x0, p.x1, p.y0, p.y1, src, base, stepX, stepY, cleared);
        }
    }
    return differs;
}

}  // namespace

void SimulateTurnAllocationFailure(int blocks) {
    gFailAfterBlocks.store(blocks < 0 ? -1 : blocks);
}

int CountTurnBlocksMade() {
    return gBlocksMade.load();
}

template <class T>
bool TurnTiled(Tiled<T>& image, int turn, TProgressFunc progress) {
    using Pixel = typename Tiled<T>::Pixel;
    const int w = image.width, h = image.height;
    TInverseMap m;
    if (!MapOf(turn, w, h, m)) return false;
    if (!image.tiles) return true;  // never sized: nothing to turn
    const bool quarter = turn == kTurnClockwise || turn == kTurnCounterClockwise;
    const int ow = quarter ? h : w, oh = quarter ? w : h;
    const bool sameGrid = ow == w && oh == h;
    const int failAfter = gFailAfterBlocks.load();

    // The new grid, empty.
    Tiled<T> out;
    out.noCount = true;
    if (!out.Resize(ow, oh)) return false;
    out.FreeRowBuffers();  // the result takes the image's own buffers
    const Pixel cleared = sameGrid ? image.defaultFill : Pixel(0);
    out.defaultFill = image.defaultFill;
    std::fill_n(out.fills, out.tileCount, cleared);

    // Plan: a source block whose last reader is done serves a later result cell, so only the
    // blocks needed before enough are freed are made new, and they are all made before the
    // image is touched. Cells whose block comes out all cleared give it back early, which only
    // leaves spare blocks.
    std::vector<uint8_t> readers(static_cast<size_t>(image.tileCount), 0);
    std::vector<uint8_t> hadContent(static_cast<size_t>(image.tileCount), 0);
    for (int i = 0; i < image.tileCount; ++i)
        hadContent[static_cast<size_t>(i)] =
            image.tiles[i] != nullptr || image.fills[i] != image.defaultFill;
    TCellPieces<T> cell;
    for (int row = 0; row < out.rows; ++row)
        for (int col = 0; col < out.columns; ++col) {
            PlanCell(image, m, ow, oh, col, row, cleared, cell);
            for (int k = 0; k < cell.count; ++k)
                ++readers[static_cast<size_t>(cell.pieces[k].sourceIndex)];
        }
    std::vector<uint8_t> left = readers;
    size_t freed = 0, needed = 0;
    for (int row = 0; row < out.rows; ++row)
        for (int col = 0; col < out.columns; ++col) {
            PlanCell(image, m, ow, oh, col, row, cleared, cell);
            if (cell.needBlock) {
                if (freed > 0)
                    --freed;
                else
                    ++needed;
            }
            for (int k = 0; k < cell.count; ++k) {
                const int si = cell.pieces[k].sourceIndex;
                if (--left[static_cast<size_t>(si)] == 0 && image.tiles[si]) ++freed;
            }
        }
    std::vector<T*> spare;
    spare.reserve(needed + static_cast<size_t>(image.CountAllocatedTiles()));
    for (size_t i = 0; i < needed; ++i) {
        T* block = (failAfter >= 0 && static_cast<int>(i) >= failAfter) ? nullptr
                                                                        : NewTileBlock<T, kSide>();
        if (!block) {
            for (T* t : spare) delete t;
            return false;
        }
        spare.push_back(block);
    }
    gBlocksMade.store(static_cast<int>(needed));

    // Build. Nothing below can fail.
    std::vector<uint8_t> written(static_cast<size_t>(out.tileCount), 0);
    for (int row = 0; row < out.rows; ++row) {
        for (int col = 0; col < out.columns; ++col) {
            PlanCell(image, m, ow, oh, col, row, cleared, cell);
            if (cell.needBlock) {
                // The plan leaves a block for every such cell; the guard only keeps a planning
                // slip from reading past the list.
                T* block = spare.empty() ? NewTileBlock<T, kSide>() : spare.back();
                if (!spare.empty()) spare.pop_back();
                if (!block) continue;
                const int index = col + row * out.columns;
                if (WriteCell(block, cell, m, quarter, cleared)) {
                    out.tiles[index] = block;
                    written[static_cast<size_t>(index)] = 1;
                } else {
                    spare.push_back(block);  // all cleared: no block
                }
            }
            for (int k = 0; k < cell.count; ++k) {
                const int si = cell.pieces[k].sourceIndex;
                if (--readers[static_cast<size_t>(si)] == 0 && image.tiles[si]) {
                    spare.push_back(image.tiles[si]);
                    image.tiles[si] = nullptr;
                }
            }
        }
        ReportProgress(progress, row + 1, out.rows);
    }
    for (T* t : spare) delete t;

    SetResultCounters(image, out, sameGrid, written, hadContent);
    Adopt(image, out);
    return true;
}

template bool TurnTiled(Tiled<CImage1>&, int, TProgressFunc);
template bool TurnTiled(Tiled<CImage8>&, int, TProgressFunc);
template bool TurnTiled(Tiled<CImage16>&, int, TProgressFunc);
template bool TurnTiled(Tiled<CImage32>&, int, TProgressFunc);
template bool TurnTiled(Tiled<CImage64>&, int, TProgressFunc);

// --- Pastes of plain images --------------------------------------------------------------------

bool PasteImage1(Tiled<CImage1>& tiled, int x, int y, const CImage1& image) {
    if (!image.HasPixels()) return false;
    TPaintContext1 ctx;
    InitPaintContext8From1(ctx, kOpReplace);
    ctx.slot = -1;
    ctx.colour = 1;
    return masked_rows::PlainToTiled(ctx, tiled, x, y, image, 0, 0, image.width, image.height);
}

bool PasteImage8(Tiled<CImage8>& tiled, int x, int y, const CImage8& image) {
    if (!image.HasPixels()) return false;
    TPaintContext8 ctx;
    InitPaintContext8(ctx, kOpReplace);
    ctx.slot = -1;
    ctx.colour = 255;
    return masked_rows::PlainToTiled(ctx, tiled, x, y, image, 0, 0, image.width, image.height);
}

}  // namespace neet
