/*
 * Builds a document with layers of many kinds and applies random edits to it, recording each in
 * the undo history the way an editing command would. ApplyRandomEdit draws an edit by weight from
 * the table in Kinds and retries when the edit refuses the current state by returning false. An
 * edit checks its conditions, fills the TEditRecord with the step code, label and detail, pushes
 * its history step and changes the document. Most push before they change anything, so that the
 * step can keep the old state; adding or duplicating a single layer pushes afterwards, once the
 * new index is known. The edits share the document, history, view, ruler and random generator held
 * in THistoryWorld.
 */
#include "tests/engine/history/random_edits.h"

#include <algorithm>
#include <set>

#include "base/numeric/pixel_value.h"
#include "engine/document/drawing_aids.h"
#include "engine/document/snap_state.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_fill_mask.h"
#include "engine/layer/layer_kind.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/flip_turn.h"
#include "image/tiles/tile_image.h"

namespace neet {

namespace {

// Layer counts stay small, so that the whole-document steps and digests stay quick.
constexpr int kMaxTestLayers = 14;

// --- Pixels of every depth -----------------------------------------------------------------------

template <class Img>
typename Img::Pixel PatternPixel(uint32_t v) {
    // The value is cut to the depth at hand. With v = 0x12 an 8-bit image gets 0x12, a 16-bit one
    // 0x12 * 257 = 0x1212, and a 32-bit one 0xFF000012; the 64-bit value is widened from that same
    // opaque colour.
    if constexpr (Img::kBitsPerPixel == 1) {
        return 1;
    } else if constexpr (Img::kBitsPerPixel == 8) {
        return static_cast<uint8_t>(v);
    } else if constexpr (Img::kBitsPerPixel == 16) {
        return static_cast<uint16_t>(v * 257u);
    } else if constexpr (Img::kBitsPerPixel == 32) {
        return 0xFF000000u | (v & 0xFFFFFFu);
    } else {
        return Pixel32To64(0xFF000000u | (v & 0xFFFFFFu));
    }
}

// A block of one value and a block whose pixels all differ, so that tiles fold and compress.
template <class Img>
void PaintPattern(Img& image, int x, int y, int w, int h, uint32_t seed) {
    // The unsigned product wraps modulo 2^32, which is well defined, and sets neighbouring seeds
    // far apart: in an 8-bit image seeds 1 and 2 fill with 0xB1 and 0x62.
    image.FillRect(x, y, w, h, PatternPixel<Img>(seed * 2654435761u));
    // The varied part is the top left quarter, by integer halves: a block of 150 x 90 gets 75 x 45
    // varied pixels. Above 1 bit the value grows by 7 for a step right and by 13 for a step down.
    for (int py = y; py < y + h / 2; ++py)
        for (int px = x; px < x + w / 2; ++px)
            if (Img::kBitsPerPixel != 1 || ((px ^ py) & 1))
                image.SetPixel(px, py,
                               PatternPixel<Img>(seed + static_cast<uint32_t>(px * 7 + py * 13)));
}

// Calls f with the image of the layer's kind; false for kinds without one (folders, vector and
// adjustment layers).
template <class F>
bool WithKindImage(CMangaLayer& layer, F f) {
    // Vector layers are turned away before the depth is looked at. Since f is compiled against
    // five image types, a lambda passed here must be valid for every one of them.
    if (layer.IsVector()) return false;
    switch (LayerKindDepth(layer.GetKind())) {
        case 1:
            f(layer.GetImage1());
            return true;
        case 8:
            f(layer.GetImage8());
            return true;
        case 16:
            f(layer.GetImage16());
            return true;
        case 32:
            f(layer.GetImage32());
            return true;
        case 64:
            f(layer.GetImage64());
            return true;
        default:
            return false;
    }
}

// x and y are in the layer image's own coordinates, not the canvas's. A kind without an image is
// left unpainted, without an error. OnUpdate comes last, so that it works from the finished
// pixels.
void Paint(CMangaLayer* layer, int x, int y, int w, int h, uint32_t seed) {
    WithKindImage(*layer, [&](auto& image) { PaintPattern(image, x, y, w, h, seed); });
    layer->OnUpdate();
}

// --- Small helpers -------------------------------------------------------------------------------

CMangaLayer* Current(THistoryWorld& w, int* index) {
    *index = w.doc.GetLayers()->GetCurrent();
    // The index is written even when no layer is found there, so callers go by the returned
    // pointer.
    return w.doc.GetLayer(*index);
}

int LayerCount(const THistoryWorld& w) {
    return w.doc.GetLayers()->GetCount();
}

// A rectangle of the canvas, at least 1 x 1, that may run past its right and bottom edges.
TRect RandomRect(THistoryWorld& w, int minSide, int maxSide) {
    // The corner may also lie up to 20 pixels left of or above the canvas, so a small rectangle
    // can miss it altogether: x = -20 with a width of 10 ends at -10.
    const int rw = w.rng.Int(minSide, maxSide);
    const int rh = w.rng.Int(minSide, maxSide);
    return TRect(w.rng.Int(-20, w.doc.width - 1), w.rng.Int(-20, w.doc.height - 1), rw, rh);
}

// Gives an empty rectangle when the two do not overlap; the callers test for that and refuse the
// edit.
TRect ClipToCanvas(const THistoryWorld& w, const TRect& r) {
    return TRect::Intersect(r, TRect(0, 0, w.doc.width, w.doc.height));
}

std::string Num(int v) {
    return std::to_string(v);
}

std::string AreaText(const TRect& r) {
    return "(" + Num(r.x) + "," + Num(r.y) + "," + Num(r.w) + "," + Num(r.h) + ")";
}

// Indices 1, 4 and 7 become "[1,4,7]", and an empty list "[]".
std::string ListText(const std::vector<int32_t>& list) {
    std::string s = "[";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + Num(list[i]);
    return s + "]";
}

// A few distinct layer indices, ascending, each passing keep.
template <class Keep>
std::vector<int32_t> RandomIndices(THistoryWorld& w, int most, Keep keep) {
    // The set drops repeats and keeps the order ascending. After most * 3 draws the search ends
    // with whatever was found, so the list can be short or empty, and callers refuse an empty one.
    // The draw from 0 to n - 1 needs at least one layer.
    std::set<int32_t> picked;
    const int n = LayerCount(w);
    for (int tries = 0; tries < most * 3 && static_cast<int>(picked.size()) < most; ++tries) {
        const int i = w.rng.Int(0, n - 1);
        if (keep(*w.doc.GetLayer(i))) picked.insert(i);
    }
    return std::vector<int32_t>(picked.begin(), picked.end());
}

// Bitmap layers except the 16-bit ones. Applying a mask, mirroring, converting and clearing are
// restricted to these.
bool IsRasterKind(const CMangaLayer& l) {
    return l.IsBitmap() && !l.Is16bpp();
}

// Carries over the effect's type and leaves the other settings at the struct's defaults. The
// random edits do not change effect settings themselves.
TUndoEffectSettings EffectOf(const CMangaLayer& layer) {
    TUndoEffectSettings e;
    e.kind = layer.GetEffect().type;
    return e;
}

// --- Pixel edits ---------------------------------------------------------------------------------

// A fill through a coverage mask of the current layer's edit target, as the fill, brush and
// gradient tools record it.
bool EditFill(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || layer->GetLocked()) return false;
    // The mask is asked first, because an active mask takes the edit in place of the pixels: a
    // 32-bit layer with its mask active is filled through the 16-bit path.
    int bits = 0;
    if (layer->IsMaskActive())
        bits = 16;
    else if (layer->Is1bpp())
        bits = 1;
    else if (layer->Is8bpp())
        bits = 8;
    else if (layer->Is32bppOrPen())
        bits = 32;
    else if (layer->Is64bpp())
        bits = 64;
    // No depth matched, as for a 16-bit layer whose mask is not active, so there is nothing here
    // to fill.
    if (bits == 0) return false;

