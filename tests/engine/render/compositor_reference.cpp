// The reference compositor: one pass over the layer list per band and depth, each layer drawn
// pixel by pixel into plain vectors that stand for the band, the folder buffers and the clip
// buffers. Tree walks are its own (cached parent indices where the compositor follows them,
// parent ids where it climbs by id), bounded by the layer count so that a broken tree cannot hang.
#include "tests/engine/render/compositor_reference.h"

#include <memory>

#include "base/numeric/pixel_value.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "image/pixel/blend.h"
#include "image/spans/paint.h"
#include "image/spans/paint_init.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

using Mask16 = CImageTile<CImage16, 128>;

// A mask placed against one source: dx and dy are added to a source pixel's coordinates to get the
// mask pixel. The image is borrowed from the layer, so the document must outlive the list.
struct TRefMask {
    const Mask16* image;
    int dx;
    int dy;
};
using TRefMasks = std::vector<TRefMask>;

uint16_t MaskValue(const TRefMask& m, int sx, int sy) {
    // Outside the mask image the value reads 0, which leaves the pixel alone.
    return m.image->GetPixel(sx + m.dx, sy + m.dy);
}

// The reductions a mask value makes: a byte (coverage or alpha), a 16-bit alpha, a bit.
uint8_t ReduceByte(uint8_t b, uint16_t v) {
    // The mask value is how much to take away: 0 keeps everything, 65535 removes everything. Only
    // its high byte counts here, so values below 256 change nothing either.
    if (v == 0) return b;
    const int m = v >> 8;
    if (b == 255) return uint8_t(b - m);
    // Rounded division by 255 without a divide. With b = 128 and v = 0x8000, m is 128, t is 16385,
    // and 64 is taken off, leaving 64.
    const int t = b * m + 1;
    return uint8_t(b - ((t + (t >> 8)) >> 8));
}
uint16_t ReduceWord(uint16_t a, uint16_t v) {
    if (v == 0) return a;
    if (a == 65535) return uint16_t(a - v);
    // Widened before multiplying, since two 16-bit values promote to int and their product can
    // overflow it. With a and v both 32768 the result is 16384.
    const uint64_t t = uint64_t(a) * v + 1;
    return uint16_t(a - ((t + (t >> 16)) >> 16));
}
// A bit cannot fade, so it is cut at half: a mask value of 32768 or more clears it, 32767 leaves
// it.
bool ReduceBit(bool bit, uint16_t v) {
    return bit && (v >> 15) == 0;
}

// What one depth of target is made of.
template <int Bits>
struct TDepth;
// Background and opacity already have 8 bits here and pass through unchanged.
template <>
struct TDepth<32> {
    using Pixel = uint32_t;
    using Px = TPixel32;
    using Ctx = TPaintContext32;
    static Pixel Background(uint32_t c) { return c; }
    static int Opacity(int o8) { return o8; }
    static Px Colour(uint32_t c, const CMangaDrawOption& o) {
        // Monochrome turns the colour into opaque black or white at luminance 128. Black ink is
        // tested after it and so wins when both options are set.
        if (o.monochrome) c = GetLuminance32(c) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
        if (o.blackInk) c = 0xFF000000u;
        return Px::FromWord(c);
    }
};
template <>
struct TDepth<64> {
    using Pixel = uint64_t;
    using Px = TPixel64;
    using Ctx = TPaintContext64;
    static Pixel Widen(uint32_t c) {
        const TPixel32 p = TPixel32::FromWord(c);
        // Multiplying by 257 repeats the byte, so the ends of the range map exactly: 0 to 0, 0x12
        // to 0x1212, 255 to 65535. Opacity is widened the same way below, which keeps full opacity
        // full.
        return TPixel64{uint16_t(p.b * 257), uint16_t(p.g * 257), uint16_t(p.r * 257),
                        uint16_t(p.a * 257)}
            .ToWord();
    }
    static Pixel Background(uint32_t c) { return Widen(c); }
    static int Opacity(int o8) { return o8 * 257; }
    static Px Colour(uint32_t c, const CMangaDrawOption& o) {
        uint64_t w = Widen(c);
        // The same cut as at 32 bits: a widened grey of 127 is 0x7F7F and turns black, 128 is
        // 0x8080 and turns white.
        if (o.monochrome)
            w = GetLuminance64(w) > 0x7FFF ? 0xFFFFFFFFFFFFFFFFull : 0xFFFF000000000000ull;
        if (o.blackInk) w = 0xFFFF000000000000ull;
        return Px::FromWord(w);
    }
};

