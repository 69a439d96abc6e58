// The Layer menu's dialogs through the real window: the properties dialog previews colour,
// halftone and effect live on the layer it was opened for, Cancel puts them back and records
// nothing, OK is one step that undoes to the state before the dialog; the offset dialog moves and
// remembers, refusing incomplete and oversized entries; Merge All remembers its boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <cstdint>
#include <string>

#include "app/form/main_window_form.h"
#include "canvas/controller/controller.h"
#include "engine/anime/anime.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "ui/dialogs/dialog_layer_prop.h"
#include "ui/dialogs/dialog_layer_values.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/text/dialog_text.h"
#include "ui/widgets/widget_trackbar.h"

namespace layer_dialogs_window_test {

using documents_test::DocumentWindowTest;
using documents_test::HistorySteps;
using documents_test::NewestStepLabel;

// Replaces the field's text by typing over it, as a user would (textEdited follows each key).
void Retype(QLineEdit* field, const QString& text) {
    // The old text must be selected before the keys arrive, because typing then replaces the
    // selection instead of adding to it.
    field->setFocus();
    field->selectAll();
    // An empty string would send no key and leave the field as it was, so emptying is done by one
    // Backspace, which deletes the selection and still counts as an edit by the user.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Snapshot of a layer's effect, held by value. The tests need a copy because the dialog changes
// the layer's own effect in place, and a reference would change along with it.
struct TEffect {
    int type = 0;
    int width = 0;
    int alpha = 0;
    bool ignore = false;
    bool operator==(const TEffect& o) const {
        return type == o.type && width == o.width && alpha == o.alpha && ignore == o.ignore;
    }
};

// The braces fill TEffect by position, so the order here must follow its fields: type, width,
// alpha, ignore. The layer must not be null.
TEffect EffectOf(const neet::CMangaLayer* layer) {
    const neet::CMangaLayerEffect& e = layer->GetEffect();
    return {e.type, e.edgeWidth, e.edgeAlpha, e.ignoreBorder};
}

class LayerDialogsWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        // The base fixture is set up first. The dialog memory outlives a single test, so without
        // the reset an earlier test's offsets and merge boxes would show up in the next one's
        // first opening.
        DocumentWindowTest::SetUp();
        DialogMemory().Reset();
    }

    // A new layer of the Layer menu's kind above the current one; it becomes current.
    neet::CMangaLayer* AddLayer(WidgetCanvas* canvas, int kind) {
        // The kind is the number the engine's AddLayer takes. In these tests 3 gives an 8-bit
        // layer, 0 a folder and 11 a text layer. The returned pointer is the engine's own layer,
        // so callers see the dialog's live edits through it.
        canvas->controller()->Frame().AddLayer(kind, false);
        return canvas->engine()->layers.GetCurrentItem();
    }

    // Opens the properties dialog by its menu entry and hands it to edit, then OK or Cancel.
    void RunProperties(const std::function<void(DialogLayerProp*)>& edit, bool ok) {
        // Set by the handler only if the modal really is the properties dialog. Without it, a
        // command that opened something else would skip edit and all the checks in it unnoticed.
        bool seen = false;
        // The answer is queued before the command is triggered, because the dialog is modal and
        // has to be answered while Trigger is still running. That is also why the handler may
        // capture locals by reference.
        script->push([&](QWidget* modal) {
            auto* dialog = qobject_cast<DialogLayerProp*>(modal);
            seen = dialog != nullptr;
            if (dialog) edit(dialog);
            // The modal is closed even when the cast failed, so a wrong dialog gives a failed
            // check below rather than a test that waits on an open window.
            if (ok)
                static_cast<QDialog*>(modal)->accept();
            else
                static_cast<QDialog*>(modal)->reject();
        });
        Trigger(window->form()->action_LayerPropDialog);
        EXPECT_TRUE(seen);
        EXPECT_EQ(script->remaining(), 0);
    }
};