    // Coverage has the size of the canvas and its coordinates, with 255 as full coverage.
    CImageTile<CImage8, 128> coverage;
    if (!coverage.Resize(w.doc.width, w.doc.height)) return false;
    const TRect area = RandomRect(w, 1, 160);
    if (w.rng.Chance(50)) {
        coverage.FillRect(area.x, area.y, area.w, area.h, 255);
    } else {
        // A soft-edged disc: partial coverage along its rim.
        const int cx = area.x + area.w / 2, cy = area.y + area.h / 2;
        // The lower bound of 2 keeps the division by rad * rad below from being one by zero: a 1 x
        // 1 area would otherwise give a radius of 0.
        const int rad = std::max(2, std::min(area.w, area.h) / 2);
        for (int y = cy - rad; y <= cy + rad; ++y)
            for (int x = cx - rad; x <= cx + rad; ++x) {
                // Working with squared distance avoids a root. Coverage falls from 255 at the
                // centre to 55 on the rim; with a radius of 10 and d2 = 50 it is 255 - 50 * 200 /
                // 100 = 155.
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 <= rad * rad)
                    coverage.SetPixel(x, y, static_cast<uint8_t>(255 - d2 * 200 / (rad * rad)));
            }
    }
    // One fill in five uses colour 0 and so clears. Of the others, 70 in 100 are opaque and the
    // rest take a random alpha, so that blending with what lies below is exercised too.
    const uint32_t colour = w.rng.Chance(20)
                                ? 0u
                                : ((w.rng.Chance(70) ? 0xFF000000u : (w.rng.Next() & 0xFF000000u)) |
                                   (w.rng.Next() & 0xFFFFFFu));
    static const char* const kLabels[] = {"Fill (Selected)", "Brush", "Gradation", "Fill (Border)"};
    r.label = colour == 0 ? "Clear (Selected)" : kLabels[w.rng.Int(0, 3)];
    r.detail = "bits " + Num(bits) + " area " + AreaText(area) + " colour " + Num(int(colour));
    // There is no push here, unlike in the other edits: the fill functions are handed the history
    // and the label along with the coverage. The code noted is the one that belongs to the chosen
    // depth.
    switch (bits) {
        case 1:
            r.code = UNDO_RECT_1;
            FillLayerByMask1(colour, &coverage, &w.doc, &w.undo, r.label);
            break;
        case 8:
            r.code = UNDO_RECT_8;
            FillLayerByMask8(colour, &coverage, &w.doc, &w.undo, r.label);
            break;
        case 16:
            r.code = UNDO_RECT_LM;
            FillLayerByMask16(colour, &coverage, &w.doc, &w.undo, r.label);
            break;
        case 32:
            r.code = UNDO_RECT_32;
            FillLayerByMask32(colour, &coverage, &w.doc, &w.undo, r.label);
            break;
        default:
            r.code = UNDO_RECT_64;
            FillLayerByMask64(colour, &coverage, &w.doc, &w.undo, r.label);
            break;
    }
    return true;
}

// Selection commands: the step covers the tiles the command can change, then the mask changes.
bool EditSelect(THistoryWorld& w, TEditRecord& r) {
    // The step is made for the document's current selection, and its index goes into the history
    // with the mask.
    CMangaSelection* sel = w.doc.GetSelection(w.doc.currentSelection);
    if (!sel) return false;
    CImageTile<CImage8, 128>& mask = sel->mask;
    const TRect full(0, 0, mask.width, mask.height);
    // Taken before the mask changes. Replacing a selection also wipes the old one, so the recorded
    // rectangle has to cover both: old bounds (0,0,128,128) and a new area (200,100,50,50) give
    // (0,0,250,150).
    const TRect old = mask.GetTileBounds();
    const TRect area = ClipToCanvas(w, RandomRect(w, 4, 150));
    if (area.IsEmpty()) return false;
    // The mode is also the index into the labels: 0 rectangle, 1 add, 2 subtract, 3 all, 4 clear,
    // 5 ellipse, 6 inverse.
    const int mode = w.rng.Int(0, 6);
    TRect rect;
    switch (mode) {
        case 0:  // replace with a rectangle
        case 5:  // replace with a soft ellipse
            rect = old;
            rect.Union(area);
            break;
        case 1:  // add
        case 2:  // subtract
            rect = area;
            break;
        default:  // all, clear, inverse
            rect = full;
            break;
    }
    static const char* const kLabels[] = {"Select (Rect)",   "Select (+Rect)", "Select (-Rect)",
                                          "Select (All)",    "Select (Clear)", "Select (Ellipse)",
                                          "Select (Inverse)"};
    r.code = UNDO_RECT_S;
    r.label = kLabels[mode];
    r.detail = "area " + AreaText(area) + " rect " + AreaText(rect);
    // Pushed while mask and state are both still the old ones, since the switch below overwrites
    // them.
    w.undo.PushRectSelection(mask, rect, w.doc.currentSelection, sel->selectionState, r.label);
    // Set where the command alone does not tell whether something stays selected: subtracting may
    // take away the last pixel, and inverting a full mask leaves nothing.
    bool byContent = false;
    switch (mode) {
        case 0:
            mask.Reset();
            mask.FillRect(area.x, area.y, area.w, area.h, 255);
            sel->selectionState = CMangaSelection::kStateRect;
            break;
        case 1:
            mask.FillRect(area.x, area.y, area.w, area.h, 255);
            sel->selectionState = CMangaSelection::kStateOther;
            break;
        case 2:
            mask.FillRect(area.x, area.y, area.w, area.h, 0);
            byContent = true;
            break;
        case 3:
            mask.Clear(255);
            sel->selectionState = CMangaSelection::kStateAll;
            break;
        case 4:
            mask.Reset();
            sel->selectionState = CMangaSelection::kStateNone;
            break;
        case 5: {
            mask.Reset();
            const int cx = area.x + area.w / 2, cy = area.y + area.h / 2;
            // An area clipped to one pixel in width or height would give a radius of 0 and a
            // division by zero.
            const int rx = std::max(1, area.w / 2), ry = std::max(1, area.h / 2);
            for (int y = area.y; y < area.y + area.h; ++y)
                for (int x = area.x; x < area.x + area.w; ++x) {
                    const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                    const double d = dx * dx + dy * dy;
                    // Coverage runs from 255 in the centre to 75 on the ellipse's edge, where d is
                    // 1; halfway, at d = 0.5, it is 165.
                    if (d <= 1.0) mask.SetPixel(x, y, static_cast<uint8_t>(255 - d * 180));
                }
            byContent = true;
            break;
        }
        default:
            for (int y = 0; y < mask.height; ++y)
                for (int x = 0; x < mask.width; ++x)
                    mask.SetPixel(x, y, static_cast<uint8_t>(255 - mask.GetPixel(x, y)));
            byContent = true;
            break;
    }
    // Tiles left uniform become fills, so that "selects something" reads the pixels.
    mask.Optimize();
    if (byContent)
        sel->selectionState =
            sel->IsSelected() ? CMangaSelection::kStateOther : CMangaSelection::kStateNone;
    // Levels and outline both follow from the mask, so they are renewed after its last change.
    sel->RebuildLevels();
    sel->outline.Invalidate();
    return true;
}

