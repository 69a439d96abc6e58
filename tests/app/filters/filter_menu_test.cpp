// The Filter menu through the real window on a document: the entry states read from the actions
// for each depth, an edited mask, two targets, a selection, a locked or hidden active layer and
// no document; Negative-Positive as one step that undoes exactly; the last filter's text and
// repeat; a refused command still remembered; the dialog launcher's sequence; a stop by Esc or
// the bar's button with other input held until the end; and opening, closing and auto-save
// waiting while a filter runs or previews.
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/autosave/auto_save_state.h"
#include "app/form/main_window_form.h"
#include "base/system/clock.h"
#include "canvas/controller/controller.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/selection/selection.h"
#include "filters/core/filter_canvas.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/monochrome.h"
#include "tests/app/filters/filter_test_support.h"
#include "tests/engine/document/tree_fixture.h"
#include "text/messages/tool_text.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"

namespace documents_test {
namespace {

// Records the key presses it receives.
class KeyProbe : public QWidget {
public:
    // Stays 0 while the posted key waits in the queue, which is how the Esc test tells a held key
    // from a delivered one.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

// A dialog with exec() and apply(): accepts or rejects, applies posterization, and records
// whether the preview was on while it ran.
struct FakeDialog {
    neet::KeshelCanvas* canvas = nullptr;
    // What exec() returns: with 0 the launcher must drop the result, with 1 it must call apply().
    int answer = 1;
    // Points to a variable of the test, as applied does, so the outcome can be read without
    // reaching the dialog object.
    bool* previewSeen = nullptr;
    int* applied = nullptr;
    // The preview state is sampled before PreviewPosterize runs, so a true value shows that the
    // launcher had already switched on the layer cache and mode 1, not that this preview did.
    int exec() {
        *previewSeen = canvas->GetView()->GetLayerCache()->IsActive() &&
                       canvas->GetController()->GetMode() == 1;
        neet::PreviewPosterize(*canvas, 2);
        return answer;
    }
    // Counts the call and then runs the real filter, so the test can check both that apply() ran
    // once and that it left one history step.
    void apply() {
        ++*applied;
        neet::FilterPosterize(canvas->GetController()->Frame(), 2, nullptr);
    }
};

// Each test builds its document with Document(), refreshes the menu and then works through the
// window's actions. The refresh has to come after any change to layers, selection or launchers,
// because the actions keep their enabled state until the next update.
class FilterMenuTest : public FilterWindowTest {
protected:
    // The program's own clock unless a test injects one.
    void SetUp() override {
        // The base class goes first, so the clock set on the next line is the one in force when
        // the test starts. It also removes a clock left by an earlier test of this class.
        FilterWindowTest::SetUp();
        neet::SetTimeSource(nullptr);
    }

    // A document whose layers are the rows (tree fixture flags), filled with content.
    WidgetCanvas* Document(const FilterRows& rows) {
        // Both images are filled without asking the layer's depth. Tests rely on pixel (20, 20)
        // lying inside the rectangle, where a 32-bit layer reads 0xFF204060 and an 8-bit one 90.
        // The 64-bit image gets nothing here.
        return PaintedDocument(rows, 200, 150, [&rows](neet::CMangaLayer& l, int i) {
            if (neet::tree_fixture::HasFlag(rows[size_t(i)].flags, 'k')) l.AddMask(1);
            l.GetImage32().FillRect(10, 10, 100, 80, 0xFF204060u);
            l.GetImage8().FillRect(10, 10, 100, 80, 90);
        });
    }

    // Every entry that has a command: dialogs by a launcher that does nothing, Cloud and Sand by
    // a generator that records one step.
    void GiveEveryEntryACommand() {
        // Filter ids start at 1 and run up to and including kFilterIdCount. Without a launcher a
        // dialog entry stays off whatever the layer is, which would hide the rule the table is
        // meant to check.
        for (int id = 1; id <= neet::kFilterIdCount; ++id)
            window->setFilterLauncher(id, [](WidgetCanvas&) {});
        window->setGeneratorFilter([](neet::KeshelCanvas& c, int kind, neet::TProgressFunc p) {
            return neet::ApplyFilterToActiveLayer(c.GetController()->Frame(),
                                                  kind == 0 ? "Filter (Cloud)" : "Filter (Sand)", p,
                                                  [](neet::TFilterRun&) { return true; });
        });
    }

