// The Layer menu through the real window on a document: every entry reaches its command through
// the menu state and its guards as one labelled step that Undo takes back to the byte, the adds
// at the layer limit, the question before a delete, and the menu's entry states.
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/command/controller.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"

namespace documents_test {
namespace {

// Drives the Layer menu of a real window and judges each command by the document digest, the layer
// count, the number of history steps and the newest step's label. Entries go through Run, which
// refreshes the menu before triggering; other tests call the window's slots directly, so that only
// the command's own checks stand in the way. Work is drained before results are read after a slot
// call or a table row. The tests share the manager's settings, the window's preferences and the
// script that answers message boxes, so each sets the values its expectations need.
class LayerCommandsTest : public DocumentWindowTest {
protected:
    // The entry as a user reaches it: the menu's state first, then the entry.
    void Run(QAction* action) {
        // Enabled states are worked out here for the layer that is current now. Without the
        // refresh the entry would still carry the state left by whichever layer was current at the
        // last update.
        window->updateLayerMenu();
        Trigger(action);
    }

    // The engine pointer is dereferenced unchecked, so the canvas must already hold a document;
    // the tests assert that NewDocument returned non-null first.
    neet::CMangaEngine& Doc(WidgetCanvas* canvas) { return *canvas->engine(); }
    // Needs a current layer. The reference is good only for the layer that is current at the call,
    // so ask again after a command that adds, merges, removes or undoes.
    neet::CMangaLayer& Current(WidgetCanvas* canvas) {
        return *canvas->engine()->layers.GetCurrentItem();
    }

    // Layers up to the limit straight into the document, no step recorded.
    void FillToLimit(WidgetCanvas* canvas) {
        neet::CMangaEngine& e = Doc(canvas);
        // Each pass adds one layer, or the ASSERT leaves the loop. That ASSERT returns from this
        // helper alone, so the calling test goes on and has to check the count itself.
        while (e.layers.GetCount() < neet::kDocumentMaxLayers) {
            int index = 0;
            ASSERT_NE(e.Add8bppLayer(0, &index, true, false), nullptr);
        }
    }
};

// Writes one character per action in list order, so a failed comparison shows which entry is
// wrong: on, off, on reads "101".
std::string Enabled(const std::vector<QAction*>& actions) {
    std::string bits;
    for (QAction* action : actions) bits += action->isEnabled() ? '1' : '0';
    return bits;
}

TEST_F(LayerCommandsTest, EachEntryIsOneLabelledStepUndoneToTheByte) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    // The stroke is slanted and off centre, so a mirror or a flip gives different pixels. The loop
    // below demands that each entry changes the digest, which an empty layer could not satisfy for
    // the mirror, flip and clear rows.
    Stroke(canvas, QPointF(8, 20), QPointF(50, 24), 12);
    MainWindowForm& f = *window->form();
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    ASSERT_NE(settings, nullptr);
    // The rows below depend on these values: the visibility rows expect a recorded step, the
    // folder row expects a through folder, and the remove row must run without a question because
    // the test ends by checking that no box text was collected.
    settings->undoLayerVisible = true;
    settings->layerFolderType = 0;
    window->prefs().layerRemoveWarning = false;

