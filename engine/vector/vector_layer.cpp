// The vector layer's list operations and the band rasteriser.
#include "engine/vector/vector_layer.h"

#include "base/system/parallel.h"
#include "image/tiles/composite.h"
#include "image/tiles/mip.h"

namespace neet {

// Both overloads go through CopyShapes. With keepOwners false every copy gets newOwner, whatever
// owner its source had.
bool CMangaLayerVector::CopyFrom(const CMangaLayerVector& other, CMangaEngine* newOwner) {
    return CopyShapes(other, newOwner, false);
}

// The nullptr is not used: with keepOwners true each copy takes source.owner instead.
bool CMangaLayerVector::CopyFrom(const CMangaLayerVector& other) {
    return CopyShapes(other, nullptr, true);
}

bool CMangaLayerVector::CopyShapes(const CMangaLayerVector& other, CMangaEngine* newOwner,
                                   bool keepOwners) {
    // A copy onto itself has to stop here, as the Clear below would empty the source as well.
    if (&other == this) return true;
    list.Clear();
    // NextId counts on from the source's last number. The counter keeps this value even when a
    // shape fails below and the list ends empty.
    idCounter = other.idCounter;
    const int n = other.list.GetCount();
    for (int i = 0; i < n; ++i) {
        CShapeObject* copy = list.Insert(i);
        if (!copy) {
            list.Clear();
            return false;
        }
        const CShapeObject& source = *other.list.GetItem(i);
        copy->CopyFrom(source, keepOwners ? source.owner : newOwner);
    }
    // Insert leaves its new shape current and alone selected, so the flags and the current index
    // can be set only once the last shape is in.
    for (int i = 0; i < n; ++i) list.SetSelected(i, other.list.IsSelected(i));
    if (n > 0) {
        list.SetCurrent(other.list.GetCurrent());
        list.FixSelection();
    }
    return true;
}

// With two or more shapes selected the new one goes after the last index listed, so {1, 4} gives
// 5. Otherwise it goes after the current shape, and an empty list gives 0.
int CMangaLayerVector::GetInsertIndex() const {
    const std::vector<int32_t> selected = list.GetSelectedIndices();
    if (selected.size() > 1) return selected.back() + 1;
    if (list.GetCount() > 0) return list.GetCurrent() + 1;
    return 0;
}

int CMangaLayerVector::GetSelectionCenter(double& x, double& y) const {
    x = 0;
    y = 0;
    // The sums are 64-bit so that many large centres cannot overflow before the division. Centres
    // (10, 20) and (13, 20) give (11.5, 20); with no match x and y stay 0 and the result is 0.
    int64_t sx = 0, sy = 0;
    int n = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* s = list.GetItem(i);
        if (!list.IsSelected(i) || !s->IsPointListKind()) continue;
        int cx = 0, cy = 0;
        s->GetCenter(cx, cy);
        sx += cx;
        sy += cy;
        ++n;
    }
    if (n > 0) {
        x = double(sx) / n;
        y = double(sy) / n;
    }
    return n;
}

bool CMangaLayerVector::HasText() const {
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItem(i)->GetKind() == kShapeText) return true;
    return false;
}

void CMangaLayerVector::Offset(int dx, int dy) {
    for (int i = 0; i < list.GetCount(); ++i) list.GetItem(i)->Offset(dx, dy);
}

void CMangaLayerVector::ClearSelection(const std::vector<int>& indices) {
    list.ClearSelection();
    for (const int i : indices) {
        if (i < 0 || i >= list.GetCount()) continue;
        list.SetSelected(i, true);
        list.FixSelection();
    }
    // This call also covers an empty index list and one whose entries all lie outside the list.
    list.FixSelection();
}

// --- Bands -------------------------------------------------------------------------------------

