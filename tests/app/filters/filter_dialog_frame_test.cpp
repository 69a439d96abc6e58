// The filter dialogs' common frame on the real window: the delayed preview waits strictly longer
// than its pause and a continuous drag previews once after it rests, the preview box, the timer
// stopped before the apply (a tick during an apply's event processing would preview in its
// middle), Cancel after previews leaves document and history as they were, OK is one step, and
// the kept position.
#include <QCheckBox>
#include <QSlider>
#include <QVBoxLayout>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/lut_filters.h"
#include "tests/app/filters/filter_test_support.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/dialogs/filter/dialog_filter_frame.h"
#include "ui/dialogs/kept_position.h"

namespace documents_test {
namespace {

KeptPosition gProbePosition;

// A frame with one slider that posterizes by its value, counting its previews and telling
// whether a tick delivered during its apply previewed.
class DialogProbe : public DialogFilterFrame {
public:
    DialogProbe(QWidget* parent, int pauseMs, bool withBox)
        : DialogFilterFrame(gProbePosition, 1800, {100, pauseMs}, parent) {
        slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(2, 128);
        slider->setValue(4);
        connect(slider, &QSlider::valueChanged, this, [this] { markChanged(); });
        addRow(nullptr, slider, nullptr, 0, 1, 0);
        if (withBox) addPreviewBox(3);
        addButtons();
        finishConstruction();
    }
    // A tick of the preview timer as Qt would deliver it.
    void tick() { SendTick(*this, previewTimer() ? previewTimer() : shownTimer); }
    QSlider* slider = nullptr;
    int previews = 0;
    int previewsDuringApply = -1;
    int shownTimer = 0;

protected:
    void showEvent(QShowEvent* event) override {
        DialogFilterFrame::showEvent(event);
        shownTimer = previewTimer();
    }
    void updatePreview(neet::KeshelCanvas& canvas) override {
        ++previews;
        neet::PreviewPosterize(canvas, slider->value());
    }
    void applyFilter() override {
        const int before = previews;
        // What an apply's progress lets through: a tick with a change still pending.
        tick();
        previewsDuringApply = previews - before;
        runApply("Probe: ", [this](neet::KeshelCanvas& c, neet::TProgressFunc p) {
            return neet::FilterPosterize(c.GetController()->Frame(), slider->value(), p);
        });
    }
};

class FilterDialogFrameTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        gFilterNow = 10000;
        gProbePosition.Forget();
    }
    // One 32-bit layer, active and selected, with a vertical ramp.
    WidgetCanvas* Document() {
        return PaintedDocument(
            {{neet::kLayer32bpp, -1, "sa"}}, 120, 90, [](neet::CMangaLayer& l, int) {
                for (int y = 0; y < 90; ++y)
                    l.GetImage32().FillRect(0, y, 120, 1, 0xFF000000u | uint32_t(y * 0x020301));
            });
    }
    // The dialog run through the launcher from the Posterization entry; the script works on it.
    void Run(int pauseMs, bool withBox, std::function<void(DialogProbe&)> work) {
        window->setFilterLauncher(neet::kFilterPoster,
                                  makeFilterLauncher<DialogProbe>([=](WidgetCanvas& c) {
                                      return new DialogProbe(c.window(), pauseMs, withBox);
                                  }));
        FilterWindowTest::Run<DialogProbe>(window->form()->action_FilterPoster, work);
    }
};

}  // namespace

TEST_F(FilterDialogFrameTest, ATickPreviewsOnlyStrictlyAfterThePause) {
    ASSERT_NE(Document(), nullptr);
    struct Case {
        int pause;
        int waited;
        int previews;
    };
    const Case cases[] = {{50, 49, 0},   {50, 50, 0},   {50, 51, 1},   {400, 400, 0},
                          {400, 401, 1}, {500, 500, 0}, {500, 501, 1}, {500, 5000, 1}};
    for (const Case& c : cases) {
        int previews = -1;
        Run(c.pause, false, [&](DialogProbe& d) {
            EXPECT_NE(d.previewTimer(), 0);
            d.slider->setValue(9);
            EXPECT_TRUE(d.isPreviewPending());
            gFilterNow += c.waited;
            d.tick();
            previews = d.previews;
            // A later tick previews what was still pending, and only that once.
            gFilterNow += 1000;
            d.tick();
            d.tick();
            EXPECT_EQ(d.previews, 1) << c.pause << " " << c.waited;
            d.reject();
        });
        EXPECT_EQ(previews, c.previews) << c.pause << " " << c.waited;
    }
}