// The same edits run twice, first cancelled and then accepted. The order matters: Cancel must
// bring back the starting values, which the second pass checks again on opening, and only the OK
// pass leaves a step to undo.
TEST_F(LayerDialogsWindowTest, EightBitLayerPreviewsLiveCancelRestoresOkIsOneStep) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = AddLayer(canvas, 3);
    ASSERT_TRUE(layer && layer->Is8bpp());
    // Colours are 0xAARRGGBB, so the red field of this one should open on 0x10, which is 16.
    layer->SetColor(0xFF102030u);
    // Layer halftone types start at 1, with 0 for none, while the combo starts at index 0. Type 2
    // is therefore shown as index 1.
    ASSERT_TRUE(layer->SetHalftone(2, 45, true));
    layer->SetName(L"ink");
    // Taken after the setters above, so their values belong to the state that both Cancel and undo
    // have to reach.
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RunProperties(
            [&](DialogLayerProp* d) {
                // It opens on the layer's values.
                EXPECT_TRUE(d->halftoneCheck()->isChecked());
                EXPECT_EQ(d->halftoneTypeCombo()->currentIndex(), 1);
                EXPECT_EQ(d->densityCombo()->currentText(), QStringLiteral("45"));
                EXPECT_EQ(d->channelField(0)->text(), QStringLiteral("16"));
                EXPECT_EQ(d->nameField()->text(), QStringLiteral("ink"));
                // Typed channels apply at once; the validator blocks 300, an emptied edit is 0.
                Retype(d->channelField(0), QStringLiteral("200"));
                // 200 is 0xC8 and replaces only the red byte: 0xFF102030 becomes 0xFFC82030.
                EXPECT_EQ(layer->GetColor(), 0xFFC82030u);
                Retype(d->channelField(1), QStringLiteral("300"));
                // The keys 3 and 0 are accepted, but the last 0 would make 300, which is over 255,
                // so the field stops at 30.
                EXPECT_EQ(d->channelField(1)->text(), QStringLiteral("30"));
                Retype(d->channelField(2), QString());
                // Green is now 30, or 0x1E, and blue is 0, which gives 0xFFC81E00.
                EXPECT_EQ(layer->GetColor(), 0xFFC81E00u);
                // A density that is not a number applies 60 lines when the type changes.
                d->densityCombo()->setCurrentText(QStringLiteral("abc"));
                // The density text is read when the type changes, so each density below is
                // followed by a move to a different index. Selecting the index already current
                // would signal nothing. The indices go 1, 0, 2, 1.
                d->halftoneTypeCombo()->setCurrentIndex(0);
                EXPECT_EQ(layer->GetHalftoneType(), 1);
                EXPECT_EQ(layer->GetHalftoneLine(), 60);
                d->densityCombo()->setCurrentText(QStringLiteral("7"));
                d->halftoneTypeCombo()->setCurrentIndex(2);
                EXPECT_EQ(layer->GetHalftoneType(), 3);
                // The line count is held between 10 and 100: the 7 typed here is raised to 10, and
                // the 150 below is lowered to 100.
                EXPECT_EQ(layer->GetHalftoneLine(), 10);
                d->densityCombo()->setCurrentText(QStringLiteral("150"));
                // Ends on index 1, the type the layer started with, so after OK it is the line
                // count, not the type, that differs from the start.
                d->halftoneTypeCombo()->setCurrentIndex(1);
                EXPECT_EQ(layer->GetHalftoneLine(), 100);
                // Name and draft are not checked while the dialog is open; their values are read
                // from the layer after OK.
                Retype(d->nameField(), QStringLiteral("screen"));
                d->draftCheck()->setChecked(true);
            },
            ok);
        // A cancelled run must leave both the number of steps and the whole document as they were.
        // The step checks that follow apply to OK alone.
        if (!ok) {
            EXPECT_EQ(HistorySteps(canvas).size(), steps);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
                << neet::DescribeDigestDifference(before, DocDigest(canvas));
            continue;
        }
        // An assertion, because the undo below only means something if its target is the one step
        // this dialog recorded.
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        // The step carries an empty label, unlike Merge All, which names its step.
        EXPECT_EQ(NewestStepLabel(canvas), "");
        EXPECT_EQ(layer->GetColor(), 0xFFC81E00u);
        EXPECT_EQ(layer->GetHalftoneType(), 2);
        EXPECT_EQ(layer->GetHalftoneLine(), 100);
        EXPECT_EQ(layer->GetName(), L"screen");
        EXPECT_EQ(layer->GetDraft(), 1);
        // One undo has to take back colour, halftone, name and draft together, since OK recorded
        // them as a single step.
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }
}

