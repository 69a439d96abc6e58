// Single-property setters of a layer (with the range checks values from files need), the
// halftone setting of 8-bit layers, change stamps and the content and colour queries.
#include <algorithm>
#include <cmath>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_images_internal.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"

namespace neet {

namespace {

// SetHalftone and RefreshHalftone both raise smaller line counts to this, so 3 lines become 5.
constexpr int kMinHalftoneLines = 5;
// A picker square larger than this would only average the canvas.
constexpr int kMaxSampleRadius = 1024;

// Halftone patterns are built for a resolution, and a layer outside a document has none of its
// own, so 600 is used, as for pen strokes.
int DocumentDpi(const CMangaEngine* engine) {
    return engine ? engine->GetDpi() : 600;
}

}  // namespace

bool CMangaLayer::SetAlpha(int alpha) {
    // Tested before the cast, which would otherwise wrap: 256 would become 0 and hide the layer.
    if (alpha < 0 || alpha > 255) return false;
    prop.alpha = static_cast<uint8_t>(alpha);
    return true;
}

bool CMangaLayer::SetBlendMode(int32_t mode) {
    if (mode < kLayerModeFirst || mode > kLayerModeLast) return false;
    prop.mode = mode;
    return true;
}

bool CMangaLayer::SetMaskingType(int32_t type) {
    if (type != 0 && type != 1) return false;
    prop.maskingType = type;
    return true;
}

bool CMangaLayer::SetFrameNumber(int32_t frames) {
    // Playback multiplies the frame time by it; none or a negative count means nothing.
    if (frames < 1) return false;
    prop.frameNum = frames;
    return true;
}

// Changes only the kind number. No pixels are converted, so the caller must have the image of the
// new kind filled, since the other methods choose their image by this number.
bool CMangaLayer::SetKind(int32_t kind) {
    if (!IsValidLayerKind(kind)) return false;
    prop.kind = kind;
    return true;
}

void CMangaLayer::SetMoveOffset(double x, double y) {
    // Position and start are set alike, so the distance moved since the start is 0 afterwards.
    prop.moveX = prop.moveStartX = x;
    prop.moveY = prop.moveStartY = y;
}

// Kind and mode are checked before anything is copied, so a refused call leaves the layer
// unchanged. The other values are taken as they come; RefreshHalftone, for one, then brings a low
// line count into range.
bool CMangaLayer::SetProp(const CMangaLayerProp& other) {
    if (!IsValidLayerKind(other.kind) || other.mode < kLayerModeFirst ||
        other.mode > kLayerModeLast)
        return false;
    prop.CopyFrom(other);
    // Without an enabled mask, editing must not stay aimed at it.
    if (!IsMaskEnabled()) prop.editTarget = 0;
    return true;
}

// --- Change stamps -----------------------------------------------------------------------------

void CMangaLayer::SetChangeStamp(uint64_t stamp) {
    // Text and pen layers are stamped through image32, where their pixels are drawn. This choice
    // of image must match the one in GetChangeStamp, or a stamp set here would not be read back.
    TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer1bpp:
            im.image1.SetAllCounters(stamp);
            break;
        case kLayer8bpp:
            im.image8.SetAllCounters(stamp);
            break;
        case kLayer16bpp:
            im.image16.SetAllCounters(stamp);
            break;
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            im.image32.SetAllCounters(stamp);
            break;
        case kLayer64bpp:
            im.image64.SetAllCounters(stamp);
            break;
        default:
            break;
    }
}

// Gives the highest tile counter, so a change to a single tile is enough to raise it. Kinds
// without an image of their own, such as folders and vector layers, give 0.
uint64_t CMangaLayer::GetChangeStamp() const {
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer1bpp:
            return im.image1.MaxCounter();
        case kLayer8bpp:
            return im.image8.MaxCounter();
        case kLayer16bpp:
            return im.image16.MaxCounter();
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            return im.image32.MaxCounter();
        case kLayer64bpp:
            return im.image64.MaxCounter();
        default:
            return 0;
    }
}

