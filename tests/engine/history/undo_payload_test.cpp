// The layer and document payloads of the history: whole-layer and rectangle round trips at every
// depth, masks, materials and pen strokes, whole documents with their selection, layer selection
// and live ruler, bad indices, memory sizes, and captures and restores that run out of memory
// at every allocation they make.
#include "engine/history/undo_payload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/geometry/rect.h"
#include "base/system/alloc_fault.h"
#include "engine/document/document.h"
#include "engine/history/undo_tiles.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/layer/layer_pixel_util.h"
#include "tests/engine/layer/pen_content_fake.h"
#include "tests/engine/material/material_fixture.h"

namespace neet {
namespace undo_payload_test {

// Checks undo payloads by turning layers and documents into text digests, changing the content
// after a capture, restoring it and comparing the texts. The fixtures build and paint documents,
// and a tone argument lets the same painter produce different content later. Successful restores
// are compared by loose digests, which read pixels; refused ones by strict digests, which also
// read tiles and change counters. The ruler returned by Live() is one static that MakeRichDoc and
// MakeWalkDoc overwrite, so building another document also alters what DocDigest reports for an
// existing one. The memory tests repeat an operation with a later allocation failing on each run.
constexpr int kW = 300;
// Tiles are 128 pixels square, so 300 by 260 makes a 3 by 3 grid whose last column is 44 pixels
// wide and whose last row is 4 high. The edge tiles are therefore partly outside the image.
constexpr int kH = 260;

// --- Digests: what a caller can see of images, layers and documents --------------------------

uint64_t Mix(uint64_t h, uint64_t v) {
    // Takes v one byte at a time, lowest byte first, and multiplies after each, so the result
    // depends on the order of the values as well as on the values themselves.
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

// Pixels as a caller reads them; strict instead hashes how they are held (tile bytes, fills,
// change counters), which a failed restore must leave alone but a successful one may fold.
template <class T>
std::string ImageDigest(const CImageTile<T, 128>& im, bool strict) {
    uint64_t h = 1469598103934665603ull;
    if (strict) {
        constexpr int kBytes = CImageTile<T, 128>::kTileRowBytes * 128;
        for (int i = 0; i < im.tileCount; ++i) {
            // The fill and the counter go in before the buffer is looked at, so a tile without a
            // buffer still takes part in the hash.
            h = Mix(h, im.fills[i]);
            h = Mix(h, im.records[i].changeCounter);
            // A uniform tile held as a fill and the same tile held as bytes give different strict
            // digests but the same loose one, where GetPixel hides the difference.
            if (!im.tiles[i]) continue;
            // The buffer size is a multiple of 128, so steps of 8 bytes cover it exactly. Copying
            // through memcpy reads the pixels as 64-bit words whatever type they are stored as.
            for (int k = 0; k < kBytes; k += 8) {
                uint64_t v = 0;
                std::memcpy(&v, im.tiles[i]->pixels + k, 8);
                h = Mix(h, v);
            }
        }
    } else {
        // Reading stops at the image size, so bytes of an edge tile beyond the image take part in
        // the strict digest alone.
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) h = Mix(h, im.GetPixel(x, y));
    }
    std::ostringstream o;
    o << im.width << 'x' << im.height << '#' << std::hex << h << std::dec;
    if (strict) o << " tiles " << im.CountAllocatedTiles();
    return o.str();
}

// The image and backup of the depth that holds a kind's pixels.
std::string PixelDigest(const CMangaLayer& l, bool strict) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            return ImageDigest(l.GetImage1(), strict) + " b" + ImageDigest(l.GetBackup1(), strict);
        case kLayer8bpp:
            return ImageDigest(l.GetImage8(), strict) + " b" + ImageDigest(l.GetBackup8(), strict);
        case kLayer16bpp:
            return ImageDigest(l.GetImage16(), strict) + " b" +
                   ImageDigest(l.GetBackup16(), strict);
        case kLayer32bpp:
        case kLayerText:
        case kLayerPen:
            return ImageDigest(l.GetImage32(), strict) + " b" +
                   ImageDigest(l.GetBackup32(), strict);
        case kLayer64bpp:
            return ImageDigest(l.GetImage64(), strict) + " b" +
                   ImageDigest(l.GetBackup64(), strict);
        // Kinds without a case, folders among them, give a fixed mark, so their digests differ by
        // properties and not by pixels.
        default:
            return "-";
    }
}

std::string LayerDigest(const CMangaLayer& l, bool strict) {
    std::ostringstream o;
    const CMangaLayerProp& p = l.GetProp();
    // The id and the name are part of the text. A test that restores into another layer and
    // compares digests therefore expects that layer to take over the captured id and name.
    o << "kind " << p.kind << " id " << p.id << " name "
      << std::string(p.name.begin(), p.name.end()) << " alpha " << int(p.alpha) << " mode "
      << p.mode << " visible " << int(p.visible) << " locked " << int(p.locked) << " ofs " << p.ofsx
      << ',' << p.ofsy << " target " << p.editTarget << " colour " << p.color << " halftone "
      << p.halftoneType << '/' << p.halftoneLine << " size " << l.GetWidth() << 'x' << l.GetHeight()
      << " pixels " << PixelDigest(l, strict);
    if (const CMangaLayerMask* m = l.GetMask())
        o << " mask " << m->GetOffsetX() << ',' << m->GetOffsetY() << " on " << m->IsEnabled()
          << ' ' << ImageDigest(m->image, strict);
    else
        o << " no mask";
    o << " materials " << l.GetOverlay().GetCount() << " strokes " << l.GetPen().GetStrokeCount()
      << " text " << l.GetText().offsetX << ',' << l.GetText().offsetY << " grid";
    // Dirty cells are written as column,row pairs, so a backup grid that disagrees shows up even
    // when the backup pixels are equal.
    const CDirtyTileGrid& g = l.GetBackupGrid();
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 0; c < g.Columns(); ++c)
            if (g.GetCell(c, r)->dirty) o << ' ' << c << ',' << r;
    // A successful restore moves the target's own change counter on, so these values would break a
    // loose comparison. After a refused restore they have to be unchanged.
    if (strict)
        o << " counter " << l.GetChangeCounter() << " changed " << l.IsChanged() << " new "
          << l.IsNew();
    return o.str();
}

std::string SelectionDigest(const CMangaEngine& doc) {
    std::ostringstream o;
    o << "selections " << doc.GetSelectionCount() << " current " << doc.currentSelection;
    // The mask is hashed by pixel value here, so even a strict document digest does not look at
    // how the selection's tiles are held.
    if (const CMangaSelection* s = doc.GetSelection(doc.currentSelection))
        o << ' ' << ImageDigest(s->mask, false) << " state " << s->selectionState;
    return o.str();
}

// The live ruler of the window the documents are worked in: whole captures keep it.
CMangaSnapState& Live() {
    // Built on first use and kept for the whole run, so values one test leaves behind are seen by
    // the next until a fixture or a test sets them again.
    static CMangaSnapState ruler;
    return ruler;
}

std::string DocDigest(const CMangaEngine& doc, bool strict) {
    std::ostringstream o;
    // The title and the dimming of the scenes are not part of this text; the tests that depend on
    // them check them separately.
    o << doc.GetWidth() << 'x' << doc.GetHeight() << " dpi " << doc.GetDpi() << " high "
      << doc.highDepth << " layers " << doc.layers.GetCount() << " current "
      << doc.layers.GetCurrent() << " selected";
    for (int32_t i : doc.layers.GetSelectedIndices()) o << ' ' << i;
    for (int i = 0; i < doc.layers.GetCount(); ++i)
        o << "\n" << LayerDigest(*doc.GetLayer(i), strict);
    o << "\n" << SelectionDigest(doc);
    // The ruler is read from Live() and not from doc, so two documents digested one after the
    // other show the same ruler.
    const CMangaSnapState& s = Live();
    o << "\nsnap " << s.kind << ' ' << s.centreX << ',' << s.centreY << " points";
    for (const TPoint2& p : s.points) o << ' ' << p.x << ',' << p.y;
    return o.str();
}

