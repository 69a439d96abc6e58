// Filter > Japanese Pattern through the real window: its texts, ranges and start values; the
// pattern chosen from the combo and the thumbnail strip (density only for the dots); sliders
// previewing after their rest, the other controls at once, into the view's cache copies while
// layers and history stay as they were; the colour buttons; OK as one "Fill (Texture)" step
// undone byte for byte, Cancel leaving everything; what a reopening keeps.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_e.h"
#include "base/system/clock.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/kernels/wagara.h"
#include "image/plain/image.h"
#include "image/plain/pixel_access.h"
#include "tests/app/filters/filter_test_support.h"
#include "ui/dialogs/filter/dialog_filter_wagara.h"

namespace documents_test {
namespace {

// The tools belong to a single manager shared by the whole program, so a colour set here stays set
// until somebody puts it back.
neet::CBrushManager& Tools() {
    return *neet::CMangaManager::Instance().GetBrushManager();
}

// The document's 32-bit ramp has 0 in bits 16 to 23, while these have C0 and 10. Finding either
// colour in the layer therefore means that the pattern wrote it.
constexpr uint32_t kFore = 0xFFC02010u;
constexpr uint32_t kBack = 0xFF10E040u;

// Gives each test known tool colours, a known clock and dialogs that remember nothing, then puts
// the shared tools back.
class WagaraDialogTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        // Set after the base setup, so the clock of each test starts at the same value.
        gFilterNow = 70000;
        ForgetFilterDialogsE();
        // Must come before the colours are replaced, or TearDown would restore the test's own
        // colours.
        savedFore = Tools().GetForeColor();
        savedBack = Tools().GetBackColor();
        Tools().SetForeColor(kFore);
        Tools().SetBackColor(kBack);
    }
    // Undoes SetUp from the end: colours first, then the remembered settings, then the base.
    void TearDown() override {
        Tools().SetForeColor(savedFore);
        Tools().SetBackColor(savedBack);
        ForgetFilterDialogsE();
        FilterWindowTest::TearDown();
    }

    // One active layer of the kind with a ramp down its rows, nothing in the history.
    WidgetCanvas* Document(int kind) {
        // The painter fills the images of all four depths without asking for the kind. Rows differ
        // from their neighbours at each depth, so overwritten pixels show up.
        return PaintedDocument({{kind, -1, "sa"}}, 100, 80, [](neet::CMangaLayer& l, int) {
            for (int y = 0; y < 80; ++y) {
                // Row 79, the last one, gives 0xFF004F80; the row number never leaves its 8 bits.
                l.GetImage32().FillRect(0, y, 100, 1, 0xFF000080u | uint32_t(y) << 8);
                // 79 * 3 is 237, so the ramp does not wrap within a byte.
                l.GetImage8().FillRect(0, y, 100, 1, uint8_t(y * 3));
                l.GetImage64().FillRect(0, y, 100, 1, 0xFFFF000000008000ull | uint64_t(y) << 24);
                // Odd rows are set in the left half only, so the 1-bit layer holds both values
                // across and down.
                l.GetImage1().FillRect(0, y, 50, 1, y % 2);
            }
        });
    }

    // Fixes the dialog type and the menu entry. This name hides the template of the base, hence
    // the qualified call.
    void Run(std::function<void(DialogFilterWagara&)> work) {
        FilterWindowTest::Run<DialogFilterWagara>(window->form()->action_FilterWagara, work);
    }

    // Acts as a user's choice. Setting the index from code does not emit activated, which Qt keeps
    // for the user, so the signal is invoked by name. The index is set first, so a handler that
    // reads it from the combo sees the new one.
    static void Activate(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
    }

    // The tool colours found before the test, held from SetUp to TearDown.
    uint32_t savedFore = 0;
    uint32_t savedBack = 0;
};

}  // namespace

