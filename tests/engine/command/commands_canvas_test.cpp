// The canvas commands (resolution, canvas size, trimming, canvas turns, dissolving the layer tree,
// guides, rasterizing) and the layer mirror and rotate commands: each records exactly its one
// labelled step (or none when it refuses), undo brings the document back exactly and redo
// repeats the command; then the particular rules of each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric/math_util.h"
#include "base/system/alloc_fault.h"
#include "engine/command/controller.h"
#include "engine/command/rasterize_options.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/drawing_aids.h"
#include "engine/history/undo.h"
#include "engine/history/undo_payload.h"
#include "engine/layer/geometry/layer_rotate.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/selection/selection.h"
#include "image/plain/tile_pool.h"
#include "image/tiles/tile_image.h"
#include "tests/engine/command/command_fixture.h"
#include "tests/engine/document/tree_fixture.h"
#include "tests/engine/history/document_digest.h"

namespace neet {
namespace commands_canvas_test {

using namespace command_test;
using tree_fixture::TTreeRow;
using TSteps = std::vector<std::pair<int, std::string>>;
using TDocPtr = std::unique_ptr<TCommandDoc>;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

constexpr int kLayerFlags = 0x121;
constexpr int kFolderMirrorFlags = 0xA20;
constexpr int kFolderUpsideDownFlags = 0xB21;
constexpr int kRotateFlags = 0x920;
constexpr int kRelationFlags = 2320;

// A document of w x h from tree rows (bottom first: kind, row of the folder holding it, flag
// letters of the tree fixture); layer ids are row + 1. Row 0 must be a raster layer. Each raster
// layer k gets a block and a pixel of its own, so that every change shows in the digest: at the
// full size the block is (20 + 30k, 30, 40, 25) and the pixel (300, 200 + k) (32 bits: red and
// blue); smaller documents get them scaled.
TDocPtr MakeDoc(const std::vector<TTreeRow>& rows, int w = kW, int h = kH) {
    auto d = std::make_unique<TCommandDoc>(rows[0].kind);
    if (w != kW || h != kH) {
        EXPECT_TRUE(d->doc.Initialize(w, h, rows[0].kind));
        EXPECT_TRUE(d->doc.tileCache->Resize(w, h));
    }
    for (size_t i = 1; i < rows.size(); ++i) d->Append(rows[i].kind);
    for (size_t i = 0; i < rows.size(); ++i) {
        CMangaLayer* l = d->Layer(int(i));
        l->SetId(int32_t(i) + 1);
        l->SetName(L"L" + std::to_wstring(i));
        tree_fixture::ApplyRow(d->doc, int(i), rows[i]);
        const int k = int(i);
        const TRect b((20 + 30 * k) * w / kW, 30 * h / kH, 40 * w / kW, 25 * h / kH);
        const int px = 300 * w / kW, py = (200 + k) * h / kH;
        switch (l->GetKind()) {
            case kLayer32bpp:
                l->GetImage32().FillRect(b.x, b.y, b.w, b.h, kRed);
                l->GetImage32().SetPixel(px, py, kBlue);
                break;
            case kLayer8bpp:
                l->GetImage8().FillRect(b.x, b.y, b.w, b.h, 200);
                break;
            case kLayer1bpp:
                l->GetImage1().FillRect(b.x, b.y, b.w, b.h, 1);
                break;
            case kLayer16bpp:
                l->GetImage16().FillRect(b.x, b.y, b.w, b.h, 50000);
                break;
            case kLayer64bpp:
                l->GetImage64().FillRect(b.x, b.y, b.w, b.h, 0xFFFF123456789ABCull);
                break;
            default:
                break;
        }
        l->OnUpdate();
    }
    tree_fixture::FinishTree(d->doc, rows);
    d->doc.UpdateActive();
    d->DrawCache();
    d->doc.ClearModified();
    return d;
}

TDocPtr MakeOne(int32_t kind, int w = kW, int h = kH) {
    return MakeDoc({{kind, -1, "a"}}, w, h);
}

// The sizes of the documents the memory walks use, which pass every allocation one by one.
constexpr int kSmallW = 64;
constexpr int kSmallH = 48;

// One 32-bit layer holding only the red block at (20, 30, 40, 25).
TDocPtr MakeBlock() {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->Layer()->GetImage32().SetPixel(300, 200, 0);
    d->Layer()->OnUpdate();
    return d;
}

// 0 top level, 1 and 2 in the folder at 3 (current), 4 top level.
TDocPtr MakeFolderDoc(int w = kW, int h = kH) {
    return MakeDoc({{kLayer32bpp, -1, ""},
                    {kLayer32bpp, 3, ""},
                    {kLayer8bpp, 3, ""},
                    {kLayerFolder, -1, "a"},
                    {kLayer32bpp, -1, ""}},
                   w, h);
}

void SelectRect(TCommandDoc& d, const TRect& r) {
    CMangaSelection* s = d.Selection();
    s->mask.FillRect(r.x, r.y, r.w, r.h, 255);
    s->selectionState = CMangaSelection::kStateRect;
    d.view.OnSelectionChanged(s);
}

// A staircase: row 60 + k selects columns 40 .. 40 + k, for k = 0 .. 9; its bounds are
// (40, 60, 10, 10).
void SelectStairs(TCommandDoc& d) {
    CMangaSelection* s = d.Selection();
    for (int k = 0; k < 10; ++k) s->mask.FillRect(40, 60 + k, k + 1, 1, 255);
    s->selectionState = CMangaSelection::kStateOther;
    d.view.OnSelectionChanged(s);
}

// The allocation points a memory walk arms: each of the first eight, then every 17th. A step of
// a whole layer or document passes hundreds of points, all of one kind, so those are sampled.
int64_t NextPoint(int64_t n) {
    return n < 8 ? n + 1 : n + 17;
}

TDocumentDigest Digest(TCommandDoc& d) {
    return DigestDocument(d.doc);
}

// Undo gives the state before, redo the state after, and undo again the state before.
void ExpectUndoRedo(TCommandDoc& d, const TDocumentDigest& before, const TDocumentDigest& after) {
    ASSERT_TRUE(d.undo.CanUndo());
    d.undo.Undo(&d.doc, &d.view, nullptr);
    TDocumentDigest now = Digest(d);
    EXPECT_TRUE(SameDocumentState(before, now)) << DescribeDigestDifference(before, now);
    d.undo.Redo(&d.doc, &d.view, nullptr);
    now = Digest(d);
    EXPECT_TRUE(SameDocumentState(after, now)) << DescribeDigestDifference(after, now);
    d.undo.Undo(&d.doc, &d.view, nullptr);
    now = Digest(d);
    EXPECT_TRUE(SameDocumentState(before, now)) << DescribeDigestDifference(before, now);
}

// --- The command table -------------------------------------------------------------------------

struct TCommandCase {
    const char* name;
    std::function<TDocPtr()> make;
    std::function<int(TCommandDoc&)> run;
    int result;
    int code;
    const char* label;
};

std::vector<TCommandCase> CommandCases() {
    auto guide = [](int direction, double position) {
        CMangaGuide g;
        g.direction = direction;
        g.position = position;
        return g;
    };
    auto withGuide = [guide] {
        TDocPtr d = MakeOne(kLayer32bpp);
        d->doc.guides.push_back(guide(0, 33.5));
        return d;
    };
    auto rectSelected = [](int32_t kind) {
        return [kind] {
            TDocPtr d = MakeOne(kind);
            SelectRect(*d, TRect(10, 20, 80, 30));
            return d;
        };
    };
    auto stairs = [] {
        TDocPtr d = MakeOne(kLayer32bpp);
        SelectStairs(*d);
        return d;
    };
    auto one = [] { return MakeOne(kLayer32bpp); };
    auto folder = [] { return MakeFolderDoc(); };
    auto rotate = [](int kind) {
        return [kind](TCommandDoc& d) { return int(d.controller.RotateCanvas(kind, nullptr)); };
    };
    auto mirrorH = [](TCommandDoc& d) { return d.controller.MirrorHorizontal(); };
    auto mirrorV = [](TCommandDoc& d) { return d.controller.MirrorVertical(); };
    return {
        {"resolution", one,
         [](TCommandDoc& d) {
             return int(d.controller.ChangeResolution(256, 200, 300, nullptr, nullptr, nullptr));
         },
         1, UNDO_ALL, "Resolution"},
        {"resize", one,
         [](TCommandDoc& d) {
             return int(
                 d.controller.ResizeCanvas(TRect(-10, -10, kW + 20, kH + 20), false, nullptr));
         },
         1, UNDO_ALL, "Resize"},
        {"trim rectangle", rectSelected(kLayer32bpp),
         [](TCommandDoc& d) { return int(d.controller.Trim(true, nullptr)); }, 1, UNDO_ALL,
         "Trimming"},
        {"trim free", stairs, [](TCommandDoc& d) { return int(d.controller.Trim(false, nullptr)); },
         1, UNDO_ALL, "Trimming"},
        {"rotate right", one, rotate(0), 1, UNDO_ROT, "Rotate (Right)"},
        {"rotate left", one, rotate(1), 1, UNDO_ROT, "Rotate (Left)"},
        {"rotate 180", one, rotate(2), 1, UNDO_ROT, "Rotate (180deg)"},
        {"rotate mirror", one, rotate(3), 1, UNDO_ROT, "Rotate (Mirror)"},
        {"rotate upside down", one, rotate(4), 1, UNDO_ROT, "Rotate (Upside Down)"},
        {"remove relation", folder,
         [](TCommandDoc& d) { return d.controller.RemoveLayerRelation(); }, kRelationFlags,
         UNDO_ALL, "Remove Layer Relation"},
        {"guide add", one,
         [guide](TCommandDoc& d) { return int(d.controller.AddGuide(guide(1, 12.25))); }, 1,
         UNDO_GUIDE, "Guide Add"},
        {"guide clear", withGuide, [](TCommandDoc& d) { return int(d.controller.ClearGuides()); },
         1, UNDO_GUIDE, "Guide Clear"},
        {"mirror whole layer", one, mirrorH, kLayerFlags, UNDO_LAYER, "Layer Mirror"},
        {"upside down whole layer", one, mirrorV, kLayerFlags, UNDO_LAYER, "Layer Upside Down"},
        {"mirror rectangle 32", rectSelected(kLayer32bpp), mirrorH, kLayerFlags, UNDO_RECT_32,
         "Layer Mirror"},
        {"mirror rectangle 64", rectSelected(kLayer64bpp), mirrorH, kLayerFlags, UNDO_RECT_64,
         "Layer Mirror"},
        {"mirror rectangle 8", rectSelected(kLayer8bpp), mirrorV, kLayerFlags, UNDO_RECT_8,
         "Layer Upside Down"},
        {"mirror rectangle 1", rectSelected(kLayer1bpp), mirrorH, kLayerFlags, UNDO_RECT_1,
         "Layer Mirror"},
        // 16-bit pixels have no rectangle store: the whole layer is kept.
        {"mirror rectangle 16", rectSelected(kLayer16bpp), mirrorH, kLayerFlags, UNDO_LAYER,
         "Layer Mirror"},
        {"mirror free selection", stairs, mirrorH, kLayerFlags, UNDO_LAYER_SELECT, "Layer Mirror"},
        {"mirror folder", folder, mirrorH, kFolderMirrorFlags, UNDO_LAYER_INDEX, "Folder Mirror"},
        {"upside down folder", folder, mirrorV, kFolderUpsideDownFlags, UNDO_LAYER_INDEX,
         "Folder Upside Down"},
        {"rotate layer", one,
         [](TCommandDoc& d) { return d.controller.RotateLayer(30.0, true, nullptr); }, kRotateFlags,
         UNDO_LAYER, "Rotate Layer"},
    };
}

TEST(CanvasCommands, EachRecordsItsOneStepAndUndoRedoIsExact) {
    for (const TCommandCase& c : CommandCases()) {
        SCOPED_TRACE(c.name);
        TDocPtr d = c.make();
        const TDocumentDigest before = Digest(*d);
        EXPECT_EQ(c.run(*d), c.result);
        EXPECT_EQ(d->Steps(), (TSteps{{c.code, c.label}}));
        EXPECT_TRUE(d->doc.IsModified());
        const TDocumentDigest after = Digest(*d);
        EXPECT_NE(before, after);
        ExpectUndoRedo(*d, before, after);
    }
}

// --- Resolution ---------------------------------------------------------------------------------

TEST(ChangeResolution, ResolutionBelowOneStoresTheDefault) {
    const struct {
        int dpi;
        int stored;
    } cases[] = {{0, 600}, {-5, 600}, {1, 1}, {350, 350}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        TDocPtr d = MakeBlock();
        d->doc.SetDpi(72);
        int64_t pushTime = -1, resampleTime = -1;
        ASSERT_TRUE(d->controller.ChangeResolution(kW / 2, kH / 2, c.dpi, &pushTime, &resampleTime,
                                                   nullptr));
        EXPECT_EQ(d->doc.GetDpi(), c.stored);
        EXPECT_EQ(d->doc.GetWidth(), kW / 2);
        EXPECT_EQ(d->doc.GetHeight(), kH / 2);
        EXPECT_GE(pushTime, 0);
        EXPECT_GE(resampleTime, 0);
        // The red block at (20, 30, 40, 25) is halved with the canvas.
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(10, 15, 20, 13));
        EXPECT_EQ(d->sink.centrings, 1);
    }
}

TEST(ChangeResolution, RefusedSizesRecordNothing) {
    for (const auto& size : {std::pair<int, int>{0, kH},
                             {kW, -1},
                             {kDocumentMaxSide + 1, kH},
                             {kW, std::numeric_limits<int>::max()}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        TDocPtr d = MakeOne(kLayer32bpp);
        const TDocumentDigest before = Digest(*d);
        EXPECT_FALSE(d->controller.ChangeResolution(size.first, size.second, 300, nullptr, nullptr,
                                                    nullptr));
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(Digest(*d), before);
        EXPECT_FALSE(d->doc.IsModified());
    }
}

// A resampling that cannot be had leaves the document, resolution included, as it was, and no
// step behind: an undo of it would change nothing.
TEST(ChangeResolution, ResamplingWithoutMemoryKeepsTheResolution) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->doc.SetDpi(72);
    const TDocumentDigest before = Digest(*d);
    d->doc.failCanvasAfter = 0;
    EXPECT_FALSE(d->controller.ChangeResolution(kW / 2, kH / 2, 300, nullptr, nullptr, nullptr));
    d->doc.failCanvasAfter = -1;
    EXPECT_EQ(d->doc.GetDpi(), 72);
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_FALSE(d->undo.CanUndo());
    const TDocumentDigest now = Digest(*d);
    EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
}

// --- Resampling that reuses the old layers' tiles
// -------------------------------------------------

// Four 32-bit layers painted over every tile, each its own pattern with no uniform tile, and an
// 8-bit layer between them, on a w x h canvas.
TDocPtr MakePainted(int w, int h) {
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, ""},
                         {kLayer8bpp, -1, ""},
                         {kLayer32bpp, -1, ""},
                         {kLayer32bpp, -1, "a"}},
                        w, h);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int i = 0; i < 5; ++i) {
        CMangaLayer* l = d->Layer(i);
        if (l->GetKind() != kLayer32bpp) continue;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = 0xFF000000u | uint32_t((x * 7 + i * 50) & 255) << 16 |
                                 uint32_t((y * 3 + x) & 255) << 8 | uint32_t(((x ^ y) + i) & 255);
            EXPECT_TRUE(l->GetImage32().PutSpan(row.data(), 0, y, w));
        }
        l->OnUpdate();
    }
    d->DrawCache();
    d->doc.ClearModified();
    return d;
}

