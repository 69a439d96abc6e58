// The size dialogs through the real window: Edit > Canvas Size, Image Size and Canvas Expansion,
// the timeline's image size, Select > Expand, Contract and Gaussian Blur, and View > Background
// Color. Each OK is one step that Undo takes back to the byte; Cancel, Escape and closing change
// nothing; typed text of any kind gives a clamp or a refusal; a size whose memory cannot be had
// is refused before it starts.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "base/system/memory_budget.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "image/plain/pixel_access.h"
#include "image/plain/resample.h"
#include "image/tiles/scale.h"
#include "image/tiles/tile_image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_bg_color.h"
#include "ui/dialogs/dialog_select_amount.h"
#include "ui/dialogs/size/dialog_canvas_expansion.h"
#include "ui/dialogs/size/dialog_canvas_resize.h"
#include "ui/dialogs/size/dialog_image_size.h"
#include "ui/panels/widget_color.h"
#include "ui/widgets/widget_color_picker.h"

namespace documents_test {
namespace {

// How a dialog is left.
enum TLeave { kOk, kCancel, kEscape, kClose };

// Paired by index with kHostileSize and with the expansion test's own table, so a new text needs
// an entry in both. The texts cover an empty field, no number, a negative, a value too large for a
// double, the two words that number parsers may accept, and 2 to the power 31, one more than a
// 32-bit int holds.
const char* const kHostile[] = {"", "abc", "-7", "1e999", "nan", "inf", "2147483648"};
// What each gives in a size field: no number is the smallest size, the rest by their sign.
const int kHostileSize[] = {1, 1, 1, 20000, 1, 20000, 20000};

// Leaves the dialog by the route a user would take. OK and Cancel are clicked on the dialog's own
// button box, so the dialog must contain one that has the wanted button; Escape and closing go to
// the dialog itself.
void Leave(QDialog* dialog, TLeave how) {
    switch (how) {
        case kOk:
        case kCancel: {
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(
                buttons->button(how == kOk ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                Qt::LeftButton);
            break;
        }
        case kEscape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case kClose:
            dialog->close();
            break;
    }
}

// The radio button takes clicks on its mark and text only: the mark is clicked.
void ClickAnchor(DialogCanvasResize* dialog, int anchor) {
    QRadioButton* button = dialog->anchorButton(anchor);
    // QTest clicks the centre of a widget unless told otherwise, which can miss both mark and text
    // on a wide button. Six pixels in from the left, at half height, lands on the mark.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// A field's text as the user's edit: set, then the slot of textEdited runs.
void Type(QLineEdit* edit, const QString& text) {
    // QLineEdit::setText emits textChanged but not textEdited, so without the emit below a slot
    // tied to user edits would not run. It also skips validators, which lets the hostile texts get
    // into the field.
    edit->setText(text);
    emit edit->textEdited(text);
}

// Fixture for tests that drive modal dialogs through a script. A test first queues its answer with
// Answer, and script->button for a message box that follows, then calls Run, which triggers the
// action and checks that the queue was used up. The order matters: the dialog blocks inside the
// trigger, so an answer queued afterwards would come too late.
class SizeDialogsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // These dialogs remember their values between openings, beyond the life of one dialog
        // object. They are reset before and after each test, so that the first opening shows the
        // defaults whatever ran earlier.
        DialogCanvasExpansion::resetStored();
        DialogSelectExpand::resetStored();
        DialogSelectGauss::resetStored();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        // A test may have set a made-up memory figure, and it does not belong to the fixture
        // object. Setting it to 0 here keeps it from reaching the next test, even when an
        // assertion ended this one early.
        neet::SetAvailableMemoryForTests(0);
        DialogCanvasExpansion::resetStored();
        DialogSelectExpand::resetStored();
        DialogSelectGauss::resetStored();
        DocumentWindowTest::TearDown();
    }

    // Answers the next modal window with a dialog of type D: fill runs on it, then it is left.
    template <class D>
    void Answer(std::function<void(D*)> fill, TLeave how = kOk) {
        // fill and how are copied into the closure because Answer has returned by the time the
        // dialog opens. Locals that fill itself captures by reference must live until the dialog
        // is left, which holds when Run is called in the same scope.
        script->push([fill, how](QWidget* modal) {
            auto* dialog = qobject_cast<D*>(modal);
            // A window of another type is a failure, but it must still be dismissed: left open,
            // its modal loop would hang the test instead of failing it.
            if (!dialog) {
                ADD_FAILURE() << "another window opened: " << modal->metaObject()->className();
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            // An empty fill is allowed and means that the dialog is left exactly as it opened.
            if (fill) fill(dialog);
            Leave(dialog, how);
        });
    }

    // Runs the action and waits for the canvas.
    void Run(QAction* action, WidgetCanvas* canvas) {
        // Brings the enabled state of the actions up to date with the document, since the next
        // line insists on it. A failed ASSERT here returns from Run only, so the calling test goes
        // on with its answer still queued.
        window->updateMenuStates();
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        Trigger(action);
        ASSERT_TRUE(Drain(canvas));
        // Nothing left in the queue shows that the expected dialogs did open; nothing unanswered
        // shows that no further window appeared. Together they catch a command that silently does
        // nothing.
        EXPECT_EQ(script->remaining(), 0);
        EXPECT_EQ(script->unanswered, 0);
    }

    // Undo gives `before` back to the byte, Redo `after`; the step is left undone.
    void UndoRedoExact(WidgetCanvas* canvas, const neet::TDocumentDigest& before) {
        // Taken before the first Undo, so the caller must call this right after its command, while
        // the result still stands. It is what Redo is measured against.
        const neet::TDocumentDigest after = DocDigest(canvas);
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        Trigger(window->form()->action_EditRedo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
            << neet::DescribeDigestDifference(after, DocDigest(canvas));
        // The last Undo puts the document back to `before`, which lets a loop start each round
        // from the same picture. A caller that needs the changed document must check it before
        // calling this.
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
    }

    // Asked of the engine at each use rather than kept, so a helper never holds a layer pointer
    // across a command or an Undo.
    neet::CMangaLayer* Layer(WidgetCanvas* canvas) {
        return canvas->engine()->layers.GetCurrentItem();
    }
    // The one document pixel at (x, y) of the current layer, in its document position.
    void Mark(WidgetCanvas* canvas, int x, int y, uint32_t colour) {
        neet::CMangaLayer* l = Layer(canvas);
        // Layer pixels count from the layer's own corner, so the offset is subtracted: with an
        // offset of -10, document x 0 is layer x 10. This writes straight into the image and
        // records no history step, so marks belong before the digest and the step count are taken.
        l->GetImage32().SetPixel(x - l->GetOffsetX(), y - l->GetOffsetY(), colour);
    }
    // Reads by document position, with the same offset correction as Mark. A check therefore holds
    // whether a command moved the pixels or only the layer's offset.
    uint32_t At(WidgetCanvas* canvas, int x, int y) {
        neet::CMangaLayer* l = Layer(canvas);
        return l->GetImage32().GetPixel(x - l->GetOffsetX(), y - l->GetOffsetY());
    }
};

// --- No document, and leaving without OK
// ----------------------------------------------------------

TEST_F(SizeDialogsTest, WithoutADocumentNoCommandOpensAnything) {
    ASSERT_EQ(window->currentCanvas(), nullptr);
    // The slots are called directly, because the actions could be disabled without a document and
    // would then prove nothing about the slots' own handling of a null canvas.
    window->onEditResize();
    window->onEditResolution();
    window->onEditExpansion();
    window->onAnimeTimelineSettings();
    window->onSelectExpand();
    window->onSelectContract();
    window->onSelectGauss();
    window->onViewBG();
    // Lets pending events run first, so that a window opened with a delay would still be counted
    // below.
    Settle();
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
}

// Three rounds, one for each way of leaving without OK, take every dialog through the same
// document. The digest, step count, checkerboard and modified flag are compared at the end of each
// round against one baseline taken before the first.
TEST_F(SizeDialogsTest, CancelEscapeAndCloseChangeNothing) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 10, 10, 0xFF102030u);
    // Run requires the selection commands to be enabled, so there is a selection to work on. It is
    // made before the digest and the step count, which makes it part of the baseline.
    canvas->controller()->SelectRect(8, 8, 40, 30, 40, 30, 0);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    for (TLeave how : {kCancel, kEscape, kClose}) {
        SCOPED_TRACE(int(how));
        // Each answer changes a value before leaving. Leaving an untouched dialog would also
        // change nothing and would not show that the edit is thrown away.
        Answer<DialogCanvasResize>([](DialogCanvasResize* d) { Type(d->widthField(), "50"); }, how);
        Run(window->form()->action_EditResize, canvas);
        Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) { Type(d->widthField(), "50"); }, how);
        Run(window->form()->action_EditResolution, canvas);
        Answer<DialogTimeline>([](DialogTimeline* d) { Type(d->widthField(), "50"); }, how);
        // The menu hides the entry; its slot runs the dialog all the same.
        window->onAnimeTimelineSettings();
        ASSERT_TRUE(Drain(canvas));
        Answer<DialogCanvasExpansion>([](DialogCanvasExpansion* d) { Type(d->edgeField(0), "5"); },
                                      how);
        Run(window->form()->action_EditExpansion, canvas);
        Answer<DialogSelectExpand>([](DialogSelectExpand* d) { d->amountBox()->setValue(5); }, how);
        Run(window->form()->action_SelectExpand, canvas);
        Answer<DialogSelectExpand>([](DialogSelectExpand* d) { d->amountBox()->setValue(5); }, how);
        Run(window->form()->action_SelectContract, canvas);
        Answer<DialogSelectGauss>([](DialogSelectGauss* d) { d->radiusBox()->setValue(5); }, how);
        Run(window->form()->action_SelectGauss, canvas);
        // The colour dialog is the one here that alters the document's view while it is still
        // open, so leaving it has something to put back: the checkerboard is checked below.
        Answer<DialogBgColor>([](DialogBgColor* d) { Type(d->code()->edit(0), "200"); }, how);
        Run(window->form()->action_ViewBG, canvas);
        EXPECT_EQ(HistorySteps(canvas).size(), steps);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        EXPECT_TRUE(canvas->engine()->checkerBG);
        EXPECT_FALSE(canvas->engine()->IsModified());
    }
    // No message box appeared in any round; a refusal text would have been collected here.
    EXPECT_TRUE(script->texts.isEmpty());
}

