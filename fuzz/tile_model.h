// The operation-sequence harness of the tiled images, one per depth: the input decodes as a
// series of small operations (pixel writes, rectangle fills through paint contexts, blits
// between two images, copies of tile cells, span reads and writes, resizes, clears and
// optimisation) applied both to two tiled images and to two plain images that stand for them.
// After every few operations each pixel of a tiled image must equal its plain twin.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "image/pixel/blend.h"
#include "image/plain/blit.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/spans/paint.h"
#include "image/tiles/tile_image.h"

namespace fuzz_tiles {

using namespace neet;

// Plays one fuzz input as a run of operations on two image pairs, each pair holding a tiled image
// and the plain image that predicts its pixels. RunTileOps builds a harness over the input, Run
// sizes both pairs, and Step then picks one pair as target, with the other as source where an
// operation needs two. A step must make the same change on both sides of the pair, or the next
// Compare fails. The plain side draws through the same kinds of paint context and pixel kernels,
// so the checks bear mainly on tile lookup, clipping, fill values and allocation.
template <class Tile>
struct TPair {
    using Plain = typename Tile::TileImage;
    Tile tile;
    Plain plain;  // at least 1 x 1; only w x h of it stands for the tiled image
    // The size the tiled image has to report. Either side may be 0, and then the plain image still
    // has a placeholder pixel there, so emptiness is judged from w and h and not from the plain
    // image's own size.
    int w = 0;
    int h = 0;
};

// Pixel words of each depth in and out of the paint contexts.
inline void SetColour(TPaintContext1& c, uint8_t v) {
    c.colour = v;
}
inline void SetColour(TPaintContext8& c, uint8_t v) {
    c.colour = v;
}
inline void SetColour(TPaintContext16& c, uint16_t v) {
    c.colour = v;
}
// The 32- and 64-bit contexts hold a structured pixel, so the raw word goes through FromWord. The
// smaller depths store the word as it is, and the overloads let the harness template use one call
// for all of them.
inline void SetColour(TPaintContext32& c, uint32_t v) {
    c.colour = TPixel32::FromWord(v);
}
inline void SetColour(TPaintContext64& c, uint64_t v) {
    c.colour = TPixel64::FromWord(v);
}
inline void SetKey(TPaintContext1& c, uint8_t v) {
    c.key = v;
}
inline void SetKey(TPaintContext8& c, uint8_t v) {
    c.key = v;
}
inline void SetKey(TPaintContext16& c, uint16_t v) {
    c.key = v;
}
inline void SetKey(TPaintContext32& c, uint32_t v) {
    c.key = TPixel32::FromWord(v);
}
inline void SetKey(TPaintContext64& c, uint64_t v) {
    c.key = TPixel64::FromWord(v);
}

// Owns both pairs and all the comparison code for one depth. Branches on kBits are settled at
// compile time, so an operation that a depth does not offer is never instantiated for it.
template <class Tile>
class THarness {
public:
    using Pixel = typename Tile::Pixel;
    using Context = typename Tile::Context;
    using Plain = typename Tile::TileImage;
    static constexpr int kBits = Tile::kBitsPerPixel;
    static constexpr int N = Tile::kTileSize;

    // Tracing depends on whether the variable is set at all, not on its text: a value of 0 turns
    // it on too.
    explicit THarness(TFuzzInput& in) : m_in(in), m_trace(std::getenv("BRELVANE_FUZZ_TRACE")) {}

    void Run() {
        // Both images need a size before the first step, since a step may read from the one it
        // does not change.
        for (TPair<Tile>& p : m_pairs) Resize(p, Size(), Size());
        int steps = 0;
        while (!m_in.Empty() && steps < 64) {
            Step();
            // Comparing every pixel costs far more than a small step, so it is done after every
            // 16th one. With tracing on it follows each step, which pins a mismatch to the
            // operation that caused it. The Compare after the loop covers the steps left over, for
            // example steps 17 to 20 of a run of 20.
            if (++steps % 16 == 0 || m_trace) Compare();
        }
        Compare();
    }

private:
    // --- Inputs ------------------------------------------------------------------------------

