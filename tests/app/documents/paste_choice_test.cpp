// Edit > Paste and File > New via Clipboard through the real window when both clipboards hold
// something: the question which one to read, each pasted answer one labelled history step that
// Undo takes back to the byte, each new document the chosen clipboard's, Cancel changing nothing,
// the choice offered first at the next opening, and no question for a single plain layer or a
// single clipboard.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "canvas/clipboard/clipboard.h"
#include "canvas/clipboard/own_clipboard.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/dialogs/dialog_clip_select.h"

namespace paste_choice_test {
namespace {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using documents_test::NewestStepLabel;

class PasteChoiceTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        QApplication::clipboard()->clear();
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        DialogClipSelect::resetRemembered();
    }
    void TearDown() override {
        neet::ClearOwnClipboard(neet::CMangaManager::Instance());
        DialogClipSelect::resetRemembered();
        DocumentWindowTest::TearDown();
    }

    // A document of two painted layers; with both selected, Copy fills the own clipboard with
    // two layers and the system clipboard with the flat image.
    WidgetCanvas* TwoLayerDocument(bool copyBoth) {
        WidgetCanvas* canvas = NewDocument(96, 64, 72);
        if (!canvas) return nullptr;
        Stroke(canvas, QPointF(10, 20), QPointF(80, 20), 20);
        neet::CMangaEngine* e = canvas->engine();
        int index = -1;
        if (!e->AddLayer(&index, true, false)) return nullptr;
        e->layers.SetCurrent(index);
        e->layers.SelectOnly(index);
        Stroke(canvas, QPointF(10, 44), QPointF(80, 50), 20);
        if (copyBoth) {
            for (int i = 0; i < e->GetLayers()->GetCount(); ++i) e->layers.SetSelected(i, true);
            e->layers.FixSelection();
        }
        Trigger(window->form()->action_EditCopy);
        return canvas;
    }

    int asked = 0;
    std::vector<int> shown;  // the choice checked as each question opened
};

TEST_F(PasteChoiceTest, EachAnswerIsOneLabelledStepAndCancelChangesNothing) {
    WidgetCanvas* canvas = TwoLayerDocument(true);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(neet::CMangaClipboard::HasImage());
    ASSERT_FALSE(neet::IsPlainSingleLayer(neet::CMangaManager::Instance().GetOwnClipboard()));
    MainWindowForm& form = *window->form();

    struct TCase {
        const char* what;
        int pick;  // -1 leaves the checked button as it opened
        bool accept;
        const char* label;  // null: no step
        int layersAdded;
    };
    const TCase cases[] = {
        {"layers as offered", -1, true, "Paste Own Clipboard", 2},
        {"system image", kClipChoiceSystem, true, "Paste (32bpp)", 1},
        {"cancel", kClipChoiceOwn, false, nullptr, 0},
        {"layers chosen", kClipChoiceOwn, true, "Paste Own Clipboard", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = asked;
        script->push([this, c](QWidget* modal) {
            auto* dialog = qobject_cast<DialogClipSelect*>(modal);
            ASSERT_NE(dialog, nullptr) << "the clipboard question was expected";
            ++asked;
            shown.push_back(dialog->choice());
            if (c.pick == kClipChoiceOwn) dialog->layersChoice()->click();
            if (c.pick == kClipChoiceSystem) dialog->systemChoice()->click();
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        // The layers pasted before stay selected together; undoing a step that adds a layer
        // gives the panel its active layer back, not a selection of several.
        canvas->engine()->layers.SelectOnly(canvas->engine()->layers.GetCurrent());
        const neet::TDocumentDigest digest = neet::DigestDocument(*canvas->engine());
        const size_t steps = HistorySteps(canvas).size();
        const int layers = canvas->engine()->GetLayers()->GetCount();
        // The question took the input; the key goes to the window again.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
        Settle();
        ASSERT_TRUE(Drain(canvas));
        EXPECT_EQ(asked, before + 1);
        EXPECT_EQ(canvas->engine()->GetLayers()->GetCount(), layers + c.layersAdded);
        if (!c.label) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(digest, neet::DigestDocument(*canvas->engine())))
                << neet::DescribeDigestDifference(digest, neet::DigestDocument(*canvas->engine()));
            continue;
        }
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), c.label);
        const neet::TDocumentDigest after = neet::DigestDocument(*canvas->engine());
        Trigger(form.action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(digest, neet::DigestDocument(*canvas->engine())))
            << neet::DescribeDigestDifference(digest, neet::DigestDocument(*canvas->engine()));
        Trigger(form.action_EditRedo);
        EXPECT_TRUE(neet::SameDocumentState(after, neet::DigestDocument(*canvas->engine())))
            << neet::DescribeDigestDifference(after, neet::DigestDocument(*canvas->engine()));
    }
    // First use offers the layers; the system image chosen is offered next; a choice made and
    // then cancelled is offered first all the same.
    EXPECT_EQ(shown, (std::vector<int>{kClipChoiceOwn, kClipChoiceOwn, kClipChoiceSystem,
                                       kClipChoiceOwn}));
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(PasteChoiceTest, ASinglePlainLayerPastesTheSystemImageWithoutAsking) {
    WidgetCanvas* canvas = TwoLayerDocument(false);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(neet::IsPlainSingleLayer(neet::CMangaManager::Instance().GetOwnClipboard()));
    const size_t steps = HistorySteps(canvas).size();
    window->onEditPaste();
    Settle();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->unanswered, 0);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Paste (32bpp)");

    // With the system clipboard empty the own clipboard's layer is pasted, unasked.
    QApplication::clipboard()->clear();
    window->onEditPaste();
    Settle();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->unanswered, 0);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 2);
    EXPECT_EQ(NewestStepLabel(canvas), "Paste Own Clipboard");
}

