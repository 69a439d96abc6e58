// The brush control, preview and size panels through the real main window: each in its dock,
// typing a size, the Brush menu's next and previous sizes, a palette click, the preview's click,
// the size dialog from the menu, and the size list from the settings folder across a restart.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "app/window/main_window_docks.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "tests/app/documents/documents_support.h"
#include "ui/dialogs/dialog_brush_size.h"
#include "ui/panels/brush/brush_size_file.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_preview.h"
#include "ui/panels/brush/widget_brush_size.h"

namespace documents_test {
namespace {

using Sizes = std::vector<double>;

// Checks that a size chosen in the size field, the Brush menu or the palette reaches the current
// brush, and that the size list outlives a restart. The panels, the menu commands and the strokes
// work on the one brush held by the brush manager, so the fixture copies it before a test and puts
// it back afterwards. The size list belongs to the window and is saved to the file named here,
// which is removed around each test so that a start finds no sizes left by another.
QString SizeFile() {
    return dataFolderLocation() + "/BrushSize.ini";
}

class BrushPanelsWindow : public DocumentWindowTest {
protected:
    // The file has to go before the base SetUp, where the window starts and takes its size list.
    // The brush is copied afterwards, before the test body can change it.
    void SetUp() override {
        QFile::remove(SizeFile());
        DocumentWindowTest::SetUp();
        saved = *Brush();
    }
    // The brush is put back before the base TearDown. The file is removed last, so a list written
    // up to that point does not reach the next test.
    void TearDown() override {
        *Brush() = saved;
        DocumentWindowTest::TearDown();
        QFile::remove(SizeFile());
    }
    // Asks the manager on each call, so no pointer is kept across a restart. A write through it
    // tells no panel, which is why tests call updateControl after setting a size by hand.
    static neet::CBrushInfo* Brush() {
        return neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    }
    // The old window is gone and its events are handled before the new one is built, so the two do
    // not overlap. With save false, edits to the size list are not saved here first.
    void Restart(bool save) {
        if (save) window->saveAll();
        window.reset();
        Settle();
        window = std::make_unique<MainWindow>();
        window->resize(1000, 800);
        window->show();
        Settle();
    }
    WidgetBrushControl* Control() { return window->brushControlPanel(); }
    WidgetBrushSize* SizePanel() { return window->brushSizePanel(); }
    // A point of the size palette over the entry, scrolled into view first (the dock's height
    // follows the layout an earlier window left).
    QPoint CellOf(int index) {
        BrushSizePalette& grid = SizePanel()->palette();
        const int cw = grid.cellWidth();
        const int ch = grid.cellHeight();
        const int columns = grid.columnCount();
        // Entries fill the rows from the left: with 4 columns, index 6 is row 1, column 2, and its
        // top is one cell height down.
        const int top = (index / columns) * ch;
        SizePanel()->scrollBar()->setValue(top);
        // The scroll bar limits what it is given, so its real value is read back. If top is 24 but
        // the bar stops at 10, a cell 24 high has its middle at 24 + 12 - 10 = 26.
        const QPoint at((index % columns) * cw + cw / 2,
                        top + ch / 2 - SizePanel()->scrollBar()->value());
        EXPECT_TRUE(SizePanel()->rect().contains(at)) << index;
        return at;
    }
    // The pointer moved onto the cell (a move event of its own: QTest's cursor moves are not
    // always delivered), then a click of the button there.
    void ClickCell(int index, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint at = CellOf(index);
        QMouseEvent move(QEvent::MouseMove, at, SizePanel()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(SizePanel(), &move);
        QTest::mouseClick(SizePanel(), button, Qt::NoModifier, at);
        Settle();
    }

    neet::CBrushInfo saved;
};

TEST_F(BrushPanelsWindow, EachPanelSitsInItsDock) {
    const struct {
        int dock;
        QWidget* panel;
    } cases[] = {{kDockBrushControl, window->brushControlPanel()},
                 {kDockBrushPreview, window->brushPreviewPanel()},
                 {kDockBrushSize, window->brushSizePanel()}};
    for (const auto& c : cases) {
        ASSERT_NE(c.panel, nullptr) << c.dock;
        // The dock's own widget and the window's lookup by dock number must lead to the same
        // panel.
        EXPECT_EQ(window->dock(c.dock)->widget(), c.panel) << c.dock;
        EXPECT_EQ(window->panel(c.dock), c.panel) << c.dock;
        EXPECT_TRUE(c.panel->isVisible()) << c.dock;
    }
}

TEST_F(BrushPanelsWindow, FirstStartGivesTheBuiltInSizesAndARestartKeepsEdits) {
    EXPECT_EQ(window->brushSizeList(), defaultBrushSizes());
    EXPECT_EQ(window->brushSizeList().size(), 28u);
    // The list is returned by reference and changed in place; nothing is on disk until Restart
    // saves it.
    window->brushSizeList() = {3, 6, 2000};
    Restart(true);
    EXPECT_EQ(window->brushSizeList(), (Sizes{3, 6, 2000}));
    EXPECT_EQ(readBrushSizeFile(SizeFile().toStdWString()), (Sizes{3, 6, 2000}));
}

TEST_F(BrushPanelsWindow, TypingASizeReachesTheBrushAndThePreview) {
    Brush()->R = Brush()->curR = 12;
    Control()->updateControl();
    window->brushPreviewPanel()->renderSizeImage();
    const neet::CImageView& image = window->brushPreviewPanel()->sizeImage();
    // The cast is only there to call PixelPtr; the pixels are read and not written.
    auto& pixels = const_cast<neet::CImageView&>(image);
    // Half of 12 is 6 and half of 30 is 15, so a pixel 10 from the centre lies outside the first
    // disc and inside the second.
    const uint32_t edge = *pixels.PixelPtr(image.Width() / 2 + 10, image.Height() / 2);
    QSignalSpy edited(Control(), &WidgetBrushControl::brushEdited);
    QLineEdit* field = Control()->sizeField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "30");
    EXPECT_EQ(Brush()->curR, 30);
    // At least one and not exactly one, because "30" is typed key by key and can report more than
    // one edit.
    EXPECT_GE(edited.count(), 1);
    // The disc grew past the pixel 10 from the centre.
    EXPECT_NE(*pixels.PixelPtr(image.Width() / 2 + 10, image.Height() / 2), edge);
}

TEST_F(BrushPanelsWindow, BrushMenuNextAndPreviousSize) {
    const struct {
        // Sizes on the list step to their neighbours, 12 to 15 or 10. One between entries goes to
        // the nearest on that side, 13 to 15 or 12. At the ends it stays, and 3000, above the
        // largest entry, only comes down to 2000.
        double start, next, prev;
    } cases[] = {
        {12, 15, 10}, {13, 15, 12}, {3000, 3000, 2000}, {2000, 2000, 1500}, {0.5, 0.7, 0.5}};
    for (const auto& c : cases) {
        Brush()->curR = c.start;
        Trigger(window->form()->action_BrushNextSize);
        EXPECT_EQ(Brush()->curR, c.next) << c.start;
        // Set again, as the command before has already moved the size.
        Brush()->curR = c.start;
        Trigger(window->form()->action_BrushPrevSize);
        EXPECT_EQ(Brush()->curR, c.prev) << c.start;
    }
    Brush()->curR = 12;
    Trigger(window->form()->action_BrushNextSize);
    EXPECT_EQ(Control()->sizeField()->text(), "15");
}

TEST_F(BrushPanelsWindow, APaletteClickSetsTheSizeAndThePreviewClickRestoresIt) {
    // A known 12 to start from, so the size that the preview click brings back can be checked.
    Brush()->R = Brush()->curR = 12;
    Control()->updateControl();
    const int index = 6;  // 4 px
    ClickCell(index);
    EXPECT_EQ(Brush()->curR, 4);
    EXPECT_EQ(Control()->sizeField()->text(), "4");
    QTest::mouseClick(window->brushPreviewPanel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Brush()->curR, 12);
    EXPECT_EQ(Control()->sizeField()->text(), "12");
}

TEST_F(BrushPanelsWindow, AStrokePaintsWithTheSizeClickedInThePalette) {
    WidgetCanvas* canvas = NewDocument(200, 150, 72);
    ASSERT_NE(canvas, nullptr);
    // The width down the middle column of a stroke along row y, for a palette cell.
    auto widthFor = [&](int cell, double y) {
        ClickCell(cell);
        const TDocumentCopy before = CopyDocument(canvas);
        Stroke(canvas, QPointF(20, y), QPointF(180, y), 16);
        const TDocumentCopy after = CopyDocument(canvas);
        int rows = 0;
        for (int y = 0; y < 150; ++y) rows += PaintedAt(before, after, 100, y) != 0;
        return rows;
    };
    const int wide = widthFor(12, 40);  // 20 px
    EXPECT_EQ(Brush()->curR, 20);
    // Row 110 is 70 pixels below the first stroke, so the two do not overlap.
    const int narrow = widthFor(6, 110);  // 4 px
    EXPECT_EQ(Brush()->curR, 4);
    // The limits leave a few pixels for the edges: 16 to 22 for a size of 20, and 2 to 6 for a
    // size of 4.
    EXPECT_GE(wide, 16);
    EXPECT_LE(wide, 22);
    EXPECT_GE(narrow, 2);
    EXPECT_LE(narrow, 6);
}

TEST_F(BrushPanelsWindow, TheSizeDialogReplacesTheListOnlyOnOk) {
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogBrushSize*>(modal);
        // A failed ASSERT leaves only this callback, not the test around it.
        ASSERT_NE(dialog, nullptr);
        dialog->textEdit()->setPlainText("5\n\n 12.5 \nabc\n0\n2000\n2001\n-3\n5");
        dialog->accept();
    });
    Trigger(window->form()->action_BrushSizeEdit);
    EXPECT_EQ(window->brushSizeList(), (Sizes{5, 12.5, 2000, 5}));
    EXPECT_EQ(SizePanel()->palette().rowCount(), 1);
    // Initialising, then Cancel, leaves the list as it was.
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogBrushSize*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The button changes the dialog's own text at most; the window's list is replaced only
        // when the dialog is accepted.
        dialog->initButton()->click();
        dialog->reject();
    });
    Trigger(window->form()->action_BrushSizeEdit);
    EXPECT_EQ(window->brushSizeList(), (Sizes{5, 12.5, 2000, 5}));
    // Both callbacks were used, so the dialog really opened twice.
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(script->unanswered, 0);
}

