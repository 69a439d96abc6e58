// Mapped quads: up to four corners carrying a destination (x, y) and the source (u, v) that lands
// there, the edges a scanline driver walks, and the plotter holding one mapped draw's settings with
// its Plot family, which writes one sampled source value at a coverage into one destination pixel.
#pragma once

#include <cstdint>

#include "base/geometry/point.h"
#include "base/numeric/pixel_value.h"
#include "base/system/progress.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "image/tiles/tile_image.h"

namespace neet {

struct TQuadPoint {
    double x = 0.0;  // destination, pixels
    double y = 0.0;
    double u = 0.0;  // source, pixels
    double v = 0.0;
};

struct TQuadPoints {
    int32_t count = 0;
    TQuadPoint points[4];

    void Clear() { count = 0; }
    // False, and nothing changes, when four points are present.
    bool AddPoint(double x, double y, double u, double v);
    // Index outside 0..3: x and y become 0.
    void GetXY(double& x, double& y, int i) const;
    // Null for an index outside 0..3.
    TQuadPoint* PointAt(int i) { return InStore(i) ? &points[i] : nullptr; }
    const TQuadPoint* PointAt(int i) const { return InStore(i) ? &points[i] : nullptr; }
    // Index outside 0..3: a zero point.
    void CopyPoint(TQuadPoint& out, int i) const;
    // Exchange the (u, v) of corners 0-1 and 2-3 (MirrorH) or 0-3 and 1-2 (MirrorV): with the
    // corners listed top-left, top-right, bottom-right, bottom-left, a horizontal or vertical
    // mirror of the source. Destinations stay.
    void MirrorH();
    void MirrorV();
    // x = (x + dx) * scale, y = (y + dy) * scale for each of the count points; u, v stay.
    void OffsetAndScale(double scale, double dx, double dy);

private:
    static bool InStore(int i) { return static_cast<unsigned>(i) < 4u; }
};

// Length of the vector (x, y); exactly 0 without a square root for the zero vector.
double Length2(const TPoint2& vector);

// Edges between quad points; the points must outlive the filler.
class CQuadFiller {
public:
    struct TEdge {
        const TQuadPoint* a = nullptr;
        const TQuadPoint* b = nullptr;
    };

    void Clear() { count = 0; }
    // False, and nothing changes, when four edges are present or a point is null.
    bool AddEdge(const TQuadPoint* a, const TQuadPoint* b);
    // x, u and v where edge i crosses scanline y. An edge covers [top y, bottom y): horizontal
    // edges and y outside that span give false, so two edges meeting at a point report it once.
    bool Interpolate(int i, double y, double& x, double& u, double& v) const;

    int32_t count = 0;
    TEdge edges[4];
};

// A 1-bit source sample, so that it picks its own Plot where an 8-bit level would too.
struct TBitSample {
    uint8_t bit = 0;
};

// Settings of one mapped draw. The drivers read quality, wrap and the texture; Plot applies the
// opacity. Plot never fails: writes outside the target are ignored by the target's pixel write.
class CQuadPlotter {
public:
    uint32_t colour = 0xFF000000u;  // 0xAARRGGBB; its RGB colours level and bit sources
    int32_t quality = 0;            // 0 nearest, 1 bilinear, 2 bicubic
    bool wrap = false;              // sample the source as a tiling pattern
    bool maxWrite = false;          // 8-bit level onto 16-bit: keep the maximum instead
    int32_t opacity = 255;          // 0..255, multiplies every coverage
    CImage8* texture = nullptr;     // optional, applied by the drivers to the coverage
    int32_t textureMode = 1;        // 0 blend, 1 subtract, 2 multiply
    int32_t textureStrength = 255;  // 0..255
    int32_t textureOffsetX = 0;     // texel = destination pixel + offset, wrapped
    int32_t textureOffsetY = 0;

    // a x b / 255 rounded, as (t + (t >> 8)) >> 8 with t = a x b + 1.
    static int Mul(int a, int b) { return Div255(a * b); }
    // Coverage for 16- and 64-bit targets: s x c, the exact maximum 65025 widened to 65535.
    static int WideCoverage(int s, int c) {
        const int w = s * c;
        return w == 65025 ? 65535 : w;
    }
    // The opacity held to 0..255, so products of settings read from files cannot overflow.
    int Strength() const { return ClampByte(opacity); }

    // Draws the source w x h rotated by angle (radians) about (cx, cy), scaled by sx, sy and
    // mirrored by the flips, as one mapped quad: on the calling thread, or as tile jobs when
    // multithreading is on (progress is reported there only). Built with the quad mapper.
    bool RenderRotated1(CImageTile1& dst, const CImageTile1& src, double cx, double cy,
                        double angle, double sx, double sy, bool flipX, bool flipY,
                        TProgressFunc progress) const;
    bool RenderRotated8(CImageTile8& dst, const CImageTile8& src, double cx, double cy,
                        double angle, double sx, double sy, bool flipX, bool flipY,
                        TProgressFunc progress) const;
    bool RenderRotated16(CImageTile16& dst, const CImageTile16& src, double cx, double cy,
                         double angle, double sx, double sy, bool flipX, bool flipY,
                         TProgressFunc progress) const;
    bool RenderRotated32(CImageTile32& dst, const CImageTile32& src, double cx, double cy,
                         double angle, double sx, double sy, bool flipX, bool flipY,
                         TProgressFunc progress) const;
    bool RenderRotated64(CImageTile64& dst, const CImageTile64& src, double cx, double cy,
                         double angle, double sx, double sy, bool flipX, bool flipY,
                         TProgressFunc progress) const;

