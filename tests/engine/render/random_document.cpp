// The random document generator: the tree is drawn first (folders hold their children directly
// below their own entry, as documents keep them), then each layer is made, flagged and painted.
#include "tests/engine/render/random_document.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/render/drawer.h"
#include "engine/render/overlay_images.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace {

// The flat form in which the tree is drawn before any layer exists. A parentId of -1 marks the top
// level and can't clash with a real id, because ids are handed out from 1 upwards.
struct TNode {
    int id = 0;
    int parentId = -1;
    bool folder = false;
};

class CGenerator {
public:
    CGenerator(std::mt19937& r, const TRandomDocumentSpec& s) : rng(r), spec(s) {}

    // Both ends are included, so lo must not exceed hi. Callers that compute a bound have to keep
    // to that.
    int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // A percent of 0 or less returns false without drawing from rng, and 100 or more is always
    // true since the draw stops at 99.
    bool Chance(int percent) { return percent > 0 && Range(0, 99) < percent; }

    // Children of parentId, bottom first, each folder after its own children.
    void EmitLevel(int parentId, int depth, int& budget, std::vector<TNode>& out) {
        const int wanted = Range(1, 4);
        for (int k = 0; k < wanted && budget > 0; ++k) {
            // Needing a budget of 2 means no folder is empty: one unit pays for the folder, and
            // the nested call then emits at least one entry. The depth test lets folders nest
            // three deep, and level 3 holds only plain layers.
            if (depth < 3 && budget >= 2 && Chance(spec.folderChance)) {
                TNode folder{nextId++, parentId, true};
                --budget;
                EmitLevel(folder.id, depth + 1, budget, out);
                out.push_back(folder);
            } else {
                out.push_back(TNode{nextId++, parentId, false});
                --budget;
            }
        }
    }

    // Bit k of spec.kinds allows the layer kind whose constant is k. A mask that allows none of
    // the five falls back to 32bpp, which also keeps the Range below from getting an upper bound
    // of -1.
    int PickKind() {
        static const int kKinds[] = {kLayer1bpp, kLayer8bpp, kLayer32bpp, kLayer64bpp, kLayerPen};
        std::vector<int> allowed;
        for (int k : kKinds)
            if (spec.kinds & (1u << k)) allowed.push_back(k);
        if (allowed.empty()) return kLayer32bpp;
        return allowed[size_t(Range(0, int(allowed.size()) - 1))];
    }

    int PickOpacity() {
        if (!Chance(spec.translucentChance)) return 255;
        static const int kEdges[] = {0, 1, 127, 128, 254};
        // One translucent layer in three gets any opacity, 255 included; the others get a value at
        // the ends or the middle of the range, where rounding is most likely to show.
        return Range(0, 2) == 0 ? Range(0, 255) : kEdges[Range(0, 4)];
    }

    uint32_t PickColour() {
        static const uint8_t kAlphas[] = {0, 1, 127, 128, 254, 255, 255, 255};
        // Alpha sits in the top byte. One colour in four has a free alpha; the rest use the table,
        // where 255 is repeated so that opaque pixels stay common.
        const uint32_t a = Range(0, 3) == 0 ? uint32_t(Range(0, 255)) : kAlphas[Range(0, 7)];
        return (a << 24) | (uint32_t(Range(0, 0xFFFFFF)) & 0xFFFFFFu);
    }

    // A rectangle that may stick out of the image on any side.
    void PickRect(int w, int h, int& x, int& y, int& rw, int& rh) {
        // With w = 100, x runs from -25 to 99 and the width from 1 to 100. A rectangle at x = -25
        // and 10 wide misses the image altogether, so a paint call may leave no pixel behind.
        x = Range(-w / 4, w - 1);
        y = Range(-h / 4, h - 1);
        rw = Range(1, w);
        rh = Range(1, h);
    }

    // The callable returns one pixel value of the image's type and is called afresh for each
    // rectangle. Later rectangles overwrite earlier ones.
    template <class Img, class Value>
    void PaintRects(Img& img, Value value) {
        const int w = img.width, h = img.height;
        const int rects = Range(1, 3);
        for (int r = 0; r < rects; ++r) {
            int x, y, rw, rh;
            PickRect(w, h, x, y, rw, rh);
            // Drawn once, so that a rectangle without noise has a single flat value.
            const auto v = value();
            if (Range(0, 2) == 0) {
                // Whole-tile runs become tile fills: the unallocated-tile path.
                img.FillRect(x, y, rw, rh, v);
                continue;
            }
            const int noise = Range(0, 3);
            for (int yy = y; yy < y + rh; ++yy) {
                if (yy < 0 || yy >= h) continue;
                for (int xx = x; xx < x + rw; ++xx) {
                    if (xx < 0 || xx >= w) continue;
                    // One pixel-by-pixel rectangle in four is noisy. There a new value is drawn
                    // where the low two bits of x and y agree, a quarter of the pixels: (5,1)
                    // gives 5^1 = 4 and qualifies, (5,2) gives 7 and keeps v.
                    img.SetPixel(xx, yy, noise == 0 && ((xx ^ yy) & 3) == 0 ? value() : v);
                }
            }
        }
    }