// Blocks of tiles of 32-bit layers the pool has handed out so far.
int64_t TilesHandedOut() {
    return CTilePool::ForBlockBytes(size_t(128) * 128 * 4)->Counts().handedOut;
}

// With a capture of the document, each 32-bit layer after the first takes the tiles the layers
// before it let go instead of the pool's, and the document comes out as a resize into new
// memory makes it. 512 x 384 has 12 tiles a layer: down to 256 x 192 (4 a layer) the three
// later layers need none of the pool's; up to 1024 x 768 (48 a layer) each of them takes 12 lent
// ones; across, every one of its 4 x 6 takes 12.
TEST(ResizeImage, WithACaptureLaterLayersTakeTheTilesEarlierOnesLetGo) {
    const struct {
        int w, h;
        int64_t saved;
    } cases[] = {{256, 192, 3 * 4}, {1024, 768, 3 * 12}, {300, 700, 3 * 12}, {512, 384, 3 * 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        TDocPtr plain = MakePainted(kW, kH);
        TDocPtr reusing = MakePainted(kW, kH);
        CMangaUndoDocument capture;
        ASSERT_TRUE(capture.CaptureAll(&reusing->doc, nullptr, nullptr));
        int64_t before = TilesHandedOut();
        ASSERT_TRUE(plain->doc.ResizeImage(c.w, c.h, nullptr, nullptr));
        const int64_t fresh = TilesHandedOut() - before;
        before = TilesHandedOut();
        bool unrestored = true;
        ASSERT_TRUE(
            reusing->doc.ResizeImage(c.w, c.h, nullptr, nullptr, false, &capture, &unrestored));
        const int64_t reused = TilesHandedOut() - before;
        EXPECT_FALSE(unrestored);
        EXPECT_EQ(fresh - reused, c.saved);
        const TDocumentDigest expected = Digest(*plain), got = Digest(*reusing);
        EXPECT_EQ(got, expected) << DescribeDigestDifference(expected, got);
    }
}

// Blocks the pool of 32-bit layer tiles has mapped that no tile holds.
int64_t TilesIdle() {
    const CTilePool* pool = CTilePool::ForBlockBytes(size_t(128) * 128 * 4);
    const TTilePoolCounts c = pool->Counts();
    return c.slabs * int64_t(CTilePool::kSlabBytes / pool->BlockBytes()) - c.blocksInUse;
}

// A side x side document of three 32-bit layers painted over every tile, levels built.
std::unique_ptr<CMangaEngine> MakeSquarePainted(int side) {
    auto doc = std::make_unique<CMangaEngine>();
    EXPECT_TRUE(doc->Initialize(side, side, kLayer32bpp));
    for (int i = 1; i < 3; ++i) {
        int index = 0;
        EXPECT_TRUE(doc->AddLayer(&index, true, false));
    }
    std::vector<uint32_t> row(static_cast<size_t>(side));
    for (int i = 0; i < 3; ++i) {
        CMangaLayer* l = doc->GetLayer(i);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                row[size_t(x)] = 0xFF000000u | uint32_t((x * 5 + i * 70) & 255) << 16 |
                                 uint32_t((y * 3 + x) & 255) << 8 | uint32_t(((x ^ y) + i) & 255);
            EXPECT_TRUE(l->GetImage32().PutSpan(row.data(), 0, y, side));
        }
        l->OnUpdate();
    }
    return doc;
}