TEST_F(WagaraDialogTest, TextsRangesAndStartValuesThenCancelLeavesEverything) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    // Taken before the dialog opens, to show below that the opening itself already previews.
    const uint64_t plain = CacheCopySum(canvas);
    Run([&](DialogFilterWagara& d) {
        EXPECT_EQ(d.windowTitle(), "Japanese Pattern");
        QComboBox* type = d.typeCombo();
        // The indices used in these tests run from 0 to 18. A wrong count stops here, as the item
        // checks below would mean nothing.
        ASSERT_EQ(type->count(), 19);
        EXPECT_EQ(type->itemText(0), "Sea (Seigaiha)");
        EXPECT_EQ(type->itemText(5), "Arrow (Yagasuri)");
        EXPECT_EQ(type->itemText(9), "Polka Dot");
        EXPECT_EQ(type->itemText(18), "Horizontal Stripes");
        // More than the 19 entries, so the open list shows them all without scrolling.
        EXPECT_EQ(type->maxVisibleItems(), 30);
        EXPECT_EQ(type->currentIndex(), 0);
        // One row per slider with its value label, range and start value; the label must show the
        // plain number.
        const struct {
            QSlider* slider;
            QLabel* label;
            int min, max, value;
        } sliders[] = {{d.sizeSlider(), d.sizeLabel(), 8, 512, 32},
                       {d.angleSlider(), d.angleLabel(), -180, 180, 0},
                       {d.densitySlider(), d.densityLabel(), 0, 100, 40}};
        for (const auto& s : sliders) {
            EXPECT_EQ(s.slider->minimum(), s.min);
            EXPECT_EQ(s.slider->maximum(), s.max);
            EXPECT_EQ(s.slider->value(), s.value);
            EXPECT_EQ(s.label->text(), QString::number(s.value));
        }
        // The dialog starts on type 0, and density applies to the dots of type 9 alone.
        EXPECT_FALSE(d.densitySlider()->isEnabled());
        EXPECT_FALSE(d.densityCaption()->isEnabled());
        EXPECT_EQ(d.densityCaption()->text(), "Density");
        EXPECT_EQ(d.transparentBox()->text(), "Transparent Background");
        EXPECT_FALSE(d.transparentBox()->isChecked());
        EXPECT_EQ(d.exchangeButton()->text(), "Color Exchange");
        EXPECT_EQ(d.randomButton()->text(), "Random Color");
        // The pattern takes the tools' foreground and the background takes their background
        // colour.
        EXPECT_EQ(d.patternColour(), kFore);
        EXPECT_EQ(d.backgroundColour(), kBack);
        // Shown: the pattern is on the copy at once, the layer as it was.
        EXPECT_NE(CacheCopySum(canvas), plain);
        ExpectUntouched(canvas, before);
        // Both controls preview at once, so Cancel has two further previews to drop, not just the
        // one from the opening.
        Activate(type, 12);
        d.exchangeButton()->click();
        ExpectUntouched(canvas, before);
        d.reject();
    });
    // Cancel must also give up the copies, or the view would go on showing the pattern.
    EXPECT_FALSE(canvas->canvas()->GetView()->GetLayerCache()->IsActive());
    ExpectUntouched(canvas, before);
}

TEST_F(WagaraDialogTest, ThePatternComesFromTheComboOrTheStripAndOnlyDotsTakeADensity) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    Run([&](DialogFilterWagara& d) {
        const uint64_t sea = CacheCopySum(canvas);
        // The new sum is read right after the choice with no tick between, so the combo must
        // preview immediately.
        Activate(d.typeCombo(), 9);
        EXPECT_TRUE(d.densitySlider()->isEnabled());
        EXPECT_TRUE(d.densityCaption()->isEnabled());
        const uint64_t dots = CacheCopySum(canvas);
        EXPECT_NE(dots, sea);
        WidgetWagara* strip = d.stripWidget();
        const int s = strip->cellSide();
        // The strip is one row of 19 square cells, so the side s is all that is needed to aim a
        // click.
        EXPECT_EQ(strip->strip().width(), 19 * s);
        // With the scroll at 0 a click's x is also the x on the strip; otherwise the offset would
        // shift the chosen cell.
        strip->scroller()->setValue(0);
        // The middle of cell 3: with s = 40 that is x = 140, and 140 / 40 gives 3.
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(3 * s + s / 2, s / 2));
        EXPECT_EQ(d.currentType(), 3);
        // A click on the strip must move the combo as well, so that both show the same type.
        EXPECT_EQ(d.typeCombo()->currentIndex(), 3);
        EXPECT_FALSE(d.densitySlider()->isEnabled());
        EXPECT_NE(CacheCopySum(canvas), dots);
        // The last pixel of a cell and the first of the next.
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(2 * s - 1, 2));
        EXPECT_EQ(d.currentType(), 1);
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(2 * s, 2));
        EXPECT_EQ(d.currentType(), 2);
        // Beyond the last cell of a strip wider than its cells: nothing changes.
        const uint64_t two = CacheCopySum(canvas);
        // Widened to 21 cells so that the click at cell 20 lands inside the widget but past the
        // last cell, 18.
        strip->resize(21 * s, strip->height());
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(20 * s, 2));
        EXPECT_EQ(d.currentType(), 2);
        EXPECT_EQ(CacheCopySum(canvas), two);
        // Out-of-list types from anywhere are ignored.
        d.chooseType(19);
        d.chooseType(-1);
        EXPECT_EQ(d.currentType(), 2);
        d.reject();
    });
}

