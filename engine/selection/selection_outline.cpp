// The marching-ants outline of a selection: the edge lists, their tracing from a mask or one of
// its reductions, the level a zoom uses and the dashed drawing into the view.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/numeric/math_util.h"
#include "engine/selection/selection.h"
#include "image/plain/pixel_access.h"

namespace neet {

namespace {

// The tile side, equal to the 128 in CImageTile<CImage8, 128>; Trace uses it both to turn pixels
// into tile numbers and as the row stride inside a tile.
constexpr int kN = 128;
constexpr double kTwoPi = 2.0 * kPi;

// Subtracting 1 raises the top bit of a zero byte (0x00 gives 0xff), and ~v drops bytes that had
// that bit already, such as 0x80. A borrow can mark a wrong byte, but only above a real zero, so
// the yes or no answer is exact.
bool HasZeroByte(uint64_t v) {
    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
}

// Reads go through memcpy, so the pixels need no 8-byte alignment. 128 * 128 is a multiple of 8,
// so the last read ends exactly at the tile's end.
bool TileAllZero(const CImage8& tile) {
    const uint8_t* p = tile.pixels;
    for (int i = 0; i < kN * kN; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v) return false;
    }
    return true;
}

}  // namespace

// --- Edge list -------------------------------------------------------------------------------

CMangaOutlineEdgeArray::~CMangaOutlineEdgeArray() {
    Release();
}

// The block comes from realloc in Grow, so it goes back through free. Resetting the three fields
// together lets the list be filled again or released twice.
void CMangaOutlineEdgeArray::Release() {
    std::free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}

// Doubles from a floor of 256 entries (256, 512, 1024), or jumps straight to need if that is
// larger. kMax is half of what a size_t can address, so doubling a capacity that need has outgrown
// cannot overflow the byte count. When realloc fails the old block is still owned and data, count
// and capacity are unchanged.
bool CMangaOutlineEdgeArray::Grow(size_t need) {
    constexpr size_t kMax = SIZE_MAX / sizeof(CMangaOutlineEdge) / 2;
    if (need > kMax) return false;
    size_t next = std::max<size_t>(capacity * 2, 256);
    next = std::max(next, need);
    void* p = std::realloc(data, next * sizeof(CMangaOutlineEdge));
    if (!p) return false;
    data = static_cast<CMangaOutlineEdge*>(p);
    capacity = next;
    return true;
}

bool CMangaOutlineEdgeArray::Assign(const CMangaOutlineEdgeArray& other) {
    if (&other == this) return true;
    // Zeroed before growing, so a failed Assign leaves an empty list rather than the old outline.
    // This is also why assigning a list to itself has to return earlier.
    count = 0;
    if (other.count > capacity && !Grow(other.count)) return false;
    if (other.count) std::memcpy(data, other.data, other.count * sizeof(CMangaOutlineEdge));
    count = other.count;
    return true;
}

// --- Tracing ---------------------------------------------------------------------------------