// --- Canvas size
// ----------------------------------------------------------------------------------

TEST_F(SizeDialogsTest, CanvasSizeFieldsInEachUnitAndTypedNonsense) {
    // The width of 3000 at 600 dpi makes the units easy to tell apart: 50 % is 1500, 2 inches are
    // 1200, and 10 cm are 10 / 2.54 * 600 = 2362.2, cut to 2362.
    WidgetCanvas* canvas = NewDocument(3000, 64, 600);
    ASSERT_NE(canvas, nullptr);
    struct TCase {
        int unit;  // pixel, %, cm, inch
        const char* text;
        int pixels;
    };
    // Fractions are dropped from both pixels and percent: "12.5" gives 12, and "50.5" gives 1500,
    // not 1515. Results are held to 1 through 20000, so 0.001 inch, which is 0.6 of a pixel,
    // becomes 1, and 20001 becomes 20000.
    const TCase cases[] = {
        {0, "120", 120},     {0, "12.5", 12}, {0, "0", 1},       {0, "20000", 20000},
        {0, "20001", 20000}, {1, "50", 1500}, {1, "50.5", 1500}, {1, "0", 1},
        {2, "10", 2362},     {3, "2", 1200},  {3, "0.001", 1},   {2, "1000000", 20000},
    };
    // Counts the checks made inside the callback. If the dialog never opened, its expectations
    // would be skipped without a failure, and the total at the end reveals that.
    int checked = 0;
    Answer<DialogCanvasResize>(
        [&](DialogCanvasResize* d) {
            for (const TCase& c : cases) {
                d->widthUnitBox()->setCurrentIndex(c.unit);
                Type(d->widthField(), c.text);
                EXPECT_EQ(d->widthPixels(), c.pixels) << c.unit << " " << c.text;
                ++checked;
            }
            // The limits apply to the pixel result, so one table serves all four units. For
            // instance 2147483648 % of a height of 64 is still more than a thousand million pixels
            // and stops at 20000.
            for (int unit = 0; unit < 4; ++unit) {
                d->heightUnitBox()->setCurrentIndex(unit);
                for (size_t i = 0; i < std::size(kHostile); ++i) {
                    Type(d->heightField(), kHostile[i]);
                    // Percent and lengths of a huge number still reach the limit.
                    EXPECT_EQ(d->heightPixels(), kHostileSize[i]) << unit << " " << kHostile[i];
                    ++checked;
                }
            }
        },
        kCancel);
    Run(window->form()->action_EditResize, canvas);
    EXPECT_EQ(checked, int(std::size(cases)) + 4 * int(std::size(kHostile)));
}