template <int Bits>
typename TDepth<Bits>::Ctx MakeContext(int op, int opacity, const typename TDepth<Bits>::Px& c) {
    typename TDepth<Bits>::Ctx ctx;
    if constexpr (Bits == 32)
        InitPaintContext32(ctx, PaintOp(op));
    else
        InitPaintContext64(ctx);
    // The 64-bit init takes no op, so the op is stored here for both depths, together with the
    // opacity and colour that neither init is given.
    ctx.op = PaintOp(op);
    ctx.opacity = decltype(ctx.opacity)(opacity);
    ctx.colour = c;
    return ctx;
}

// The per-pixel kernel of each source kind, as the span of that kind calls it.
template <class Ctx, class Px>
auto Kernel(const Ctx& ctx, const Px* d, const TPixel32* s) {
    // The overloads are chosen by the type of the source pointer, which lets PaintOne serve every
    // source kind with one body.
    return ctx.PaintPixelImage32(d, s);
}
template <class Ctx, class Px>
auto Kernel(const Ctx& ctx, const Px* d, const TPixel64* s) {
    return ctx.PaintPixelImage64(d, s);
}
template <class Ctx, class Px>
auto Kernel(const Ctx& ctx, const Px* d, const uint8_t* coverage) {
    return ctx.PaintPixelCoverage8(d, coverage);
}

// One pixel of a source (a 32- or 64-bit pixel, or an 8-bit coverage) through the context.
template <int Bits, class Src>
typename TDepth<Bits>::Pixel PaintOne(const typename TDepth<Bits>::Ctx& ctx,
                                      typename TDepth<Bits>::Pixel d, Src s) {
    const auto dp = TDepth<Bits>::Px::FromWord(d);
    return Kernel(ctx, &dp, &s).ToWord();
}
// A 1-bit source goes through the mask span, as the compositor draws it.
template <int Bits>
typename TDepth<Bits>::Pixel PixelBit(const typename TDepth<Bits>::Ctx& ctx,
                                      typename TDepth<Bits>::Pixel d, bool bit) {
    auto dp = TDepth<Bits>::Px::FromWord(d);
    // A span of one pixel: the row holds a single entry, and the span function changes dp in
    // place, so the result is read back from dp.
    const uint8_t row = bit ? 1 : 0;
    ctx.GetSpanFuncMask()(ctx, &dp, 0, &row, 0, 1);
    return dp.ToWord();
}

// The layer tree as the compositor reads it.
class CTree {
public:
    // Count and current index are read once and the list is held by reference, so the document
    // must not change while the tree is in use.
    explicit CTree(const CMangaEngine& doc) : list(*doc.GetLayers()) {
        n = list.GetCount();
        current = list.GetCurrent();
    }

    int Count() const { return n; }
    const CMangaLayer& At(int i) const { return *list.GetItem(i); }
    // At() dereferences without a check, so an index that comes from layer data has to pass
    // through here first.
    bool Valid(int i) const { return i >= 0 && i < n && list.GetItem(i); }
    int Current() const { return current; }
    bool Selected(int i) const { return list.IsSelected(i); }

    static bool IsThroughFolder(const CMangaLayer& l) { return l.IsFolder() && l.IsThrough(); }
    static bool ClipOrMask(const CMangaLayer& l) { return l.GetClipping() || l.GetMasking(); }
    // A pass-through folder counts as a base even when its own clipping or masking flag is set.
    // PlainClipBase does not follow this rule, so the two base searches can give different
    // answers.
    static bool CanBeBase(const CMangaLayer& l) { return IsThroughFolder(l) || !ClipOrMask(l); }