    // Each starts from the state the one before left. layers: the change in the layer count.
    struct TCase {
        const char* what;
        std::function<void()> run;
        // A null label skips the label check for that row; the step itself is still required.
        const char* label;
        int layers;
        // Runs after the command has drained and before Undo, so it sees the document exactly as
        // the entry left it.
        std::function<bool()> check;  // what the entry did, beyond the count
    };
    // Looks the layer up at each call. A pointer taken once would go on naming an old layer after
    // the first add, merge or undo.
    const auto current = [&] { return &Current(canvas); };
    // The action pointer is captured by value, because the returned closure is called long after
    // this lambda's parameter is gone.
    const auto entry = [this](QAction* action) { return [this, action] { Run(action); }; };
    // The layer-mask entries are hidden: the panel's mask button reaches their slots.
    const auto slot = [this](void (MainWindow::*command)()) {
        // Calls the slot on the window with no menu refresh and no enabled check.
        return [this, command] { (window.get()->*command)(); };
    };
    // The order of the rows matters, since each works on the layer the previous one left current.
    // The layer count runs 1, 2, 3, 4 through the ARGB, density and 1bpp adds, 3 after the merge,
    // 4 after the duplicate, 5, 6, 7 through mask, stencil and folder, 6 after the remove, 7 after
    // combining and 6 after merging that folder. A row put in the middle must leave the type,
    // flags and current layer the next rows rely on. Toggles appear twice to test both directions.
    const TCase cases[] = {
        // The stroked bottom layer first.
        {"LayerHorizontally", entry(f.action_LayerHorizontally), "Layer Mirror", 0,
         [] { return true; }},
        {"LayerVertically", entry(f.action_LayerVertically), "Layer Upside Down", 0,
         [] { return true; }},
        {"LayerAlign4", entry(f.action_LayerAlign4), nullptr, 0, [] { return true; }},
        {"LayerClear", entry(f.action_LayerClear), "Clear (Selected)", 0,
         [&] { return !current()->HasContent(); }},
        {"LayerAddARGB", entry(f.action_LayerAddARGB), "", 1, [&] { return current()->Is32bpp(); }},
        {"LayerAddLM", slot(&MainWindow::onLayerAddLM), "Layer Mask", 0,
         [&] { return current()->HasMask(); }},
        {"LayerEnableLM", slot(&MainWindow::onLayerEnableLM), "Enable LM", 0,
         [&] { return !current()->IsMaskEnabled(); }},
        {"LayerEnableLM", slot(&MainWindow::onLayerEnableLM), "Enable LM", 0,
         [&] { return current()->IsMaskEnabled(); }},
        {"LayerRemoveLM", slot(&MainWindow::onLayerRemoveLM), "Remove Mask", 0,
         [&] { return !current()->HasMask(); }},
        {"LayerAddDensity", entry(f.action_LayerAddDensity), "", 1,
         [&] { return current()->Is8bpp(); }},
        {"LayerAdd1", entry(f.action_LayerAdd1), "Layer Add (1bpp)", 1,
         [&] { return current()->Is1bpp(); }},
        {"LayerConvert8", entry(f.action_LayerConvert8), "Layer (to 8bpp)", 0,
         [&] { return current()->Is8bpp(); }},
        {"LayerConvertStencil", entry(f.action_LayerConvertStencil), "", 0,
         [&] { return current()->GetMasking() && current()->IsStencilType(); }},
        // A stencil asked to be a mask stays masking, with the other type.
        {"LayerConvertMask", entry(f.action_LayerConvertMask), "", 0,
         [&] { return current()->GetMasking() && current()->IsMaskType(); }},
        // The same type again makes it an ordinary layer.
        {"LayerConvertMask", entry(f.action_LayerConvertMask), "", 0,
         [&] { return !current()->GetMasking(); }},
        {"LayerConvert32", entry(f.action_LayerConvert32), "Layer (to 32bpp)", 0,
         [&] { return current()->Is32bpp(); }},
        {"LayerMerge", entry(f.action_LayerMerge), "Merge Down", -1, [] { return true; }},
        {"LayerDuplicate", entry(f.action_LayerDuplicate), "Layer (Duplicate)", 1,
         [] { return true; }},
        {"LayerLock", entry(f.action_LayerLock), "Locked", 0,
         [&] { return current()->GetLocked() != 0; }},
        {"LayerLock", entry(f.action_LayerLock), "Locked", 0,
         [&] { return current()->GetLocked() == 0; }},
        {"LayerProtectAlpha", entry(f.action_LayerProtectAlpha), "ProtectAlpha", 0,
         [&] { return current()->GetProtectAlpha() != 0; }},
        {"LayerDraft", entry(f.action_LayerDraft), "Draft", 0,
         [&] { return current()->GetDraft() != 0; }},
        {"LayerClipping", entry(f.action_LayerClipping), "Clipping", 0,
         [&] { return current()->GetClipping() != 0; }},
        {"LayerVisible", entry(f.action_LayerVisible), "Layer Visible", 0,
         [&] { return !current()->GetVisible(); }},
        {"LayerVisible", entry(f.action_LayerVisible), "Layer Visible", 0,
         [&] { return current()->GetVisible() != 0; }},
        {"LayerAddMask", entry(f.action_LayerAddMask), "Layer Add (Mask)", 1,
         [&] { return current()->Is8bpp() && current()->IsMaskType() && current()->GetMasking(); }},
        {"LayerAddStencil", entry(f.action_LayerAddStencil), "Layer Add (Stencil)", 1,
         [&] { return current()->GetMasking() && current()->IsStencilType(); }},
        {"LayerAddFolder", entry(f.action_LayerAddFolder), "Layer Add (Folder)", 1,
         [&] { return current()->IsFolder() && current()->IsThrough(); }},
        {"LayerRemove", entry(f.action_LayerRemove), "Layer (Deletes)", -1, [] { return true; }},
        {"LayerCombineInFolder", entry(f.action_LayerCombineInFolder), "Combine In Folder", 1,
         [&] { return current()->IsFolder(); }},
        {"LayerMergeFolder", entry(f.action_LayerMergeFolder), "Merge Folder", -1,
         [&] { return current()->Is32bpp(); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(std::to_string(i) + " " + c.what);
        // Digest, step count and layer count are taken afresh for each row, so the expectations
        // are relative to the state the row starts from and not to the new document.
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        const int count = Doc(canvas).layers.GetCount();
        c.run();
        // The command's work has to be finished before the count, the history and the digest are
        // read, otherwise the comparison could catch a half-done state.
        ASSERT_TRUE(Drain(canvas));
        EXPECT_EQ(Doc(canvas).layers.GetCount(), count + c.layers);
        EXPECT_TRUE(c.check());
        // An ASSERT, because the Undo below takes back the newest step. With no step recorded it
        // would undo the previous row's work and throw every later row off.
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        if (c.label) EXPECT_EQ(NewestStepLabel(canvas), c.label);
        const neet::TDocumentDigest after = DocDigest(canvas);
        // Guards the Undo check: a command that recorded a step but changed nothing would
        // otherwise pass it trivially.
        EXPECT_FALSE(neet::SameDocumentState(before, after));
        Trigger(f.action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        // Redo is tested here and also restores the state the next row starts from. Leaving the
        // document undone would break the chain of rows.
        Trigger(f.action_EditRedo);
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
            << neet::DescribeDigestDifference(after, DocDigest(canvas));
    }
    EXPECT_EQ(script->texts, QStringList());
}

TEST_F(LayerCommandsTest, FolderTypeSettingPicksTheNewFoldersBlend) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    // The settings come from a shared manager instance, so the old value is kept and put back at
    // the end for the tests that run later.
    const int32_t saved = settings->layerFolderType;
    for (int32_t type : {0, 1}) {
        settings->layerFolderType = type;
        Run(window->form()->action_LayerAddFolder);
        // Checked first, so that the blend mode compared next is known to be the new folder's and
        // not that of a layer already there.
        ASSERT_TRUE(Current(canvas).IsFolder());
        // The blend mode is expected to equal the setting's own number: 0 gives blend 0 and 1
        // gives blend 1.
        EXPECT_EQ(Current(canvas).GetBlendMode(), type) << type;
    }
    settings->layerFolderType = saved;
}

TEST_F(LayerCommandsTest, AtTheLayerLimitEveryAddDoesNothing) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    FillToLimit(canvas);
    MainWindowForm& f = *window->form();
    const std::vector<QAction*> adds = {f.action_LayerAdd1,           f.action_LayerAddDensity,
                                        f.action_LayerAddARGB,        f.action_LayerAddFolder,
                                        f.action_LayerAddMask,        f.action_LayerAddStencil,
                                        f.action_LayerCombineInFolder};
    // The layers were added behind the window's back, so the menu has to be refreshed before its
    // states mean anything.
    window->updateLayerMenu();
    EXPECT_EQ(Enabled(adds), "0000000");

    // Called straight, past the menu's state, the commands still refuse.
    const neet::TDocumentDigest before = DocDigest(canvas);
    // Count, steps and digest are all compared later, so a command that added a layer and removed
    // it again would still show up as extra history.
    const size_t steps = HistorySteps(canvas).size();
    // Goes further than the menu list above with pen, adjustment and layer-mask adds. The layer
    // mask is refused here as well, though adding one leaves the layer count unchanged in the step
    // test.
    for (auto slot :
         {&MainWindow::onLayerAdd1, &MainWindow::onLayerAddDensity, &MainWindow::onLayerAddARGB,
          &MainWindow::onLayerAddFolder, &MainWindow::onLayerAddMask,
          &MainWindow::onLayerAddStencil, &MainWindow::onLayerAddPen, &MainWindow::onLayerAddAdjust,
          &MainWindow::onLayerAddLM})
        (window.get()->*slot)();
    // Runs kinds 0 to 15 once each, with the flag false for even kinds and true for odd ones: kind
    // 2 gets false, kind 3 gets true. Not one of them may change the document, whatever the kind
    // stands for.
    for (int kind = 0; kind < 16; ++kind) window->runLayerCommand(kind, kind % 2 != 0);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(Doc(canvas).layers.GetCount(), neet::kDocumentMaxLayers);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));