    // The 24 entries' states, "1" enabled, in filter id order.
    std::string States() {
        // Reads states only after a refresh, so callers may change the document and call this at
        // once.
        window->updateFilterMenu();
        MainWindowForm& f = *window->form();
        std::string s;
        // The order of this list gives each character of the expected strings its meaning, so
        // moving an entry breaks every row of the table. For example, the seventh character is
        // action_FilterNegaPosi and the last three are the line filters.
        for (QAction* a : {f.action_FilterLevel,
                           f.action_FilterBright,
                           f.action_FilterHue,
                           f.action_FilterToneCurve,
                           f.action_FilterPoster,
                           f.action_FilterGradMap,
                           f.action_FilterNegaPosi,
                           f.action_FilterMonoY,
                           f.action_FilterMonoRGB,
                           f.action_FilterChannelOp,
                           f.action_FilterChromaticAberration,
                           f.action_FilterUnsharpMask,
                           f.action_FilterGauss,
                           f.action_FilterMotionBlur,
                           f.action_FilterLensBlur,
                           f.action_FilterMosaic,
                           f.action_FilterExtract,
                           f.action_FilterCloud,
                           f.action_FilterSand,
                           f.action_FilterWagara,
                           f.action_FilterNoise,
                           f.action_FilterLineConcent,
                           f.action_FilterLineRyusen,
                           f.action_FilterLineUrchin})
            s += a->isEnabled() ? '1' : '0';
        return s;
    }
};

// Each row gets its own document and is compared as one string, so a failure shows the whole menu
// at once. Reading a row: for "1-bit" the ones stand at positions 7 and 20 to 24, which are
// Negative-Positive, Wagara, Noise and the three line filters.
TEST_F(FilterMenuTest, EntryStatesByTable) {
    GiveEveryEntryACommand();
    struct Case {
        const char* name;
        FilterRows rows;
        bool select;
        const char* states;
    };
    // Compared with "32-bit", the "selection" row differs only at position 10, Channel Op. The
    // "two targets" row loses positions 6, 14, 15, 18, 19 and 22 to 24, though its active layer is
    // an 8-bit one that allows most of those when it is the only target.
    const Case cases[] = {
        {"32-bit", {{neet::kLayer32bpp, -1, "sa"}}, false, "111111111111111111111111"},
        {"64-bit", {{neet::kLayer64bpp, -1, "sa"}}, false, "111111111111111111111111"},
        {"8-bit", {{neet::kLayer8bpp, -1, "sa"}}, false, "110110100001110101111111"},
        {"1-bit", {{neet::kLayer1bpp, -1, "sa"}}, false, "000000100000000000011111"},
        {"mask edited", {{neet::kLayer32bpp, -1, "ska"}}, false, "100010100000100100001000"},
        {"two targets",
         {{neet::kLayer32bpp, -1, "s"}, {neet::kLayer8bpp, -1, "sa"}},
         false,
         "111110111111100110011000"},
        {"selection", {{neet::kLayer32bpp, -1, "sa"}}, true, "111111111011111111111111"},
        {"locked", {{neet::kLayer32bpp, -1, "sla"}}, false, "000000000000000000000000"},
        {"hidden", {{neet::kLayer32bpp, -1, "sha"}}, false, "000000000000000000000000"},
    };
    for (const Case& c : cases) {
        WidgetCanvas* canvas = Document(c.rows);
        ASSERT_NE(canvas, nullptr) << c.name;
        if (c.select) {
            neet::CMangaEngine& e = *canvas->engine();
            // The mask of the engine's current selection is filled directly, with no command and
            // so no need for a history step. States() refreshes the menu afterwards and picks it
            // up.
            e.GetSelection(e.currentSelection)->mask.FillRect(5, 5, 20, 20, 255);
        }
        EXPECT_EQ(States(), c.states) << c.name;
        CloseAll();
    }
    // No document: everything off, the last filter too.
    EXPECT_EQ(States(), "000000000000000000000000");
    // Checked apart because States() does not include the last filter entry.
    EXPECT_FALSE(window->form()->action_FilterLast->isEnabled());

    // Hidden entries, and without a dialog an entry stays off even where its test passes.
    MainWindowForm& f = *window->form();
    for (QAction* a : {f.action_FilterRadialBlur, f.action_FilterMedian})
        EXPECT_FALSE(a->isVisible());
    for (QAction* a : {f.action_FilterColorBalance, f.action_FilterSwirl, f.action_FilterWave})
        EXPECT_TRUE(a->isVisible());
    // Passing nullptr takes the launcher away again, undoing GiveEveryEntryACommand() for the
    // check below.
    for (int id = 1; id <= neet::kFilterIdCount; ++id) window->setFilterLauncher(id, nullptr);
    window->setGeneratorFilter(nullptr);
    ASSERT_NE(Document({{neet::kLayer32bpp, -1, "sa"}}), nullptr);
    // Only positions 7 to 9 and 18 to 19 stay on: Negative-Positive, the two Monochrome entries,
    // Cloud and Sand. These need no launcher, and Cloud and Sand work without a generator supplied
    // by the test.
    EXPECT_EQ(States(), "000000111000000001100000");
}

// Runs the two generators in turn on the same document with an 8-bit active layer. Undoing Cloud
// has to bring back the starting state before Sand is tried.
TEST_F(FilterMenuTest, CloudAndSandAreOneStepEachThatUndoesExactly) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, ""}, {neet::kLayer8bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& f = *window->form();
    const char* labels[] = {"Filter (Cloud)", "Filter (Sand)"};
    QAction* actions[] = {f.action_FilterCloud, f.action_FilterSand};
    for (int i = 0; i < 2; ++i) {
        // Digest and step count are taken afresh in each round, because by the second one a Cloud
        // step has been made and undone.
        const neet::TDocumentDigest before = DocDigest(canvas);
        const size_t steps = HistorySteps(canvas).size();
        window->updateFilterMenu();
        ASSERT_TRUE(actions[i]->isEnabled()) << i;
        Trigger(actions[i]);
        EXPECT_EQ(HistorySteps(canvas).size(), steps + 1) << i;
        EXPECT_EQ(NewestStepLabel(canvas), labels[i]);
        EXPECT_NE(DocDigest(canvas), before) << i;
        // A pattern has both extremes somewhere: the density spreads over the layer.
        const auto& image = canvas->engine()->GetLayer(1)->GetImage8();
        // The bounds start crossed, so the first sample sets both. Every third pixel in each
        // direction is read, and a layer of one flat value would end with low equal to high and
        // fail.
        int low = 255, high = 0;
        for (int y = 0; y < 150; y += 3)
            for (int x = 0; x < 200; x += 3) {
                low = std::min<int>(low, image.GetPixel(x, y));
                high = std::max<int>(high, image.GetPixel(x, y));
            }
        EXPECT_LT(low, high) << i;
        // A disabled QAction ignores trigger(), so the Edit menu is brought up to date before Undo
        // is used.
        window->updateEditMenu();
        Trigger(f.action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << i << neet::DescribeDigestDifference(before, DocDigest(canvas));
        // Checked after the undo: taking the step back does not make the window forget which
        // filter ran last.
        EXPECT_EQ(window->lastFilterId(), i == 0 ? neet::kFilterCloud : neet::kFilterSand);
    }
}

// Two targets of different depth are inverted by one command, and the history must still hold a
// single step, so that one undo restores both layers.
TEST_F(FilterMenuTest, NegativePositiveIsOneStepThatUndoesExactly) {
    WidgetCanvas* canvas = Document({{neet::kLayer8bpp, -1, "s"}, {neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const uint32_t pixel = canvas->engine()->GetLayer(1)->GetImage32().GetPixel(20, 20);
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterNegaPosi);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), neet::kNegaPosiLabel);
    // The colour channels flip and alpha stays: 0xFF204060 becomes 0xFFDFBF9F. On the 8-bit layer
    // below, 90 becomes 165.
    EXPECT_EQ(canvas->engine()->GetLayer(1)->GetImage32().GetPixel(20, 20),
              (pixel & 0xFF000000u) | (~pixel & 0xFFFFFF));
    EXPECT_EQ(canvas->engine()->GetLayer(0)->GetImage8().GetPixel(20, 20), 255 - 90);
    const neet::TDocumentDigest after = DocDigest(canvas);
    window->updateEditMenu();
    Trigger(window->form()->action_EditUndo);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
        << neet::DescribeDigestDifference(before, DocDigest(canvas));
    window->updateEditMenu();
    Trigger(window->form()->action_EditRedo);
    EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas)));
}