// One edit function serves both runs. It clicks the ignore box once and expects it to end up on,
// so the second run also depends on Cancel having cleared the flag again.
TEST_F(LayerDialogsWindowTest, EffectCancelRestoresEveryValueAndUndoOfOkDoesToo) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    ASSERT_TRUE(layer && layer->Is32bpp());
    layer->GetEffect().type = 1;
    layer->GetEffect().SetEdgeWidth(4);
    layer->GetEffect().SetEdgeAlpha(200);
    // A colour other than black, so that the change to opaque black made by OK can be told from
    // Cancel, which must keep it.
    layer->SetColor(0xFF336699u);
    const TEffect original = EffectOf(layer);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    const auto edit = [&](DialogLayerProp* d) {
        // A 32-bit layer has no drawing colour to choose, so the dialog has no colour picker for
        // it.
        EXPECT_EQ(d->picker(), nullptr);
        EXPECT_EQ(d->effectCombo()->currentIndex(), 1);
        EXPECT_EQ(d->widthLabel()->text(), QStringLiteral("4 px"));
        EXPECT_TRUE(d->ignoreCheck()->isEnabled());
        d->effectCombo()->setCurrentIndex(2);
        // The handler is called directly after the index is set, so the check does not depend on a
        // change made from code reaching it by a signal.
        d->onComboEffect();
        EXPECT_EQ(layer->GetEffect().type, 2);
        // The click is aimed at the box near the left edge. A check box reacts only over its box
        // and label, so the centre of a wide one can miss.
        QTest::mouseClick(d->ignoreCheck(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(4, d->ignoreCheck()->height() / 2));
        EXPECT_TRUE(layer->GetEffect().ignoreBorder);
        // "None" turns the width controls off.
        d->effectCombo()->setCurrentIndex(0);
        // Passing through "None" and back shows that it only disables the controls: the width of
        // 4, the alpha of 200 and the ignore flag must still be there when type 2 is chosen again.
        d->onComboEffect();
        EXPECT_EQ(d->widthLabel()->text(), QStringLiteral("---"));
        EXPECT_FALSE(d->ignoreCheck()->isEnabled());
        d->effectCombo()->setCurrentIndex(2);
        d->onComboEffect();
    };
    // Cancel comes first, so that the accepted run starts from the original effect and records a
    // single step.
    RunProperties(edit, false);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(EffectOf(layer) == original);
    EXPECT_EQ(layer->GetColor(), 0xFF336699u);

    RunProperties(edit, true);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    // Only the type and the ignore flag differ from the original; width 4 and alpha 200 come
    // through the edits unchanged.
    EXPECT_TRUE((EffectOf(layer) == TEffect{2, 4, 200, true}));
    // A layer without a drawing colour leaves with opaque black.
    EXPECT_EQ(layer->GetColor(), 0xFF000000u);
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    // The effect is compared by value as well as through the digest, so a failure shows at once
    // whether the effect itself was not restored.
    EXPECT_TRUE(EffectOf(layer) == original);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    // Redo must bring back the accepted values, which shows that the step holds the state after
    // the dialog as well as the one before it.
    Trigger(window->form()->action_EditRedo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE((EffectOf(layer) == TEffect{2, 4, 200, true}));
}

// The dialog stays with its layer when another one becomes current while it is open: the live
// edits, the restore and the history step all concern the layer it was opened for.
TEST_F(LayerDialogsWindowTest, DialogEditsRestoresAndRecordsTheLayerItWasOpenedFor) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    neet::CMangaLayer* other = AddLayer(canvas, 3);
    // Read before the next layer is added. That layer goes directly above this one, so its index
    // is otherIndex + 1, which the Cancel branch uses below.
    const int otherIndex = e->layers.GetCurrent();
    neet::CMangaLayer* opened = AddLayer(canvas, 3);
    ASSERT_TRUE(other && opened && other != opened);
    // Both layers start with the same colour, so an edit that reached the wrong one would show in
    // either check.
    other->SetColor(0xFF000000u);
    opened->SetColor(0xFF000000u);
    const neet::TDocumentDigest before = DocDigest(canvas);

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RunProperties(
            [&](DialogLayerProp* d) {
                // The current layer changes while the dialog is open. From here on, code that
                // asked for the current layer instead of the remembered one would edit other.
                e->layers.SetCurrent(otherIndex);
                Retype(d->channelField(0), QStringLiteral("255"));
                d->densityCombo()->setCurrentText(QStringLiteral("30"));
                // click() acts like the user and emits clicked, which setChecked would not.
                // Ticking the box takes the halftone from type 0 to type 1.
                d->halftoneCheck()->click();
                EXPECT_EQ(opened->GetColor(), 0xFFFF0000u);
                EXPECT_EQ(opened->GetHalftoneType(), 1);
                EXPECT_EQ(other->GetColor(), 0xFF000000u);
                EXPECT_EQ(other->GetHalftoneType(), 0);
            },
            ok);
        // Whatever the button, the layer that was merely current when the dialog closed must be
        // untouched.
        EXPECT_EQ(other->GetColor(), 0xFF000000u);
        EXPECT_EQ(other->GetHalftoneType(), 0);
        EXPECT_EQ(opened->GetColor(), ok ? 0xFFFF0000u : 0xFF000000u);
        EXPECT_EQ(opened->GetHalftoneType(), ok ? 1 : 0);
        // The dialog opens for the current layer, and the handler left other as current. It has to
        // be switched back before the digest is compared and before the OK run.
        if (!ok) {
            // Back on the opened layer for the next run.
            e->layers.SetCurrent(otherIndex + 1);
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
                << neet::DescribeDigestDifference(before, DocDigest(canvas));
        }
    }
    // The other layer is still current here, so the undo also shows that the step refers to the
    // layer it was recorded for.
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(opened->GetColor(), 0xFF000000u);
    EXPECT_EQ(opened->GetHalftoneType(), 0);
    EXPECT_EQ(other->GetColor(), 0xFF000000u);
}

