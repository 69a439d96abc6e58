// The processing bar: when it shows, what each kind of progress report sets, the busy flag
// and wait cursor around a long operation, and the stop of a stoppable one by Esc or the Stop
// button while the rest of the input waits for its end.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <limits>

#include "base/system/clock.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"

namespace processing_test {

// The time that the code under test reads, in milliseconds. Tests move it by hand, so no check
// depends on how fast the machine is.
int64_t gNow = 0;
int64_t fakeNow() {
    return gNow;
}

// Each test gets a fresh central widget on the fake clock, starting at 5000. The free functions
// such as beginProcessing take no widget, so they act on whichever bar processingBar() returns.
class Processing : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 5000;
        neet::SetTimeSource(&fakeNow);
        central = std::make_unique<WidgetCentral>();
        bar = central->processing();
    }
    void TearDown() override {
        // The widget goes first, while the fake clock is still installed. The null source then
        // brings back the real clock for tests that follow.
        central.reset();
        neet::SetTimeSource(nullptr);
    }
    QProgressBar* progress() { return bar->progressBar(); }

    std::unique_ptr<WidgetCentral> central;
    // Owned by the central widget: it dangles once central is reset and must be fetched again when
    // central is replaced.
    WidgetProcessing* bar = nullptr;
};

TEST_F(Processing, ShowsOnlyAfterOneSecond) {
    const struct {
        // The limit is exclusive: at exactly 1000 ms the bar is still hidden, and 1001 is the
        // first value that shows it.
        int64_t after;
        bool shown;
    } cases[] = {{0, false}, {900, false}, {999, false}, {1000, false}, {1001, true}, {1100, true}};
    for (const auto& c : cases) {
        // The new widget is built before the assignment destroys the old one, so for a moment two
        // exist. The old one's destruction must not unregister the new bar, or the 1001 ms case
        // would never show it.
        central = std::make_unique<WidgetCentral>();
        bar = central->processing();
        gNow = 5000;
        beginProcessing();
        EXPECT_TRUE(bar->isHidden());
        gNow = 5000 + c.after;
        neet::TProgressInfo info;
        EXPECT_TRUE(processingProgress(&info));
        EXPECT_EQ(!bar->isHidden(), c.shown) << c.after;
        endProcessing();
        EXPECT_TRUE(bar->isHidden());
    }
}

TEST_F(Processing, ReportsUpTo900MsNeverShowTheBar) {
    beginProcessing();
    neet::TProgressInfo info;
    for (int t = 0; t <= 900; t += 100) {
        gNow = 5000 + t;
        processingProgress(&info);
        EXPECT_TRUE(bar->isHidden()) << t;
    }
    // Time counts from the begin, not from the latest report: only 200 ms have passed since the
    // report at 900, yet the bar shows.
    gNow = 5000 + 1100;
    processingProgress(&info);
    EXPECT_FALSE(bar->isHidden());
    endProcessing();
}

TEST_F(Processing, FormatsRangesAndValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Kind 0 takes a percentage, cut to a whole number (42.9 gives 42) and kept within 0 to 100.
    // NaN needs its own handling, since converting it to int is undefined in C++. Kind 1 shows a
    // count of a total. Kind 2 wraps at 100: 250 gives 50 and 100 gives 0. For -250 a bare % would
    // give -50, outside the bar's range, but 50 is expected.
    const struct {
        neet::TProgressInfo info;
        const char* format;
        int maximum;
        int value;
        const char* text;
    } cases[] = {
        {{0, 42.9, 0, 0, 0}, "%p%", 100, 42, "42%"},
        {{0, 0.0, 0, 0, 0}, "%p%", 100, 0, "0%"},
        {{0, 100.0, 0, 0, 0}, "%p%", 100, 100, "100%"},
        {{0, 150.0, 0, 0, 0}, "%p%", 100, 100, "100%"},
        {{0, -5.0, 0, 0, 0}, "%p%", 100, 0, "0%"},
        {{0, nan, 0, 0, 0}, "%p%", 100, 0, "0%"},
        {{1, 0.0, 3, 7, 0}, "%v/%m", 7, 3, "3/7"},
        {{1, 0.0, 7, 7, 0}, "%v/%m", 7, 7, "7/7"},
        {{2, 0.0, 0, 0, 250}, "%v", 100, 50, "50"},
        {{2, 0.0, 0, 0, 99}, "%v", 100, 99, "99"},
        {{2, 0.0, 0, 0, 100}, "%v", 100, 0, "0"},
        {{2, 0.0, 0, 0, -250}, "%v", 100, 50, "50"},
    };
    // One operation spans all rows, so each report must set format and range again: after 7/7 the
    // maximum is 7, and the next row needs 100.
    beginProcessing();
    for (const auto& c : cases) {
        neet::TProgressInfo info = c.info;
        EXPECT_TRUE(processingProgress(&info));
        EXPECT_EQ(progress()->format(), c.format) << c.text;
        EXPECT_EQ(progress()->minimum(), 0) << c.text;
        EXPECT_EQ(progress()->maximum(), c.maximum) << c.text;
        EXPECT_EQ(progress()->value(), c.value) << c.text;
        EXPECT_EQ(progress()->text(), c.text);
    }
    endProcessing();
}

