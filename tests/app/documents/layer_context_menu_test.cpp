// The layer list's right-button menu over the real window's document: its enables on a row and
// below the last row, the one checked label colour, each command as one labelled step that Undo
// takes back to the byte, the copied text style, and the layer-id edit that refuses duplicate
// ids and parent cycles.
#include <QAction>
#include <QMenu>
#include <memory>
#include <string>

#include "app/form/main_window_form.h"
#include "canvas/controller/controller.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/panels/layers/layer_context_menu.h"

namespace layer_context_menu_test {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using documents_test::NewestStepLabel;
using Menu = WidgetLayerContextMenu;

// Builds the layer list's context menu for a chosen row, reads its entries' states and triggers
// them on a real document. A menu is built for a layer index, with -1 for the space below the last
// row, and its entries are then reached by number through the window's menu object. States are
// settled when the menu is built, so the tests build again after changing a layer, the selection
// or the copied style. The last test leaves the menu aside and calls the function behind the
// layer-id edit directly.
class LayerContextMenuTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The copied style is held by the menu class and not by a document or window, so it would
        // carry over from an earlier test and enable the paste entry too soon.
        Menu::resetCopiedStyle();
    }

    // Builds the menu for the layer and checks its entries' enables.
    std::unique_ptr<QMenu> Build(int layer) {
        // The caller takes ownership of the built menu and keeps it in a local variable while it
        // reads or triggers entries.
        return std::unique_ptr<QMenu>(window->layerContextMenu()->build(layer));
    }
    // Takes no menu argument: it asks the window's menu object, so Build has to come first.
    bool Enabled(int entry) { return window->layerContextMenu()->action(entry)->isEnabled(); }
    bool Checked(int entry) { return window->layerContextMenu()->action(entry)->isChecked(); }

    // A document of a 32-bit layer (0) and an 8-bit layer above it (1, current).
    WidgetCanvas* TwoLayers() {
        WidgetCanvas* canvas = NewDocument(64, 48, 72);
        // A null result is passed on for the caller to assert, because an ASSERT cannot be used in
        // a function that returns a value.
        if (!canvas) return nullptr;
        // The first argument picks the kind of layer: 3 gives the 8-bit layer here, and the later
        // tests pass 11 for a text layer and 0 for a folder.
        canvas->controller()->Frame().AddLayer(3, false);
        return canvas;
    }
};

TEST_F(LayerContextMenuTest, EnablesOnARowAndBelowTheLastRow) {
    {
        // Without a canvas every document entry is off.
        auto menu = Build(-1);
        for (int e = 0; e < Menu::kEntryCount; ++e) EXPECT_FALSE(Enabled(e)) << e;
    }
    WidgetCanvas* canvas = TwoLayers();
    ASSERT_NE(canvas, nullptr);
    struct TCase {
        int layer;
        bool colourOfLayer;  // the layer colour entries
        bool labelColours;
    };
    // Layer 1 is 8-bit and has a layer colour to exchange with the foreground; layer 0 is 32-bit
    // and has none, though it can still carry a label colour. Index -1 has no layer, so both
    // groups are off.
    const TCase cases[] = {{1, true, true}, {0, false, true}, {-1, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.layer);
        auto menu = Build(c.layer);
        // The menu has to remember the row it was built for, including -1.
        EXPECT_EQ(window->layerContextMenu()->menuLayer(), c.layer);
        EXPECT_EQ(Enabled(Menu::kFore2Lc), c.colourOfLayer);
        EXPECT_EQ(Enabled(Menu::kLc2Fore), c.colourOfLayer);
        // The document's commands do not depend on the row.
        EXPECT_TRUE(Enabled(Menu::kCombineInFolder));
        EXPECT_TRUE(Enabled(Menu::kImportImageFile));
        EXPECT_TRUE(Enabled(Menu::kImportAsSelection));
        EXPECT_TRUE(Enabled(Menu::kImportAsSelectionAdd));
        // These four are off because the document has no folder, no selection of several layers
        // and no text layer.
        EXPECT_FALSE(Enabled(Menu::kCancelFolder));
        EXPECT_FALSE(Enabled(Menu::kMergeFolder));
        EXPECT_FALSE(Enabled(Menu::kMergeSelected));
        EXPECT_FALSE(Enabled(Menu::kTextToImage));
        for (int i = 0; i < kLayerUiColorCount; ++i) {
            EXPECT_EQ(Enabled(Menu::kUiColor0 + i), c.labelColours) << i;
            // A new layer carries label colour 0, so that entry alone is checked on a row, and
            // none is below the last row.
            EXPECT_EQ(Checked(Menu::kUiColor0 + i), c.labelColours && i == 0) << i;
        }
    }
}

