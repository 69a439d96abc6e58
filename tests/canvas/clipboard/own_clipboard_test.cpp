// The internal clipboard of the core and the manager-level copy, cut and paste that use both
// clipboards (Qt's on the offscreen platform).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <string>

#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "engine/command/clipboard.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/document/document_view.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"

namespace neet {
namespace own_clipboard_test {

// Copies, cuts and pastes layers between documents of one manager, through its internal clipboard
// and through Qt's. A test typically makes a TDoc, paints its first layer, may select a rectangle,
// and passes the manager, the document's controller and the system clipboard to the function
// tested. The internal clipboard holds a document of its own, cropped to the selection, and the
// rectangle it was taken from, so tests look into that stored document as well as at the pasted
// layers and undo labels. The manager also owns the live ruler, which must not move when a stored
// copy is cropped or resized.
constexpr uint32_t kRed = 0xFFFF0000u;

// Makes the application object once per process and leaves it alive to the end. The arguments are
// static because QGuiApplication keeps references to them.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "own_clipboard_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// A document of the manager with its view and command frame.
struct TDoc {
    // The kind is that of the document's first layer. Failures are reported with EXPECT because
    // gtest's ASSERT macros return from the function and cannot be used in a constructor.
    explicit TDoc(CMangaManager& manager, int32_t kind = kLayer32bpp)
        : document(manager.NewEngine()),
          view(document.GetEngine()),
          controller(&view, document.GetUndo()) {
        EXPECT_TRUE(document.IsValid());
        EXPECT_TRUE(Engine()->Initialize(200, 100, kind));
    }
    CMangaEngine* Engine() { return document.GetEngine(); }
    CMangaLayer* Layer(int i) { return Engine()->GetLayer(i); }
    // Adds the rectangle to the current selection's mask and then tells the view, since the mask
    // is written directly. Pixels selected earlier stay selected.
    void Select(const TRect& r) {
        CMangaSelection* s = Engine()->GetSelection(Engine()->currentSelection);
        s->mask.FillRect(r.x, r.y, r.w, r.h, 255);
        view.OnSelectionChanged(s);
    }
    // The label of the newest step that can be undone, or an empty string when there is none. The
    // list holds slot numbers, so its last entry is looked up as a slot, not used as a position.
    std::string LastLabel() {
        const std::vector<int> steps = document.GetUndo()->GetUndoableSlots();
        return steps.empty() ? "" : document.GetUndo()->GetUndoItem(steps.back())->label;
    }

    // The order matters: the view is built from the document's engine, and the controller from the
    // view and the document's undo. They are destroyed in reverse.
    CMangaSession document;
    CMangaDocumentView view;
    CMangaController controller;
};

class OwnClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override { QGuiApplication::clipboard()->clear(); }

    // gtest makes a new fixture for each test, so the internal clipboard starts empty. The manager
    // also outlives the documents made in a test's body.
    CMangaManager manager;
    CQtSystemClipboard system;
};

TEST_F(OwnClipboardTest, CopyOfASelectionLeavesTheLiveRulerWhereItWas) {
    TDoc d(manager);
    d.Layer(0)->GetImage32().FillRect(0, 0, 200, 100, kRed);
    CMangaSnapState& ruler = *manager.GetSnapState();
    ruler.centreX = 120;
    ruler.centreY = 60;
    // The copy is cut to the selection's bounds; the ruler belongs to the document copied from.
    d.Select(TRect(30, 40, 20, 10));
    ASSERT_TRUE(CopyToClipboards(manager, d.controller, system));
    // Had the ruler followed the crop to (30, 40), it would now be at (90, 20).
    EXPECT_EQ(ruler.centreX, 120);
    EXPECT_EQ(ruler.centreY, 60);
    EXPECT_EQ(CutToClipboards(manager, d.controller, system), kCutRefresh);
    EXPECT_EQ(ruler.centreX, 120);
    EXPECT_EQ(ruler.centreY, 60);
}

// The copy of a cut selection is a new document cropped to the selection; neither that crop nor
// a later change of the copy's canvas moves the ruler of the window worked in.
TEST_F(OwnClipboardTest, ANewDocumentFromACutSelectionLeavesTheLiveRulerWhereItWas) {
    std::unique_ptr<CMangaSession> source = manager.NewSession();
    ASSERT_TRUE(source && source->IsValid());
    CMangaEngine& doc = *source->GetEngine();
    ASSERT_TRUE(doc.Initialize(200, 100, kLayer32bpp));
    doc.GetLayer(0)->GetImage32().FillRect(0, 0, 200, 100, kRed);
    ASSERT_TRUE(doc.GetSelection(doc.currentSelection)->mask.FillRect(30, 40, 20, 10, 255));
    CMangaSnapState& ruler = *manager.GetSnapState();
    ruler.centreX = 120;
    ruler.centreY = 60;

    ASSERT_TRUE(StoreOwnClipboard(manager, doc));
    // The pointer is borrowed; the manager's clipboard still owns the stored document.
    const CMangaSession* copy = manager.GetOwnClipboard().document.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetEngine()->GetWidth(), 20);
    EXPECT_EQ(copy->GetEngine()->GetHeight(), 10);
    EXPECT_EQ(ruler.centreX, 120);
    EXPECT_EQ(ruler.centreY, 60);

