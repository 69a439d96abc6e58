/*
 * Turns pointer positions into rows and layers, and presses, moves and releases into visibility
 * changes, selection, activation, mask edits and drops. Rows are numbered from the bottom, and
 * panelRows maps these positions to layer indices, leaving out the members of closed folders.
 * mouseMove stores the hover position that the queries read, so it has to come before a press or
 * release at a new place. A press arms a drag or an eye sweep, moves advance it, and mouseRelease
 * settles it and clears the state. Work left to the caller goes out through TLayerListAction and
 * the refresh flags.
 */
#include "ui/panels/layers/layer_list_view.h"

#include <QScrollBar>
#include <cstdlib>

#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "engine/anime/anime.h"
#include "engine/command/controller.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/plain/image_ops.h"
#include "image/plain/resample.h"
#include "image/qt/screen_image.h"
#include "ui/widgets/color_picker.h"

namespace {

// The onion-skin player's refresh bit of the window's flags: the player redraws its frames.
constexpr unsigned kOnionPlayRefresh = 0x200000;

bool AnimationOn(neet::CMangaEngine* doc) {
    const neet::CMangaAnime* anime = doc ? doc->GetAnime() : nullptr;
    return anime && anime->enabled;
}

// Animation with its neighbour frames shown: a visibility change redraws them.
bool OnionShown(neet::CMangaEngine* doc) {
    const neet::CMangaAnime* anime = doc ? doc->GetAnime() : nullptr;
    return anime && anime->enabled && anime->showNextPrev;
}

// The list keeps its own factor on top of the interface scale; it is always 1.
constexpr double kListFactor = 1.0;

int scaledList(int n) {
    return neet::ScaleUIMul(n, kListFactor);
}

neet::CMangaEngine* engineOf(neet::CMangaController* controller) {
    return controller ? controller->GetEngine() : nullptr;
}

}  // namespace

// Names, badges and their bold forms of a screenful of rows.
constexpr int kTextCacheEntries = 96;

LayerListView::LayerListView() : listImage(new neet::CImageView), rowImage(new neet::CImage32) {
    textRenderer.SetAntialias(true);
    textCache.SetCapacity(kTextCacheEntries);
}

// Defined here because unique_ptr needs the complete CImageView to delete it, and the header only
// forward-declares that class.
LayerListView::~LayerListView() = default;

void LayerListView::attach(QScrollBar* scrollBar, int y) {
    bar = scrollBar;
    imageY = y;
}

// The unscaled source is kept beside the scaled copy, so a later change of scale resamples the
// original and not an already resampled picture.
void LayerListView::setIcon(int which, const neet::CImage32& image) {
    neet::CopyFrom(sources[which], image);
    scaleIcon(scaled[which], sources[which]);
}

void LayerListView::setClipIcon(const neet::CImage32& image) {
    setIcon(kIconClip, image);
    neet::CImage32& inverted = sources[kIconClipInverted];
    neet::CopyFrom(inverted, image);
    for (int y = 0; y < inverted.Height(); ++y) {
        uint32_t* p = inverted.RowPtr(y);
        // Flips the colour bits and leaves alpha alone: opaque black 0xff000000 becomes opaque
        // white 0xffffffff, and a transparent pixel stays transparent.
        for (int x = 0; x < inverted.Width(); ++x) p[x] ^= 0x00ffffffu;
    }
    scaleIcon(scaled[kIconClipInverted], inverted);
}

void LayerListView::scaleIcon(neet::CImage32& destination, const neet::CImage32& source) {
    neet::CopyFrom(destination, source);
    const double factor = neet::GetUIScale() * kListFactor;
    // At factor 1, or with an empty source, the plain copy made above is already the result.
    if (factor == 1.0 || source.Width() <= 0 || source.Height() <= 0) return;
    // The size is cut down to whole pixels but never below 1: 10 pixels at factor 1.25 give 12.
    const int w = std::max(1, static_cast<int>(source.Width() * factor));
    const int h = std::max(1, static_cast<int>(source.Height() * factor));
    if (!destination.Resize(w, h)) return;
    neet::ResampleImage32(destination, source, 0, 0, w, h, 3);
}

