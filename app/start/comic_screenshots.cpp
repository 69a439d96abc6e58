#include "app/start/comic_screenshots.h"

#include <QAction>
#include <QComboBox>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/start/pen_screenshots.h"
#include "app/window/main_window.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/comic/dialog_comic_guide.h"
#include "ui/dialogs/comic/new_comic_document.h"
#include "ui/dialogs/comic/widget_new_comic.h"
#include "ui/dialogs/dialog_new_image.h"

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

        tab->dpiBox()->setEditText(QStringLiteral("150"));
        tab->updatePixelSizes();
        WidgetCanvas* canvas = createComicDocument(*tab, &window, nullptr);
        if (!canvas) {
            next();
            return;
        }
        window.addCanvasWindow(canvas, QStringLiteral("Yonkoma"));
        DialogComicGuide guide;
        guide.readSettings(canvas->view());
        guide.adjustSize();
        guide.grab().save(folder + "/dialog_comic_guide.png");
        QTimer::singleShot(1500, &window, [&window, folder, next] {
            QPixmap shot;
            if (QScreen* screen = window.screen()) shot = screen->grabWindow(0);
            if (shot.isNull()) shot = window.grab();
            shot.save(folder + "/comic_yonkoma.png");
            window.form()->action_FileClose->trigger();
            schedulePenSelectionScreenshot(window, folder, next);
        });
    });
}