// --- Halftone ----------------------------------------------------------------------------------

namespace {

// The 1-bit preview takes the 8-bit image's size.
void SizeHalftonePreview(TLayerImages& im) {
    // At an unchanged size, emptying the tiles and levels is enough and the levels need no new
    // sizes.
    if (im.image1.width == im.image8.width && im.image1.height == im.image8.height) {
        im.image1.ClearToDefault();
        im.mip1.ClearLevels();
        return;
    }
    im.image1.Resize(im.image8.width, im.image8.height);
    // ResizeLevels is given no size, so the base must be resized and attached before it runs.
    im.mip1.AttachBase(&im.image1);
    im.mip1.ResizeLevels();
}

}  // namespace

// Type 0 turns the halftone off, 1 to 3 choose a pattern. The pattern is rebuilt in either case of
// resizePreview, but without it the 1-bit preview keeps its old dots until it is drawn again.
bool CMangaLayer::SetHalftone(int32_t type, int32_t lines, bool resizePreview) {
    if (prop.kind != kLayer8bpp) return false;
    if (type < 0 || type > 3) return false;
    prop.halftoneType = type;
    prop.halftoneLine = std::max(lines, kMinHalftoneLines);
    TLayerImages& im = *images;
    if (type == 0) {
        im.halftone.Clear();
        return true;
    }
    im.halftone.Build(type, prop.halftoneLine, DocumentDpi(engine));
    if (resizePreview) {
        SizeHalftonePreview(im);
        DrawHalftoneRect(im.image8.GetTileBounds());
    }
    return true;
}

// Rebuilds pattern and preview from the stored properties, for when these, the 8-bit image or the
// resolution changed by another way than SetHalftone. An unknown type is treated as off here, not
// refused.
void CMangaLayer::RefreshHalftone() {
    if (prop.kind != kLayer8bpp) return;
    if (prop.halftoneLine < kMinHalftoneLines) prop.halftoneLine = kMinHalftoneLines;
    TLayerImages& im = *images;
    if (prop.halftoneType <= 0 || prop.halftoneType > 3) {
        im.halftone.Clear();
        return;
    }
    im.halftone.Build(prop.halftoneType, prop.halftoneLine, DocumentDpi(engine));
    SizeHalftonePreview(im);
    DrawHalftoneRect(im.image8.GetTileBounds());
}

// --- Content queries ---------------------------------------------------------------------------

bool CMangaLayer::HasContent() const {
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer1bpp:
            return im.image1.HasContent();
        case kLayer8bpp:
            return im.image8.HasContent();
        case kLayer16bpp:
            return im.image16.HasContent();
        case kLayer32bpp:
        case kLayerPen:
            return im.image32.HasContent();
        case kLayer64bpp:
            return im.image64.HasContent();
        default:
            return false;
    }
}

bool CMangaLayer::HasPendingPenWork() const {
    // The kind is tested first, so pen is used only on a pen layer.
    return prop.kind == kLayerPen && pen->HasPendingWork();
}

bool CMangaLayer::HasSelectedPointShape() const {
    if (prop.locked || prop.kind != kLayerVector) return false;
    const CMangaLayerVector& v = *shapes;
    for (int i = 0; i < v.GetCount(); ++i) {
        if (v.IsSelected(i) && v.GetItem(i)->IsPointListKind()) return true;
    }
    return false;
}