// The argument is ignored; the factor comes from the interface scale. appliedScale starts at 0, so
// the first call makes the copies, and later calls with the same factor return at once.
void LayerListView::setScale(double) {
    const double factor = neet::GetUIScale() * kListFactor;
    if (factor == appliedScale) return;
    for (int i = 0; i < kIconCount; ++i) scaleIcon(scaled[i], sources[i]);
    appliedScale = factor;
}

// Rebuilds rowIndices on each call and returns a reference to it, so the next query that counts or
// maps rows overwrites the list a caller still holds.
const std::vector<int32_t>& LayerListView::panelRows(neet::CMangaController* controller) const {
    rowIndices.clear();
    neet::CMangaEngine* doc = engineOf(controller);
    if (!doc) return rowIndices;
    // One pass from the top: a parent sits above its members, so its answer is known first. A
    // parent found elsewhere (a tree being repaired) is asked of the document.
    const int n = doc->layers.GetCount();
    rowShown.assign(static_cast<size_t>(n), 0);
    for (int i = n - 1; i >= 0; --i) {
        const neet::CMangaLayer* l = doc->GetLayer(i);
        bool open = true;
        if (l && !l->IsTopLevel()) {
            // p > i means the parent was already visited in this downward pass and its rowShown
            // entry is final. The id comparison guards against an index that leads to some other
            // layer.
            const int p = l->GetParentIndex();
            const neet::CMangaLayer* parent = doc->GetLayer(p);
            if (parent && p > i && parent->GetId() == l->GetParentId())
                open = rowShown[static_cast<size_t>(p)] && parent->GetFolderOpen();
            else
                open = doc->AreAncestorsOpen(i);
        }
        rowShown[static_cast<size_t>(i)] = open ? 1 : 0;
    }
    // Walking upwards puts the bottom layer first, which makes a visible position a direct index
    // into rowIndices.
    for (int i = 0; i < n; ++i)
        if (rowShown[static_cast<size_t>(i)]) rowIndices.push_back(i);
    return rowIndices;
}

int LayerListView::countRows(neet::CMangaController* controller) const {
    return static_cast<int>(panelRows(controller).size());
}

void LayerListView::resize(neet::CMangaController* controller, int width, int height) {
    listImage->Resize(std::max(width, 1), std::max(height, 1));
    if (bar) setupSliderRangeStep(bar, countRows(controller), rowHeight(), height);
}

// --- Sizes ---------------------------------------------------------------------------------------

int LayerListView::rowHeight() {
    return scaledList(40);
}
int LayerListView::iconSize() {
    return scaledList(20);
}
int LayerListView::iconMargin() {
    return scaledList(10);
}
int LayerListView::thumbSize() {
    return scaledList(41);
}

// Each nesting level moves the row by one icon width and clipping adds a margin: with sizes 20 and
// 10, a clipped layer at depth 2 starts at 50.
int LayerListView::indentOf(const neet::CMangaEngine* doc, int layer) const {
    if (!doc) return 0;
    bool clip = false;
    const int depth = doc->GetPanelIndent(layer, clip);
    return iconSize() * depth + (clip ? iconMargin() : 0);
}

int LayerListView::scroll() const {
    return bar ? bar->value() : 0;
}

// Laid out from the right edge using the scaled icon's width. In a list 200 wide with 18 pixel
// icons and gaps of 4, the gear starts at 178 and the select toggle at 156.
int LayerListView::gearLeft() const {
    return listImage->Width() - scaled[kIconGear].Width() - scaledList(4);
}
int LayerListView::gearTop() const {
    return rowHeight() / 2 + scaledList(1) - scaled[kIconGear].Height() / 2;
}
int LayerListView::selectToggleLeft() const {
    return gearLeft() - scaled[kIconPlus].Width() - scaledList(4);
}
int LayerListView::selectToggleTop() const {
    return rowHeight() / 2 + scaledList(1) - scaled[kIconPlus].Height() / 2;
}
int LayerListView::selectToggleWidth() const {
    return scaled[kIconPlus].Width();
}