// --- Layer creation and removal ------------------------------------------------------------------

bool EditAddLayer(THistoryWorld& w, TEditRecord& r) {
    // Refusing at the limit makes ApplyRandomEdit draw again, so a long run cannot grow the
    // document without end.
    if (LayerCount(w) >= kMaxTestLayers) return false;
    CMangaEngine& doc = w.doc;
    // Read before the layer is added, because the step needs the index that was current until
    // then.
    const int previous = doc.GetLayers()->GetCurrent();
    // One layer in four is asked for below the current one instead of above it.
    const bool below = w.rng.Chance(25);
    int index = -1;
    CMangaLayer* layer = nullptr;
    switch (w.rng.Int(0, 7)) {
        case 0:
            r.label = "Layer Add (1bpp)";
            layer = doc.Add1bppLayer(&index, true, below);
            break;
        case 1:
            r.label = "Layer Add (8bpp)";
            layer = doc.Add8bppLayer(0, &index, true, below);
            break;
        case 2:
            r.label = "Layer Add (16bpp)";
            layer = doc.Add16bppLayer(0, &index, true, below);
            break;
        case 3:
            r.label = "Layer Add (32bpp)";
            layer = doc.AddLayer(&index, true, below);
            break;
        case 4:
            r.label = "Layer Add (64bpp)";
            layer = doc.Add64bppLayer(&index, true, below);
            break;
        case 5:
            r.label = "Layer Add (Folder)";
            layer = doc.AddFolder(&index, true, below);
            break;
        case 6:
            r.label = "Layer Add (Pen)";
            layer = doc.AddPenLayer(&index, true, below);
            break;
        default:
            r.label = "Layer Add (Mask)";
            layer = doc.Add8bppLayer(1, &index, true, below);
            break;
    }
    // A failed add returns before the push, so the history gets no step for a layer that does not
    // exist.
    if (!layer) return false;
    r.code = UNDO_LAYER_ADD;
    r.detail = "at " + Num(index) + " previous " + Num(previous);
    // The push follows the add, since the index is known only now. The new layer is then made
    // current, with the earlier index kept in the step.
    w.undo.PushLayerAdd(index, previous, r.label);
    doc.SetActiveLayer(index);
    return true;
}

bool EditDuplicate(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    if (LayerCount(w) >= kMaxTestLayers || !doc.CanDuplicate()) return false;
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer) return false;
    // A folder with contents brings several new layers, which a step for one added layer cannot
    // describe, so the whole document is recorded. An empty folder takes the single-layer path
    // below.
    if (layer->IsFolder() && !doc.GetFolderContents(c).empty()) {
        r.code = UNDO_ALL;
        r.label = "Folder (Duplicate)";
        r.detail = "folder " + Num(c);
        // If the copy cannot be taken the document is left unchanged, so it does not get ahead of
        // its history.
        if (!w.undo.PushAll(&doc, r.label, nullptr)) return true;
        doc.DuplicateActiveLayer(nullptr);
        doc.UpdateActive();
        return true;
    }
    int n = -1;
    // The duplicate is made first because its index n is part of the step; c, the layer it came
    // from, is recorded as the one current before.
    if (!doc.DuplicateActiveLayer(&n)) return false;
    r.code = UNDO_LAYER_ADD;
    r.label = "Layer (Duplicate)";
    r.detail = "of " + Num(c) + " to " + Num(n);
    w.undo.PushLayerAdd(n, c, r.label);
    doc.SetActiveLayer(n);
    return true;
}

// Deleting the current layer. Redo of a one-layer delete makes the layer below current while
// the command leaves the one above current, so one-layer deletes take the top or the bottom
// layer, where the two agree.
bool EditDelete(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    // Must come before the layer is used: the code below relies on there being a current layer
    // that may be removed.
    if (!doc.CanRemoveLayer()) return false;
    int c;
    CMangaLayer* layer = Current(w, &c);
    // The mask goes before the layer: while it is the edit target, deleting takes the mask and
    // leaves the layer in place.
    if (layer->IsMaskActive()) {
        r.code = UNDO_LAYER_REMOVE_LM;
        r.label = "Remove Mask";
        r.detail = "mask of " + Num(c);
        w.undo.PushLayerRemoveMask(layer, c, r.label);
        doc.RemoveActiveMask();
        return true;
    }
    if (layer->IsFolder()) {
        r.code = UNDO_ALL;
        r.label = "Layer (Deletes)";
        r.detail = "folder " + Num(c);
        // Recorded as a copy of the whole document, because the one-layer delete step below takes
        // just a single layer.
        if (!w.undo.PushAll(&doc, r.label, nullptr)) return true;
        doc.DeleteLayer(c);
        return true;
    }
    if (c != 0 && c != LayerCount(w) - 1) return false;
    r.code = UNDO_LAYER_DELETE;
    r.label = "Layer (Delete)";
    r.detail = "layer " + Num(c);
    w.undo.PushLayerDelete(layer, c, r.label);
    doc.DeleteLayer(c);
    return true;
}