TEST_F(WagaraDialogTest, SlidersPreviewAfterTheirRestOtherControlsAtOnce) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    Run([&](DialogFilterWagara& d) {
        const uint64_t shown = CacheCopySum(canvas);
        // Qt timer ids are not 0, so this shows that a timer is running for the sliders' delayed
        // previews.
        ASSERT_NE(d.previewTimer(), 0);
        // The two sliders move with no time between them, and one pending preview covers both.
        d.sizeSlider()->setValue(20);
        d.angleSlider()->setValue(-180);
        EXPECT_EQ(d.sizeLabel()->text(), "20");
        EXPECT_EQ(d.angleLabel()->text(), "-180");
        EXPECT_TRUE(d.isPreviewPending());
        gFilterNow += 500;
        // Exactly 500 after the last move is still within the rest, and the copies must not
        // change.
        Tick(d);
        EXPECT_EQ(CacheCopySum(canvas), shown);
        // At 501 the rest is over. The swirl and wave dialogs need only 301, so the two pauses
        // must not be mixed up.
        gFilterNow += 1;
        Tick(d);
        EXPECT_FALSE(d.isPreviewPending());
        const uint64_t turned = CacheCopySum(canvas);
        EXPECT_NE(turned, shown);
        // The box and the buttons preview without a tick.
        d.transparentBox()->click();
        const uint64_t clear = CacheCopySum(canvas);
        EXPECT_NE(clear, turned);
        // Swaps the dialog's own two colours and previews at once.
        d.exchangeButton()->click();
        EXPECT_EQ(d.patternColour(), kBack);
        EXPECT_EQ(d.backgroundColour(), kFore);
        EXPECT_NE(CacheCopySum(canvas), clear);
        d.exchangeButton()->click();
        EXPECT_EQ(d.patternColour(), kFore);
        EXPECT_EQ(d.backgroundColour(), kBack);
        // Two swaps give the very same sum as before, so each preview starts from the untouched
        // layer and does not build on the last one.
        EXPECT_EQ(CacheCopySum(canvas), clear);
        d.randomButton()->click();
        // Random colours cannot be foretold, and might even repeat, so only their top byte is
        // checked: it must be FF, fully opaque.
        EXPECT_EQ(d.patternColour() >> 24, 0xFFu);
        EXPECT_EQ(d.backgroundColour() >> 24, 0xFFu);
        ExpectUntouched(canvas, before);
        d.reject();
    });
    ExpectUntouched(canvas, before);
}

TEST_F(WagaraDialogTest, OkIsOneTextureFillUndoneByteForByteOnEachDepth) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp, neet::kLayer8bpp, neet::kLayer1bpp}) {
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr) << kind;
        // Taken anew for each depth, as each pass has its own document.
        const neet::TDocumentDigest before = DocDigest(canvas);
        window->showBenchmarkWindow();
        // The log is read before the fill and compared after it: applying a pattern must add no
        // line.
        const QString log = window->benchmarkWindow()->text();
        Run([&](DialogFilterWagara& d) {
            Activate(d.typeCombo(), 12);
            // OK follows with the size's preview still pending, so the apply has to work without a
            // tick before it.
            d.sizeSlider()->setValue(10);
            d.accept();
        });
        EXPECT_EQ(script->unanswered, 0);
        if (kind == neet::kLayer64bpp) {
            // The texture fill has no 64-bit target: nothing is laid or recorded, silently.
            ExpectUntouched(canvas, before);
            // The shared close at the end of the loop is skipped by the continue, so this document
            // is closed here.
            CloseAll();
            continue;
        }
        // The label and undo checks need a step, so the test stops here if there is none.
        ASSERT_EQ(HistorySteps(canvas).size(), 1u) << kind;
        EXPECT_EQ(NewestStepLabel(canvas), "Fill (Texture)");
        EXPECT_FALSE(neet::SameDocumentState(before, DocDigest(canvas)));
        EXPECT_EQ(window->benchmarkWindow()->text(), log);
        if (kind == neet::kLayer32bpp) {
            // A checker board of 10: the two colours side by side on the first row.
            const neet::CImageTile32& im = canvas->engine()->layers.GetCurrentItem()->GetImage32();
            std::vector<uint32_t> seen;
            // At size 10 the first 40 pixels span four squares, enough to meet both colours
            // wherever the pattern starts.
            for (int x = 0; x < 40; ++x) seen.push_back(im.GetPixel(x, 0));
            EXPECT_NE(std::find(seen.begin(), seen.end(), kFore), seen.end());
            EXPECT_NE(std::find(seen.begin(), seen.end(), kBack), seen.end());
        }
        window->updateEditMenu();
        // Undo must bring back the digest taken before the dialog; on a mismatch the message says
        // what differs.
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        CloseAll();
    }
}

