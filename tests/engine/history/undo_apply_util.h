// What the undo and redo tests share: a view sink that records what the view was asked, a
// snapshot of everything a user can see of a document and of the history, and the walk that
// makes every allocation of an undo and a redo fail in turn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"

namespace neet {
namespace undo_test {

// Nothing is drawn, merged or filtered: requests are only counted, and rectangles are kept in call
// order with duplicates, so a test can check how often and where a step asked for a repaint.
class TRecordingSink : public CMangaViewSink {
public:
    void InvalidateCache() override { ++invalidateCache; }
    void InvalidateDocumentRect(const TRect& rect) override { rects.push_back(rect); }
    void UpdateAll() override { ++updateAll; }
    void CenterDocument() override { ++centerDocument; }
    // Assigning a fresh object takes every field back to its initialiser, so a counter added later
    // is cleared too as long as it has one.
    void Reset() { *this = TRecordingSink(); }

    int invalidateCache = 0;
    int updateAll = 0;
    int centerDocument = 0;
    std::vector<TRect> rects;
};

// Each shift-xor and each multiplication by an odd constant can be inverted, so different inputs
// give different results. Zero stays zero.
inline uint64_t Mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    return v;
}

// The non-zero pixels of an image placed at (ox, oy), summed so that the result does not depend
// on how the image is laid out around them.
template <class T>
uint64_t PixelSum(const CImageTile<T, 128>& image, int ox, int oy) {
    // Unsigned addition wraps and does not depend on order, so the walk cell by cell gives the
    // same sum as any other order would.
    uint64_t sum = 0;
    // Cells without pixels whose fill is zero add nothing.
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col) {
            // A cell without pixels but with a non-zero fill is still walked, because its uniform
            // value is content as well.
            if (!image.IsTileAllocated(col, row) && image.GetTileFill(col, row) == 0) continue;
            // The last cells may reach past the image. At width 300 the third column covers 256 to
            // 383 and is cut at 300, so nothing outside the image is read.
            const int x1 = std::min(col * 128 + 128, image.width);
            const int y1 = std::min(row * 128 + 128, image.height);
            for (int y = row * 128; y < y1; ++y)
                for (int x = col * 128; x < x1; ++x) {
                    const uint64_t v = image.GetPixel(x, y);
                    // Skipping zeros makes an image with an empty margin equal to a tighter one
                    // with the same content.
                    if (v == 0) continue;
                    // The 32-bit casts matter for negative coordinates: a y of -1 widened directly
                    // to 64 bits would set all the upper bits and wipe out x.
                    const uint64_t at = (uint64_t(uint32_t(x + ox)) << 32) | uint32_t(y + oy);
                    // The position is mixed before the value goes in. With a plain xor, value 2 at
                    // (0, 1) and value 1 at (0, 2) would both give 3 and could be swapped
                    // unnoticed.
                    sum += Mix(Mix(at) ^ v);
                }
        }
    return sum;
}

// The layer offset goes into the position, so a pixel at x 10 with offset 5 counts the same as one
// at x 15 with offset 0.
inline uint64_t LayerPixelSum(const CMangaLayer& layer) {
    const int ox = layer.GetOffsetX(), oy = layer.GetOffsetY();
    switch (LayerKindDepth(layer.GetKind())) {
        case 1:
            return PixelSum(layer.GetImage1(), ox, oy);
        case 8:
            return PixelSum(layer.GetImage8(), ox, oy);
        case 16:
            return PixelSum(layer.GetImage16(), ox, oy);
        case 32:
            return PixelSum(layer.GetImage32(), ox, oy);
        case 64:
            return PixelSum(layer.GetImage64(), ox, oy);
        // Any other depth counts as no pixels, so a change in such a layer shows only through the
        // other fields of its state.
        default:
            return 0;
    }
}

// Holds values and no pointers into the document, so a snapshot stays usable after an undo deletes
// or recreates the layer. A new field has to be added to the comparison and to Snapshot as well,
// or differences in it go unnoticed.
struct TLayerState {
    int32_t id = 0;
    int32_t parentId = 0;
    int32_t kind = 0;
    std::wstring name;
    int visible = 0;
    int alpha = 0;
    int mode = 0;
    int editTarget = 0;
    uint64_t pixels = 0;
    // Tells a mask whose pixels sum to zero from no mask at all. Without a mask, the mask fields
    // below keep their defaults.
    bool hasMask = false;
    int maskWidth = 0;
    int maskHeight = 0;
    int maskOfsx = 0;
    int maskOfsy = 0;
    bool maskEnabled = false;
    uint64_t maskPixels = 0;
    uint64_t shapes = 0;
    int effect = 0;