bool EditMergeDown(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    // This check is also what allows the use of index c - 1 below, without a separate test for a
    // layer underneath.
    if (!doc.CanMergeDown()) return false;
    int c;
    CMangaLayer* upper = Current(w, &c);
    CMangaLayer* lower = doc.GetLayer(c - 1);
    r.code = UNDO_LAYER_MERGE;
    r.label = "Merge Down";
    r.detail = "layer " + Num(c);
    // The step receives both layers with their indices before the merge, as neither is the same
    // afterwards.
    w.undo.PushLayerMerge(upper, c, lower, c - 1, r.label);
    doc.MergeDown(c);
    return true;
}

// --- Order and folders ---------------------------------------------------------------------------

// The parent a layer dropped at position p takes: that of the layer below the position.
int32_t NeighbourParent(const THistoryWorld& w, int p) {
    // Position 0 has no layer below it, and the answer is then -1, no parent.
    const CMangaLayer* below = w.doc.GetLayer(p - 1);
    return below ? below->GetParentId() : -1;
}

// Dragging the current (non-folder) layer to another place in the panel.
bool EditMoveLayerInList(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    const int n = LayerCount(w);
    int i;
    CMangaLayer* layer = Current(w, &i);
    if (n < 2 || !layer || layer->IsFolder()) return false;
    // p is a gap between layers, not a layer: n layers have n + 1 gaps, from 0 below the bottom
    // one to n above the top one.
    const int p = w.rng.Int(0, n);
    // The gaps directly below and above the layer, i and i + 1, would leave it where it is, and
    // such a step would change nothing.
    if (p == i || p == i + 1 || !doc.CanMoveLayer(p, i, -1)) return false;
    // Id and new parent are read before the move, because the move shifts the indices they are
    // looked up by.
    const int32_t id = layer->GetId();
    const int32_t parent = NeighbourParent(w, p);
    // Taking the layer out lowers the places above it by one. Moving 2 to gap 5 ends at index 4,
    // while moving 5 to gap 2 ends at 2.
    const int to = i < p ? p - 1 : p;
    r.code = UNDO_LAYER_INSERT;
    r.label = "Layer (Insert)";
    r.detail = "from " + Num(i) + " to " + Num(to);
    w.undo.PushLayerInsert(&doc, to, i, r.label);
    doc.layers.Move(to, i);
    doc.GetLayer(to)->SetParentId(parent);
    doc.SetActiveLayerById(id);
    return true;
}

// Dragging a folder with its contents; the dragged folder ends current.
bool EditMoveFolderInList(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    const int n = LayerCount(w);
    std::vector<int> folders;
    // Folders are collected from the whole list, so the one moved need not be the current layer.
    for (int i = 0; i < n; ++i)
        if (doc.GetLayer(i)->IsFolder()) folders.push_back(i);
    if (folders.empty() || n < 2) return false;
    const int f = folders[size_t(w.rng.Int(0, int(folders.size()) - 1))];
    int first = f, last = f;
    // first and last come back as the range of the folder with its contents; without such a block
    // the folder is moved by itself.
    if (!doc.GetFolderBlock(f, first, last)) first = last = f;
    const int p = w.rng.Int(0, n);
    // These gaps lie inside the block or at its ends, so the block would land in itself or stay
    // put. A block at 3..5 refuses gaps 3 to 6.
    if (p >= first && p <= last + 1) return false;
    if (!doc.CanMoveLayer(p, f, -1)) return false;
    const int32_t id = doc.GetLayer(f)->GetId();
    const int32_t parent = NeighbourParent(w, p);
    r.code = UNDO_LAYER_INSERT_MANY;
    r.label = "Layer (Inserts)";
    r.detail = "block " + Num(first) + ".." + Num(last) + " to " + Num(p);
    w.undo.PushLayerInsertMany(&doc, r.label);
    doc.layers.MoveBlock(p, first, last - first + 1);
    // The parent changes for the folder alone. Its contents refer to it by id, which the move does
    // not alter, so they stay inside. The lookup goes by id because the block now has other
    // indices.
    doc.GetLayerById(id)->SetParentId(parent);
    doc.SetActiveLayerById(id);
    return true;
}

bool EditCancelFolder(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || !layer->IsFolder()) return false;
    r.code = UNDO_LAYER_CANCEL_FOLDER;
    r.label = "Cancel Folder";
    r.detail = "folder " + Num(c);
    // Recorded while the folder is still whole; the step gets the layer as well as its index.
    w.undo.PushCancelFolder(&w.doc, layer, c, r.label);
    w.doc.CancelFolder(c);
    return true;
}

// A few layers, with the contents of folders among them, gathered into a new folder above the
// topmost of them.
bool EditCombineInFolder(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    if (LayerCount(w) >= kMaxTestLayers) return false;
    std::set<int32_t> set;
    // A chosen folder brings its contents along, so that no layer is separated from a folder that
    // moves. The set merges layers reached twice, once by choice and once through their folder.
    for (int32_t i : RandomIndices(w, 3, [](const CMangaLayer&) { return true; })) {
        set.insert(i);
        for (int32_t k : doc.GetFolderContents(i)) set.insert(k);
    }
    if (set.empty()) return false;
    const std::vector<int32_t> list(set.begin(), set.end());
    std::vector<int32_t> ids;
    // Ids are noted now, since the insertion and the move below change the indices.
    for (int32_t i : list) ids.push_back(doc.GetLayer(i)->GetId());
    const int top = list.back();
    r.code = UNDO_LAYER_COMBINE_IN_FOLDER;
    r.label = "Combine In Folder";
    r.detail = "layers " + ListText(list);
    // Pushed before the current layer is changed on the next lines, so that the step still sees
    // the old one.
    w.undo.PushCombineInFolder(&doc, r.label);

    doc.SetActiveLayer(top);
    // The new folder takes the place of the topmost layer in the tree, so it inherits that layer's
    // parent, read before the parents are rewritten.
    const int32_t topParent = doc.GetLayer(top)->GetParentId();
    // Inserting above the topmost chosen layer leaves the indices in list valid, since they are
    // all at or below top.
    CMangaLayer* folder = doc.layers.Insert(top + 1);
    if (!folder) return true;
    folder->Init(kLayerFolder, doc.width, doc.height, &doc);
    folder->SetId(doc.GetNextLayerId());
    folder->SetName(L"Folder");
    folder->SetBlendMode(0);
    folder->SetParentId(topParent);
    const int32_t folderId = folder->GetId();
    doc.layers.MoveIndicesTo(top + 1, list);
    const std::set<int32_t> idSet(ids.begin(), ids.end());
    for (int32_t id : ids) {
        CMangaLayer* l = doc.GetLayerById(id);
        // A layer whose parent was also gathered keeps it, so nesting survives. If folder 4, its
        // child 5 and layer 8 are chosen, 4 and 8 go into the new folder and 5 stays in 4.
        if (!idSet.count(l->GetParentId())) l->SetParentId(folderId);
    }
    // Looked up by id, as the folder may not be at top + 1 any longer after the move.
    doc.OpenAncestors(doc.GetLayerIndexById(folderId));
    doc.UpdateActive();
    return true;
}

