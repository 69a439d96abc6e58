// Select > Draw Selection Border through the real window: the dialog's three choices give their
// band in the brush colour as one "Fill (Border)" step that Undo takes back to the byte, Cancel
// records nothing, the choices preset the next opening, and without a selection there is neither
// dialog nor step.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/main_window_docks.h"
#include "brush/engine/brush_manager.h"
#include "canvas/controller/controller.h"
#include "canvas/core/manager.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "image/plain/image.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/history/document_digest.h"
#include "tests/ui/window_active.h"
#include "ui/dialogs/dialog_border.h"

namespace documents_test {
namespace {

// Drives the border dialog by script: a test queues an answer, opens the entry, waits for the
// canvas to drain, then compares the pixels, the history and the document digest. The answer has
// to be queued first, because the modal dialog holds up the call that opens it. Each opening is
// also written down as text before it is changed, which lets tests check the presets. Those
// presets live in static state of the dialog class, so the fixture resets them around each test.
constexpr uint32_t kBorderColour = 0xFF2060A0u;
// The selection: columns 20..59, rows 16..39 of a 96 x 64 document.
constexpr int kLeft = 20, kTop = 16, kWidth = 40, kHeight = 24;
// A row in the middle of the selection, with 12 selected rows above it and 11 below. The bands
// whose columns are checked reach at most 3 pixels inward, so this row crosses only their left and
// right sides, clear of the corners that rounding could change.
constexpr int kRow = 28;

class SelectBorderWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The stored choices outlive both dialog and test. Starting from the defaults is what
        // makes the first opening predictable: On Boundary, 2, round.
        DialogBorder::resetStored();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    void TearDown() override {
        DialogBorder::resetStored();
        DocumentWindowTest::TearDown();
    }

    // Gives a document with the selection and brush colour in place, or null when none could be
    // made. The selection is set through the controller, so the menu states are refreshed by hand;
    // the entry has to be enabled before its shortcut or action can work.
    WidgetCanvas* SelectedDocument() {
        WidgetCanvas* canvas = NewDocument(96, 64, 72);
        if (!canvas) return nullptr;
        canvas->controller()->SelectRect(kLeft, kTop, kWidth, kHeight, kWidth, kHeight, 0);
        canvas->manager()->GetBrushManager()->SetForeColor(kBorderColour);
        window->updateMenuStates();
        return canvas;
    }

    // Ctrl+B, the shortcut of the entry.
    void PressCtrlB() {
        // A window shortcut fires only while its window is active, and a dialog opened earlier may
        // have taken the activation.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_B, Qt::ControlModifier);
        Settle();
    }

