// The Help menu's four debug displays in the real window: each shows over the canvas once its
// item is checked, after a stroke, and is gone again, pixel for pixel, once it is unchecked.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <functional>

#include "app/form/main_window_form.h"
#include "canvas/core/manager.h"
#include "engine/document/app_settings.h"
#include "engine/document/document.h"
#include "tests/app/documents/documents_support.h"
#include "tests/ui/window_active.h"

namespace debug_displays_window_test {

using documents_test::DocumentWindowTest;

class DebugDisplaysWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window->resize(1000, 700);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(test_window::Activate(window.get()));
    }
    static QImage Grab(WidgetCanvas* canvas) {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // The Help item toggled, and the canvas brought up to date.
    void Toggle(WidgetCanvas* canvas, QAction* action) {
        Trigger(action);
        ASSERT_TRUE(Drain(canvas));
        Settle();
    }
    static int Differing(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    static int Count(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(DebugDisplaysWindowTest, EachDisplayShowsAfterAStrokeAndGoesWhenUnchecked) {
    WidgetCanvas* canvas = NewDocument(300, 200, 72);
    ASSERT_NE(canvas, nullptr);
    Stroke(canvas, QPointF(40, 50), QPointF(200, 110), 20);
    ASSERT_TRUE(Drain(canvas));
    Settle();
    const QImage plain = Grab(canvas);
    // The canvas without its scroll bars, which the toggles' relayout may move.
    const int w = plain.width() - 40, h = plain.height() - 40;
    const MainWindowForm& form = *window->form();
    const neet::CMangaSettings& settings = *canvas->manager()->GetSettings();
    struct Display {
        QAction* action;
        const bool* flag;
        std::function<void(const QImage&)> check;
    };
    const Display displays[] = {
        // The stroke's input points: red-centred dots along it, nowhere below it.
        {form.action_HelpDebugShowStroke, &settings.debugShowStroke,
         [&](const QImage& shown) {
             EXPECT_EQ(shown.pixel(40, 50), qRgb(255, 0, 0));
             EXPECT_EQ(shown.pixel(200, 110), qRgb(255, 0, 0));
             EXPECT_EQ(Differing(plain, shown, 0, 140, 299, 199), 0);
         }},
        // The dabs of the last stroke: light-centred dots, no red ones.
        {form.action_HelpDebugShowFragment, &settings.debugShowFragment,
         [&](const QImage& shown) {
             EXPECT_GT(Count(shown, qRgb(0xF0, 0xF0, 0xF0)), 0);
             EXPECT_EQ(Count(shown, qRgb(255, 0, 0)), 0);
             EXPECT_EQ(Differing(plain, shown, 0, 140, 299, 199), 0);
         }},
        // The stroke lies in tiles (0, 0) and (1, 0): both boxes end at x = 256 and y = 128.
        {form.action_HelpDebugLayerBound, &settings.debugLayerBound,
         [&](const QImage& shown) {
             EXPECT_GT(Differing(plain, shown, 255, 20, 257, 100), 0);
             EXPECT_GT(Differing(plain, shown, 20, 127, 30, 129), 0);
             EXPECT_EQ(Differing(plain, shown, 260, 20, 299, 100), 0);
             EXPECT_EQ(Differing(plain, shown, 0, 135, 250, 199), 0);
         }},
        // Six cells, each outlined and labelled at its top-left corner.
        {form.action_HelpDebugLayerTileEditCount, &settings.debugLayerTileEditCount,
         [&](const QImage& shown) {
             const int corners[][2] = {{0, 0},   {128, 0},   {256, 0},
                                       {0, 128}, {128, 128}, {256, 128}};
             for (const auto& c : corners)
                 EXPECT_GT(Differing(plain, shown, c[0] + 4, c[1] + 4, c[0] + 24, c[1] + 14), 0)
                     << c[0] << "," << c[1];
             EXPECT_GT(Differing(plain, shown, 127, 150, 129, 190), 0);  // between columns
         }},
    };
    for (const Display& d : displays) {
        Toggle(canvas, d.action);
        ASSERT_TRUE(*d.flag) << d.action->text().toStdString();
        d.check(Grab(canvas));
        Toggle(canvas, d.action);
        EXPECT_FALSE(*d.flag);
        EXPECT_EQ(Differing(plain, Grab(canvas), 0, 0, w, h), 0) << d.action->text().toStdString();
    }
}

}  // namespace debug_displays_window_test