// --- Properties ----------------------------------------------------------------------------------

bool EditProperty(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer) return false;
    // One number picks both the label and the property, so the table and the switch below must
    // keep the same order. Number 6 renames the layer and has an empty label.
    const int what = w.rng.Int(0, 6);
    static const char* const kLabels[] = {"Opacity", "Layer Property (Blend)", "Clipping", "Draft",
                                          "Locked",  "ProtectAlpha",           ""};
    r.code = UNDO_LAYER_PROP;
    r.label = kLabels[what];
    r.detail = "layer " + Num(c);
    // The properties are handed over before the switch changes one of them.
    w.undo.PushLayerProp(c, layer->GetProp(), EffectOf(*layer), r.label);
    switch (what) {
        case 0:
            layer->SetAlpha(w.rng.Int(0, 255));
            break;
        case 1:
            // Folders draw from modes 0 and 1, other layers from 1 to 24, so mode 0 is given to
            // folders only.
            layer->SetBlendMode(layer->IsFolder() ? w.rng.Int(0, 1) : w.rng.Int(1, 24));
            break;
        case 2:
            layer->SetClipping(!layer->GetClipping());
            break;
        case 3:
            layer->SetDraft(!layer->GetDraft());
            break;
        case 4:
            layer->SetLocked(!layer->GetLocked());
            break;
        case 5:
            layer->SetProtectAlpha(!layer->GetProtectAlpha());
            break;
        default:
            layer->SetName(L"Renamed " + std::to_wstring(w.rng.Int(0, 999)));
            break;
    }
    // Run whichever property was changed, not just after a new blend mode.
    w.doc.RebuildThroughLists(false);
    return true;
}

bool EditPropertyMany(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list = RandomIndices(w, 3, [](const CMangaLayer&) { return true; });
    if (list.empty()) return false;
    const int what = w.rng.Int(0, 5);
    static const char* const kLabels[] = {"Opacity2",   "Draft2",   "Locked2",
                                          "LayerColor", "UI Color", "Reference"};
    r.code = UNDO_LAYER_PROP_MANY;
    r.label = kLabels[what];
    r.detail = "layers " + ListText(list);
    // The step takes the list of layers as it is now, before the loop changes them.
    w.undo.PushLayerPropMany(&w.doc, list, r.label);
    // Alpha and colour are drawn once, before the loop, so that the chosen layers share one value.
    const int alpha = w.rng.Int(0, 255);
    const uint32_t colour = 0xFF000000u | (w.rng.Next() & 0xFFFFFFu);
    for (int32_t i : list) {
        CMangaLayer* layer = w.doc.GetLayer(i);
        switch (what) {
            case 0:
                layer->SetAlpha(alpha);
                break;
            case 1:
                // Draft is set and not toggled, so a layer that is a draft already stays as it is,
                // though it is part of the step.
                layer->SetDraft(1);
                break;
            case 2:
                layer->SetLocked(!layer->GetLocked());
                break;
            case 3:
                // Other depths in the list are passed over, so the step may cover layers that do
                // not change.
                if (layer->Is1or8bpp()) layer->SetColor(colour);
                break;
            case 4:
                layer->SetUiColor(colour);
                break;
            default:
                layer->SetReference(!layer->IsReference());
                break;
        }
    }
    return true;
}

bool EditVisibility(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list = RandomIndices(w, 2, [](const CMangaLayer&) { return true; });
    if (list.empty()) return false;
    r.code = UNDO_LAYER_VISIBLES;
    r.label = "Layer Visible";
    r.detail = "layers " + ListText(list);
    // The step is given the document and no list, unlike the one for several properties.
    w.undo.PushLayerVisibles(&w.doc, r.label);
    for (int32_t i : list) {
        CMangaLayer* layer = w.doc.GetLayer(i);
        // Toggled one by one, so a mixed choice stays mixed: a shown and a hidden layer swap their
        // states.
        layer->SetVisible(!layer->GetVisible());
    }
    return true;
}

// --- Masks ---------------------------------------------------------------------------------------

bool EditAddMask(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    // With a mask already there the step's undo would take that mask away.
    if (!layer || layer->HasMask() || layer->GetKind() == kLayerAdjust) return false;
    r.code = UNDO_LAYER_ADD_LM;
    r.label = "Layer Mask";
    r.detail = "layer " + Num(c);
    // The index is enough for this step, since undoing it means taking the new mask off again.
    w.undo.PushLayerAddMask(c, r.label);
    w.doc.AddMaskToActive();
    return true;
}

bool EditRemoveMask(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    // A mask is enough here, whether or not it is the edit target; EditDelete reaches the same
    // step only when the mask is active.
    if (!layer || !layer->HasMask()) return false;
    r.code = UNDO_LAYER_REMOVE_LM;
    r.label = "Remove Mask";
    r.detail = "layer " + Num(c);
    // The step gets the layer while the mask is still attached to it.
    w.undo.PushLayerRemoveMask(layer, c, r.label);
    w.doc.RemoveActiveMask();
    return true;
}

bool EditToggleMask(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || !layer->HasMask()) return false;
    r.code = UNDO_LAYER_PROP_LM;
    r.label = "Enable LM";
    r.detail = "layer " + Num(c) + " target " + Num(layer->GetEditTarget());
    // Pushed before the two changes below, as turning a mask off can move the edit target too.
    w.undo.PushLayerMaskEnable(layer, c, r.label);
    CMangaLayerMask* mask = layer->GetMask();
    mask->SetEnabled(!mask->IsEnabled());
    // A disabled mask must not remain the target of drawing, so edits go back to the layer itself.
    // Enabling the mask again does not return the target to it.
    if (!mask->IsEnabled()) layer->SetEditTarget(0);
    layer->OnUpdate();
    return true;
}

bool EditApplyMask(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || !layer->HasMask() || !IsRasterKind(*layer)) return false;
    r.code = UNDO_LAYER;
    r.label = "Apply Mask";
    r.detail = "layer " + Num(c);
    // Applying a mask changes the pixels and uses up the mask, so the step records the layer as a
    // whole.
    w.undo.PushLayer(layer, c, r.label);
    w.doc.ApplyActiveMask();
    return true;
}

// --- Moves ---------------------------------------------------------------------------------------