namespace {

// Sums over the square of side 2r + 1 around (x, y); pixels outside the image count as 0.
template <class Img, class Visit>
void VisitSquare(const Img& image, int64_t x, int64_t y, int r, Visit visit) {
    // The visitor is called for pixels outside the image too, so the count is (2r + 1) squared
    // wherever the square lies. An edge therefore thins the average, just as transparent pixels
    // do.
    for (int64_t py = y - r; py <= y + r; ++py) {
        for (int64_t px = x - r; px <= x + r; ++px) {
            const bool inside = px >= 0 && py >= 0 && px < image.width && py < image.height;
            visit(inside ? image.GetPixel(int(px), int(py)) : 0);
        }
    }
}

// Colour average weighted by alpha, alpha averaged plainly; channel width Bits (8 or 16).
template <int Bits, class Img>
uint64_t SampleColourSquare(const Img& image, int64_t x, int64_t y, int r) {
    // The sums cannot overflow: at 16 bits and the largest radius they stay near 2 to the power
    // 54.
    constexpr uint64_t kMask = (uint64_t(1) << Bits) - 1;
    uint64_t sum[3] = {}, alphaSum = 0, count = 0;
    VisitSquare(image, x, y, r, [&](uint64_t p) {
        const uint64_t a = (p >> (3 * Bits)) & kMask;
        // Weighting by alpha keeps clear pixels from darkening the colour. With r = 1, one opaque
        // pure red pixel among eight clear ones gives red 255 * 255 / 255 = 255 and alpha 255 / 9
        // = 28.
        for (int c = 0; c < 3; ++c) sum[c] += ((p >> (c * Bits)) & kMask) * a;
        alphaSum += a;
        ++count;
    });
    // Nothing visible in the square; this also guards the division by alphaSum below.
    if (alphaSum == 0) return 0;
    uint64_t out = (alphaSum / count) << (3 * Bits);
    for (int c = 0; c < 3; ++c) out |= (sum[c] / alphaSum) << (c * Bits);
    return out;
}

}  // namespace

// Takes document coordinates and averages the square around the point in the layer's own depth.
// With keepAlpha the result is always true and defaults to transparent; without it the default is
// white, and false tells that this layer shows nothing there or is of a kind not sampled, pen
// layers among them.
bool CMangaLayer::SampleColor(int x, int y, uint32_t& colour, int radius, bool keepAlpha) const {
    colour = keepAlpha ? 0u : 0xFFFFFFFFu;
    bool found = keepAlpha;
    const int r = std::clamp(radius, 0, kMaxSampleRadius);
    const int64_t lx = int64_t(x) - prop.ofsx;
    const int64_t ly = int64_t(y) - prop.ofsy;
    const TLayerImages& im = *images;
    switch (prop.kind) {
        case kLayer1bpp: {
            uint64_t set = 0, count = 0;
            VisitSquare(im.image1, lx, ly, r, [&](uint64_t p) {
                set += p & 1;
                ++count;
            });
            // Half or more set pixels give black: with nine pixels, five are enough (10 >= 9) and
            // four are not (8 < 9). Otherwise the default colour stands.
            if (set * 2 >= count) colour = 0xFF000000u;
            found = true;
            break;
        }
        case kLayer8bpp: {
            uint64_t sum = 0, count = 0;
            VisitSquare(im.image8, lx, ly, r, [&](uint64_t p) {
                sum += p;
                ++count;
            });
            // Coverage is ink, so it is inverted into brightness: an average of 64 gives grey 191.
            // The count is at least 1, since radius 0 still visits one pixel.
            const uint32_t grey = 255u - uint32_t(sum / count);
            colour = (colour & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
            found = true;
            break;
        }
        case kLayer32bpp: {
            const uint64_t p = SampleColourSquare<8>(im.image32, lx, ly, r);
            if (p != 0) {
                colour = uint32_t(p);
                found = true;
            }
            break;
        }
        case kLayer64bpp: {
            const uint64_t p = SampleColourSquare<16>(im.image64, lx, ly, r);
            if (p != 0) {
                // Each 16-bit channel is cut to its high byte and keeps its place in the order, so
                // 0x80FF becomes 0x80.
                colour = uint32_t((p >> 8) & 0xFF) | uint32_t((p >> 24) & 0xFF) << 8 |
                         uint32_t((p >> 40) & 0xFF) << 16 | uint32_t((p >> 56) & 0xFF) << 24;
                found = true;
            }
            break;
        }
        default:
            break;
    }
    // Without keepAlpha the averaged alpha is overwritten, so even a faint colour comes back
    // opaque.
    if (!keepAlpha) colour |= 0xFF000000u;
    return found;
}

}  // namespace neet