    // Parent by the cached index: -1 where the climb ends (top level, or an index outside the
    // list) and for a layer cached as its own parent.
    int CachedParent(int i) const {
        const int p = At(i).GetParentIndex();
        // Only a layer that is its own parent is caught here. Longer cycles are left to the step
        // limit of the loops that climb.
        return Valid(p) && p != i ? p : -1;
    }
    // Parent by id: the first layer with the parent's id.
    int ParentById(int i) const {
        // The climb by id does not look at the cached index. With duplicate ids the lowest index
        // wins.
        const int id = At(i).GetParentId();
        if (id == -1) return -1;
        for (int j = 0; j < n; ++j)
            if (At(j).GetId() == id) return j;
        return -1;
    }
    int IndexOfId(int id) const {
        if (id == -1) return -1;
        for (int j = 0; j < n; ++j)
            if (At(j).GetId() == id) return j;
        return -1;
    }

    // Every ancestor (by cached index) visible. The climb ends at an index outside the list;
    // a layer cached as its own parent, or a cycle, counts as not visible.
    bool AncestorsVisible(int i) const {
        int k = i;
        // A chain without a cycle visits at most n layers, so running past the limit means a
        // cycle, and the answer is then false.
        for (int step = 0; step <= n; ++step) {
            const int p = At(k).GetParentIndex();
            if (!Valid(p)) return true;
            if (p == k || !At(p).GetVisible()) return false;
            k = p;
        }
        return false;
    }
    bool VisibleInTree(int i) const { return At(i).GetVisible() && AncestorsVisible(i); }

    // A clipping or masking layer that closes its group: nothing above it, or the layer above
    // is neither clipping nor masking, or lies in another folder.
    bool EndsClipGroup(int i) const {
        // The layer's own visibility is left out on purpose of this test: Run uses it to visit a
        // hidden layer whose turn is needed to paste its group.
        if (!ClipOrMask(At(i)) || !AncestorsVisible(i)) return false;
        if (i + 1 >= n) return true;
        const CMangaLayer& up = At(i + 1);
        return !ClipOrMask(up) || up.GetParentId() != At(i).GetParentId();
    }

    bool IsDescendantOf(int i, int folderId) const {
        int k = i;
        for (int step = 0; step <= n; ++step) {
            // The id is compared before each climb by cached index, so a direct child matches at
            // once. The folder does not count as its own descendant.
            if (At(k).GetParentId() == folderId) return true;
            const int p = CachedParent(k);
            if (p < 0) return false;
            k = p;
        }
        return false;
    }

    bool DraftInTree(int i) const {
        int k = i;
        // The walk starts at the layer itself, so its own draft flag counts as well as that of
        // each folder above it.
        for (int step = 0; step <= n && k >= 0; ++step) {
            if (At(k).GetDraft()) return true;
            k = ParentById(k);
        }
        return false;
    }
    bool SelectedInTree(int i) const {
        int k = i;
        for (int step = 0; step <= n && k >= 0; ++step) {
            if (Selected(k)) return true;
            k = ParentById(k);
        }
        return false;
    }

    // The nearest layer at or below i in the same folder that can be a base.
    int ClipBaseOf(int i) const {
        const int parent = At(i).GetParentId();
        // The search starts at i, so a layer that can be a base is its own base. With a plain
        // layer 0 and clipping layers 1 and 2 in one folder, all three give 0. Layers of other
        // folders in between are passed over.
        for (int j = i; j >= 0; --j)
            if (At(j).GetParentId() == parent && CanBeBase(At(j))) return j;
        return -1;
    }
    // i opens a clip group: the next layer above it in its folder cannot be a base.
    bool OpensClipGroup(int i) const {
        if (ClipOrMask(At(i))) return false;
        const int parent = At(i).GetParentId();
        for (int k = i + 1; k < n; ++k)
            if (At(k).GetParentId() == parent) return !CanBeBase(At(k));
        return false;
    }
    // The base a clipping or masking layer clips to when bases are the layers with neither flag.
    int PlainClipBase(int i) const {
        if (!ClipOrMask(At(i))) return -1;
        const int parent = At(i).GetParentId();
        // Walks on past a pass-through folder that has a clipping or masking flag, where
        // ClipBaseOf would stop.
        for (int j = i; j >= 0; --j)
            if (At(j).GetParentId() == parent && !ClipOrMask(At(j))) return j;
        return -1;
    }
    // That base for the topmost member of its group only.
    int GroupBaseIfLast(int i) const {
        const int base = PlainClipBase(i);
        if (base < 0) return -1;
        // With a plain layer 0 and clipping layers 1 and 2, layer 1 gives -1 and layer 2 gives 0,
        // so the group is pasted once, after its last member. Pass-through folders do not count as
        // later members.
        for (int k = i + 1; k < n; ++k)
            if (!IsThroughFolder(At(k)) && PlainClipBase(k) == base) return -1;
        return base;
    }