bool EditMoveLayer(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || !layer->IsBitmapOrPen() || layer->IsHiddenOrLocked() ||
        !layer->HasEditableContent())
        return false;
    // Offsets of up to 150 either way can push painted pixels over the edge of the canvas.
    const int dx = w.rng.Int(-150, 150), dy = w.rng.Int(-150, 150);
    r.code = UNDO_LAYER_MOVE;
    r.label = "Move Layer";
    r.detail = "layer " + Num(c) + " by " + Num(dx) + "," + Num(dy);
    w.undo.PushLayerMove(layer, c, dx, dy, r.label);
    layer->MoveTarget(dx, dy);
    // The single move tells the view about the layer; the moves of several layers below do not go
    // through the view.
    w.view.OnLayerChanged(layer);
    return true;
}

// Several layers moved together, recorded before the moves (the step keeps their layouts); a
// move that cannot be had takes the others back, their layouts too, and the step.
bool EditMoveLayers(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list = RandomIndices(w, 3, [](const CMangaLayer& l) {
        // Folders count when they have a mask, as that is the part of them that can be moved.
        return l.IsBitmapOrPen() || (l.IsFolder() && l.HasMask());
    });
    if (list.empty()) return false;
    const int dx = w.rng.Int(-140, 140), dy = w.rng.Int(-140, 140);
    // A move by nothing is refused before the push, so it leaves no step.
    if (dx == 0 && dy == 0) return false;
    r.code = UNDO_LAYER_MOVE_MANY;
    r.label = "Move Layers";
    r.detail = "layers " + ListText(list) + " by " + Num(dx) + "," + Num(dy);
    if (!w.undo.PushLayerMoveMany(&w.doc, list, dx, dy, r.label)) return false;
    std::vector<TLayerLayout> before;
    for (size_t k = 0; k < list.size(); ++k) {
        CMangaLayer* layer = w.doc.GetLayer(list[k]);
        // Kept before the layer moves, so before[j] is the layout that list[j] had at the start.
        before.push_back(layer->GetLayout());
        if (layer->MoveTarget(dx, dy)) continue;
        // Runs from k - 1 down to 0, because layer k did not move: if the third move fails at k =
        // 2, layers 1 and 0 are taken back. The layout is set after the reverse move, so that it
        // ends exactly as it was.
        for (size_t j = k; j-- > 0;) {
            w.doc.GetLayer(list[j])->MoveTarget(-dx, -dy);
            w.doc.GetLayer(list[j])->SetLayout(before[j]);
        }
        // The step was pushed for a move that has now been taken back, so it must not stay in the
        // history.
        w.undo.DiscardNewest();
        return false;
    }
    return true;
}

bool EditMoveEach(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list =
        RandomIndices(w, 3, [](const CMangaLayer& l) { return l.IsBitmap(); });
    if (list.empty()) return false;
    std::vector<int32_t> triples;
    std::vector<CMangaEngine::TLayerOffset> moves;
    for (int32_t i : list) {
        CMangaEngine::TLayerOffset m;
        m.index = i;
        m.dx = w.rng.Int(-100, 100);
        m.dy = w.rng.Int(-100, 100);
        moves.push_back(m);
        // The step takes a flat list with three numbers for a layer: moving 2 by (10,-5) and 4 by
        // (0,30) gives [2,10,-5,4,0,30].
        triples.insert(triples.end(), {m.index, m.dx, m.dy});
    }
    r.code = UNDO_LAYER_MOVE_EACH;
    r.label = "Layer Move Each";
    r.detail = "triples " + ListText(triples);
    w.undo.PushLayerMoveEach(triples, r.label);
    w.doc.OffsetLayers(moves, false);
    return true;
}

// --- Canvas and document-wide steps --------------------------------------------------------------

bool EditRotateCanvas(THistoryWorld& w, TEditRecord& r) {
    // The history's rotation codes and the canvas turn each stands for.
    static const char* const kLabels[] = {"Rotate (Right)", "Rotate (Left)", "Rotate (180deg)",
                                          "Rotate (Mirror)", "Rotate (Upside Down)"};
    // The position in this table is the rotation number given to the history, so it must stay in
    // step with the labels: 0 turns clockwise, 3 mirrors from left to right.
    static const int kTurns[] = {kTurnClockwise, kTurnCounterClockwise, kTurnHalf,
                                 kTurnFlipHorizontal, kTurnFlipVertical};
    const int rotation = w.rng.Int(0, 4);
    r.code = UNDO_ROT;
    r.label = kLabels[rotation];
    // Just the rotation number is recorded, no pixels, since a turn or flip can be undone by
    // another one.
    w.undo.PushRotate(rotation, r.label);
    // The ruler is passed along so that it turns with the canvas.
    w.doc.RotateFlipCanvas(kTurns[rotation], nullptr, &w.ruler);
    return true;
}

bool EditDpi(THistoryWorld& w, TEditRecord& r) {
    const int old = w.doc.GetDpi();
    const int dpi = w.rng.Int(72, 1200);
    // An unchanged value would give a step that does nothing.
    if (dpi == old) return false;
    r.code = UNDO_DPI;
    r.label = "";
    r.detail = Num(old) + " to " + Num(dpi);
    // Both values go into the step, the old for undo and the new for redo.
    w.undo.PushDpi(old, dpi, r.label);
    w.doc.SetDpiAndRefresh(dpi);
    return true;
}

bool EditGuides(THistoryWorld& w, TEditRecord& r) {
    r.code = UNDO_GUIDE;
    // Clearing is possible only when there are guides; otherwise one is added. The list is
    // recorded before either.
    const bool clear = !w.doc.guides.empty() && w.rng.Chance(25);
    r.label = clear ? "Guide Clear" : "Guide Add";
    w.undo.PushGuides(&w.doc, r.label);
    if (clear) {
        w.doc.guides.clear();
    } else {
        CMangaGuide g;
        g.direction = w.rng.Int(0, 1);
        // Direction 1 measures along the height and 0 along the width, and the position may be the
        // far edge itself.
        g.position = w.rng.Int(0, g.direction ? w.doc.height : w.doc.width);
        w.doc.guides.push_back(g);
    }
    return true;
}

bool EditBackground(THistoryWorld& w, TEditRecord& r) {
    r.code = UNDO_BG;
    r.label = "Change Background Color";
    w.undo.PushBackground(&w.doc, r.label);
    w.doc.bgColor = 0xFF000000u | (w.rng.Next() & 0xFFFFFFu);
    w.doc.checkerBG = w.rng.Chance(50);
    return true;
}