    // The rectangle is in the copy's old coordinates: its corner may be negative, which adds
    // canvas at the left and top.
    ASSERT_TRUE(
        copy->GetController()->ResizeCanvas(TRect(-5, -7, 40, 30), false, nullptr, "Canvas Size"));
    EXPECT_EQ(copy->GetEngine()->GetWidth(), 40);
    EXPECT_EQ(ruler.centreX, 120);
    EXPECT_EQ(ruler.centreY, 60);

    // The same change in the window's own document moves its ruler with the canvas.
    ASSERT_TRUE(source->GetController()->ResizeCanvas(TRect(-5, -7, 240, 130), false, nullptr,
                                                      "Canvas Size"));
    // The canvas corner moves to (-5, -7), so the ruler goes to 120 + 5 = 125 and 60 + 7 = 67.
    // This shows that a resize does move the ruler, and that it stood still above because the copy
    // was resized.
    EXPECT_EQ(ruler.centreX, 125);
    EXPECT_EQ(ruler.centreY, 67);
}

TEST_F(OwnClipboardTest, CopyFillsBothClipboardsAndStoresTheSelectionBounds) {
    TDoc d(manager);
    d.Layer(0)->GetImage32().FillRect(0, 0, 200, 100, kRed);
    // Both clipboards are empty at this point, so there is nothing to paste.
    EXPECT_FALSE(CanPaste(manager, CMangaClipboard::HasImage()));
    d.Select(TRect(30, 40, 20, 10));
    ASSERT_TRUE(CopyToClipboards(manager, d.controller, system));
    EXPECT_TRUE(HasOwnClipboard(manager));
    EXPECT_TRUE(CMangaClipboard::HasImage());
    EXPECT_TRUE(CanPasteOwnClipboard(manager, CMangaClipboard::HasImage()));
    EXPECT_EQ(manager.GetOwnClipboard().rect, TRect(30, 40, 20, 10));
    EXPECT_TRUE(IsPlainSingleLayer(manager.GetOwnClipboard()));

    // The one stored layer comes back where it was copied from.
    EXPECT_EQ(PasteOwnClipboard(manager, d.controller, system, true), kPasteOwnRefresh);
    ASSERT_EQ(d.Engine()->layers.GetCount(), 2);
    // The stored document is only 20 by 10 with its corner at (0, 0); the position comes back from
    // the rectangle kept beside it.
    EXPECT_EQ(d.Layer(1)->GetPixelBoundsInDocument(), TRect(30, 40, 20, 10));
    EXPECT_EQ(d.LastLabel(), "Paste Own Clipboard");
}

TEST_F(OwnClipboardTest, WithoutASelectionTheWholeCanvasIsStored) {
    TDoc d(manager);
    ASSERT_TRUE(StoreOwnClipboard(manager, *d.Engine()));
    EXPECT_EQ(manager.GetOwnClipboard().rect, TRect(0, 0, 200, 100));
    ClearOwnClipboard(manager);
    EXPECT_FALSE(HasOwnClipboard(manager));
    // The result is kPasteOwnRefresh even with nothing stored, so it does not tell whether a layer
    // was added; the layer count does.
    EXPECT_EQ(PasteOwnClipboard(manager, d.controller, system, true), kPasteOwnRefresh);
    EXPECT_EQ(d.Engine()->layers.GetCount(), 1);
}