TEST_F(LayerContextMenuTest, TheLayersLabelColourIsTheOneEntryChecked) {
    WidgetCanvas* canvas = TwoLayers();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = canvas->engine()->GetLayer(1);
    // A fixed value for one palette entry. The loop below compares the palette only with itself
    // and would not notice a changed colour.
    const uint32_t orange = 0xfff2b967u;
    EXPECT_EQ(LayerUiColor(5), orange);
    for (int colour = 0; colour < kLayerUiColorCount; ++colour) {
        layer->SetUiColor(LayerUiColor(colour));
        // Built again for each colour, since the check marks follow the colour the layer had at
        // build time.
        auto menu = Build(1);
        for (int i = 0; i < kLayerUiColorCount; ++i)
            EXPECT_EQ(Checked(Menu::kUiColor0 + i), i == colour) << colour << " " << i;
    }
    // A colour of no entry checks none.
    layer->SetUiColor(0xff010203u);
    auto menu = Build(1);
    for (int i = 0; i < kLayerUiColorCount; ++i) EXPECT_FALSE(Checked(Menu::kUiColor0 + i));
}

TEST_F(LayerContextMenuTest, EachCommandIsOneLabelledStepUndoneToTheByte) {
    struct TCase {
        const char* name;
        int entry;
        // Left empty where the plain two-layer document is enough; the loop tests for that before
        // calling it.
        std::function<void(WidgetCanvas*)> setUp;
        const char* label;
    };
    const auto selectBoth = [](WidgetCanvas* c) {
        c->engine()->layers.SetSelected(0, true);
        c->engine()->layers.SetSelected(1, true);
    };
    // Combining leaves the new folder current, which is the layer the loop then builds the menu
    // for, so the ungroup and merge-folder entries find a folder.
    const auto folderOnTop = [](WidgetCanvas* c) {
        c->engine()->layers.SetSelected(0, true);
        c->engine()->layers.SetSelected(1, true);
        c->controller()->Frame().CombineInFolder();
    };
    // The label row uses colour 4 because a new layer already has colour 0, and choosing that
    // again would leave nothing to undo.
    const TCase cases[] = {
        {"label colour", Menu::kUiColor0 + 4, nullptr, "UI Color"},
        {"layer colour", Menu::kFore2Lc, nullptr, "LayerColor"},
        {"combine", Menu::kCombineInFolder, selectBoth, "Combine In Folder"},
        {"ungroup", Menu::kCancelFolder, folderOnTop, "Cancel Folder"},
        {"merge folder", Menu::kMergeFolder, folderOnTop, "Merge Folder"},
        {"merge selected", Menu::kMergeSelected, selectBoth, "Merge Selected"},
        {"selection", Menu::kImportAsSelection, nullptr, "Select Pixels"},
        {"selection add", Menu::kImportAsSelectionAdd, nullptr, "Select Pixels"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each row, closed at the end of the loop body, so unlike a chained
        // table these rows can be reordered freely.
        WidgetCanvas* canvas = TwoLayers();
        ASSERT_NE(canvas, nullptr);
        // Gives the merges and the pixel selections something to work on.
        Stroke(canvas, QPointF(5, 5), QPointF(40, 30), 6);
        if (c.setUp) c.setUp(canvas);
        ASSERT_TRUE(Drain(canvas));
        // Taken after the set-up has drained: combining into a folder changes the document too,
        // and must count neither as the command's step nor in the state Undo returns to.
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        auto menu = Build(canvas->engine()->layers.GetCurrent());
        // A disabled action ignores trigger(), which would show up further down only as a missing
        // step.
        ASSERT_TRUE(Enabled(c.entry));
        window->layerContextMenu()->action(c.entry)->trigger();
        ASSERT_TRUE(Drain(canvas));
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), c.label);
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        CloseAll();
    }
}

