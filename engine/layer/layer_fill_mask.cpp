/*
 * Blends one colour into the current layer's pixels or layer mask, weighted by an 8-bit coverage
 * image. FillByMask holds the whole sequence, and a traits struct for each target supplies the
 * image, its offset, the history call and the compositor calls. Control runs from the checks
 * through the history step, the selection cut and the blend to tile optimisation. That order
 * matters: whatever can refuse the fill comes before the first write, so a refusal leaves both
 * image and coverage as they were. The cut writes into the caller's coverage, which therefore may
 * come back changed.
 */
#include "engine/layer/layer_fill_mask.h"

#include <cstdint>
#include <string>

#include "base/numeric/math_util.h"
#include "base/numeric/pixel_value.h"
#include "base/system/object_list.h"
#include "base/system/parallel.h"
#include "base/system/profiler.h"
#include "base/system/ui_scale.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

using Coverage = CImageTile<CImage8, 128>;

// 8-bit layers and layer masks store ink density: black is full ink, white none.
uint8_t InkOf(uint32_t colour) {
    // An average of 255 gives ink 0, 200 gives 55 and 0 gives 255. Colour 0 and opaque black both
    // end at 255, so the Init functions tell erasing from painting by the op and not by the ink.
    return static_cast<uint8_t>(255 - GetAverage32(colour));
}

// The per-depth differences of a fill: target image, its offset, history entry, paint context
// and compositors.
struct TFill1 {
    using Image = CImageTile<CImage1, 128>;
    using Context = TPaintContext1;
    static constexpr bool kTilePath = false;
    static constexpr bool kProfiled = true;
    static constexpr bool kIsLayerMask = false;
    // Null for a layer of another kind makes FillByMask return before a history step is recorded.
    static Image* Target(CMangaLayer& l) { return l.Is1bpp() ? &l.GetImage1() : nullptr; }
    static int OffsetX(const CMangaLayer& l) { return l.GetOffsetX(); }
    static int OffsetY(const CMangaLayer& l) { return l.GetOffsetY(); }
    static bool Push(CFillHistory& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect1(i, r, index, label);
    }
    static void Init(Context& ctx, uint32_t colour, const CMangaLayer&) {
        // Dark colours set bits, light ones and erasing clear them.
        const bool set = colour != 0 && GetLuminance32(colour) < 128;
        // Opaque black, 0xFF000000, has luma 0 and is not 0, so it sets bits. Colour 0 has the
        // same luma but takes the clearing op, which is why it is tested separately.
        InitPaintContext8From1(ctx, set ? kOpUnion : kOpSubKeepAlpha);
    }
    static void Rows(Context& ctx, Image& t, int x, int y, const Coverage& m, const TRect& d) {
        Composite(ctx, t, x, y, m, d.x, d.y, d.w, d.h);
    }
    // Not reached at run time because kTilePath is false, but FillByMask tests that flag in a
    // plain if, so the call must still compile.
    static bool Tiles(Context&, Image&, int, int, const Coverage&, const TRect&) { return false; }
};

struct TFill8 {
    using Image = CImageTile<CImage8, 128>;
    using Context = TPaintContext8;
    static constexpr bool kTilePath = true;
    static constexpr bool kProfiled = true;
    static constexpr bool kIsLayerMask = false;
    static Image* Target(CMangaLayer& l) { return l.Is8bpp() ? &l.GetImage8() : nullptr; }
    static int OffsetX(const CMangaLayer& l) { return l.GetOffsetX(); }
    static int OffsetY(const CMangaLayer& l) { return l.GetOffsetY(); }
    static bool Push(CFillHistory& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect8(i, r, index, label);
    }
    static void Init(Context& ctx, uint32_t colour, const CMangaLayer&) {
        // The op is picked from the raw colour word, since the ink stored next no longer shows
        // whether the colour was 0.
        InitPaintContext8(ctx, colour == 0 ? kOpSubKeepAlpha : kOpNormalKeepAlpha);
        ctx.colour = InkOf(colour);
    }
    static void Rows(Context& ctx, Image& t, int x, int y, const Coverage& m, const TRect& d) {
        Composite(ctx, t, x, y, m, d.x, d.y, d.w, d.h);
    }
    static bool Tiles(Context& ctx, Image& t, int dx, int dy, const Coverage& m, const TRect& d) {
        return CompositeTilesParallel(ctx, t, dx, dy, m, d);
    }
};