TEST_F(FilterDialogFrameTest, AContinuousDragPreviewsOnceForItsLastValueAfterItRests) {
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    Run(500, false, [&](DialogProbe& d) {
        for (int v = 3; v <= 60; ++v) {
            d.slider->setValue(v);
            gFilterNow += 100;
            d.tick();
        }
        EXPECT_EQ(d.previews, 0);
        gFilterNow += 401;
        d.tick();
        EXPECT_EQ(d.previews, 1);
        EXPECT_TRUE(CacheActive(canvas));
        d.reject();
    });
}

TEST_F(FilterDialogFrameTest, TheTimerIsStoppedBeforeTheApplyRuns) {
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    int duringApply = -1;
    int timerAfter = -1;
    // The launcher's own sequence, keeping what the dialog saw before it goes.
    window->setFilterLauncher(neet::kFilterPoster, [&](WidgetCanvas& c) {
        DialogProbe d(c.window(), 50, false);
        runFilterDialog(c, d);
        duringApply = d.previewsDuringApply;
        timerAfter = d.previewTimer();
    });
    script->push([](QWidget* modal) {
        auto* d = static_cast<DialogProbe*>(modal);
        d->slider->setValue(7);
        gFilterNow += 1000;  // well past the pause, and no tick came yet
        d->accept();
    });
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterPoster);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(duringApply, 0);
    EXPECT_EQ(timerAfter, 0);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), neet::kPosterizeLabel);
}

TEST_F(FilterDialogFrameTest, CancelAfterPreviewsLeavesDocumentAndHistoryAsTheyWere) {
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const TDocumentCopy pixels = CopyDocument(canvas);
    Run(50, true, [&](DialogProbe& d) {
        for (int v : {2, 5, 3}) {
            d.slider->setValue(v);
            gFilterNow += 51;
            d.tick();
            // Previews reach the cache copies only.
            EXPECT_TRUE(CacheActive(canvas));
            EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
            EXPECT_TRUE(HistorySteps(canvas).empty());
        }
        EXPECT_EQ(d.previews, 3);
        d.reject();
    });
    EXPECT_FALSE(CacheActive(canvas));
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_EQ(CopyDocument(canvas).pixels, pixels.pixels);
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(FilterDialogFrameTest, OkIsOneStepThatUndoesByteForByteAndWritesItsTimingLine) {
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const QString log = window->benchmarkWindow()->text();
    Run(50, false, [&](DialogProbe& d) {
        d.slider->setValue(3);
        d.accept();
    });
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), neet::kPosterizeLabel);
    EXPECT_FALSE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_TRUE(NewLog(log).contains("Probe: 0 [ms]"));
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

TEST_F(FilterDialogFrameTest, UncheckingThePreviewBoxShowsTheUnfilteredCopyAndStopsTicks) {
    WidgetCanvas* canvas = Document();
    ASSERT_NE(canvas, nullptr);
    Run(50, true, [&](DialogProbe& d) {
        ASSERT_NE(d.previewBox(), nullptr);
        EXPECT_TRUE(d.previewBox()->isChecked());
        d.previewBox()->click();  // off: the unfiltered copy, no preview of ours
        EXPECT_EQ(d.previews, 0);
        EXPECT_TRUE(CacheActive(canvas));
        d.slider->setValue(11);
        gFilterNow += 1000;
        d.tick();
        EXPECT_EQ(d.previews, 0);
        d.previewBox()->click();  // on again: at once, for the current value
        EXPECT_EQ(d.previews, 1);
        d.reject();
    });
}

TEST_F(FilterDialogFrameTest, ReopeningShowsTheDialogWhereItWasClosed) {
    ASSERT_NE(Document(), nullptr);
    QPoint first;
    Run(50, false, [&](DialogProbe& d) {
        first = d.pos();
        d.move(first + QPoint(37, 21));
        d.reject();
    });
    Run(50, false, [&](DialogProbe& d) {
        EXPECT_EQ(d.pos(), first + QPoint(37, 21));
        d.reject();
    });
    // A new run of the program: centred again.
    gProbePosition.Forget();
    Run(50, false, [&](DialogProbe& d) {
        EXPECT_EQ(d.pos(), first);
        d.reject();
    });
}

}  // namespace documents_test