// The pixel count is kept apart from the text on show. Were it read back from the rounded "104"
// percent of 96, it would be 99.84 and the last switch would not return to 100.
TEST_F(SizeDialogsTest, UnitSwitchesKeepTheTypedPixels) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    std::vector<std::string> shown;
    Answer<DialogCanvasResize>(
        [&](DialogCanvasResize* d) {
            Type(d->widthField(), "100");
            // The order is cm, inch, percent and then pixels, so the value passes through all the
            // rounded forms before it is shown in pixels again.
            for (int unit : {2, 3, 1, 0}) {
                d->widthUnitBox()->setCurrentIndex(unit);
                shown.push_back(d->widthField()->text().toStdString());
            }
        },
        kCancel);
    Run(window->form()->action_EditResize, canvas);
    // 100 px at 72 dpi: 3.527 cm, 1.388 inch, 104 % of 96; back in pixels exactly 100.
    EXPECT_EQ(shown, (std::vector<std::string>{"3.53", "1.39", "104", "100"}));
}

// Nine rounds start from the same 96 x 64 document, because UndoRedoExact ends with the step
// undone. The marked corner pixel tells where the old picture went.
TEST_F(SizeDialogsTest, NineAnchorsPlaceTheOldPictureAndUndoExactly) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 0, 0, 0xFF112233u);
    // 96 x 64 to 100 x 70: the corner moves by 0, 2 or 4 across and 0, 3 or 6 down.
    const int dx[3] = {0, 2, 4}, dy[3] = {0, 3, 6};
    for (int anchor = 0; anchor < 9; ++anchor) {
        SCOPED_TRACE(anchor);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        Answer<DialogCanvasResize>([anchor](DialogCanvasResize* d) {
            // The centre anchor and the ticked box are expected at each opening, although the
            // previous round clicked another anchor: this dialog does not carry them over.
            EXPECT_EQ(d->anchor(), 4);
            EXPECT_TRUE(d->deleteBox()->isChecked());
            EXPECT_EQ(d->widthField()->text(), "96");
            ClickAnchor(d, anchor);
            Type(d->widthField(), "100");
            Type(d->heightField(), "70");
        });
        Run(window->form()->action_EditResize, canvas);
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        // The dialog's own step, unlabelled (the expansion's is "Resize").
        EXPECT_EQ(NewestStepLabel(canvas), "");
        EXPECT_EQ(canvas->engine()->GetWidth(), 100);
        EXPECT_EQ(canvas->engine()->GetHeight(), 70);
        // Anchors are numbered row by row, so the remainder by 3 is the column and the quotient
        // the row. Anchor 5 is column 2, row 1, and moves the corner to (4, 3).
        EXPECT_EQ(At(canvas, dx[anchor % 3], dy[anchor / 3]), 0xFF112233u);
        UndoRedoExact(canvas, before);
    }
}

// The outline is read from the preview's pixels. The thumbnail is 64 * 200 / 96 = 133 rows high;
// with the top left anchor the outline covers columns 0 to 99 and rows 34 to 100, with the bottom
// right one it starts at column 100 and row 100.
TEST_F(SizeDialogsTest, ThePreviewOutlinesTheNewCanvasByItsAnchor) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // The 200 x 200 view holds a 200 x 133 thumbnail from row 34; half the document is a 100 x 67
    // outline.
    const auto red = [](const QImage& v, int x, int y) {
        // Red has to exceed both other channels by more than 60, which leaves room for an outline
        // that is not pure red yet rejects white and grey.
        const QRgb p = v.pixel(x, y);
        return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
    };
    bool seen = false;
    Answer<DialogCanvasResize>(
        [&](DialogCanvasResize* d) {
            // The reference is held across both redraws, so it shows the new drawing only as long
            // as picture() hands out the same image each time.
            const QImage& view = d->preview()->picture();
            // An ASSERT inside the callback leaves the callback only. `seen` then stays false, and
            // the last line of the test fails as well.
            ASSERT_EQ(view.width(), 200);
            Type(d->widthField(), "48");
            Type(d->heightField(), "32");
            ClickAnchor(d, 0);
            d->preview()->redraw();
            EXPECT_TRUE(red(view, 50, 34));
            EXPECT_TRUE(red(view, 0, 60));
            EXPECT_TRUE(red(view, 99, 60));
            EXPECT_TRUE(red(view, 50, 100));
            // The misses lie one pixel outside the outline, above row 34 and right of column 99,
            // so an outline that is off by one is caught too.
            EXPECT_FALSE(red(view, 50, 33));
            EXPECT_FALSE(red(view, 100, 60));
            ClickAnchor(d, 8);
            d->preview()->redraw();
            EXPECT_TRUE(red(view, 150, 100));
            EXPECT_TRUE(red(view, 100, 150));
            EXPECT_FALSE(red(view, 150, 99));
            EXPECT_FALSE(red(view, 50, 34));
            seen = true;
        },
        kCancel);
    Run(window->form()->action_EditResize, canvas);
    EXPECT_TRUE(seen);
}

// With the size unchanged, OK has work to do only if the box is ticked and a layer reaches
// outside. The test goes through the combinations in turn, and only the last one may add a step.
TEST_F(SizeDialogsTest, AnUnchangedSizeCropsOnlyWithDeleteCroppedAreaAndALayerPastTheEdge) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    const size_t start = HistorySteps(canvas).size();
    // Flush layers: OK records nothing, ticked or not.
    for (bool crop : {true, false}) {
        Answer<DialogCanvasResize>(
            [crop](DialogCanvasResize* d) { d->deleteBox()->setChecked(crop); });
        Run(window->form()->action_EditResize, canvas);
        EXPECT_EQ(HistorySteps(canvas).size(), start);
    }
    // A layer moved 10 to the left reaches past the edge.
    Mark(canvas, 0, 0, 0xFF445566u);
    // The offset is set directly on the layer and leaves no step. The digest is therefore taken
    // after it, as Undo must return to the shifted layer and not to the flush one.
    Layer(canvas)->SetOffset(-10, 0);
    ASSERT_TRUE(canvas->engine()->HasLayersOutsideCanvas());
    const neet::TDocumentDigest before = DocDigest(canvas);
    Answer<DialogCanvasResize>([](DialogCanvasResize* d) { d->deleteBox()->setChecked(false); });
    Run(window->form()->action_EditResize, canvas);
    EXPECT_EQ(HistorySteps(canvas).size(), start);
    // No fill, so the box keeps its opening state, which is ticked; the unticked state of the
    // previous opening is not remembered.
    Answer<DialogCanvasResize>(nullptr);
    Run(window->form()->action_EditResize, canvas);
    ASSERT_EQ(HistorySteps(canvas).size(), start + 1);
    EXPECT_FALSE(canvas->engine()->HasLayersOutsideCanvas());
    EXPECT_EQ(canvas->engine()->GetWidth(), 96);
    UndoRedoExact(canvas, before);
}

