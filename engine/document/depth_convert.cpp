// Converting a layer in place to another depth, the list of layers a "to bits" command converts,
// and the test for coloured 1- and 8-bit layers. A conversion builds the new image first and
// changes the layer's kind only once the image is complete, so a refused or failed conversion
// leaves the layer's pixels and kind as they were.
#include <cstdint>
#include <vector>

#include "base/numeric/pixel_value.h"
#include "base/system/progress.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "image/pixel/blend.h"
#include "image/plain/pixel_access.h"
#include "image/raster/halftone.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/depth_convert.h"
#include "image/tiles/masked_blit.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

bool InDocument(const CMangaEngine& doc, const CMangaLayer* layer) {
    if (!layer) return false;
    for (int i = 0; i < doc.layers.GetCount(); ++i)
        if (doc.layers.GetItem(i) == layer) return true;
    return false;
}

// Whether a conversion from kind to the target depth has a pixel rule. 16-bit layers have none:
// their coverage would be dropped without a trace, so they are refused, as are text, vector and
// pen layers to 64 bits (their pixels would stay behind in the 32-bit image).
bool HasRule(int32_t kind, int bits) {
    switch (bits) {
        case 1:
            return kind == kLayer8bpp || kind == kLayer32bpp || kind == kLayer64bpp;
        case 8:
            return kind == kLayer1bpp || kind == kLayer32bpp || kind == kLayer64bpp;
        case 32:
            return kind == kLayer1bpp || kind == kLayer8bpp || kind == kLayer64bpp ||
                   kind == kLayerText || kind == kLayerVector || kind == kLayerPen;
        case 64:
            return kind == kLayer1bpp || kind == kLayer8bpp || kind == kLayer32bpp;
        default:
            return false;
    }
}

int32_t KindOfBits(int bits) {
    switch (bits) {
        case 1:
            return kLayer1bpp;
        case 8:
            return kLayer8bpp;
        case 32:
            return kLayer32bpp;
        default:
            return kLayer64bpp;
    }
}

// Sets working for the duration of a conversion; it ends at 0 whatever it was before.
struct TWorkingScope {
    explicit TWorkingScope(CMangaEngine& d) : doc(d) { doc.working = true; }
    ~TWorkingScope() { doc.working = false; }
    CMangaEngine& doc;
};

// The target image sized to the source and cleared, or false (the image is then cleared).
template <class D, class S>
bool PrepareTarget(CMangaLayer& layer, int bits, CImageTile<D, 128>& dst,
                   const CImageTile<S, 128>& src) {
    if (src.width <= 0 || src.height <= 0 || !layer.PrepareDepth(bits)) return false;
    if (!dst.Resize(src.width, src.height)) return false;
    dst.ClearToDefault();
    return true;
}

// --- Pixel rules (p is never 0) --------------------------------------------------------------

// Ink where the colour laid over white is darker than mid-grey.
uint8_t InkOfColour32(uint32_t p) {
    if ((p >> 24) == 0) return 0;
    TPixel32 d = TPixel32::FromWord(0xFFFFFFFFu);
    BlendLayerNormal32(d, TPixel32::FromWord(p), 255);
    return GetLuminance32(d.ToWord()) < 128 ? 1 : 0;
}

// The same on 16-bit channels; luma 0x7FFF itself counts as ink, as ThresholdToMono64 draws it
// black.
uint8_t InkOfColour64(uint64_t p) {
    if ((p >> 48) == 0) return 0;
    TPixel64 d = TPixel64::FromWord(~uint64_t(0));
    BlendLayerNormal64(d, TPixel64::FromWord(p), 65535);
    return GetLuminance64(d.ToWord()) <= 0x7FFF ? 1 : 0;
}

uint8_t DensityOfColour32(uint32_t p) {
    const int a = int(p >> 24);
    if (a == 0) return 0;
    const int v = 255 - GetLuminance32(p);
    return v > 0 ? BlendValueTrunc8(0, uint8_t(v), a) : 0;
}

