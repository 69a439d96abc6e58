/*
 * Once the event loop has run for 400 ms, builds four animation dialogs one after another on the
 * stack, puts a few of them into a chosen state and saves a PNG of each into the folder.
 */
#include "app/start/anime_screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include "app/window/main_window.h"
#include "ui/dialogs/anime/dialog_anime_export.h"
#include "ui/dialogs/anime/dialog_onion_color.h"
#include "ui/dialogs/anime/widget_new_anime.h"
#include "ui/dialogs/dialog_new_image.h"

// The dialogs are drawn without being shown, so that the window's own pictures taken meanwhile
// stay clear of them.
void scheduleAnimeScreenshots(MainWindow& window, const QString& folder) {
    // The window is the timer's context object, so the call is dropped if the window is destroyed
    // first and the captured reference is not used after that.
    QTimer::singleShot(400, &window, [&window, folder] {
        DialogNew dialog(&window);
        dialog.tabWidget()->setCurrentWidget(dialog.animeTab());
        dialog.animeTab()->frameBox->setEditText("12");
        // An unshown dialog has not been laid out by show(), so adjustSize() gives it its size
        // before grab() renders it.
        dialog.adjustSize();
        dialog.grab().save(folder + "/new_anime_tab.png");
        DialogMP4 mp4;
        mp4.setFrameRate(24);
        mp4.adjustSize();
        mp4.grab().save(folder + "/dialog_mp4.png");
        DialogAPNG apng;
        apng.loopBox->setChecked(false);
        apng.adjustSize();
        apng.grab().save(folder + "/dialog_apng.png");
        DialogOnionColor onion(nullptr, &window);
        onion.adjustSize();
        onion.grab().save(folder + "/dialog_onion_color.png");
    });
}