    // Sizes around tile edges (0, 1, N - 1, N, N + 1, 2N ...) and a few small ones.
    int Size() {
        // Kind 0 gives small images of 0 to 20 pixels a side. The other three kinds give N - 2 to
        // N + 2 or 2N - 2 to 2N + 2, so the last tile is often exactly full, nearly full or only
        // just begun.
        const int kind = m_in.Byte() % 4;
        if (kind == 0) return m_in.Range(0, 20);
        return std::max(0, m_in.Range(1, 2) * N + m_in.Range(-2, 2));
    }
    // Coordinates around the image, including far outside.
    int Coord(int extent) {
        // Kind 0 lands within 2 of INT_MIN or INT_MAX, where adding a width would overflow an int,
        // and kind 1 lands moderately far out. The other six kinds stay within 3 pixels of the
        // image, so most operations still touch something.
        switch (m_in.Byte() % 8) {
            case 0:
                return m_in.Bool() ? INT_MIN + m_in.Range(0, 2) : INT_MAX - m_in.Range(0, 2);
            case 1:
                return m_in.Range(-300, 600);
            default:
                return m_in.Range(-3, extent + 3);
        }
    }
    Pixel Value() {
        if constexpr (kBits == 1) {
            return m_in.Byte() & 1;
        } else {
            // Mostly a few distinct values so that fills and written pixels often coincide.
            if (m_in.Byte() & 3) {
                static const uint64_t kCommon[] = {
                    0, ~uint64_t(0), 0x80FF0000u, 0x8000FFFF00000000ull, 0x01010101u, 0x7F};
                // The cast keeps only the low bits of the constant: 0x01010101 becomes 0x0101 at
                // 16 bits and 0x01 at 8 bits, while 0x80FF0000 becomes 0 at both. Several entries
                // can therefore be the same value at a small depth.
                return Pixel(kCommon[m_in.Range(0, 5)]);
            }
            return Pixel(m_in.U64());
        }
    }
    int Opacity() {
        constexpr int full = Tile::kFullOpacity;
        return m_in.Bool() ? full : m_in.Range(0, full);
    }
    Context RandomContext() {
        Context c;
        const int pick = m_in.Byte();
        // Bytes below 240 choose a real operation. The last 16 choose a number just outside the
        // range, -1 for an odd byte and kOpCount for an even one, so 241 gives -1 and 240 gives
        // kOpCount. The tiled and the plain image must treat such an operation alike.
        c.op = static_cast<PaintOp>(pick < 240 ? pick % kOpCount : (pick & 1 ? -1 : kOpCount));
        c.opacity = static_cast<typename Context::Opacity>(Opacity());
        c.linear = m_in.Bool();
        SetColour(c, Value());
        SetKey(c, Value());
        // Reaches past 255, the largest difference an 8-bit channel can have.
        c.tolerance = m_in.Range(0, 300);
        return c;
    }

    // --- The plain twin ----------------------------------------------------------------------

    static Pixel Get(const TPair<Tile>& p, int x, int y) {
        return static_cast<Pixel>(GetPixel(p.plain, x, y));
    }
    static void Set(TPair<Tile>& p, int x, int y, Pixel v) {
        // Casting to unsigned folds two tests into one: -1 becomes a huge number and fails the
        // same comparison as an x at or past the width. Writes outside are dropped, so callers
        // need not clip first.
        if (static_cast<unsigned>(x) < static_cast<unsigned>(p.w) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(p.h))
            SetPixel(p.plain, x, y, v);
    }
    static bool Empty(const TPair<Tile>& p) { return p.w <= 0 || p.h <= 0; }
    static bool Inside(const TPair<Tile>& p, int x, int y) {
        return static_cast<unsigned>(x) < static_cast<unsigned>(p.w) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(p.h);
    }
    static void FillPlain(TPair<Tile>& p, Pixel v) {
        if constexpr (kBits == 1) {
            Fill(p.plain, v & 1);
        } else {
            Fill(p.plain, v);
        }
    }
    // The context's solid run over a clipped rectangle, as the tiled image runs it.
    static bool FillPlainRect(TPair<Tile>& p, const Context& c, int x, int y, int w, int h) {
        // An empty pair has to stop here, because its plain image still has a placeholder of at
        // least one pixel that the fill could reach.
        if (Empty(p)) return false;
        if constexpr (kBits == 1) {
            TRect r(x, y, w, h);
            // PaintBits is given a bare row pointer and a run, so the rectangle is clipped to w x
            // h before the rows are walked. A rectangle with nothing left reports false, the
            // result expected of the tiled image as well.
            if (!ClipRect(p.w, p.h, r)) return false;
            for (int row = r.y; row < r.y + r.h; ++row) c.PaintBits(p.plain.RowPtr(row), r.x, r.w);
            return true;
        } else {
            return FillRectWith(p.plain, c, x, y, w, h);
        }
    }

    void Resize(TPair<Tile>& p, int w, int h) {
        // A resize is held to succeed for any size the harness makes, 0 included, and to leave
        // every pixel 0: old content is not kept. The twin is refilled with 0 for that reason, and
        // a resize that kept pixels would show up in the next Compare.
        const bool ok = p.tile.Resize(w, h);
        FUZZ_CHECK(ok);
        p.w = w;
        p.h = h;
        p.plain.Resize(std::max(w, 1), std::max(h, 1));
        FillPlain(p, 0);
        FUZZ_CHECK(p.tile.width == w && p.tile.height == h);
    }