void TVectorBand::Draw(int threadIndex) {
    if (!target || !list) return;
    CImageTile<CImage32, 128> band;
    // The band is 128 rows high even at the bottom: for a 300-row target the third band stands for
    // rows 256 to 383.
    if (!band.Resize(target->width, 128)) {
        ok = false;
        return;
    }
    // Scale and move are not set here, because they already went into the geometry that
    // GetGeometry returns. It must be built before any band is drawn.
    TShapeDrawParam param;
    param.panelGuides = panelGuides;
    param.markedVertex = markedVertex;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CShapeObject* s = list->GetItem(i);
        if (!s->style.visible) continue;
        // Each band image is this job's own; its first row buffer serves the drawing.
        if (!s->Composite(band, param, s->GetGeometry(), origin, -1)) ok = false;
    }
    // A failure does not stop the band: the remaining shapes are still drawn and ok carries the
    // result to the caller.
    if (band.CountFailedAllocations() != 0) ok = false;
    if (!band.HasContent()) return;
    // Rows of the target that hold nothing take the band as it is; rows with pixels get it
    // composited, where an OR word by word would mix the colours' bits.
    TPaintContext32 ctx;
    // Minus origin is the band's top row in the target, so origin -256 asks about row 256.
    ctx.op = target->RowHasContent(-origin) ? kOpNormal : kOpReplace;
    ctx.slot = threadIndex;
    if (!Composite(ctx, *target, 0, -origin, band, 0, 0, band.width, band.height)) ok = false;
}

namespace {

// One job's share of the bands. The pointers lead into the caller's vector, which must not be
// resized during the run.
struct TBandGroup {
    std::vector<TVectorBand*> bands;
    int index = 0;
};

void BandGroupJob(TParallelFuncParam* param) {
    int thread = 0, threads = 0, jobId = 0;
    TBandGroup* group =
        static_cast<TBandGroup*>(GetParallelParam(param, &thread, &threads, &jobId));
    for (TVectorBand* band : group->bands) {
        // This is the group's number, not the thread's; the thread index goes to Draw, which uses
        // it as the paint slot.
        band->job = group->index;
        band->Draw(thread);
    }
}

}  // namespace

void RunVectorBands(std::vector<TVectorBand>& bands, int threads) {
    if (bands.empty()) return;
    const int count = GetThreadCount(threads);
    // Five bands on two threads are dealt as 0, 2, 4 and 1, 3.
    const std::vector<std::vector<int>> dealt = GroupMipRecords(int(bands.size()), count);
    // Sized once, before any address is taken, since a growing vector would move the groups that
    // items points to.
    std::vector<TBandGroup> groups(dealt.size());
    std::vector<TBandGroup*> items;
    for (size_t g = 0; g < dealt.size(); ++g) {
        groups[g].index = int(g);
        for (const int j : dealt[g]) groups[g].bands.push_back(&bands[size_t(j)]);
        items.push_back(&groups[g]);
    }
    TParallelFunc run(BandGroupJob);
    run.threads = count;
    run.Run(items);
}

bool RasterizeVectorObjectsBands(CShapeList& list, int docWidth, int docHeight,
                                 CImageTile<CImage32, 128>& target, int, int dx, int dy,
                                 int threads, bool everyShape) {
    // An empty size counts as success with nothing to draw, and it also keeps the divisions by the
    // document size below away from zero.
    if (target.width <= 0 || target.height <= 0 || docWidth <= 0 || docHeight <= 0) return true;
    // Only failures added during this call count, so an earlier one in the same target does not
    // make it return false.
    const uint64_t failedBefore = target.CountFailedAllocations();
    // Rounded up so the last partial band is included: 300 rows give 427 / 128 = 3 bands.
    const int n = (target.height + 127) / 128;
    std::vector<TVectorBand> bands(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        bands[size_t(i)].target = &target;
        bands[size_t(i)].list = &list;
        bands[size_t(i)].origin = -128 * i;
    }
    TShapeDrawParam param;
    param.sx = double(target.width) / docWidth;
    param.sy = double(target.height) / docHeight;
    // Geometry is finished for every visible shape before the bands start, as several threads then
    // read the same shapes.
    for (int i = 0; i < list.GetCount(); ++i) {
        CShapeObject* s = list.GetItem(i);
        if (!s->style.visible) continue;
        const bool moved = everyShape || list.IsSelected(i);
        param.ox = moved ? dx : 0;
        param.oy = moved ? dy : 0;
        // A scene's picture holds only the part of its frame on the canvas; a move or a new
        // canvas size may ask for another part.
        s->KeepScenePictureInView();
        s->BuildGeometry(param);
    }
    RunVectorBands(bands, threads);
    if (target.CountFailedAllocations() != failedBefore) return false;
    for (const TVectorBand& band : bands)
        if (!band.ok) return false;
    return true;
}

}  // namespace neet