// Enlarged with a capture, the last layer's old tiles (64, two slabs' worth) are no longer lent
// once every layer is resampled: the levels rebuilt after it take them before pages never
// touched. With every idle block of the pool held beforehand, no more blocks sit idle afterwards
// than the rest of the last slab mapped.
TEST(ResizeImage, EnlargedWithACaptureTheLevelsTakeTheTilesLeftLent) {
    CTilePool* pool = CTilePool::ForBlockBytes(size_t(128) * 128 * 4);
    const int64_t perSlab = int64_t(CTilePool::kSlabBytes / pool->BlockBytes());
    std::unique_ptr<CMangaEngine> doc = MakeSquarePainted(1024);
    // A folder active: the copy of the active layer made after the resize takes no 32-bit tiles.
    int folder = 0;
    ASSERT_NE(doc->AddFolder(&folder, true, false), nullptr);
    doc->SetActiveLayer(folder);
    CMangaUndoDocument capture;
    ASSERT_TRUE(capture.CaptureAll(doc.get(), nullptr, nullptr));
    pool->Trim();
    std::vector<void*> held;
    while (TilesIdle() > 0) {
        held.push_back(pool->Allocate());
        ASSERT_NE(held.back(), nullptr);
    }
    ASSERT_TRUE(doc->ResizeImage(2048, 2048, nullptr, nullptr, false, &capture, nullptr));
    EXPECT_LT(TilesIdle(), perSlab);
    EXPECT_EQ(doc->GetLayer(2)->GetImage32().CountAllocatedTiles(), 256);
    for (void* block : held) pool->Release(block);
}

// A capture whose layers are not the document's (another layer id, another layer count) lends
// nothing: the resize asks the pool for every tile and still gives the same document.
TEST(ResizeImage, ACaptureThatIsNotOfTheDocumentLendsNothing) {
    TDocPtr plain = MakePainted(kW, kH);
    TDocPtr other = MakePainted(kW, kH);
    TDocPtr reusing = MakePainted(kW, kH);
    other->Layer(1)->SetId(77);
    CMangaUndoDocument capture;
    ASSERT_TRUE(capture.CaptureAll(&other->doc, nullptr, nullptr));
    int64_t before = TilesHandedOut();
    ASSERT_TRUE(plain->doc.ResizeImage(256, 192, nullptr, nullptr));
    const int64_t fresh = TilesHandedOut() - before;
    before = TilesHandedOut();
    ASSERT_TRUE(reusing->doc.ResizeImage(256, 192, nullptr, nullptr, false, &capture, nullptr));
    EXPECT_EQ(TilesHandedOut() - before, fresh);
    TDocPtr fewer = MakeOne(kLayer32bpp, kW, kH);
    CMangaUndoDocument shortCapture;
    ASSERT_TRUE(shortCapture.CaptureAll(&fewer->doc, nullptr, nullptr));
    TDocPtr again = MakePainted(kW, kH);
    before = TilesHandedOut();
    ASSERT_TRUE(again->doc.ResizeImage(256, 192, nullptr, nullptr, false, &shortCapture, nullptr));
    EXPECT_EQ(TilesHandedOut() - before, fresh);
    const TDocumentDigest once = Digest(*again);
    EXPECT_EQ(once, Digest(*plain)) << DescribeDigestDifference(Digest(*plain), once);
    const TDocumentDigest expected = Digest(*plain), got = Digest(*reusing);
    EXPECT_EQ(got, expected) << DescribeDigestDifference(expected, got);
}

