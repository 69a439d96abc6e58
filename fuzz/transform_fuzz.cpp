// Random transforms of a small document: the input picks the layers, the selection, the start,
// a run of box edits (finite, huge, NaN and infinite values among them), state pushes and undos,
// draws the captured copies through the view's mappers as the preview does, and ends with a
// cancel or a commit. A cancel, a refused commit and the undo of a commit each give back the
// document exactly; nothing may crash, hang or allocate beyond the image limits.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/command/controller.h"
#include "engine/command/transform_layers.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/selection/selection.h"
#include "fuzz/fuzz_input.h"
#include "image/tiles/tile_image.h"
#include "image/transform/quad.h"
#include "image/transform/quad_list.h"
#include "image/transform/quad_mapper.h"
#include "image/transform/quad_subdivide.h"
#include "image/transform/transform.h"
#include "image/transform/transform_render.h"

using namespace neet;

namespace transform_fuzz {

constexpr int kW = 64;
constexpr int kH = 48;
const int32_t kKinds[] = {kLayer1bpp,  kLayer8bpp, kLayer32bpp, kLayer64bpp,
                          kLayer16bpp, kLayerPen,  kLayerVector};

// Mostly near the document, sometimes anything at all.
double Number(TFuzzInput& in, double lo, double hi) {
    // Selectors 3 to 7 share the default case, so five of the eight give a value between lo and
    // hi, both ends reachable: with -80 and 80, a U16 of 0 gives -80 and 65535 gives 80. The other
    // three ignore lo and hi, so callers can't count on the range.
    switch (in.Range(0, 7)) {
        case 0:
            return in.Double();
        case 1:
            return std::numeric_limits<double>::quiet_NaN();
        case 2:
            return (in.Bool() ? 1 : -1) * 1e9;
        default:
            return lo + (hi - lo) * (in.U16() / 65535.0);
    }
}

template <class Tile>
uint64_t HashImage(uint64_t h, const Tile& image) {
    // The product is taken first, then the shift, then the two XORs. Mixing in the size keeps
    // images without pixels apart, such as 0 x 5 and 5 x 0, which the loop below would hash alike.
    h = h * 1099511628211ull ^ uint64_t(image.width) << 32 ^ uint64_t(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            h = (h ^ uint64_t(image.GetPixel(x, y))) * 1099511628211ull;
    return h;
}

// Folds layers in list order, so a reordering changes the result as well. Only what is folded here
// takes part in the before and after comparisons; layer visibility and selection, for example, do
// not.
uint64_t HashDocument(const CMangaEngine& doc) {
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* l = doc.GetLayer(i);
        h = (h ^ uint64_t(l->GetId())) * 1099511628211ull;
        // The casts to uint32_t stop a negative offset from spreading its sign into the other
        // half: x = -1, y = 2 folds in as 0xFFFFFFFF00000002.
        h = (h ^ uint64_t(uint32_t(l->GetOffsetX())) << 32 ^ uint32_t(l->GetOffsetY())) *
            1099511628211ull;
        // All five depths are hashed whatever the layer's kind, so a stray write to an image the
        // kind doesn't use shows up too.
        h = HashImage(h, l->GetImage1());
        h = HashImage(h, l->GetImage8());
        h = HashImage(h, l->GetImage16());
        h = HashImage(h, l->GetImage32());
        h = HashImage(h, l->GetImage64());
        if (l->GetMask()) h = HashImage(h, l->GetMask()->image);
    }
    const CMangaSelection* s = doc.GetSelection(doc.currentSelection);
    if (s) h = HashImage(h, s->mask);
    return h;
}

void FillLayer(TFuzzInput& in, CMangaLayer& l) {
    // The rectangle may hang over an edge or miss the canvas: x = -20 with w = 10 ends left of
    // column 0, and x = 64 starts just past the last column, 63.
    const int x = in.Range(-20, kW), y = in.Range(-20, kH);
    const int w = in.Range(1, 60), h = in.Range(1, 60);
    switch (l.GetKind()) {
        case kLayer1bpp:
            l.GetImage1().FillRect(x, y, w, h, 1);
            break;
        case kLayer8bpp:
            // Setting the lowest bit keeps the fill value from being 0.
            l.GetImage8().FillRect(x, y, w, h, uint8_t(in.Byte() | 1));
            break;
        case kLayer16bpp:
            l.GetImage16().FillRect(x, y, w, h, 40000);
            break;
        case kLayer64bpp:
            l.GetImage64().FillRect(x, y, w, h, 0xFFFF000080004000ull);
            break;
        // Takes the 32-bit, pen and vector kinds alike. The OR holds the top byte at 0xFF while
        // the input picks the rest.
        default:
            l.GetImage32().FillRect(x, y, w, h, 0xFF000000u | in.U32());
            break;
    }
    if (in.Range(0, 3) == 0 && l.AddMask()) {
        l.GetMask()->image.FillRect(in.Range(0, kW), in.Range(0, kH), 10, 10, 30000);
        l.SetMaskLink(in.Bool() ? 1 : 0);
    }
    l.OnUpdate();
}

// The preview's draw of every entry's copies through the box, as quad lists.
void Preview(const CTransform& t) {
    const TTransformEntry* e = t.EntryCount() > 0 ? t.GetEntry(0) : nullptr;
    if (!e) return;
    const TRect s = t.GetSourceRect();
    TQuadList quads;
    if (t.IsMeshMode()) {
        TMeshArray mesh;
        BuildMeshArray(t, s.w, s.h, mesh);
        // A failed split may leave some quads behind; clearing them makes the draws below run on
        // an empty list.
        if (!SplitMeshCells(4, mesh, quads)) quads.clear();
    } else {
        TQuadPoints quad;
        MakeTransformQuad(quad, t, s.w, s.h);
        // A free-mode quad, or one that can't be mapped, goes in whole, without subdivision.
        if (t.IsFreeMode() || !IsQuadMappable(quad)) {
            quads.push_back(quad);
        } else if (!t.perspective || !SubdivideQuadPerspective(3, quad, quads)) {
            // Reached when perspective is off or its subdivision failed, so the bilinear split is
            // also the fallback. The clear drops anything the failed attempt had already added.
            quads.clear();
            if (!SubdivideQuadBilinear(10, quad, quads)) quads.clear();
        }
    }
    CImageTile32 view(kW, kH);
    CImage16 mask(kW, kH);
    CQuadPlotter p;
    p.quality = 1;
    if (e->work32) MapQuadList32(p, view, *e->work32, quads, 1.0, 0, 0);
    if (e->work8) MapQuadList8(p, view, *e->work8, quads, 0.5, 3, -2);
    if (e->work1) MapQuadList1(p, view, *e->work1, quads, 2.0, 0, 0);
    if (e->work64) MapQuadList64(p, view, *e->work64, quads, 1.0, -1, 1);
    // The mask copy is drawn twice to exercise both 16-bit mappers, one onto the 32-bit view and
    // one onto a 16-bit image.
    if (e->workMask) {
        MapQuadList16(p, view, *e->workMask, quads, 1.0, 0, 0);
        MapQuadList16ToImage16(p, mask, *e->workMask, quads, 1.0, 0, 0);
    }
}

void Edit(TFuzzInput& in, CTransform& t) {
    switch (in.Range(0, 9)) {
        case 0:
            t.SetX(Number(in, -80, 80));
            break;
        case 1:
            t.SetY(Number(in, -80, 80));
            break;
        case 2:
            t.SetAngle(Number(in, -10, 10));
            break;
        case 3:
            t.SetScaleX(Number(in, -3, 3));
            break;
        case 4:
            t.SetScaleY(Number(in, -3, 3));
            break;
        case 5:
            t.SetFlipX(in.Bool());
            t.SetFlipY(in.Bool());
            break;
        case 6: {
            TPoint2* c = t.GetCorner(in.Range(0, 3));
            c->x = Number(in, -40, 110);
            c->y = Number(in, -40, 90);
            break;
        }
        case 7: {
            // Indices run past both ends of the mesh on purpose, and the result is written without
            // a null check: GetMeshPoint must give a writable point even for -1 or 7.
            TPoint2* p = t.GetMeshPoint(in.Range(-1, 7), in.Range(-1, 7));
            p->x = Number(in, -40, 110);
            p->y = Number(in, -40, 90);
            break;
        }
        case 8:
            t.PushState();
            break;
        default: {
            bool cancel = false;
            t.Undo(cancel);
            break;
        }
    }
    // Runs after every kind of edit in free mode, pushes and undos included, not just after a
    // corner was moved through its pointer.
    if (t.IsFreeMode()) t.ResetGeometry();
}

}  // namespace transform_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace transform_fuzz;
    // Everything below is drawn from this one stream, so adding, removing or moving a read changes
    // what saved inputs mean.
    TFuzzInput in(data, size);
    CMangaEngine doc;
    if (!doc.Initialize(kW, kH, kLayer32bpp)) return 0;
    const int extra = in.Range(0, 3);
    for (int i = 0; i < extra; ++i) {
        int32_t index = -1;
        CMangaLayer* l = doc.layers.Append(&index);
        if (!l || !l->Init(kKinds[in.Range(0, 6)], kW, kH, &doc)) return 0;
        l->SetId(doc.GetMaxLayerId() + 1);
    }
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i) {
        FillLayer(in, *doc.GetLayer(i));
        // The Bool comes first so that layer 0 uses up a read like the others, though it ends
        // selected either way; at least one layer is therefore selected.
        doc.layers.SetSelected(i, in.Bool() || i == 0);
        doc.GetLayer(i)->SetVisible(in.Range(0, 5) != 0);
    }
    doc.RebuildParentIndices();
    doc.UpdateActive();
    if (in.Bool()) {
        CMangaSelection* s = doc.GetSelection(doc.currentSelection);
        s->mask.FillRect(in.Range(-10, kW), in.Range(-10, kH), in.Range(1, 50), in.Range(1, 50),
                         uint8_t(in.Byte() | 1));
    }
    CMangaDocumentView view(&doc);
    CMangaUndo undo(&doc);
    CMangaController controller(&view, &undo);
    CTransform t;
    // NudgeLayers and CommitTransform aren't handed t and reach it through the view, so it has to
    // be attached before either call.
    view.AttachTransform(&t);
    // The baseline for every later comparison: setup that changes hashed content belongs above
    // this line.
    const uint64_t before = HashDocument(doc);

    const ETransformStart how = ETransformStart(in.Range(0, 3));
    if (how == ETransformStart::kMesh) t.SetMeshSize(in.Range(-1, 7), in.Range(-1, 7));
    t.perspective = in.Bool();
    if (in.Range(0, 4) == 0) {
        controller.NudgeLayers(in.Range(-3, 3), in.Range(-3, 3));
    } else if (!StartTransform(t, doc, how, in.Bool(), &view)) {
        FUZZ_CHECK(!t.IsActive());
        FUZZ_CHECK(HashDocument(doc) == before);
        return 0;
    }
    // A nudge reports nothing here, so whether it began a transform is read from t itself.
    if (!t.IsActive()) return 0;
    const int edits = in.Range(0, 24);
    // An edit can end the transform, as an undo may, so the state is tested before each round.
    for (int i = 0; i < edits && t.IsActive(); ++i) {
        Edit(in, t);
        // NaN fails both comparisons, so this also demands that SetAngle never lets one through,
        // and that an input such as -10 is brought into one turn.
        FUZZ_CHECK(t.GetAngle() >= 0 && t.GetAngle() <= 6.2831853071795865);
        if (in.Range(0, 3) == 0) Preview(t);
    }
    // The loop may have left t inactive; cancel and commit are then still called and held to the
    // same checks.
    if (in.Bool()) {
        CancelTransform(t, doc, &view);
        FUZZ_CHECK(!t.IsActive() && t.EntryCount() == 0);
        FUZZ_CHECK(HashDocument(doc) == before);
        return 0;
    }
    const int result = controller.CommitTransform(in.Range(0, 2), in.Bool(), nullptr);
    FUZZ_CHECK(!t.IsActive() && t.EntryCount() == 0);
    if (result == 0) {
        FUZZ_CHECK(undo.GetCount() == 0);
        FUZZ_CHECK(HashDocument(doc) == before);
        return 0;
    }
    // One commit makes a single step however many layers were selected, so the one Undo below must
    // bring back all of them.
    FUZZ_CHECK(undo.GetCount() == 1);
    undo.Undo(&doc, &view, nullptr);
    FUZZ_CHECK(HashDocument(doc) == before);
    return 0;
}