// First three commands run with too little memory and must leave the document alone, then one runs
// with plenty and must stop at 20000 a side. Both halves share the same document, so the second
// also shows that the refusals left it usable.
TEST_F(SizeDialogsTest, HugeSizesStopAtTheLargestSideAndMemoryThatDoesNotFitIsRefused) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 5, 5, 0xFF010203u);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // Too little memory for the step and the new layers: message 700, nothing changed.
    neet::SetAvailableMemoryForTests(4096);
    // The answers are used in the order queued: the size dialog first, then the OK button of the
    // message box that reports the refusal. Without the second entry the message would count as an
    // unanswered window.
    Answer<DialogCanvasResize>([](DialogCanvasResize* d) { Type(d->widthField(), "4000"); });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditResize, canvas);
    Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) { Type(d->widthField(), "4000"); });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditResolution, canvas);
    Answer<DialogCanvasExpansion>([](DialogCanvasExpansion* d) { Type(d->edgeField(3), "4000"); });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditExpansion, canvas);
    const QString memory = uiTextTool(kToolTextProcessFailed);
    EXPECT_EQ(script->texts, QStringList({memory, memory, memory}));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    // Plenty of memory is the test's own figure too, not what the machine has free: the answer
    // must not depend on the machine (a thread checker's shadow memory leaves it far less).
    neet::SetAvailableMemoryForTests(uint64_t(1) << 50);

    // 100000 x 100000 becomes the largest canvas, 20000 x 20000.
    Answer<DialogCanvasResize>([](DialogCanvasResize* d) {
        // The top left anchor keeps the old picture in place, which is why the marked pixel can be
        // looked up at (5, 5) again after the canvas has grown.
        ClickAnchor(d, 0);
        Type(d->widthField(), "100000");
        Type(d->heightField(), "100000");
    });
    Run(window->form()->action_EditResize, canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 20000);
    EXPECT_EQ(canvas->engine()->GetHeight(), 20000);
    EXPECT_EQ(At(canvas, 5, 5), 0xFF010203u);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
}

// --- Image size
// -----------------------------------------------------------------------------------

TEST_F(SizeDialogsTest, ImageSizeKeepsProportionsInEachUnit) {
    WidgetCanvas* canvas = NewDocument(2000, 1000, 300);
    ASSERT_NE(canvas, nullptr);
    struct TCase {
        int widthUnit, heightUnit;
        const char* typed;
        const char* height;
    };
    // From 2000 x 1000 at 300 dpi, a width of 4000 gives a height of 2000 pixels: 200 %, 6.67
    // inches or 16.93 cm. The derived height is rounded, so 3 gives 1.5 and shows "2". Text that
    // is no number counts as width 1, and a huge one as 20000, hence "10000".
    const TCase cases[] = {
        {0, 0, "4000", "2000"},  {0, 1, "4000", "200"},         {1, 1, "150", "150"},
        {0, 2, "4000", "16.93"}, {0, 3, "4000", "6.67"},        {0, 0, "3", "2"},
        {0, 0, "abc", "1"},      {0, 0, "2147483648", "10000"},
    };
    std::vector<std::string> got;
    std::string afterSwitch;
    Answer<DialogCanvasReso2>(
        [&](DialogCanvasReso2* d) {
            for (const TCase& c : cases) {
                // The units are set before the width is typed, because the height text is worked
                // out at that edit and in the unit then chosen.
                d->widthUnitBox()->setCurrentIndex(c.widthUnit);
                d->heightUnitBox()->setCurrentIndex(c.heightUnit);
                Type(d->widthField(), c.typed);
                got.push_back(d->heightField()->text().toStdString());
                EXPECT_EQ(got.back(), c.height) << c.typed << " " << c.heightUnit;
            }
            // The proportional height is not the height last typed: switching shows the opening
            // height.
            d->heightUnitBox()->setCurrentIndex(1);
            d->heightUnitBox()->setCurrentIndex(0);
            afterSwitch = d->heightField()->text().toStdString();
            // The mirror image.
            Type(d->heightField(), "500");
            EXPECT_EQ(d->widthField()->text(), "1000");
            // With the tie released, a typed height leaves the width as it was: it still reads
            // 1000 after 700, where the proportion would give 1400.
            d->constrainBox()->setChecked(false);
            Type(d->heightField(), "700");
            EXPECT_EQ(d->widthField()->text(), "1000");
        },
        kCancel);
    Run(window->form()->action_EditResolution, canvas);
    EXPECT_EQ(got.size(), std::size(cases));
    EXPECT_EQ(afterSwitch, "1000");
}