TEST_F(LayerDialogsWindowTest, EmptiedNameKeepsTheOldNameAndTheFrameRowNeedsAnimation) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    layer->SetName(L"keep me");
    RunProperties(
        [&](DialogLayerProp* d) {
            // Animation is off in a new document, so the dialog has no frame row and the accessor
            // returns null.
            EXPECT_EQ(d->frameSpin(), nullptr);
            Retype(d->nameField(), QString());
        },
        true);
    // OK with an emptied name does not clear it: the layer keeps the name it had.
    EXPECT_EQ(layer->GetName(), L"keep me");
}

TEST_F(LayerDialogsWindowTest,
       FramesAreAskedOfTopLevelLayersInAnimationAndTextLayersOpenTheTextDialog) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    // Switched on before the dialog opens, since the frame row is there only while animation is
    // enabled.
    e->GetAnime()->enabled = true;
    neet::CMangaLayer* layer = e->layers.GetCurrentItem();
    RunProperties(
        [&](DialogLayerProp* d) {
            // An assertion inside a lambda leaves only the lambda. RunProperties still closes the
            // dialog, so a missing row fails here without blocking the test.
            ASSERT_NE(d->frameSpin(), nullptr);
            EXPECT_EQ(d->frameSpin()->value(), 1);
            d->frameSpin()->setValue(5);
        },
        true);
    EXPECT_EQ(layer->GetFrameNumber(), 5);

    // Inside a folder the row is not there and the count stays.
    canvas->controller()->Frame().AddLayer(0, false);
    const int32_t folder = e->layers.GetCurrentItem()->GetId();
    canvas->controller()->Frame().AddLayer(5, false);
    neet::CMangaLayer* inner = e->layers.GetCurrentItem();
    inner->SetParentId(folder);
    // The parent was set by id, so the parent indices are rebuilt before the dialog is opened on
    // the layer.
    e->RebuildParentIndices();
    RunProperties([&](DialogLayerProp* d) { EXPECT_EQ(d->frameSpin(), nullptr); }, true);
    // The dialog was accepted, yet without the row there is no value to apply and the frame count
    // stays at 1.
    EXPECT_EQ(inner->GetFrameNumber(), 1);

    // A text layer opens its own editor, the text dialog; cancelled, nothing is recorded.
    canvas->controller()->Frame().AddLayer(11, false);
    ASSERT_TRUE(e->layers.GetCurrentItem()->IsText());
    // Counted only after the text layer has been added, so that adding it is not mistaken for
    // something the dialog recorded.
    const size_t steps = HistorySteps(canvas).size();
    bool textDialog = false;
    // RunProperties cannot be used here because it expects the properties dialog, while the same
    // menu entry opens another one for text.
    script->push([&](QWidget* modal) {
        textDialog = qobject_cast<DialogText*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    Trigger(window->form()->action_LayerPropDialog);
    EXPECT_TRUE(textDialog);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
}

// The rows run in sequence on one document. Each opening must show the last accepted offsets, so a
// refused row is checked twice: it moves nothing, and the next opening still shows the older
// values.
TEST_F(LayerDialogsWindowTest, OffsetDialogMovesRemembersAndRefusesBadEntries) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // Gives the layer pixels that visibly move. The line from x 30 to 60 at y 30 goes to 10 to 40
    // at y 35 with the first offset, still inside the 96 by 64 canvas.
    Stroke(canvas, QPointF(30, 30), QPointF(60, 30), 10);
    const size_t steps = HistorySteps(canvas).size();
    struct TCase {
        const char* x;
        const char* y;
        bool moves;
        int shownX;  // what the next opening shows
        int shownY;
    };
    // Refused are a missing y, values far too large in either direction even though both fit an
    // int, and text that is not a number. After the first row the remembered pair stays -20, 5
    // until the last row replaces it with 7, -3.
    const TCase cases[] = {
        {"-20", "5", true, -20, 5},         {"10", "", false, -20, 5},
        {"2147483647", "0", false, -20, 5}, {"0", "-65521", false, -20, 5},
        {"abc", "3", false, -20, 5},        {"7", "-3", true, 7, -3},
    };
    size_t expected = steps;
    // The first opening shows zeros because SetUp has reset the dialog memory.
    QString lastX = QStringLiteral("0"), lastY = QStringLiteral("0");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        // Taken again for each row, because accepted moves stay in the document and the next row
        // starts from them.
        const neet::TDocumentDigest before = DocDigest(canvas);
        script->push([&](QWidget* modal) {
            auto* d = qobject_cast<DialogLayerMove*>(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->xField()->text(), lastX);
            EXPECT_EQ(d->yField()->text(), lastY);
            Retype(d->xField(), QString::fromLatin1(c.x));
            Retype(d->yField(), QString::fromLatin1(c.y));
            d->accept();
        });
        Trigger(window->form()->action_LayerMoveOfs);
        ASSERT_TRUE(Drain(canvas));
        if (c.moves) ++expected;
        EXPECT_EQ(HistorySteps(canvas).size(), expected);
        // Works in both directions: an accepted row must change the document, and a refused one
        // must leave it identical.
        EXPECT_EQ(neet::SameDocumentState(before, DocDigest(canvas)), !c.moves);
        // These are the values to expect at the next opening, not what was typed. After the row
        // with 10 and no y, the fields must still show -20 and 5.
        lastX = QString::number(c.shownX);
        lastY = QString::number(c.shownY);
    }
    // Cancel moves nothing and keeps the remembered offsets.
    script->push([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Trigger(window->form()->action_LayerMoveOfs);
    EXPECT_EQ(HistorySteps(canvas).size(), expected);
    EXPECT_EQ(DialogLayerMove::rememberedX(), 7);
    EXPECT_EQ(DialogLayerMove::rememberedY(), -3);
}

// Undoing the merge brings the layers back but not the dialog's boxes, which are remembered
// outside the document's history.
TEST_F(LayerDialogsWindowTest, MergeAllIsOneStepAndTheNextOpeningShowsTheBoxesChosen) {
    WidgetCanvas* canvas = NewDocument(64, 48, 72);
    ASSERT_NE(canvas, nullptr);
    AddLayer(canvas, 5);
    AddLayer(canvas, 5);
    // Set before the digest is taken, so it is part of the state the undo is compared with.
    canvas->engine()->checkerBG = false;
    const int layersBefore = canvas->engine()->layers.GetCount();
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    script->push([](QWidget* modal) {
        auto* d = qobject_cast<DialogLayerMerge*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->withBackground->isEnabled());
        EXPECT_TRUE(d->withBackground->isChecked());
        // Two boxes are moved away from their defaults and the third is left alone, so the next
        // opening can tell remembered choices from default ones.
        d->withBackground->setChecked(false);
        d->keepText->setChecked(true);
        d->accept();
    });
    Trigger(window->form()->action_LayerMergeAll);
    ASSERT_TRUE(Drain(canvas));
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Merge All");
    // Only a drop in the count is required here, not an exact number of remaining layers.
    EXPECT_LT(canvas->engine()->layers.GetCount(), layersBefore);
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));

    // The checks sit inside the handler and would be skipped if no dialog opened; this flag makes
    // that a failure.
    bool shown = false;
    script->push([&](QWidget* modal) {
        auto* d = qobject_cast<DialogLayerMerge*>(modal);
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_FALSE(d->withBackground->isChecked());
        EXPECT_TRUE(d->keepText->isChecked());
        EXPECT_FALSE(d->keepInvisible->isChecked());
        d->reject();
    });
    Trigger(window->form()->action_LayerMergeAll);
    EXPECT_TRUE(shown);
    // The undo took the count back to its starting value, and the rejected dialog must leave it
    // there.
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
}