// Monochrome (Brightness) and (RGB Average) on a 32-bit and a 64-bit layer, with an 8-bit one
// selected too: one step each, grey by luminance or by the channel mean, the 8-bit layer as it
// was; undone exactly. Both are off while the one target is an 8-bit layer.
TEST_F(FilterMenuTest, MonochromeEntriesAreOneStepEachThatUndoesExactly) {
    // The actions are held as pointers to members, because the form they belong to is reached only
    // through the window of the running test.
    struct {
        QAction* MainWindowForm::*action;
        const char* label;
        // The channels are 32, 64 and 96. Their mean is 192 / 3 = 64, or 0x40. Weighted by 0.299,
        // 0.587 and 0.114 they give about 58.1, or 0x3A.
        uint32_t grey;  // of the layer's 0xFF204060
    } const entries[] = {
        {&MainWindowForm::action_FilterMonoY, neet::kMonoLumaLabel, 0x3A},
        {&MainWindowForm::action_FilterMonoRGB, neet::kMonoAverageLabel, 0x40},
    };
    for (const auto& e : entries) {
        WidgetCanvas* canvas = Document({{neet::kLayer8bpp, -1, "s"},
                                         {neet::kLayer64bpp, -1, "s"},
                                         {neet::kLayer32bpp, -1, "sa"}});
        ASSERT_NE(canvas, nullptr);
        neet::CMangaEngine& engine = *canvas->engine();
        // Opaque pure red in 16 bits a channel, with alpha in the top bits and red next. Pixel (7,
        // 7) lies outside the rectangle Document() fills. The write must come before the digest
        // below, or the undo would be compared with a state that lacks it.
        engine.GetLayer(1)->GetImage64().SetPixel(7, 7, 0xFFFF000000000000ull | 0xFFFFull << 32);
        const neet::TDocumentDigest before = DocDigest(canvas);
        window->updateFilterMenu();
        Trigger(window->form()->*e.action);
        EXPECT_EQ(HistorySteps(canvas).size(), 1u) << e.label;
        EXPECT_EQ(NewestStepLabel(canvas), e.label);
        // Multiplying by 0x010101 copies the grey into all three channels, so 0x3A gives
        // 0xFF3A3A3A.
        EXPECT_EQ(engine.GetLayer(2)->GetImage32().GetPixel(20, 20),
                  0xFF000000u | e.grey * 0x010101u)
            << e.label;
        const uint64_t red = engine.GetLayer(1)->GetImage64().GetPixel(7, 7);
        // Full red is 65535: a third of it is 21845, and 0.299 of it rounds to 19595. An 8-bit
        // calculation could not give these exact values.
        const uint64_t grey = e.grey == 0x40 ? 21845 : 19595;
        EXPECT_EQ(red, 0xFFFF000000000000ull | grey << 32 | grey << 16 | grey) << e.label;
        // This layer is selected too, so it shows that a target of an unsuitable depth is passed
        // over without stopping the others.
        EXPECT_EQ(engine.GetLayer(0)->GetImage8().GetPixel(20, 20), 90);
        const neet::TDocumentDigest after = DocDigest(canvas);
        window->updateEditMenu();
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << e.label << neet::DescribeDigestDifference(before, DocDigest(canvas));
        window->updateEditMenu();
        Trigger(window->form()->action_EditRedo);
        EXPECT_TRUE(neet::SameDocumentState(after, DocDigest(canvas))) << e.label;
        EXPECT_EQ(window->lastFilterId(),
                  e.grey == 0x40 ? neet::kFilterMonoRGB : neet::kFilterMonoY);
        CloseAll();
    }
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, ""}, {neet::kLayer8bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    window->updateFilterMenu();
    EXPECT_FALSE(window->form()->action_FilterMonoY->isEnabled());
    EXPECT_FALSE(window->form()->action_FilterMonoRGB->isEnabled());
    const neet::TDocumentDigest before = DocDigest(canvas);
    // The handlers are called directly, since the disabled actions would not reach them. They have
    // to refuse by themselves and leave neither a step nor a changed pixel.
    window->onFilterMonoY();
    window->onFilterMonoRGB();
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
}

