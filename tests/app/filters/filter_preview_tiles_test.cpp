// Previews that filter only what the view draws, on the real window: after a dialog's change the
// cache copy's shown tiles equal the whole filter (the applied layer at zoom 1, the kernel over
// the whole level image when zoomed out), tiles the view does not reach stay unfiltered, and a
// scroll or a zoom while the dialog is open fills the newly shown part with filtered pixels.
// Also the motion blur's canvas preview at reduced zooms.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSlider>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/window/filter_dialogs_a.h"
#include "app/window/filter_dialogs_c.h"
#include "app/window/filter_dialogs_d.h"
#include "base/system/clock.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "canvas/view/view_layer_cache.h"
#include "canvas/view/view_param.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "filters/core/lut_filters.h"
#include "filters/kernels/channel_ops.h"
#include "filters/kernels/colour_adjust.h"
#include "filters/kernels/monochrome.h"
#include "filters/kernels/unsharp.h"
#include "image/tiles/gauss_blur.h"
#include "tests/app/documents/documents_support.h"
#include "tests/app/filters/filter_test_support.h"
#include "tests/engine/document/tree_fixture.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/filter/dialog_filter_colour.h"
#include "ui/dialogs/filter/dialog_filter_level.h"
#include "ui/dialogs/filter/dialog_filter_motion_blur.h"
#include "ui/dialogs/filter/dialog_filter_small.h"
#include "ui/widgets/trackbar_model.h"
#include "ui/widgets/widget_trackbar.h"

namespace documents_test {
// Named, not anonymous: the folder's tests build in unity batches.
namespace preview_tiles {

using Tiled32 = neet::CImageTile<neet::CImage32, 128>;

// Larger than the offscreen view at zoom 1, so part of it is never drawn.
constexpr int kWide = 1800;
constexpr int kHigh = 1400;

// The dialog's preview timer after the pause has passed.
void TickPastPause(DialogFilterFrame& d) {
    gFilterNow += 10000;
    Tick(d);
}

// A dialog kind: its entry, a change made on the open dialog, and the whole filter with the
// dialog's values over a level image (scale: the level's, for size-like values).
struct TTileCase {
    const char* name;
    QAction* MainWindowForm::*action;
    std::function<void(QWidget*)> change;
    std::function<bool(QWidget*, Tiled32&, double)> whole;
};

neet::CImageFilter WholeJob(const Tiled32& image) {
    neet::CImageFilter job;
    job.SetTarget(image, nullptr);
    return job;
}

std::vector<TTileCase> TileCases() {
    using F = MainWindowForm;
    return {
        {"hue", &F::action_FilterHue,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterHue*>(m);
             d->hueSlider()->setValue(-120);
             TickPastPause(*d);
         },
         [](QWidget*, Tiled32& image, double) {
             // The slider's -120 reaches the filter as 240.
             neet::THCLJob p;
             return neet::MakeHCLJob(240.0f, 0.0f, 0.0f, p) &&
                    neet::AdjustHCL32(WholeJob(image), image, p);
         }},
        {"colour balance", &F::action_FilterColorBalance,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterColorBalance*>(m);
             d->slider(0)->setValue(200);
             d->slider(2)->setValue(-90);
             TickPastPause(*d);
         },
         [](QWidget* m, Tiled32& image, double) {
             auto* d = dynamic_cast<DialogFilterColorBalance*>(m);
             return neet::ColorBalance32(WholeJob(image), image, d->amounts());
         }},
        {"channel operation", &F::action_FilterChannelOp,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterChannelOp*>(m);
             d->channelCombo(1)->setCurrentIndex(neet::kChannelBlue);
             d->channelCombo(3)->setCurrentIndex(neet::kChannelAverage);
         },
         [](QWidget* m, Tiled32& image, double) {
             auto* d = dynamic_cast<DialogFilterChannelOp*>(m);
             return neet::ChannelOp32(WholeJob(image), image, d->channelCombo(0)->currentIndex(),
                                      d->channelCombo(1)->currentIndex(),
                                      d->channelCombo(2)->currentIndex(),
                                      d->channelCombo(3)->currentIndex());
         }},
        // The levels preview keeps its tables for tiles revealed after the knob step.
        {"levels", &F::action_FilterLevel,
         [](QWidget* m) { DragMiddleKnobToQuarter(*dynamic_cast<DialogFilterLevel*>(m)); },
         [](QWidget* m, Tiled32& image, double) {
             neet::TFilterRun run;
             run.job = WholeJob(image);
             run.images.image = &image;
             return neet::LevelKernel(run, dynamic_cast<DialogFilterLevel*>(m)->params());
         }},
        {"line extraction", &F::action_FilterExtract,
         [](QWidget* m) { DragMiddleKnobToQuarter(*dynamic_cast<DialogFilterLevel*>(m)); },
         [](QWidget* m, Tiled32& image, double) {
             auto* d = dynamic_cast<DialogFilterLevel*>(m);
             return neet::LineExtract32(WholeJob(image), image, d->params());
         }},
        {"gaussian blur", &F::action_FilterGauss,
         [](QWidget* m) {
             // A radius whose reach is well past the copies' old 32-pixel margin.
             auto* d = dynamic_cast<DialogFilterGauss*>(m);
             int position = d->slider()->value();
             while (d->radius() < 14.0 && position < d->slider()->maximum())
                 d->slider()->setValue(++position);
             TickPastPause(*d);
         },
         [](QWidget* m, Tiled32& image, double scale) {
             auto* d = dynamic_cast<DialogFilterGauss*>(m);
             return neet::CGaussBlur::Blur32(WholeJob(image), image,
                                             scale < 1.0 ? d->radius() * scale : d->radius());
         }},
        {"unsharp mask", &F::action_FilterUnsharpMask,
         [](QWidget* m) {
             auto* d = dynamic_cast<DialogFilterUnsharpMask*>(m);
             d->amountSlider()->setValue(d->amountSlider()->maximum());
             int position = d->radiusSlider()->value();
             while (d->radius() < 12.0 && position < d->radiusSlider()->maximum())
                 d->radiusSlider()->setValue(++position);
             TickPastPause(*d);
         },
         [](QWidget* m, Tiled32& image, double scale) {
             auto* d = dynamic_cast<DialogFilterUnsharpMask*>(m);
             return neet::UnsharpMask32(WholeJob(image), image,
                                        scale < 1.0 ? d->radius() * scale : d->radius(),
                                        d->amountSlider()->value());
         }},
    };
}

