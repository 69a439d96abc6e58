// Turning a layer by any angle about its centre: the image of its depth and its mask are drawn
// turned onto larger images beside the layer and re-laid out, then put in place together; a text
// layer turns its text angle instead.
#include "engine/layer/geometry/layer_rotate.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/geometry/rect.h"
#include "base/numeric/math_util.h"
#include "engine/layer/geometry/layer_geometry_internal.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "image/tiles/rotate_scale.h"

namespace neet {

namespace {

bool FitsInt(int64_t v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Nearest sampling moves whole pixels, so a quarter or half turn keeps every value exactly.
bool IsRightAngle(double angle) {
    return angle == kPi / 2 || angle == -kPi / 2 || angle == kPi || angle == -kPi;
}

// fresh becomes source turned by the plan, at the offsets (ofsx, ofsy) moved by the plan's
// shift, re-laid out on a docW x docH canvas; the new offsets go to newX, newY.
template <class Img>
bool BuildTurned(const Img& source, int ofsx, int ofsy, double angle, int sampling,
                 const TTurnPlan& plan, int docW, int docH, Img& fresh, int& newX, int& newY,
                 TProgressFunc progress) {
    const int64_t x = int64_t(ofsx) - plan.shiftX;
    const int64_t y = int64_t(ofsy) - plan.shiftY;
    if (!FitsInt(x) || !FitsInt(y)) return false;
    fresh.defaultFill = source.defaultFill;
    if (!fresh.Resize(plan.width, plan.height)) return false;
    if (source.HasContent()) {
        if (!RotateScaleTile(fresh, source, angle, 1.0, sampling, nullptr, 0, 0, plan.width,
                             plan.height, source.width * 0.5, source.height * 0.5, 0.0, 0.0,
                             progress) ||
            fresh.CountFailedAllocations())
            return false;
        fresh.Optimize();
    }
    int nx = int(x), ny = int(y);
    if (!RelayoutImage(fresh, nx, ny, 0, 0, docW, docH)) return false;
    newX = nx;
    newY = ny;
    return true;
}

}  // namespace

bool PlanTurn(int w, int h, double angle, int maxSide, TTurnPlan& plan) {
    if (!std::isfinite(angle) || w < 1 || h < 1) return false;
    double bw = 0.0, bh = 0.0;
    TRect(0, 0, w, h).RotatedExtent(angle, bw, bh);
    const double nw = std::trunc(bw + 4.0), nh = std::trunc(bh + 4.0);
    if (!(nw >= 1.0 && nw <= double(maxSide) && nh >= 1.0 && nh <= double(maxSide))) return false;
    plan.width = int(nw);
    plan.height = int(nh);
    plan.shiftX = int(std::trunc((bw + 4.0 - w) * 0.5));
    plan.shiftY = int(std::trunc((bh + 4.0 - h) * 0.5));
    return true;
}

double TurnedTextAngle(double textAngle, double angle) {
    double a = textAngle - angle;
    if (!std::isfinite(a)) return textAngle;
    if (a < -kPi) a += (std::trunc((-kPi - a) / (2 * kPi)) + 1) * 2 * kPi;
    if (a > kPi) a -= (std::trunc((a - kPi) / (2 * kPi)) + 1) * 2 * kPi;
    return a;
}

bool CMangaLayer::PrepareRotation(double angle, bool smooth, TLayerRotation& r,
                                  TProgressFunc progress) const {
    r.ready = false;
    if (!std::isfinite(angle)) return false;
    if (prop.kind == kLayerVector) return true;
    if (IsRightAngle(angle)) smooth = false;
    const int sampling = smooth ? kRotateBilinear : kRotateNearest;

    r.bits = IsBitmapKind(prop.kind) ? LayerKindDepth(prop.kind) : 0;
    if (r.bits) {
        bool ok = false;
        WithDepth(*images, r.bits, [&](auto& image, auto&, auto&) {
            auto& fresh = std::get<std::decay_t<decltype(image)>>(r.images);
            ok = PlanTurn(image.width, image.height, angle, image.kMaxSide, r.plan) &&
                 BuildTurned(image, prop.ofsx, prop.ofsy, angle, sampling, r.plan, DocWidth(),
                             DocHeight(), fresh, r.ofsx, r.ofsy, progress);
        });
        if (!ok) return false;
    }

    r.hasMask = mask != nullptr;
    if (mask) {
        const CImageTile16& m = mask->image;
        if (!PlanTurn(m.width, m.height, angle, m.kMaxSide, r.maskPlan) ||
            !BuildTurned(m, mask->ofsx, mask->ofsy, angle, sampling, r.maskPlan, DocWidth(),
                         DocHeight(), r.mask, r.maskX, r.maskY, progress))
            return false;
    }

    r.turnsText = prop.kind == kLayerText;
    if (r.turnsText) r.textAngle = TurnedTextAngle(text->rotRad, angle);
    r.ready = true;
    return true;
}

void CMangaLayer::CommitRotation(TLayerRotation& r) {
    if (!r.ready) return;
    int w = layerWidth, h = layerHeight;
    if (r.bits) {
        WithDepth(*images, r.bits, [&](auto& image, auto&, auto&) {
            SwapTileImage(image, std::get<std::decay_t<decltype(image)>>(r.images));
            w = image.width;
            h = image.height;
        });
        prop.ofsx = r.ofsx;
        prop.ofsy = r.ofsy;
    }
    if (mask && r.hasMask) {
        SwapTileImage(mask->image, r.mask);
        mask->ofsx = r.maskX;
        mask->ofsy = r.maskY;
    }
    if (r.turnsText) text->rotRad = r.textAngle;
    // The sizes the images really have after their re-layout, not the turned boxes.
    OnImageResized(w, h);
    MarkChanged();
    // The text is drawn again at its new angle.
    if (r.turnsText) RenderText();
    r.ready = false;
}

bool CMangaLayer::Rotate(double angle, bool smooth, TProgressFunc progress) {
    TLayerRotation rotation;
    if (!PrepareRotation(angle, smooth, rotation, progress)) return false;
    CommitRotation(rotation);
    return true;
}

}  // namespace neet
