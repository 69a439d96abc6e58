// The growth rule shared by the three transform kinds: bounds of the points, margins, and the
// enlargement of the layer image and mask.

#include "engine/layer/geometry/transform_growth.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/outline.h"
#include "base/geometry/point.h"
#include "base/geometry/rect.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"

namespace neet {
namespace {

constexpr double kMaxMargin = CImageTile<CImage8, 128>::kMaxSide;

// Right (or bottom) margin for content reaching to `far` in an image of `size` pixels: up to
// the pixel holding the far edge. 0 when it fits.
double FarMargin(double far, int size) {
    return far > size ? std::ceil(far) - size : 0.0;
}

// Margins for bounds b; false when they are not finite or beyond any image size.
bool ComputeMargins(const TRectD& b, const CMangaLayer* layer, const CMangaLayerMask* mask,
                    TGrowthMargins& out, bool& anyOverhang) {
    out = TGrowthMargins();
    anyOverhang = false;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h) ||
        !std::isfinite(b.x + b.w) || !std::isfinite(b.y + b.h))
        return false;
    const double a = b.x < 0 ? b.x : 0.0;
    const double c = b.y < 0 ? b.y : 0.0;
    double right = 0.0, bottom = 0.0;
    if (layer) {
        right = FarMargin(b.x + b.w, layer->GetWidth());
        bottom = FarMargin(b.y + b.h, layer->GetHeight());
    }
    if (mask) {
        if (b.x + b.w > mask->GetWidth()) right = FarMargin(b.x + b.w, mask->GetWidth());
        if (b.y + b.h > mask->GetHeight()) bottom = FarMargin(b.y + b.h, mask->GetHeight());
    }
    if (-a > kMaxMargin || -c > kMaxMargin || right > kMaxMargin || bottom > kMaxMargin)
        return false;
    anyOverhang = a != 0.0 || c != 0.0 || right != 0.0 || bottom != 0.0;
    // The overhang truncated, then rounded up to whole tiles.
    out.left = ((int(std::trunc(-a)) + 127) / 128) * 128;
    out.top = ((int(std::trunc(-c)) + 127) / 128) * 128;
    out.right = int(right);
    out.bottom = int(bottom);
    return true;
}

bool ZeroMargins(const TGrowthMargins& m) {
    return m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0;
}

// Enlarges what is given. An image that did not take the new size (a kind without an image)
// keeps its offset; a mask that cannot grow after the layer did puts the layer back.
bool ApplyMargins(CMangaLayer* layer, CMangaLayerMask* mask, TGrowthMargins& m) {
    if (ZeroMargins(m)) return true;
    bool layerGrew = false;
    if (layer) {
        const int w = layer->GetWidth(), h = layer->GetHeight();
        if (!layer->ExpandCanvas(m.top, m.bottom, m.left, m.right)) {
            m = TGrowthMargins();
            return false;
        }
        layerGrew =
            layer->GetWidth() == w + m.left + m.right && layer->GetHeight() == h + m.top + m.bottom;
    }
    if (mask) {
        if (!mask->ExpandCanvas(m.top, m.bottom, m.left, m.right)) {
            if (layerGrew) layer->ExpandCanvas(-m.top, -m.bottom, -m.left, -m.right);
            m = TGrowthMargins();
            return false;
        }
        mask->SetOffset(mask->GetOffsetX() - m.left, mask->GetOffsetY() - m.top);
    } else if (!layerGrew) {
        // Nothing grew, so the geometry must stay in the image's coordinates as they are.
        m = TGrowthMargins();
        return true;
    }
    if (layerGrew) layer->SetOffset(layer->GetOffsetX() - m.left, layer->GetOffsetY() - m.top);
    return true;
}

bool GrowForPoints(const std::vector<TPoint2>& points, CMangaLayer* layer, CMangaLayerMask* mask,
                   TGrowthMargins& margins) {
    margins = TGrowthMargins();
    if (points.empty()) return true;
    for (const TPoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    bool overhang = false;
    TGrowthMargins m;
    if (!ComputeMargins(CPolygon::GetBounds(points), layer, mask, m, overhang)) return false;
    if (!overhang) return true;
    const bool ok = ApplyMargins(layer, mask, m);
    margins = m;
    return ok;
}

// Samples per mesh cell side for the patch bounds, fewer for large meshes so the walk stays
// near a million points; 0 when even two per side would pass that (the nodes alone then).
int PatchSamples(int cells) {
    int k = 8;
    while (k > 1 && int64_t(cells) * (k + 1) * (k + 1) > (1 << 20)) k /= 2;
    return k > 1 ? k : 0;
}

}  // namespace

bool GrowForTransformBox(CTransform& transform, CMangaLayer* layer, CMangaLayerMask* mask,
                         TGrowthMargins& margins) {
    std::vector<TPoint2> points(transform.corners, transform.corners + 4);
    if (!GrowForPoints(points, layer, mask, margins)) return false;
    for (TPoint2& c : transform.corners) {
        c.x += margins.left;
        c.y += margins.top;
    }
    return true;
}

void ShiftTransformBoxBack(CTransform& transform, int left, int top) {
    for (TPoint2& c : transform.corners) {
        c.x -= left;
        c.y -= top;
    }
}

bool GrowForMesh(CTransform& transform, CMangaLayer* layer, CMangaLayerMask* mask,
                 TGrowthMargins& margins) {
    const int cols = transform.GetMeshColumns(), rows = transform.GetMeshRows();
    std::vector<TPoint2> points;
    points.reserve(size_t(cols) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) points.push_back(*transform.GetMeshPoint(c, r));
    bool finite = true;
    for (const TPoint2& p : points) finite &= std::isfinite(p.x) && std::isfinite(p.y);
    if (finite && cols > 1 && rows > 1) {
        TMeshArray mesh;
        BuildMeshArray(transform, 1, 1, mesh);
        const int k = PatchSamples((cols - 1) * (rows - 1));
        TPatchGrid grid;
        for (int r = 0; k > 0 && r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c)
                if (EvaluateMeshPatch(k, grid, mesh, c, r))
                    for (const auto& line : grid)
                        points.insert(points.end(), line.begin(), line.end());
    }
    if (!GrowForPoints(points, layer, mask, margins)) return false;
    if (margins.left != 0 || margins.top != 0) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                TPoint2* p = transform.GetMeshPoint(c, r);
                p->x += margins.left;
                p->y += margins.top;
            }
    }
    return true;
}

void ShiftMeshBack(CTransform& transform, int left, int top) {
    for (int r = 0; r < transform.GetMeshRows(); ++r)
        for (int c = 0; c < transform.GetMeshColumns(); ++c) {
            TPoint2* p = transform.GetMeshPoint(c, r);
            p->x -= left;
            p->y -= top;
        }
}

bool GrowForRotatedBox(double& centreX, double& centreY, double boxWidth, double boxHeight,
                       double angle, CMangaLayer* layer, CMangaLayerMask* mask,
                       TGrowthMargins& margins) {
    margins = TGrowthMargins();
    if (!std::isfinite(centreX) || !std::isfinite(centreY) || !std::isfinite(boxWidth) ||
        !std::isfinite(boxHeight) || !std::isfinite(angle))
        return false;
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double hw = boxWidth / 2, hh = boxHeight / 2;
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    std::vector<TPoint2> points;
    for (const auto& k : corners)
        points.emplace_back(cs * k[0] - sn * k[1] + centreX, cs * k[1] + sn * k[0] + centreY);
    if (!GrowForPoints(points, layer, mask, margins)) return false;
    centreX += margins.left;
    centreY += margins.top;
    return true;
}

}  // namespace neet