// --- Fixtures ---------------------------------------------------------------------------------

// Something of every kind of tile: varied pixels in (0, 0), a uniform tile (1, 0) and one pixel
// in (2, 1).
template <class T>
void PaintTiles(CImageTile<T, 128>& im, typename CImageTile<T, 128>::Pixel a,
                typename CImageTile<T, 128>::Pixel b) {
    // The value b goes where x + y is a multiple of 3. The first pixel painted, (5, 7), has x + y
    // = 0 and so holds b, while (6, 7) holds a. Tests that probe (5, 7) are looking at b.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) im.SetPixel(5 + x, 7 + y, (x + y) % 3 ? a : b);
    // Exactly the area of tile (1, 0), x 128 to 255 and y 0 to 127, so the whole tile has one
    // value.
    im.FillRect(128, 0, 128, 128, a);
    im.SetPixel(260, 200, b);
}

// Paints the image of the layer's kind; tone makes different content from the same call.
void PaintLayer(CMangaLayer& l, int tone) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            // With 1-bit pixels a is 1 at any tone and b is the lowest bit of the tone. Tones 0
            // and 7 differ at (5, 7), but tones 0 and 2 paint the same picture, and the uniform
            // tile does not change with the tone.
            PaintTiles(l.GetImage1(), uint8_t(1), uint8_t(tone & 1));
            break;
        case kLayer8bpp:
            // The sum stays within 8 bits up to tone 55; a larger tone wraps around.
            PaintTiles(l.GetImage8(), uint8_t(200 + tone), uint8_t(17 + tone));
            break;
        case kLayer16bpp:
            PaintTiles(l.GetImage16(), uint16_t(40000 + tone), uint16_t(999 + tone));
            break;
        case kLayer64bpp:
            PaintTiles(l.GetImage64(), 0xFFFF123456789ABCull + uint64_t(tone),
                       0x8000000100020003ull + uint64_t(tone));
            break;
        default:
            PaintTiles(l.GetImage32(), 0xFF102030u + uint32_t(tone), 0x80405060u + uint32_t(tone));
            break;
    }
    l.OnUpdate();
}

// Values are widened to 64 bits so that one test body can compare pixels of different depths.
// Kinds without a case, pen layers included, are read from the 32-bit image, the same one
// PaintLayer writes for them.
uint64_t PixelAt(const CMangaLayer& l, int x, int y) {
    switch (l.GetKind()) {
        case kLayer1bpp:
            return l.GetImage1().GetPixel(x, y);
        case kLayer8bpp:
            return l.GetImage8().GetPixel(x, y);
        case kLayer16bpp:
            return l.GetImage16().GetPixel(x, y);
        case kLayer64bpp:
            return l.GetImage64().GetPixel(x, y);
        default:
            return l.GetImage32().GetPixel(x, y);
    }
}

CMangaLayer* AddLayerOfKind(CMangaEngine& doc, int32_t kind) {
    // The calls want somewhere to write the new layer's index, but it is dropped here; callers use
    // the returned pointer or look the layer up by position.
    int index = -1;
    switch (kind) {
        case kLayer1bpp:
            return doc.Add1bppLayer(&index, false, false);
        case kLayer8bpp:
            return doc.Add8bppLayer(0, &index, false, false);
        case kLayer16bpp:
            return doc.Add16bppLayer(0, &index, false, false);
        case kLayer64bpp:
            return doc.Add64bppLayer(&index, false, false);
        case kLayerFolder:
            return doc.AddFolder(&index, false, false);
        case kLayerPen:
            return doc.AddPenLayer(&index, false, false);
        default:
            return doc.AddLayer(&index, false, false);
    }
}

// A document with a painted layer of the kind on top of a plain 32-bit layer.
std::unique_ptr<CMangaEngine> MakeDoc(int32_t kind) {
    auto doc = std::make_unique<CMangaEngine>();
    // The fixtures use EXPECT and not ASSERT because a failing ASSERT returns without a value,
    // which does not compile in a function that returns a document.
    EXPECT_TRUE(doc->Initialize(kW, kH, kLayer32bpp));
    CMangaLayer* l = AddLayerOfKind(*doc, kind);
    EXPECT_NE(l, nullptr);
    l->SetName(L"Painted");
    PaintLayer(*l, 0);
    return doc;
}

// Bottom to top: 32-bit with a mask and an offset, 8-bit with a halftone screen, 16-bit, 1-bit
// with materials, 64-bit; layer 1 current, 1 and 3 selected; a selection and a curve ruler.
std::unique_ptr<CMangaEngine> MakeRichDoc() {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Initialize(kW, kH, kLayer32bpp));
    doc->SetTitle(L"rich");
    CMangaLayer* base = doc->GetLayer(0);
    PaintLayer(*base, 0);
    base->SetOffset(-128, 0);
    // The mask is 128 pixels wider than the canvas and moved left by 128, so in document
    // coordinates it spans x -128 to 299 and ends at the canvas edge.
    CMangaLayerMask* mask = base->AddMask(kW + 128, kH);
    EXPECT_NE(mask, nullptr);
    mask->image.SetPixel(3, 4, 40000);
    mask->SetOffset(-128, 0);
    for (const int32_t kind : {kLayer8bpp, kLayer16bpp, kLayer1bpp, kLayer64bpp}) {
        CMangaLayer* l = AddLayerOfKind(*doc, kind);
        EXPECT_NE(l, nullptr);
        // The kind doubles as the tone, which gives the layers different values on top of their
        // different depths.
        PaintLayer(*l, kind);
    }
    doc->GetLayer(1)->SetHalftone(1, 80, true);
    SetMaterialCount(doc->GetLayer(3)->GetOverlay(), 2);
    doc->SetActiveLayer(1);
    doc->layers.SetSelected(3, true);
    CMangaSelection* sel = doc->GetSelection(doc->currentSelection);
    // Spans x 20 to 169 and so crosses the tile edge at 128. The single pixel set next has the
    // partial value 9 and lies in tile (2, 1), away from the rectangle.
    EXPECT_TRUE(sel->mask.FillRect(20, 30, 150, 40, 255));
    sel->mask.SetPixel(290, 250, 9);
    sel->selectionState = CMangaSelection::kStateOther;
    // The mask was written directly, so the reduced levels derived from it are rebuilt before the
    // selection is used.
    sel->RebuildLevels();
    Live().kind = kSnapCurve;
    Live().centreX = 77;
    Live().points = {TPoint2(1, 2), TPoint2(3.5, 4)};
    return doc;
}

// A small document for the allocation walks, reaching every kind of allocation the payloads
// make: a masked, offset 32-bit layer, a 16-bit layer with materials, a selection and a ruler.
constexpr int kWalkW = 140;
// A canvas of 140 by 130 still needs 2 by 2 tiles, the last ones 12 pixels wide and 2 high. It is
// kept small because a walk repeats the whole operation for each allocation, so its cost grows
// roughly with the square of their number.
constexpr int kWalkH = 130;

