/*
 * Stages three filter dialogs over one freshly painted document and saves a picture of each. The
 * entry function queues the steps and hands them to the step runner; their order matters, because
 * the filters need the document and the bars made by the first two. A dialog step arms a timer and
 * then triggers its menu entry, so the timer's code runs inside the modal dialog's event loop, and
 * rejecting the dialog there lets the blocked trigger return.
 */
#include "app/start/filter_d_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QSlider>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/form/main_window_form.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "canvas/input/canvas.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/filter/dialog_filter_chromatic.h"
#include "ui/dialogs/filter/dialog_filter_lens_blur.h"
#include "ui/dialogs/filter/dialog_filter_motion_blur.h"
#include "ui/widgets/widget_direction.h"

namespace {

using TSteps = TScreenshotSteps;

// Bright bars and spots on a dark ground: what the three filters visibly act on.
void paintBars(MainWindow& window) {
    paintScreenshotLayer(window, [](neet::CImageTile32& image) {
        const int w = image.width, h = image.height;
        image.FillRect(0, 0, w, h, 0xFF1C2030u);
        const uint32_t colours[] = {0xFFF2E9D8u, 0xFFE04A3Cu, 0xFF3CB371u, 0xFF4178E0u,
                                    0xFFF0C030u};
        // Positions scale with the image: at a width of 1200 the bars start at x = 100, 300, 500,
        // 700 and 900, each 50 wide.
        for (int i = 0; i < 5; ++i)
            image.FillRect(w / 12 + i * w / 6, h / 8, w / 24, h * 3 / 4, colours[i]);
        // The remainder staggers the spots in three rows, starting 4 above and 8 and 20 below the
        // middle. At a width of 1200 the first and sixth land on bars, the others on the dark
        // ground.
        for (int i = 0; i < 9; ++i)
            image.FillRect(w / 10 + i * w / 10, h / 2 - 4 + (i % 3) * 12, 8, 8, 0xFFFFFFFFu);
    });
}

// Runs the entry; `work` sets the dialog up, and after `settle` ms it is saved and cancelled.
template <class Dialog>
void openAndSave(MainWindow& window, QAction* action, const QString& path, int settle,
                 std::function<void(Dialog&)> work) {
    QTimer::singleShot(500, &window, [&window, path, settle, work] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        work(*dialog);
        QTimer::singleShot(settle, &window, [&window, path] {
            // Looked up again rather than captured, since the dialog may have closed while the
            // preview settled.
            if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                saveDialogOver(window, *d, path);
                d->reject();
            }
        });
    });
    // The timer must be armed by now, as trigger does not return while the modal dialog is open. A
    // disabled action ignores trigger, so the menu's state is refreshed first.
    window.updateFilterMenu();
    action->trigger();
}

}  // namespace

void scheduleFilterDialogDScreenshots(MainWindow& window, const QString& folder,
                                      const std::function<void()>& next) {
    // Shared ownership lets the list outlive this call. The steps hold the window by reference, so
    // it must outlive them.
    auto steps = std::make_shared<TSteps>();
    MainWindowForm* form = window.form();
    steps->push_back([&window] { newScreenshotDocument(window); });
    steps->push_back([&window] { paintBars(window); });
    steps->push_back([&window, form, folder] {
        openAndSave<DialogFilterChromaticAbe>(window, form->action_FilterChromaticAberration,
                                              folder + "/filter_chromatic.png", 400,
                                              [](DialogFilterChromaticAbe& d) {
                                                  d.xSlider()->setValue(14);
                                                  d.ySlider()->setValue(-6);
                                              });
    });
    steps->push_back([&window, form, folder] {
        // The progressive render goes on tick by tick; the picture shows where it got to.
        openAndSave<DialogFilterLensBlur>(window, form->action_FilterLensBlur,
                                          folder + "/filter_lens_blur.png", 2500,
                                          [](DialogFilterLensBlur& d) {
                                              d.radiusSlider()->setValue(70);
                                              d.brightnessSlider()->setValue(320);
                                          });
    });
    steps->push_back([&window, form, folder] {
        openAndSave<DialogFilterMotionBlur>(window, form->action_FilterMotionBlur,
                                            folder + "/filter_motion_blur.png", 800,
                                            [](DialogFilterMotionBlur& d) {
                                                d.dial()->setAngle(0.5);
                                                d.slider()->setValue(60);
                                                d.previewCheck()->setChecked(true);
                                            });
    });
    steps->push_back([&window] { closeScreenshotDocument(window); });
    runScreenshotSteps(window, steps, 0, next, 700);
}