// A resize refused at each layer in turn, and allocations failing one by one through it: layers
// whose tiles were already lent are written back from the capture, so every failure leaves the
// document as it was, down and up.
TEST(ResizeImage, AFailureAfterTilesWereLentLeavesTheDocumentAsItWas) {
    for (const auto& size : {std::pair<int, int>{128, 96}, {384, 288}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        for (int step = 0; step <= 5; ++step) {
            SCOPED_TRACE(step);
            TDocPtr d = MakePainted(256, 192);
            CMangaUndoDocument capture;
            ASSERT_TRUE(capture.CaptureAll(&d->doc, nullptr, nullptr));
            const TDocumentDigest before = Digest(*d);
            d->doc.failCanvasAfter = step;
            bool unrestored = true;
            EXPECT_FALSE(d->doc.ResizeImage(size.first, size.second, nullptr, nullptr, false,
                                            &capture, &unrestored));
            d->doc.failCanvasAfter = -1;
            EXPECT_FALSE(unrestored);
            const TDocumentDigest now = Digest(*d);
            EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
        }
        int refused = 0;
        for (int64_t n = 1; n < 5000; n = NextPoint(n)) {
            SCOPED_TRACE(n);
            TDocPtr d = MakePainted(256, 192);
            CMangaUndoDocument capture;
            ASSERT_TRUE(capture.CaptureAll(&d->doc, nullptr, nullptr));
            const TDocumentDigest before = Digest(*d);
            bool unrestored = true;
            ArmAllocationFailure(n);
            const bool resized = d->doc.ResizeImage(size.first, size.second, nullptr, nullptr,
                                                    false, &capture, &unrestored);
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            if (!fired || resized) break;
            ++refused;
            EXPECT_FALSE(unrestored);
            const TDocumentDigest now = Digest(*d);
            EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
        }
        EXPECT_GE(refused, 8);
    }
}

// Through the command: memory running out anywhere in the step or the resize leaves no step and
// the document as it was; the resize that goes through undoes byte for byte.
TEST(ChangeResolution, MemoryThatRunsOutMidwayLeavesNoStepAndTheDocumentAsItWas) {
    int refused = 0;
    for (int64_t n = 1; n < 100000; n = NextPoint(n)) {
        SCOPED_TRACE(n);
        TDocPtr d = MakePainted(256, 192);
        d->doc.SetDpi(72);
        const TDocumentDigest before = Digest(*d);
        ArmAllocationFailure(n);
        const bool resized =
            d->controller.ChangeResolution(128, 96, 300, nullptr, nullptr, nullptr);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired || resized) {
            ASSERT_TRUE(resized);
            EXPECT_EQ(d->doc.GetWidth(), 128);
            ExpectUndoRedo(*d, before, Digest(*d));
            break;
        }
        ++refused;
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(d->doc.GetDpi(), 72);
        const TDocumentDigest now = Digest(*d);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
    EXPECT_GE(refused, 8);
}

// --- Canvas size ---------------------------------------------------------------------------------

// Growing by 10 on each side moves every layer and guide by (10, 10).
TEST(ResizeCanvas, GrowingOnEachSideMovesLayersAndGuides) {
    TDocPtr d = MakeBlock();
    CMangaGuide g;
    g.direction = 0;
    g.position = 100.0;
    d->doc.guides.push_back(g);
    g.direction = 1;
    g.position = 7.5;
    d->doc.guides.push_back(g);
    ASSERT_TRUE(d->controller.ResizeCanvas(TRect(-10, -10, kW + 20, kH + 20), false, nullptr));
    EXPECT_EQ(d->doc.GetWidth(), kW + 20);
    EXPECT_EQ(d->doc.GetHeight(), kH + 20);
    EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(30, 40, 40, 25));
    ASSERT_EQ(d->doc.guides.size(), 2u);
    EXPECT_EQ(d->doc.guides[0].position, 110.0);
    EXPECT_EQ(d->doc.guides[1].position, 17.5);
    EXPECT_EQ(d->sink.centrings, 1);
}

// Without crop-layers the pixels outside the new canvas stay with the layer; with it they go.
TEST(ResizeCanvas, CropLayersDecidesWhetherPixelsOutsideStay) {
    for (const bool crop : {false, true}) {
        SCOPED_TRACE(crop);
        TDocPtr d = MakeBlock();
        ASSERT_TRUE(d->controller.ResizeCanvas(TRect(30, 0, 100, 100), crop, nullptr));
        // The block at x 20 .. 59 now starts 10 pixels left of the canvas.
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(),
                  crop ? TRect(0, 30, 30, 25) : TRect(-10, 30, 40, 25));
    }
}

TEST(ResizeCanvas, RefusedRectanglesRecordNothing) {
    const TRect bad[] = {TRect(0, 0, 0, kH),
                         TRect(0, 0, kW, -4),
                         TRect(0, 0, kDocumentMaxSide + 1, 8),
                         TRect(kDocumentMaxSide + 1, 0, kW, kH),
                         TRect(0, -kDocumentMaxSide - 1, kW, kH),
                         TRect(std::numeric_limits<int>::min(), 0, kW, kH)};
    for (const TRect& r : bad) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
        TDocPtr d = MakeOne(kLayer32bpp);
        const TDocumentDigest before = Digest(*d);
        EXPECT_FALSE(d->controller.ResizeCanvas(r, true, nullptr));
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(Digest(*d), before);
    }
}

// The largest side and the farthest origin are taken as they are.
TEST(ResizeCanvas, TheLimitsThemselvesAreAccepted) {
    TDocPtr d = MakeOne(kLayer32bpp);
    ASSERT_TRUE(d->controller.ResizeCanvas(TRect(-kDocumentMaxSide, 0, kDocumentMaxSide, 8), false,
                                           nullptr));
    EXPECT_EQ(d->doc.GetWidth(), kDocumentMaxSide);
    EXPECT_EQ(d->doc.GetHeight(), 8);
    EXPECT_EQ(d->undo.GetCount(), 1);
}

// Allocations of the step and the change failing in turn: a failure returns false with the
// document as it was.
TEST(ResizeCanvas, MemoryThatRunsOutLeavesTheDocumentAsItWas) {
    int refused = 0;
    for (int64_t n = 1; n < 5000; n = NextPoint(n)) {
        SCOPED_TRACE(n);
        TDocPtr d = MakeOne(kLayer32bpp, kSmallW, kSmallH);
        const TDocumentDigest before = Digest(*d);
        ArmAllocationFailure(n);
        const bool resized =
            d->controller.ResizeCanvas(TRect(-10, -10, kSmallW + 20, kSmallH + 20), false, nullptr);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired || resized) break;
        ++refused;
        EXPECT_EQ(d->undo.GetCount(), 0);
        const TDocumentDigest now = Digest(*d);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
    EXPECT_GE(refused, 2);
}

// --- Trimming ------------------------------------------------------------------------------------