std::unique_ptr<CMangaEngine> MakeWalkDoc() {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Initialize(kWalkW, kWalkH, kLayer32bpp));
    CMangaLayer* base = doc->GetLayer(0);
    PaintLayer(*base, 0);
    base->SetOffset(-128, 0);
    CMangaLayerMask* mask = base->AddMask(kWalkW + 128, kWalkH);
    EXPECT_NE(mask, nullptr);
    mask->image.SetPixel(3, 4, 40000);
    mask->SetOffset(-128, 0);
    CMangaLayer* high = AddLayerOfKind(*doc, kLayer16bpp);
    EXPECT_NE(high, nullptr);
    PaintLayer(*high, 0);
    SetMaterialCount(high->GetOverlay(), 1);
    doc->SetActiveLayer(0);
    CMangaSelection* sel = doc->GetSelection(doc->currentSelection);
    EXPECT_TRUE(sel->mask.FillRect(20, 30, 50, 40, 255));
    sel->selectionState = CMangaSelection::kStateOther;
    sel->RebuildLevels();
    Live().kind = kSnapCurve;
    Live().points = {TPoint2(1, 2)};
    return doc;
}

// Changes everything MakeRichDoc set up, the layer count and the canvas size included.
void Scramble(CMangaEngine& doc) {
    // Runs before the two layers are added, so those stay unpainted and keep the names they were
    // created with.
    for (int i = 0; i < doc.layers.GetCount(); ++i) {
        CMangaLayer* l = doc.GetLayer(i);
        PaintLayer(*l, 5);
        l->SetName(L"scrambled");
        l->RemoveMask();
        SetMaterialCount(l->GetOverlay(), 0);
    }
    // Takes MakeRichDoc's five layers to seven, so a whole restore has to drop two as well as
    // rewrite the others.
    AddLayerOfKind(doc, kLayer32bpp);
    AddLayerOfKind(doc, kLayer8bpp);
    doc.SetActiveLayer(0);
    doc.GetSelection(doc.currentSelection)->Clear();
    Live().kind = kSnapGrid;
    Live().points.clear();
    // Smaller than the captured 300 by 260, so a restore that kept the present canvas size would
    // show in the digests.
    EXPECT_TRUE(doc.SetCanvasSize(200, 150));
    doc.SetTitle(L"scrambled");
}

bool IsEmptyPayload(const CMangaUndoLayer& p) {
    // The stores are listed by hand. A store added to the payload needs a term here too, or a
    // failed capture could keep it without any test noticing. The width and height are not looked
    // at.
    return !p.layer && !p.tiles1 && !p.tiles8 && !p.tiles16 && !p.tiles32 && !p.tiles64 &&
           !p.backup1 && !p.backup8 && !p.backup16 && !p.backup32 && !p.backup64 && !p.maskTiles &&
           !p.overlay && !p.pen && !p.backupGrid && p.GetMemorySize() == 0;
}

bool IsEmptyPayload(const CMangaUndoDocument& p) {
    // Zero memory is asked for as well as null members, so a size that is still reported after the
    // contents are gone counts as not empty.
    return !p.shell && p.layers.empty() && !p.selectionTiles && p.layerCount == 0 &&
           p.layerSelection.empty() && !p.hasSnapState && p.GetMemorySize() == 0;
}

// Runs op with its n-th allocation failing, n = 1, 2, ..., until op no longer reaches the armed
// failure; checkFailed runs after each refusal, and the last, unfailed run must succeed.
// prepare runs before the first run and after every run that changed something; with
// everyRun it runs before each. Returns the number of refusals.
int WalkAllocationFailures(const std::function<void()>& prepare, const std::function<bool()>& op,
                           const std::function<void(int64_t)>& checkFailed, bool everyRun) {
    int failures = 0;
    bool prepared = false;
    // An operation with three allocations is refused at n = 1, 2 and 3. At n = 4 it finishes
    // before the failure is reached, so fired is false, success is required and the walk returns
    // 3.
    for (int64_t n = 1;; ++n) {
        // Preparation comes before arming, so its own allocations neither fail nor count towards
        // n.
        if (!prepared || everyRun) prepare();
        ArmAllocationFailure(n);
        const bool ok = op();
        const bool fired = AllocationFailureFired();
        // Disarmed before anything is checked: a failure still pending after op would otherwise
        // hit an allocation made by a digest or by a test message. Whether it fired is read first,
        // while the armed state still stands.
        DisarmAllocationFailure();
        if (!fired) {
            EXPECT_TRUE(ok) << "n=" << n;
            break;
        }
        // A refusal was checked to change nothing, so the prepared state still holds.
        prepared = !ok;
        // An operation may meet the failure and still succeed by doing without that memory. Such a
        // run is not counted as a refusal, but it has changed the target, so prepare runs again
        // before the next one.
        if (!ok) {
            ++failures;
            checkFailed(n);
            // Stops at the first broken refusal, since later runs would start from a state that is
            // no longer the prepared one. HasFailure covers the whole current test, so an earlier
            // failure in it also ends the walk here.
            if (::testing::Test::HasFailure()) break;
        }
        // A bound for an operation that reaches the armed failure at whatever n is tried, which
        // would otherwise keep the loop running forever.
        if (n > 3000) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
    }
    return failures;
}

// --- Whole layers -------------------------------------------------------------------------------

// Every depth comes back whole, into a layer of another kind that was painted over; 16-bit
// layers keep their pixels too.
TEST(UndoPayloadLayer, WholeRoundTripAtEveryDepth) {
    for (const int32_t kind :
         {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp, kLayerPen}) {
        auto doc = MakeDoc(kind);
        CMangaLayer* source = doc->GetLayer(1);
        // The loose digest is used because a restore may hold the same pixels differently, for
        // example with a uniform tile folded into a fill.
        const std::string before = LayerDigest(*source, false);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.Capture(source, doc.get())) << kind;
        EXPECT_EQ(payload.width, kW);
        EXPECT_EQ(payload.height, kH);
        EXPECT_EQ(payload.tiles16 != nullptr, kind == kLayer16bpp) << kind;

        // The target starts as the plain 32-bit bottom layer, so for the other kinds the restore
        // has to change the layer's kind as well as its pixels.
        CMangaLayer* target = doc->GetLayer(0);
        PaintLayer(*target, 9);
        ASSERT_TRUE(payload.Restore(target, doc.get())) << kind;
        EXPECT_EQ(LayerDigest(*target, false), before) << kind;
        EXPECT_TRUE(target->IsChanged());
        // The payload is not used up.
        PaintLayer(*target, 3);
        ASSERT_TRUE(payload.Restore(target, doc.get()));
        EXPECT_EQ(LayerDigest(*target, false), before) << kind;
    }
}

// A whole restore continues from the target's own counter and raises it by exactly one. Taking
// over the captured layer's counter could repeat a number the target has already had, and a change
// would then look like none.
TEST(UndoPayloadLayer, RestoreContinuesTheTargetsChangeCounter) {
    auto doc = MakeDoc(kLayer8bpp);
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.Capture(doc->GetLayer(1), doc.get()));
    CMangaLayer* target = doc->GetLayer(0);
    for (int i = 0; i < 5; ++i) target->MarkChanged();
    const uint64_t counter = target->GetChangeCounter();
    ASSERT_TRUE(payload.Restore(target, doc.get()));
    EXPECT_EQ(target->GetChangeCounter(), counter + 1);
    EXPECT_FALSE(target->IsNew());
}

// The target is a plain 32-bit layer, so its kind, screen type and line count can come from
// nowhere but the payload.
TEST(UndoPayloadLayer, HalftoneScreenComesBack) {
    auto doc = MakeDoc(kLayer8bpp);
    ASSERT_TRUE(doc->GetLayer(1)->SetHalftone(2, 85, true));
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.Capture(doc->GetLayer(1), doc.get()));
    CMangaLayer* target = doc->GetLayer(0);
    ASSERT_TRUE(payload.Restore(target, doc.get()));
    EXPECT_EQ(target->GetKind(), kLayer8bpp);
    EXPECT_EQ(target->GetHalftoneType(), 2);
    EXPECT_EQ(target->GetHalftoneLine(), 85);
}