bool CMangaOutlineLevel::Trace(const CImageTile<CImage8, 128>& image) {
    // An edge (x, y, 1) lies between pixels (x - 1, y) and (x, y), an edge (x, y, 0) between (x, y
    // - 1) and (x, y). So each pixel is compared only with its left and upper neighbours: a lone
    // set pixel at (5, 5) gives (5, 5, 1), (5, 5, 0), (6, 5, 1) and (5, 6, 0). An image without
    // tiles or area counts as success with no edges.
    edges.clear();
    width = image.width;
    height = image.height;
    const int W = image.width, H = image.height;
    if (!image.tiles || !image.fills || W <= 0 || H <= 0) return true;
    const TRect bounds = image.GetTileBounds();
    if (bounds.IsEmpty()) return true;

    bool ok = true;
    // The first failed Push latches ok to false and turns later calls into no-ops, so the inner
    // loops need not test for failure themselves.
    const auto push = [&](int x, int y, uint8_t vertical) {
        if (ok && !edges.Push(x, y, vertical)) ok = false;
    };
    const auto set = [&](int x, int y) { return image.GetPixel(x, y) != 0; };

    // Whether an allocated tile holds only zeros, worked out once per tile: every tile is asked
    // about as itself, as a left and as an upper neighbour.
    std::unique_ptr<int8_t[]> zeroCache(new (std::nothrow) int8_t[image.tileCount]);
    // -1 stands for not yet scanned, 0 for some pixel set, 1 for all zero. Without memory for the
    // cache zeroTile scans the tile on each question, which is slower but gives the same answer.
    if (zeroCache) std::fill_n(zeroCache.get(), image.tileCount, int8_t(-1));
    const auto hasContent = [&](int c, int r) {
        if (!image.InGrid(c, r)) return false;
        const int i = c + r * image.columns;
        return image.tiles[i] != nullptr || image.fills[i] != image.defaultFill;
    };
    const auto zeroTile = [&](int c, int r) {
        if (!image.InGrid(c, r)) return image.defaultFill == 0;
        const int i = c + r * image.columns;
        const CImage8* t = image.tiles[i];
        if (!t) return image.fills[i] == 0;
        if (!zeroCache) return TileAllZero(*t);
        if (zeroCache[i] < 0) zeroCache[i] = TileAllZero(*t) ? 1 : 0;
        return zeroCache[i] == 1;
    };

    // Whether no pixel of tile (c, r) is held, and then whether its pixels count as set; tiles
    // off the grid hold unset pixels.
    const auto uniformSet = [&](int c, int r, bool& isSet) {
        if (!image.InGrid(c, r)) {
            isSet = false;
            return true;
        }
        const int i = c + r * image.columns;
        isSet = image.fills[i] != 0;
        return image.tiles[i] == nullptr;
    };
    // Column 0 of a tile, with its left neighbours in the next tile over. At j = 0 the upper
    // neighbour also lies in another tile, so pixels are read through the image and not through
    // one tile's buffer.
    const auto leftColumn = [&](int ox, int oy) {
        for (int j = 0; j < kN && oy + j < H; ++j) {
            const int py = oy + j;
            const bool q = set(ox, py);
            if (set(ox - 1, py) != q) push(ox, py, 1);
            if (set(ox, py - 1) != q) push(ox, py, 0);
        }
    };

    // One tile more than the bounds each way down and right: the right and bottom sides of the
    // content are found from the next tile's left column and top row.
    const int tx0 = bounds.x / kN, tx1 = tx0 + bounds.w / kN + 1;
    // With bounds.y = 128 and bounds.h = 256, ty runs from 1 to 4: rows 1 and 2 hold the content
    // and row 3 yields the bottom edges of row 2.
    const int ty0 = bounds.y / kN, ty1 = ty0 + bounds.h / kN + 1;
    for (int ty = ty0; ty <= ty1 && ok; ++ty) {
        for (int tx = tx0; tx <= tx1 && ok; ++tx) {
            // The tile, its left and its upper neighbour are the only ones whose pixels are read
            // below; the diagonal one is not needed. If all three are plain default fill they hold
            // one value, so no edge lies between them.
            if (!hasContent(tx, ty) && !hasContent(tx - 1, ty) && !hasContent(tx, ty - 1)) continue;
            // Catches allocated tiles whose pixels are all zero, which the test above lets
            // through.
            if (zeroTile(tx, ty) && zeroTile(tx - 1, ty) && zeroTile(tx, ty - 1)) continue;
            const int ox = tx * kN, oy = ty * kN;
            if (ox >= W || oy >= H) continue;  // past the image every pixel counts as unset

            // Interior: within the tile's own rows, eight columns at a time where the pixel, its
            // left and its upper neighbours are all unset or all set.
            const CImage8* tile =
                image.InGrid(tx, ty) ? image.tiles[tx + ty * image.columns] : nullptr;
            // A tile without pixels has one value throughout and so no interior edges. Row 0 and
            // column 0 are left out here because their neighbours belong to other tiles.
            if (tile) {
                // Cuts the tile at the image's border: with W = 200 and ox = 128, iMax is 71,
                // which is column 199.
                const int iMax = std::min(kN - 1, W - 1 - ox);
                const int jMax = std::min(kN - 1, H - 1 - oy);
                const uint8_t* pixels = tile->pixels;
                for (int j = 1; j <= jMax && ok; ++j) {
                    const uint8_t* cur = pixels + j * kN;
                    const uint8_t* prev = cur - kN;
                    for (int i = 1; i <= iMax;) {
                        // The widest read ends at cur[i + 7], so this keeps all three inside the
                        // row. With iMax = 127 and nothing but uniform groups, i goes 1, 9, ...
                        // 113, 121, and columns 121 to 127 are tested singly.
                        if (i + 7 <= iMax) {
                            uint64_t a, b, p;
                            std::memcpy(&a, cur + i - 1, 8);
                            std::memcpy(&b, cur + i, 8);
                            std::memcpy(&p, prev + i, 8);
                            // Set means nonzero, so 1 next to 255 is no edge; that is why the
                            // groups are tested for zero bytes and not for equality. A mixed group
                            // advances by one pixel only, and the next group is tried from there.
                            if ((a | b | p) == 0 ||
                                (!HasZeroByte(a) && !HasZeroByte(b) && !HasZeroByte(p))) {
                                i += 8;
                                continue;
                            }
                        }
                        const bool q = cur[i] != 0;
                        if ((cur[i - 1] != 0) != q) push(ox + i, oy + j, 1);
                        if ((prev[i] != 0) != q) push(ox + i, oy + j, 0);
                        ++i;
                    }
                }
            }
            // Left column, then top row, read across tile borders. Between tiles without pixels
            // the edges follow from the fills alone.
            bool q = false, l = false, u = false;
            if (uniformSet(tx, ty, q) && uniformSet(tx - 1, ty, l)) {
                // Only the tile's first row can have an upper edge in this column, since further
                // down the pixel above belongs to the same uniform tile. One read therefore serves
                // the whole column.
                const bool u0 = set(ox, oy - 1);
                if (l != q) {
                    for (int j = 0; j < kN && oy + j < H; ++j) {
                        push(ox, oy + j, 1);
                        if (j == 0 && u0 != q) push(ox, oy, 0);
                    }
                } else if (u0 != q) {
                    push(ox, oy, 0);
                }
                // With a uniform tile above as well, the top row is either all edges or none, and
                // the pixel loop below is skipped. If the tile above holds pixels, control falls
                // through to that loop.
                if (uniformSet(tx, ty - 1, u)) {
                    if (u != q)
                        for (int i = 1; i < kN && ox + i < W; ++i) push(ox + i, oy, 0);
                    continue;
                }
            } else {
                leftColumn(ox, oy);
            }
            // Starts at 1 because both ways of handling the left column have already dealt with
            // the corner pixel.
            for (int i = 1; i < kN && ox + i < W; ++i) {
                const int px = ox + i;
                const bool qq = set(px, oy);
                if (set(px - 1, oy) != qq) push(px, oy, 1);
                if (set(px, oy - 1) != qq) push(px, oy, 0);
            }
        }
    }
    // The image's own borders; the right and bottom ones come only from here.
    for (int x = 0; x < W && ok; ++x) {
        if (set(x, 0)) push(x, 0, 0);
        if (set(x, H - 1)) push(x, H, 0);
    }
    for (int y = 0; y < H && ok; ++y) {
        if (set(0, y)) push(0, y, 1);
        if (set(W - 1, y)) push(W, y, 1);
    }
    if (!ok) edges.Release();  // half an outline would show a wrong shape
    return ok;
}