// Erasing takes alpha away; a colour blends over, keeping the alpha under a transparency lock.
inline PaintOp ColourOp(uint32_t colour, const CMangaLayer& l) {
    // Only the whole word 0 erases. 0x00FFFFFF also has zero alpha, yet it goes on to the blending
    // ops.
    if (colour == 0) return kOpErase;
    return l.GetProtectAlpha() ? kOpNormalKeepAlpha : kOpNormal;
}

struct TFill32 {
    using Image = CImageTile<CImage32, 128>;
    using Context = TPaintContext32;
    static constexpr bool kTilePath = true;
    static constexpr bool kProfiled = true;
    static constexpr bool kIsLayerMask = false;
    static Image* Target(CMangaLayer& l) { return l.Is32bppOrPen() ? &l.GetImage32() : nullptr; }
    static int OffsetX(const CMangaLayer& l) { return l.GetOffsetX(); }
    static int OffsetY(const CMangaLayer& l) { return l.GetOffsetY(); }
    static bool Push(CFillHistory& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect32(i, r, index, label);
    }
    static void Init(Context& ctx, uint32_t colour, const CMangaLayer& l) {
        InitPaintContext32(ctx, ColourOp(colour, l));
        ctx.colour = TPixel32::FromWord(colour);
        // Read afresh for each fill, so a change of the blend setting applies from the next fill
        // on.
        ctx.linear = IsLinearLightBlend();
    }
    static void Rows(Context& ctx, Image& t, int x, int y, const Coverage& m, const TRect& d) {
        Composite(ctx, t, x, y, m, d.x, d.y, d.w, d.h);
    }
    static bool Tiles(Context& ctx, Image& t, int dx, int dy, const Coverage& m, const TRect& d) {
        // Coverage is 8-bit while the target is 32-bit, hence the From8 compositor here and in
        // TFill64; TFill8 has equal depths and uses the plain one.
        return CompositeTilesFrom8Parallel(ctx, t, dx, dy, m, d);
    }
};

struct TFill64 {
    using Image = CImageTile<CImage64, 128>;
    using Context = TPaintContext64;
    static constexpr bool kTilePath = true;
    static constexpr bool kProfiled = true;
    static constexpr bool kIsLayerMask = false;
    static Image* Target(CMangaLayer& l) { return l.Is64bpp() ? &l.GetImage64() : nullptr; }
    static int OffsetX(const CMangaLayer& l) { return l.GetOffsetX(); }
    static int OffsetY(const CMangaLayer& l) { return l.GetOffsetY(); }
    static bool Push(CFillHistory& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRect64(i, r, index, label);
    }
    static void Init(Context& ctx, uint32_t colour, const CMangaLayer& l) {
        InitPaintContext64(ctx);
        // This initialiser takes no op, unlike the 32-bit one, so the op has to be set by hand
        // afterwards.
        ctx.op = ColourOp(colour, l);
        // The 32-bit colour word is widened to 16-bit channels first, because the 64-bit pixel is
        // built from a 64-bit word.
        ctx.colour = TPixel64::FromWord(Pixel32To64(colour));
        ctx.linear = IsLinearLightBlend();
    }
    static void Rows(Context& ctx, Image& t, int x, int y, const Coverage& m, const TRect& d) {
        Composite(ctx, t, x, y, m, d.x, d.y, d.w, d.h);
    }
    static bool Tiles(Context& ctx, Image& t, int dx, int dy, const Coverage& m, const TRect& d) {
        return CompositeTilesFrom8Parallel(ctx, t, dx, dy, m, d);
    }
};

