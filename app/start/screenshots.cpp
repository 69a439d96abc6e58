/*
 * Walks the running main window through its menus, docks, tool bars and dialogs and saves a PNG at
 * each stop. Nothing here blocks for long: a stage changes the window, waits on a single-shot
 * timer while the event loop paints, grabs the result and calls the continuation it was given. The
 * stages therefore run strictly one after another, though scheduleScreenshots itself returns
 * early. They share the live window and the global brush manager, so a stage that changes colours,
 * style or the current brush puts them back before it continues. The timers use the window as
 * context and do not fire once it is destroyed.
 */
#include "app/start/screenshots.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/diag/diag_screenshots.h"
#include "app/form/main_window_form.h"
#include "app/start/anime_screenshots.h"
#include "app/start/brush_editor_screenshots.h"
#include "app/start/colour_filter_screenshots.h"
#include "app/start/comic_screenshots.h"
#include "app/start/document_screenshots.h"
#include "app/start/filter_d_screenshots.h"
#include "app/start/gradient_screenshots.h"
#include "app/start/language_screenshots.h"
#include "app/start/lapse_screenshots.h"
#include "app/start/pattern_screenshots.h"
#include "app/start/prefs_screenshots.h"
#include "app/start/scene3d_screenshots.h"
#include "app/start/script_editor_screenshots.h"
#include "app/start/settings_screenshots.h"
#include "app/start/shortcut_screenshots.h"
#include "app/start/size_screenshots.h"
#include "app/start/text_screenshots.h"
#include "app/start/transform_screenshots.h"
#include "app/start/vector_handle_screenshots.h"
#include "app/start/vector_screenshots.h"
#include "app/window/main_window.h"
#include "app/window/main_window_docks.h"
#include "brush/engine/brush_manager.h"
#include "brush/model/brush_info.h"
#include "canvas/core/manager.h"
#include "text/messages/tool_text.h"
#include "ui/dialogs/dialog_brush_folder.h"
#include "ui/dialogs/dialog_brush_size.h"
#include "ui/dialogs/online/online_screenshots.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_control.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/reference/widget_reference.h"
#include "ui/panels/widget_color.h"
#include "ui/panels/widget_color_history.h"
#include "ui/panels/widget_palette.h"

const char* const kScreenshotFolderVariable = "BRELVANE_SCREENSHOTS";

namespace {

// What the screen shows around the window; the window alone where the platform cannot read the
// screen back.
QPixmap grabScreen(QWidget& window) {
    // Window id 0 stands for the whole screen in Qt, so open menus and dialogs come into the
    // picture too; a null pixmap means the screen could not be read.
    if (QScreen* screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) return shot;
    }
    return window.grab();
}