// --- Drawing ---------------------------------------------------------------------------------

namespace {

// Fixed serves an unrotated view at scale 1 or less, Scaled an unrotated one above 1, and Rotated
// any angle other than 0.
enum TOffsetMode { kOffsetFixed, kOffsetScaled, kOffsetRotated };

// What stays constant over one Draw call. Positions are 64-bit so that origins and scaled offsets
// can be added without overflowing int.
struct TDrawSetup {
    CImage32* image = nullptr;
    int64_t imageW = 0, imageH = 0;
    double scale = 1.0, c = 1.0, s = 0.0;
    int64_t fixed = 65536;   // the scale in 16.16
    int n = 1;               // pixels per edge when zoomed in
    int64_t ax = 0, ay = 0;  // drawing origin plus the level's origin
    int64_t clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    int width = 0, height = 0;
    bool quarter = false;
    int64_t phase = 0;
    uint32_t colourA = 0, colourB = 0;
};

// Dashes run along y for vertical edges and along x for horizontal ones, the other way round on
// a quarter-turned view.
inline void PlotDash(const TDrawSetup& d, int64_t px, int64_t py, bool alongY) {
    // Needed even after the clip test in DrawEdges, which looks only at an edge's start: a run or
    // the shift on the last row or column can leave the image.
    if (px < 0 || py < 0 || px >= d.imageW || py >= d.imageH) return;
    // Colours change every 4 pixels: at phase 0, coordinates 0 to 3 take colourA and 4 to 7
    // colourB. Raising phase by 1 moves the pattern one pixel toward lower coordinates, and it
    // repeats after 8.
    const int64_t coord = alongY ? py : px;
    SetPixel(*d.image, static_cast<int>(px), static_cast<int>(py),
             ((coord + d.phase) >> 2) & 1 ? d.colourB : d.colourA);
}

inline int64_t Trunc(double v) {
    return static_cast<int64_t>(v);
}

// Each edge's start is scaled, rotated, mirrored and only then moved to the drawing origin. Mode,
// flip and runs are template arguments, so those choices cost no test per edge.
template <int kMode, bool kFlip, bool kRuns>
void DrawEdges(const TDrawSetup& d, const CMangaOutlineEdge* e, const CMangaOutlineEdge* end) {
    const bool verticalAlongY = !d.quarter;
    for (; e != end; ++e) {
        int64_t sx, sy;
        if constexpr (kMode == kOffsetFixed) {
            // For example x = 100 at scale 0.75 gives 100 * 49152 >> 16 = 75.
            sx = (int64_t(e->x) * d.fixed) >> 16;
            sy = (int64_t(e->y) * d.fixed) >> 16;
        } else if constexpr (kMode == kOffsetScaled) {
            sx = Trunc(e->x * d.scale);
            sy = Trunc(e->y * d.scale);
        } else {
            const double X = e->x * d.scale, Y = e->y * d.scale;
            sx = Trunc(d.c * X - d.s * Y);
            sy = Trunc(d.c * Y + d.s * X);
        }
        // Mirrors about the vertical line through the drawing origin, after the rotation, so the
        // runs below have to be mirrored in the same way.
        if constexpr (kFlip) sx = -sx;
        const int64_t A = d.ax + sx, B = d.ay + sy;
        // The clip is half-open and tests the start alone; an edge starting outside is dropped
        // whole.
        if (A < d.clipX0 || B < d.clipY0 || A >= d.clipX1 || B >= d.clipY1) continue;
        if (e->vertical) {
            // The right border is drawn on the last column.
            const int dd = e->x == d.width ? -1 : 0;
            // Below scale 1 neighbouring edges land at most one pixel apart, so a single pixel for
            // each edge leaves no gap.
            if constexpr (!kRuns) {
                PlotDash(d, A + dd, B, verticalAlongY);
            } else if constexpr (kMode != kOffsetRotated) {
                // At scale 1.5 n is 2 and the edges at y = 0, 1, 2 start at 0, 1, 3, so the runs
                // overlap but leave no gap. The overlap is harmless because a dash's colour
                // depends on the pixel's coordinate, not on the edge.
                for (int j = 0; j < d.n; ++j) PlotDash(d, A + dd, B + j, verticalAlongY);
            } else {
                for (int j = 0; j < d.n; ++j) {
                    // The step (dd, j) along the edge is turned by the same matrix as the edge's
                    // start, which keeps the run in line with the next edge.
                    int64_t tx = Trunc(d.c * dd - d.s * j);
                    if constexpr (kFlip) tx = -tx;
                    PlotDash(d, A + tx, B + Trunc(d.s * dd + d.c * j), verticalAlongY);
                }
            }
        } else {
            const int dd = e->y == d.height ? -1 : 0;
            if constexpr (!kRuns) {
                PlotDash(d, A, B + dd, !verticalAlongY);
            } else if constexpr (kMode != kOffsetRotated) {
                for (int j = 0; j < d.n; ++j)
                    PlotDash(d, kFlip ? A - j : A + j, B + dd, !verticalAlongY);
            } else {
                for (int j = 0; j < d.n; ++j) {
                    int64_t tx = Trunc(d.c * j - d.s * dd);
                    if constexpr (kFlip) tx = -tx;
                    PlotDash(d, A + tx, B + Trunc(d.s * j + d.c * dd), !verticalAlongY);
                }
            }
        }
    }
}

// Together with DrawEdgesMode this turns the run-time flags into template arguments, one flag at
// each step.
template <int kMode, bool kFlip>
void DrawEdgesRuns(const TDrawSetup& d, bool runs, const CMangaOutlineEdge* b,
                   const CMangaOutlineEdge* e) {
    if (runs) {
        DrawEdges<kMode, kFlip, true>(d, b, e);
    } else {
        DrawEdges<kMode, kFlip, false>(d, b, e);
    }
}

template <int kMode>
void DrawEdgesMode(const TDrawSetup& d, bool flip, bool runs, const CMangaOutlineEdge* b,
                   const CMangaOutlineEdge* e) {
    if (flip) {
        DrawEdgesRuns<kMode, true>(d, runs, b, e);
    } else {
        DrawEdgesRuns<kMode, false>(d, runs, b, e);
    }
}

}  // namespace

