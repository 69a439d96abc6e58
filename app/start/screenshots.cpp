#include "app/start/screenshots.h"

#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "app/form/main_window_form.h"
#include "app/start/document_screenshots.h"
#include "app/window/main_window.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "ui/panels/widget_color.h"

const char* const kScreenshotFolderVariable = "BRELVANE_SCREENSHOTS";

namespace {

// What the screen shows around the window; the window alone where the platform cannot read the
// screen back.
QPixmap grabScreen(QWidget& window) {
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}

// The brush bar as the window starts with it, then the select and bucket tools' bars in its
// place.
void scheduleBarScreenshots(MainWindow& window, const QString& folder) {
    if (QToolBar* brushBar = window.optionBars().brush.bar)
        brushBar->grab().save(folder + "/bar_brush.png");
    window.setSelectTool();
    QTimer::singleShot(500, &window, [&window, folder] {
        grabScreen(window).save(folder + "/window_select_bar.png");
        if (QToolBar* selectBar = window.optionBars().select.bar)
            selectBar->grab().save(folder + "/bar_select.png");
        window.setBucketTool();
        QTimer::singleShot(500, &window, [&window, folder] {
            grabScreen(window).save(folder + "/window_bucket_bar.png");
            if (QToolBar* bucketBar = window.optionBars().bucket.bar)
                bucketBar->grab().save(folder + "/bar_bucket.png");
            window.setBrushTool();
            // Tab hides every dock; the second press brings them back before the documents.
            window.onWindowShowHide();
            QTimer::singleShot(500, &window, [&window, folder] {
                grabScreen(window).save(folder + "/window_docks_hidden.png");
                window.onWindowShowHide();
                scheduleDocumentScreenshots(window, folder);
            });
        });
    });
}

// The colour dock in its bar and ring layouts, showing a blue foreground; the colours and the
// layout are put back before going on.
void scheduleColourDockScreenshots(MainWindow& window, const QString& folder,
                                   const std::function<void()>& next) {
    neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
    const uint32_t fore = tools->GetForeColor();
    const int type = window.prefs().colorType;
    tools->SetForeColor(0xFF3366CCu);
    window.onColorBar();
    window.colorPanel()->updateInfo();
    QTimer::singleShot(500, &window, [&window, folder, next, tools, fore, type] {
        if (QDockWidget* dock = window.dock(kDockColor))
            dock->grab().save(folder + "/dock_color_bar.png");
        window.onColorWheel();
        QTimer::singleShot(500, &window, [&window, folder, next, tools, fore, type] {
            if (QDockWidget* dock = window.dock(kDockColor))
                dock->grab().save(folder + "/dock_color_ring.png");
            tools->SetForeColor(fore);
            if (type == 0) window.onColorBar();
            window.colorPanel()->updateInfo();
            next();
        });
    });
}

// Opens the menu from the menu bar, saves the screen with it open, closes it and goes on.
void showMenuAndGrab(MainWindow& window, QMenu* menu, const QString& path,
                     const std::function<void()>& next) {
    window.menuBar()->setActiveAction(menu->menuAction());
    QTimer::singleShot(500, &window, [&window, menu, path, next] {
        if (!menu->isVisible()) {
            const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
            menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
        }
        QTimer::singleShot(500, &window, [&window, menu, path, next] {
            grabScreen(window).save(path);
            menu->hide();
            window.menuBar()->setActiveAction(nullptr);
            next();
        });
    });
}

}  // namespace

void scheduleScreenshots(MainWindow& window, const QString& folder) {
    QDir().mkpath(folder);
    // Without a window manager nothing maximises the window; it takes the screen itself.
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    QTimer::singleShot(1000, &window, [&window, folder] {
        grabScreen(window).save(folder + "/window.png");
        QMenu* menu = window.form()->menu_File;
        const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
        window.menuBar()->setActiveAction(menu->menuAction());
        QTimer::singleShot(500, &window, [&window, folder, menu, title] {
            if (!menu->isVisible()) {
                menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
            }
            QTimer::singleShot(500, &window, [&window, folder, menu] {
                grabScreen(window).save(folder + "/menu_file.png");
                menu->grab().save(folder + "/menu_file_only.png");
                menu->hide();
                showMenuAndGrab(window, window.form()->menu_Window, folder + "/menu_window.png",
                                [&window, folder] {
                                    scheduleColourDockScreenshots(
                                        window, folder, [&window, folder] {
                                            scheduleBarScreenshots(window, folder);
                                        });
                                });
            });
        });
    });
}