TEST(UndoPayloadLayer, PenLayerKeepsImageAndStrokes) {
    auto doc = MakeDoc(kLayerPen);
    CMangaLayer* pen = doc->GetLayer(1);
    // Strokes and pixels are set separately and later overwritten separately, so the test can tell
    // whether the payload brings back both or just one.
    CFakePenContent::Set(pen->GetPen(), 3);
    const uint32_t pixel = pen->GetImage32().GetPixel(5, 7);
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.Capture(pen, doc.get()));
    ASSERT_NE(payload.pen, nullptr);
    CFakePenContent::Set(pen->GetPen(), 0);
    PaintLayer(*pen, 6);
    ASSERT_NE(pen->GetImage32().GetPixel(5, 7), pixel);
    ASSERT_TRUE(payload.Restore(pen, doc.get()));
    EXPECT_EQ(pen->GetPen().GetStrokeCount(), 3);
    EXPECT_EQ(pen->GetImage32().GetPixel(5, 7), pixel);
    // The stroke content points back at its layer. After a restore that pointer has to name the
    // live layer and not a copy held by the payload.
    EXPECT_EQ(pen->GetPen().owner, pen);
}

// Materials: none captured leaves the target without; some captured come back.
TEST(UndoPayloadLayer, MaterialsFollowThePayload) {
    for (const int captured : {0, 2}) {
        auto doc = MakeDoc(kLayer32bpp);
        SetMaterialCount(doc->GetLayer(1)->GetOverlay(), captured);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.Capture(doc->GetLayer(1), doc.get()));
        EXPECT_EQ(payload.overlay != nullptr, captured > 0);
        CMangaLayer* target = doc->GetLayer(0);
        // Five differs from both captured counts, so a restore that left the target's materials
        // alone fails in either case.
        SetMaterialCount(target->GetOverlay(), 5);
        ASSERT_TRUE(payload.Restore(target, doc.get()));
        EXPECT_EQ(target->GetOverlay().GetCount(), captured);
    }
}

TEST(UndoPayloadLayer, NoMaskCapturedRemovesTheTargetsMask) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.Capture(doc->GetLayer(1), doc.get()));
    CMangaLayer* target = doc->GetLayer(0);
    ASSERT_NE(target->AddMask(kW, kH), nullptr);
    // Edit target 1 is the mask. Once the restore has removed the mask, the target has to fall
    // back to 0, or the layer would go on pointing at a mask it does not have.
    target->SetEditTarget(1);
    ASSERT_TRUE(payload.Restore(target, doc.get()));
    EXPECT_FALSE(target->HasMask());
    EXPECT_EQ(target->GetEditTarget(), 0);
}

// Offsets (-128, 256), the enabled flag and the edit target, which stays 0 unless the mask is
// enabled.
TEST(UndoPayloadLayer, MaskOffsetsEnabledAndEditTargetComeBack) {
    // The fields target and enabled are set on the source; expected is the edit target read from
    // the restored layer. The second case asks for 1 with a disabled mask and expects 0.
    struct TCase {
        bool enabled;
        int32_t target;
        int32_t expected;
    };
    for (const TCase c : {TCase{true, 1, 1}, TCase{false, 1, 0}, TCase{true, 0, 0}}) {
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* source = doc->GetLayer(1);
        // Larger than the layer in both directions, 428 by 388 against 300 by 260, so a restore
        // that sized the mask from the layer would be caught.
        CMangaLayerMask* mask = source->AddMask(kW + 128, kH + 128);
        ASSERT_NE(mask, nullptr);
        // Column 140 lies in the mask's second tile column, so the check does not rest on the
        // first tile alone.
        mask->image.SetPixel(140, 9, 1234);
        mask->SetOffset(-128, 256);
        source->SetEditTarget(c.target);
        mask->SetEnabled(c.enabled);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.Capture(source, doc.get()));

        CMangaLayer* target = doc->GetLayer(0);
        ASSERT_TRUE(payload.Restore(target, doc.get()));
        const CMangaLayerMask* restored = target->GetMask();
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->GetOffsetX(), -128);
        EXPECT_EQ(restored->GetOffsetY(), 256);
        EXPECT_EQ(restored->IsEnabled(), c.enabled);
        EXPECT_EQ(restored->GetWidth(), kW + 128);
        EXPECT_EQ(restored->GetHeight(), kH + 128);
        EXPECT_EQ(restored->image.GetPixel(140, 9), 1234);
        EXPECT_EQ(restored->owner, target);
        EXPECT_EQ(target->GetEditTarget(), c.expected);
    }
}

TEST(UndoPayloadLayer, EmptyPayloadRestoresNothing) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* target = doc->GetLayer(1);
    // The strict digest includes the change counter, so an empty restore may not even mark the
    // layer as changed. Having nothing to restore still counts as success.
    const std::string before = LayerDigest(*target, true);
    const CMangaUndoLayer payload;
    EXPECT_TRUE(payload.Restore(target, doc.get()));
    EXPECT_TRUE(payload.RestoreRect(target, doc.get()));
    EXPECT_EQ(LayerDigest(*target, true), before);
    EXPECT_EQ(payload.GetMemorySize(), 0);
}

TEST(UndoPayloadLayer, NullLayersAreRefused) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaUndoLayer payload;
    // The payload is filled first, so the refused captures below have something to clear, and the
    // refused restores are due to the null layer and not to an empty payload.
    ASSERT_TRUE(payload.Capture(doc->GetLayer(1), doc.get()));
    EXPECT_FALSE(payload.Restore(nullptr, doc.get()));
    EXPECT_FALSE(payload.RestoreRect(nullptr, doc.get()));
    // A failed capture leaves nothing of the earlier one.
    EXPECT_FALSE(payload.Capture(nullptr, doc.get()));
    EXPECT_TRUE(IsEmptyPayload(payload));
    EXPECT_FALSE(payload.CaptureRect(nullptr, doc.get(), TRect(0, 0, 5, 5), true));
    EXPECT_TRUE(IsEmptyPayload(payload));
}

// The mask store is counted: it is the whole difference a mask makes to the payload's size.
TEST(UndoPayloadLayer, MemorySizeCountsTheMaskStore) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* source = doc->GetLayer(1);
    CMangaUndoLayer plain;
    ASSERT_TRUE(plain.Capture(source, doc.get()));
    CMangaLayerMask* mask = source->AddMask(kW, kH);
    ASSERT_NE(mask, nullptr);
    // The values run from 0 to 59400 and so fit in 16 bits. They differ from pixel to pixel, which
    // keeps the tile from being stored as a single fill value.
    for (int i = 0; i < 100; ++i) mask->image.SetPixel(i, i, uint16_t(i * 600));
    CMangaUndoLayer masked;
    // The same layer is captured twice with nothing but the mask added in between, so the two
    // sizes may differ by the mask store alone.
    ASSERT_TRUE(masked.Capture(source, doc.get()));
    ASSERT_NE(masked.maskTiles, nullptr);
    EXPECT_GT(masked.maskTiles->GetMemorySize(), 0);
    EXPECT_EQ(masked.GetMemorySize() - plain.GetMemorySize(), masked.maskTiles->GetMemorySize());
}

// --- Rectangles ----------------------------------------------------------------------------------

