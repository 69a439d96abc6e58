// Filter > Gradient Map through the real window: the gradient editor runs modally in its map
// mode over the window's list and previews every change on the view's cache copies while the
// layers and history stay as they were; OK is one "Filter (GradMap)" step that undoes byte for
// byte, with its timing line; a double click on a row applies that row; Cancel leaves the layer
// but keeps the list's edits; a map whose step cannot be recorded warns and changes nothing.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "app/diag/diagnostic_windows.h"
#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_e.h"
#include "base/numeric/pixel_value.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/kernels/monochrome.h"
#include "image/plain/gradient.h"
#include "tests/app/filters/filter_test_support.h"
#include "text/messages/tool_text.h"
#include "ui/central/widget_central.h"
#include "ui/central/widget_processing.h"
#include "ui/dialogs/default_gradients.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/dialogs/gradient/widget_grad_prop.h"
#include "ui/widgets/grad_list_view.h"

namespace documents_test {
namespace {

using neet::CGradient;

CGradient TwoColours(const wchar_t* name, uint32_t a, uint32_t b) {
    CGradient g;
    g.Reset(name, 0, 0);
    g.AddSpecStop(a, 1.0, neet::TGradientStop::kLinear, 0.0);
    g.AddSpecStop(b, 1.0, neet::TGradientStop::kLinear, 1.0);
    g.NormalizeEnds(g.stops, true);
    return g;
}

class GradientMapTest : public FilterWindowTest {
protected:
    void SetUp() override {
        FilterWindowTest::SetUp();
        gFilterNow = 40000;
        DialogGradEdit::resetStoredPosition();
        std::vector<CGradient>& list = window->gradients();
        list.clear();
        list.push_back(TwoColours(L"red", 0xFF200000u, 0xFFFF4000u));
        list.push_back(TwoColours(L"blue", 0xFF000030u, 0xFF40A0FFu));
        list.push_back(TwoColours(L"green", 0xFF002000u, 0xFFC0FF80u));
        window->setCurrentGradientIndex(0);
        window->showBenchmarkWindow();
    }
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        window->gradients().clear();
        defaultGradients(window->gradients());
        window->setCurrentGradientIndex(0);
        FilterWindowTest::TearDown();
    }

    // One active layer of the kind with a grey ramp down its rows, nothing in the history.
    WidgetCanvas* Document(int kind) {
        return PaintedDocument({{kind, -1, "sa"}}, 96, 64, [](neet::CMangaLayer& l, int) {
            for (int y = 0; y < 64; ++y) {
                l.GetImage32().FillRect(0, y, 96, 1, 0xFF000000u | uint32_t(y * 4) * 0x010101u);
                l.GetImage64().FillRect(0, y, 96, 1,
                                        0xFFFF000000000000u | uint64_t(y * 1000) * 0x100010001u);
                l.GetImage8().FillRect(0, y, 96, 1, uint8_t(y * 4));
            }
        });
    }

    // Filter > Gradient Map with the work queued as the answer to the editor it opens.
    void RunMap(std::function<void(DialogGradEdit&)> work) {
        Run<DialogGradEdit>(window->form()->action_FilterGradMap, work);
    }

    // A press on row n of the editor's list.
    static void ClickRow(DialogGradEdit& d, int n, bool twice = false) {
        WidgetGradList* list = d.gradientList();
        const int r = list->listView().rowHeight();
        const QPoint at(10, n * r + r / 2);
        if (twice)
            QTest::mouseDClick(list, Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, at);
    }

    // The pixel of the active layer at (5, y), at 32 bits.
    static uint32_t Pixel(WidgetCanvas* canvas, int y) {
        neet::CMangaLayer* l = canvas->engine()->layers.GetCurrentItem();
        if (l->GetKind() == neet::kLayer64bpp)
            return neet::Pixel64To32(l->GetImage64().GetPixel(5, y));
        return l->GetImage32().GetPixel(5, y);
    }
};

}  // namespace