void CMangaOutlineLevel::Draw(CImage32& image, int phase, uint32_t colourA, uint32_t colourB,
                              int drawX, int drawY) {
    if (edges.empty() || image.width <= 0 || image.height <= 0) return;
    // Fields set by hand are held to what Prepare would give.
    if (!std::isfinite(scale) || !(scale > 0.0) || scale > kMaxOutlineZoom) return;
    if (!std::isfinite(angle)) return;

    double a = angle;
    // One added or subtracted turn covers angles just outside the range; fmod below handles the
    // rest. A tiny negative angle plus a turn can round to exactly kTwoPi, and the second test
    // brings that back to 0.
    if (a < 0.0) {
        a += kTwoPi;
    } else if (a >= kTwoPi) {
        a -= kTwoPi;
    }
    if (a < 0.0 || a >= kTwoPi) {
        a = std::fmod(a, kTwoPi);
        if (a < 0.0) a += kTwoPi;
        if (a >= kTwoPi) a = 0.0;
    }
    angle = a;
    const int deg = static_cast<int>(RadToDeg(a)) % 360;

    TDrawSetup d;
    d.image = &image;
    d.imageW = image.width;
    d.imageH = image.height;
    d.scale = scale;
    d.c = std::cos(a);
    d.s = std::sin(a);
    d.fixed = static_cast<int64_t>(scale * 65536.0);
    d.n = std::max(1, static_cast<int>(std::ceil(scale)));
    // Widened before adding, since the sum of two ints could overflow.
    d.ax = int64_t(drawX) + originX;
    d.ay = int64_t(drawY) + originY;
    d.clipX0 = clip.x;
    d.clipY0 = clip.y;
    d.clipX1 = int64_t(clip.x) + clip.w;
    d.clipY1 = int64_t(clip.y) + clip.h;
    d.width = width;
    d.height = height;
    // Near a quarter turn a vertical edge runs along x on the screen. Dashes counted along y would
    // then hardly change along it, and the line would look solid.
    d.quarter = (deg >= 45 && deg <= 135) || (deg >= 225 && deg <= 315);
    d.phase = phase;
    d.colourA = colourA;
    d.colourB = colourB;

    const bool runs = scale >= 1.0;
    const CMangaOutlineEdge* b = edges.begin();
    const CMangaOutlineEdge* e = edges.end();
    // An exact comparison is enough, because a full turn has been reduced to exactly 0 above.
    if (a != 0.0) {
        DrawEdgesMode<kOffsetRotated>(d, flip, runs, b, e);
    } else if (scale <= 1.0) {
        DrawEdgesMode<kOffsetFixed>(d, flip, runs, b, e);
    } else {
        DrawEdgesMode<kOffsetScaled>(d, flip, runs, b, e);
    }
}