// The layer's level image as it is now, copied.
std::unique_ptr<Tiled32> LevelCopy(neet::CMangaLayer* layer, int level) {
    const Tiled32* source = layer->GetMipLevel32(level);
    auto copy = std::make_unique<Tiled32>();
    if (!source || !copy->Resize(source->width, source->height)) return nullptr;
    const neet::TRect all(source->width, source->height);
    copy->CopyRect(*source, &all);
    return copy;
}

// What the first cache entry shows: its pixel copy and which of its tiles are shown.
struct TShown {
    std::unique_ptr<Tiled32> image;
    std::vector<uint8_t> shown;
    int level = 0;
    double scale = 1.0;
    int Count() const {
        int n = 0;
        for (uint8_t s : shown) n += s;
        return n;
    }
};

TShown ShownNow(WidgetCanvas* canvas) {
    TShown out;
    const neet::CMangaViewLayerCache* cache = canvas->canvas()->GetView()->GetLayerCache();
    const neet::TViewLayerCacheEntry* e = cache->GetEntry(0);
    if (!cache->IsActive() || !e || !e->image32) return out;
    out.image = std::make_unique<Tiled32>();
    out.image->Resize(e->image32->width, e->image32->height);
    const neet::TRect all(e->image32->width, e->image32->height);
    out.image->CopyRect(*e->image32, &all);
    out.shown = e->shown[0];
    out.level = cache->GetLevel();
    out.scale = cache->GetScale();
    return out;
}