// A selection command taken back and done again leaves the selection's state as the command left
// it, so the mirror and the trim that follow take the path they take without the round trip.
TEST(Trim, ARedoneSelectionIsTrimmedAndMirroredAsTheOriginal) {
    struct TCase {
        const char* name;
        std::function<void(TCommandDoc&)> select;
        int32_t state;
        int mirrorCode;
        bool trimKeepsSelection;
    };
    const TCase cases[] = {
        {"rectangle", [](TCommandDoc& d) { d.controller.SelectRect(10, 20, 60, 30, 60, 30, 0); },
         CMangaSelection::kStateRect, UNDO_RECT_32, false},
        {"all", [](TCommandDoc& d) { d.controller.SelectAll(); }, CMangaSelection::kStateAll,
         UNDO_RECT_32, true},
        {"free shape",
         [](TCommandDoc& d) {
             d.controller.SelectPolygon({TPoint2(10, 20), TPoint2(70, 20), TPoint2(10, 50)}, 0,
                                        false);
         },
         CMangaSelection::kStateOther, UNDO_LAYER_SELECT, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDocPtr plain = MakeBlock();
        TDocPtr redone = MakeBlock();
        c.select(*plain);
        c.select(*redone);
        ASSERT_EQ(plain->Selection()->selectionState, c.state);
        redone->undo.Undo(&redone->doc, &redone->view, nullptr);
        redone->undo.Redo(&redone->doc, &redone->view, nullptr);
        EXPECT_EQ(redone->Selection()->selectionState, c.state);
        EXPECT_EQ(Digest(*redone), Digest(*plain))
            << DescribeDigestDifference(Digest(*plain), Digest(*redone));

        for (TCommandDoc* d : {plain.get(), redone.get()}) {
            EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
            EXPECT_EQ(d->Steps().back().first, c.mirrorCode);
            ASSERT_TRUE(d->controller.Trim(true, nullptr));
            EXPECT_EQ(d->Selection()->IsSelected(), c.trimKeepsSelection);
        }
        EXPECT_EQ(Digest(*redone), Digest(*plain))
            << DescribeDigestDifference(Digest(*plain), Digest(*redone));
    }
}

TEST(Trim, ARectangleSelectionIsDroppedAFreeOneIsCutAndKept) {
    {
        TDocPtr d = MakeOne(kLayer32bpp);
        SelectRect(*d, TRect(10, 20, 60, 30));
        ASSERT_TRUE(d->controller.Trim(true, nullptr));
        EXPECT_EQ(d->doc.GetWidth(), 60);
        EXPECT_EQ(d->doc.GetHeight(), 30);
        EXPECT_FALSE(d->Selection()->IsSelected());
        // Cropped: the block at (20, 30) keeps what lies inside the new canvas only.
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(10, 10, 40, 20));
    }
    {
        TDocPtr d = MakeBlock();
        SelectStairs(*d);
        ASSERT_TRUE(d->controller.Trim(false, nullptr));
        EXPECT_EQ(d->doc.GetWidth(), 10);
        EXPECT_EQ(d->doc.GetHeight(), 10);
        const CMangaSelection* s = d->Selection();
        EXPECT_TRUE(s->IsSelected());
        EXPECT_EQ(s->mask.GetContentBounds(), TRect(0, 0, 10, 10));
        EXPECT_EQ(s->mask.GetPixel(0, 0), 255);
        EXPECT_EQ(s->mask.GetPixel(1, 0), 0);
        EXPECT_EQ(s->mask.GetPixel(9, 9), 255);
        // Kept: the layer keeps its pixels off the canvas.
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(-20, -30, 40, 25));
    }
}

// Nothing selected, a selection of allocated zeros (which would trim to nothing), and a second
// trim while the first still runs all refuse without a step.
TEST(Trim, RefusesWithoutSelectedPixelsAndWhileAnotherRuns) {
    auto expectRefused = [](TCommandDoc& d) {
        const TDocumentDigest before = Digest(d);
        EXPECT_FALSE(d.controller.Trim(true, nullptr));
        EXPECT_EQ(d.undo.GetCount(), 0);
        EXPECT_EQ(Digest(d), before);
        EXPECT_EQ(d.doc.GetWidth(), kW);
    };
    {
        TDocPtr d = MakeOne(kLayer32bpp);
        expectRefused(*d);
    }
    {
        TDocPtr d = MakeOne(kLayer32bpp);
        ASSERT_NE(d->Selection()->mask.GetTile(1, 1), nullptr);  // a block of zeros
        ASSERT_TRUE(d->Selection()->IsSelected());
        expectRefused(*d);
    }
    {
        TDocPtr d = MakeOne(kLayer32bpp);
        SelectRect(*d, TRect(10, 20, 60, 30));
        d->controller.busy = true;
        expectRefused(*d);
        EXPECT_TRUE(d->controller.busy);
        // Once the first has returned, trimming works again.
        d->controller.busy = false;
        EXPECT_TRUE(d->controller.Trim(true, nullptr));
        EXPECT_FALSE(d->controller.busy);
    }
}

// A single selected pixel trims to a 1 x 1 canvas.
TEST(Trim, OneSelectedPixelIsTheSmallestCanvas) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->Selection()->mask.SetPixel(25, 35, 1);
    d->Selection()->selectionState = CMangaSelection::kStateOther;
    ASSERT_TRUE(d->controller.Trim(true, nullptr));
    EXPECT_EQ(d->doc.GetWidth(), 1);
    EXPECT_EQ(d->doc.GetHeight(), 1);
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(0, 0), kRed);
}

// --- Canvas turns --------------------------------------------------------------------------------

// Each kind turns the way its label says: the red block's corner pixel lands accordingly.
TEST(RotateCanvas, EachKindTurnsAsItsLabelSays) {
    const struct {
        int kind;
        int width, height;
        TRect block;
    } cases[] = {
        {0, kH, kW, TRect(kH - 55, 20, 25, 40)},       // right: (x, y) -> (H - 1 - y, x)
        {1, kH, kW, TRect(30, kW - 60, 25, 40)},       // left: (x, y) -> (y, W - 1 - x)
        {2, kW, kH, TRect(kW - 60, kH - 55, 40, 25)},  // half turn
        {3, kW, kH, TRect(kW - 60, 30, 40, 25)},       // mirror
        {4, kW, kH, TRect(20, kH - 55, 40, 25)},       // upside down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TDocPtr d = MakeBlock();
        ASSERT_TRUE(d->controller.RotateCanvas(c.kind, nullptr));
        EXPECT_EQ(d->doc.GetWidth(), c.width);
        EXPECT_EQ(d->doc.GetHeight(), c.height);
        EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), c.block);
    }
}

TEST(RotateCanvas, AnUnknownKindOnlyMarksTheDocumentModified) {
    for (const int kind : {-1, 5, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(kind);
        TDocPtr d = MakeOne(kLayer32bpp);
        const TDocumentDigest before = Digest(*d);
        EXPECT_FALSE(d->controller.RotateCanvas(kind, nullptr));
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(Digest(*d), before);
        EXPECT_TRUE(d->doc.IsModified());
    }
}

// A turn that cannot be had records no step: a step left behind would turn the untouched canvas
// when undone.
TEST(RotateCanvas, ATurnWithoutMemoryRecordsNothing) {
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}, {kLayer8bpp, -1, "a"}});
        const TDocumentDigest before = Digest(*d);
        d->doc.failCanvasAfter = step;
        EXPECT_FALSE(d->controller.RotateCanvas(0, nullptr));
        d->doc.failCanvasAfter = -1;
        EXPECT_EQ(d->undo.GetCount(), 0);
        const TDocumentDigest now = Digest(*d);
        EXPECT_EQ(now, before) << DescribeDigestDifference(before, now);
    }
}

// --- Layer relation ------------------------------------------------------------------------------

TEST(RemoveLayerRelation, EveryLayerGoesToTheTopLevelInPlace) {
    TDocPtr d = MakeFolderDoc();
    std::vector<int32_t> ids;
    for (int i = 0; i < d->doc.GetLayers()->GetCount(); ++i) ids.push_back(d->Layer(i)->GetId());
    EXPECT_EQ(d->controller.RemoveLayerRelation(), kRelationFlags);
    ASSERT_EQ(d->doc.GetLayers()->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d->Layer(i)->GetId(), ids[size_t(i)]);
        EXPECT_EQ(d->Layer(i)->GetParentId(), -1);
        EXPECT_EQ(d->Layer(i)->GetParentIndex(), -1);
    }
    EXPECT_TRUE(d->Layer(3)->IsFolder());
    EXPECT_TRUE(d->doc.GetFolderContents(3).empty());
}

// The flags come back also when the step cannot be had, and then nothing changed.
TEST(RemoveLayerRelation, WithoutMemoryForTheStepNothingChanges) {
    TDocPtr d = MakeFolderDoc();
    const TDocumentDigest before = Digest(*d);
    ArmAllocationFailure(1);
    EXPECT_EQ(d->controller.RemoveLayerRelation(), kRelationFlags);
    const bool fired = AllocationFailureFired();
    DisarmAllocationFailure();
    ASSERT_TRUE(fired);
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_EQ(Digest(*d), before);
}

// --- Guides --------------------------------------------------------------------------------------