// A 32-bit layer at offset (256, 0): document x 300 is image x 44. A rectangle that ends exactly
// on image x 128 keeps only tile column 0; one pixel further reaches column 1.
TEST(UndoPayloadLayer, RectangleCaptureTakesTheTilesUnderTheMovedRectangle) {
    struct TCase {
        TRect rect;
        bool column1;
    };
    // Moving by the offset gives image x 44 to 63, 108 to 127 and 109 to 128. The right edge is
    // exclusive, so 364 - 256 + 20 = 128 still ends in column 0, and the third rectangle takes in
    // one pixel of column 1.
    for (const TCase c :
         {TCase{TRect(300, 10, 20, 20), false}, TCase{TRect(364, 10, 20, 20), false},
          TCase{TRect(365, 10, 20, 20), true}}) {
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* l = doc->GetLayer(1);
        l->SetOffset(256, 0);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.CaptureRect(l, doc.get(), c.rect, false));
        ASSERT_NE(payload.tiles32, nullptr);
        EXPECT_EQ(payload.backup32, nullptr);

        const uint32_t in0 = l->GetImage32().GetPixel(5, 7);
        const uint32_t in1 = l->GetImage32().GetPixel(130, 100);
        PaintLayer(*l, 4);
        // A marker in tile (1, 0) that neither the old nor the new paint uses: it survives when
        // column 1 was not captured and is replaced when it was.
        l->GetImage32().SetPixel(130, 100, 0x11111111u);
        l->GetImage32().SetPixel(40, 200, 0x22222222u);  // column 0, row 1: never captured
        ASSERT_TRUE(payload.RestoreRect(l, doc.get()));
        EXPECT_EQ(l->GetImage32().GetPixel(5, 7), in0);
        EXPECT_EQ(l->GetImage32().GetPixel(130, 100), c.column1 ? in1 : 0x11111111u);
        EXPECT_EQ(l->GetImage32().GetPixel(40, 200), 0x22222222u);
    }
}

// Tiles (0, 0) and (1, 0) come back and tile (2, 1) keeps its new paint, at every raster depth
// and on pen layers, whose pixels a rectangle command can clear as well.
TEST(UndoPayloadLayer, RectangleRoundTripAtEveryDepth) {
    for (const int32_t kind :
         {kLayer1bpp, kLayer8bpp, kLayer16bpp, kLayer32bpp, kLayer64bpp, kLayerPen}) {
        auto doc = MakeDoc(kind);
        CMangaLayer* l = doc->GetLayer(1);
        const uint64_t varied = PixelAt(*l, 5, 7), uniform = PixelAt(*l, 130, 50);
        CMangaUndoLayer payload;
        // x 0 to 199 and y 0 to 99 touch tiles (0, 0) and (1, 0). Whole tiles are kept, so pixels
        // of those tiles outside the rectangle come back as well.
        ASSERT_TRUE(payload.CaptureRect(l, doc.get(), TRect(0, 0, 200, 100), false)) << kind;
        EXPECT_EQ(payload.tiles16 != nullptr, kind == kLayer16bpp) << kind;
        // The tone has to be odd here: with 1-bit pixels an even one would leave (5, 7) at 0, and
        // the check below that the paint changed it would fail.
        PaintLayer(*l, 7);
        // Repainting gives the uniform tile of a 1-bit layer the same value again, so a pixel is
        // cleared by hand to make the return of this tile visible.
        SetPixelOfKind(*l, 130, 50, 0);
        // Read after the new paint, since tile (2, 1) lies outside the rectangle and has to keep
        // what is there now, not what was there at the capture.
        const uint64_t outside = PixelAt(*l, 260, 200);
        ASSERT_NE(PixelAt(*l, 5, 7), varied) << kind;
        ASSERT_TRUE(payload.RestoreRect(l, doc.get())) << kind;
        EXPECT_EQ(PixelAt(*l, 5, 7), varied) << kind;
        EXPECT_EQ(PixelAt(*l, 130, 50), uniform) << kind;
        EXPECT_EQ(PixelAt(*l, 260, 200), outside) << kind;
    }
}

// Backups are kept only when asked for and not empty, and come back tile for tile.
TEST(UndoPayloadLayer, RectangleBackupsOnlyWhenAskedAndPresent) {
    // The field stored tells whether the payload is expected to hold backup tiles, which takes
    // both other fields. Without them the restore has to leave the backup's present pixels alone.
    struct TCase {
        bool withBackups;
        bool backupContent;
        bool stored;
    };
    for (const TCase c :
         {TCase{true, false, false}, TCase{true, true, true}, TCase{false, true, false}}) {
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* l = doc->GetLayer(1);
        if (c.backupContent) l->GetBackup32().SetPixel(3, 3, 0xFF0000FFu);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.CaptureRect(l, doc.get(), TRect(0, 0, 50, 50), c.withBackups));
        EXPECT_EQ(payload.backup32 != nullptr, c.stored);
        l->GetBackup32().SetPixel(3, 3, 0xFFFFFFFFu);
        ASSERT_TRUE(payload.RestoreRect(l, doc.get()));
        EXPECT_EQ(l->GetBackup32().GetPixel(3, 3), c.stored ? 0xFF0000FFu : 0xFFFFFFFFu);
    }
}

// The mask's rectangle is the document rectangle moved by minus the mask's offsets.
TEST(UndoPayloadLayer, RectangleCaptureOfTheMask) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaLayer* l = doc->GetLayer(1);
    CMangaLayerMask* mask = l->AddMask(kW + 128, kH);
    ASSERT_NE(mask, nullptr);
    mask->SetOffset(-128, 0);
    // Document x 0 to 9 becomes mask x 128 to 137, which is tile column 1. The pixel at 130 is
    // therefore captured, while the one at 5, in column 0, keeps its later value.
    mask->image.SetPixel(130, 5, 500);
    mask->image.SetPixel(5, 5, 600);
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.CaptureRect(l, doc.get(), TRect(0, 0, 10, 10), false));
    ASSERT_NE(payload.maskTiles, nullptr);
    mask->image.SetPixel(130, 5, 1);
    mask->image.SetPixel(5, 5, 2);
    ASSERT_TRUE(payload.RestoreRect(l, doc.get()));
    EXPECT_EQ(mask->image.GetPixel(130, 5), 500);
    EXPECT_EQ(mask->image.GetPixel(5, 5), 2);
}

// Far-off rectangles and offsets record nothing and restore nothing, without overflow.
TEST(UndoPayloadLayer, FarOffRectanglesKeepNoTiles) {
    const TRect rects[] = {TRect(INT_MAX - 10, INT_MIN + 5, 100, 100), TRect(-5000, -5000, 10, 10),
                           TRect(0, 0, 0, 0), TRect(INT_MIN, 0, INT_MAX, 50)};
    for (const TRect& r : rects) {
        auto doc = MakeDoc(kLayer32bpp);
        CMangaLayer* l = doc->GetLayer(1);
        // With these offsets the plain int arithmetic does not fit: the first rectangle moves to x
        // = (INT_MAX - 10) - (INT_MIN + 3) = 4294967282. The capture still has to succeed and
        // simply hold nothing for this layer.
        l->SetOffset(INT_MIN + 3, INT_MAX - 3);
        CMangaUndoLayer payload;
        ASSERT_TRUE(payload.CaptureRect(l, doc.get(), r, true));
        PaintLayer(*l, 2);
        const std::string painted = PixelDigest(*l, false);
        ASSERT_TRUE(payload.RestoreRect(l, doc.get()));
        EXPECT_EQ(PixelDigest(*l, false), painted);
    }
}

// A rectangle payload of another layer size is refused by its stores: pixels stay.
TEST(UndoPayloadLayer, RectangleIntoAnotherSizeLeavesThePixels) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaUndoLayer payload;
    ASSERT_TRUE(payload.CaptureRect(doc->GetLayer(1), doc.get(), TRect(0, 0, 100, 100), true));
    CMangaLayer* other = doc->GetLayer(0);
    // One pixel wider still gives 3 by 3 tiles, so comparing tile counts would not notice the
    // difference; the stores have to compare the exact size.
    ASSERT_TRUE(other->SetSize(kW + 1, kH));
    PaintLayer(*other, 3);
    const std::string painted = PixelDigest(*other, false);
    // The call still reports success although no pixels were taken over, so its result does not
    // tell a caller whether the sizes matched.
    ASSERT_TRUE(payload.RestoreRect(other, doc.get()));
    EXPECT_EQ(PixelDigest(*other, false), painted);
}