// Follows the remembered filter through four stages in one document: none yet, one that ran, one
// that was refused, and Colour Balance, which is not remembered. Each stage depends on the state
// left by the one before.
TEST_F(FilterMenuTest, LastFilterTextRepeatAndARefusedCommandStillRemembered) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    MainWindowForm& f = *window->form();
    window->updateFilterMenu();
    EXPECT_EQ(f.action_FilterLast->text(), "Last Selected Filter");
    EXPECT_FALSE(f.action_FilterLast->isEnabled());
    // Repeating with nothing remembered does nothing.
    window->onFilterLast();
    EXPECT_TRUE(HistorySteps(canvas).empty());

    const neet::TDocumentDigest before = DocDigest(canvas);
    Trigger(f.action_FilterNegaPosi);
    window->updateFilterMenu();
    EXPECT_EQ(f.action_FilterLast->text(), "Last Selected Filter -> Negative-Positive Inversion");
    EXPECT_TRUE(f.action_FilterLast->isEnabled());
    // Repeating the inversion adds a second step yet brings the pixels back, since 0x204060 goes
    // to 0xDFBF9F and back again. The digest therefore matches the start with two steps in the
    // history.
    Trigger(f.action_FilterLast);
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));

    // Refused while the document works (as during a stroke): remembered all the same.
    window->setFilterLauncher(neet::kFilterGauss, nullptr);
    // The flag is raised only around the call. It is down again before the menu refresh, so the
    // entry found disabled below is off for want of a launcher and not because the document is
    // busy.
    canvas->engine()->working = true;
    window->onFilterGauss();
    canvas->engine()->working = false;
    EXPECT_EQ(window->lastFilterId(), neet::kFilterGauss);
    window->updateFilterMenu();
    EXPECT_EQ(f.action_FilterLast->text(), "Last Selected Filter -> Gaussian Blur(&G)...");
    EXPECT_FALSE(f.action_FilterLast->isEnabled());  // without its dialog
    EXPECT_EQ(HistorySteps(canvas).size(), 2u);
    // Colour balance leaves the last filter as it was, its dialog cancelled or not.
    script->push([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
    window->onFilterColorBalance();
    // Nothing left in the script proves that the dialog did open and was rejected.
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(window->lastFilterId(), neet::kFilterGauss);
}

// Uses FakeDialog to check the launcher's sequence: preview on, exec(), preview off, and apply()
// only for a nonzero answer. Both outcomes run through the same launcher.
TEST_F(FilterMenuTest, TheLauncherRunsTheDialogWithPreviewAndAppliesOnlyWhenAccepted) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    bool previewSeen = false;
    int applied = 0;
    int answer = 0;
    window->setFilterLauncher(neet::kFilterPoster,
                              makeFilterLauncher<FakeDialog>([&](WidgetCanvas& c) {
                                  // The lambda captures by reference and builds a new dialog for
                                  // each trigger, so changing answer later affects the next run.
                                  // The values follow the order of FakeDialog's fields.
                                  return new FakeDialog{c.canvas(), answer, &previewSeen, &applied};
                              }));
    const neet::TDocumentDigest before = DocDigest(canvas);
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterPoster);  // rejected
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    // The dialog drew a preview before it was rejected, so the launcher has to end it: cache
    // inactive and mode back to 0, with the document's digest unchanged.
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
    EXPECT_EQ(canvas->canvas()->GetController()->GetMode(), 0u);

    answer = 1;
    // Cleared so that the second run has to show the preview by itself and cannot pass on the
    // first run's value.
    previewSeen = false;
    Trigger(window->form()->action_FilterPoster);
    EXPECT_TRUE(previewSeen);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
    EXPECT_EQ(NewestStepLabel(canvas), neet::kPosterizeLabel);
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
    EXPECT_EQ(window->lastFilterId(), neet::kFilterPoster);
}