    // Tile cells meeting a rectangle, as half-open ranges clamped to the grid.
    static void Cells(const TPair<Tile>& p, const TRect& r, int extra, int& c0, int& c1, int& r0,
                      int& r1) {
        // Division in C++ rounds toward zero, which would put x = -1 into cell 0; this rounds
        // down, so -1 gives -1. Negating the argument and the result rounds up, as the end of a
        // range needs. With x = N - 1 and w = 2 the start is cell 0 and the end is -floorDiv(-(N +
        // 1)) = 2, so cells 0 and 1 are covered. The sums are 64-bit because x and w can each lie
        // near INT_MAX.
        auto floorDiv = [](int64_t a) { return a >= 0 ? a / N : -((-a + N - 1) / N); };
        auto clampTo = [](int64_t v, int hi) { return int(v < 0 ? 0 : (v > hi ? hi : v)); };
        c0 = clampTo(floorDiv(r.x), p.tile.columns);
        r0 = clampTo(floorDiv(r.y), p.tile.rows);
        c1 = clampTo(-floorDiv(-(int64_t(r.x) + r.w)) + extra, p.tile.columns);
        r1 = clampTo(-floorDiv(-(int64_t(r.y) + r.h)) + extra, p.tile.rows);
    }

    // --- Steps -------------------------------------------------------------------------------

    void Step() {
        const int which = m_in.Byte() & 1;
        TPair<Tile>& a = m_pairs[which];
        TPair<Tile>& b = m_pairs[which ^ 1];
        // Numbers 0 to 18 have their own cases and 19 falls to the default, an extra Compare.
        // Single-pixel writes and blits take two numbers each and so come up more often.
        const int op = m_in.Byte() % 20;
        Trace("step %d on image %d (%d x %d)\n", op, which, a.w, a.h);
        switch (op) {
            case 0:
                PixelWrite(a);
                break;
            case 1:
                PixelWrite(a);
                PixelWrite(a);
                break;
            case 2: {  // FillRect with a value
                const int x = Coord(a.w), y = Coord(a.h), w = Coord(a.w), h = Coord(a.h);
                const Pixel v = Value();
                Context c;
                // A fill with a plain value is predicted as a replace run, with the context's
                // other fields left at their defaults.
                c.op = kOpReplace;
                SetColour(c, v);
                if (!Empty(a)) FillPlainRect(a, c, x, y, w, h);
                const bool ok = a.tile.FillRect(x, y, w, h, v);
                Trace("  FillRect(%d, %d, %d, %d, %llx) = %d\n", x, y, w, h, (unsigned long long)v,
                      ok);
                if (Empty(a)) FUZZ_CHECK(!ok);
                break;
            }
            case 3: {  // FillRectOp through any context
                const int x = Coord(a.w), y = Coord(a.h), w = Coord(a.w), h = Coord(a.h);
                const Context c = RandomContext();
                const bool want = FillPlainRect(a, c, x, y, w, h);
                const bool ok = a.tile.FillRectOp(c, x, y, w, h);
                Trace("  FillRectOp(op %d, opacity %d, %d, %d, %d, %d) = %d\n", c.op,
                      int(c.opacity), x, y, w, h, ok);
                // The result is compared only for a target that has pixels; for an empty one the
                // harness makes no demand on it.
                if (!Empty(a)) FUZZ_CHECK(ok == want);
                break;
            }
            case 4:
            case 5:
                Blit(a, b);
                break;
            case 6:
                TileCopy(a, b);
                break;
            case 7:
                SpanEdit(a);
                break;
            case 8:
                HSpan(a);
                break;
            case 9:
                HSpanAA(a);
                break;
            case 10:
                Resize(a, Size(), Size());
                break;
            case 11: {
                const Pixel v = Value();
                a.tile.Clear(v);
                FillPlain(a, v);
                break;
            }
            case 12:
                Optimise(a);
                break;
            case 13: {  // whole copies
                if (m_in.Bool()) {
                    a.tile.CopyFrom(b.tile);
                    // The size is taken over along with the pixels. The plain image is then given
                    // the placeholder size for an empty source, so it always matches the source's
                    // plain image before the copy.
                    a.w = b.w, a.h = b.h;
                    a.plain.Resize(std::max(a.w, 1), std::max(a.h, 1));
                    CopyFrom(a.plain, b.plain);
                } else if (!Empty(b)) {
                    // A tiled image rebuilt from the plain pixels.
                    FUZZ_CHECK(a.tile.SetFromImage(b.plain) || b.w * b.h == 0);
                    // The tiled image is built from the plain one and so takes its size. That
                    // equals b.w x b.h only because empty sources were turned away above; a 0 x 0
                    // source would otherwise arrive as its 1 x 1 placeholder.
                    a.w = b.plain.width, a.h = b.plain.height;
                    CopyFrom(a.plain, b.plain);
                    FUZZ_CHECK(a.tile.width == a.w && a.tile.height == a.h);
                }
                break;
            }
            case 14: {  // tile allocation alone changes no pixel
                const int x = Coord(a.w), y = Coord(a.h), w = Coord(a.w), h = Coord(a.h);
                const int before = a.tile.CountAllocatedTiles();
                a.tile.EnsureTilesInRect(x, y, w, h);
                // A rectangle without area must not allocate. For the others the twin is left
                // alone, so a later Compare shows whether allocating changed a pixel, for instance
                // by losing the fill value of the cell.
                if (w <= 0 || h <= 0) FUZZ_CHECK(a.tile.CountAllocatedTiles() == before);
                break;
            }
            case 15:
                Bounds(a);
                break;
            case 16: {  // a tile cleared to the fill value
                // An image side is at most 2N + 2 pixels, which spans three cells, so 0 to 2 can
                // be real cells while -1 and 3 lie just outside the grid. Outside it the call must
                // change nothing.
                const int col = m_in.Range(-1, 3), row = m_in.Range(-1, 3);
                const Pixel v = Value();
                a.tile.SetTileValue(col, row, v);
                if (a.tile.InGrid(col, row))
                    for (int y = row * N; y < std::min(a.h, row * N + N); ++y)
                        for (int x = col * N; x < std::min(a.w, col * N + N); ++x) Set(a, x, y, v);
                break;
            }
            case 17: {  // one tile taken from the other image
                const int col = m_in.Range(-1, 3), row = m_in.Range(-1, 3);
                // The prediction copies the same coordinates from one twin to the other, so it
                // only holds for images of equal size, whose grids line up. Column and row are
                // read before this test, so the input advances equally either way.
                if (a.w != b.w || a.h != b.h) break;
                a.tile.CopyTile(col, row, b.tile);
                if (a.tile.InGrid(col, row))
                    for (int y = row * N; y < std::min(a.h, row * N + N); ++y)
                        for (int x = col * N; x < std::min(a.w, col * N + N); ++x)
                            Set(a, x, y, Get(b, x, y));
                break;
            }
            case 18: {  // PutSpan of a span wholly outside the image writes nothing
                if (Empty(a)) break;
                const int y = m_in.Range(0, a.h - 1);
                const int x = a.w + m_in.Range(0, 300);
                const int n = m_in.Range(1, 2 * N);
                // Sized for the image's tile row: a write that stays inside reads nothing beyond.
                std::vector<Pixel> buf(Buffer(a), Pixel(~Pixel(0)));
                // The false result alone would not show a tile allocated on the way, so the count
                // is compared too. The buffer is all ones, which makes a stray write easy for a
                // later Compare to see.
                const int before = a.tile.CountAllocatedTiles();
                FUZZ_CHECK(!a.tile.PutSpan(buf.data(), x, y, n));
                FUZZ_CHECK(a.tile.CountAllocatedTiles() == before);
                break;
            }
            default:
                Compare();
                break;
        }
    }