// The fill once ran to the end whatever its progress answered.
TEST_F(WagaraDialogTest, EscDuringTheApplyRollsItBackSilentlyOnEachDepth) {
    // The size is moved from its start of 32 to 10 before the apply that is stopped, so the run
    // uses a changed setting.
    const TFilterStopCase c{
        neet::kFilterWagara, &MainWindowForm::action_FilterWagara,
        [](QWidget* p) { return new DialogFilterWagara(p); },
        [](QWidget* m) { As<DialogFilterWagara>(m)->sizeSlider()->setValue(10); }};
    // The 64-bit kind is missing because the fill lays nothing there, which leaves no apply to
    // stop.
    for (int kind : {neet::kLayer32bpp, neet::kLayer8bpp, neet::kLayer1bpp}) {
        SCOPED_TRACE(kind);
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr);
        ExpectStopDuringApplyRollsBack(canvas, c);
        CloseAll();
    }
}

TEST_F(WagaraDialogTest, AHundredOpenAndCancelRoundsLeaveNothingBehind) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    for (int round = 0; round < 100; ++round) {
        // The odd rounds take the round number modulo the 19 types. As they go up by 2, rounds 1
        // to 37 already reach each type once: 17 gives 17, 19 gives 0 and 21 gives 2.
        Run([round](DialogFilterWagara& d) {
            // Every other round after a preview of another pattern.
            if (round % 2 == 1) Activate(d.typeCombo(), round % d.typeCombo()->count());
            d.reject();
        });
        // Checked in each round, so a dialog left behind is reported with the round that left it.
        EXPECT_TRUE(window->findChildren<DialogFilterFrame*>().isEmpty()) << round;
    }
    ExpectUntouched(canvas, before);
    EXPECT_FALSE(CacheActive(canvas));
}

TEST_F(WagaraDialogTest, ATransparentBackgroundWritesOnlyThePatternColour) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    // A copy with the pixels is needed here, since a digest tells only whether something changed,
    // not which colour was written.
    const TDocumentCopy before = CopyDocument(canvas);
    Run([&](DialogFilterWagara& d) {
        Activate(d.typeCombo(), 12);
        d.sizeSlider()->setValue(10);
        d.transparentBox()->click();
        d.accept();
    });
    const TDocumentCopy after = CopyDocument(canvas);
    ASSERT_EQ(after.pixels.size(), 1u);
    int kept = 0, pattern = 0, other = 0;
    // Sorts each pixel into unchanged, pattern colour or neither. The ramp never equals kFore, so
    // the first test cannot take a pattern pixel for a kept one.
    for (size_t i = 0; i < after.pixels[0].size(); ++i) {
        const uint32_t p = after.pixels[0][i];
        if (p == before.pixels[0][i])
            ++kept;
        else if (p == kFore)
            ++pattern;
        else
            ++other;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(pattern, 0);
    // Neither the background colour nor a blend of colours may appear. With the box off, the other
    // squares would have been kBack.
    EXPECT_EQ(other, 0);
}

