// The MDP save and open lines of the benchmark window in the real main window: the encoding,
// decoding and refresh times of the file slots, on a clock that steps one millisecond per
// reading, and the slots cleared after each line.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/diag/dialog_bench.h"
#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "base/system/profiler.h"
#include "tests/app/documents/documents_support.h"

namespace file_timing_window_test {

int64_t gNow = 0;
int64_t SteppingClock() {
    return ++gNow;
}

class FileTimingWindowTest : public documents_test::DocumentWindowTest {
protected:
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        DocumentWindowTest::TearDown();
    }
    QStringList LinesAfter(const QString& before) {
        return window->benchmarkWindow()->text().mid(before.size()).split('\n');
    }
    static void ExpectFileSlotsClear() {
        for (int slot = neet::CProfiler::kFileFirst; slot <= neet::CProfiler::kFileLast; ++slot)
            EXPECT_EQ(neet::GetProfiler().GetTime(slot), 0) << slot;
    }
};

// The number in "(label) n [ms], " or -1.
int Figure(const QStringList& lines, const QString& label) {
    const QRegularExpression pattern("\\(" + label + "\\) (\\d+) \\[ms\\], ");
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch()) return m.captured(1).toInt();
    }
    return -1;
}

TEST_F(FileTimingWindowTest, SaveAndOpenPrintTheFileSlotsAndClearThem) {
    window->showBenchmarkWindow();
    ASSERT_TRUE(neet::GetProfiler().IsEnabled());
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(5, 5), QPointF(250, 150), 8);
    ASSERT_TRUE(Drain(canvas));
    neet::GetProfiler().ResetAll();
    neet::SetTimeSource(SteppingClock);

    const QString path = TempPath("timed.mdp");
    QString before = window->benchmarkWindow()->text();
    ASSERT_TRUE(canvas->saveToFile(path, true, true));
    QStringList lines = LinesAfter(before);
    EXPECT_TRUE(lines.filter("SaveMDP: ").size() == 1) << lines.join('\n').toStdString();
    // Every timed block read the stepping clock at least twice.
    EXPECT_GE(Figure(lines, "Encode"), 1) << lines.join('\n').toStdString();
    ExpectFileSlotsClear();

    CloseAll();
    before = window->benchmarkWindow()->text();
    script->file(path);
    Trigger(window->form()->action_FileOpen);
    ASSERT_EQ(window->canvasList().size(), 1u);
    lines = LinesAfter(before);
    EXPECT_EQ(lines.filter("OpenMDP: ").size(), 1) << lines.join('\n').toStdString();
    EXPECT_GE(Figure(lines, "Decode"), 1) << lines.join('\n').toStdString();
    EXPECT_GE(Figure(lines, "Mipmap"), 1) << lines.join('\n').toStdString();
    ExpectFileSlotsClear();
}

}  // namespace file_timing_window_test