TEST_F(Processing, OtherKindsChangeNothing) {
    beginProcessing();
    neet::TProgressInfo info{1, 0.0, 3, 7, 0};
    processingProgress(&info);
    // An unknown kind must leave the earlier 3/7 in place and still answer true, so the caller
    // goes on working. A null report is treated the same way.
    for (int kind : {3, -1, 1000}) {
        neet::TProgressInfo other{kind, 55.0, 1, 2, 3};
        EXPECT_TRUE(processingProgress(&other));
        EXPECT_EQ(progress()->text(), "3/7") << kind;
    }
    EXPECT_TRUE(processingProgress(nullptr));
    EXPECT_EQ(progress()->text(), "3/7");
    endProcessing();
}

TEST_F(Processing, BusyFlagAndWaitCursor) {
    EXPECT_FALSE(central->isProcessing());
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    beginProcessing();
    EXPECT_TRUE(central->isProcessing());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    endProcessing();
    EXPECT_FALSE(central->isProcessing());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Qt keeps override cursors on a stack, so the end may take down only what the begin put up.
TEST_F(Processing, EndKeepsTheCursorShownBefore) {
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    beginProcessing();
    endProcessing();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // The stack belongs to the whole application. Left in place, this cursor would fail the tests
    // that expect none.
    QGuiApplication::restoreOverrideCursor();
}

// A second begin before the end restarts the clock; one end still takes every wait cursor down.
TEST_F(Processing, SecondBeginRestartsTheClock) {
    beginProcessing();
    gNow += 800;
    beginProcessing();
    // Now 1600 ms after the first begin but only 800 after the second, so the bar stays hidden
    // only if the second begin reset the start time.
    gNow += 800;
    neet::TProgressInfo info;
    processingProgress(&info);
    EXPECT_TRUE(bar->isHidden());
    endProcessing();
    EXPECT_FALSE(central->isProcessing());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Processing, WithoutACentralWidgetNothingBreaks) {
    // From here bar points to a destroyed object, so the test uses only the free functions. They
    // must accept the missing bar, answer true and leave no wait cursor behind.
    central.reset();
    EXPECT_EQ(processingBar(), nullptr);
    beginProcessing();
    neet::TProgressInfo info;
    EXPECT_TRUE(processingProgress(&info));
    endProcessing();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Counts the key presses it is given.
class KeyProbe : public QWidget {
public:
    int presses = 0;
    int lastKey = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        ++presses;
        lastKey = e->key();
    }
};

TEST_F(Processing, EscStopsAStoppableOperationAndOtherKeysWaitForItsEnd) {
    KeyProbe probe;
    beginProcessing(true);
    EXPECT_TRUE(bar->isStoppable());
    neet::TProgressInfo info;
    // The event waits in Qt's queue, which owns it, until something processes events. Here that is
    // the progress call, so a long operation can notice a stop only when it reports.
    QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
    EXPECT_TRUE(processingProgress(&info));
    EXPECT_EQ(probe.presses, 0);  // held
    QCoreApplication::postEvent(&probe,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The clock has not moved since the begin, so the bar is still hidden: Esc works before the
    // bar appears.
    EXPECT_FALSE(processingProgress(&info));
    EXPECT_FALSE(processingProgress(&info));  // stays stopped until the end
    EXPECT_EQ(probe.presses, 0);
    endProcessing();
    QCoreApplication::processEvents();
    // The held B arrives once the operation is over. Esc was used up as the stop request, so the
    // count is 1 and not 2.
    EXPECT_EQ(probe.presses, 1);
    EXPECT_EQ(probe.lastKey, Qt::Key_B);
    EXPECT_FALSE(bar->isStoppable());

    // The next operation starts afresh.
    beginProcessing(true);
    EXPECT_TRUE(processingProgress(&info));
    endProcessing();
}

TEST_F(Processing, TheStopButtonStopsAndOnlyAStoppableOperationShowsIt) {
    beginProcessing(true);
    neet::TProgressInfo info;
    gNow += 2000;
    EXPECT_TRUE(processingProgress(&info));
    EXPECT_FALSE(bar->stopButton()->isHidden());
    // Queued, so the click runs inside the next progress call, and that same call must already
    // return false.
    QMetaObject::invokeMethod(bar->stopButton(), "click", Qt::QueuedConnection);
    EXPECT_FALSE(processingProgress(&info));
    endProcessing();

    // Not stoppable: no button, Esc is ordinary input that waits, and the answer is go on.
    KeyProbe probe;
    beginProcessing();
    // Past the one second limit, so a missing Stop button is not just due to a bar that has yet to
    // show.
    gNow += 2000;
    QCoreApplication::postEvent(&probe,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(processingProgress(&info));
    EXPECT_TRUE(bar->stopButton()->isHidden());
    // A direct request is ignored too when the operation was not begun as stoppable.
    bar->requestStop();
    EXPECT_TRUE(processingProgress(&info));
    endProcessing();
    QCoreApplication::processEvents();
    // This time Esc was not used up as a stop, so it reaches the probe after the end like any
    // other key.
    EXPECT_EQ(probe.presses, 1);
}

}  // namespace processing_test
