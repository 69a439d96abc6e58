/*
 * Draws the gradient list straight into a picture, then grabs the editor window from two nested
 * timers. The list picture is saved before scheduleGradientScreenshots returns; the editor opens
 * 200 ms later and is grabbed and hidden 400 ms after that. The window is the context object of
 * both timers, so neither fires once it is destroyed.
 */
#include "app/start/gradient_screenshots.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include "app/window/grad_editor_host.h"
#include "app/window/main_window.h"
#include "image/qt/screen_image.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"
#include "ui/widgets/grad_list_view.h"

namespace {

constexpr int kNameWidth = 260;
constexpr int kStripWidth = 480;

void saveStrips(MainWindow& window, const QString& path) {
    GradListView view;
    view.attach(&window.gradients(), nullptr);
    const int rows = int(window.gradients().size());
    const int r = view.rowHeight();
    // An empty list still counts as one row, since a QImage of height 0 is null and cannot be
    // painted on.
    view.resize(kStripWidth, std::max(rows, 1) * r);
    view.paint(0xFF000000u, 0xFFFFFFFFu);
    QImage picture(kNameWidth + kStripWidth, std::max(rows, 1) * r, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int i = 0; i < rows; ++i) {
        const QString name = QString::fromStdWString(window.gradients()[size_t(i)].name);
        painter.drawText(QRect(6, i * r, kNameWidth - 12, r), Qt::AlignVCenter,
                         QString::number(i + 1) + "  " + name);
    }
    // Moves the origin past the name column, so the strips drawn at 0, 0 start at x = 260.
    painter.translate(kNameWidth, 0);
    view.drawTo(&painter, 0, 0);
    painter.end();
    picture.save(path, "PNG");
}

}  // namespace

void scheduleGradientScreenshots(MainWindow& window, const QString& folder) {
    saveStrips(window, folder + "/gradients_builtin.png");
    QTimer::singleShot(200, &window, [&window, folder] {
        openGradientEditor(window);
        QTimer::singleShot(400, &window, [folder] {
            if (DialogGradEdit* editor = DialogGradEdit::instance()) {
                editor->grab().save(folder + "/dialog_grad_edit.png");
                editor->hide();
            }
        });
    });
}