TEST_F(OwnClipboardTest, PlainSingleLayers) {
    // An internal clipboard that holds nothing yet counts as plain.
    EXPECT_TRUE(IsPlainSingleLayer(manager.GetOwnClipboard()));
    struct TCase {
        int32_t kind;
        bool plain;
    };
    // The plain kinds are 32, 8 and 1 bit, the depths a system clipboard image is read as. Deeper
    // layers, folders and vector layers are not plain even when alone.
    for (const TCase& c :
         {TCase{kLayer32bpp, true}, TCase{kLayer8bpp, true}, TCase{kLayer1bpp, true},
          TCase{kLayer64bpp, false}, TCase{kLayer16bpp, false}, TCase{kLayerFolder, false},
          TCase{kLayerVector, false}}) {
        SCOPED_TRACE(c.kind);
        TDoc d(manager, c.kind);
        ASSERT_TRUE(StoreOwnClipboard(manager, *d.Engine()));
        EXPECT_EQ(IsPlainSingleLayer(manager.GetOwnClipboard()), c.plain);
    }
    TDoc two(manager);
    int index = -1;
    ASSERT_NE(two.Engine()->AddLayer(&index, true, false), nullptr);
    // With layer 0 selected as well, both layers are stored; each would be plain alone, but two
    // together are not.
    two.Engine()->layers.SetSelected(0, true);
    ASSERT_TRUE(StoreOwnClipboard(manager, *two.Engine()));
    EXPECT_EQ(manager.GetOwnClipboard().document->GetEngine()->layers.GetCount(), 2);
    EXPECT_FALSE(IsPlainSingleLayer(manager.GetOwnClipboard()));
}

TEST_F(OwnClipboardTest, CutStoresBeforeErasing) {
    TDoc d(manager);
    d.Layer(0)->GetImage32().FillRect(0, 0, 200, 100, kRed);
    d.Select(TRect(10, 10, 5, 5));
    EXPECT_EQ(CutToClipboards(manager, d.controller, system), kCutRefresh);
    EXPECT_EQ(d.Layer(0)->GetImage32().GetPixel(10, 10), 0u);
    const CMangaEngine* stored = manager.GetOwnClipboard().document->GetEngine();
    ASSERT_NE(stored, nullptr);
    // The stored document is cropped to the selection, so its pixel (0, 0) is the document's (10,
    // 10). Had the erasing come first, it would hold 0 and not red.
    EXPECT_EQ(stored->GetLayer(0)->GetImage32().GetPixel(0, 0), kRed);
    EXPECT_EQ(d.LastLabel(), "Cut");
}

TEST_F(OwnClipboardTest, PastingTheSystemImageInstead) {
    TDoc d(manager);
    d.Layer(0)->GetImage32().FillRect(0, 0, 4, 4, kRed);
    ASSERT_TRUE(CopyToClipboards(manager, d.controller, system));
    EXPECT_EQ(PasteOwnClipboard(manager, d.controller, system, false), kPasteOwnRefresh);
    ASSERT_EQ(d.Engine()->layers.GetCount(), 2);
    // Both clipboards hold the copy, so the label tells which one was used: the false argument
    // above picks the system image.
    EXPECT_EQ(d.LastLabel(), "Paste (32bpp)");
    EXPECT_EQ(d.Layer(1)->GetImage32().GetPixel(3, 3), kRed);
}

TEST_F(OwnClipboardTest, EightBitLayersComeBackFromTheSystemClipboardUnchanged) {
    TDoc d(manager, kLayer8bpp);
    for (int x = 0; x < 200; ++x) d.Layer(0)->GetImage8().SetPixel(x, 0, uint8_t(x));
    // This copy takes no manager, so the paste below can get its pixels from the system clipboard
    // alone.
    ASSERT_TRUE(CopyToClipboard(d.controller, system));
    EXPECT_EQ(PasteSystemClipboard(d.controller, system), kPasteRefresh);
    ASSERT_EQ(d.Engine()->layers.GetCount(), 2);
    const CMangaLayer* pasted = d.Layer(1);
    EXPECT_TRUE(pasted->Is8bpp());
    EXPECT_EQ(d.LastLabel(), "Paste (8bpp)");
    // Ink 100 travels as grey 155 and is turned back to 100.
    for (int x : {0, 1, 100, 199}) EXPECT_EQ(pasted->GetImage8().GetPixel(x, 0), x) << x;
}