TEST_F(BrushPanelsWindow, ARightClickOnThePaletteOffersTheSizeEditor) {
    EXPECT_EQ(SizePanel()->editAction()->text(), "Edit Brush Size...");
    const double before = Brush()->curR;
    ClickCell(0, Qt::RightButton);
    // The menu did open and was closed by the script; the size under the pointer was not taken.
    EXPECT_EQ(script->popupsClosed, 1);
    EXPECT_EQ(Brush()->curR, before);
}

TEST_F(BrushPanelsWindow, AnEmptySizeListChangesNothing) {
    script->push([](QWidget* modal) {
        auto* dialog = qobject_cast<DialogBrushSize*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->textEdit()->setPlainText("");
        dialog->accept();
    });
    Trigger(window->form()->action_BrushSizeEdit);
    // An empty text is a valid answer and gives an empty list, not the built-in sizes.
    EXPECT_TRUE(window->brushSizeList().empty());
    Brush()->curR = 12;
    // With no entry to step to, both commands have to leave the size alone.
    Trigger(window->form()->action_BrushNextSize);
    Trigger(window->form()->action_BrushPrevSize);
    EXPECT_EQ(Brush()->curR, 12);
    // Where the first cell would be, half a cell in from the left. No entry lies there now, so the
    // click must find nothing to set.
    const QPoint first(SizePanel()->palette().cellWidth() / 2, 5);
    QTest::mouseClick(SizePanel(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(Brush()->curR, 12);
}

}  // namespace
}  // namespace documents_test