// --- Position queries ----------------------------------------------------------------------------

int LayerListView::layerIndexAt(neet::CMangaController* controller, int* remainder) const {
    // A pointer outside the image has no row, even when the scrolled list continues there.
    if (hoverY < 0 || hoverY >= listImage->Height()) return -1;
    const int count = countRows(controller);
    const int h = rowHeight();
    const int y = scroll() + hoverY;
    const int row = y / h;
    if (remainder) *remainder = y % h;
    if (row >= count) return -1;
    // Screen rows count from the top and positions from the bottom. With 6 rows of height 40,
    // scroll 30 and hoverY 60, y is 90, the row is 2 with remainder 10, and the position is 3.
    return count - 1 - row;
}

int LayerListView::layerAtRow(neet::CMangaController* controller, int position) const {
    neet::CMangaEngine* doc = engineOf(controller);
    if (!doc) return 0;
    return doc->RowToLayerIndex(panelRows(controller), position);
}

int LayerListView::hitZone(neet::CMangaController* controller) const {
    const int position = layerIndexAt(controller);
    if (position < 0) return kZoneNone;
    neet::CMangaEngine* doc = engineOf(controller);
    const int layer = layerAtRow(controller, position);
    // Zones are measured from the row's indented start. With an icon size of 20 and a thumbnail of
    // 41, the eye covers 0 to 19 and a folder's picture 20 to 65.
    const int e = hoverX - indentOf(doc, layer);
    if (e < 0) return kZoneLeft;
    if (e < iconSize()) return kZoneEye;
    const neet::CMangaLayer* l = doc->GetLayer(layer);
    if (l && l->IsFolder() && e < iconSize() + thumbSize() + iconSize() / 4) return kZoneFolder;
    return kZoneRow;
}

// For a row 40 pixels high t is 13, so the bands are 0 to 12, 13 to 26, 27 to 32 and 33 to 39.
int LayerListView::bandOf(int remainder) {
    const int t = rowHeight() / 3;
    if (remainder < t) return kDropTop;
    if (remainder <= 2 * t) return kDropCenter;
    if (remainder <= 2 * t + t / 2) return kDropBottomAbove;
    return kDropBottomBelow;
}

bool LayerListView::dropPosition(neet::CMangaController* controller, int& position,
                                 int& type) const {
    position = -1;
    type = -1;
    if (dragLayer == -1 || layerIndexAt(controller) == -1) return false;
    const int h = rowHeight();
    const int y = scroll() + hoverY;
    const int row = y / h;
    const int rem = y % h;
    const int p = countRows(controller) - 1 - row;
    type = bandOf(rem);
    // Dropping on the top band means the place above the hovered row, one position higher; the
    // other bands keep the row's own position.
    position = type == kDropTop ? p + 1 : p;
    return true;
}