    // One layer fewer and the adds come back.
    Run(f.action_LayerRemove);
    ASSERT_EQ(Doc(canvas).layers.GetCount(), neet::kDocumentMaxLayers - 1);
    window->updateLayerMenu();
    EXPECT_EQ(Enabled(adds), "1111111");
    // The single free place is filled again, which shows that the limit itself is still a legal
    // count and only going past it is refused.
    Run(f.action_LayerAddARGB);
    EXPECT_EQ(Doc(canvas).layers.GetCount(), neet::kDocumentMaxLayers);
}

TEST_F(LayerCommandsTest, DeleteAsksOnlyWhileItsSettingIsOn) {
    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& f = *window->form();
    Run(f.action_LayerAddARGB);
    Run(f.action_LayerAddARGB);
    // One layer from the new document and two added, enough for a cancelled delete, a confirmed
    // one and one without a question before the last layer is reached.
    ASSERT_EQ(Doc(canvas).layers.GetCount(), 3);
    // Copied before the delete because the expected question ends with this name.
    const std::wstring name = Current(canvas).GetName();

    window->prefs().layerRemoveWarning = true;
    // The answer is set before the command runs, since the box opens inside the call and has to
    // find it there.
    script->button(QMessageBox::Cancel);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Run(f.action_LayerRemove);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // The list of texts keeps growing through the test: 1 after Cancel, 2 after Ok, and still 2
    // once the setting is off.
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0],
              "Are you sure you want to delete this layer?\n\n(You can set it to be deleted "
              "without confirmation in the preferences.)\n\n" +
                  QString::fromStdWString(name));

    script->button(QMessageBox::Ok);
    Run(f.action_LayerRemove);
    EXPECT_EQ(Doc(canvas).layers.GetCount(), 2);
    EXPECT_EQ(script->texts.size(), 2);

    window->prefs().layerRemoveWarning = false;
    Run(f.action_LayerRemove);
    EXPECT_EQ(Doc(canvas).layers.GetCount(), 1);
    EXPECT_EQ(script->texts.size(), 2);
    // No box came up without an answer prepared for it, so a stray second question would be
    // noticed here.
    EXPECT_EQ(script->unanswered, 0);
    // The last layer cannot go, and nothing asks.
    window->prefs().layerRemoveWarning = true;
    // Called directly, past the menu entry, with the question switched on again. If the command
    // asked before checking the layer count, the list would grow to 3.
    window->onLayerRemove();
    EXPECT_EQ(Doc(canvas).layers.GetCount(), 1);
    EXPECT_EQ(script->texts.size(), 2);
}