    bool operator==(const TLayerState& o) const {
        return id == o.id && parentId == o.parentId && kind == o.kind && name == o.name &&
               visible == o.visible && alpha == o.alpha && mode == o.mode &&
               editTarget == o.editTarget && pixels == o.pixels && hasMask == o.hasMask &&
               maskWidth == o.maskWidth && maskHeight == o.maskHeight && maskOfsx == o.maskOfsx &&
               maskOfsy == o.maskOfsy && maskEnabled == o.maskEnabled &&
               maskPixels == o.maskPixels && shapes == o.shapes && effect == o.effect;
    }
};

// Everything of a document the history restores.
struct TDocState {
    int width = 0;
    int height = 0;
    int dpi = 0;
    uint32_t bgColor = 0;
    bool checkerBG = false;
    int highDepth = 0;
    std::vector<double> guides;
    std::vector<TLayerState> layers;
    int current = -1;
    std::vector<int32_t> selected;
    std::vector<uint64_t> selections;
    std::vector<int> selectionStates;

    // Guides are compared as exact doubles, which works because both snapshots compute them by the
    // same expression from the stored values.
    bool operator==(const TDocState& o) const {
        return width == o.width && height == o.height && dpi == o.dpi && bgColor == o.bgColor &&
               checkerBG == o.checkerBG && highDepth == o.highDepth && guides == o.guides &&
               layers == o.layers && current == o.current && selected == o.selected &&
               selections == o.selections && selectionStates == o.selectionStates;
    }
    bool operator!=(const TDocState& o) const { return !(*this == o); }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. It prints only part of the state: two snapshots can differ, in a name or a selection for
// instance, and still print alike.
inline void PrintTo(const TDocState& s, std::ostream* os) {
    *os << s.width << "x" << s.height << " dpi " << s.dpi << " bg " << s.bgColor << " current "
        << s.current << " layers " << s.layers.size() << ":";
    for (const TLayerState& l : s.layers)
        *os << " [id " << l.id << " parent " << l.parentId << " kind " << l.kind << " px "
            << l.pixels << " mask " << l.hasMask << "/" << l.maskPixels << " vis " << l.visible
            << " alpha " << l.alpha << "]";
}

// Layers are appended in list order, so a changed stacking order makes two snapshots differ even
// if each layer is intact.
inline TDocState Snapshot(const CMangaEngine& doc) {
    TDocState s;
    s.width = doc.GetWidth();
    s.height = doc.GetHeight();
    s.dpi = doc.GetDpi();
    s.bgColor = doc.bgColor;
    s.checkerBG = doc.checkerBG;
    s.highDepth = doc.highDepth;
    // Packs both values into one number: position 250 gives 250 with direction 0 and 1000250 with
    // direction 1. They stay apart while positions are well below a million.
    for (const CMangaGuide& g : doc.guides) s.guides.push_back(g.position + 1e6 * g.direction);
    const CMangaObjectList* list = doc.GetLayers();
    for (int i = 0; i < list->GetCount(); ++i) {
        const CMangaLayer* l = list->GetItem(i);
        TLayerState t;
        t.id = l->GetId();
        t.parentId = l->GetParentId();
        t.kind = l->GetKind();
        t.name = l->GetName();
        t.visible = l->GetVisible();
        t.alpha = l->GetAlpha();
        t.mode = l->GetBlendMode();
        t.editTarget = l->GetEditTarget();
        t.pixels = LayerPixelSum(*l);
        if (const CMangaLayerMask* m = l->GetMask()) {
            t.hasMask = true;
            t.maskWidth = m->GetWidth();
            t.maskHeight = m->GetHeight();
            t.maskOfsx = m->GetOffsetX();
            t.maskOfsy = m->GetOffsetY();
            t.maskEnabled = m->IsEnabled();
            // The mask is placed by its own offset, not by that of the layer.
            t.maskPixels = PixelSum(m->image, m->GetOffsetX(), m->GetOffsetY());
        }
        if (l->IsVector())
            for (int i = 0; i < l->GetVectorList().GetCount(); ++i) {
                const TRect b = l->GetVectorList().GetItem(i)->GetBounds();
                // Multiplying by 31 before adding makes the order count: shapes hashing to a then
                // b give a * 31 + b, not b * 31 + a.
                t.shapes = t.shapes * 31 + Mix(uint64_t(uint32_t(b.x)) << 32 | uint32_t(b.y));
            }
        t.effect = l->GetEffect().type;
        s.layers.push_back(t);
    }
    s.current = list->GetCurrent();
    s.selected = list->GetSelectedIndices();
    for (int i = 0; i < doc.GetSelectionCount(); ++i) {
        const CMangaSelection* sel = doc.GetSelection(i);
        s.selections.push_back(PixelSum(sel->mask, 0, 0));
        s.selectionStates.push_back(sel->selectionState);
    }
    return s;
}

// The history as its readers see it.
struct TRingState {
    int count = 0;
    int position = 0;
    int undoneOffset = 0;
    int level = 0;
    uint64_t changeCounter = 0;
    int64_t editCount = 0;
    int64_t memory = 0;
    std::vector<int> codes;