bool LayerListView::dropTarget(neet::CMangaController* controller, TLayerDropTarget& out) const {
    out = TLayerDropTarget();
    int position = -1, type = -1;
    if (!dropPosition(controller, position, type)) return false;
    neet::CMangaEngine* doc = engineOf(controller);
    // A copy, because layerIndexAt below refills the rowIndices that panelRows returns by
    // reference.
    const std::vector<int32_t> rows = panelRows(controller);
    out.position = position;
    out.type = type;
    // With layer 0, hidden members 1 and 2 and their closed folder 3, rows holds 0 and 3. Position
    // 1 first gives index 3; the closed folder step below then looks up position 0 and adds 1,
    // giving index 1, under the whole block.
    out.index = doc->RowToLayerIndex(rows, position);
    const int here = doc->RowToLayerIndex(rows, layerIndexAt(controller));
    const neet::CMangaLayer* hovered = doc->GetLayer(here);
    const neet::CMangaLayer* under = doc->GetLayer(here - 1);
    const neet::CMangaLayer* atIndex = doc->GetLayer(out.index);
    // Beside a closed folder the layers go below its whole block, past its hidden children.
    if (type != kDropCenter && atIndex && atIndex->IsFolder() && !atIndex->GetFolderOpen())
        out.index = position == 0 ? 0 : doc->RowToLayerIndex(rows, position - 1) + 1;
    // The two bottom bands differ at the edge of a folder. When the hovered layer is a folder's
    // lowest member and the layer under it lies outside, the upper band keeps the drop in the
    // folder and the lower band takes the parent of the layer under it.
    if (type == kDropBottomAbove || type == kDropBottomBelow) {
        if (under) out.parentId = under->GetParentId();
        if (type == kDropBottomAbove) {
            if (under && hovered && under->GetParentId() != hovered->GetParentId())
                out.parentId = hovered->GetParentId();
            // The bottom layer has nothing under it to take a parent from, so its own parent is
            // used.
            if (hovered && here == 0) out.parentId = hovered->GetParentId();
        }
    } else if (type == kDropCenter && hovered) {
        if (under && under->GetParentId() != hovered->GetParentId())
            out.parentId = hovered->GetParentId();
        // Set last so that it overrides the sibling case above: the centre of a folder row means
        // into that folder.
        if (hovered->IsFolder()) out.parentId = hovered->GetId();
    }
    return true;
}

bool LayerListView::canDrop(neet::CMangaController* controller, int index, int dragged,
                            int32_t parentId) const {
    neet::CMangaEngine* doc = engineOf(controller);
    // A release less than half a row from the press counts as a click, so a small slip of the
    // pointer moves nothing. With rows 40 high, 19 pixels are still a click.
    if (!doc || std::abs(hoverY - pressY) < rowHeight() / 2) return false;
    return doc->CanMoveLayer(index, dragged, parentId);
}

// --- Input ---------------------------------------------------------------------------------------

void LayerListView::updateCtrlHover(neet::CMangaController* controller,
                                    const TLayerListKeys& keys) {
    // The mark is cleared first, so it disappears when ctrl is released or the pointer leaves the
    // thumbnails. The mask is tested after the layer and wins if both rectangles contain the
    // pointer.
    ctrlMarkRow = -1;
    if (!keys.ctrl || hoverRow < 0) return;
    if (layerThumbRect.Contains(hoverX, hoverY)) {
        ctrlMarkRow = hoverRow;
        ctrlMarkOnMask = 0;
    }
    neet::CMangaEngine* doc = engineOf(controller);
    const neet::CMangaLayer* l = doc ? doc->GetLayer(layerAtRow(controller, hoverRow)) : nullptr;
    if (l && l->HasMask() && maskThumbRect.Contains(hoverX, hoverY)) {
        ctrlMarkRow = hoverRow;
        ctrlMarkOnMask = 1;
    }
}

