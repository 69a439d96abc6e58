/*
 * Checks the startup log, a text file of nested Begin and End steps with the time each one took.
 * Each test opens a log in its own temporary directory, runs some steps and compares the text of
 * the whole file. Time comes from g_nowMs through FakeNow, so durations are exact. The log is one
 * per process and obeys only the thread that opened it, so the fixture closes it after each test,
 * before the fake clock and the directory go away.
 */
#include "base/system/startup_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <thread>

#include "base/system/clock.h"

namespace startup_log_test {

// Tests move this clock by hand. None changes it while a second thread runs, so a plain integer is
// enough.
int64_t g_nowMs = 0;
int64_t FakeNow() {
    return g_nowMs;
}

class StartupLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // With a start other than 0, an End line that printed the time instead of the difference
        // would show up: A ends at 600 but must print 100.
        g_nowMs = 500;
        neet::SetTimeSource(&FakeNow);
    }
    void TearDown() override {
        neet::CloseDebugLog();
        neet::SetTimeSource(nullptr);
    }

    std::wstring Path(const std::wstring& name) const {
        return m_dir.path().toStdWString() + L"/" + name;
    }
    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty log.
    static std::string Read(const std::wstring& path) {
        QFile f(QString::fromStdWString(path));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(StartupLogTest, NestedStepsIndentAndEndLinesMatchTheirBegin) {
    const std::wstring path = Path(L"log.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    EXPECT_TRUE(neet::IsDebugLogOpen());
    neet::DebugLogBegin("A");
    g_nowMs = 510;
    neet::DebugLogBegin("B");
    neet::DebugLogWrite("inside");
    g_nowMs = 535;
    // Closes B, the innermost step: 535 - 510 = 25 ms. A then runs from 500 to 600. Each open step
    // indents by two spaces, so "inside" gets four.
    neet::DebugLogEnd();
    g_nowMs = 600;
    neet::DebugLogEnd();
    neet::DebugLogWrite("after");
    neet::CloseDebugLog();
    EXPECT_FALSE(neet::IsDebugLogOpen());
    EXPECT_EQ(Read(path),
              "Begin: A\n"
              "  Begin: B\n"
              "    inside\n"
              "  End: B [25 ms]\n"
              "End: A [100 ms]\n"
              "after\n"
              "* Log Closed *\n");
}

// Another thread's steps (a worker resetting a scratch document) neither write nor unbalance the
// opener's nesting.
TEST_F(StartupLogTest, OnlyTheOpeningThreadWrites) {
    const std::wstring path = Path(L"log.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    neet::DebugLogBegin("A");
    std::thread other([] {
        neet::DebugLogBegin("worker");
        neet::DebugLogWrite("from the worker");
        neet::DebugLogEnd();
        // One End more than the worker began: if the worker's calls counted, this one would close
        // A.
        neet::DebugLogEnd();
        neet::CloseDebugLog();
    });
    other.join();
    EXPECT_TRUE(neet::IsDebugLogOpen());
    neet::DebugLogEnd();
    neet::CloseDebugLog();
    EXPECT_EQ(Read(path), "Begin: A\nEnd: A [0 ms]\n* Log Closed *\n");
}

TEST_F(StartupLogTest, LinesAreOnDiskBeforeTheLogCloses) {
    const std::wstring path = Path(L"log.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    neet::DebugLogBegin("window");
    // Read while the log is still open, so the line must have reached the file by the time
    // DebugLogBegin returns.
    EXPECT_EQ(Read(path), "Begin: window\n");
}

TEST_F(StartupLogTest, EndWithoutOpenStepWritesNothing) {
    const std::wstring path = Path(L"log.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    neet::DebugLogEnd();
    neet::DebugLogBegin("x");
    neet::DebugLogEnd();
    // An End too many is ignored and must not push the depth below zero; the closing line still
    // starts at the margin.
    neet::DebugLogEnd();
    neet::CloseDebugLog();
    EXPECT_EQ(Read(path), "Begin: x\nEnd: x [0 ms]\n* Log Closed *\n");
}

TEST_F(StartupLogTest, ClosedLogWritesNothing) {
    neet::DebugLogWrite("lost");
    neet::DebugLogBegin("lost");
    neet::DebugLogEnd();
    neet::CloseDebugLog();
    EXPECT_FALSE(neet::IsDebugLogOpen());

    // A step begun while closed is not on the stack of a log opened later.
    const std::wstring path = Path(L"log.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    neet::DebugLogWrite("first");
    neet::CloseDebugLog();
    neet::DebugLogWrite("after close");
    EXPECT_EQ(Read(path), "first\n* Log Closed *\n");
}

TEST_F(StartupLogTest, ReopeningStartsAFreshFileAtDepthZero) {
    const std::wstring first = Path(L"one.txt");
    const std::wstring second = Path(L"two.txt");
    ASSERT_TRUE(neet::OpenDebugLog(first));
    neet::DebugLogBegin("unfinished");
    // Opening a second log closes the first. Its closing line is indented because "unfinished" is
    // still open, and that step gets no End line. The depth then starts again at zero, so "top" is
    // not indented.
    ASSERT_TRUE(neet::OpenDebugLog(second));
    neet::DebugLogWrite("top");
    neet::CloseDebugLog();
    EXPECT_EQ(Read(first), "Begin: unfinished\n  * Log Closed *\n");
    EXPECT_EQ(Read(second), "top\n* Log Closed *\n");

    // Opening again empties the file.
    ASSERT_TRUE(neet::OpenDebugLog(second));
    neet::CloseDebugLog();
    EXPECT_EQ(Read(second), "* Log Closed *\n");
}

TEST_F(StartupLogTest, FailedOpenLeavesTheLogClosed) {
    // The parent folders do not exist, and opening a log does not create them.
    EXPECT_FALSE(neet::OpenDebugLog(Path(L"missing/folder/log.txt")));
    EXPECT_FALSE(neet::IsDebugLogOpen());
    EXPECT_FALSE(neet::OpenDebugLog(L""));
    neet::DebugLogWrite("nowhere");
    EXPECT_FALSE(neet::IsDebugLogOpen());
}

TEST_F(StartupLogTest, NonAsciiPath) {
    // Read opens the file by its proper name, so a name garbled by OpenDebugLog would come back as
    // "<missing>".
    const std::wstring path = Path(L"起動ログ_é.txt");
    ASSERT_TRUE(neet::OpenDebugLog(path));
    neet::DebugLogWrite("ok");
    neet::CloseDebugLog();
    EXPECT_EQ(Read(path), "ok\n* Log Closed *\n");
}

}  // namespace startup_log_test