    bool operator==(const TRingState& o) const {
        return count == o.count && position == o.position && undoneOffset == o.undoneOffset &&
               level == o.level && changeCounter == o.changeCounter && editCount == o.editCount &&
               memory == o.memory && codes == o.codes;
    }
};

inline void PrintTo(const TRingState& s, std::ostream* os) {
    *os << "count " << s.count << " position " << s.position << " offset " << s.undoneOffset
        << " level " << s.level << " counter " << s.changeCounter << " edits " << s.editCount
        << " memory " << s.memory;
}

// Reads all kUndoSteps distances both ways, whatever the count, so a lost or leftover entry shows
// too. The items are dereferenced unchecked, so both getters must return one for every distance in
// that range. Undo codes land at even indices, redo codes at odd ones.
inline TRingState Ring(CMangaUndo& undo, const CMangaEngine& doc) {
    TRingState s;
    s.count = undo.GetCount();
    s.position = undo.GetPosition();
    s.undoneOffset = undo.GetUndoneOffset();
    s.level = undo.level;
    s.changeCounter = undo.changeCounter;
    s.editCount = doc.GetEditCount();
    s.memory = undo.GetMemorySize();
    for (int i = 0; i < kUndoSteps; ++i) {
        s.codes.push_back(undo.GetUndoItem(i)->code);
        s.codes.push_back(undo.GetRedoItem(i)->code);
    }
    return s;
}

// With the newest step applied: undoes and redoes it with the n-th allocation point failing,
// for n = 1, 2, ... until a run passes fewer points than n. A run that refuses must leave the
// history and the document exactly as they were; one that goes through must give the state of
// a run without failures. Leaves the step undone; returns the number of refused runs.
inline int WalkAllocationFailures(CMangaEngine& doc, CMangaUndo& undo, CMangaDocumentView& view) {
    int code = 0;
    // A round trip with no failure armed supplies the two reference states and shows that redo
    // reproduces the first, before any failure is injected.
    const TDocState after = Snapshot(doc);
    undo.Undo(&doc, &view, &code);
    EXPECT_NE(code, -1);
    const TDocState before = Snapshot(doc);
    undo.Redo(&doc, &view, &code);
    EXPECT_EQ(Snapshot(doc), after);

    int refused = 0;
    for (int direction = 0; direction < 2; ++direction) {
        const TDocState& from = direction == 0 ? after : before;
        const TDocState& to = direction == 0 ? before : after;
        // The undo pass ends with the step applied, so one plain undo brings the document to where
        // the redo pass starts.
        if (direction == 1) undo.Undo(&doc, &view, &code);
        // The upper bound only keeps the walk finite if the exit at the end of the loop is never
        // reached.
        for (int64_t n = 1; n < 100000; ++n) {
            // Taken anew for each n, so the comparison covers this one attempt and not counters
            // moved by earlier runs that went through and were reversed.
            const TRingState ring = Ring(undo, doc);
            ArmAllocationFailure(n);
            const int flags = undo.Apply(direction, &doc, &view, &code);
            const int64_t passed = AllocationPointsPassed();
            // Disarmed before any check, so that the snapshots and the reversing step below run
            // without an injected failure.
            DisarmAllocationFailure();
            if (code == -1) {
                ++refused;
                EXPECT_EQ(flags, 0) << "n " << n;
                EXPECT_EQ(Ring(undo, doc), ring) << "direction " << direction << " n " << n;
                EXPECT_EQ(Snapshot(doc), from) << "direction " << direction << " n " << n;
            } else {
                // Also reached when a failure was injected but the step coped with it; the result
                // must then be complete, not partly applied.
                EXPECT_EQ(Snapshot(doc), to) << "direction " << direction << " n " << n;
                // Reverses the step so that the next n starts from the same state.
                undo.Apply(1 - direction, &doc, &view, &code);
                EXPECT_NE(code, -1);
                EXPECT_EQ(Snapshot(doc), from) << "direction " << direction << " n " << n;
            }
            // Fewer points than n means the failure never fired. With 7 points, n from 1 to 7 hits
            // each in turn, and n = 8 is the clean run that ends the loop after being checked.
            if (passed < n) break;
        }
    }
    // Covers both directions. Zero means no run was refused, which lets a caller notice a walk
    // that never met a refusal.
    return refused;
}

}  // namespace undo_test
}  // namespace neet
