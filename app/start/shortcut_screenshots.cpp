#include "app/start/shortcut_screenshots.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "ui/dialogs/dialog_shortcut.h"

namespace {

void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(to, &event);
}

}  // namespace

void scheduleShortcutScreenshots(MainWindow& window, const QString& folder,
                                 const std::function<void()>& next) {
    QTimer::singleShot(500, &window, [&window, folder] {
        auto* settings = qobject_cast<DialogShortcut*>(QApplication::activeModalWidget());
        if (!settings) return;
        // The Tool category, the Hand row.
        settings->categoryView()->setCurrentIndex(settings->categoryView()->model()->index(10, 0));
        settings->commandView()->setCurrentCell(17, 0);
        settings->commandView()->scrollToBottom();
        QTimer::singleShot(500, &window, [&window, folder, settings] {
            auto* input = qobject_cast<DialogShortcutInput*>(QApplication::activeModalWidget());
            if (!input) {
                settings->reject();
                return;
            }
            sendKey(input, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            sendKey(input, QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier);
            QTimer::singleShot(500, &window, [&window, folder, settings, input] {
                input->grab().save(folder + "/shortcut_conflict.png");
                settings->grab().save(folder + "/shortcut_settings.png");
                input->reject();
                QTimer::singleShot(300, &window, [settings] { settings->reject(); });
            });
        });
        settings->onEdit();
    });
    // Runs until the timers above cancel the dialog; Cancel leaves the keys as they were.
    window.form()->action_FileShortcut->trigger();
    next();
}