TEST_F(GradientMapTest, TheEditorPreviewsEveryChangeAndOkIsOneStepUndoneByteForByte) {
    for (int kind : {neet::kLayer32bpp, neet::kLayer64bpp}) {
        WidgetCanvas* canvas = Document(kind);
        ASSERT_NE(canvas, nullptr) << kind;
        const neet::TDocumentDigest before = DocDigest(canvas);
        const QString log = window->benchmarkWindow()->text();
        RunMap([&](DialogGradEdit& d) {
            EXPECT_EQ(d.mode(), DialogGradEdit::kModeGradientMap);
            EXPECT_EQ(d.windowTitle(), "Gradient Map");
            EXPECT_NE(&d, DialogGradEdit::instance());
            WidgetGradProp* p = d.properties();
            EXPECT_FALSE(p->shapeCombo->isEnabled());
            EXPECT_FALSE(p->spreadCombo->isEnabled());
            EXPECT_FALSE(p->buttonBox->isHidden());
            // Shown: the current gradient is on the copy at once.
            EXPECT_TRUE(CacheActive(canvas));
            const uint64_t red = CacheCopySum(canvas);
            EXPECT_NE(red, 0u);
            ClickRow(d, 1);
            EXPECT_EQ(window->currentGradientIndex(), 1);
            const uint64_t blue = CacheCopySum(canvas);
            EXPECT_NE(blue, red) << kind;
            // A stop edit previews as well.
            p->invertButton->click();
            EXPECT_NE(CacheCopySum(canvas), blue) << kind;
            p->invertButton->click();
            EXPECT_EQ(CacheCopySum(canvas), blue) << kind;
            ExpectUntouched(canvas, before);
            p->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_FALSE(CacheActive(canvas));
        ASSERT_EQ(HistorySteps(canvas).size(), 1u) << kind;
        EXPECT_EQ(NewestStepLabel(canvas), neet::kGradientMapLabel);
        EXPECT_EQ(NewestStepLabel(canvas), "Filter (GradMap)");
        // The bottom row was near white: the blue gradient's light end.
        const uint32_t light = Pixel(canvas, 63);
        EXPECT_NEAR(int(light & 0xff), 0xFF, 8) << std::hex << light;
        EXPECT_NEAR(int((light >> 16) & 0xff), 0x40, 8) << std::hex << light;
        EXPECT_TRUE(NewLog(log).contains("Gradient Map: 0 [ms]"));
        window->updateEditMenu();
        Trigger(window->form()->action_EditUndo);
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
        window->setCurrentGradientIndex(0);
        CloseAll();
    }
}

TEST_F(GradientMapTest, CancelLeavesTheLayerButKeepsTheListEdits) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const QString log = window->benchmarkWindow()->text();
    RunMap([&](DialogGradEdit& d) {
        d.addAction()->trigger();
        EXPECT_EQ(window->gradients().size(), 4u);
        // The new gradient is current and on the copy; its stops turned round show at once.
        const uint64_t added = CacheCopySum(canvas);
        d.properties()->invertButton->click();
        EXPECT_NE(CacheCopySum(canvas), added);
        ExpectUntouched(canvas, before);
        d.properties()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(CacheActive(canvas));
    ExpectUntouched(canvas, before);
    ASSERT_EQ(window->gradients().size(), 4u);
    const int at = window->currentGradientIndex();
    ASSERT_GE(at, 0);
    ASSERT_LT(at, 4);
    const CGradient& kept = window->gradients()[size_t(at)];
    EXPECT_EQ(kept.name, L"Gradient");
    // Turned round, and so no longer as it was made.
    EXPECT_TRUE(kept.IsModified());
    EXPECT_EQ(window->benchmarkWindow()->text(), log);
}

TEST_F(GradientMapTest, ADoubleClickAppliesThatRowAndTheMenuRepeatsTheMap) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    // A real double click: the press picks the row, the second click applies it.
    RunMap([&](DialogGradEdit& d) {
        ClickRow(d, 2);
        ClickRow(d, 2, true);
    });
    EXPECT_EQ(window->currentGradientIndex(), 2);
    ASSERT_EQ(HistorySteps(canvas).size(), 1u);
    // The green gradient's light end.
    const uint32_t light = Pixel(canvas, 63);
    EXPECT_NEAR(int((light >> 8) & 0xff), 0xFF, 8) << std::hex << light;
    EXPECT_NEAR(int((light >> 16) & 0xff), 0xC0, 8) << std::hex << light;
    // Repeat last filter opens the map again.
    script->push([](QWidget* modal) {
        auto* dialog = dynamic_cast<DialogGradEdit*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->mode(), DialogGradEdit::kModeGradientMap);
        dialog->reject();
    });
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterLast);
    EXPECT_EQ(script->remaining(), 0);
    EXPECT_EQ(HistorySteps(canvas).size(), 1u);
}