TEST_F(LayerCommandsTest, CommandsRefuseWithoutADocumentAndWhileAStrokeRuns) {
    // Kept in a list because the same commands run twice: once with no document open and once in
    // the middle of a stroke.
    const std::vector<void (MainWindow::*)()> commands = {
        &MainWindow::onLayerAdd1,
        &MainWindow::onLayerAddDensity,
        &MainWindow::onLayerAddARGB,
        &MainWindow::onLayerAddFolder,
        &MainWindow::onLayerAddMask,
        &MainWindow::onLayerAddStencil,
        &MainWindow::onLayerAddLM,
        &MainWindow::onLayerDuplicate,
        &MainWindow::onLayerMerge,
        &MainWindow::onLayerMergeFolder,
        &MainWindow::onLayerCombineInFolder,
        &MainWindow::onLayerRemove,
        &MainWindow::onLayerClear,
        &MainWindow::onLayerClearThrough,
        &MainWindow::onLayerRotateH,
        &MainWindow::onLayerRotateV,
    };
    // No canvas exists yet, so each slot has to return before it touches one. Getting through the
    // loop is most of the check.
    for (auto slot : commands) (window.get()->*slot)();
    // These are tried only without a document; the stroke half below uses the first list alone.
    for (auto slot :
         {&MainWindow::onLayerVisible, &MainWindow::onLayerLock, &MainWindow::onLayerDraft,
          &MainWindow::onLayerConvert8, &MainWindow::onLayerAlign4})
        (window.get()->*slot)();
    EXPECT_TRUE(window->canvasList().empty());

    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    // A second layer and a finished stroke give merge, remove and clear something to act on. If
    // the stroke did not hold them back, the digest would change.
    window->onLayerAddARGB();
    Stroke(canvas, QPointF(8, 20), QPointF(50, 24), 12);
    // Press and move with no release keep the stroke open while the commands are called.
    SendMouse(canvas, QEvent::MouseButtonPress, QPointF(20, 30));
    SendMouse(canvas, QEvent::MouseMove, QPointF(30, 30));
    ASSERT_TRUE(Drain(canvas));
    // The precondition of this half: if the window did not count the stroke as running, a refusal
    // below would prove nothing.
    ASSERT_TRUE(window->isMenuForbidden());
    // Taken after the drain, so the part of the stroke already drawn is in both digests and only a
    // command could make them differ.
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (auto slot : commands) (window.get()->*slot)();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    SendMouse(canvas, QEvent::MouseButtonRelease, QPointF(30, 30));
    ASSERT_TRUE(Drain(canvas));
    Settle();
    // Exactly one step more, the stroke's own. The refused commands neither broke it off nor
    // waited to run after the release.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
}