uint8_t DensityOfColour64(uint64_t p) {
    const int a16 = int(p >> 48);
    if (a16 == 0) return 0;
    const int e = GetLuminance64(p);
    if (65535 - e <= 0) return 0;
    return BlendValueTrunc8(0, uint8_t(255 - (e >> 8)), a16 >> 8);
}

// Transparent pixels, whatever their colour bits, stay empty.
uint64_t Widen32(int, int, uint32_t p) {
    return (p >> 24) != 0 ? Pixel32To64(p) : 0;
}

// An 8-bit density in the layer colour over a cleared 64-bit pixel; 255 gives the full colour.
uint64_t Colour64OfDensity(uint64_t colour, uint8_t d) {
    TPixel64 out = TPixel64::FromWord(0);
    BlendLayerNormal64(out, TPixel64::FromWord(colour), uint16_t(d * 257u));
    return out.ToWord();
}

// --- Conversions by target -------------------------------------------------------------------

bool To1(CMangaLayer& l, TProgressFunc progress) {
    CMangaLayer::Image1& dst = l.GetImage1();
    switch (l.GetKind()) {
        case kLayer8bpp: {
            const CMangaLayer::Image8& src = l.GetImage8();
            if (!PrepareTarget(l, 1, dst, src)) return false;
            if (l.GetHalftoneType() == 0)
                return ConvertTiledDepth(
                    dst, src, [](int, int, uint8_t d) { return uint8_t(d >= 128); }, progress);
            const CHalftoneScreen& screen = l.GetHalftoneScreen();
            const int ox = l.GetOffsetX(), oy = l.GetOffsetY();
            // The screen stands in document space, as the halftone preview draws it.
            return ConvertTiledDepth(
                dst, src,
                [&](int x, int y, uint8_t d) {
                    return uint8_t(screen.Test(x + ox, y + oy, d) != 0);
                },
                progress);
        }
        case kLayer32bpp: {
            const CMangaLayer::Image32& src = l.GetImage32();
            return PrepareTarget(l, 1, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [](int, int, uint32_t p) { return InkOfColour32(p); }, progress);
        }
        case kLayer64bpp: {
            const CMangaLayer::Image64& src = l.GetImage64();
            return PrepareTarget(l, 1, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [](int, int, uint64_t p) { return InkOfColour64(p); }, progress);
        }
        default:
            return false;
    }
}

bool To8(CMangaLayer& l, bool densityFromColour, TProgressFunc progress) {
    CMangaLayer::Image8& dst = l.GetImage8();
    switch (l.GetKind()) {
        case kLayer1bpp: {
            const CMangaLayer::Image1& src = l.GetImage1();
            // The luma is read before the colour becomes black.
            const uint8_t d =
                densityFromColour ? uint8_t(255 - GetLuminance32(l.GetColor())) : uint8_t(255);
            return PrepareTarget(l, 8, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [d](int, int, uint8_t) { return d; }, progress);
        }
        case kLayer32bpp: {
            const CMangaLayer::Image32& src = l.GetImage32();
            return PrepareTarget(l, 8, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [](int, int, uint32_t p) { return DensityOfColour32(p); },
                       progress);
        }
        case kLayer64bpp: {
            const CMangaLayer::Image64& src = l.GetImage64();
            return PrepareTarget(l, 8, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [](int, int, uint64_t p) { return DensityOfColour64(p); },
                       progress);
        }
        default:
            return false;
    }
}

// Both wide targets take 1- and 8-bit layers the same way: set bits, or screened densities, or
// densities painted in the layer colour.
template <class D, class Paint>
bool FromInk(CMangaLayer& l, int bits, CImageTile<D, 128>& dst,
             typename CImageTile<D, 128>::Pixel colour, Paint paint, TProgressFunc progress) {
    using Pixel = typename CImageTile<D, 128>::Pixel;
    if (l.Is1bpp()) {
        const CMangaLayer::Image1& src = l.GetImage1();
        return PrepareTarget(l, bits, dst, src) &&
               ConvertTiledDepth(
                   dst, src, [colour](int, int, uint8_t) { return colour; }, progress);
    }
    const CMangaLayer::Image8& src = l.GetImage8();
    if (!PrepareTarget(l, bits, dst, src)) return false;
    const CHalftoneScreen& screen = l.GetHalftoneScreen();
    if (screen.Type() != kHalftoneNone) {
        const int ox = l.GetOffsetX(), oy = l.GetOffsetY();
        return ConvertTiledDepth(
            dst, src,
            [&](int x, int y, uint8_t d) {
                return screen.Test(x + ox, y + oy, d) ? colour : Pixel(0);
            },
            progress);
    }
    return ConvertTiledDepth(
        dst, src, [&](int, int, uint8_t d) { return paint(d); }, progress);
}