    // One of the single-pixel writers at a pixel near or inside the image.
    void PixelWrite(TPair<Tile>& p) {
        const int x = Coord(p.w), y = Coord(p.h);
        const Pixel v = Value();
        const int kind = m_in.Byte() % 6;
        const int opacity = Opacity();
        if (!Inside(p, x, y)) {
            // Outside: nothing may change and nothing may be allocated.
            const int before = p.tile.CountAllocatedTiles();
            p.tile.SetPixel(x, y, v);
            if constexpr (kBits != 1) p.tile.BlendPixel(x, y, v, opacity);
            p.tile.MaxPixel(x, y, v, opacity);
            FUZZ_CHECK(p.tile.CountAllocatedTiles() == before);
            FUZZ_CHECK(p.tile.GetPixel(x, y) == 0);
            return;
        }
        // x and y are known to be inside here, so plain division finds the cell, and tiles are
        // numbered row by row. A cell without a tile stands for its fill value throughout.
        const int index = x / N + (y / N) * p.tile.columns;
        // Noted for the trace only: writing the value that an unallocated cell already stands for
        // needs no tile, which helps when reading a finding about allocation. The prediction below
        // does not depend on it.
        const bool fillSkip = !p.tile.tiles[index] && p.tile.fills[index] == v;
        const Pixel old = Get(p, x, y);
        Pixel now = old;
        Trace("  pixel write %d at (%d, %d) of %llx, opacity %d, old %llx, fill skip %d\n", kind, x,
              y, (unsigned long long)v, opacity, (unsigned long long)old, fillSkip);
        if (kind == 0) {
            p.tile.SetPixel(x, y, v);
            now = v;
        } else if (kind == 1 || kind == 2) {
            if constexpr (kBits == 1) {
                p.tile.SetPixelMasked(x, y, v, opacity);
                // At 1 bit the opacity acts as a mask: the pixel is written when bit 7 is set, so
                // 128 writes and 127 leaves it as it was.
                if (opacity & 0x80) now = v;
            } else {
                // A separate paint writer is exercised only at 8 and 32 bits; the other depths
                // take BlendPixel for both kinds.
                const bool paint = kind == 2 && (kBits == 8 || kBits == 32);
                if (paint) {
                    p.tile.PaintPixel(x, y, v, opacity);
                    now = PaintKernel(old, v, opacity);
                } else {
                    p.tile.BlendPixel(x, y, v, opacity);
                    now = BlendKernel(old, v, opacity);
                }
            }
        } else if (kind == 3 || kind == 4) {
            p.tile.MaxPixel(x, y, v, opacity);
            now = MaxKernel(old, v, opacity);
        } else {
            // Called at every depth, but only a 64-bit pixel is expected to change. At the others
            // the prediction stays the old value, so any effect fails the check below.
            p.tile.CoverPixel(x, y, v, opacity);
            if constexpr (kBits == 64) now = BlendOver64(old, v, opacity);
        }
        Set(p, x, y, now);
        FUZZ_CHECK(p.tile.GetPixel(x, y) == now);
    }