// --- The cache -------------------------------------------------------------------------------

int ChooseOutlineLevel(double zoom, double* residual) {
    if (!std::isfinite(zoom) || !(zoom > 0.0) || zoom > kMaxOutlineZoom) return -1;
    if (zoom > 0.5) {
        if (residual) *residual = zoom;
        return 0;
    }
    double limit = 0.25, factor = 2.0;
    for (int k = 1; k < kOutlineLevelCount; ++k, limit *= 0.5, factor *= 2.0) {
        if (zoom > limit) {
            if (residual) *residual = zoom * factor;
            return k;
        }
    }
    return -1;
}

// Makes the next Prepare trace again for whichever level it picks. Until a level is picked and
// traced, Draw does nothing.
int CMangaSelectionOutline::Invalidate() {
    std::fill_n(traced, kOutlineLevelCount, false);
    currentLevel = -1;
    return 0;
}

// The traced flags stay as they are; it is Invalidate that makes Prepare trace a level again.
void CMangaSelectionOutline::ClearEdges() {
    for (CMangaOutlineLevel& l : level) l.edges.clear();
    currentLevel = -1;
}

// True means the level for this zoom still has to be traced. False covers both a level already
// traced and a zoom that no level serves, which currentLevel = -1 tells apart.
bool CMangaSelectionOutline::PickLevel(double z) {
    currentLevel = ChooseOutlineLevel(z, nullptr);
    return currentLevel >= 0 && !traced[currentLevel];
}