TEST_F(WagaraDialogTest, AReopeningKeepsTypeSizeAngleDensityAndPlaceButRereadsTheColours) {
    ASSERT_NE(Document(neet::kLayer32bpp), nullptr);
    QPoint centred;
    Run([&](DialogFilterWagara& d) {
        centred = d.pos();
        // Each setting is moved off its start value, so the second opening can tell a kept value
        // from a default. The dots are chosen because they alone enable the density.
        Activate(d.typeCombo(), 9);
        d.sizeSlider()->setValue(100);
        d.angleSlider()->setValue(45);
        d.densitySlider()->setValue(70);
        d.transparentBox()->click();
        d.exchangeButton()->click();
        d.move(centred + QPoint(25, -15));
        d.reject();
    });
    // Changed between the two openings: the dialog has to read the tools again and not show the
    // colours it held before.
    Tools().SetForeColor(0xFF0000FFu);
    Run([&](DialogFilterWagara& d) {
        EXPECT_EQ(d.pos(), centred + QPoint(25, -15));
        EXPECT_EQ(d.currentType(), 9);
        EXPECT_TRUE(d.densitySlider()->isEnabled());
        EXPECT_EQ(d.sizeSlider()->value(), 100);
        EXPECT_EQ(d.angleSlider()->value(), 45);
        EXPECT_EQ(d.densitySlider()->value(), 70);
        EXPECT_EQ(d.densityLabel()->text(), "70");
        // The box returns to off, unlike the type and the sliders.
        EXPECT_FALSE(d.transparentBox()->isChecked());
        EXPECT_EQ(d.patternColour(), 0xFF0000FFu);
        // The swap made in the first opening stayed in that dialog; the tools' background colour
        // was not overwritten.
        EXPECT_EQ(d.backgroundColour(), kBack);
        d.reject();
    });
    // After this the type, the size and the position must all be back at their start.
    ForgetFilterDialogsE();
    Run([&](DialogFilterWagara& d) {
        EXPECT_EQ(d.pos(), centred);
        EXPECT_EQ(d.currentType(), 0);
        EXPECT_EQ(d.sizeSlider()->value(), 32);
        d.reject();
    });
}

// Calls the renderer directly, so it needs neither the window nor the fixture.
TEST(WagaraPattern, TheTileFollowsTheTypesSizeRulesAndIgnoresUnknownTypes) {
    // Black pattern on white with a density of 40; the call must report success even for the types
    // that paint nothing.
    const auto cell = [](neet::CImageTile32& tile, int type, int size, bool transparent) {
        EXPECT_TRUE(
            renderWagaraPattern(tile, type, size, 0xFF000000u, 0xFFFFFFFFu, 40, transparent));
    };
    // The arrows take half the size, truncated: 8 and 9 give the same tile.
    for (int arrow : {5, 6}) {
        // 8 / 2 and 9 / 2 are both 4, so the odd size adds nothing to the tile.
        neet::CImageTile32 a, b;
        cell(a, arrow, 8, false);
        cell(b, arrow, 9, false);
        // Sizes are compared first, because the loops read both tiles by the bounds of the first.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
    }
    // The turtle at 33 is the painter's 16.
    neet::CImage32 painted;
    // The dialog's size is halved and truncated here too, 33 / 2 being 16, so the painter is
    // called with the halved size for comparison.
    neet::WagaraKikkou(painted, 16, 0xFF000000u, 0xFFFFFFFFu);
    neet::CImageTile32 turtle;
    cell(turtle, 11, 33, false);
    ASSERT_EQ(turtle.width, painted.Width());
    ASSERT_EQ(turtle.height, painted.Height());
    for (int y = 0; y < turtle.height; ++y)
        for (int x = 0; x < turtle.width; ++x)
            ASSERT_EQ(turtle.GetPixel(x, y), neet::GetPixel(painted, x, y));
    // Transparent: the background is 0, the pattern colour stays.
    neet::CImageTile32 clear;
    // The checker board has both colours in one tile, so the cleared background and the kept
    // pattern can be looked for together.
    cell(clear, 12, 16, true);
    bool zero = false, black = false;
    for (int y = 0; y < clear.height; ++y)
        for (int x = 0; x < clear.width; ++x) {
            // Gathers over the whole tile: both flags must be set at the end, while a single white
            // pixel fails at once, as it would be background left in.
            zero |= clear.GetPixel(x, y) == 0u;
            black |= clear.GetPixel(x, y) == 0xFF000000u;
            ASSERT_NE(clear.GetPixel(x, y), 0xFFFFFFFFu);
        }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(black);
    // Types outside the list paint nothing.
    for (int bad : {-1, 19, 1 << 30}) {
        neet::CImageTile32 none;
        cell(none, bad, 32, false);
        // The result is one clear pixel, so a caller still gets a tile with a size other than
        // zero.
        EXPECT_EQ(none.width, 1) << bad;
        EXPECT_EQ(none.GetPixel(0, 0), 0u) << bad;
    }
}

}  // namespace documents_test