    static Pixel BlendKernel(Pixel p, Pixel v, int a) {
        if constexpr (kBits == 8) {
            return BlendValueTrunc8(p, v, a);
        } else if constexpr (kBits == 16) {
            return PaintValue16(p, v, a);
        } else if constexpr (kBits == 32) {
            TPixel32 d = TPixel32::FromWord(p);
            BlendLayerNormal32(d, TPixel32::FromWord(v), uint8_t(a));
            return d.ToWord();
        } else if constexpr (kBits == 64) {
            TPixel64 d = TPixel64::FromWord(p);
            BlendLayerNormal64(d, TPixel64::FromWord(v), uint16_t(a));
            return d.ToWord();
        } else {
            return a >= 128 ? v : p;
        }
    }
    static Pixel PaintKernel(Pixel p, Pixel v, int a) {
        if constexpr (kBits == 8) {
            return PaintValue8(p, v, a);
        } else if constexpr (kBits == 32) {
            return PaintPixelValue32(p, v, a);
        } else {
            return BlendKernel(p, v, a);
        }
    }
    static Pixel MaxKernel(Pixel p, Pixel v, int a) {
        if constexpr (kBits == 1) {
            // MaxPixel is expected to leave 1-bit images as they are, whatever the value and
            // opacity.
            return p;
        } else if constexpr (kBits == 8) {
            // Divides v * a by 255, rounding down, without a division. For v = 200 and a = 128, t
            // is 25601, t >> 8 is 100, and 25701 >> 8 gives 100, as 25600 / 255 is 100.39. With
            // both at 255 the result is exactly 255, so full opacity loses nothing.
            const int t = v * a + 1;
            const int nv = (t + (t >> 8)) >> 8;
            return nv >= p ? Pixel(nv) : p;
        } else if constexpr (kBits == 16) {
            // Opacity plays no part at 16 bits: the larger of the two values wins as it stands.
            return v >= p ? v : p;
        } else if constexpr (kBits == 32) {
            const uint32_t t = (v >> 24) * static_cast<uint32_t>(a) + 1;
            const uint32_t al = (t + (t >> 8)) >> 8;
            // Only alpha decides. If the scaled new alpha is strictly larger, the pixel takes the
            // new colour bits unscaled together with that alpha; on a tie the old pixel stays
            // whole, colour included.
            return (p >> 24) < al ? (v & 0x00FFFFFFu) | (al << 24) : p;
        } else {
            const uint64_t t = (v >> 48) * static_cast<uint64_t>(a) + 1;
            return SourceOverMaxAlpha64(p, v, static_cast<int>((t + (t >> 16)) >> 16));
        }
    }

    // Blt between the two images (never onto itself: the tiled image refuses that).
    void Blit(TPair<Tile>& dst, TPair<Tile>& src) {
        const Context c = m_in.Bool() ? Context() : RandomContext();
        const int dx = Coord(dst.w), dy = Coord(dst.h), sx = Coord(src.w), sy = Coord(src.h);
        const int w = Coord(src.w), h = Coord(src.h);
        bool want = false;
        if (!Empty(dst) && !Empty(src)) {
            BltRect r(sx, sy, w, h, dx, dy);
            // Clipping trims source and destination together, so the offset between them is kept
            // when either side is cut. When nothing remains, the tiled blit has to report false as
            // well.
            if (ClipBlt(src.w, src.h, dst.w, dst.h, r)) {
                want = true;
                for (int i = 0; i < r.height; ++i) {
                    Blt(dst.plain, c, r.dstX, r.dstY + i, src.plain, r.srcX, r.srcY + i, r.width,
                        1);
                }
            }
        }
        const bool ok = dst.tile.Blt(c, dx, dy, src.tile, sx, sy, w, h);
        Trace("  Blt(op %d, opacity %d, %d, %d, src, %d, %d, %d, %d) = %d\n", c.op, int(c.opacity),
              dx, dy, sx, sy, w, h, ok);
        if (!Empty(dst) && !Empty(src)) FUZZ_CHECK(ok == want);
    }