struct TFill16 {
    using Image = CImageTile<CImage16, 128>;
    using Context = TPaintContext16;
    static constexpr bool kTilePath = false;
    static constexpr bool kProfiled = false;
    static constexpr bool kIsLayerMask = true;
    // The target hangs on the layer having a mask, not on the layer's kind, so a mask on any kind
    // of layer can be filled.
    static Image* Target(CMangaLayer& l) { return l.GetMask() ? &l.GetMask()->image : nullptr; }
    // Dereferences the mask unchecked. FillByMask calls Target first and stops on null, and that
    // order must be kept.
    static int OffsetX(const CMangaLayer& l) { return l.GetMask()->GetOffsetX(); }
    static int OffsetY(const CMangaLayer& l) { return l.GetMask()->GetOffsetY(); }
    static bool Push(CFillHistory& u, const Image& i, const TRect& r, int index,
                     const std::string& label) {
        return u.PushRectMask(i, r, index, label);
    }
    static void Init(Context& ctx, uint32_t colour, const CMangaLayer&) {
        InitPaintContext16(ctx);
        ctx.op = colour == 0 ? kOpSubKeepAlpha : kOpNormalKeepAlpha;
        // Ink is computed in 8 bits and then widened, so a mask takes the same 256 ink levels as
        // an 8-bit layer.
        ctx.colour = Pixel8To16(InkOf(colour));
    }
    static void Rows(Context& ctx, Image& t, int x, int y, const Coverage& m, const TRect& d) {
        Composite(ctx, t, x, y, m, d.x, d.y, d.w, d.h);
    }
    static bool Tiles(Context&, Image&, int, int, const Coverage&, const TRect&) { return false; }
};

// Profiler slots of the phases: history step, selection cut, fill, optimisation.
constexpr int kSlotHistory = 76;
constexpr int kSlotCut = 77;
constexpr int kSlotFill = 78;
constexpr int kSlotOptimize = 79;

// Times the enclosing scope. Stopping in the destructor keeps Start and Stop paired on early
// returns too, such as a refused history step. With On false both calls are skipped.
template <bool On>
struct TPhase {
    explicit TPhase(int s) : slot(s) {
        if (On) GetProfiler().Start(slot);
    }
    ~TPhase() {
        if (On) GetProfiler().Stop(slot);
    }
    int slot;
};