// The first pixel of a shown tile that differs from the reference, as "x,y"; empty when none.
std::string FirstDifference(const TShown& s, const Tiled32& reference) {
    const Tiled32& image = *s.image;
    if (image.width != reference.width || image.height != reference.height) return "size";
    for (int row = 0; row < image.rows; ++row)
        for (int col = 0; col < image.columns; ++col) {
            if (!s.shown[size_t(col + row * image.columns)]) continue;
            for (int y = row * 128; y < std::min(row * 128 + 128, image.height); ++y)
                for (int x = col * 128; x < std::min(col * 128 + 128, image.width); ++x)
                    if (image.GetPixel(x, y) != reference.GetPixel(x, y))
                        return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

// Every tile of the view's visible area is shown.
bool CoversVisibleArea(WidgetCanvas* canvas, const TShown& s) {
    const neet::CMangaViewLayerCache* cache = canvas->canvas()->GetView()->GetLayerCache();
    const neet::TRect area = cache->VisibleLevelArea();
    for (int row = area.y / 128; row <= (area.y + area.h - 1) / 128; ++row)
        for (int col = area.x / 128; col <= (area.x + area.w - 1) / 128; ++col)
            if (col < s.image->columns && row < s.image->rows &&
                !s.shown[size_t(col + row * s.image->columns)])
                return false;
    return true;
}

class FilterPreviewTilesTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        gFilterNow = 100000;
        gFilterStep = 0;
        neet::SetTimeSource(&FilterTestClock);
        ForgetFilterDialogsA();
        ForgetFilterDialogsC();
        ForgetFilterDialogsD();
    }
    void TearDown() override {
        neet::SetTimeSource(nullptr);
        ForgetFilterDialogsA();
        ForgetFilterDialogsC();
        ForgetFilterDialogsD();
        DocumentWindowTest::TearDown();
    }

    // One selected 32-bit layer of small coloured blocks (edges for the blurs, colours for the
    // rest), the view at the zoom and centred on the document.
    WidgetCanvas* Document(double zoom) {
        WidgetCanvas* canvas = NewDocument(kWide, kHigh, 72);
        if (!canvas) return nullptr;
        neet::CMangaEngine& e = *canvas->engine();
        e.layers.Clear();
        const std::vector<neet::tree_fixture::TTreeRow> rows = {{neet::kLayer32bpp, -1, "sa"}};
        neet::CMangaLayer* l = neet::tree_fixture::AppendLayer(e, neet::kLayer32bpp);
        if (!l) return nullptr;
        uint32_t s = 12345u;
        for (int y = 0; y < kHigh; y += 6)
            for (int x = 0; x < kWide; x += 10) {
                s = s * 1664525u + 1013904223u;
                l->GetImage32().FillRect(x, y, 10, 6, 0xFF000000u | (s >> 8));
            }
        l->OnUpdate();
        neet::tree_fixture::ApplyRow(e, 0, rows[0]);
        neet::tree_fixture::FinishTree(e, rows);
        canvas->canvas()->GetUndo()->ClearAll();
        neet::CMangaView* view = canvas->canvas()->GetView();
        view->GetParam()->SetZoom(zoom);
        view->CenterOn(kWide / 2, kHigh / 2);
        canvas->canvas()->RebuildView();
        return canvas;
    }

    void Open(QAction* MainWindowForm::*action, std::function<void(QWidget*)> work) {
        script->push([work](QWidget* modal) { work(modal); });
        window->updateFilterMenu();
        QAction* a = window->form()->*action;
        ASSERT_TRUE(a->isEnabled());
        Trigger(a);
        EXPECT_EQ(script->unanswered, 0);
        EXPECT_EQ(script->remaining(), 0);
    }
};

TEST_F(FilterPreviewTilesTest, ShownTilesEqualTheWholeFilterAtZoomOneAndZoomedOut) {
    for (const TTileCase& c : TileCases()) {
        for (double zoom : {1.0, 0.25}) {
            SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(zoom));
            WidgetCanvas* canvas = Document(zoom);
            ASSERT_NE(canvas, nullptr);
            neet::CMangaLayer* layer = canvas->engine()->GetLayer(0);
            TShown shown;
            std::unique_ptr<Tiled32> reference;
            Open(c.action, [&](QWidget* m) {
                c.change(m);
                shown = ShownNow(canvas);
                ASSERT_TRUE(shown.image);
                EXPECT_EQ(shown.level, zoom < 1.0 ? 2 : 0);
                EXPECT_TRUE(CoversVisibleArea(canvas, shown));
                reference = LevelCopy(layer, shown.level);
                ASSERT_TRUE(reference);
                const std::unique_ptr<Tiled32> before = LevelCopy(layer, shown.level);
                ASSERT_TRUE(c.whole(m, *reference, shown.scale));
                // The change filtered something that is shown.
                EXPECT_FALSE(FirstDifference(shown, *before).empty());
                if (zoom < 1.0)
                    dynamic_cast<QDialog*>(m)->reject();
                else
                    dynamic_cast<QDialog*>(m)->accept();
            });
            ASSERT_TRUE(shown.image && reference);
            EXPECT_EQ(FirstDifference(shown, *reference), "");
            if (zoom == 1.0) {
                // Only what the view draws was filtered; OK filtered the whole layer alike.
                EXPECT_LT(shown.Count(), int(shown.shown.size()));
                EXPECT_EQ(FirstDifference(shown, layer->GetImage32()), "");
                EXPECT_EQ(HistorySteps(canvas).size(), 1u);
            } else {
                EXPECT_TRUE(HistorySteps(canvas).empty());
            }
            CloseAll();
        }
    }
}