TEST_F(LayerDialogsWindowTest, WithoutADocumentTheDialogCommandsChangeNothing) {
    ASSERT_EQ(window->currentCanvas(), nullptr);
    // The properties and merge commands open nothing; the offset dialog's OK finds no canvas.
    Trigger(window->form()->action_LayerPropDialog);
    // No answer is queued for either command, so a dialog opened by one of them would be counted
    // as unanswered and fail the check at the end.
    Trigger(window->form()->action_LayerMergeAll);
    script->push([](QWidget* modal) {
        auto* d = qobject_cast<DialogLayerMove*>(modal);
        ASSERT_NE(d, nullptr);
        d->xField()->setText(QStringLiteral("5"));
        d->yField()->setText(QStringLiteral("5"));
        d->accept();
    });
    Trigger(window->form()->action_LayerMoveOfs);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
    // The typed 5 was not kept: without a canvas the offsets are neither applied nor remembered.
    EXPECT_EQ(DialogLayerMove::rememberedX(), 0);
}

TEST_F(LayerDialogsWindowTest, OffsetOpenedFromTheMenuShowsTheLastValuesUntilTheMemoryIsReset) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // The entry is enabled only over something to move.
    Stroke(canvas, QPointF(30, 30), QPointF(60, 30), 10);
    // Each opening reports what its fields show, then types the next values or cancels.
    QString shownX, shownY;
    // One opening of the dialog through the real menu. Null arguments mean look and cancel;
    // otherwise the values are typed and accepted.
    const auto open = [&](const char* x, const char* y) {
        // Cleared first, so that text left from an earlier opening cannot satisfy the checks if
        // the handler does not run.
        shownX.clear();
        shownY.clear();
        script->push([&, x, y](QWidget* modal) {
            auto* d = qobject_cast<DialogLayerMove*>(modal);
            ASSERT_NE(d, nullptr);
            // The fields are read before anything is typed, since the next lines overwrite what
            // the dialog opened with.
            shownX = d->xField()->text();
            shownY = d->yField()->text();
            if (!x) {
                d->reject();
                return;
            }
            Retype(d->xField(), QString::fromLatin1(x));
            Retype(d->yField(), QString::fromLatin1(y));
            d->accept();
        });
        // The entry is clicked in its menu instead of being triggered directly, so a disabled
        // entry makes this fail.
        ASSERT_TRUE(
            ClickMenuEntry(window->form()->menu_Layer, window->form()->action_LayerMoveOfs));
        ASSERT_TRUE(Drain(canvas));
        EXPECT_EQ(script->remaining(), 0);
    };
    open("12", "-4");
    EXPECT_EQ(shownX, QStringLiteral("0"));
    EXPECT_EQ(shownY, QStringLiteral("0"));
    // The next opening starts from the values given last time.
    open(nullptr, nullptr);
    EXPECT_EQ(shownX, QStringLiteral("12"));
    EXPECT_EQ(shownY, QStringLiteral("-4"));
    // The same values are read straight from the shared memory, which shows where the dialog takes
    // them from and what Reset clears below.
    EXPECT_EQ(DialogMemory().layers.move.offsetX, 12);
    EXPECT_EQ(DialogMemory().layers.move.offsetY, -4);
    // One reset and the dialog opens as on a fresh start.
    DialogMemory().Reset();
    // The document still has its moved stroke; only the dialog memory was reset, so the zeros come
    // from there.
    open(nullptr, nullptr);
    EXPECT_EQ(shownX, QStringLiteral("0"));
    EXPECT_EQ(shownY, QStringLiteral("0"));
}

}  // namespace layer_dialogs_window_test