// A text layer's image lands at its text offset in an image of the document's size.
bool TextTo32(CMangaLayer& l, int docWidth, int docHeight) {
    CMangaLayer::Image32& image = l.GetImage32();
    CMangaLayer::Image32 copy;
    if (!copy.CopyFrom(image)) return false;
    const int w = l.GetLayerWidth(), h = l.GetLayerHeight();
    if (!l.SetSize(docWidth, docHeight)) return false;
    if (copy.width == 0 || copy.height == 0) return true;
    TPaintContext32 ctx;
    InitPaintContext32ForSlot(ctx, kOpNormal, -1);
    ctx.opacity = 255;
    const CTextLayerData& text = l.GetText();
    if (Composite(ctx, image, text.offsetX, text.offsetY, copy, 0, 0, copy.width, copy.height))
        return true;
    // A box wholly off the canvas composites nothing and loses nothing that shows; a tile that
    // could not be had puts the text image back as it was.
    if (image.CountFailedAllocations() == 0) return true;
    if (l.SetSize(w, h)) image.CopyFrom(copy);
    return false;
}

bool To32(CMangaLayer& l, int docWidth, int docHeight, TProgressFunc progress) {
    CMangaLayer::Image32& dst = l.GetImage32();
    switch (l.GetKind()) {
        case kLayer1bpp:
        case kLayer8bpp: {
            const uint32_t c = l.GetColor();
            return FromInk(
                l, 32, dst, c, [c](uint8_t d) { return PaintPixelValue32(0, c, d); }, progress);
        }
        case kLayer64bpp: {
            const CMangaLayer::Image64& src = l.GetImage64();
            return PrepareTarget(l, 32, dst, src) &&
                   ConvertTiledDepth(
                       dst, src, [](int, int, uint64_t p) { return Pixel64To32(p); }, progress);
        }
        case kLayerText:
            return TextTo32(l, docWidth, docHeight);
        case kLayerVector:
        case kLayerPen:
            // Their drawn pixels are already in the 32-bit image, which stays.
            return l.PrepareDepth(32);
        default:
            return false;
    }
}

bool To64(CMangaLayer& l, TProgressFunc progress) {
    CMangaLayer::Image64& dst = l.GetImage64();
    switch (l.GetKind()) {
        case kLayer1bpp:
        case kLayer8bpp: {
            const uint64_t c = Pixel32To64(l.GetColor());
            return FromInk(
                l, 64, dst, c, [c](uint8_t d) { return Colour64OfDensity(c, d); }, progress);
        }
        case kLayer32bpp: {
            const CMangaLayer::Image32& src = l.GetImage32();
            return PrepareTarget(l, 64, dst, src) && ConvertTiledDepth(dst, src, Widen32, progress);
        }
        default:
            return false;
    }
}

// Whether the image of the layer's own depth was ever sized; text, vector and pen layers check
// their own.
bool SourceSized(const CMangaLayer& l) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            return l.GetImage1().width > 0 && l.GetImage1().height > 0;
        case kLayer8bpp:
            return l.GetImage8().width > 0 && l.GetImage8().height > 0;
        case kLayer32bpp:
            return l.GetImage32().width > 0 && l.GetImage32().height > 0;
        case kLayer64bpp:
            return l.GetImage64().width > 0 && l.GetImage64().height > 0;
        default:
            return true;
    }
}

