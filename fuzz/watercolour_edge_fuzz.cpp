// The watercolour edge driven with arbitrary settings, images and rectangles: hostile effect
// fields and setter values, 8-, 32- and 64-bit images of odd sizes, whole updates and rectangle
// updates anywhere (huge, negative, empty), and the kernels called directly. The rules checked:
// nothing crashes, no update makes a tile of the image it reads, and a rectangle update leaves
// the rectangle as a whole update of the same image does.
#include <cstdint>
#include <vector>

#include "engine/layer/layer_effect.h"
#include "fuzz/fuzz_input.h"
#include "image/effect/edge_mask.h"
#include "image/tiles/tile_image.h"

namespace watercolour_edge_fuzz {

using namespace neet;

// Image sides stop at 300 while corners run from -40 to 340 and sizes from -5, so a rectangle can
// hang over an edge, miss the image or be empty. The raw branch adds extreme coordinates.
TRect AnyRect(TFuzzInput& in) {
    if (in.Range(0, 7) == 0) return TRect(in.I32(), in.I32(), in.I32(), in.I32());
    return TRect(in.Range(-40, 340), in.Range(-40, 340), in.Range(-5, 300), in.Range(-5, 300));
}

// The raw branch writes the fields directly, so the update meets values that no setter has
// handled. The other branch sends the widths and alphas through the setters.
void Settings(TFuzzInput& in, CMangaLayerEffect& e) {
    if (in.Bool()) {
        e.type = in.I32();
        e.edgeWidth = in.I32();
        e.edgeAlpha = in.I32();
    } else {
        e.SetType(in.Range(0, 3));
        e.SetEdgeWidth(in.I32());
        e.SetEdgeAlpha(in.I32());
    }
    e.SetIgnore(in.Bool());
}

template <class Img>
void Paint(TFuzzInput& in, Img& image) {
    const int blobs = in.Range(0, 12);
    for (int i = 0; i < blobs; ++i) {
        const int x = in.Range(-20, 320), y = in.Range(-20, 320);
        const int w = in.Range(0, 200), h = in.Range(0, 200);
        const uint64_t v = in.U64();
        // A 300-pixel side spans three 128-pixel tiles, so tile index 3 falls outside the image,
        // as smaller indices do on smaller images.
        if (in.Range(0, 5) == 0)
            image.SetTileValue(in.Range(0, 3), in.Range(0, 3), typename Img::Pixel(v));
        else
            image.FillRect(x, y, w, h, typename Img::Pixel(v));
    }
}

template <class Img>
bool Same(const Img& a, const Img& b, const TRect& r) {
    // Clipping first keeps the reads inside the image. A rectangle that misses it leaves nothing
    // to compare and counts as equal.
    const TRect c = TRect::Intersect(r, TRect(a.width, a.height));
    for (int y = c.y; y < c.Bottom(); ++y)
        for (int x = c.x; x < c.Right(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

template <class Img>
void Colour(TFuzzInput& in, int w, int h) {
    Img image(w, h);
    Paint(in, image);
    CMangaLayerEffect strokes;
    Settings(in, strokes);
    // Only the branch for this pixel width is compiled, which also lets the lambda below return a
    // different level type for each.
    auto update = [](CMangaLayerEffect& e, const Img& img, const TRect* r) {
        if constexpr (Img::kBitsPerPixel == 32)
            return e.Update32(img, r);
        else
            return e.Update64(img, r);
    };
    auto output = [](const CMangaLayerEffect& e) {
        if constexpr (Img::kBitsPerPixel == 32)
            return e.GetLevel32(0);
        else
            return e.GetLevel64(0);
    };
    // The rectangle updates below build on the state this whole update leaves in the effect.
    update(strokes, image, nullptr);
    const int rounds = in.Range(0, 4);
    for (int i = 0; i < rounds && !in.Empty(); ++i) {
        const TRect r = AnyRect(in);
        Paint(in, image);
        // Counted after Paint, which may allocate tiles itself, so a difference can only come from
        // the update.
        const int tiles = image.CountAllocatedTiles();
        if (!update(strokes, image, &r)) continue;
        FUZZ_CHECK(image.CountAllocatedTiles() == tiles);
        if (!strokes.IsActive()) continue;
        // A fresh effect carries nothing over from earlier rounds, so it shows what the settings
        // and image alone produce.
        CMangaLayerEffect whole;
        whole.CopySettings(strokes);
        if (!update(whole, image, nullptr)) continue;
        FUZZ_CHECK(output(strokes) && output(whole));
        // Paint may have changed pixels outside r that the rectangle update was not told about, so
        // only r is compared.
        FUZZ_CHECK(Same(*output(strokes), *output(whole), r));
    }
}

void Kernels(TFuzzInput& in, int w, int h) {
    CImageTile<CImage32, 128> image(w, h);
    Paint(in, image);
    CImageTile<CImage8, 128> mask(w, h);
    TEdgeEffectParam p;
    p.kind = in.I32();
    p.width = in.I32();
    p.strength = in.I32();
    p.falloff = in.Bool();
    p.ignoreBorder = in.Bool();
    const TRect r = AnyRect(in);
    const bool whole = in.Bool();
    // A threshold below 0 lets even a value of 0 pass, so mask tiles are requested where there is
    // no edge; from 255 up nothing passes, because the curve ends at 255. The order matters: this
    // call fills the mask, the next widens it and the last paints through it.
    ExtractEdgeMask32(image, mask, whole ? nullptr : &r, in.Range(-5, 300), p);
    SpreadEdgeMask(mask, p, whole ? nullptr : &r);
    PaintEdge32(image, mask, p, whole ? nullptr : &r);
}

}  // namespace watercolour_edge_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace watercolour_edge_fuzz;
    TFuzzInput in(data, size);
    const int w = in.Range(0, 300), h = in.Range(0, 300);
    switch (in.Range(0, 3)) {
        case 0:
            Colour<CImageTile<CImage32, 128>>(in, w, h);
            break;
        case 1:
            Colour<CImageTile<CImage64, 128>>(in, w, h);
            break;
        case 2: {
            CImageTile<CImage8, 128> image(w, h);
            Paint(in, image);
            CMangaLayerEffect e;
            Settings(in, e);
            e.Update8bpp(image, nullptr, in.U32());
            const TRect r = AnyRect(in);
            e.Update8bpp(image, &r, in.U32());
            break;
        }
        default:
            Kernels(in, w, h);
            break;
    }
    return 0;
}