    // --- Tiled targets (coverage c 0..255) --------------------------------------------------
    void Plot(CImageTile16& dst, int x, int y, uint16_t level, int c) const {
        dst.BlendPixel(x, y, level, WideCoverage(Strength(), ClampByte(c)));
    }
    void Plot(CImageTile16& dst, int x, int y, uint8_t level, int c) const {
        const int s = Strength();
        c = ClampByte(c);
        if (maxWrite) {
            dst.MaxPixel(x, y, uint16_t(level * Mul(c, s)));
        } else {
            dst.BlendPixel(x, y, uint16_t(level << 8), WideCoverage(s, c));
        }
    }
    // Bits are only ever set.
    void Plot(CImageTile1& dst, int x, int y, uint8_t bit, int c) const {
        if (c >= 128 && (bit & 1)) dst.SetPixel(x, y, 1);
    }
    void Plot(CImageTile1& dst, int x, int y, TBitSample s, int c) const {
        Plot(dst, x, y, s.bit, c);
    }
    void Plot(CImageTile32& dst, int x, int y, uint16_t level, int c) const {
        dst.PaintPixel(x, y, (colour & 0x00FFFFFFu) | uint32_t(level >> 8) << 24,
                       Mul(ClampByte(c), Strength()));
    }
    void Plot(CImageTile32& dst, int x, int y, TBitSample s, int c) const {
        if (c < 128) return;
        const uint32_t alpha = (s.bit & 1) ? 0xFF000000u : 0u;
        dst.PaintPixel(x, y, (colour & 0x00FFFFFFu) | alpha, Mul(ClampByte(c), Strength()));
    }
    void Plot(CImageTile32& dst, int x, int y, uint32_t pixel, int c) const {
        dst.PaintPixel(x, y, pixel, Mul(ClampByte(c), Strength()));
    }
    void Plot(CImageTile32& dst, int x, int y, uint64_t pixel, int c) const {
        dst.PaintPixel(x, y, Pixel64To32(pixel), Mul(Strength(), ClampByte(c)));
    }
    void Plot(CImageTile32& dst, int x, int y, uint8_t level, int c) const {
        dst.PaintPixel(x, y, (colour & 0x00FFFFFFu) | uint32_t(level) << 24,
                       Mul(ClampByte(c), Strength()));
    }
    void Plot(CImageTile64& dst, int x, int y, uint32_t pixel, int c) const {
        dst.BlendPixel(x, y, Pixel32To64(pixel), WideCoverage(Strength(), ClampByte(c)));
    }
    void Plot(CImageTile64& dst, int x, int y, uint64_t pixel, int c) const {
        dst.BlendPixel(x, y, pixel, WideCoverage(Strength(), ClampByte(c)));
    }
    void Plot(CImageTile8& dst, int x, int y, uint8_t level, int c) const {
        dst.BlendPixel(x, y, 255, LevelAlpha(level, c));
    }

    // --- Plain targets ----------------------------------------------------------------------
    void Plot(CImage16& dst, int x, int y, uint16_t level, int c) const {
        BlendPixel(dst, x, y, level, WideCoverage(Strength(), ClampByte(c)));
    }
    void Plot(CImage1& dst, int x, int y, uint8_t bit, int c) const {
        if (c >= 128 && (bit & 1)) SetPixel(dst, x, y, 1);
    }
    void Plot(CImage1& dst, int x, int y, TBitSample s, int c) const { Plot(dst, x, y, s.bit, c); }
    void Plot(CImage32& dst, int x, int y, uint32_t pixel, int c) const {
        PaintPixel(dst, x, y, pixel, Mul(ClampByte(c), Strength()));
    }
    void Plot(CImage64& dst, int x, int y, uint64_t pixel, int c) const {
        BlendPixel(dst, x, y, pixel, WideCoverage(Strength(), ClampByte(c)));
    }
    void Plot(CImage8& dst, int x, int y, uint8_t level, int c) const {
        BlendPixel(dst, x, y, uint8_t(255), LevelAlpha(level, c));
    }

private:
    static int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    // Alpha of an 8-bit level onto 8-bit targets: the level scaled by the opacity, then by c.
    int LevelAlpha(uint8_t level, int c) const {
        const int s = Strength();
        const int f = s == 255 ? level : Mul(s, level);
        return c == 255 ? f : Mul(ClampByte(c), f);
    }
};

}  // namespace neet