// A PSD opened from the file named by BRELVANE_SCREENSHOT_PSD (the blend-mode sampler: 29
// layers, one per mode), then closed again; nothing when the variable names no file.
void schedulePsdScreenshot(MainWindow& window, const QString& folder,
                           const std::function<void()>& next) {
    const QString path = qEnvironmentVariable("BRELVANE_SCREENSHOT_PSD");
    // The tests run left to right, so the file is opened as part of the condition, and just when
    // it exists. A failed opening still calls next and the chain goes on.
    if (path.isEmpty() || !QFile::exists(path) || !window.openFileInNewCanvas(path, false, false)) {
        next();
        return;
    }
    QTimer::singleShot(1500, &window, [&window, folder, next] {
        grabScreen(window).save(folder + "/2026-blend-modes.png");
        // Closes whatever documents are open in the area, not just the PSD.
        if (QMdiArea* area = window.documentArea()) area->closeAllSubWindows();
        QTimer::singleShot(500, &window, next);
    });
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
            // The select and bucket tools have had their turn; the brush is current again for the
            // stages that follow.
            window.setBrushTool();
            // Tab hides every dock; the second press brings them back before the documents.
            window.onWindowShowHide();
            QTimer::singleShot(500, &window, [&window, folder] {
                grabScreen(window).save(folder + "/window_docks_hidden.png");
                window.onWindowShowHide();
                // From here each stage receives the rest of the chain as its continuation, so the
                // nesting is the running order: shortcuts, settings import, PSD, the filter
                // dialogs, transform, settings, vector handles, sizes, comic, 3D strokes and last
                // the documents. A stage that failed to call its continuation would silently drop
                // the pictures after it. The lambdas copy the folder because they run long after
                // this function has returned.
                scheduleShortcutScreenshots(window, folder, [&window, folder] {
                    scheduleSettingsImportScreenshots(window, folder, [&window, folder] {
                        schedulePsdScreenshot(window, folder, [&window, folder] {
                            scheduleFilterDialogDScreenshots(window, folder, [&window, folder] {
                                scheduleColourFilterScreenshots(window, folder, [&window, folder] {
                                    scheduleTransformScreenshots(window, folder, [&window, folder] {
                                        scheduleSettingsDialogScreenshots(
                                            window, folder, [&window, folder] {
                                                scheduleVectorHandleScreenshots(
                                                    window, folder, [&window, folder] {
                                                        scheduleSizeScreenshots(
                                                            window, folder, [&window, folder] {
                                                                scheduleComicScreenshots(
                                                                    window, folder,
                                                                    [&window, folder] {
                                                                        scheduleScene3DStrokeScreenshots(
                                                                            window, folder,
                                                                            [&window, folder] {
                                                                                scheduleDocumentScreenshots(
                                                                                    window, folder);
                                                                            });
                                                                    });
                                                            });
                                                    });
                                            });
                                    });
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

// Runs the steps one after another, each half a second after the one before so that the window
// has painted what the step changed, then calls next.
void runSteps(MainWindow& window, std::shared_ptr<std::vector<std::function<void()>>> steps,
              size_t index, const std::function<void()>& next) {
    // The end test comes after the gap of the last step, so next also finds a painted window. The
    // shared pointer keeps the steps alive between timers, and the call below starts from the
    // event loop, so a long list does not deepen the stack.
    if (index >= steps->size()) {
        next();
        return;
    }
    (*steps)[index]();
    QTimer::singleShot(500, &window,
                       [&window, steps, index, next] { runSteps(window, steps, index + 1, next); });
}

// Saves the dock when it shows.
void grabDock(MainWindow& window, int index, const QString& path) {
    // A dock that is missing or hidden is skipped and writes no file.
    if (QDockWidget* dock = window.dock(index)) {
        if (dock->isVisible()) dock->grab().save(path);
    }
}

// The colour dock in its bar and ring layouts showing a blue foreground, the palette dock with
// its first group and the colour history with a row of recent colours, in the light and then the
// dark style; the colours, the history, the layout and the style are put back before going on.
void scheduleColourDockScreenshots(MainWindow& window, const QString& folder,
                                   const std::function<void()>& next) {
    // The present colour, layout, style and history are read now, before a step has run; the last
    // step restores from these copies. Without a history panel the kept palette is simply empty
    // and unused.
    neet::CBrushManager* tools = neet::CMangaManager::Instance().GetBrushManager();
    const uint32_t fore = tools->GetForeColor();
    const int type = window.prefs().colorType;
    const QString style = window.windowStyleName();
    WidgetColorHistory* history = window.colorHistoryPanel();
    const neet::TPalette kept = history ? history->entries() : neet::TPalette();
    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    steps->push_back([&window, tools, history] {
        // Drawn with in this order, the last one newest: a history as a day's work leaves it.
        const uint32_t recent[] = {0xFF202020u, 0xFFE0B090u, 0xFF8A4B2Fu, 0xFF3D6FB5u,
                                   0xFF9FC5E8u, 0xFFF2D16Bu, 0xFFC0392Bu, 0xFF4E8F4Au};
        if (history) {
            // entries() gives access to the panel's own list, so this empties the real history. It
            // is then refilled one colour at a time by setting the foreground and reloading, as
            // drawing would do.
            history->entries().clear();
            for (uint32_t colour : recent) {
                tools->SetForeColor(colour);
                history->reload();
            }
        }
        // Set after the loop, so the blue is the foreground in the pictures without a reload here
        // adding it to the recent colours.
        tools->SetForeColor(0xFF3366CCu);
        window.colorPanel()->updateInfo();
        if (WidgetPalette* palette = window.palettePanel()) {
            palette->selectGroup(0);
            palette->syncPalette();
        }
    });
    // Three steps for each style: switch to it with the bar layout, save the docks and change to
    // the ring, save the ring. With the set-up and the restoring step that makes 1 + 2 x 3 + 1 = 8
    // steps, about 4 seconds before next.
    for (const char* name : {"Default", "dark"}) {
        // Tells the styles apart by the case of the first letter: "Default" begins with a capital
        // D, so the suffix goes to "dark" alone.
        const QString suffix = QString::fromLatin1(*name == 'd' ? "_dark" : "");
        steps->push_back([&window, name] {
            window.setWindowStyle(window.styleAction(QString::fromLatin1(name)), false);
            window.onColorBar();
            for (int index : {kDockColor, kDockPalette, kDockColorHistory})
                if (QDockWidget* dock = window.dock(index)) dock->raise();
        });
        steps->push_back([&window, folder, suffix] {
            grabDock(window, kDockColor, folder + "/dock_color_bar" + suffix + ".png");
            grabDock(window, kDockPalette, folder + "/dock_palette" + suffix + ".png");
            grabDock(window, kDockColorHistory, folder + "/dock_history" + suffix + ".png");
            // Changed at the end of this step, so that the ring has a full gap to paint before the
            // next step grabs it.
            window.onColorWheel();
        });
        steps->push_back([&window, folder, suffix] {
            grabDock(window, kDockColor, folder + "/dock_color_ring" + suffix + ".png");
        });
    }
    steps->push_back([&window, tools, fore, type, style, history, kept] {
        window.setWindowStyle(window.styleAction(style), false);
        if (history) {
            // Written straight into the panel's list, so entriesChanged() has to follow to tell
            // the panel.
            history->entries() = kept;
            history->entriesChanged();
        }
        tools->SetForeColor(fore);
        // The loop ends in the ring layout, so the bar has to be asked for when it was in use
        // before (type 0); other values leave the ring.
        if (type == 0) window.onColorBar();
        window.colorPanel()->updateInfo();
        if (WidgetPalette* palette = window.palettePanel()) palette->syncPalette();
    });
    // Runs the first step at once, within this call; the others follow from timers.
    runSteps(window, steps, 0, next);
}

// The reference dock holding three pictures drawn here: a sky gradient, discs and stripes; the
// last one is current, the squares along the top switch.
void scheduleReferenceDockScreenshot(MainWindow& window, const QString& folder,
                                     const std::function<void()>& next) {
    WidgetReference* reference = window.referencePanel();
    QDockWidget* dock = window.dock(kDockReference);
    if (!reference || !dock) {
        next();
        return;
    }
    dock->show();
    dock->raise();
    // "tmp/" is appended directly, so the data folder path has to end with a slash. The folder is
    // made first because saving a picture does not create it.
    const QString source = window.dataFolderPath() + "tmp/";
    QDir().mkpath(source);
    for (int i = 0; i < 3; ++i) {
        QImage picture(480, 360, QImage::Format_ARGB32);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 360);
        // The hues stay below Qt's limit of 360 without a modulo: i = 2 gives 280 at the top and
        // 130 at the bottom.
        sky.setColorAt(0, QColor::fromHsv(200 + 40 * i, 120, 250));
        sky.setColorAt(1, QColor::fromHsv(30 + 50 * i, 80, 240));
        p.fillRect(picture.rect(), sky);
        for (int k = 0; k < 6; ++k) {
            // This hue does need the modulo: k = 5 with i = 2 gives 300 + 180 = 480, which wraps
            // to 120.
            p.setBrush(QColor::fromHsv((60 * k + 90 * i) % 360, 180, 220, 200));
            p.setPen(Qt::NoPen);
            // The third picture has stripes 40 wide at every 80 pixels, the last from 400 to 440;
            // the first two have discs that grow wider to the right along a sine wave.
            if (i == 2)
                p.drawRect(k * 80, 0, 40, 360);
            else
                p.drawEllipse(QPointF(60 + 70 * k, 180 + 80 * std::sin(k + i)), 40 + 8 * k, 40);
        }
        p.end();
        const QString path = source + QString("reference%1.png").arg(i);
        picture.save(path, "PNG");
        reference->view()->addImage(path);
    }
    QTimer::singleShot(500, &window, [&window, folder, next] {
        grabDock(window, kDockReference, folder + "/dock_reference.png");
        next();
    });
}

// The brush dock with its thumbnails (given time to render), in the simple display, and the
// brush group dialog.
void scheduleBrushDockScreenshots(MainWindow& window, const QString& folder,
                                  const std::function<void()>& next) {
    WidgetBrush* brush = window.brushPanel();
    QDockWidget* dock = window.dock(kDockBrush);
    if (!brush || !dock) {
        next();
        return;
    }
    dock->show();
    dock->raise();
    window.resizeDocks({dock}, {520}, Qt::Vertical);
    // The long wait is for the thumbnails; a shorter one could catch the list half drawn.
    QTimer::singleShot(2500, &window, [&window, brush, folder, next] {
        grabDock(window, kDockBrush, folder + "/dock_brush.png");
        WidgetBrushList* list = brush->list();
        list->setListStyle(BrushListView::kStyleCompact);
        QTimer::singleShot(300, &window, [&window, list, folder, next] {
            grabDock(window, kDockBrush, folder + "/dock_brush_simple.png");
            list->setListStyle(BrushListView::kStyleThumbnail);
            // Made on the heap and opened with show(), not exec(), so this function returns and
            // the timer below can grab the dialog. deleteLater() then frees it from the event
            // loop.
            auto* dialog = new DialogBrushFolder(&window);
            dialog->setName(uiTextTool(72));
            dialog->show();
            QTimer::singleShot(300, &window, [dialog, folder, next] {
                dialog->grab().save(folder + "/dialog_brush_folder.png");
                dialog->deleteLater();
                next();
            });
        });
    });
}

// The brush control, preview and size docks showing a 24 px brush whose stored size is 12 (the
// preview marks it), then the brush-size dialog with the list.
void scheduleBrushPanelScreenshots(MainWindow& window, const QString& folder,
                                   const std::function<void()>& next) {
    neet::CBrushInfo* brush = neet::CMangaManager::Instance().GetBrushManager()->GetCurrentBrush();
    // A copy of the whole brush, since the size control may change more than R. It is written back
    // to the same object at the end, so that brush must stay in existence until then.
    const neet::CBrushInfo kept = *brush;
    brush->R = 12;
    for (int index : {kDockBrushControl, kDockBrushPreview, kDockBrushSize}) {
        if (QDockWidget* dock = window.dock(index)) {
            dock->show();
            dock->raise();
        }
    }
    if (WidgetBrushControl* control = window.brushControlPanel()) control->setSize(24);
    QTimer::singleShot(500, &window, [&window, folder, next, brush, kept] {
        grabDock(window, kDockBrushControl, folder + "/dock_brush_control.png");
        grabDock(window, kDockBrushPreview, folder + "/dock_brush_preview.png");
        grabDock(window, kDockBrushSize, folder + "/dock_brush_size.png");
        auto* dialog = new DialogBrushSize(window.brushSizeList(), &window);
        dialog->show();
        QTimer::singleShot(500, &window, [&window, dialog, folder, next, brush, kept] {
            dialog->grab().save(folder + "/dialog_brush_size.png");
            dialog->deleteLater();
            *brush = kept;
            // The brush was restored behind the control's back, so the control is told to read it
            // again.
            if (WidgetBrushControl* control = window.brushControlPanel()) control->updateControl();
            next();
        });
    });
}

// Opens the menu from the menu bar, saves the screen with it open, closes it and goes on.
void showMenuAndGrab(MainWindow& window, QMenu* menu, const QString& path,
                     const std::function<void()>& next) {
    window.menuBar()->setActiveAction(menu->menuAction());
    QTimer::singleShot(500, &window, [&window, menu, path, next] {
        // Activating the title does not open the menu on every platform. Where it is still closed
        // after half a second it is popped up by hand; popup() returns at once, so the timer below
        // can still run.
        if (!menu->isVisible()) {
            // The title's place is relative to the menu bar; its lower left corner, mapped to the
            // screen, is where the menu hangs.
            const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
            menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
        }
        QTimer::singleShot(500, &window, [&window, menu, path, next] {
            grabScreen(window).save(path);
            menu->hide();
            // Clears the highlighted title, which would otherwise show in later pictures.
            window.menuBar()->setActiveAction(nullptr);
            next();
        });
    });
}

}  // namespace

void scheduleScreenshots(MainWindow& window, const QString& folder) {
    // A true result means the language pictures take over the whole run, so nothing below is
    // scheduled and the folder is not made here.
    if (scheduleLanguageScreenshots(window, folder)) return;
    QDir().mkpath(folder);
    savePatternSheet(folder);
    saveVectorShapesPicture(folder);
    // This one is finished when it returns, having handled events itself. Its result is not used,
    // so a picture that cannot be written does not stop the run.
    saveScene3DEditorScreenshot(folder);
    SaveOnlineScreenshots(folder);
    // Without a window manager nothing maximises the window; it takes the screen itself.
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    // These calls are given no continuation, so nothing below waits for work they may have queued.
    // The main chain starts from its own timer, a second after this function has set it.
    scheduleGradientScreenshots(window, folder);
    scheduleTextScreenshots(window, folder);
    scheduleDiagnosticScreenshots(window, folder);
    scheduleAnimeScreenshots(window, folder);
    scheduleLapseScreenshots(window, folder);
    scheduleBrushEditorScreenshots(window, folder);
    scheduleScriptEditorScreenshots(window, folder);
    QTimer::singleShot(1000, &window, [&window, folder] {
        grabScreen(window).save(folder + "/window.png");
        QMenu* menu = window.form()->menu_File;
        const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
        window.menuBar()->setActiveAction(menu->menuAction());
        // The same opening as in showMenuAndGrab, written out here because the File menu is also
        // saved by itself, which must happen before it is hidden.
        QTimer::singleShot(500, &window, [&window, folder, menu, title] {
            if (!menu->isVisible()) {
                menu->popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
            }
            QTimer::singleShot(500, &window, [&window, folder, menu] {
                grabScreen(window).save(folder + "/menu_file.png");
                menu->grab().save(folder + "/menu_file_only.png");
                menu->hide();
                // Starts the continuation chain: Window menu, colour docks, reference dock, brush
                // dock, brush panels, then the bars, which lead on to the remaining stages. The
                // brush panels come after the colour docks have put the foreground back, and the
                // bars after the current brush has been restored.
                showMenuAndGrab(
                    window, window.form()->menu_Window, folder + "/menu_window.png",
                    [&window, folder] {
                        scheduleColourDockScreenshots(window, folder, [&window, folder] {
                            scheduleReferenceDockScreenshot(window, folder, [&window, folder] {
                                scheduleBrushDockScreenshots(window, folder, [&window, folder] {
                                    scheduleBrushPanelScreenshots(
                                        window, folder, [&window, folder] {
                                            scheduleBarScreenshots(window, folder);
                                        });
                                });
                            });
                        });
                    });
            });
        });
    });
}