// Events are queued before the filter starts, so only the filter's own handling of events while it
// runs can find them. It must act on the stop request and leave other input in the queue.
TEST_F(FilterMenuTest, EscStopsAnApplyAndOtherInputWaitsForItsEnd) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    gFilterStep = 150;
    neet::SetTimeSource(&FilterTestClock);
    KeyProbe probe;
    // postEvent() only queues the event and takes ownership of it, hence new. The A key is posted
    // ahead of Esc, so the filter has to get to Esc without delivering A on the way.
    QCoreApplication::postEvent(&probe, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    QCoreApplication::postEvent(window.get(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    window->updateFilterMenu();
    // trigger() and Settle() are called separately here, leaving a moment to check that the probe
    // has received nothing yet.
    window->form()->action_FilterNegaPosi->trigger();
    // Stopped: nothing changed, no step; the key for the probe still waits.
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    EXPECT_EQ(probe.presses, 0);
    // Lets the queue run: the held key now arrives, once, so input is delayed and not lost.
    Settle();
    EXPECT_EQ(probe.presses, 1);
    EXPECT_FALSE(window->central()->processing()->isBusy());

    // The bar's Stop button does the same.
    WidgetProcessing* bar = window->central()->processing();
    // A queued call makes the click an event that waits until the filter handles events. A direct
    // click would happen before the filter starts.
    QMetaObject::invokeMethod(bar->stopButton(), "click", Qt::QueuedConnection);
    window->form()->action_FilterNegaPosi->trigger();
    EXPECT_TRUE(HistorySteps(canvas).empty());
    EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)));
    Settle();

    // Nothing asking to stop: applied.
    window->form()->action_FilterNegaPosi->trigger();
    Settle();
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
}