    // CopyRect copies whole tile cells that meet the rectangle.
    void TileCopy(TPair<Tile>& dst, TPair<Tile>& src) {
        TRect r(Coord(dst.w), Coord(dst.h), Coord(dst.w), Coord(dst.h));
        if (m_in.Bool())
            r = TRect(m_in.Range(-2, dst.w), m_in.Range(-2, dst.h), m_in.Range(-2, 2),
                      m_in.Range(-2, 2));
        const bool degenerate = !r.IsEmpty() && (r.w <= 0 || r.h <= 0);
        // The tiled copy runs even for rectangles the model then skips: without area, or between
        // images of different size. The twin stays unchanged in those cases, so the call is
        // required to do nothing.
        dst.tile.CopyRect(src.tile, &r);
        if (r.IsEmpty() || degenerate || dst.w != src.w || dst.h != src.h) return;
        int c0, c1, r0, r1;
        // Whole cells are predicted, not the rectangle itself. A rectangle of 1 x 1 at the origin
        // brings over the entire first tile, cut off only at the image's edge.
        Cells(dst, r, 0, c0, c1, r0, r1);
        for (int y = r0 * N; y < std::min(dst.h, r1 * N); ++y)
            for (int x = c0 * N; x < std::min(dst.w, c1 * N); ++x) Set(dst, x, y, Get(src, x, y));
    }

    size_t Buffer(const TPair<Tile>& p) const {
        // Room for a full row of tiles, since the span calls place pixels by their x in the image
        // and not by their distance from the span's start. At least one tile is allowed for, so an
        // empty image still gets a usable buffer.
        return static_cast<size_t>(std::max(p.tile.columns, 1)) * Tile::kTileRowElems + 8;
    }

    // GetSpan, a few pixels changed in the row buffer, PutSpan.
    void SpanEdit(TPair<Tile>& p) {
        const int y = Coord(p.h), x = Coord(p.w), n = m_in.Range(-2, p.w + 4);
        std::vector<Pixel> buf(Buffer(p), Pixel(0x5A));
        Pixel* got = p.tile.GetSpan(buf.data(), x, y, n);
        Trace("  GetSpan(%d, %d, %d) = %d\n", x, y, n, got != nullptr);
        // The part of the span inside the image, as a half-open range. The sum is 64-bit because x
        // can be INT_MAX, where adding n would overflow an int.
        const int64_t lo = std::max<int64_t>(x, 0), hi = std::min<int64_t>(int64_t(x) + n, p.w);
        const bool meets = n > 0 && y >= 0 && y < p.h && lo < hi;
        FUZZ_CHECK((got != nullptr) == meets);
        if (!got) return;
        auto read = [&](int i) -> Pixel {
            if constexpr (kBits == 1) {
                // Pixels are packed from the lowest bit up: pixel 10 is bit 2 of byte 1.
                return (buf[size_t(i >> 3)] >> (i & 7)) & 1;
            } else {
                return buf[size_t(i)];
            }
        };
        auto write = [&](int i, Pixel v) {
            if constexpr (kBits == 1) {
                uint8_t& byte = buf[size_t(i >> 3)];
                byte = uint8_t((byte & ~(1u << (i & 7))) | ((v & 1u) << (i & 7)));
            } else {
                buf[size_t(i)] = v;
            }
        };
        for (int64_t i = lo; i < hi; ++i) FUZZ_CHECK(read(int(i)) == Get(p, int(i), y));
        const int edits = m_in.Range(0, 4);
        for (int e = 0; e < edits; ++e) {
            // The span met the image, so hi - lo is at least 1 and the range is never empty. Edits
            // stay inside the visible part, where the twin can follow them.
            const int i = int(lo + m_in.Range(0, int(hi - lo - 1)));
            const Pixel v = Value();
            write(i, v);
            Set(p, i, y, v);
        }
        // Uses the same x, y and n as the read. With no edits this must leave every pixel as it
        // was.
        p.tile.PutSpan(buf.data(), x, y, n);
    }

