// One comic material of a layer: its geometry record (a placed bitmap, a frame rectangle or a
// frame polygon) and the list element that owns the bitmap with its mip chain, with the corner,
// handle, hit and sample queries the material tool and the view ask of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "image/plain/image.h"
#include "image/tiles/mip.h"
#include "image/tiles/tile_image.h"

namespace neet {

enum TMaterialKind : int {
    kMaterialBitmap = 0,
    kMaterialFrameRect = 1,
    kMaterialFramePoly = 2,
};

// Largest magnitude a material coordinate may take: positions then stay far inside the int range
// when they are floored, scaled or offset.
constexpr double kMaterialCoordLimit = 1.0e8;
// Widest frame band; anything wider than the largest document covers it whole.
constexpr int kMaterialFrameWidthLimit = 100000;

class CMaterialItem {
public:
    void SetPlacement(double px, double py, double sx, double sy, double angle);
    void SetFrameRect(double ax, double ay, double bx, double by, int width);
    void SetPolygon(const std::vector<TPoint2>& corners, int width);
    // {trunc(x0), trunc(y0), trunc(x1 - x0), trunc(y1 - y0)}.
    TRect GetRect() const;
    // Moves the placement, both frame corners and every polygon point by (dx, dy).
    void Offset(double dx, double dy);
    // Values from files or drags made safe: a coordinate that is not finite takes its default,
    // positions are held to +-kMaterialCoordLimit, scales to 0..kMaterialCoordLimit (negative and
    // non-finite scales become 0, which draws and samples nothing), the frame width to
    // 0..kMaterialFrameWidthLimit and the colour made opaque.
    void Sanitize();

    double x = 0.0;
    double y = 0.0;
    double mulx = 1.0;
    double muly = 1.0;
    double rot = 0.0;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 100.0;
    double y1 = 100.0;
    std::vector<TPoint2> points;
    uint32_t colour = 0xff000000u;
    int frameWidth = 1;
    int tag = 0;
};

// Rounds half away from zero, as the frame corners are rounded after an edit.
double RoundMaterialCoord(double v);

class CMaterialObject {
public:
    CMaterialObject();
    ~CMaterialObject();
    CMaterialObject(const CMaterialObject&) = delete;
    CMaterialObject& operator=(const CMaterialObject&) = delete;

    // The bitmap becomes a copy of image and its levels are rebuilt; false when it cannot be had.
    bool SetBitmap(const CImage32& image);

    // Top-left, top-right, bottom-right, bottom-left; a polygon gives four zero points.
    void GetCorners(TPoint2 out[4]) const;
    // Corners and edge middles clockwise from the top-left; empty for a polygon.
    std::vector<TPoint2> GetHandles() const;
    TPoint2 GetCenter() const;
    TPoint2 GetLowestCorner() const;
    TPoint2 GetStretchScale(double px, double py) const;
    bool HitTest(int px, int py) const;
    // The bitmap pixel drawn at the document point; 0 outside it or for a zero scale.
    uint32_t SamplePixel(int px, int py) const;
    void Normalize();

    void SetPlacement(double px, double py, double sx, double sy, double angle) {
        geometry.SetPlacement(px, py, sx, sy, angle);
    }
    void SetFrameRect(double ax, double ay, double bx, double by, int width) {
        geometry.SetFrameRect(ax, ay, bx, by, width);
    }
    void SetPolygon(const std::vector<TPoint2>& corners, int width) {
        geometry.SetPolygon(corners, width);
    }
    // The outline a frame is drawn and cut along: the rectangle's four corners or the polygon.
    std::vector<TPoint2> GetOutline() const;
    // Bytes of the bitmap's tiles and of its levels' tiles.
    int64_t GetMemorySize() const;

    CImageTile<CImage32, 128> bitmap;
    CImageTileMip32 mip;
    int kind = kMaterialBitmap;
    CMaterialItem geometry;

private:
    // The placed point of the unplaced offset (u, v) from the bitmap's centre.
    TPoint2 Place(double u, double v) const;
};

// Even-odd containment of a point in a closed polygon (edges count as inside).
bool OutlineContains(const std::vector<TPoint2>& polygon, double px, double py);

}  // namespace neet