// Three parts in one opening: both size fields in four units, then the resolution field, then the
// tied fields with nonsense and with a resolution of zero.
TEST_F(SizeDialogsTest, HostileTextInEveryImageSizeField) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    int checked = 0;
    Answer<DialogCanvasReso2>(
        [&](DialogCanvasReso2* d) {
            // The tie must be off here. Otherwise typing the height would rewrite the width, and
            // the width check would no longer be about the text typed into it.
            d->constrainBox()->setChecked(false);
            for (int unit = 0; unit < 4; ++unit) {
                d->widthUnitBox()->setCurrentIndex(unit);
                d->heightUnitBox()->setCurrentIndex(unit);
                for (size_t i = 0; i < std::size(kHostile); ++i) {
                    Type(d->widthField(), kHostile[i]);
                    Type(d->heightField(), kHostile[i]);
                    EXPECT_EQ(d->widthPixels(), kHostileSize[i]) << unit << kHostile[i];
                    EXPECT_EQ(d->heightPixels(), kHostileSize[i]) << unit << kHostile[i];
                    ++checked;
                }
            }
            // The resolution: no whole number is 0; cm and inch then give the smallest size.
            for (const char* t : kHostile) {
                // Plain setText is enough for this field, since dpiValue() is asked for directly
                // and the width is typed afterwards, which makes the dialog work with the new
                // resolution.
                d->dpiField()->setText(t);
                const int dpi = d->dpiValue();
                // "-7" is let through because it is a whole number and may come back as it stands.
                // The width check below covers it as well: a length at a resolution of zero or
                // less has to end at 1 pixel.
                EXPECT_TRUE(dpi == 0 || QString(t) == "-7") << t << " " << dpi;
                d->widthUnitBox()->setCurrentIndex(2);
                Type(d->widthField(), "10");
                EXPECT_EQ(d->widthPixels(), 1) << t;
            }
            // Proportional updates of nonsense stay in range.
            d->constrainBox()->setChecked(true);
            d->dpiField()->setText("72");
            d->widthUnitBox()->setCurrentIndex(0);
            d->heightUnitBox()->setCurrentIndex(2);
            // These edits carry no expectation of their own; they run the proportional update,
            // pixels in and cm out, on each hostile text. The check that follows sets a resolution
            // of 0, where the height must read "0.00" and not the result of a division by zero.
            for (const char* t : kHostile) Type(d->widthField(), t);
            d->dpiField()->setText("0");
            Type(d->widthField(), "50");
            EXPECT_EQ(d->heightField()->text(), "0.00");
        },
        kCancel);
    Run(window->form()->action_EditResolution, canvas);
    EXPECT_EQ(checked, 4 * int(std::size(kHostile)));
}

// Changing only the resolution must keep width, height and pixels. The test does this in the image
// size dialog, undoes it, and then does the same from the timeline's dialog, followed there by a
// change of size.
TEST_F(SizeDialogsTest, AResolutionAloneIsOneStepThatResamplesNothing) {
    WidgetCanvas* canvas = NewDocument(96, 64, 600);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 3, 4, 0xFF0A0B0Cu);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // Nothing changed: no step.
    Answer<DialogCanvasReso2>(nullptr);
    Run(window->form()->action_EditResolution, canvas);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) { d->dpiField()->setText("300"); });
    Run(window->form()->action_EditResolution, canvas);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(canvas->engine()->GetDpi(), 300);
    EXPECT_EQ(canvas->engine()->GetWidth(), 96);
    EXPECT_EQ(At(canvas, 3, 4), 0xFF0A0B0Cu);
    UndoRedoExact(canvas, before);
    EXPECT_EQ(canvas->engine()->GetDpi(), 600);
    // The timeline's dialog alike.
    Answer<DialogTimeline>([](DialogTimeline* d) { d->dpiField()->setText("144"); });
    // The menu hides the entry; its slot runs the dialog all the same.
    window->onAnimeTimelineSettings();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(canvas->engine()->GetDpi(), 144);
    // Again steps + 1 and not + 2, because UndoRedoExact left the earlier resolution step undone
    // and this one takes its place.
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    // Its new size is an unlabelled step.
    Answer<DialogTimeline>([](DialogTimeline* d) { Type(d->widthField(), "48"); });
    // The menu hides the entry; its slot runs the dialog all the same.
    window->onAnimeTimelineSettings();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(canvas->engine()->GetWidth(), 48);
    // Only the width was typed; 48 is half of 96, and the tied height follows from 64 to 32.
    EXPECT_EQ(canvas->engine()->GetHeight(), 32);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 2);
    EXPECT_EQ(NewestStepLabel(canvas), "");
}

// At exactly three times the size each source pixel must become a 3 x 3 block, so the whole result
// can be predicted and compared pixel by pixel.
TEST_F(SizeDialogsTest, NearestNeighbourTriplesACheckerboardKeepingItsTwoColours) {
    WidgetCanvas* canvas = NewDocument(16, 12, 72);
    ASSERT_NE(canvas, nullptr);
    const uint32_t a = 0xFF204060u, b = 0xFFF0E0D0u;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) Mark(canvas, x, y, (x + y) % 2 ? a : b);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) {
        // Entry 1 of the interpolation box is nearest neighbour, and entry 1 of the unit boxes is
        // percent. Both units are switched so that the tied height reads "300" too.
        d->interpolationBox()->setCurrentIndex(1);
        d->widthUnitBox()->setCurrentIndex(1);
        d->heightUnitBox()->setCurrentIndex(1);
        Type(d->widthField(), "300");
        EXPECT_EQ(d->heightField()->text(), "300");
    });
    Run(window->form()->action_EditResolution, canvas);
    ASSERT_EQ(canvas->engine()->GetWidth(), 48);
    ASSERT_EQ(canvas->engine()->GetHeight(), 36);
    EXPECT_EQ(NewestStepLabel(canvas), "Resolution");
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(At(canvas, x, y), ((x / 3) + (y / 3)) % 2 ? a : b) << x << "," << y;
    UndoRedoExact(canvas, before);
}

// Tile memory handed back to the pool with garbage in it is what the resized layer's tiles are
// made of; every pixel is still the area resampler's, and the step undoes exactly.
TEST_F(SizeDialogsTest, ImageSizeOverRecycledTileMemoryGivesTheResamplersPixels) {
    WidgetCanvas* canvas = NewDocument(700, 530, 72);
    ASSERT_NE(canvas, nullptr);
    // The fixed seed gives the same picture in each run, so a difference can be reproduced.
    std::mt19937 rng(58);
    for (int y = 0; y < 530; ++y)
        for (int x = 0; x < 700; ++x) {
            const uint32_t v = rng();
            // Every 97th column, starting at x 5, has the top alpha bit cleared and gets an alpha
            // from 0 to 127; the other columns are opaque. The resampler thus has to mix different
            // alphas next to each other.
            Mark(canvas, x, y, x % 97 == 5 ? v & 0x7FFFFFFFu : v | 0xFF000000u);
        }
    neet::CImageTile32 painted;
    // A copy made before the command, because the expected picture has to be computed from the old
    // pixels once the layer holds the new ones.
    ASSERT_TRUE(painted.CopyFrom(Layer(canvas)->GetImage32()));
    const neet::TDocumentDigest before = DocDigest(canvas);
    {
        // The block makes 8 x 8 = 64 tiles, fills them with 0xA5 and frees them at its closing
        // brace, before the resize runs. The result needs 4 x 4 = 16 tiles of 128, fewer than were
        // freed, so tiles that are not fully written can show up as wrong pixels.
        neet::CImageTile32 junk(128 * 8, 128 * 8);
        ASSERT_TRUE(junk.EnsureTilesInRect(0, 0, junk.width, junk.height));
        for (int i = 0; i < junk.columns * junk.rows; ++i)
            std::fill_n(junk.tiles[i]->pixels, size_t(128) * 128 * 4, uint8_t(0xA5));
    }
    Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) { Type(d->widthField(), "512"); });
    Run(window->form()->action_EditResolution, canvas);
    const int w = canvas->engine()->GetWidth(), h = canvas->engine()->GetHeight();
    ASSERT_EQ(w, 512);
    // 530 * 512 / 700 is 387.66, and the tied height is rounded to 388.
    ASSERT_EQ(h, 388);
    neet::CImage32 expected(w, h);
    ASSERT_TRUE(neet::ScaleTileToImage32(expected, painted, 0, 0, w, h, neet::kResampleArea));
    // Differences are added up and checked once; one expectation for each of the 198656 pixels
    // could flood the log.
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differ += At(canvas, x, y) != neet::GetPixel(expected, x, y);
    EXPECT_EQ(differ, 0);
    UndoRedoExact(canvas, before);
}