    // Climbs pass-through folders from the parent (by id), folding their visibility and opacity
    // in; the first other folder is the destination, -1 the band.
    int ThroughDestination(int i, bool& visible, int& opacity) const {
        // visible and opacity are changed in place and must hold the layer's own values on entry.
        // The folder returned does not add its own values, because they apply when its buffer is
        // merged.
        int k = ParentById(i);
        for (int step = 0; step <= n && k >= 0; ++step) {
            const CMangaLayer& f = At(k);
            if (!f.IsThrough()) return k;
            if (!f.GetVisible()) visible = false;
            // Whole-number division at each level, so fractions are dropped as the climb goes on:
            // 128 inside a folder at 128 gives 64.
            opacity = f.GetAlpha() * opacity / 255;
            k = ParentById(k);
        }
        return -1;
    }
    // Pass-through folders around a non-folder (by cached index), nearest first.
    std::vector<int> ThroughAncestors(int i, bool directOnly) const {
        std::vector<int> out;
        // A folder gets an empty list, so masks of pass-through folders reach the layers that hold
        // pixels and not the folder merges.
        if (At(i).IsFolder()) return out;
        int k = CachedParent(i);
        for (int step = 0; step <= n && k >= 0; ++step) {
            if (IsThroughFolder(At(k))) out.push_back(k);
            // With directOnly the walk stops after the immediate parent, whether or not that
            // parent is a pass-through folder.
            if (directOnly) break;
            k = CachedParent(k);
        }
        return out;
    }

private:
    const CMangaObjectList& list;
    int n = 0;
    int current = -1;
};

template <int Bits>
class CRefBand {
public:
    using Pixel = typename TDepth<Bits>::Pixel;
    using Px = typename TDepth<Bits>::Px;
    using Ctx = typename TDepth<Bits>::Ctx;
    using Buffer = std::vector<Pixel>;

    CRefBand(const CMangaEngine& d, const CMangaDrawOption& o, int band, int xOffset, int w, int h)
        : doc(d), tree(d), option(o), xOfs(xOffset), width(w), height(h) {
        // Bands are h rows tall and counted downwards. With band 2 and h = 64, yOfs is -128, so a
        // layer at y = 130 starts at row 2 of the band.
        yOfs = -band * h;
        target.assign(size_t(w) * size_t(h), TDepth<Bits>::Background(o.background));
        const int n = tree.Count();
        // One slot per layer index. The outer vectors are never resized after this, so pointers to
        // a buffer taken during Run stay good.
        folder.resize(size_t(n));
        folderInit.assign(size_t(n), 0);
        clip.resize(size_t(n));
        clipMade.assign(size_t(n), 0);
    }