// Steps recorded as a copy of the whole document.
bool EditWholeDocument(THistoryWorld& w, TEditRecord& r) {
    CMangaEngine& doc = w.doc;
    const int what = w.rng.Int(0, 2);
    r.code = UNDO_ALL;
    if (what == 0) {
        const int nw = w.rng.Int(180, 340), nh = w.rng.Int(140, 260);
        r.label = "Resize";
        r.detail = Num(nw) + "x" + Num(nh);
        if (!w.undo.PushAll(&doc, r.label, nullptr)) return true;
        doc.ResizeImage(nw, nh, nullptr, &w.ruler);
    } else if (what == 1) {
        // The corner falls in the first third and the size is at least half, so the range for the
        // size is never empty. With a width of 300, x is at most 100 and the width lies between
        // 150 and 300 - x.
        TRect crop(w.rng.Int(0, doc.width / 3), w.rng.Int(0, doc.height / 3), 0, 0);
        crop.w = w.rng.Int(std::max(1, doc.width / 2), doc.width - crop.x);
        crop.h = w.rng.Int(std::max(1, doc.height / 2), doc.height - crop.y);
        r.label = "Trimming";
        r.detail = AreaText(crop);
        if (!w.undo.PushAll(&doc, r.label, nullptr)) return true;
        doc.CropCanvas(crop, true, nullptr, &w.ruler);
    } else {
        // Stops three layers short of the limit, since duplicating the selected layers can add
        // more than one.
        if (LayerCount(w) >= kMaxTestLayers - 3) return false;
        r.label = "Layers (Duplicate)";
        if (!w.undo.PushAll(&doc, r.label, nullptr)) return true;
        doc.DuplicateSelectedLayers();
    }
    return true;
}

// --- Whole layers and groups of layers -----------------------------------------------------------

bool EditMirrorLayer(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    if (!layer || !IsRasterKind(*layer) || layer->GetLocked()) return false;
    r.code = UNDO_LAYER;
    r.label = "Layer Mirror";
    r.detail = "layer " + Num(c);
    // Every pixel may move, so the layer is recorded as a whole before it is turned.
    w.undo.PushLayer(layer, c, r.label);
    WithKindImage(*layer, [](auto& image) { TurnTiled(image, kTurnFlipHorizontal); });
    layer->OnUpdate();
    return true;
}

// The layer and the selection mirrored together, as a transform of selected pixels leaves them.
bool EditMirrorWithSelection(THistoryWorld& w, TEditRecord& r) {
    int c;
    CMangaLayer* layer = Current(w, &c);
    CMangaSelection* sel = w.doc.GetSelection(w.doc.currentSelection);
    if (!layer || !sel || !IsRasterKind(*layer) || layer->GetLocked()) return false;
    r.code = UNDO_LAYER_SELECT;
    r.label = "Layer Upside Down";
    r.detail = "layer " + Num(c);
    // One step takes the layer and the selection together, before either is turned, so that a
    // single undo can bring both back.
    w.undo.PushLayerSelect(layer, c, sel, r.label);
    WithKindImage(*layer, [](auto& image) { TurnTiled(image, kTurnFlipVertical); });
    layer->OnUpdate();
    TurnTiled(sel->mask, kTurnFlipVertical);
    // A mirrored rectangle stays one; a mask whose tiles held only zeros selects nothing.
    sel->mask.Optimize();
    if (!sel->IsSelected()) sel->selectionState = CMangaSelection::kStateNone;
    // The mask was turned in place, so what is derived from it has to be made again.
    sel->RebuildLevels();
    sel->outline.Invalidate();
    return true;
}

bool EditConvertLayers(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list =
        RandomIndices(w, 2, [](const CMangaLayer& l) { return IsRasterKind(l) && !l.GetLocked(); });
    if (list.empty()) return false;
    // An index into the labels and not a depth: 0 converts to 1 bit, 1 to 8 bits and 2 to 32 bits.
    const int bits = w.rng.Int(0, 2);
    static const char* const kLabels[] = {"Layer (to 1bpp)", "Layer (to 8bpp)", "Layer (to 32bpp)"};
    r.code = UNDO_LAYER_INDEX;
    r.label = kLabels[bits];
    r.detail = "layers " + ListText(list);
    if (!w.undo.PushLayers(&w.doc, list, false, r.label)) return true;
    for (int32_t i : list) {
        // The layer is fetched again by index in each round, and the indices hold because
        // converting neither adds nor removes layers.
        CMangaLayer* layer = w.doc.GetLayer(i);
        if (bits == 0)
            w.doc.ConvertTo1bpp(layer, nullptr);
        else if (bits == 1)
            w.doc.ConvertTo8bpp(layer, false, nullptr);
        else
            w.doc.ConvertTo32bpp(layer, nullptr);
    }
    w.doc.UpdateActive();
    return true;
}

bool EditClearLayers(THistoryWorld& w, TEditRecord& r) {
    const std::vector<int32_t> list =
        RandomIndices(w, 3, [](const CMangaLayer& l) { return IsRasterKind(l) && !l.GetLocked(); });
    if (list.empty()) return false;
    const bool whole = w.rng.Chance(40);
    if (whole) {
        r.code = UNDO_LAYER_INDEX;
        r.label = "ClearMany (Whole)";
        r.detail = "layers " + ListText(list);
        if (!w.undo.PushLayers(&w.doc, list, false, r.label)) return true;
        for (int32_t i : list) {
            CMangaLayer* layer = w.doc.GetLayer(i);
            WithKindImage(*layer, [](auto& image) { image.ClearToDefault(); });
            layer->OnUpdate();
        }
        return true;
    }
    // Clipped to the canvas, and refused if nothing remains, before the step is pushed.
    const TRect area = ClipToCanvas(w, RandomRect(w, 10, 200));
    if (area.IsEmpty()) return false;
    r.code = UNDO_LAYER_INDEX_RECT;
    r.label = "ClearMany (Selected)";
    r.detail = "layers " + ListText(list) + " rect " + AreaText(area);
    // The step gets the rectangle in canvas coordinates; the shift into a layer's own coordinates
    // is made in the loop.
    if (!w.undo.PushLayersRect(&w.doc, list, area, false, r.label)) return true;
    for (int32_t i : list) {
        CMangaLayer* layer = w.doc.GetLayer(i);
        // A layer's image lies at its offset on the canvas, so the offset is subtracted. With an
        // offset of (-45,30), canvas point (100,50) is pixel (145,20) of the image.
        const TRect t = area.Translated(-layer->GetOffsetX(), -layer->GetOffsetY());
        WithKindImage(*layer, [&](auto& image) {
            image.FillRect(t.x, t.y, t.w, t.h, 0);
            // Lets tiles that the fill left uniform fold again; the area is the one just cleared.
            image.OptimizeRect(t);
        });
        layer->OnUpdate();
    }
    return true;
}