    void Paint(CMangaLayer& l) {
        switch (l.GetKind()) {
            case kLayer1bpp:
                PaintRects(l.GetImage1(), [&] { return uint8_t(Range(0, 3) == 0 ? 0 : 1); });
                break;
            case kLayer8bpp:
                PaintRects(l.GetImage8(), [&] {
                    static const uint8_t kEdges[] = {0, 1, 127, 128, 255, 255};
                    return uint8_t(Range(0, 1) ? Range(0, 255) : kEdges[Range(0, 5)]);
                });
                break;
            case kLayer32bpp:
            case kLayerPen:
                PaintRects(l.GetImage32(), [&] { return PickColour(); });
                break;
            case kLayer64bpp:
                PaintRects(l.GetImage64(), [&] {
                    // Alpha fills the top 16 bits. Multiplying by 257 widens an 8-bit alpha
                    // exactly, so 255 becomes 65535 and 128 becomes 32896, which carries the edge
                    // values of PickColour over to this depth.
                    const uint64_t a = Range(0, 2) == 0 ? uint64_t(Range(0, 65535))
                                                        : uint64_t(PickColour() >> 24) * 257;
                    return (a << 48) | uint64_t(Range(0, 65535)) |
                           (uint64_t(Range(0, 65535)) << 16) | (uint64_t(Range(0, 65535)) << 32);
                });
                break;
            default:
                break;
        }
    }

    // Returns false only when the layer gives no mask, and Make then drops the whole document.
    bool AddMask(CMangaLayer& l, int w, int h) {
        CMangaLayerMask* m = l.AddMask(w, h, 0);
        if (!m) return false;
        m->SetOffset(Range(-64, 64), Range(-64, 64));
        m->SetEnabled(Range(0, 4) != 0);
        // Half the masks cover their whole image, so that they meet the layer's pixels.
        if (Range(0, 1)) m->image.FillRect(0, 0, w, h, uint16_t(Range(1, 65535)));
        PaintRects(m->image, [&] {
            static const uint16_t kEdges[] = {0, 0x7FFF, 0x8000, 0xFF00, 0xFFFF, 256};
            return uint16_t(Range(0, 1) ? Range(0, 65535) : kEdges[Range(0, 5)]);
        });
        return true;
    }

    int Side(bool tiny, int lo, int hi) {
        if (hi <= lo) return lo;
        // For lo = 1 and hi = 200 a tiny side is 1 to 16 and a normal one 64 to 200. If hi is
        // below 64, a normal side is simply hi; the inner min keeps the range from turning inside
        // out.
        return tiny ? Range(lo, std::min(hi, lo + 15)) : Range(std::max(lo, std::min(hi, 64)), hi);
    }