// Works with two rectangles: d, the coverage's content in document coordinates, drives the cut and
// the blend, while r, in target coordinates and clipped to the selection's tiles, is what history
// records and the caller gets back.
template <class Tr>
TRect FillByMask(uint32_t colour, Coverage* mask, CMangaEngine* engine, CFillHistory* undo,
                 const std::string& label) {
    if (!mask || !engine) return TRect();
    // Coverage, selection and document share one coordinate system, so equal sizes let d index all
    // of them without conversion.
    if (mask->width != engine->GetWidth() || mask->height != engine->GetHeight()) return TRect();
    CMangaObjectList* layers = engine->GetLayers();
    const int index = layers->GetCurrent();
    CMangaLayer* layer = layers->GetItem(index);
    if (!layer) return TRect();
    typename Tr::Image* target = Tr::Target(*layer);
    if (!target) return TRect();
    // The rectangles are taken in the edit target's coordinates; a member writing the other
    // image would record its history step over the wrong area.
    if (Tr::kIsLayerMask != layer->IsMaskActive()) return TRect();
    // Held in 64 bits so that subtracting an extreme offset from an int coordinate cannot
    // overflow.
    const int64_t ox = Tr::OffsetX(*layer);
    const int64_t oy = Tr::OffsetY(*layer);

    const CMangaSelection* selection = engine->GetSelection(engine->currentSelection);
    const Coverage* selected = selection ? &selection->mask : nullptr;
    // A selection without content counts as no selection, so the fill then covers everything the
    // coverage reaches.
    const bool cut = selected && selected->HasContent();
    if (cut && (selected->width != mask->width || selected->height != mask->height)) return TRect();

    TRect d;
    TRect r;
    // False means an edge would leave the int range. An empty coverage returns true with both
    // rectangles empty, so it still reaches the history step below.
    if (!layer->GetMaskFillRects(selection, *mask, d, r)) return TRect();

    {
        TPhase<Tr::kProfiled> phase(kSlotHistory);
        // Has to precede every write, as the history takes the old tiles from the target itself.
        if (undo && !Tr::Push(*undo, *target, r, index, label)) return TRect();
    }
    // With d empty, r is the null rectangle as well.
    if (d.IsEmpty()) return r;
    // d in target coordinates; GetMaskFillRects has found that this move fits.
    const TRect t(static_cast<int>(d.x - ox), static_cast<int>(d.y - oy), d.w, d.h);

    // The blend runs over all of d, but history holds only r. Zeroing the coverage outside the
    // selection is what keeps changes within the recorded area, so the cut must come before the
    // blend.
    if (cut) {
        TPhase<Tr::kProfiled> phase(kSlotCut);
        TPaintContext8 ctx;
        InitPaintContext8(ctx, kOpCut);
        Composite(ctx, *mask, d.x, d.y, *selected, d.x, d.y, d.w, d.h);
    }
    {
        TPhase<Tr::kProfiled> phase(kSlotFill);
        typename Tr::Context ctx;
        // The shift from document to target is minus the offset: an offset of 256 lies on the
        // 128-pixel tile grid and allows the tile path, one of 30 needs the rows.
        Tr::Init(ctx, colour, *layer);
        // The tile path takes only offsets on the tile grid; the rows do the same fill for the
        // others. Once the tile path has run it is not repeated by the rows: a tile it could not
        // allocate stays as it was, while running the rows again would blend the done tiles twice.
        if (Tr::kTilePath && IsMultiThreaded() && IsTileAligned(t.x - d.x, t.y - d.y))
            Tr::Tiles(ctx, *target, t.x - d.x, t.y - d.y, *mask, d);
        else
            Tr::Rows(ctx, *target, t.x, t.y, *mask, d);
    }
    {
        TPhase<Tr::kProfiled> phase(kSlotOptimize);
        // Uses t and not r, since the compositor was given the whole of t.
        target->OptimizeRect(t);
    }
    // Compiled only for the layer mask, whose 16-bit image matches the backup. The copy follows
    // the blend and the optimisation, so the backup holds the finished mask.
    if constexpr (Tr::kIsLayerMask) {
        // The stroke history restores the layer mask from this copy.
        if (engine->maskBackup) engine->maskBackup->CopyRect(*target, &t);
    }
    return r;
}

}  // namespace

TRect FillLayerByMask1(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                       CFillHistory* undo, std::string label) {
    return FillByMask<TFill1>(colour, mask, engine, undo, label);
}

TRect FillLayerByMask8(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                       CFillHistory* undo, std::string label) {
    return FillByMask<TFill8>(colour, mask, engine, undo, label);
}

TRect FillLayerByMask32(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label) {
    return FillByMask<TFill32>(colour, mask, engine, undo, label);
}

TRect FillLayerByMask64(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label) {
    return FillByMask<TFill64>(colour, mask, engine, undo, label);
}

// Fills the layer mask only; the pixels of a 16-bit layer are not reached through any of these
// five functions.
TRect FillLayerByMask16(uint32_t colour, CImageTile<CImage8, 128>* mask, CMangaEngine* engine,
                        CFillHistory* undo, std::string label) {
    return FillByMask<TFill16>(colour, mask, engine, undo, label);
}

}  // namespace neet