const std::vector<TEditKind>& Kinds() {
    // The number is a weight relative to the total of 95, so a fill comes up in 16 of 95 draws
    // before refusals. The table is built on first use and lives until the program ends, so
    // pointers to its entries stay valid.
    static const std::vector<TEditKind> kinds = {
        {"fill", 16, EditFill},
        {"select", 8, EditSelect},
        {"add layer", 6, EditAddLayer},
        {"duplicate", 3, EditDuplicate},
        {"delete", 4, EditDelete},
        {"merge down", 4, EditMergeDown},
        {"move in list", 3, EditMoveLayerInList},
        {"move folder in list", 3, EditMoveFolderInList},
        {"cancel folder", 2, EditCancelFolder},
        {"combine in folder", 2, EditCombineInFolder},
        {"property", 5, EditProperty},
        {"properties", 3, EditPropertyMany},
        {"visibility", 3, EditVisibility},
        {"add mask", 3, EditAddMask},
        {"remove mask", 2, EditRemoveMask},
        {"toggle mask", 2, EditToggleMask},
        {"apply mask", 1, EditApplyMask},
        {"move layer", 4, EditMoveLayer},
        {"move layers", 2, EditMoveLayers},
        {"move each", 2, EditMoveEach},
        {"rotate canvas", 2, EditRotateCanvas},
        {"dpi", 1, EditDpi},
        {"guides", 2, EditGuides},
        {"background", 1, EditBackground},
        {"whole document", 2, EditWholeDocument},
        {"mirror layer", 2, EditMirrorLayer},
        {"mirror with selection", 2, EditMirrorWithSelection},
        {"convert layers", 2, EditConvertLayers},
        {"clear layers", 3, EditClearLayers},
    };
    return kinds;
}

}  // namespace

// Returns false as soon as a part cannot be made, which leaves the document half built. The
// painted blocks fit a canvas of 300 x 200 before the moves. The ruler may be null and is then
// left out.
bool BuildTestDocument(CMangaEngine& doc, int width, int height, uint32_t seed,
                       CMangaSnapState* ruler) {
    if (!doc.Reset(width, height)) return false;
    int index = -1;
    // Bottom to top: 1, 8, 16, 32 (moved), 64 (masked), a folder holding a 32-bit and an 8-bit
    // layer, and a pen layer above the folder.
    CMangaLayer* l1 = doc.Add1bppLayer(&index, true, false);
    // Each add depends on the one before, so a failure anywhere makes pen null and one check at
    // the end is enough.
    CMangaLayer* l8 = l1 ? doc.Add8bppLayer(0, &index, true, false) : nullptr;
    CMangaLayer* l16 = l8 ? doc.Add16bppLayer(0, &index, true, false) : nullptr;
    CMangaLayer* l32 = l16 ? doc.AddLayer(&index, true, false) : nullptr;
    CMangaLayer* l64 = l32 ? doc.Add64bppLayer(&index, true, false) : nullptr;
    CMangaLayer* folder = l64 ? doc.AddFolder(&index, true, false) : nullptr;
    CMangaLayer* inner32 = folder ? doc.AddLayer(&index, true, false) : nullptr;
    CMangaLayer* inner8 = inner32 ? doc.Add8bppLayer(0, &index, true, false) : nullptr;
    CMangaLayer* pen = inner8 ? doc.AddPenLayer(&index, false, false) : nullptr;
    if (!pen) return false;

    // A different seed for each layer gives each its own pattern, so that layers that changed
    // places do not look alike.
    Paint(l1, 10, 10, 150, 90, seed + 1);
    Paint(l8, 100, 40, 170, 140, seed + 2);
    Paint(l16, 30, 100, 120, 80, seed + 3);
    Paint(l32, 0, 0, 200, 150, seed + 4);
    Paint(l64, 60, 20, 140, 170, seed + 5);
    Paint(inner32, 140, 60, 150, 130, seed + 6);
    Paint(inner8, 5, 120, 100, 70, seed + 7);
    Paint(pen, 200, 5, 90, 60, seed + 8);
    inner8->SetColor(0xFF2040C0u);
    // Moved after painting, so that content leaves the canvas: l32 starts at x 0 and loses 45
    // columns on the left, and inner32 spans x 210 to 359 afterwards.
    if (!l32->MoveTarget(-45, 30) || !inner32->MoveTarget(70, -20)) return false;

    CMangaLayerMask* mask = l64->AddMask(0);
    if (!mask) return false;
    PaintPattern(mask->image, 20, 20, 150, 100, seed + 9);
    mask->OnUpdate();
    // The mask is moved separately from its layer. Its painted rows 20 to 119 become 160 to 259,
    // past the bottom of a canvas 200 high.
    if (!l64->MoveMask(30, 140)) return false;

    CMangaSelection* sel = doc.GetSelection(doc.currentSelection);
    if (!sel) return false;
    sel->mask.FillRect(20, 30, 140, 60, 255);
    // Writing to the mask directly does not set the state, so it is set by hand to match the
    // rectangle, and the levels are rebuilt after that.
    sel->selectionState = CMangaSelection::kStateRect;
    sel->RebuildLevels();

    CMangaGuide g;
    g.direction = 1;
    g.position = 64;
    doc.guides.push_back(g);
    g.direction = 0;
    // Not a whole number, so a copy that rounded positions would differ.
    g.position = 121.5;
    doc.guides.push_back(g);
    CMangaSnap stored;
    stored.type = 1;
    stored.name = L"Radial";
    stored.x = 40;
    stored.y = 50;
    doc.snaps.push_back(stored);
    if (ruler) {
        ruler->kind = kSnapCurve;
        ruler->centreX = 70;
        ruler->centreY = 30;
        ruler->points = {TPoint2(10, 20), TPoint2(90, 40), TPoint2(150, 120)};
    }
    // Index 3 is the moved 32-bit layer, counted from the bottom.
    doc.SetActiveLayer(3);
    return true;
}

const std::vector<TEditKind>& EditKinds() {
    return Kinds();
}

const TEditKind* ApplyRandomEdit(THistoryWorld& world, TEditRecord& record) {
    const std::vector<TEditKind>& kinds = Kinds();
    int total = 0;
    for (const TEditKind& k : kinds) total += k.weight;
    // A refused edit leads to a fresh draw, up to 50 times, as some edits need a folder, a mask or
    // room for more layers.
    for (int tries = 0; tries < 50; ++tries) {
        int pick = world.rng.Int(0, total - 1);
        // A starting value for the pointer; pick is below the total, so the loop finds an entry
        // itself.
        const TEditKind* kind = &kinds.back();
        for (const TEditKind& k : kinds) {
            // The weights split the range into stretches: 0 to 15 is a fill, 16 to 23 a selection.
            // For pick = 20 the fill takes off 16, and the remaining 4 is below 8.
            if (pick < k.weight) {
                kind = &k;
                break;
            }
            pick -= k.weight;
        }
        // Cleared for each attempt, since a refused edit may have filled in part of the record
        // already.
        record = TEditRecord();
        if (kind->apply(world, record)) return kind;
    }
    // Reached when 50 draws in a row were refused; the record then holds what the last attempt
    // left and must not be used.
    return nullptr;
}

}  // namespace neet