// The frame every conversion shares: checks, the new image, then the layer's kind, stamp and
// derived images.
bool ConvertLayer(CMangaEngine& doc, CMangaLayer* layer, int bits, bool densityFromColour,
                  TProgressFunc progress) {
    if (!InDocument(doc, layer)) return false;
    const int32_t target = KindOfBits(bits);
    const int32_t kind = layer->GetKind();
    if (kind == target) return true;
    // A source never sized has nothing to give; its layer stays as it is.
    if (!HasRule(kind, bits) || !SourceSized(*layer)) return false;

    TWorkingScope working(doc);
    const uint64_t stamp = layer->GetChangeStamp();
    bool ok = false;
    switch (bits) {
        case 1:
            ok = To1(*layer, progress);
            break;
        case 8:
            ok = To8(*layer, densityFromColour, progress);
            break;
        case 32:
            ok = To32(*layer, doc.width, doc.height, progress);
            break;
        default:
            ok = To64(*layer, progress);
            break;
    }
    if (!ok) {
        // The source pixels are untouched; the half-made image goes (an 8-bit layer's 1-bit
        // image is its halftone preview, which the refresh draws again).
        if (kind != kLayerText && kind != kLayerVector && kind != kLayerPen) {
            switch (bits) {
                case 1:
                    layer->GetImage1().ClearToDefault();
                    break;
                case 8:
                    layer->GetImage8().ClearToDefault();
                    break;
                case 32:
                    layer->GetImage32().ClearToDefault();
                    break;
                default:
                    layer->GetImage64().ClearToDefault();
                    break;
            }
        }
        layer->OnUpdate();
        return false;
    }

    layer->SetKind(target);
    if (bits == 1 || bits == 8) {
        layer->SetProtectAlpha(0);
        if (bits == 8 && densityFromColour && kind == kLayer1bpp) layer->SetColor(0xFF000000u);
    }
    layer->MarkChanged();
    layer->SetChangeStamp(stamp + 1);
    layer->Optimize();
    layer->FreeOtherDepths();
    if (bits == 8) layer->RefreshHalftone();
    layer->ResizeBackups();
    doc.BackupActiveLayer();
    doc.ResizeLayerMips(layer);
    layer->OnUpdate();
    if (bits == 1 || bits == 8) layer->GetOverlay().Rasterize();
    return true;
}

}  // namespace

bool CMangaEngine::ConvertTo1bpp(CMangaLayer* layer, TProgressFunc progress) {
    return ConvertLayer(*this, layer, 1, false, progress);
}

bool CMangaEngine::ConvertTo8bpp(CMangaLayer* layer, bool densityFromColour,
                                 TProgressFunc progress) {
    return ConvertLayer(*this, layer, 8, densityFromColour, progress);
}

bool CMangaEngine::ConvertTo32bpp(CMangaLayer* layer, TProgressFunc progress) {
    return ConvertLayer(*this, layer, 32, false, progress);
}

bool CMangaEngine::ConvertTo64bpp(CMangaLayer* layer, TProgressFunc progress) {
    return ConvertLayer(*this, layer, 64, false, progress);
}

std::vector<int32_t> CMangaEngine::GetLayersToConvert(int bits) const {
    std::vector<int32_t> out;
    if (bits != 1 && bits != 8 && bits != 32) return out;
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!l || !IsLayerSelected(i)) continue;
        const int32_t k = l->GetKind();
        const bool already = bits == 1   ? k == kLayer1bpp
                             : bits == 8 ? (k == kLayer8bpp || k == kLayer16bpp)
                                         : (k == kLayer32bpp || k == kLayer64bpp);
        if (already || !l->GetVisible() || l->GetLocked() || l->GetMasking()) continue;
        const bool raster =
            k == kLayer1bpp || k == kLayer8bpp || k == kLayer32bpp || k == kLayer64bpp;
        const bool text = k == kLayerText && bits == 32;
        if (raster || text) out.push_back(i);
    }
    return out;
}

bool CMangaEngine::HasColouredMonoLayers() const {
    for (int i = 0; i < layers.GetCount(); ++i) {
        const CMangaLayer* l = GetLayer(i);
        if (!l || (!l->Is1bpp() && !l->Is8bpp())) continue;
        const uint32_t c = l->GetColor();
        if (c != 0xFF000000u && c != 0xFFFFFFFFu) return true;
    }
    return false;
}

}  // namespace neet