TEST(Guides, AddAppendsClearEmptiesBadGuidesAreRefused) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CMangaGuide g;
    g.direction = 1;
    g.position = 40.5;
    ASSERT_TRUE(d->controller.AddGuide(g));
    g.direction = 0;
    g.position = -3.0;
    ASSERT_TRUE(d->controller.AddGuide(g));
    ASSERT_EQ(d->doc.guides.size(), 2u);
    EXPECT_EQ(d->doc.guides[0].direction, 1);
    EXPECT_EQ(d->doc.guides[1].position, -3.0);

    for (const CMangaGuide& bad :
         {CMangaGuide{2, 5.0, 0u}, CMangaGuide{-1, 5.0, 0u}, CMangaGuide{0, std::nan(""), 0u},
          CMangaGuide{1, std::numeric_limits<double>::infinity(), 0u}}) {
        EXPECT_FALSE(d->controller.AddGuide(bad));
    }
    EXPECT_EQ(d->undo.GetCount(), 2);
    EXPECT_EQ(d->doc.guides.size(), 2u);

    ASSERT_TRUE(d->controller.ClearGuides());
    EXPECT_TRUE(d->doc.guides.empty());
    d->undo.Undo(&d->doc, &d->view, nullptr);
    EXPECT_EQ(d->doc.guides.size(), 2u);
}

// --- Rasterize -----------------------------------------------------------------------------------

TEST(Rasterize, TheDocumentStaysAndNoStepIsRecorded) {
    TDocPtr d = MakeOne(kLayer32bpp);
    const TDocumentDigest before = Digest(*d);
    TRasterizeOptions o;
    ASSERT_TRUE(d->controller.Rasterize(o));
    EXPECT_EQ(d->undo.GetCount(), 0);
    EXPECT_EQ(Digest(*d), before);
    EXPECT_FALSE(d->doc.IsModified());
    ASSERT_EQ(o.result32.width, kW);
    ASSERT_EQ(o.result32.height, kH);
    EXPECT_EQ(o.result32.GetPixel(20, 30), kRed);
    EXPECT_EQ(o.result32.GetPixel(19, 30), 0u);
    EXPECT_EQ(o.result64.width, 0);
}

// At 600 dpi the trim-mark border is int(2.0 x 600 / 2.54) = 472 pixels on each side.
TEST(Rasterize, TrimMarkRangeAddsTwoCentimetresOnEachSide) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->doc.SetDpi(600);
    TRasterizeOptions o;
    o.outputRange = kRasterizeTrimMarks;
    ASSERT_TRUE(d->controller.Rasterize(o));
    EXPECT_EQ(o.result32.width, kW + 2 * 472);
    EXPECT_EQ(o.result32.height, kH + 2 * 472);
    EXPECT_EQ(o.result32.GetPixel(472 + 20, 472 + 30), kRed);
    EXPECT_EQ(o.result32.GetPixel(472 + 19, 472 + 30), 0u);

    // The 64-bit picture gets the same border.
    TRasterizeOptions deep;
    deep.outputDepth = kRasterizeDeep;
    deep.outputRange = kRasterizeTrimMarks;
    ASSERT_TRUE(d->controller.Rasterize(deep));
    EXPECT_EQ(deep.result64.width, kW + 2 * 472);
    EXPECT_EQ(deep.result32.width, 0);
    EXPECT_NE(deep.result64.GetPixel(472 + 20, 472 + 30), 0u);
}

// The finish and safe sizes (truncated to whole pixels) centre the canvas on them and cut what
// falls outside; a size below one pixel is refused.
TEST(Rasterize, FinishAndSafeRangesCentreTheCanvas) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CMangaComicGuide& guide = d->doc.comicGuide;
    guide.spread = false;
    guide.outerWidthUnit = guide.outerHeightUnit = guide.innerWidthUnit = guide.innerHeightUnit = 0;
    guide.outerWidth = 600.0;  // pixels
    guide.outerHeight = 400.0;
    guide.innerWidth = 100.0;
    guide.innerHeight = 50.9;  // truncated
    TRasterizeOptions finish;
    finish.outputRange = kRasterizeFinish;
    ASSERT_TRUE(d->controller.Rasterize(finish));
    EXPECT_EQ(finish.result32.width, 600);
    EXPECT_EQ(finish.result32.height, 400);
    // Placed at (300 - 256, 200 - 192) = (44, 8).
    EXPECT_EQ(finish.result32.GetPixel(44 + 20, 8 + 30), kRed);
    EXPECT_EQ(finish.result32.GetPixel(44 + 19, 8 + 30), 0u);

    TRasterizeOptions safe;
    safe.outputRange = kRasterizeSafe;
    ASSERT_TRUE(d->controller.Rasterize(safe));
    EXPECT_EQ(safe.result32.width, 100);
    EXPECT_EQ(safe.result32.height, 50);
    // Placed at (50 - 256, 25 - 192): document (206, 167) is result (0, 0).
    EXPECT_EQ(safe.result32.GetPixel(300 - 206, 200 - 167), kBlue);

    // A spread has no finish or safe frame of one page: the canvas stays.
    d->doc.comicGuide.spread = true;
    TRasterizeOptions spread;
    spread.outputRange = kRasterizeFinish;
    ASSERT_TRUE(d->controller.Rasterize(spread));
    EXPECT_EQ(spread.result32.width, kW);

    // A print size of no pixels is refused.
    d->doc.comicGuide.spread = false;
    d->doc.comicGuide.outerWidth = 0.999;
    TRasterizeOptions tiny;
    tiny.outputRange = kRasterizeFinish;
    EXPECT_FALSE(d->controller.Rasterize(tiny));
    EXPECT_EQ(tiny.result32.width, 0);
}

// With something selected the result is the selected area and the range is not applied.
TEST(Rasterize, ASelectionGivesItsAreaAndIgnoresTheRange) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->doc.SetDpi(600);
    SelectStairs(*d);
    d->Layer()->GetImage32().FillRect(0, 0, kW, kH, kGreen);
    TRasterizeOptions o;
    o.outputRange = kRasterizeTrimMarks;
    ASSERT_TRUE(d->controller.Rasterize(o));
    ASSERT_EQ(o.result32.width, 10);
    ASSERT_EQ(o.result32.height, 10);
    EXPECT_EQ(o.result32.GetPixel(0, 0), kGreen);
    EXPECT_EQ(o.result32.GetPixel(1, 0), 0u);  // not selected
    EXPECT_EQ(o.result32.GetPixel(9, 9), kGreen);
}

TEST(Rasterize, GreyscaleAndMonochromeLeaveOnlyTheirResult) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->Layer()->GetImage32().FillRect(100, 100, 10, 10, kBlack);
    TRasterizeOptions grey;
    grey.outputDepth = kRasterizeGrey;
    ASSERT_TRUE(d->controller.Rasterize(grey));
    EXPECT_EQ(grey.result32.width, 0);
    EXPECT_FALSE(grey.result32.HasContent());
    ASSERT_EQ(grey.result8.width, kW);
    EXPECT_EQ(grey.result8.GetPixel(105, 105), 255);
    EXPECT_EQ(grey.result8.GetPixel(5, 5), 0);

    TRasterizeOptions mono;
    mono.outputDepth = kRasterizeMono;
    ASSERT_TRUE(d->controller.Rasterize(mono));
    EXPECT_EQ(mono.result32.width, 0);
    ASSERT_EQ(mono.result1.width, kW);
    EXPECT_NE(mono.result1.GetPixel(105, 105), 0);
    EXPECT_EQ(mono.result1.GetPixel(5, 5), 0);
}