TEST_F(OwnClipboardTest, OneBitLayersComeBackFromTheSystemClipboardUnchanged) {
    TDoc d(manager, kLayer1bpp);
    d.Layer(0)->GetImage1().SetPixel(3, 2, 1);
    ASSERT_TRUE(CopyToClipboard(d.controller, system));
    EXPECT_EQ(PasteSystemClipboard(d.controller, system), kPasteRefresh);
    ASSERT_EQ(d.Engine()->layers.GetCount(), 2);
    EXPECT_TRUE(d.Layer(1)->Is1bpp());
    EXPECT_EQ(d.Layer(1)->GetImage1().GetPixel(3, 2), 1);
    // The neighbour is still clear, so the image was neither inverted nor shifted on its way.
    EXPECT_EQ(d.Layer(1)->GetImage1().GetPixel(2, 2), 0);
}

TEST_F(OwnClipboardTest, SeveralLayersTravelWithTheirFolderIntoAnotherDocument) {
    // A folder (above) holding the layer below it.
    TDoc from(manager);
    CMangaEngine* e = from.Engine();
    CMangaLayer* inner = from.Layer(0);
    inner->GetImage32().FillRect(0, 0, 3, 3, kRed);
    int index = -1;
    CMangaLayer* holder = e->AddFolder(&index, false, false);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(index, 1);
    inner->SetParentId(holder->GetId());
    // Parents are set by id; the indices that the engine keeps for them have to be rebuilt before
    // the tree is used.
    e->RebuildParentIndices();
    ASSERT_TRUE(e->IsTreeConsistent());
    // The layer is selected along with its folder, so that both are stored.
    e->layers.SetSelected(0, true);
    ASSERT_TRUE(CopyToClipboards(manager, from.controller, system));
    EXPECT_FALSE(IsPlainSingleLayer(manager.GetOwnClipboard()));

    TDoc to(manager);
    // With the target's own layer at id 40, the pasted layers need new ids above it, which sets
    // them apart from the ids they had in the source.
    to.Layer(0)->SetId(40);
    EXPECT_EQ(PasteOwnClipboard(manager, to.controller, system, true), kPasteOwnRefresh);
    ASSERT_EQ(to.Engine()->layers.GetCount(), 3);
    // The order is kept: the target's layer stays at 0, the pasted child comes next and its folder
    // above it.
    const CMangaLayer* child = to.Layer(1);
    const CMangaLayer* folder = to.Layer(2);
    ASSERT_TRUE(folder->IsFolder());
    EXPECT_GT(folder->GetId(), 40);
    EXPECT_GT(child->GetId(), 40);
    EXPECT_NE(folder->GetId(), child->GetId());
    // The child points to the folder's new id; the old one would name a layer of the other
    // document.
    EXPECT_EQ(child->GetParentId(), folder->GetId());
    EXPECT_EQ(child->GetImage32().GetPixel(2, 2), kRed);
    EXPECT_EQ(to.document.GetUndo()->GetCount(), 1);
    EXPECT_EQ(to.LastLabel(), "Paste Own Clipboard");
    EXPECT_TRUE(to.Engine()->IsTreeConsistent());
    // The whole paste is one step, so a single undo takes out both layers and leaves the first
    // with its id.
    to.document.GetUndo()->Undo(to.Engine(), &to.view, nullptr);
    ASSERT_EQ(to.Engine()->layers.GetCount(), 1);
    EXPECT_EQ(to.Layer(0)->GetId(), 40);
}

TEST_F(OwnClipboardTest, AnEmptySystemClipboardPastesNothing) {
    TDoc d(manager);
    // Here an empty clipboard gives 0, while PasteOwnClipboard below reports a refresh for the
    // same nothing.
    EXPECT_EQ(PasteSystemClipboard(d.controller, system), 0);
    EXPECT_EQ(PasteOwnClipboard(manager, d.controller, system, false), kPasteOwnRefresh);
    EXPECT_EQ(d.Engine()->layers.GetCount(), 1);
}

}  // namespace own_clipboard_test
}  // namespace neet