    // Goes up the list once. On its turn a layer finds its destination, draws its own pixels,
    // merges its buffer if it is a folder, and pastes the clip group it closes. A folder is merged
    // only on its own turn, so its children have to come before it in the list.
    Buffer Run() {
        const int n = tree.Count();
        const bool hasTarget = option.targetLayerId != -1;
        // An unknown target id gives the plain background, without the overlay images.
        if (hasTarget && tree.IndexOfId(option.targetLayerId) < 0) return target;
        const int active = n > 0 ? tree.Current() : -1;
        int throughDest = -1;
        for (int i = 0; i < n; ++i) {
            const CMangaLayer& l = tree.At(i);
            // A hidden layer that closes a clip group is still visited, because the group's buffer
            // is pasted on that turn. Its own pixels stay out through ownVisible.
            const bool processed =
                tree.VisibleInTree(i) || (CTree::ClipOrMask(l) && tree.EndsClipGroup(i));
            if (!processed) continue;
            bool ownVisible = l.GetVisible() != 0;
            int opacity = l.GetAlpha();
            const bool isActive = i == active;
            const bool isTarget = hasTarget && l.GetId() == option.targetLayerId;

            // With a target, only the target and its descendants go on. The exception is the
            // folder that received the contents of a pass-through target: it must still have its
            // turn, or those contents would stay in its buffer.
            if (i != throughDest && hasTarget && !isTarget &&
                !tree.IsDescendantOf(i, option.targetLayerId))
                continue;

            const int base = tree.ClipBaseOf(i);
            // A clipping or masking layer with no base below it in its folder is dropped.
            if (base < 0) continue;
            // A hidden base hides its whole group, including members that are visible themselves.
            if (!tree.At(base).GetVisible()) continue;

            Buffer* dest = &target;
            // Also folds the visibility and opacity of the surrounding pass-through folders into
            // this layer, since those folders have no buffer on which to apply them.
            const int destFolder = tree.ThroughDestination(i, ownVisible, opacity);
            if (destFolder >= 0) {
                dest = &FolderBuffer(destFolder);
                // A pass-through target has no buffer of its own, so the folder its contents land
                // in is remembered and let through the target test above when its turn comes.
                if (isTarget && CTree::IsThroughFolder(l)) throughDest = destFolder;
            }

            bool madeClip = false;
            if (CTree::CanBeBase(l) && !CTree::ClipOrMask(l) && tree.OpensClipGroup(i)) {
                // Made before the draw tests below, so the buffer exists for the members and the
                // paste even if the base's own pixels are then left out, as for a draft.
                clip[size_t(i)].assign(target.size(), 0);
                clipMade[size_t(i)] = 1;
                madeClip = true;
            }

            bool visible = ownVisible;
            bool draftAllowed = option.drawDraft || !tree.DraftInTree(i);
            // A raster-only draw of a target keeps bitmaps and folders and leaves out other layer
            // kinds. Drafts are let in whatever drawDraft says.
            if (hasTarget && option.rasterOnly) {
                if (!l.IsBitmap()) visible = visible && l.IsFolder();
                draftAllowed = true;
            }

            // The order matters: a layer with both flags set is treated as masking. Drawing only
            // the active layer turns grouping off, so a clipping layer then goes straight to its
            // destination with its ordinary op.
            int mergeType = madeClip ? 3 : l.GetMasking() ? 2 : l.GetClipping() ? 1 : 0;
            if (option.activeOnly) mergeType = 0;
            int op = 0;
            switch (mergeType) {
                case 0:
                    op = ModeOp(l, false);
                    break;
                case 1:
                    op = ModeOp(l, true);
                    break;
                case 2:
                    op = l.GetMaskingType() == 1 ? kOpEraseOutside : kOpErase;
                    break;
                default:
                    // A base goes into its empty clip buffer with the normal op. Its blend mode
                    // waits for the paste of the group, while its opacity is applied here.
                    op = kOpNormal;
                    break;
            }
            const Ctx ctx = MakeContext<Bits>(op, TDepth<Bits>::Opacity(opacity),
                                              TDepth<Bits>::Colour(l.GetColor(), option));

            // The layer's position in band coordinates.
            const int x = l.GetOffsetX() + xOfs;
            const int y = l.GetOffsetY() + yOfs;

            TRefMasks masks;
            const CMangaLayer* activeLayer = active >= 0 ? &tree.At(active) : nullptr;
            bool activeThroughPixelsOnly = false;
            if (activeLayer && CTree::IsThroughFolder(*activeLayer)) {
                bool pixels = false, maskTarget = false;
                activeLayer->GetTargets(pixels, maskTarget);
                // True when a pass-through folder is active with its pixels, and not its mask, as
                // the target. A raster-only draw then ignores the masks of all surrounding
                // pass-through folders.
                activeThroughPixelsOnly = pixels && !maskTarget;
            }
            if (!(option.rasterOnly && activeThroughPixelsOnly)) {
                // With a target set, only the immediate parent's mask can count.
                for (int p : tree.ThroughAncestors(i, hasTarget)) {
                    const CMangaLayer& f = tree.At(p);
                    if (f.IsMaskEnabled()) AddMask(masks, *f.GetMask(), x, y);
                }
            }
            // A raster-only draw leaves out the own mask of two folders: the one that received a
            // pass-through target's contents, and the active one if it is an ordinary folder.
            bool skipOwnMask = false;
            if (option.rasterOnly) {
                if (i == throughDest) skipOwnMask = true;
                if (activeLayer && activeLayer->IsFolder() && !activeLayer->IsThrough() &&
                    i == active)
                    skipOwnMask = true;
            }
            // Remembered because a folder merge needs the same mask at different offsets from
            // those just added.
            bool ownMask = false;
            if (!skipOwnMask && l.IsMaskEnabled()) {
                AddMask(masks, *l.GetMask(), x, y);
                ownMask = true;
            }

            const bool drawFlag = visible && draftAllowed;
            bool shown = true;
            if (option.activeOnly) shown = isActive;
            // A layer counts as selected when it or any folder above it is selected.
            if (option.selectedOnly) shown = shown && tree.SelectedInTree(i);

            // Null when the group's base made no buffer in this band. The layer's pixels are then
            // drawn nowhere.
            Buffer* drawDest = mergeType == 0 ? dest : ClipBuffer(base);
            if (drawFlag && shown && drawDest) DrawPixels(l, ctx, x, y, masks, *drawDest);

            // activeOnly and selectedOnly are not part of this: they limit a layer's own pixels,
            // while a folder must still merge, or a selected child inside an unselected folder
            // would be lost.
            bool countsDrawn = drawFlag;
            Buffer* mergeDest = drawDest;
            Buffer* pasteDest = dest;
            // The merge of a target folder, and the paste of a group the target closes, go
            // straight to the band. The folders around the target are skipped above and would
            // never pass the result on.
            if (isTarget && !CTree::IsThroughFolder(l)) {
                countsDrawn = true;
                mergeDest = &target;
                pasteDest = &target;
            }

            // A folder that nothing was drawn into has no buffer, and there is nothing to merge.
            if (l.IsFolder() && countsDrawn && folderInit[size_t(i)] && mergeDest) {
                TRefMasks folderMasks;
                if (ownMask) {
                    const CMangaLayerMask& m = *l.GetMask();
                    // The folder buffer is already in band coordinates, so the folder's own offset
                    // plays no part. With a mask offset of 40 and xOfs of -10, dx is -30 and band
                    // column 30 reads mask column 0.
                    folderMasks.push_back(
                        {&m.image, -(m.GetOffsetX() + xOfs), -(m.GetOffsetY() + yOfs)});
                }
                MergeBuffer(folder[size_t(i)], ctx, folderMasks, *mergeDest);
            }

            const int groupBase = tree.GroupBaseIfLast(i);
            if (groupBase >= 0 && clipMade[size_t(groupBase)]) {
                // The base's blend mode is applied here for the group as a whole. Opacity is full
                // because the base's own was used when it was drawn into the buffer; using it
                // again would fade the group twice.
                const Ctx paste = MakeContext<Bits>(ModeOp(tree.At(groupBase), false),
                                                    TDepth<Bits>::Opacity(255), Px{});
                MergeBuffer(clip[size_t(groupBase)], paste, TRefMasks(), *pasteDest);
            }
        }
        // The document's overlay images go over everything, without masks.
        if (const CMangaOverlayImages* overlays = doc.overlayImages.get()) {
            const Ctx over = MakeContext<Bits>(kOpNormal, TDepth<Bits>::Opacity(255), Px{});
            for (int k = 0; k < overlays->GetCount(); ++k) {
                const CMangaOverlayImage* entry = overlays->Get(k);
                if (!entry) continue;
                const auto& img = entry->image;
                // Overlay positions are shifted into the band like layer offsets. Parts outside
                // the band are cut by ForSource.
                ForSource(entry->x + xOfs, entry->y + yOfs, img.width, img.height,
                          [&](size_t at, int sx, int sy) {
                              const TPixel32 s = TPixel32::FromWord(img.GetPixel(sx, sy));
                              target[at] = PaintOne<Bits>(over, target[at], s);
                          });
            }
        }
        return target;
    }

private:
    static int ModeOp(const CMangaLayer& l, bool keepAlpha) {
        const int op = PaintModeToOp(l.GetBlendMode(), keepAlpha);
        // The lumi flag matters only for the two add ops, which it swaps for their second forms.
        if (!l.GetProp().lumi) return op;
        if (op == kOpAdd) return kOpAdd2;
        if (op == kOpAddKeepAlpha) return kOpAdd2KeepAlpha;
        return op;
    }