TEST_F(PasteChoiceTest, NewViaClipboardOpensTheChosenClipboardAsAnUntitledDocument) {
    WidgetCanvas* original = TwoLayerDocument(true);
    ASSERT_NE(original, nullptr);
    const documents_test::TDocumentCopy layers = documents_test::CopyDocument(original);
    QAction* action = window->form()->action_FileNewClip;
    neet::CMangaSettings* settings = neet::CMangaManager::Instance().GetSettings();
    ASSERT_NE(settings, nullptr);
    const int32_t resolution = settings->copyResolution;
    settings->copyResolution = 350;

    struct TCase {
        const char* what;
        int pick;    // kClipChoiceCancelled: Cancel
        int layers;  // of the new document; 0: no window
    };
    const TCase cases[] = {
        {"cancel", kClipChoiceCancelled, 0},
        {"layers", kClipChoiceOwn, 2},
        {"system image", kClipChoiceSystem, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::setActiveWindow(window.get());
        script->push([c](QWidget* modal) {
            auto* dialog = qobject_cast<DialogClipSelect*>(modal);
            ASSERT_NE(dialog, nullptr) << "the clipboard question was expected";
            if (c.pick == kClipChoiceCancelled) {
                dialog->reject();
                return;
            }
            (c.pick == kClipChoiceOwn ? dialog->layersChoice() : dialog->systemChoice())->click();
            dialog->accept();
        });
        const size_t windows = window->canvasList().size();
        Trigger(action);
        EXPECT_EQ(script->remaining(), 0);
        if (c.layers == 0) {
            EXPECT_EQ(window->canvasList().size(), windows);
            EXPECT_EQ(window->currentCanvas(), original);
            continue;
        }
        ASSERT_EQ(window->canvasList().size(), windows + 1);
        WidgetCanvas* made = window->currentCanvas();
        ASSERT_NE(made, original);
        EXPECT_EQ(QString::fromStdWString(made->engine()->GetTitle()), "Untitled");
        EXPECT_TRUE(HistorySteps(made).empty());
        const documents_test::TDocumentCopy copy = documents_test::CopyDocument(made);
        EXPECT_EQ(copy.width, layers.width);
        EXPECT_EQ(copy.height, layers.height);
        ASSERT_EQ(int(copy.pixels.size()), c.layers);
        if (c.pick == kClipChoiceOwn) {
            EXPECT_EQ(copy.pixels, layers.pixels);
            EXPECT_EQ(copy.dpi, layers.dpi);
        } else {
            EXPECT_EQ(copy.dpi, 350);
        }
    }
    EXPECT_EQ(script->unanswered, 0);
    settings->copyResolution = resolution;
}

TEST_F(PasteChoiceTest, NewViaClipboardWithoutBothClipboardsNeverAsks) {
    QAction* action = window->form()->action_FileNewClip;
    // Nothing on either clipboard: no window, no question; the entry waits for a system image.
    window->onFileNewClip();
    Settle();
    EXPECT_TRUE(window->canvasList().empty());
    window->updateMenuStates();
    EXPECT_FALSE(action->isEnabled());

    // The own clipboard alone, however rich, opens unasked; so does the system image alone.
    WidgetCanvas* original = TwoLayerDocument(true);
    ASSERT_NE(original, nullptr);
    window->updateMenuStates();
    EXPECT_TRUE(action->isEnabled());
    QApplication::clipboard()->clear();
    window->updateMenuStates();
    EXPECT_FALSE(action->isEnabled());
    window->onFileNewClip();
    Settle();
    ASSERT_EQ(window->canvasList().size(), 2u);
    EXPECT_EQ(window->currentCanvas()->engine()->GetLayers()->GetCount(), 2);
    Trigger(window->form()->action_EditCopy);
    neet::ClearOwnClipboard(neet::CMangaManager::Instance());
    ASSERT_TRUE(neet::CMangaClipboard::HasImage());
    Trigger(action);
    ASSERT_EQ(window->canvasList().size(), 3u);
    EXPECT_EQ(window->currentCanvas()->engine()->GetLayers()->GetCount(), 1);
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace paste_choice_test