// --- Documents -----------------------------------------------------------------------------------

// The document gained two layers and changed size, selection, ruler, title and panel selection
// since the capture; everything comes back, with exactly the captured number of layers.
TEST(UndoPayloadDocument, RestoreAllBringsTheWholeDocumentBack) {
    auto doc = MakeRichDoc();
    const std::string captured = DocDigest(*doc, false);
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureAll(doc.get(), nullptr, &Live()));
    EXPECT_EQ(payload.layerCount, 5);
    EXPECT_EQ(payload.layerSelection, (std::vector<int32_t>{1, 3}));
    // Layer 2 is the 16-bit one, and its pixels have to be in the 16-bit store of a document
    // capture too.
    ASSERT_NE(payload.layers[2]->tiles16, nullptr);

    Scramble(*doc);
    ASSERT_EQ(doc->layers.GetCount(), 7);
    ASSERT_TRUE(payload.RestoreAll(doc.get(), nullptr, &Live()));
    EXPECT_EQ(doc->layers.GetCount(), 5);
    // Checked on its own because the digest does not contain the title.
    EXPECT_EQ(doc->GetTitle(), L"rich");
    EXPECT_EQ(DocDigest(*doc, false), captured);
    for (int i = 0; i < doc->layers.GetCount(); ++i) {
        // Layers and masks point back at their document, and a digest cannot show that. A pointer
        // left at a copy held by the payload would outlive it.
        EXPECT_EQ(doc->GetLayer(i)->GetEngine(), doc.get());
        if (const CMangaLayerMask* m = doc->GetLayer(i)->GetMask()) EXPECT_EQ(m->engine, doc.get());
    }
    // Restored again after the document lost layers.
    while (doc->layers.GetCount() > 1) doc->layers.RemoveAt(0);
    // A second restore from the same payload, now into a list that has to grow from one layer to
    // five.
    ASSERT_TRUE(payload.RestoreAll(doc.get(), nullptr, &Live()));
    EXPECT_EQ(DocDigest(*doc, false), captured);
}

// A whole restore brings the ruler back, and the document's scenes follow it: dimmed when the
// restored ruler is the 3D one, bright otherwise. Without a live ruler both are left alone.
TEST(UndoPayloadDocument, RestoreAllKeepsTheScenesDimmingInStepWithTheRuler) {
    // With a ruler passed, dimAfter is true exactly when the captured kind is kSnap3D, whatever
    // dimBefore was. Without one, dimAfter equals dimBefore.
    const struct {
        int32_t captured;
        bool dimBefore;
        bool withRuler;
        bool dimAfter;
    } cases[] = {
        {kSnap3D, false, true, true},   {kSnapGrid, true, true, false},
        {kSnapOff, true, true, false},  {kSnap3D, true, true, true},
        {kSnap3D, false, false, false}, {kSnapGrid, true, false, true},
    };
    for (const auto& c : cases) {
        auto doc = MakeRichDoc();
        Live().kind = c.captured;
        CMangaUndoDocument payload;
        ASSERT_TRUE(payload.CaptureAll(doc.get(), nullptr, &Live()));
        // Another ruler was chosen since, and the document followed it.
        const int32_t since = c.captured == kSnap3D ? kSnapCurve : kSnap3D;
        // Differs from the captured kind in each case, so the last check can tell a restored ruler
        // from one left alone.
        Live().kind = since;
        doc->SetDimScenes(c.dimBefore);
        ASSERT_TRUE(payload.RestoreAll(doc.get(), nullptr, c.withRuler ? &Live() : nullptr));
        EXPECT_EQ(doc->GetDimScenes(), c.dimAfter) << c.captured << ' ' << c.withRuler;
        EXPECT_EQ(Live().kind, c.withRuler ? c.captured : since);
    }
}

TEST(UndoPayloadDocument, CaptureAllOfADocumentWithoutLayers) {
    CMangaEngine empty;
    ASSERT_TRUE(empty.Reset(100, 80));
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureAll(&empty, nullptr, &Live()));
    // A document without layers reports the single index -1 as its layer selection, and the
    // payload keeps it as it is.
    EXPECT_EQ(payload.layerSelection, std::vector<int32_t>{-1});
    EXPECT_TRUE(payload.layers.empty());
    EXPECT_EQ(payload.layerCount, 0);

    auto doc = MakeRichDoc();
    // A capture of a document without layers is not an empty payload: this restore has to remove
    // all five layers and set the canvas to 100 by 80, whereas a payload that captured nothing
    // changes nothing.
    ASSERT_TRUE(payload.RestoreAll(doc.get(), nullptr, &Live()));
    EXPECT_EQ(doc->layers.GetCount(), 0);
    EXPECT_EQ(doc->GetWidth(), 100);
    EXPECT_EQ(doc->GetHeight(), 80);
    // Both digests read the same live ruler, so this line compares the documents and not the
    // ruler.
    EXPECT_EQ(DocDigest(*doc, false), DocDigest(empty, false));
}

TEST(UndoPayloadDocument, SelectionRoundTrip) {
    auto doc = MakeRichDoc();
    const std::string before = SelectionDigest(*doc);
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureSelection(doc.get()));
    EXPECT_EQ(payload.selectionWidth, kW);
    EXPECT_EQ(payload.selectionState, CMangaSelection::kStateOther);
    CMangaSelection* sel = doc->GetSelection(doc->currentSelection);
    // Fills the mask completely, so that levels left over from this state would read 255 at the
    // corner tested below.
    sel->mask.FillRect(0, 0, kW, kH, 255);
    sel->RebuildLevels();
    sel->selectionState = CMangaSelection::kStateAll;
    ASSERT_TRUE(payload.RestoreSelection(doc.get()));
    EXPECT_EQ(SelectionDigest(*doc), before);
    const CMangaSelection* restored = doc->GetSelection(doc->currentSelection);
    EXPECT_EQ(restored->engine, doc.get());
    // The levels follow the restored mask: the 2:1 level of an untouched corner is empty.
    ASSERT_NE(restored->levels.levels[0], nullptr);
    // Level pixel (140, 120) stands for mask pixels around (280, 240), outside the selected
    // rectangle and clear of the single pixel at (290, 250). Level pixel (30, 20) stands for those
    // around (60, 40), inside the rectangle.
    EXPECT_EQ(restored->levels.levels[0]->GetPixel(140, 120), 0);
    EXPECT_EQ(restored->levels.levels[0]->GetPixel(30, 20), 255);
}

// An empty selection saves no tile and comes back empty.
TEST(UndoPayloadDocument, EmptySelectionRoundTrip) {
    auto doc = MakeDoc(kLayer32bpp);
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureSelection(doc.get()));
    CMangaSelection* sel = doc->GetSelection(doc->currentSelection);
    // Something has to be selected after the capture, or a restore that did nothing would pass as
    // well.
    sel->mask.SetPixel(4, 4, 255);
    ASSERT_TRUE(payload.RestoreSelection(doc.get()));
    EXPECT_FALSE(doc->GetSelection(doc->currentSelection)->IsSelected());
}