    void AddMask(TRefMasks& masks, const CMangaLayerMask& m, int x, int y) const {
        // x and y already contain the band offsets, so these are taken out again, leaving layer
        // offset minus mask offset. With a layer at 40, a mask at 25 and xOfs of -10, x is 30 and
        // dx is 15: source column 0 reads mask column 15.
        masks.push_back({&m.image, x - m.GetOffsetX() - xOfs, y - m.GetOffsetY() - yOfs});
    }

    Buffer& FolderBuffer(int f) {
        // Cleared on first use only. Later children must find what earlier ones drew.
        if (!folderInit[size_t(f)]) {
            folder[size_t(f)].assign(target.size(), 0);
            folderInit[size_t(f)] = 1;
        }
        return folder[size_t(f)];
    }
    // A clip buffer made earlier in this band, else none: a group whose base was not drawn here
    // has nothing to clip to.
    Buffer* ClipBuffer(int base) { return clipMade[size_t(base)] ? &clip[size_t(base)] : nullptr; }

    // Visits every band pixel the source rectangle (w x h at x, y) covers.
    template <class Fn>
    void ForSource(int x, int y, int w, int h, Fn fn) const {
        for (int ty = 0; ty < height; ++ty) {
            // Each band pixel is tested against the rectangle, so no clipping arithmetic is
            // needed. A source at x = -3 starts with its column 3 at band column 0, and an empty
            // or distant one calls fn for nothing.
            const int sy = ty - y;
            if (sy < 0 || sy >= h) continue;
            for (int tx = 0; tx < width; ++tx) {
                const int sx = tx - x;
                if (sx < 0 || sx >= w) continue;
                fn(size_t(tx) + size_t(ty) * size_t(width), sx, sy);
            }
        }
    }

