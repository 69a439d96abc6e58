/*
 * Opens the brush editor on the current brush, walks through its tabs saving one picture each,
 * then builds the tip gallery over it and saves that too. Everything happens in a single timer
 * callback, so processEvents() is called by hand wherever the widgets need to lay out and paint.
 * The editor is rejected at the end.
 */
#include "app/start/brush_editor_screenshots.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "app/window/brush_editor_install.h"
#include "app/window/main_window.h"
#include "ui/panels/brush/edit/brush_material_gallery.h"
#include "ui/panels/brush/edit/dialog_brush_edit.h"
#include "ui/panels/brush/widget_brush.h"
#include "ui/panels/brush/widget_brush_list.h"

void scheduleBrushEditorScreenshots(MainWindow& window, const QString& folder) {
    QTimer::singleShot(300, &window, [&window, folder] {
        WidgetBrushList* list = window.brushPanel() ? window.brushPanel()->list() : nullptr;
        DialogBrushEdit* editor = BrushEditorOf(&window);
        // Without a panel, an editor or a current brush there is nothing to draw, so no file is
        // written.
        if (!list || !editor || !list->currentBrushInfo()) return;
        editor->getBrushInfo(list->currentBrushInfo(), false, true);
        editor->show();
        QApplication::processEvents();
        for (int tab = 0; tab < editor->tabs()->count(); ++tab) {
            editor->tabs()->setCurrentIndex(tab);
            // Switching the tab only queues layout and paint work; handling it now lets the new
            // page be complete in the grab.
            QApplication::processEvents();
            editor->grab().save(folder + QStringLiteral("/dialog_brush_edit_%1.png").arg(tab));
        }
        editor->tabs()->setCurrentIndex(0);
        {
            // The gallery is a child of the editor and lives in its own block, so it is destroyed
            // before the editor is closed.
            DialogBrushMaterial gallery(editor);
            gallery.grid()->setFiles(editor->tipFiles());
            gallery.show();
            QApplication::processEvents();
            // Called until it returns false, so the picture is taken only when the grid reports
            // nothing more to render.
            while (gallery.grid()->render(1)) {
            }
            gallery.grab().save(folder + "/dialog_brush_gallery.png");
        }
        // Nothing was edited: the brush keeps what it had.
        editor->reject();
    });
}