    // PaintHSpan: a normal-mode solid run between two inclusive ends, in either order.
    void HSpan(TPair<Tile>& p) {
        const int x0 = Coord(p.w), x1 = Coord(p.w), y = Coord(p.h);
        const Pixel v = Value();
        const int opacity = Opacity();
        const bool ok = p.tile.PaintHSpan(x0, x1, y, v, opacity);
        Trace("  PaintHSpan(%d, %d, %d, %llx, %d) = %d\n", x0, x1, y, (unsigned long long)v,
              opacity, ok);
        const int lo = std::min(x0, x1), hi = std::max(x0, x1);
        // Both ends are inclusive, so the last column is p.w - 1 and a single shared column counts
        // as a meeting. An empty image never meets, since no y or no column qualifies.
        const bool meets = y >= 0 && y < p.h && std::max(lo, 0) <= std::min(hi, p.w - 1);
        FUZZ_CHECK(ok == meets);
        if (!meets) return;
        Context c;
        c.op = kOpNormal;
        c.opacity = static_cast<typename Context::Opacity>(opacity);
        SetColour(c, v);
        const int xs = std::max(lo, 0);
        // Both ends are clipped before the subtraction, which keeps it from overflowing when they
        // lie near INT_MIN and INT_MAX. Ends 7 and -2 on a width of 5 become 0 to 4, a run of 4 -
        // 0 + 1 = 5 pixels.
        FillPlainRect(p, c, xs, y, std::min(hi, p.w - 1) - xs + 1, 1);
    }

    // PaintHSpanAA: a replace run between real ends with partial ends.
    void HSpanAA(TPair<Tile>& p) {
        auto real = [&](int extent) {
            // One byte value in 16 leads to NaN, an infinity or a number far beyond the image,
            // some too large for an int. The rest are a coordinate plus a fraction in steps of
            // 1/256, to reach partly covered end pixels.
            if (m_in.Byte() % 16 == 0) {
                static const double kOdd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 2e9, -2e9};
                return kOdd[m_in.Range(0, 6)];
            }
            return Coord(extent) + m_in.Byte() / 256.0;
        };
        double x0 = real(p.w), x1 = real(p.w);
        const int y = Coord(p.h);
        const Pixel v = Value();
        const int opacity = Opacity();
        const bool ok = p.tile.PaintHSpanAA(x0, x1, y, v, opacity);
        // No result is predicted for this call. When it reports false the twin stays as it is, so
        // a later Compare catches a run that painted all the same.
        if (!ok || Empty(p)) return;
        FUZZ_CHECK(y >= 0 && y < p.h);
        if (x0 > x1) std::swap(x0, x1);
        Context c;
        c.op = kOpReplace;
        c.opacity = static_cast<typename Context::Opacity>(opacity);
        SetColour(c, v);
        if constexpr (kBits == 1) {
            c.FillBitsBetween(p.plain.RowPtr(y), std::max(x0, 0.0), std::min(x1, p.w - 1.0));
        } else if constexpr (kBits == 32) {
            c.PaintRunAA(reinterpret_cast<TPixel32*>(p.plain.RowPtr(y)), p.w, x0, x1);
        } else if constexpr (kBits == 64) {
            c.PaintRunAA(reinterpret_cast<TPixel64*>(p.plain.RowPtr(y)), p.w, x0, x1);
        } else {
            c.PaintRunAA(p.plain.RowPtr(y), p.w, x0, x1);
        }
    }

    // Optimisation changes no pixel, except that 32- and 64-bit pixels of zero alpha in the
    // tiles it visits become 0.
    void Optimise(TPair<Tile>& p) {
        int c0 = 0, c1 = p.tile.columns, r0 = 0, r1 = p.tile.rows;
        const bool whole = m_in.Bool();
        TRect r(Coord(p.w), Coord(p.h), Coord(p.w), Coord(p.h));
        if (!whole) {
            const bool degenerate = !r.IsEmpty() && (r.w <= 0 || r.h <= 0);
            if (degenerate) {
                c0 = c1 = r0 = r1 = 0;
            } else if (r.IsEmpty()) {
                c0 = c1 = r0 = r1 = 0;
            } else {
                // The 1 widens the range by a cell to the right and below, still clamped to the
                // grid: a rectangle inside cell 0 also counts cell 1 as visited.
                Cells(p, r, 1, c0, c1, r0, r1);
            }
        }
        // Recorded before the call, because optimising can turn a tile back into a fill value.
        // Afterwards there would be no telling which cells had a tile whose transparent pixels
        // were cleared.
        std::vector<char> allocated(size_t(p.tile.tileCount), 0);
        for (int i = 0; i < p.tile.tileCount; ++i)
            allocated[size_t(i)] = p.tile.tiles[i] != nullptr;
        if (whole)
            p.tile.Optimize();
        else
            p.tile.OptimizeRect(r);
        if constexpr (kBits == 32 || kBits == 64) {
            // Alpha sits in the top bits of the word, 8 of them at 32 bits and 16 at 64. A pixel
            // 0x00123456 has alpha 0 and is expected to become 0, colour included.
            constexpr int shift = kBits == 32 ? 24 : 48;
            for (int row = r0; row < r1; ++row)
                for (int col = c0; col < c1; ++col) {
                    if (!allocated[size_t(col + row * p.tile.columns)]) continue;
                    for (int y = row * N; y < std::min(p.h, row * N + N); ++y)
                        for (int x = col * N; x < std::min(p.w, col * N + N); ++x)
                            if ((Get(p, x, y) >> shift) == 0) Set(p, x, y, 0);
                }
        }
    }

