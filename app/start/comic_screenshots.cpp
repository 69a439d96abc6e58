/*
 * Pictures the comic tab of the new-document dialog, creates a page from that same tab, then
 * pictures the guide dialog and the open page. After that it adds a panel, cuts it with simulated
 * mouse input and saves the result. The steps are chained through timers and continuations, so
 * each begins when the previous one has finished, and the early exits call next so that the chain
 * goes on. The cut page is marked unmodified and closed before the pen screenshots start.
 */
#include "app/start/comic_screenshots.h"

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/start/pen_screenshots.h"
#include "app/start/screenshot_steps.h"
#include "app/window/main_window.h"
#include "canvas/controller/controller.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/dialog_comic_guide.h"
#include "ui/dialogs/comic/new_comic_document.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_new_image.h"

namespace {

// A panel frame on the page's layer cut in two by the divide tool, dragged down its middle: the
// canvas shows both panels as soon as the button is up.
void scheduleDivideScreenshot(MainWindow& window, const QString& folder,
                              const std::function<void()>& next) {
    // A QPointer turns null when the canvas is deleted, which the delayed callback relies on.
    QPointer<WidgetCanvas> canvas = window.currentCanvas();
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e || !canvas->controller() || !canvas->view()) {
        next();
        return;
    }
    const int w = e->GetWidth(), h = e->GetHeight();
    // On a page of 800 by 1200 the panel starts at (100, 150) and measures 600 by 900, leaving an
    // eighth free on each side.
    if (!canvas->controller()->Frame().AddPanelMaterial(w / 8, h / 8, w * 3 / 4, h * 3 / 4, 6,
                                                        false)) {
        next();
        return;
    }
    canvas->onUpdateDirty();
    window.toolActionDivide->trigger();
    const auto at = [&canvas](double x, double y) {
        double vx = 0.0, vy = 0.0;
        canvas->view()->DocumentToScreen(x, y, vx, vy);
        return QPointF(vx, vy);
    };
    // On that 800 by 1200 page the drag runs at x = 400 from y = 75 to y = 1125, so it starts
    // above the panel and ends below it. The points are turned into view coordinates now, so the
    // view has to stay put until the timer fires.
    const QPointF from = at(w * 0.5, h / 16.0), to = at(w * 0.5, h * 15 / 16.0);
    QTimer::singleShot(500, &window, [&window, folder, next, canvas, from, to] {
        // The canvas may have been closed during the wait; the sequence then moves on without a
        // picture.
        if (!canvas) {
            next();
            return;
        }
        sendScreenshotMouse(canvas, QEvent::MouseButtonPress, from);
        // A stop halfway gives the tool a movement between press and end, as a real drag would.
        sendScreenshotMouse(canvas, QEvent::MouseMove, (from + to) * 0.5);
        sendScreenshotMouse(canvas, QEvent::MouseMove, to);
        sendScreenshotMouse(canvas, QEvent::MouseButtonRelease, to);
        QTimer::singleShot(1000, &window, [&window, folder, next] {
            grabScreenOrWindow(window).save(folder + "/comic_divided.png");
            // The divide tool is still selected, so the brush is put back before the next step
            // uses the window.
            window.setBrushTool();
            next();
        });
    });
}

}  // namespace

void scheduleComicScreenshots(MainWindow& window, const QString& folder,
                              const std::function<void()>& next) {
    QTimer::singleShot(500, &window, [&window, folder, next] {
        // The dialogs are drawn without being shown.
        DialogNew dialog(&window);
        dialog.tabWidget()->setCurrentIndex(1);
        WidgetNewComic* tab = dialog.comicTab();
        tab->templateBox()->setCurrentIndex(kComicTemplateYonkomaTitle);
        dialog.adjustSize();
        dialog.grab().save(folder + "/dialog_new_comic.png");

        // Entered after the dialog's picture was taken, so that picture shows the initial
        // resolution. The pixel sizes are recomputed before the page is created from the tab.
        tab->dpiBox()->setEditText(QStringLiteral("150"));
        tab->updatePixelSizes();
        WidgetCanvas* canvas = createComicDocument(*tab, &window, nullptr);
        if (!canvas) {
            next();
            return;
        }
        window.addCanvasWindow(canvas, QStringLiteral("Yonkoma"));
        DialogComicGuide guide;
        // The guide dialog is filled from the new page's view, so it can only be pictured once the
        // page exists.
        guide.readSettings(canvas->view());
        guide.adjustSize();
        guide.grab().save(folder + "/dialog_comic_guide.png");
        QTimer::singleShot(1500, &window, [&window, folder, next] {
            QPixmap shot;
            // Window id 0 asks for the whole screen; where the platform returns an empty pixmap,
            // the window draws itself instead.
            if (QScreen* screen = window.screen()) shot = screen->grabWindow(0);
            if (shot.isNull()) shot = window.grab();
            shot.save(folder + "/comic_yonkoma.png");
            scheduleDivideScreenshot(window, folder, [&window, folder, next] {
                // The page was cut: it closes without asking.
                if (WidgetCanvas* page = window.currentCanvas()) {
                    // The canvas and its engine each keep a modified state, so both are cleared
                    // before the close action is triggered.
                    page->setModified(false);
                    if (neet::CMangaEngine* e = page->engine()) e->ClearModified();
                }
                window.form()->action_FileClose->trigger();
                schedulePenSelectionScreenshot(window, folder, next);
            });
        });
    });
}