TEST(UndoPayloadDocument, LayersRoundTripWithAndWithoutSelection) {
    for (const bool withSelection : {false, true}) {
        auto doc = MakeRichDoc();
        const std::vector<int32_t> indices{0, 2, 4};
        std::vector<std::string> before;
        for (int32_t i : indices) before.push_back(LayerDigest(*doc->GetLayer(i), false));
        const std::string selection = SelectionDigest(*doc);
        CMangaUndoDocument payload;
        ASSERT_TRUE(payload.CaptureLayers(doc.get(), indices, withSelection));
        EXPECT_EQ(payload.layerCount, 3);
        EXPECT_EQ(payload.selectionTiles != nullptr, withSelection);
        // Captures of chosen layers do not record which layers are selected in the panel; of the
        // captures tested here, CaptureAll is the one that does.
        EXPECT_TRUE(payload.layerSelection.empty());

        // Strict, because layer 1 is not in the list and must not change in any way, its counters
        // included.
        const std::string layer1 = LayerDigest(*doc->GetLayer(1), true);
        for (int32_t i : indices) PaintLayer(*doc->GetLayer(i), 8);
        doc->GetLayer(0)->RemoveMask();
        doc->GetSelection(doc->currentSelection)->Clear();
        // Taken after the selection was cleared: this is the state that has to remain when the
        // payload was captured without one.
        const std::string cleared = SelectionDigest(*doc);
        ASSERT_TRUE(payload.RestoreLayers(doc.get(), indices));
        for (size_t k = 0; k < indices.size(); ++k)
            EXPECT_EQ(LayerDigest(*doc->GetLayer(indices[k]), false), before[k]);
        EXPECT_EQ(LayerDigest(*doc->GetLayer(1), true), layer1);
        EXPECT_EQ(SelectionDigest(*doc), withSelection ? selection : cleared);
    }
}

TEST(UndoPayloadDocument, LayersRectRoundTripAndBackupGridRebuild) {
    for (const bool rebuild : {false, true}) {
        auto doc = MakeRichDoc();
        const std::vector<int32_t> indices{1, 4};
        CMangaLayer* l = doc->GetLayer(4);
        // Column 200 / 128 = 1 and row 0, which lies under the captured rectangle of 256 by 128.
        l->GetBackup64().SetPixel(200, 10, 5);
        const uint64_t pixel = l->GetImage64().GetPixel(5, 7);
        CMangaUndoDocument payload;
        ASSERT_TRUE(payload.CaptureLayersRect(doc.get(), indices, TRect(0, 0, 256, 128), true));
        // Stores are numbered by position in the index list, so layers[1] belongs to document
        // layer 4.
        ASSERT_NE(payload.layers[1]->backup64, nullptr);
        PaintLayer(*l, 3);
        // Clearing the grid leaves the restore itself as the one thing that can mark a cell dirty
        // again.
        l->GetBackupGrid().Reset();
        ASSERT_TRUE(payload.RestoreLayersRect(doc.get(), indices, rebuild));
        EXPECT_EQ(l->GetImage64().GetPixel(5, 7), pixel);
        EXPECT_EQ(l->GetBackup64().GetPixel(200, 10), 5u);
        // Only the rebuild marks the cell of the backup tile at column 1, row 0.
        EXPECT_EQ(l->GetBackupGrid().GetCell(1, 0)->dirty, rebuild);
    }
}

// Indices outside the list, or a list of another length, are refused and change nothing.
TEST(UndoPayloadDocument, BadIndicesAreRefused) {
    auto doc = MakeRichDoc();
    CMangaUndoDocument payload;
    // The document has five layers, so 5 is the first index past the end. In the first list a
    // valid index comes before it, so a capture that had already started must be dropped as well.
    for (const std::vector<int32_t>& bad :
         {std::vector<int32_t>{0, 5}, std::vector<int32_t>{-1}, std::vector<int32_t>{INT_MAX}}) {
        // Refilled for each list, so that the refusal has contents to clear.
        ASSERT_TRUE(payload.CaptureLayers(doc.get(), {0}, true));
        EXPECT_FALSE(payload.CaptureLayers(doc.get(), bad, true));
        EXPECT_TRUE(IsEmptyPayload(payload));
        EXPECT_FALSE(payload.CaptureLayersRect(doc.get(), bad, TRect(0, 0, 9, 9), true));
        EXPECT_TRUE(IsEmptyPayload(payload));
    }
    ASSERT_TRUE(payload.CaptureLayers(doc.get(), {0, 2}, true));
    CMangaUndoDocument rects;
    ASSERT_TRUE(rects.CaptureLayersRect(doc.get(), {0, 2}, TRect(0, 0, 300, 200), true));
    // Painted over first, so that even a partial restore of layer 0 or 2 would change the digest
    // taken next.
    for (int i = 0; i < doc->layers.GetCount(); ++i) PaintLayer(*doc->GetLayer(i), 1);
    const std::string before = DocDigest(*doc, true);
    // The payloads hold two layers. The first two lists have the wrong length; the last two have
    // the right length but one index outside the document, so the indices must be checked before
    // the first layer is written.
    for (const std::vector<int32_t>& bad :
         {std::vector<int32_t>{0}, std::vector<int32_t>{0, 2, 3}, std::vector<int32_t>{0, 5},
          std::vector<int32_t>{-1, 2}}) {
        EXPECT_FALSE(payload.RestoreLayers(doc.get(), bad));
        EXPECT_FALSE(rects.RestoreLayersRect(doc.get(), bad, true));
        EXPECT_EQ(DocDigest(*doc, true), before);
    }
}

TEST(UndoPayloadDocument, MemorySizeCountsMaskStoresAndTheSelection) {
    auto doc = MakeRichDoc();
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureLayers(doc.get(), {0}, false));
    const int64_t withMask = payload.GetMemorySize();
    const int64_t maskStore = payload.layers[0]->maskTiles->GetMemorySize();
    ASSERT_GT(maskStore, 0);
    // Captured again without the mask and into the same payload, so the equality also needs the
    // second capture to replace the first instead of adding to it.
    doc->GetLayer(0)->RemoveMask();
    ASSERT_TRUE(payload.CaptureLayers(doc.get(), {0}, false));
    EXPECT_EQ(withMask - payload.GetMemorySize(), maskStore);
    const int64_t layersOnly = payload.GetMemorySize();
    ASSERT_TRUE(payload.CaptureLayers(doc.get(), {0}, true));
    // The layer part is the same in both captures, so the whole increase has to come from the
    // selection's store.
    EXPECT_EQ(payload.GetMemorySize() - layersOnly, payload.selectionTiles->GetMemorySize());
}

TEST(UndoPayloadDocument, EmptyPayloadRestoresNothing) {
    auto doc = MakeRichDoc();
    const std::string before = DocDigest(*doc, true);
    const CMangaUndoDocument payload;
    EXPECT_TRUE(payload.RestoreAll(doc.get(), nullptr, &Live()));
    // An empty list matches an empty payload, which holds no layers, so this is not a length
    // mismatch and succeeds.
    EXPECT_TRUE(payload.RestoreLayers(doc.get(), {}));
    EXPECT_TRUE(payload.RestoreLayersRect(doc.get(), {}, true));
    EXPECT_TRUE(payload.RestoreSelection(doc.get()));
    EXPECT_EQ(DocDigest(*doc, true), before);
}

// --- Running out of memory -----------------------------------------------------------------------