// The checkerboard has two colours only, so a third one in the result betrays averaging. The last
// case uses the standard method at the same size and must produce more than two, which shows that
// the check can tell the methods apart.
TEST_F(SizeDialogsTest, NearestNeighbourKeepsTheTwoColoursAtRatiosThatAreNoWholeMultiple) {
    const uint32_t a = 0xFF204060u, b = 0xFFF0E0D0u;
    struct TCase {
        const char* percent;
        int method;  // 0 standard, 1 nearest
        int width, height;
        bool onlyTwo;
    };
    // Sizes from percent are cut, not rounded: 33 % of 16 x 12 is 5.28 x 3.96 and gives 5 x 3, and
    // 170 % is 27.2 x 20.4 and gives 27 x 20.
    const TCase cases[] = {
        {"250", 1, 40, 30, true},
        {"170", 1, 27, 20, true},
        {"33", 1, 5, 3, true},
        {"250", 0, 40, 30, false},  // averaging makes colours between the two
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.percent) + " method " + std::to_string(c.method));
        // A new document for each case, so the size, pixels and history of one do not carry into
        // the next.
        WidgetCanvas* canvas = NewDocument(16, 12, 72);
        ASSERT_NE(canvas, nullptr);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) Mark(canvas, x, y, (x + y) % 2 ? a : b);
        const neet::TDocumentDigest before = DocDigest(canvas);
        Answer<DialogCanvasReso2>([&c](DialogCanvasReso2* d) {
            d->interpolationBox()->setCurrentIndex(c.method);
            d->widthUnitBox()->setCurrentIndex(1);
            d->heightUnitBox()->setCurrentIndex(1);
            Type(d->widthField(), c.percent);
        });
        Run(window->form()->action_EditResolution, canvas);
        ASSERT_EQ(canvas->engine()->GetWidth(), c.width);
        ASSERT_EQ(canvas->engine()->GetHeight(), c.height);
        std::set<uint32_t> colours;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) colours.insert(At(canvas, x, y));
        if (c.onlyTwo)
            EXPECT_EQ(colours, (std::set<uint32_t>{a, b}));
        else
            EXPECT_GT(colours.size(), 2u);
        UndoRedoExact(canvas, before);
    }
}

// Here memory is not short; the engine is told to fail while the command is already under way.
// Both size commands must report it, drop the step they began and leave the document as it was.
TEST_F(SizeDialogsTest, AResamplingTheEngineRefusesLeavesNoStepAndIsReported) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 1, 1, 0xFF0000FFu);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // 0 makes the engine refuse and stays in force for both commands; -1 further down switches the
    // refusal off again.
    canvas->engine()->failCanvasAfter = 0;
    Answer<DialogCanvasReso2>([](DialogCanvasReso2* d) { Type(d->widthField(), "48"); });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditResolution, canvas);
    Answer<DialogCanvasResize>([](DialogCanvasResize* d) { Type(d->widthField(), "48"); });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditResize, canvas);
    canvas->engine()->failCanvasAfter = -1;
    const QString memory = uiTextTool(kToolTextProcessFailed);
    EXPECT_EQ(script->texts, QStringList({memory, memory}));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    // The mark was written without a step, so an Undo on offer here could come only from one of
    // the failed commands.
    EXPECT_FALSE(canvas->canvas()->CanUndo());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
}

// --- Canvas expansion
// ------------------------------------------------------------------------------