TEST(Rasterize, UnknownDepthsAndRangesAreRefused) {
    TDocPtr d = MakeOne(kLayer32bpp);
    for (const auto& c : {std::pair<int, int>{3, 0}, {0, 0}, {6, 0}, {4, -1}, {4, 4}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        TRasterizeOptions o;
        o.outputDepth = c.first;
        o.outputRange = c.second;
        EXPECT_FALSE(d->controller.Rasterize(o));
        EXPECT_EQ(o.result32.width, 0);
    }
}

TEST(Rasterize, PrintSettingsGoToTheNewDocumentHidden) {
    TDocPtr d = MakeOne(kLayer32bpp);
    d->doc.SetDpi(350);
    d->doc.comicGuide.visible = true;
    d->doc.comicGuide.bleed = 0.5;
    d->doc.comicGuide.outerWidth = 18.2;
    CMangaEngine other;
    ASSERT_TRUE(d->controller.CopyPrintSettingsTo(&other));
    EXPECT_EQ(other.GetDpi(), 350);
    EXPECT_EQ(other.comicGuide.bleed, 0.5);
    EXPECT_EQ(other.comicGuide.outerWidth, 18.2);
    EXPECT_FALSE(other.comicGuide.visible);
    EXPECT_TRUE(d->doc.comicGuide.visible);
    EXPECT_FALSE(d->controller.CopyPrintSettingsTo(nullptr));
    EXPECT_FALSE(d->controller.CopyPrintSettingsTo(&d->doc));
    EXPECT_TRUE(d->doc.comicGuide.visible);
}

// --- Layer mirrors -------------------------------------------------------------------------------

// Without a selection every row of the layer image is reversed.
TEST(Mirror, WithoutASelectionTheWholeImageFlips) {
    TDocPtr d = MakeOne(kLayer32bpp);
    EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
    // The block at x 20 .. 59 and the pixel at 300 now span x 211 .. 491.
    EXPECT_EQ(d->Layer()->GetPixelBoundsInDocument(), TRect(kW - 1 - 300, 30, 281, 171));
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(kW - 1 - 300, 200), kBlue);
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(kW - 1 - 20, 30), kRed);
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(20, 30), 0u);
}

// A rectangle from x = 10 to 19: pixels 10 and 19 of each selected row swap, 9 and 20 stay.
TEST(Mirror, ARectangleSwapsItsEdgeColumnsOnly) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CImageTile32& image = d->Layer()->GetImage32();
    image.FillRect(0, 0, kW, kH, 0);
    const uint32_t c9 = 0xFF000009u, c10 = 0xFF00000Au, c19 = 0xFF000013u, c20 = 0xFF000014u;
    image.SetPixel(9, 100, c9);
    image.SetPixel(10, 100, c10);
    image.SetPixel(19, 100, c19);
    image.SetPixel(20, 100, c20);
    image.SetPixel(10, 120, c10);  // below the selection
    SelectRect(*d, TRect(10, 90, 10, 20));
    EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
    EXPECT_EQ(image.GetPixel(10, 100), c19);
    EXPECT_EQ(image.GetPixel(19, 100), c10);
    EXPECT_EQ(image.GetPixel(9, 100), c9);
    EXPECT_EQ(image.GetPixel(20, 100), c20);
    EXPECT_EQ(image.GetPixel(10, 120), c10);
    // The selection itself stays.
    EXPECT_EQ(d->Selection()->mask.GetContentBounds(), TRect(10, 90, 10, 20));
}

// The rectangle is found in layer coordinates: a layer whose image starts left of the canvas
// mirrors the same document columns.
TEST(Mirror, TheRectangleFollowsTheLayerOffset) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CMangaLayer* layer = d->Layer();
    ASSERT_TRUE(layer->MoveImage(-200, 0));
    const int ox = layer->GetOffsetX();
    ASSERT_LT(ox, 0);
    layer->GetImage32().SetPixel(10 - ox, 100, kGreen);
    SelectRect(*d, TRect(10, 90, 10, 20));
    EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
    EXPECT_EQ(layer->GetImage32().GetPixel(19 - ox, 100), kGreen);
    EXPECT_EQ(layer->GetImage32().GetPixel(10 - ox, 100), 0u);
}

// Select-all is treated like a rectangle: its bounds are mirrored and the selection stays.
TEST(Mirror, SelectAllActsAsARectangle) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CMangaSelection* s = d->Selection();
    s->mask.Clear(255);
    s->selectionState = CMangaSelection::kStateAll;
    EXPECT_EQ(d->controller.MirrorVertical(), kLayerFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_RECT_32, "Layer Upside Down"}}));
    EXPECT_EQ(d->Layer()->GetImage32().GetPixel(20, kH - 1 - 30), kRed);
    EXPECT_EQ(s->selectionState, CMangaSelection::kStateAll);
    EXPECT_EQ(s->mask.GetPixel(0, 0), 255);
}

// A free shape: selected pixels land mirrored inside its bounds (40, 60, 10, 10) and replace what
// lies there, unselected ones stay, and the selection is mirrored too.
TEST(Mirror, AFreeShapeMovesTheSelectedPixelsAndTheSelection) {
    TDocPtr d = MakeOne(kLayer32bpp);
    CImageTile32& image = d->Layer()->GetImage32();
    image.FillRect(0, 0, kW, kH, 0);
    image.SetPixel(40, 60, kRed);    // selected (row 0 selects column 40 only)
    image.SetPixel(45, 60, kBlue);   // not selected, inside the bounds
    image.SetPixel(49, 60, kGreen);  // not selected: the red pixel lands on it
    SelectStairs(*d);
    EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_SELECT, "Layer Mirror"}}));
    EXPECT_EQ(image.GetPixel(49, 60), kRed);
    EXPECT_EQ(image.GetPixel(40, 60), 0u);
    EXPECT_EQ(image.GetPixel(45, 60), kBlue);
    const CImageTile8& mask = d->Selection()->mask;
    EXPECT_EQ(mask.GetPixel(49, 60), 255);
    EXPECT_EQ(mask.GetPixel(40, 60), 0);
    EXPECT_EQ(mask.GetPixel(40, 69), 255);
    EXPECT_EQ(mask.GetContentBounds(), TRect(40, 60, 10, 10));
}

// Every layer inside the folder, at any depth, flips whole; one undo brings all of them back.
TEST(Mirror, AFolderIsOneStepForEveryLayerInIt) {
    TDocPtr d = MakeFolderDoc();
    const TDocumentDigest before = Digest(*d);
    SelectRect(*d, TRect(0, 0, 8, 8));  // ignored by the folder mirror
    const TDocumentDigest selected = Digest(*d);
    EXPECT_EQ(d->controller.MirrorHorizontal(), kFolderMirrorFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER_INDEX, "Folder Mirror"}}));
    // Layer 1's block at x 50 .. 89 and layer 2's at 80 .. 119 are mirrored; 0 and 4 are not.
    EXPECT_EQ(d->Layer(1)->GetImage32().GetPixel(kW - 1 - 50, 30), kRed);
    EXPECT_EQ(d->Layer(2)->GetImage8().GetPixel(kW - 1 - 80, 30), 200);
    EXPECT_EQ(d->Layer(0)->GetImage32().GetPixel(20, 30), kRed);
    EXPECT_EQ(d->Layer(4)->GetImage32().GetPixel(140, 30), kRed);
    d->undo.Undo(&d->doc, &d->view, nullptr);
    const TDocumentDigest now = Digest(*d);
    EXPECT_TRUE(SameDocumentState(selected, now)) << DescribeDigestDifference(selected, now);
    EXPECT_NE(before, selected);
}

// Each mirror raises the change stamp by exactly one, also where no pixel could move (a text
// layer: no step).
TEST(Mirror, TheChangeStampRisesByOne) {
    for (const int32_t kind : {kLayer32bpp, kLayerText, kLayerPen}) {
        SCOPED_TRACE(kind);
        TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}, {kind, -1, "a"}});
        const uint64_t stamp = d->Layer(1)->GetChangeStamp();
        EXPECT_EQ(d->controller.MirrorVertical(), kLayerFlags);
        EXPECT_EQ(d->Layer(1)->GetChangeStamp(), stamp + 1);
        EXPECT_EQ(d->undo.GetCount(), kind == kLayer32bpp ? 1 : 0);
    }
}