TEST(UndoPayloadMemory, FailedCapturesClearThePayload) {
    auto doc = MakeWalkDoc();
    // Gives the 32-bit layer a backup tile, so that the captures asked to keep backups also
    // allocate a store for it.
    doc->GetLayer(0)->GetBackup32().SetPixel(130, 1, 0xFF00FF00u);
    const std::string before = DocDigest(*doc, true);
    CMangaUndoLayer layerPayload;
    CMangaUndoDocument docPayload;
    // CaptureLayers is the shell and the layer captures of CaptureAll; it is not walked again.
    struct TCapture {
        const char* name;
        bool layer;  // the layer payload, else the document payload
        std::function<bool()> run;
    };
    const TCapture captures[] = {
        {"layer", true, [&] { return layerPayload.Capture(doc->GetLayer(0), doc.get()); }},
        {"layer rect", true,
         [&] {
             return layerPayload.CaptureRect(doc->GetLayer(0), doc.get(), TRect(-128, 0, 300, 99),
                                             true);
         }},
        {"all", false, [&] { return docPayload.CaptureAll(doc.get(), nullptr, &Live()); }},
        {"layers rect", false,
         [&] {
             return docPayload.CaptureLayersRect(doc.get(), {0, 1}, TRect(0, 0, 140, 99), true);
         }},
        {"selection", false, [&] { return docPayload.CaptureSelection(doc.get()); }},
    };
    // The walk refills the payload before each run, because a refused capture empties it and the
    // next refusal would have nothing left to clear.
    for (const TCapture& capture : captures) {
        const int failures = WalkAllocationFailures(
            [&] {
                // Each refusal must also drop what an earlier capture held.
                if (capture.layer)
                    ASSERT_TRUE(layerPayload.CaptureRect(doc->GetLayer(1), doc.get(),
                                                         TRect(0, 0, 9, 9), false));
                else
                    ASSERT_TRUE(docPayload.CaptureSelection(doc.get()));
            },
            capture.run,
            [&](int64_t n) {
                if (capture.layer)
                    EXPECT_TRUE(IsEmptyPayload(layerPayload)) << capture.name << " n=" << n;
                else
                    EXPECT_TRUE(IsEmptyPayload(docPayload)) << capture.name << " n=" << n;
            },
            true);
        // A walk without refusals would pass without testing anything, for instance if the failing
        // allocator were not reached at all.
        EXPECT_GT(failures, 0) << capture.name;
    }
    // Captures, refused or not, must leave the document alone, down to its tiles and change
    // counters.
    EXPECT_EQ(DocDigest(*doc, true), before);
}

// A restore that cannot be had leaves the layer exactly as it was; one that goes through gives
// the captured layer.
TEST(UndoPayloadMemory, FailedLayerRestoresChangeNothing) {
    auto source = MakeWalkDoc();
    CMangaUndoLayer whole;
    ASSERT_TRUE(whole.Capture(source->GetLayer(0), source.get()));
    const std::string expected = LayerDigest(*source->GetLayer(0), false);
    auto doc = MakeWalkDoc();
    // The target is the 16-bit layer with a material, and the payload is a masked 32-bit layer, so
    // the restore has to replace the kind, the mask and the materials and can fail at any of those
    // steps.
    CMangaLayer* target = doc->GetLayer(1);
    std::string before;
    const int failures = WalkAllocationFailures(
        [&] {
            PaintLayer(*target, 2);
            // Refreshed together with the paint, because a run that succeeds in spite of a failed
            // allocation leaves a different layer behind.
            before = LayerDigest(*target, true);
        },
        [&] { return whole.Restore(target, doc.get()); },
        [&](int64_t n) { EXPECT_EQ(LayerDigest(*target, true), before) << "n=" << n; }, false);
    EXPECT_GT(failures, 0);
    // The walk's last run meets no failure, so the target now has to hold the captured layer.
    EXPECT_EQ(LayerDigest(*target, false), expected);
}

TEST(UndoPayloadMemory, FailedRectangleRestoresChangeNothing) {
    auto doc = MakeWalkDoc();
    CMangaLayer* l = doc->GetLayer(0);
    l->GetBackup32().SetPixel(130, 1, 0xFF00FF00u);
    // Two layers are restored by one call, so a failure while the second is prepared must leave
    // the first one untouched too. That is why the whole document is digested.
    const std::vector<int32_t> indices{0, 1};
    CMangaUndoDocument payload;
    ASSERT_TRUE(payload.CaptureLayersRect(doc.get(), indices, TRect(-128, 0, 400, 200), true));
    ASSERT_NE(payload.layers[0]->backup32, nullptr);
    ASSERT_NE(payload.layers[0]->maskTiles, nullptr);
    std::string painted;
    const int failures = WalkAllocationFailures(
        [&] {
            for (int32_t i : indices) PaintLayer(*doc->GetLayer(i), 6);
            // The backup and the mask are changed by hand because PaintLayer writes the image
            // alone.
            l->GetBackup32().SetPixel(130, 1, 1);
            l->GetMask()->image.SetPixel(3, 4, 2);
            painted = DocDigest(*doc, true);
        },
        [&] { return payload.RestoreLayersRect(doc.get(), indices, true); },
        [&](int64_t n) { EXPECT_EQ(DocDigest(*doc, true), painted) << "n=" << n; }, false);
    EXPECT_GT(failures, 0);
    EXPECT_EQ(l->GetBackup32().GetPixel(130, 1), 0xFF00FF00u);
    EXPECT_EQ(l->GetMask()->image.GetPixel(3, 4), 40000);
}

// The document restores are walked into a document that gained a layer and into one that lost
// one (the list grows back), each with another canvas size.
TEST(UndoPayloadMemory, FailedDocumentRestoresChangeNothing) {
    auto source = MakeWalkDoc();
    const std::string captured = DocDigest(*source, false);
    CMangaUndoDocument all;
    ASSERT_TRUE(all.CaptureAll(source.get(), nullptr, &Live()));
    CMangaUndoDocument some;
    // Captured in the order 1, 0 so that position in the payload and index in the document differ;
    // the restore has to be given the same order.
    ASSERT_TRUE(some.CaptureLayers(source.get(), {1, 0}, true));
    const std::string someLayer1 = LayerDigest(*source->GetLayer(1), false);
    const std::string selection = SelectionDigest(*source);

    for (const bool gained : {true, false}) {
        std::unique_ptr<CMangaEngine> doc;
        std::string before;
        const auto prepare = [&] {
            // A fresh document for each preparation, since a successful restore has changed the
            // layer count and the canvas. Building it also resets the live ruler, so the ruler is
            // changed again further down.
            doc = MakeWalkDoc();
            for (int i = 0; i < doc->layers.GetCount(); ++i) PaintLayer(*doc->GetLayer(i), 5);
            doc->GetLayer(0)->RemoveMask();
            if (gained)
                AddLayerOfKind(*doc, kLayer8bpp);
            else
                doc->layers.RemoveAt(1);
            doc->GetSelection(doc->currentSelection)->Clear();
            Live().kind = kSnapGrid;
            ASSERT_TRUE(doc->SetCanvasSize(100, 90));
            // Taken last, so that it covers the changed ruler and canvas; a refused restore has to
            // leave those alone as well.
            before = DocDigest(*doc, true);
        };
        const auto unchanged = [&](int64_t n) {
            EXPECT_EQ(DocDigest(*doc, true), before) << "gained " << gained << " n=" << n;
        };
        const auto restoreAll = [&] { return all.RestoreAll(doc.get(), nullptr, &Live()); };
        EXPECT_GT(WalkAllocationFailures(prepare, restoreAll, unchanged, false), 0);
        EXPECT_EQ(DocDigest(*doc, false), captured);
        // The shortened document has no layer 1, so a restore of layers 1 and 0 would be refused
        // for its index and not for memory.
        if (!gained) continue;
        const auto restoreLayers = [&] { return some.RestoreLayers(doc.get(), {1, 0}); };
        EXPECT_GT(WalkAllocationFailures(prepare, restoreLayers, unchanged, false), 0);
        EXPECT_EQ(LayerDigest(*doc->GetLayer(1), false), someLayer1);
        // The digests contain image sizes, so the layer and the selection have to come back at
        // their captured sizes although prepare had made the canvas 100 by 90.
        EXPECT_EQ(SelectionDigest(*doc), selection);
    }
}

}  // namespace undo_payload_test
}  // namespace neet