TEST_F(FilterPreviewTilesTest, AScrollOrAZoomWhileOpenShowsFilteredPixelsInTheNewPart) {
    for (const TTileCase& c : TileCases()) {
        SCOPED_TRACE(c.name);
        WidgetCanvas* canvas = Document(1.0);
        ASSERT_NE(canvas, nullptr);
        neet::CMangaLayer* layer = canvas->engine()->GetLayer(0);
        Open(c.action, [&](QWidget* m) {
            c.change(m);
            const TShown first = ShownNow(canvas);
            ASSERT_TRUE(first.image);
            // Each scroll bar's handle dragged a page on: right, then down.
            for (QScrollBar* bar : {canvas->horizontalBar(), canvas->verticalBar()}) {
                bar->setSliderDown(true);
                bar->setSliderPosition(bar->value() + bar->pageStep());
                bar->setSliderDown(false);
            }
            const TShown scrolled = ShownNow(canvas);
            ASSERT_TRUE(scrolled.image);
            EXPECT_GT(scrolled.Count(), first.Count());
            EXPECT_TRUE(CoversVisibleArea(canvas, scrolled));
            std::unique_ptr<Tiled32> reference = LevelCopy(layer, 0);
            ASSERT_TRUE(reference && c.whole(m, *reference, 1.0));
            EXPECT_EQ(FirstDifference(scrolled, *reference), "");
            // The wheel zooms out twice: the copies move to the new level, filtered there.
            for (int i = 0; i < 2; ++i) {
                QWheelEvent wheel(QPointF(canvas->width() / 2, canvas->height() / 2),
                                  canvas->mapToGlobal(QPoint(canvas->width() / 2, 0)), QPoint(),
                                  QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QCoreApplication::sendEvent(canvas, &wheel);
            }
            const TShown zoomed = ShownNow(canvas);
            ASSERT_TRUE(zoomed.image);
            ASSERT_GT(zoomed.level, 0);
            EXPECT_TRUE(CoversVisibleArea(canvas, zoomed));
            std::unique_ptr<Tiled32> levelReference = LevelCopy(layer, zoomed.level);
            ASSERT_TRUE(levelReference && c.whole(m, *levelReference, zoomed.scale));
            EXPECT_EQ(FirstDifference(zoomed, *levelReference), "");
            dynamic_cast<QDialog*>(m)->reject();
        });
        EXPECT_TRUE(HistorySteps(canvas).empty());
        CloseAll();
    }
}

// The motion blur previews into the copies at reduced zooms too, also at the shortest distance.
TEST_F(FilterPreviewTilesTest, MotionBlurPreviewChangesTheCopyAtReducedZooms) {
    for (double zoom : {0.62, 0.25}) {
        for (int distance : {3, 10}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " distance " + std::to_string(distance));
            WidgetCanvas* canvas = Document(zoom);
            ASSERT_NE(canvas, nullptr);
            neet::CMangaLayer* layer = canvas->engine()->GetLayer(0);
            Open(&MainWindowForm::action_FilterMotionBlur, [&](QWidget* m) {
                auto* d = dynamic_cast<DialogFilterMotionBlur*>(m);
                ASSERT_NE(d, nullptr);
                d->slider()->setValue(distance);
                d->previewCheck()->setChecked(true);
                const TShown s = ShownNow(canvas);
                ASSERT_TRUE(s.image);
                const std::unique_ptr<Tiled32> plain = LevelCopy(layer, s.level);
                ASSERT_TRUE(plain);
                EXPECT_FALSE(FirstDifference(s, *plain).empty());
                d->reject();
            });
            CloseAll();
        }
    }
}

}  // namespace preview_tiles
}  // namespace documents_test
