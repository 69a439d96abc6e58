// The log view: appended text by a table of writes (as paragraphs of a text document), following
// the end only while scrolled there, whole-line selection by mouse, Shift and Ctrl+A, copying,
// and a long line widening the horizontal range once it is painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "ui/widgets/widget_log_view.h"

namespace log_view_test {

void Mouse(WidgetLogView& view, QEvent::Type type, int line, Qt::KeyboardModifiers mods = {}) {
    const QPoint at(10, line * view.fontMetrics().lineSpacing() + 1);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, held, mods);
    QApplication::sendEvent(view.viewport(), &event);
}

TEST(LogView, AppendsAsParagraphsOfATextDocumentDo) {
    const struct {
        std::vector<const char*> writes;
        const char* text;
    } cases[] = {
        {{"a", ""}, "a\n"},
        {{"", "x"}, "x"},
        {{"", "", "x"}, "x"},
        {{"a", "", "b", ""}, "a\n\nb\n"},
        {{"a\nb", "c"}, "a\nb\nc"},
        {{"\nx\n"}, "\nx\n"},
        {{"<b>bold</b> &amp;"}, "<b>bold</b> &amp;"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        WidgetLogView view;
        for (const char* w : c.writes) view.appendText(w);
        EXPECT_EQ(view.toPlainText(), c.text) << c.text;
        view.clear();
        EXPECT_EQ(view.toPlainText(), "");
        EXPECT_EQ(view.lineCount(), 0);
        view.appendText("after");
        EXPECT_EQ(view.toPlainText(), "after");
    }
}

TEST(LogView, FollowsTheEndOnlyWhileScrolledThere) {
    WidgetLogView view;
    view.resize(200, 120);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    for (int i = 0; i < 100; ++i) view.appendText("line " + QString::number(i));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(5);
    view.appendText("more");
    EXPECT_EQ(bar->value(), 5);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    view.appendText("again");
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    view.clear();
    EXPECT_EQ(bar->maximum(), 0);

    // A line wider than the view widens the horizontal range once it has been painted.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    view.appendText(QString(400, 'w'));
    view.grab();
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
}

TEST(LogView, SelectsWholeLinesAndCopiesThem) {
    WidgetLogView view;
    view.resize(300, 200);
    view.show();
    for (int i = 0; i < 50; ++i) view.appendText("l" + QString::number(i));
    view.verticalScrollBar()->setValue(0);
    QApplication::clipboard()->setText("before");
    view.copy();  // nothing selected: the clipboard stays
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    Mouse(view, QEvent::MouseButtonPress, 2);
    Mouse(view, QEvent::MouseMove, 4);
    Mouse(view, QEvent::MouseButtonRelease, 4);
    EXPECT_EQ(view.selectedText(), "l2\nl3\nl4");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "l2\nl3\nl4");

    // Shift extends from the anchor, upwards as well.
    Mouse(view, QEvent::MouseButtonPress, 0, Qt::ShiftModifier);
    Mouse(view, QEvent::MouseButtonRelease, 0, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), "l0\nl1\nl2");
    // Below the last line is the last line.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    Mouse(view, QEvent::MouseButtonPress, 1000);
    EXPECT_EQ(view.selectedText(), "l49");

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), view.toPlainText());
    view.clear();
    EXPECT_EQ(view.selectedText(), "");
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

}  // namespace log_view_test