// The view fields are renewed on each call but the edges are traced once per level, so scrolling,
// turning or zooming within one level's range costs no new trace.
bool CMangaSelectionOutline::Prepare(int originX, int originY, double angle, double z, bool flip) {
    zoom = z;
    double residual = 1.0;
    currentLevel = std::isfinite(angle) ? ChooseOutlineLevel(z, &residual) : -1;
    if (currentLevel < 0) return false;
    CMangaOutlineLevel& l = level[currentLevel];
    l.originX = originX;
    l.originY = originY;
    l.angle = angle;
    l.flip = flip;
    l.scale = residual;
    if (!traced[currentLevel]) {
        const CImageTile<CImage8, 128>* image =
            levels ? (currentLevel == 0 ? levels->base : levels->GetLevel(currentLevel)) : nullptr;
        if (image) l.Trace(*image);
        // Set whatever Trace returns. A trace that ran out of memory has released its edges, so
        // nothing is drawn for that level until Invalidate lets Prepare try again.
        traced[currentLevel] = true;
    }
    return true;
}

// Given to all levels, so the clip still holds when a later Prepare switches to another one.
void CMangaSelectionOutline::SetClip(int x, int y, int w, int h) {
    for (CMangaOutlineLevel& l : level) l.clip = TRect(x, y, w, h);
}

void CMangaSelectionOutline::Draw(CImage32& image, int phase, uint32_t colourA, uint32_t colourB,
                                  int originX, int originY) {
    if (currentLevel < 0 || currentLevel >= kOutlineLevelCount || !traced[currentLevel]) return;
    level[currentLevel].Draw(image, phase, colourA, colourB, originX, originY);
}

}  // namespace neet
