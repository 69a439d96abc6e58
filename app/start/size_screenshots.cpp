#include "app/start/size_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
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
#include "ui/dialogs/size/dialog_canvas_resize.h"

namespace {

using TSteps = TScreenshotSteps;

// Coloured bars, so that the preview shows a picture under its outline.
void paintSizeBars(MainWindow& window) {
    paintScreenshotLayer(window, [](neet::CImageTile32& image) {
        const int w = image.width, h = image.height;
        const uint32_t colours[] = {0xFF2F4F8Fu, 0xFFE07A3Cu, 0xFF3CB371u, 0xFFF0C030u};
        for (int i = 0; i < 4; ++i) image.FillRect(0, i * h / 4, w, h / 4, colours[i]);
    });
}

}  // namespace

void scheduleSizeScreenshots(MainWindow& window, const QString& folder,
                             const std::function<void()>& next) {
    auto steps = std::make_shared<TSteps>();
    MainWindowForm* form = window.form();
    steps->push_back([&window] { newScreenshotDocument(window); });
    steps->push_back([&window] { paintSizeBars(window); });
    steps->push_back([&window, form, folder] {
        QTimer::singleShot(500, &window, [&window, folder] {
            auto* dialog = qobject_cast<DialogCanvasResize*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog->anchorButton(8)->click();
            dialog->widthField()->setText(QString::number(dialog->widthPixels() * 5 / 4));
            emit dialog->widthField()->textEdited(dialog->widthField()->text());
            dialog->heightField()->setText(QString::number(dialog->heightPixels() * 3 / 4));
            emit dialog->heightField()->textEdited(dialog->heightField()->text());
            QTimer::singleShot(400, &window, [&window, folder] {
                auto* d = qobject_cast<DialogCanvasResize*>(QApplication::activeModalWidget());
                if (!d) return;
                saveDialogOver(window, *d, folder + "/canvas_size.png");
                d->reject();
            });
        });
        form->action_EditResize->trigger();
    });
    steps->push_back([&window] { closeScreenshotDocument(window); });
    runScreenshotSteps(window, steps, 0, next, 700);
}