TEST_F(LayerCommandsTest, MenuEntriesFollowTheCurrentLayer) {
    MainWindowForm& f = *window->form();
    // The order fixes which character of the strings below belongs to which entry: the first is
    // the ARGB add, the seventh the mask conversion, the last the clear.
    const std::vector<QAction*> entries = {
        f.action_LayerAddARGB,     f.action_LayerDuplicate,    f.action_LayerMerge,
        f.action_LayerRemove,      f.action_LayerMergeAll,     f.action_LayerMergeFolder,
        f.action_LayerConvertMask, f.action_LayerProtectAlpha, f.action_LayerClipping,
        f.action_LayerVisible,     f.action_LayerClear};
    window->updateLayerMenu();
    EXPECT_EQ(Enabled(entries), "00000000000");
    for (QAction* hidden : {f.action_LayerAddAdjust, f.action_LayerAddLM, f.action_LayerRemoveLM,
                            f.action_LayerApplyLM, f.action_LayerEnableLM})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    // Pen layers are reachable from the menu.
    EXPECT_TRUE(f.action_LayerAddPen->isVisible());
    // The sub-menus stay reachable.
    EXPECT_TRUE(f.menu_LayerConvert->menuAction()->isEnabled());

    WidgetCanvas* canvas = NewDocument(32, 32, 72);
    ASSERT_NE(canvas, nullptr);
    // In the string below the mask conversion is off and alpha protection on for the new
    // document's layer; the 8bpp layer added later swaps the two.
    window->updateLayerMenu();
    // One layer: no merge, no delete, no clipping on the bottom layer.
    EXPECT_EQ(Enabled(entries), "11000001011");
    EXPECT_TRUE(f.action_LayerVisible->isChecked());

    Run(f.action_LayerAddDensity);
    // Run refreshes the menu before the trigger and not after it, so the states for the new layer
    // need another update. With two layers, merge, remove, merge all and clipping come on, while
    // merge folder stays off because no folder is current.
    window->updateLayerMenu();
    EXPECT_EQ(Enabled(entries), "11111010111");
    EXPECT_FALSE(f.action_LayerConvertMask->isChecked());
    Run(f.action_LayerConvertMask);
    window->updateLayerMenu();
    EXPECT_TRUE(f.action_LayerConvertMask->isChecked());
    // Mask and stencil are two types of one masking state, so at most one of the two entries may
    // carry the check.
    EXPECT_FALSE(f.action_LayerConvertStencil->isChecked());
    Run(f.action_LayerLock);
    window->updateLayerMenu();
    EXPECT_TRUE(f.action_LayerLock->isChecked());
    // A locked layer can neither be removed nor cleared.
    EXPECT_FALSE(f.action_LayerRemove->isEnabled());
    EXPECT_FALSE(f.action_LayerClear->isEnabled());
}

}  // namespace
}  // namespace documents_test