void LayerListView::pressEye(neet::CMangaController* controller, int layer,
                             const TLayerListKeys& keys, unsigned& flags) {
    neet::CMangaEngine* doc = controller->GetEngine();
    // Has to come before the first SetVisible, so that the recorded step holds the old visibility.
    if (recordVisibility) neet::CMangaController::PushLayerVisibles(doc, controller->GetUndo());
    // Starts as the whole document, which is what the shift branch needs because it changes many
    // layers; the other branch narrows it to the layers it touched.
    neet::TRect dirty(doc->width, doc->height);
    const int n = doc->layers.GetCount();
    neet::CMangaLayer* pressedLayer = doc->GetLayer(layer);
    // Shift flips every layer except the pressed one and starts no sweep.
    if (keys.shift) {
        for (int i = 0; i < n; ++i) {
            neet::CMangaLayer* l = doc->GetLayer(i);
            if (i != layer && l) l->SetVisible(l->GetVisible() ? 0 : 1);
        }
    } else if (pressedLayer) {
        visibilityAtPress.assign(static_cast<size_t>(n), false);
        visibilityDone.assign(static_cast<size_t>(n), false);
        // The state at the press is kept for the sweep in mouseMove, which sets each layer to the
        // opposite of this snapshot and not of its current value.
        for (int i = 0; i < n; ++i) visibilityAtPress[i] = doc->GetLayer(i)->GetVisible() != 0;
        // Marks the pressed layer as handled, so moving within its row or returning to it does not
        // flip it back.
        visibilityDone[static_cast<size_t>(layer)] = true;
        visibilityDrag = true;
        // The selected layers all receive the pressed layer's new state instead of being flipped
        // one by one, so a mixed selection ends up uniform.
        const uint8_t visible = pressedLayer->GetVisible() ? 0 : 1;
        const std::vector<int32_t> selected = doc->GetSelectedLayers();
        if (selected.size() > 1 && doc->ListContainsLayerId(selected, pressedLayer->GetId())) {
            dirty.Clear();
            for (int32_t i : selected) {
                if (neet::CMangaLayer* l = doc->GetLayer(i)) {
                    l->SetVisible(visible);
                    dirty.Union(l->GetTileBoundsInDocument());
                }
            }
        } else {
            pressedLayer->SetVisible(visible);
            dirty = pressedLayer->GetTileBoundsInDocument();
        }
        doc->SetModified();
    }
    if (OnionShown(doc)) {
        doc->SetActiveLayer(doc->layers.GetCurrent());
        flags = kOnionPlayRefresh;
    }
    if (neet::CMangaDocumentView* view = controller->GetView()) {
        // Folders have no tiles of their own: their contents change with them.
        if (dirty.IsEmpty() || (pressedLayer && pressedLayer->IsFolder()))
            view->InvalidateCache();
        else
            view->InvalidateDocumentRect(dirty);
    }
    flags |= neet::refresh::NAVI_R;
}