    void DrawPixels(const CMangaLayer& l, const Ctx& ctx, int x, int y, const TRefMasks& masks,
                    Buffer& dst) const {
        // Chooses the image to read: 4 the 32-bit, 5 the 64-bit, 2 the 8-bit coverage, 1 the
        // 1-bit. 0 draws nothing, which is the case for a folder's own turn here.
        int kind = 0;
        switch (l.GetKind()) {
            case kLayer32bpp:
            case kLayerText:
            case kLayerPen:
                kind = 4;
                break;
            case kLayer64bpp:
                kind = 5;
                break;
            case kLayer8bpp:
                // An 8-bit layer with a halftone is drawn from its 1-bit image, unless the option
                // asks to ignore halftones.
                kind = (l.GetHalftoneType() != 0 && !option.ignoreHalftone) ? 1 : 2;
                break;
            case kLayer1bpp:
                kind = 1;
                break;
            default:
                kind = 0;
                break;
        }
        if (kind == 4) {
            if (l.IsText() && option.skipText) return;
            const auto& img = l.GetImage32();
            ForSource(x, y, img.width, img.height, [&](size_t at, int sx, int sy) {
                TPixel32 s = TPixel32::FromWord(img.GetPixel(sx, sy));
                // Masks act one after another on alpha alone, each on what the one before left.
                // The order they were added in is kept, as rounding at each step can depend on it.
                for (const TRefMask& m : masks) s.a = ReduceByte(s.a, MaskValue(m, sx, sy));
                dst[at] = PaintOne<Bits>(ctx, dst[at], s);
            });
        } else if (kind == 5) {
            const auto& img = l.GetImage64();
            ForSource(x, y, img.width, img.height, [&](size_t at, int sx, int sy) {
                TPixel64 s = TPixel64::FromWord(img.GetPixel(sx, sy));
                for (const TRefMask& m : masks) s.a = ReduceWord(s.a, MaskValue(m, sx, sy));
                dst[at] = PaintOne<Bits>(ctx, dst[at], s);
            });
        } else if (kind == 2) {
            const auto& img = l.GetImage8();
            ForSource(x, y, img.width, img.height, [&](size_t at, int sx, int sy) {
                uint8_t c = img.GetPixel(sx, sy);
                // These pixels have no alpha, so the masks reduce the coverage. The colour comes
                // from the context.
                for (const TRefMask& m : masks) c = ReduceByte(c, MaskValue(m, sx, sy));
                dst[at] = PaintOne<Bits>(ctx, dst[at], c);
            });
        } else if (kind == 1) {
            const auto& img = l.GetImage1();
            ForSource(x, y, img.width, img.height, [&](size_t at, int sx, int sy) {
                // Only the lowest bit of the value read is used.
                bool bit = (img.GetPixel(sx, sy) & 1) != 0;
                for (const TRefMask& m : masks) bit = ReduceBit(bit, MaskValue(m, sx, sy));
                dst[at] = PixelBit<Bits>(ctx, dst[at], bit);
            });
        }
    }

