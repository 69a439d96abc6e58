#include "base/system/wait_cursor.h"

#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace wait_cursor_test {

int g_argc = 1;
char g_arg0[] = "wait_cursor_test";
char* g_argv[] = {g_arg0, nullptr};

// The shape of the cursor on top of the override stack, or -1 when the stack is empty.
int OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? static_cast<int>(cursor->shape()) : -1;
}

// One application for the whole process: Qt's offscreen platform leaks its screens when an
// application object is destroyed.
QGuiApplication* GuiApp() {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(g_argc, g_argv);
    }();
    return app;
}

class GuiWaitCursorTest : public ::testing::Test {
protected:
    void SetUp() override { GuiApp(); }
    void TearDown() override {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
};

// These two come first: once the GUI application exists it stays.
TEST(WaitCursorTest, HarmlessWithoutAnyApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const neet::TCursorHandle before = neet::BeginWaitCursor();
    neet::BeginWaitCursor();
    neet::RestoreCursor(before);
    neet::RestoreCursor(neet::TCursorHandle{5});
    neet::EndWaitCursor(neet::TCursorHandle{-3});
    EXPECT_EQ(before.level, 0);
}

TEST(WaitCursorTest, HarmlessWithACoreApplication) {
    QCoreApplication app(g_argc, g_argv);
    const neet::TCursorHandle before = neet::BeginWaitCursor();
    EXPECT_EQ(neet::RestoreCursor(before).level, 0);
}

TEST_F(GuiWaitCursorTest, ShowsTheWaitCursorAndRestoresTheNormalOne) {
    ASSERT_EQ(OverrideShape(), -1);
    const neet::TCursorHandle before = neet::BeginWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    neet::RestoreCursor(before);
    EXPECT_EQ(OverrideShape(), -1);
}

TEST_F(GuiWaitCursorTest, NestedCallsRestoreInReverseOrder) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    const neet::TCursorHandle outer = neet::BeginWaitCursor();
    const neet::TCursorHandle inner = neet::BeginWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);

    neet::RestoreCursor(inner);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    neet::RestoreCursor(outer);
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);

    // Exactly our two wait cursors were taken off: the cursor beneath is the last one.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideShape(), -1);
}

TEST_F(GuiWaitCursorTest, RestoringOutOfOrderLeavesNoWaitCursorBehind) {
    const neet::TCursorHandle outer = neet::BeginWaitCursor();
    const neet::TCursorHandle inner = neet::BeginWaitCursor();
    neet::RestoreCursor(outer);
    EXPECT_EQ(OverrideShape(), -1);
    // The inner handle has nothing left to undo and must not pop a cursor that is not ours.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    neet::RestoreCursor(inner);
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
}

TEST_F(GuiWaitCursorTest, DoesNothingOffTheGuiThread) {
    std::thread worker([] {
        const neet::TCursorHandle before = neet::BeginWaitCursor();
        neet::RestoreCursor(before);
    });
    worker.join();
    EXPECT_EQ(OverrideShape(), -1);
    std::thread other([] { neet::BeginWaitCursor(); });
    other.join();
    EXPECT_EQ(OverrideShape(), -1);
}

}  // namespace wait_cursor_test