    // Returns null as soon as any step fails, so a caller never gets a half-built document.
    std::unique_ptr<CMangaEngine> Make() {
        auto doc = std::make_unique<CMangaEngine>();
        // Mostly canvases of one to three tiles each way; now and then a tiny one.
        const bool tiny = Range(0, 7) == 0;
        const int w = Side(tiny, spec.minWidth, spec.maxWidth);
        const int h = Side(tiny, spec.minHeight, spec.maxHeight);
        if (!doc->SetCanvasSize(w, h)) return nullptr;

        std::vector<TNode> nodes;
        // The minimum must be at least 1, because the current layer is picked from 0 to count - 1
        // at the end. Each top-level EmitLevel call uses up some budget, so the loop below ends.
        int budget = Range(spec.minLayers, spec.maxLayers);
        while (budget > 0) EmitLevel(-1, 0, budget, nodes);

        CMangaObjectList& list = *doc->GetLayers();
        for (const TNode& node : nodes) {
            CMangaLayer* l = list.Append(nullptr);
            if (!l) return nullptr;
            const int kind = node.folder ? kLayerFolder : PickKind();
            if (!l->Init(kind, w, h, doc.get())) return nullptr;
            l->SetId(node.id);
            l->SetParentId(node.parentId);
        }
        // Parents stand after their children in the list, so indices can be resolved only once
        // every layer has been appended. Top-level layers match no id and are left as Init made
        // them.
        for (int i = 0; i < list.GetCount(); ++i) {
            CMangaLayer& l = *list.GetItem(i);
            for (int j = 0; j < list.GetCount(); ++j)
                if (list.GetItem(j)->GetId() == l.GetParentId()) l.SetParentIndex(j);
        }

        for (int i = 0; i < list.GetCount(); ++i) {
            CMangaLayer& l = *list.GetItem(i);
            // Only folders can be through, which is blend mode 0. Such a folder gets no clipping
            // or masking below, but may still have a layer mask.
            const bool through = l.IsFolder() && Chance(spec.throughChance);
            if (through) {
                l.SetBlendMode(0);
            } else if (spec.blendModes && Range(0, 2) == 0) {
                l.SetBlendMode(Range(2, 24));
                // The lumi flag is tried with mode 3 alone.
                if (l.GetBlendMode() == 3 && Range(0, 1)) l.SetLumi(1);
            }
            l.SetVisible(!Chance(spec.hiddenChance));
            l.SetAlpha(PickOpacity());
            l.SetDraft(Chance(spec.draftChance));
            if (!through) {
                if (Chance(spec.clipChance)) l.SetClipping(1);
                if (Chance(spec.maskingChance)) {
                    l.SetMasking(1);
                    l.SetMaskingType(Range(0, 1));
                }
            }
            if (Chance(spec.layerMaskChance) && !AddMask(l, w, h)) return nullptr;
            // Folders take flags and a mask but no colour, offset or pixels.
            if (l.IsFolder()) continue;
            l.SetColor(PickColour());
            l.SetOffset(Range(-spec.maxOffset, spec.maxOffset),
                        Range(-spec.maxOffset, spec.maxOffset));
            Paint(l);
            if (l.Is8bpp() && Chance(spec.halftoneChance)) {
                CMangaLayerProp p = l.GetProp();
                p.halftoneType = Range(1, 3);
                // The screen is not run: the 1-bit image gets pixels of its own, so the test
                // sees which of the two images was drawn.
                if (!l.SetProp(p) || !l.PrepareDepth(1)) return nullptr;
                // Every value is 1, so noise changes nothing here. The rectangles are drawn anew
                // and do not follow those of the 8-bit image.
                PaintRects(l.GetImage1(), [&] { return uint8_t(1); });
            }
        }
        for (int k = Range(0, spec.overlayImages); k > 0; --k) {
            CMangaOverlayImage* entry = doc->GetOverlayImages()->Add();
            if (!entry || !entry->image.Resize(Range(1, w), Range(1, h))) return nullptr;
            entry->x = Range(-w / 2, w - 1);
            entry->y = Range(-h / 2, h - 1);
            PaintRects(entry->image, [&] { return PickColour(); });
        }
        for (int i = 0; i < list.GetCount(); ++i) list.SetSelected(i, Chance(spec.selectedChance));
        list.SetCurrent(Range(0, list.GetCount() - 1));
        return doc;
    }

private:
    std::mt19937& rng;
    // Held by reference, so the spec must outlive the generator; MakeRandomDocument uses it within
    // a single call.
    const TRandomDocumentSpec& spec;
    int nextId = 1;
};

}  // namespace

// Advances the caller's rng, so repeated calls with one generator go on to new documents. The
// result is null if building failed.
std::unique_ptr<CMangaEngine> MakeRandomDocument(std::mt19937& rng,
                                                 const TRandomDocumentSpec& spec) {
    return CGenerator(rng, spec).Make();
}

// Gives one line per layer in list order, with most flags written only when they depart from the
// plain case. Colours, pixels and overlay images are left out, so different documents can share a
// text.
std::string DescribeDocument(const CMangaEngine& doc) {
    std::ostringstream s;
    const CMangaObjectList& list = *doc.GetLayers();
    s << "document " << doc.GetWidth() << " x " << doc.GetHeight() << ", active "
      << list.GetCurrent() << "\n";
    for (int i = 0; i < list.GetCount(); ++i) {
        const CMangaLayer& l = *list.GetItem(i);
        s << "  [" << i << "] id " << l.GetId() << " parent " << l.GetParentId() << " kind "
          << l.GetKind() << " mode " << l.GetBlendMode() << (l.GetProp().lumi ? "+lumi" : "")
          << " alpha " << int(l.GetAlpha()) << (l.GetVisible() ? "" : " hidden")
          << (l.GetClipping() ? " clip" : "")
          << (l.GetMasking() ? (l.GetMaskingType() ? " stencil" : " masking") : "")
          << (l.GetDraft() ? " draft" : "") << (list.IsSelected(i) ? " selected" : "") << " offset "
          << l.GetOffsetX() << "," << l.GetOffsetY();
        if (l.HasMask())
            s << " mask@" << l.GetMask()->GetOffsetX() << "," << l.GetMask()->GetOffsetY()
              << (l.IsMaskEnabled() ? "" : " off");
        if (l.GetHalftoneType()) s << " halftone " << l.GetHalftoneType();
        s << "\n";
    }
    return s.str();
}

}  // namespace neet