TEST_F(SizeDialogsTest, ExpansionAddsTheTickedEdgesAndRemembersEverything) {
    // Four openings of one dialog, each written down by `record` as it appears, so the list at the
    // end shows what was remembered from one to the next, after OK and after Cancel.
    WidgetCanvas* canvas = NewDocument(1000, 800, 350);
    ASSERT_NE(canvas, nullptr);
    Mark(canvas, 0, 0, 0xFF778899u);
    // First opening: every edge ticked, "0" in pixels; OK still records a step.
    std::vector<std::string> opened;
    // Writes each edge as tick, text, unit and "(off)" for a disabled field. An unticked edge
    // holding 900 reads "-900pixel(off)", while "+-7pixel" is a ticked edge whose text is -7.
    const auto record = [&opened](DialogCanvasExpansion* d) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += std::string(d->edgeBox(i)->isChecked() ? "+" : "-") +
                 d->edgeField(i)->text().toStdString() +
                 d->edgeUnit(i)->currentText().toStdString() +
                 (d->edgeField(i)->isEnabled() ? "" : "(off)") + " ";
        opened.push_back(s);
    };
    const size_t steps = HistorySteps(canvas).size();
    Answer<DialogCanvasExpansion>(record);
    Run(window->form()->action_EditExpansion, canvas);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Resize");
    EXPECT_EQ(canvas->engine()->GetWidth(), 1000);

    // Above 100, left 50; below unticked whatever it holds; right -7 counts as nothing.
    const neet::TDocumentDigest before = DocDigest(canvas);
    // Edges are numbered above, below, left, right. The width becomes 1000 + 50 and the height 800
    // + 100; the 900 below is left out. The old corner therefore lands at (50, 100).
    Answer<DialogCanvasExpansion>([&](DialogCanvasExpansion* d) {
        record(d);
        Type(d->edgeField(0), "100");
        Type(d->edgeField(1), "900");
        QTest::mouseClick(d->edgeBox(1), Qt::LeftButton);
        EXPECT_FALSE(d->edgeField(1)->isEnabled());
        EXPECT_FALSE(d->edgeUnit(1)->isEnabled());
        Type(d->edgeField(2), "50");
        Type(d->edgeField(3), "-7");
    });
    Run(window->form()->action_EditExpansion, canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 1050);
    EXPECT_EQ(canvas->engine()->GetHeight(), 900);
    EXPECT_EQ(At(canvas, 50, 100), 0xFF778899u);
    UndoRedoExact(canvas, before);

    // One inch at 350 dpi is 350 pixels; in pixels the field shows the amount kept, and a
    // cancelled opening is remembered too.
    Answer<DialogCanvasExpansion>(
        [&](DialogCanvasExpansion* d) {
            record(d);
            // This dialog's units are pixel, cm and inch, without the percent of the size dialogs,
            // so 2 is inch here. One inch is kept as 350 pixels, and switching to cm last leaves
            // "2.54" for the next opening.
            d->edgeUnit(3)->setCurrentIndex(2);
            Type(d->edgeField(3), "1");
            EXPECT_EQ(d->edgePixels(3), 350);
            d->edgeUnit(3)->setCurrentIndex(0);
            EXPECT_EQ(d->edgeField(3)->text(), "350");
            d->edgeUnit(3)->setCurrentIndex(1);
        },
        kCancel);
    Run(window->form()->action_EditExpansion, canvas);
    Answer<DialogCanvasExpansion>(record, kCancel);
    Run(window->form()->action_EditExpansion, canvas);
    // The first two entries are alike because the first OK changed no value. The third shows the
    // raw text "-7" kept although it added nothing, and the fourth shows the cm left by a
    // cancelled opening.
    const std::vector<std::string> expected = {
        "+0pixel +0pixel +0pixel +0pixel ",
        "+0pixel +0pixel +0pixel +0pixel ",
        "+100pixel -900pixel(off) +50pixel +-7pixel ",
        "+100pixel -900pixel(off) +50pixel +2.54cm ",
    };
    EXPECT_EQ(opened, expected);
}

// Unlike the canvas size dialog, which holds a typed size to the limit, the expansion refuses when
// old size and edges together exceed 20000.
TEST_F(SizeDialogsTest, ExpansionPastTheLargestSideIsRefused) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // 96 + 19904 is exactly the largest side; one more is refused, and so are amounts that are
    // each within bounds but not together.
    Answer<DialogCanvasExpansion>([](DialogCanvasExpansion* d) {
        Type(d->edgeField(2), "19904");
        Type(d->edgeField(3), "1");
    });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditExpansion, canvas);
    // The huge amount is held to 20000 for the edge, but with the old height of 64 the sum is too
    // large. The left and right edges are set back to 0 because the dialog remembers them from the
    // refused opening, and the width would otherwise be refused first.
    Answer<DialogCanvasExpansion>([](DialogCanvasExpansion* d) {
        Type(d->edgeField(0), "1e999");
        Type(d->edgeField(2), "0");
        Type(d->edgeField(3), "0");
    });
    script->button(QMessageBox::Ok);
    Run(window->form()->action_EditExpansion, canvas);
    ASSERT_EQ(script->texts.size(), 2);
    EXPECT_TRUE(script->texts[0].contains("20000"));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    Answer<DialogCanvasExpansion>([](DialogCanvasExpansion* d) {
        // Clears the remembered "1e999" above; the right edge still holds the "0" of the previous
        // opening, so only the 19904 on the left counts.
        Type(d->edgeField(0), "0");
        Type(d->edgeField(2), "19904");
    });
    Run(window->form()->action_EditExpansion, canvas);
    EXPECT_EQ(canvas->engine()->GetWidth(), 20000);
}

// Runs the hostile texts through four edges and three units, which is where the factor 12 in the
// final count comes from.
TEST_F(SizeDialogsTest, HostileTextInEveryExpansionField) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // An edge adds nothing for no number; the limit for the huge ones.
    const int expected[] = {0, 0, 0, 20000, 0, 20000, 20000};
    int checked = 0;
    Answer<DialogCanvasExpansion>(
        [&](DialogCanvasExpansion* d) {
            for (int edge = 0; edge < 4; ++edge)
                for (int unit = 0; unit < 3; ++unit) {
                    d->edgeUnit(edge)->setCurrentIndex(unit);
                    for (size_t i = 0; i < std::size(kHostile); ++i) {
                        Type(d->edgeField(edge), kHostile[i]);
                        EXPECT_EQ(d->edgePixels(edge), expected[i])
                            << edge << " " << unit << " " << kHostile[i];
                        ++checked;
                    }
                }
        },
        kCancel);
    Run(window->form()->action_EditExpansion, canvas);
    EXPECT_EQ(checked, 12 * int(std::size(kHostile)));
}

// --- Selection grow, shrink and blur -------------------------------------------------------------

TEST_F(SizeDialogsTest, GrowShrinkAndBlurAreOneLabelledStepEach) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    // The rectangle starts at column 20. Growing by 3 takes in columns 17 to 19, and shrinking by
    // 3 removes 20 to 22, so the pixels at x 17 and x 22 are the last ones each command has to
    // reach.
    canvas->controller()->SelectRect(20, 16, 40, 24, 40, 24, 0);
    const auto selected = [canvas](int x, int y) {
        // The selection is fetched at each call, because a command or Undo in between may have put
        // another object in its place.
        const neet::CMangaSelection* s =
            canvas->engine()->GetSelection(canvas->engine()->currentSelection);
        return s->mask.GetPixel(x, y);
    };
    std::vector<std::string> opened;
    // A pixel each command changes: outside and grown in, inside and shrunk off, on the edge and
    // softened.
    struct TCase {
        QAction* action;
        int value;
        const char* label;
        int x, y;
        int before;
        int low, high;  // the range the pixel ends in
    };
    const TCase cases[] = {
        {window->form()->action_SelectExpand, 3, "Select (Extend)", 17, 28, 0, 255, 255},
        {window->form()->action_SelectContract, 3, "Select (Shrink)", 22, 28, 255, 0, 0},
        {window->form()->action_SelectGauss, 4, "Select (Gauss)", 20, 28, 255, 1, 254},
    };
    // Each case ends undone by UndoRedoExact, so all three start from the same rectangle and the
    // `before` values in the table hold.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(selected(c.x, c.y), c.before);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        // Queued on the script directly and not through Answer, because the three commands use two
        // dialog classes. The spin box found as a child serves them all, and c is copied into the
        // closure.
        script->push([&opened, c](QWidget* modal) {
            auto* spin = modal->findChild<QSpinBox*>();
            opened.push_back(modal->windowTitle().toStdString() + "|" + spin->text().toStdString());
            spin->setValue(c.value);
            Leave(qobject_cast<QDialog*>(modal), kOk);
        });
        Run(c.action, canvas);
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), c.label);
        EXPECT_GE(selected(c.x, c.y), c.low);
        EXPECT_LE(selected(c.x, c.y), c.high);
        UndoRedoExact(canvas, before);
    }
    // Contract opens with 3, the amount just used for Expand, as the two commands share one stored
    // value. The blur keeps its own and opens with 10.
    EXPECT_EQ(opened, (std::vector<std::string>{"Expand|1", "Contract|3", "Gaussian Blur|10"}));
}