// Works through the press in steps that can override each other: folder opening, modifier
// selection, the select toggle, then a plain press, and last the ctrl mark on a thumbnail. e is
// the distance from the row's indented start and is negative in the indent, where most steps do
// nothing.
void LayerListView::pressRow(neet::CMangaController* controller, int layer, int e,
                             const TLayerListKeys& keys, TLayerListAction& action, unsigned& flags,
                             bool& addChild) {
    namespace rf = neet::refresh;
    neet::CMangaEngine* doc = controller->GetEngine();
    neet::CMangaLayer* l = doc->GetLayer(layer);
    if (!l) return;
    bool inRow = e >= 0;
    const int toggleLeft = selectToggleLeft();
    const bool onToggle = pressX >= toggleLeft && pressX < toggleLeft + selectToggleWidth();
    const bool noModifier = !keys.ctrl && !keys.shift && !keys.alt;
    const bool shiftOnly = keys.shift && !keys.ctrl && !keys.alt;
    const bool ctrlOnly = keys.ctrl && !keys.shift && !keys.alt;
    if (l->IsFolder() && noModifier && inRow && e - iconSize() < thumbSize()) {
        l->SetFolderOpen(l->GetFolderOpen() ? 0 : 1);
        // Opening or closing changes the number of rows, and positions count from the bottom, so
        // the same pointer place now has another position.
        hoverRow = layerIndexAt(controller);
        flags = rf::LAYER_R;
        // Ends the press here: with inRow false the steps below neither activate the folder nor
        // arm a drag.
        inRow = false;
        addChild = false;
    }
    if (shiftOnly && inRow && !onToggle) {
        action.kind = 4;
        action.layer = layer;
        flags |= rf::LAYER | rf::NAVI_R | rf::OBJECT_R;
    }
    if (ctrlOnly && inRow) {
        action.kind = 5;
        action.layer = layer;
        flags |= rf::LAYER | rf::NAVI_R | rf::OBJECT_R;
    }
    // A press on the toggle without shift or ctrl acts like a ctrl press on the row and asks for
    // its selection to be toggled.
    if (onToggle) {
        action.layer = -1;
        const int position = layerIndexAt(controller);
        if (!keys.shift && !keys.ctrl && position >= 0) {
            action.kind = 5;
            action.layer = layerAtRow(controller, position);
        }
    }
    if (noModifier && inRow) {
        const int selectedCount = doc->layers.CountSelected();
        const bool current = doc->layers.GetCurrent() == layer;
        // The strip between toggleLeft and gearLeft belongs to the select toggle, so a press there
        // must not activate the layer and disturb the selection being built.
        if ((hoverX < toggleLeft || hoverX >= gearLeft()) && (selectedCount > 1 || !current)) {
            neet::CWaitCursorScope wait;
            pendingActivate = -1;
            // Pressing a member of a multiple selection must not reduce it yet, since a drag may
            // follow. The activation waits in pendingActivate, and mouseRelease carries it out if
            // nothing was dropped.
            if (selectedCount == 1 || !doc->layers.IsSelected(layer))
                doc->SetActiveLayer(layer);
            else
                pendingActivate = layer;
            if (doc->GetShowActiveOnly()) flags |= rf::CHILD_R;
        }
        if (!l->IsFolder()) {
            if (layerThumbRect.Contains(pressX, pressY))
                controller->SetEditTarget(layer, 0, "Layer Activated");
            else if (maskThumbRect.Contains(pressX, pressY))
                controller->SetEditTarget(layer, 1, "Mask Activated");
        } else if (maskThumbRect.Contains(pressX, pressY)) {
            // On a folder, pressing the mask thumbnail switches the edit target back and forth, as
            // there is no layer thumbnail case here to return with.
            if (l->GetEditTarget() == 0)
                controller->SetEditTarget(layer, 1, "Mask Activated");
            else
                controller->SetEditTarget(layer, 0, "Layer Activated");
        }
        if (linkRect.Contains(pressX, pressY))
            controller->ToggleMaskLink(layer, "LayerMask Link Changed");
        dragLayer = layer;
        dragArmed = true;
    }
    // Runs last because a ctrl press has already set kind 5 above; on a thumbnail, selecting
    // pixels replaces toggling the layer.
    if (ctrlMarkRow != -1) {
        action.kind = keys.shift ? 7 : 6;
        action.target = layerAtRow(controller, ctrlMarkRow);
        action.targetIsMask = ctrlMarkOnMask;
        flags |= rf::LAYER | rf::NAVI_R | rf::OBJECT_R;
    }
}

unsigned LayerListView::mousePress(QPainter*, neet::CMangaController* controller, int x, int y,
                                   int button, const TLayerListKeys& keys,
                                   TLayerListAction& action) {
    namespace rf = neet::refresh;
    pressX = x;
    pressY = y;
    pressed = true;
    action = TLayerListAction();
    // With space held the press only starts scrolling by hand; no layer is touched and nothing
    // needs a refresh.
    if (keys.space) {
        handScroll = true;
        return 0;
    }
    unsigned flags = 0;
    bool addChild = true;
    neet::CMangaEngine* doc = engineOf(controller);
    // The row is taken from the stored hover position, not from x and y, so mouseMove must have
    // reported this place first.
    const int position = layerIndexAt(controller);
    if (doc && position != -1) {
        const int layer = layerAtRow(controller, position);
        if (button == 2) {
            // A right press activates the row only when a single layer is selected, which leaves a
            // multiple selection intact.
            if (doc->layers.CountSelected() == 1) {
                neet::CWaitCursorScope wait;
                doc->SetActiveLayer(layer);
            }
        } else {
            const int e = pressX - indentOf(doc, layer);
            // With alt held, a press on the eye goes to pressRow and leaves visibility alone.
            if (e >= 0 && e < iconSize() && !keys.alt)
                pressEye(controller, layer, keys, flags);
            else
                pressRow(controller, layer, e, keys, action, flags, addChild);
        }
    }
    if (addChild) flags |= rf::CHILD;
    flags |= rf::LAYER | rf::OBJECT_R;
    if (AnimationOn(doc)) flags |= rf::NAVI_R;
    paintRows(nullptr, controller, keys);
    return flags;
}