TEST_F(GradientMapTest, StartingTheMapHidesTheOpenEditorForGood) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    emit window->form()->menu_Color->aboutToShow();
    Trigger(window->form()->action_ColorGradEdit);
    Settle();
    ASSERT_TRUE(DialogGradEdit::visibleState());
    RunMap([&](DialogGradEdit& d) {
        EXPECT_FALSE(DialogGradEdit::visibleState());
        d.reject();
    });
    Settle();
    EXPECT_FALSE(DialogGradEdit::visibleState());
    EXPECT_TRUE(HistorySteps(canvas).empty());
}

TEST_F(GradientMapTest, AMapWithoutItsStepWarnsAndChangesNothing) {
    WidgetCanvas* canvas = Document(neet::kLayer32bpp);
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    const bool withoutStep = ApplyWithoutItsStep(canvas, before, [&] {
        script->push([](QWidget* modal) {
            auto* dialog = dynamic_cast<DialogGradEdit*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The history's first allocation fails: its step cannot be recorded.
            neet::ArmAllocationFailure(1);
            dialog->accept();
        });
        script->button(QMessageBox::Ok);
        window->updateFilterMenu();
        Trigger(window->form()->action_FilterGradMap);
    });
    ASSERT_TRUE(withoutStep);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_EQ(script->remaining(), 0);
    ASSERT_EQ(script->texts.size(), 1);
    EXPECT_EQ(script->texts[0], uiTextTool(kToolTextProcessFailed));
    EXPECT_FALSE(CacheActive(canvas));
    ExpectUntouched(canvas, before);
}

TEST_F(GradientMapTest, EscAsTheMapStartsRollsItBackSilently) {
    WidgetCanvas* canvas =
        PaintedDocument({{neet::kLayer32bpp, -1, "sa"}}, 300, 200, [](neet::CMangaLayer& l, int) {
            for (int y = 0; y < 200; ++y)
                l.GetImage32().FillRect(0, y, 300, 1, 0xFF000000u | uint32_t(y) * 0x010101u);
        });
    ASSERT_NE(canvas, nullptr);
    const neet::TDocumentDigest before = DocDigest(canvas);
    // The entry's run with its editor accepted at once and Esc pressed as the map starts.
    window->setFilterLauncher(neet::kFilterGradMap, [this](WidgetCanvas& c) {
        neet::BeforeFilter(*c.canvas());
        gFilterStep = 150;
        QCoreApplication::postEvent(
            window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        applyGradientMap(*window);
        gFilterStep = 0;
    });
    window->updateFilterMenu();
    Trigger(window->form()->action_FilterGradMap);
    EXPECT_EQ(script->unanswered, 0);
    EXPECT_TRUE(script->texts.isEmpty());
    ExpectUntouched(canvas, before);
    EXPECT_FALSE(window->central()->processing()->isBusy());
}

TEST_F(GradientMapTest, TheEntryStaysOffForLayersItCannotMap) {
    WidgetCanvas* canvas = Document(neet::kLayer8bpp);
    ASSERT_NE(canvas, nullptr);
    window->updateFilterMenu();
    EXPECT_FALSE(window->form()->action_FilterGradMap->isEnabled());
    // Run anyway: nothing opens, nothing changes.
    const neet::TDocumentDigest before = DocDigest(canvas);
    window->onFilterGradMap();
    EXPECT_EQ(script->unanswered, 0);
    ExpectUntouched(canvas, before);
}

}  // namespace documents_test