// A 16-bit layer mirrors like the others (its whole layer kept for undo).
TEST(Mirror, ASixteenBitLayerMirrors) {
    TDocPtr d = MakeOne(kLayer16bpp);
    EXPECT_EQ(d->controller.MirrorHorizontal(), kLayerFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER, "Layer Mirror"}}));
    EXPECT_EQ(d->Layer()->GetImage16().GetPixel(kW - 1 - 20, 30), 50000);
    EXPECT_EQ(d->Layer()->GetImage16().GetPixel(20, 30), 0);
}

TEST(Mirror, RefusalsRecordAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<TDocPtr()> make;
    };
    const Case cases[] = {
        {"no layers",
         [] {
             TDocPtr d = MakeOne(kLayer32bpp);
             d->doc.Reset(kW, kH);
             return d;
         }},
        {"vector layer",
         [] {
             return MakeDoc({{kLayer32bpp, -1, ""}, {kLayerVector, -1, "a"}});
         }},
        {"empty folder",
         [] {
             return MakeDoc({{kLayer32bpp, -1, ""}, {kLayerFolder, -1, "a"}});
         }},
        {"folder with shapes",
         [] {
             TDocPtr d =
                 MakeDoc({{kLayer32bpp, -1, ""}, {kLayerVector, 2, ""}, {kLayerFolder, -1, "a"}});
             d->Layer(1)->GetVectorList().AddObject(nullptr);
             return d;
         }},
        {"selection of zeros",
         [] {
             TDocPtr d = MakeOne(kLayer32bpp);
             d->Selection()->mask.GetTile(1, 1);  // a block of zeros
             d->Selection()->selectionState = CMangaSelection::kStateOther;
             return d;
         }},
        {"free selection on 16 bits",
         [] {
             TDocPtr d = MakeOne(kLayer16bpp);
             SelectStairs(*d);
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool horizontal : {true, false}) {
            TDocPtr d = c.make();
            d->doc.ClearModified();
            const TDocumentDigest before = Digest(*d);
            EXPECT_EQ(
                horizontal ? d->controller.MirrorHorizontal() : d->controller.MirrorVertical(), 0);
            EXPECT_EQ(d->undo.GetCount(), 0);
            EXPECT_EQ(Digest(*d), before);
            EXPECT_FALSE(d->doc.IsModified());
        }
    }
}

// A step that cannot be had stops the mirror before any pixel moves: allocations of the step
// failing in turn, for each kind of step.
TEST(Mirror, StepWithoutMemoryChangesNothing) {
    const struct {
        const char* name;
        std::function<TDocPtr()> make;
    } cases[] = {
        {"whole layer", [] { return MakeOne(kLayer32bpp, kSmallW, kSmallH); }},
        {"rectangle",
         [] {
             TDocPtr d = MakeOne(kLayer32bpp, kSmallW, kSmallH);
             SelectRect(*d, TRect(1, 2, 20, 30));
             return d;
         }},
        {"free",
         [] {
             TDocPtr d = MakeOne(kLayer32bpp, kSmallW, kSmallH);
             SelectStairs(*d);
             return d;
         }},
        {"folder", [] { return MakeFolderDoc(kSmallW, kSmallH); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int refused = 0;
        for (int64_t n = 1; n < 1000; n = NextPoint(n)) {
            SCOPED_TRACE(n);
            TDocPtr d = c.make();
            const TDocumentDigest before = Digest(*d);
            ArmAllocationFailure(n);
            const int flags = d->controller.MirrorHorizontal();
            const bool fired = AllocationFailureFired();
            DisarmAllocationFailure();
            if (!fired || flags != 0) break;
            ++refused;
            EXPECT_EQ(d->undo.GetCount(), 0);
            EXPECT_EQ(Digest(*d), before);
        }
        EXPECT_GE(refused, 1);
    }
}

// --- Rotate layer --------------------------------------------------------------------------------

// A 100 x 50 layer turned by 90 degrees is drawn onto a 54 x 104 image: its content, 50 x 100,
// lands with the shift that keeps it centred, at (24, -24) of the document.
TEST(RotateLayer, AQuarterTurnOfOneHundredByFifty) {
    TDocPtr d = MakeOne(kLayer32bpp);
    ASSERT_TRUE(d->doc.Initialize(100, 50, kLayer32bpp));
    ASSERT_TRUE(d->doc.tileCache->Resize(100, 50));
    d->Layer()->GetImage32().FillRect(0, 0, 100, 50, kRed);
    d->Layer()->GetImage32().SetPixel(99, 0, kBlue);
    TTurnPlan plan;
    ASSERT_TRUE(PlanTurn(100, 50, DegToRad(90.0), CImageTile32::kMaxSide, plan));
    EXPECT_EQ(plan.width, 54);
    EXPECT_EQ(plan.height, 104);
    EXPECT_EQ(d->controller.RotateLayer(90.0, true, nullptr), kRotateFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER, "Rotate Layer"}}));
    CMangaLayer* layer = d->Layer();
    EXPECT_EQ(layer->GetPixelBoundsInDocument(), TRect(24, -24, 50, 100));
    // The top right corner turns to the top left.
    EXPECT_EQ(layer->GetImage32().GetPixel(24 - layer->GetOffsetX(), -24 - layer->GetOffsetY()),
              kBlue);
    // Exact at a right angle even with smoothing asked for: one colour, no blend.
    EXPECT_EQ(layer->GetImage32().GetPixel(50 - layer->GetOffsetX(), 30 - layer->GetOffsetY()),
              kRed);
}

// The step is recorded even when nothing changes, as for a vector layer.
TEST(RotateLayer, AVectorLayerStillRecordsItsStep) {
    TDocPtr d = MakeDoc({{kLayer32bpp, -1, ""}, {kLayerVector, -1, "a"}});
    const TDocumentDigest before = Digest(*d);
    EXPECT_EQ(d->controller.RotateLayer(45.0, false, nullptr), kRotateFlags);
    EXPECT_EQ(d->Steps(), (TSteps{{UNDO_LAYER, "Rotate Layer"}}));
    EXPECT_EQ(Digest(*d), before);
}

TEST(RotateLayer, RefusalsRecordAndChangeNothing) {
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        TDocPtr d = MakeOne(kLayer32bpp);
        const TDocumentDigest before = Digest(*d);
        EXPECT_EQ(d->controller.RotateLayer(bad, true, nullptr), 0);
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(Digest(*d), before);
    }
    TDocPtr d = MakeOne(kLayer32bpp);
    d->doc.Reset(kW, kH);
    EXPECT_EQ(d->controller.RotateLayer(10.0, true, nullptr), 0);
    EXPECT_EQ(d->undo.GetCount(), 0);
}

// The turned images are built before the step: a failure in either leaves no step and the layer
// as it was.
TEST(RotateLayer, MemoryThatRunsOutRecordsNothing) {
    int refused = 0;
    for (int64_t n = 1; n < 2000; n = NextPoint(n)) {
        SCOPED_TRACE(n);
        TDocPtr d = MakeOne(kLayer32bpp, kSmallW, kSmallH);
        const TDocumentDigest before = Digest(*d);
        ArmAllocationFailure(n);
        const int flags = d->controller.RotateLayer(20.0, true, nullptr);
        const bool fired = AllocationFailureFired();
        DisarmAllocationFailure();
        if (!fired || flags != 0) break;
        ++refused;
        EXPECT_EQ(d->undo.GetCount(), 0);
        EXPECT_EQ(Digest(*d), before);
    }
    EXPECT_GE(refused, 3);
}

}  // namespace commands_canvas_test
}  // namespace neet