    // Content bounds are exactly the non-zero pixels; tile bounds hold them.
    void Bounds(TPair<Tile>& p) {
        // These starting values lie beyond any pixel, so the first non-zero one replaces all four.
        // If right is still -1 after the scan, the image has no content and the bounds must have
        // no area.
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        const std::vector<uint8_t> zero(size_t(p.plain.bytesPerRow), 0);
        for (int y = 0; y < p.h; ++y) {
            if (RowsEqual(p.plain.RowPtr(y), zero.data(), p.w)) continue;
            for (int x = 0; x < p.w; ++x)
                if (Get(p, x, y) != 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        }
        const TRect got = p.tile.GetContentBounds();
        if (right < 0) {
            FUZZ_CHECK(got.w <= 0 || got.h <= 0);
            return;
        }
        FUZZ_CHECK(p.tile.HasContent());
        // The edges found are inclusive, hence the + 1: a lone pixel at (5, 2) must give x 5, y 2
        // and a size of 1 x 1.
        FUZZ_CHECK(got.x == left && got.y == top && got.w == right - left + 1 &&
                   got.h == bottom - top + 1);
        const TRect tiles = p.tile.GetTileBounds();
        FUZZ_CHECK(tiles.x <= left && tiles.y <= top && tiles.x + tiles.w > right &&
                   tiles.y + tiles.h > bottom);
    }

    // Whole rows at a time: the tiled image copied out, then compared with its twin row by row,
    // so that the check does not cost more than the operations it checks.
    void Compare() {
        for (const TPair<Tile>& p : m_pairs) {
            FUZZ_CHECK(p.tile.width == p.w && p.tile.height == p.h);
            if (Empty(p)) continue;
            p.tile.ToImage(m_copy);
            FUZZ_CHECK(m_copy.width == p.w && m_copy.height == p.h);
            for (int y = 0; y < p.h; ++y) {
                if (RowsEqual(m_copy.RowPtr(y), p.plain.RowPtr(y), p.w)) continue;
                for (int x = 0; x < p.w; ++x) {
                    const Pixel want = Get(p, x, y);
                    const Pixel got = p.tile.GetPixel(x, y);
                    if (got == want) continue;
                    // Printed before the check, which cannot pass once the two values differ, so
                    // the position and both values reach the log first.
                    std::fprintf(stderr, "pixel (%d, %d) of a %d x %d image: %llx, model %llx\n", x,
                                 y, p.w, p.h, (unsigned long long)got, (unsigned long long)want);
                    FUZZ_CHECK(got == want);
                }
                // Reached when the copied row differs although GetPixel agrees with the twin at
                // each x, which means ToImage and GetPixel disagree. The negated text is always
                // false, so this check always fails.
                FUZZ_CHECK(!"rows differ where no pixel does");
            }
        }
    }
    static bool RowsEqual(const void* rowA, const void* rowB, int w) {
        const uint8_t* a = static_cast<const uint8_t*>(rowA);
        const uint8_t* b = static_cast<const uint8_t*>(rowB);
        if constexpr (kBits == 1) {
            // Whole bytes first, then only the used bits of the last one, so padding bits past the
            // width cannot cause a mismatch. A width of 13 compares 1 byte and then 5 bits under
            // the mask 0x1F.
            if (std::memcmp(a, b, size_t(w / 8)) != 0) return false;
            const int rest = w & 7;
            return rest == 0 || ((a[w / 8] ^ b[w / 8]) & ((1u << rest) - 1)) == 0;
        } else {
            return std::memcmp(a, b, sizeof(Pixel) * size_t(w)) == 0;
        }
    }

    // BRELVANE_FUZZ_TRACE=1 prints each operation, to read a finding.
    template <class... A>
    void Trace(const char* format, A... args) const {
        if (m_trace) std::fprintf(stderr, format, args...);
    }

    TFuzzInput& m_in;
    const bool m_trace;
    TPair<Tile> m_pairs[2];
    // Kept between comparisons as the target of ToImage, whose resulting size Compare checks each
    // time before reading rows.
    Plain m_copy;
};

// Each call builds new images, so nothing carries over from one input to the next. The input
// reader is declared before the harness, which holds a reference to it.
template <class Tile>
void RunTileOps(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    THarness<Tile> harness(in);
    harness.Run();
}

}  // namespace fuzz_tiles