TEST_F(LayerContextMenuTest, ApplyCopiedStyleWaitsForACopy) {
    WidgetCanvas* canvas = TwoLayers();
    ASSERT_NE(canvas, nullptr);
    canvas->controller()->Frame().AddLayer(11, false);
    // The index is kept because the menu is built twice for this same layer, before and after the
    // copy.
    const int text = canvas->engine()->layers.GetCurrent();
    ASSERT_TRUE(canvas->engine()->GetLayer(text)->IsText());
    {
        auto menu = Build(text);
        EXPECT_TRUE(Enabled(Menu::kTextCopyStyle));
        EXPECT_FALSE(Enabled(Menu::kTextPasteStyle));
        window->layerContextMenu()->action(Menu::kTextCopyStyle)->trigger();
    }
    EXPECT_TRUE(Menu::styleCopied());
    // Needs a new build: the first menu was made before there was a style to paste.
    auto menu = Build(text);
    EXPECT_TRUE(Enabled(Menu::kTextPasteStyle));
    // The copy stays for every document.
    WidgetCanvas* other = NewDocument(32, 32, 72);
    ASSERT_NE(other, nullptr);
    other->controller()->Frame().AddLayer(11, false);
    auto second = Build(other->engine()->layers.GetCurrent());
    EXPECT_TRUE(Enabled(Menu::kTextPasteStyle));
}

TEST_F(LayerContextMenuTest, LayerIdEditRefusesDuplicatesAndParentCycles) {
    WidgetCanvas* canvas = TwoLayers();
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    // Layers: 0 32-bit, 1 8-bit, then folder G (2) inside folder F (3); a folder's contents sit
    // directly below it.
    canvas->controller()->Frame().AddLayer(0, false);
    // The pointer to the inner folder is taken now, before the next add makes the outer folder
    // current.
    neet::CMangaLayer* inner = e->layers.GetCurrentItem();
    canvas->controller()->Frame().AddLayer(0, false);
    const int32_t outer = e->layers.GetCurrentItem()->GetId();
    inner->SetParentId(outer);
    // The parent was set directly on the layer, so the indices derived from parent ids have to be
    // rebuilt before the tree is checked or edited.
    e->RebuildParentIndices();
    ASSERT_TRUE(e->IsTreeConsistent());
    const int outerIndex = 3, innerIndex = 2;
    ASSERT_EQ(e->GetLayer(outerIndex)->GetId(), outer);
    ASSERT_EQ(e->GetLayer(innerIndex), inner);
    const int32_t id0 = e->GetLayer(0)->GetId(), id1 = e->GetLayer(1)->GetId();
    // The last row of the table rests on this: "abc" reads as 0, which is a duplicate only while
    // the bottom layer has id 0.
    ASSERT_EQ(id0, 0);

    struct TCase {
        const char* name;
        int index;
        QString id;
        QString parent;
        bool ok;
    };
    // A parent of -1 means top level. Layer 1 may join the outer folder because it lies directly
    // below that folder's contents: 1, 2, then folder 3. Layer 0 may not, since layer 1 at top
    // level would sit between it and the rest. Index 9 is past the last layer, 3.
    const TCase cases[] = {
        {"another layer's id", 1, QString::number(id0), "-1", false},
        {"own id as parent", outerIndex, QString::number(outer), QString::number(outer), false},
        {"a descendant as parent", outerIndex, QString::number(outer),
         QString::number(inner->GetId()), false},
        {"a raster layer as parent", 0, QString::number(id0), QString::number(id1), false},
        {"an unknown parent", 0, QString::number(id0), "98765", false},
        {"no layer", 9, "500", "-1", false},
        {"a free id at top level", 1, "500", "-1", true},
        {"into the outer folder", 1, QString::number(id1), QString::number(outer), true},
        {"into the folder away from its contents", 0, QString::number(id0), QString::number(outer),
         false},
        // A text that is not a number reads 0, the id of the bottom layer.
        {"text that is not a number", 1, "abc", "-1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        EXPECT_EQ(ApplyLayerId(canvas->controller()->Frame(), c.index, c.id, c.parent), c.ok);
        // One step for an accepted edit, none for a refused one.
        EXPECT_EQ(HistorySteps(canvas).size(), steps + (c.ok ? 1 : 0));
        if (!c.ok) {
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            // Skips the Undo: a refused edit recorded nothing, so Undo would take back an earlier
            // step and damage the tree for the remaining rows.
            continue;
        }
        bool isNumber = false;
        const int id = c.id.toInt(&isNumber);
        EXPECT_EQ(e->GetLayer(c.index)->GetId(), isNumber ? id : 0);
        // Accepted edits are undone so that each row meets the same tree. If layer 1 stayed in the
        // outer folder, layer 0 would no longer be cut off from it and the row that expects a
        // refusal would lose its reason.
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }
}

}  // namespace layer_context_menu_test