unsigned LayerListView::mouseMove(neet::CMangaController* controller, int x, int y,
                                  const TLayerListKeys& keys) {
    namespace rf = neet::refresh;
    // Read before hoverY is overwritten, since hand scrolling needs the distance moved since the
    // last event.
    const int previousY = hoverY;
    hoverX = x;
    hoverY = y;
    hoverRow = layerIndexAt(controller);
    if (handScroll) {
        if (bar) {
            // The content follows the pointer: moving down by 10 lowers the scroll value by 10.
            // lastScroll keeps the latest value that was not 0.
            bar->setValue(bar->value() - (y - previousY));
            if (bar->value() != 0) lastScroll = bar->value();
        }
        return 0;
    }
    unsigned flags = 0;
    neet::CMangaEngine* doc = engineOf(controller);
    if (visibilityDrag && hoverRow != -1 && doc) {
        const int layer = layerAtRow(controller, hoverRow);
        neet::CMangaLayer* l = doc->GetLayer(layer);
        // The flags were sized at the press, so the bound check comes before the lookup. Each
        // layer changes once per sweep, however often the pointer crosses its row.
        if (l && layer < static_cast<int>(visibilityDone.size()) && !visibilityDone[layer]) {
            l->SetVisible(visibilityAtPress[layer] ? 0 : 1);
            visibilityDone[layer] = true;
            doc->SetModified();
            if (neet::CMangaDocumentView* view = controller->GetView()) {
                const neet::TRect bounds = l->GetTileBoundsInDocument();
                if (l->IsFolder() || bounds.IsEmpty())
                    view->InvalidateCache();
                else
                    view->InvalidateDocumentRect(bounds);
            }
            flags = rf::NAVI_R | rf::CHILD_R;
            if (OnionShown(doc)) flags |= kOnionPlayRefresh;
        }
    }
    previewFolder = hitZone(controller) == kZoneFolder ? layerAtRow(controller, hoverRow) : -1;
    updateCtrlHover(controller, keys);
    return flags;
}

// The drop place comes from the last hover position; x serves only to tell the columns on the
// right. The drag state is cleared at the end because dropTarget and canDrop still need it.
unsigned LayerListView::mouseRelease(neet::CMangaController* controller, int x, int,
                                     TLayerListAction& action) {
    namespace rf = neet::refresh;
    unsigned flags = 0;
    action = TLayerListAction();
    TLayerDropTarget target;
    if (dropTarget(controller, target)) {
        if (canDrop(controller, target.index, dragLayer, target.parentId)) {
            flags = static_cast<unsigned>(
                controller->DropLayer(target.index, dragLayer, target.parentId));
            action.kind = 8;
            lastInsertSrc = dragLayer;
            lastInsertDest = target.index;
            lastInsertDestType = target.type;
            lastInsertParent = target.parentId;
        } else if (x < selectToggleLeft() && pendingActivate != -1) {
            controller->GetEngine()->SetActiveLayer(pendingActivate);
            flags |= rf::CHILD;
        }
    }
    // Comes after the drop and replaces its action when the release is over the gear column. The
    // layer passed on is the current one, not the one under the pointer.
    if (x >= gearLeft() && hoverRow != -1 && engineOf(controller)) {
        action.kind = 3;
        action.layer = controller->GetEngine()->layers.GetCurrent();
    }
    dragLayer = -1;
    dragArmed = false;
    pressed = false;
    visibilityDrag = false;
    handScroll = false;
    return flags;
}