// Tries to open, close and auto-save from inside a running filter, then to open a file during a
// preview. Each refusal must pass without harm to the running work, and opening must work again
// afterwards.
TEST_F(FilterMenuTest, WhileAFilterRunsOrPreviewsOpeningIsRefusedAndClosingAndAutoSaveWait) {
    WidgetCanvas* canvas = Document({{neet::kLayer32bpp, -1, "sa"}});
    ASSERT_NE(canvas, nullptr);
    const QString path = TempPath("other.png");
    {
        // A real image is saved, so the refusals cannot come from an unreadable file; the same
        // path opens at the end of the test.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path));
    }
    // All three start as true, so finding them false later also proves that the callback ran and
    // set them.
    bool mayAutoSave = true;
    bool opened = true;
    bool closed = true;
    neet::TFilterSpec spec;
    spec.label = "Filter (Test)";
    // The reply to the message box is prepared in advance, because the box appears inside the
    // callback and would otherwise wait for a user.
    script->button(QMessageBox::Ok);
    const auto result = neet::ApplyFilterToTargets(
        canvas->canvas()->GetController()->Frame(), spec, nullptr, [&](neet::TFilterRun&) {
            mayAutoSave = AutoSaveState::mayRun(canvas);
            opened = window->openFileInNewCanvas(path, false, false) != nullptr;
            closed = canvas->close();
            return true;
        });
    // The refused requests do not disturb the filter: the callback returns true and the run ends
    // as applied.
    EXPECT_EQ(result, neet::TFilterResult::kApplied);
    EXPECT_FALSE(mayAutoSave);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(closed);
    // One message in all for the three attempts, so the refusals do not each bring up a box of
    // their own.
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], uiTextTool(kToolTextFilterBusy));
    EXPECT_EQ(window->canvasList().size(), 1u);

    // A preview on: the same refusal; once ended, the file opens.
    neet::BeforeFilter(*canvas->canvas());
    script->button(QMessageBox::Ok);
    EXPECT_EQ(window->openFileInNewCanvas(path, false, false), nullptr);
    // The texts add up over the whole test, so 2 means one new message for this refusal.
    EXPECT_EQ(script->texts.size(), 2);
    neet::AfterFilter(*canvas->canvas());
    EXPECT_NE(window->openFileInNewCanvas(path, false, false), nullptr);
}

}  // namespace
}  // namespace documents_test