// Values survive Cancel and Escape, and Expand hands its amount and its tick to Contract. None of
// these openings may add a step.
TEST_F(SizeDialogsTest, TheAmountDialogsRememberCancelledValuesAndClampTyping) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    canvas->controller()->SelectRect(20, 16, 40, 24, 40, 24, 0);
    const size_t steps = HistorySteps(canvas).size();
    Answer<DialogSelectExpand>(
        [](DialogSelectExpand* d) {
            EXPECT_EQ(d->amountBox()->value(), 1);
            EXPECT_FALSE(d->roundBox()->isChecked());
            // Typing past 100 holds the value to 100; leaving the field shows the held value.
            QTest::keyClicks(d->amountBox(), "250");
            EXPECT_EQ(d->amountBox()->value(), 100);
            // Ctrl+A selects the old text so that the next keys replace it and are not appended.
            QTest::keyClick(d->amountBox(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->amountBox(), "0");
            EXPECT_EQ(d->amountBox()->value(), 1);
            QTest::keyClick(d->amountBox(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->amountBox(), "101");
            EXPECT_EQ(d->amountBox()->value(), 100);
            // Makes the spin box take its text as it does when the focus leaves, without moving
            // the focus; the text then has to show the held 100 instead of the typed 101.
            d->amountBox()->interpretText();
            EXPECT_EQ(d->amountBox()->text(), "100");
            d->roundBox()->setChecked(true);
        },
        kCancel);
    Run(window->form()->action_SelectExpand, canvas);
    Answer<DialogSelectExpand>(
        [](DialogSelectExpand* d) {
            EXPECT_EQ(d->amountBox()->value(), 100);
            EXPECT_TRUE(d->roundBox()->isChecked());
        },
        kEscape);
    Run(window->form()->action_SelectContract, canvas);
    Answer<DialogSelectGauss>([](DialogSelectGauss* d) { QTest::keyClicks(d->radiusBox(), "7"); },
                              kCancel);
    Run(window->form()->action_SelectGauss, canvas);
    Answer<DialogSelectGauss>([](DialogSelectGauss* d) { EXPECT_EQ(d->radiusBox()->value(), 7); },
                              kCancel);
    Run(window->form()->action_SelectGauss, canvas);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
}

// --- Background colour
// ----------------------------------------------------------------------------

TEST_F(SizeDialogsTest, TheBackgroundFollowsTheCodeLiveAndOkRecordsByTheRules) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    neet::CMangaEngine* e = canvas->engine();
    ASSERT_TRUE(e->checkerBG);
    // The stored colour exists even while the checkerboard hides it, and it is what the dialog has
    // to start from and bring back on Cancel.
    const uint32_t white = e->bgColor;
    const neet::TDocumentDigest transparent = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // While open the colour shows and follows the code field; Cancel brings the checkerboard back.
    Answer<DialogBgColor>(
        [e, white](DialogBgColor* d) {
            EXPECT_FALSE(e->checkerBG);
            QLineEdit* red = d->code()->edit(0);
            // Real key presses here instead of Type, so the field's own input handling is part of
            // the test. Selecting first makes "12" replace the old digits.
            red->selectAll();
            QTest::keyClicks(red, "12");
            // Field 0 is red, the third byte of the colour: 12 is 0x0C, so the red byte becomes
            // 0x0C while green and blue keep their old values. The mask leaves alpha out of the
            // comparison.
            EXPECT_EQ(e->bgColor & 0xFFFFFFu, (white & 0x00FFFFu) | 0x0C0000u);
            EXPECT_EQ(d->color() & 0xFF0000u, 0x0C0000u);
        },
        kCancel);
    Run(window->form()->action_ViewBG, canvas);
    EXPECT_TRUE(e->checkerBG);
    EXPECT_EQ(e->bgColor, white);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);

    // OK with the same colour on a transparent document: a step, and the document is opaque.
    Answer<DialogBgColor>(nullptr);
    Run(window->form()->action_ViewBG, canvas);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
    EXPECT_EQ(NewestStepLabel(canvas), "Change Background Color");
    EXPECT_FALSE(e->checkerBG);
    // Setting alpha on both sides limits the comparison to red, green and blue, so a changed alpha
    // does not count.
    EXPECT_EQ(e->bgColor | 0xFF000000u, white | 0xFF000000u);

    // Opaque and unchanged: nothing.
    Answer<DialogBgColor>(nullptr);
    Run(window->form()->action_ViewBG, canvas);
    EXPECT_EQ(HistorySteps(canvas).size(), steps + 1);

    // A new colour: one step that Undo takes back.
    const neet::TDocumentDigest opaque = DocDigest(canvas);
    Answer<DialogBgColor>([](DialogBgColor* d) {
        d->code()->edit(2)->selectAll();
        QTest::keyClicks(d->code()->edit(2), "0");
    });
    Run(window->form()->action_ViewBG, canvas);
    ASSERT_EQ(HistorySteps(canvas).size(), steps + 2);
    EXPECT_EQ(e->bgColor & 0xFFu, 0u);
    UndoRedoExact(canvas, opaque);
    // UndoRedoExact has already taken back the colour change, so this Undo takes back the step
    // before it, the one that made the document opaque. The first digest and the checkerboard must
    // then both return.
    Trigger(window->form()->action_EditUndo);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_TRUE(neet::SameDocumentState(transparent, DocDigest(canvas)));
    EXPECT_TRUE(e->checkerBG);
}

}  // namespace
}  // namespace documents_test