    // Answers the border dialog: records what it opened with, sets the choices (a position below
    // 0 leaves them) and clicks OK or Cancel.
    void Answer(int position, int width, bool round, bool ok) {
        // The answer runs later, inside the modal dialog, so the choices are captured by value;
        // the fixture itself must outlive it.
        script->push([=](QWidget* modal) {
            auto* dialog = qobject_cast<DialogBorder*>(modal);
            if (!dialog) {
                ADD_FAILURE() << "the border dialog was expected";
                // Closing the unexpected dialog lets its modal loop end, so the test fails instead
                // of hanging.
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            // Recorded before any choice is set, so the text holds what the dialog was preset
            // with.
            opened.push_back(dialog->windowTitle().toStdString() + "|" +
                             dialog->positionBox()->currentText().toStdString() + "|" +
                             std::to_string(dialog->widthBox()->value()) + "|" +
                             (dialog->roundBox()->isChecked() ? "round" : "square"));
            if (position >= 0) {
                dialog->positionBox()->setCurrentIndex(position);
                // The width is typed into the spin box's inner field, so it passes the same
                // validation as a user's keys. Selecting the text first makes the digits replace
                // the old value: typing 3 over 2 gives 3, not 23.
                QLineEdit* edit = dialog->widthBox()->findChild<QLineEdit*>();
                edit->selectAll();
                QTest::keyClicks(edit, QString::number(width));
                dialog->roundBox()->setChecked(round);
            }
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
    }

    // One "title|position|width|corner" entry per border dialog, in the order they opened,
    // cancelled ones included.
    std::vector<std::string> opened;
};

// Columns of row kRow whose layer pixel is the border colour.
std::vector<int> PaintedColumns(WidgetCanvas* canvas) {
    // Reads the current layer, so the border must have been painted there. Any pixel on the row
    // that is neither empty nor exactly the border colour is a failure, which rules out blended
    // edges.
    const neet::CMangaLayer* layer = canvas->engine()->layers.GetCurrentItem();
    std::vector<int> out;
    for (int x = 0; x < 96; ++x) {
        const uint32_t p = layer->GetImage32().GetPixel(x, kRow);
        if (p == kBorderColour)
            out.push_back(x);
        else if (p != 0)
            ADD_FAILURE() << "column " << x << " holds " << std::hex << p;
    }
    return out;
}

TEST_F(SelectBorderWindowTest, EachPositionIsOneStepInTheBrushColourUndoneToTheByte) {
    WidgetCanvas* canvas = SelectedDocument();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(window->form()->action_SelectBorder->isEnabled());
    struct TCase {
        int position;
        int width;
        bool round;
        std::vector<int> columns;
    };
    // Positions are 0 Inside, 1 Outside and 2 On Boundary, measured against selected columns
    // 20..59. Width 5 on the boundary gives 17..19 outside and 20..21 inside on the left, mirrored
    // as 58..59 and 60..62 on the right.
    const TCase cases[] = {
        {0, 3, false, {20, 21, 22, 57, 58, 59}},
        {1, 3, false, {17, 18, 19, 60, 61, 62}},
        {2, 4, true, {18, 19, 20, 21, 58, 59, 60, 61}},
        // An odd width puts the larger half outside.
        {2, 5, false, {17, 18, 19, 20, 21, 58, 59, 60, 61, 62}},
        {0, 1, false, {20, 59}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " width " << c.width);
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        Answer(c.position, c.width, c.round, true);
        PressCtrlB();
        ASSERT_TRUE(Drain(canvas));
        // Nothing left in the script means the shortcut really opened the dialog and used up the
        // answer.
        EXPECT_EQ(script->remaining(), 0);
        ASSERT_EQ(HistorySteps(canvas).size(), steps + 1);
        EXPECT_EQ(NewestStepLabel(canvas), "Fill (Border)");
        EXPECT_EQ(PaintedColumns(canvas), c.columns);
        const neet::TDocumentDigest after = DocDigest(canvas);
        EXPECT_EQ(DialogBorder::storedPosition(), c.position);
        EXPECT_EQ(DialogBorder::storedWidth(), c.width);
        EXPECT_EQ(DialogBorder::storedRound(), c.round);

        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        Trigger(window->form()->action_EditRedo);
        ASSERT_TRUE(Drain(canvas));
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)))
            << neet::DescribeDigestDifference(after, DocDigest(canvas));
        // Ends the pass on the unpainted layer. Otherwise the Inside band at 20..22 would still be
        // there when the Outside case expects only 17..19 and 60..62.
        Trigger(window->form()->action_EditUndo);
        ASSERT_TRUE(Drain(canvas));
    }
    EXPECT_EQ(script->unanswered, 0);
    // The first opening shows the defaults; each later one the choices of the OK before it.
    const std::vector<std::string> expected = {
        "Draw Selection Border|On Boundary|2|round", "Draw Selection Border|Inside|3|square",
        "Draw Selection Border|Outside|3|square", "Draw Selection Border|On Boundary|4|round",
        "Draw Selection Border|On Boundary|5|square"};
    // Five cases give five openings, so the last choices, Inside with width 1, appear in no entry.
    EXPECT_EQ(opened, expected);
}

TEST_F(SelectBorderWindowTest, TheNavigatorPictureShowsTheBorder) {
    window->dock(kDockNavi)->show();
    WidgetCanvas* canvas = SelectedDocument();
    ASSERT_NE(canvas, nullptr);
    Settle();
    // Fetches the picture anew on each call and counts pixels of exactly the border colour. A
    // missing picture counts as 0, so only the final check proves that there is one.
    const auto bordered = [canvas] {
        const neet::CImage32* navi = canvas->engine()->naviImage.get();
        int count = 0;
        for (int y = 0; navi && y < navi->Height(); ++y)
            for (int x = 0; x < navi->Width(); ++x) count += *navi->PixelPtr(x, y) == kBorderColour;
        return count;
    };
    ASSERT_EQ(bordered(), 0);
    // Sixteen pixels outside fills columns 4..19 and 60..75 and rows 0..15 and 40..55, which just
    // fits above the selection and leaves a broad area of pure colour to find.
    Answer(1, 16, false, true);
    Trigger(window->form()->action_SelectBorder);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(NewestStepLabel(canvas), "Fill (Border)");
    EXPECT_GT(bordered(), 0);
}

TEST_F(SelectBorderWindowTest, CancelRecordsNothingAndKeepsTheChoices) {
    WidgetCanvas* canvas = SelectedDocument();
    ASSERT_NE(canvas, nullptr);
    Answer(0, 10, false, true);
    Trigger(window->form()->action_SelectBorder);
    ASSERT_TRUE(Drain(canvas));
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();

    // All three choices differ from the accepted Inside, 10, square, so storing any of them on
    // Cancel would show below.
    Answer(1, 7, true, false);
    Trigger(window->form()->action_SelectBorder);
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    EXPECT_EQ(DialogBorder::storedPosition(), 0);
    EXPECT_EQ(DialogBorder::storedWidth(), 10);
    EXPECT_FALSE(DialogBorder::storedRound());

    // The next opening shows the choices of the last OK, not those given up.
    Answer(-1, 0, false, false);
    Trigger(window->form()->action_SelectBorder);
    // Guards the index below: one accepted and two cancelled openings make three entries.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "Draw Selection Border|Inside|10|square");
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(SelectBorderWindowTest, WidthsOutsideTheRangeOrNotNumbersNeverReachTheDocument) {
    WidgetCanvas* canvas = SelectedDocument();
    ASSERT_NE(canvas, nullptr);
    struct TCase {
        const char* typed;
        int width;  // what the dialog passes on
    };
    // The spin box takes digits only and holds the value to 1..128: a typed 0 or 129 leaves the
    // field's value where it was, letters are not typed at all.
    const TCase cases[] = {
        {"128", 128}, {"129", 12}, {"0", 2}, {"nan", 2}, {"-4", 4}, {"1e999", 19},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogBorder dialog(window.get());
        QLineEdit* edit = dialog.widthBox()->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        // Settles text that is only an unfinished entry, such as "0", into a valid value, here the
        // earlier 2. The dialog is never run, so no button or focus change does this.
        dialog.widthBox()->interpretText();
        EXPECT_EQ(dialog.borderWidth(), c.width);
        EXPECT_GE(dialog.borderWidth(), kBorderWidthMin);
        EXPECT_LE(dialog.borderWidth(), kBorderWidthMax);
    }
    // Stored choices outside the offered ones are ignored.
    DialogBorder::storeSettings(5, 0, true);
    DialogBorder::storeSettings(-1, 100000, true);
    // Still the defaults from the reset in SetUp: the two calls pass positions and widths that are
    // both out of range, on either side.
    EXPECT_EQ(DialogBorder::storedPosition(), 2);
    EXPECT_EQ(DialogBorder::storedWidth(), 2);
}

TEST_F(SelectBorderWindowTest, WithoutASelectionTheEntryIsOffAndNoDialogOpens) {
    WidgetCanvas* canvas = NewDocument(96, 64, 72);
    ASSERT_NE(canvas, nullptr);
    window->updateMenuStates();
    EXPECT_FALSE(window->form()->action_SelectBorder->isEnabled());
    const neet::TDocumentDigest before = DocDigest(canvas);
    const size_t steps = HistorySteps(canvas).size();
    // Calls the slot directly, because a disabled action would not trigger it; the slot's own
    // check for a selection is what is tested. With no answer queued, any dialog would be counted
    // as unanswered.
    window->onSelectBorder();
    Settle();
    ASSERT_TRUE(Drain(canvas));
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(HistorySteps(canvas).size(), steps);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));

    // Nor without a document.
    CloseAll();
    // With every document closed there is no history or digest to compare, so the check is that
    // the call returns without opening a dialog.
    window->onSelectBorder();
    Settle();
    EXPECT_EQ(script->unanswered, 0);
}

}  // namespace
}  // namespace documents_test