    // A band-sized buffer drawn at (0, 0) as an image of the target's depth.
    void MergeBuffer(const Buffer& src, const Ctx& ctx, const TRefMasks& masks, Buffer& dst) const {
        // Source and destination have the band's size, so one index serves both and sx, sy are
        // band coordinates. The masks passed in must be placed for that.
        ForSource(0, 0, width, height, [&](size_t at, int sx, int sy) {
            if constexpr (Bits == 32) {
                TPixel32 s = TPixel32::FromWord(src[at]);
                for (const TRefMask& m : masks) s.a = ReduceByte(s.a, MaskValue(m, sx, sy));
                dst[at] = PaintOne<Bits>(ctx, dst[at], s);
            } else {
                TPixel64 s = TPixel64::FromWord(src[at]);
                for (const TRefMask& m : masks) s.a = ReduceWord(s.a, MaskValue(m, sx, sy));
                dst[at] = PaintOne<Bits>(ctx, dst[at], s);
            }
        });
    }

    const CMangaEngine& doc;
    CTree tree;
    // Held by reference like the document, so the caller's option must live until Run returns.
    const CMangaDrawOption& option;
    int xOfs;
    int yOfs = 0;
    int width;
    int height;
    Buffer target;
    // Both buffer sets go by layer index. The flag vectors tell whether a slot has been filled; an
    // unfilled slot is an empty vector and must not be indexed by pixel.
    std::vector<Buffer> folder;
    std::vector<char> folderInit;
    std::vector<Buffer> clip;
    std::vector<char> clipMade;
};

}  // namespace

TRefBand RefCompose(const CMangaEngine& document, const CMangaDrawOption& option, int band,
                    int xOffset, int width, int height) {
    TRefBand out;
    // A size below one gives the default result with no pixels.
    if (width < 1 || height < 1) return out;
    out.width = width;
    out.height = height;
    // Each depth runs with its own buffers from the start, so the 64-bit result is composed at
    // full precision and not widened from the 32-bit one.
    out.pixels32 = CRefBand<32>(document, option, band, xOffset, width, height).Run();
    out.pixels64 = CRefBand<64>(document, option, band, xOffset, width, height).Run();
    return out;
}

}  // namespace neet
