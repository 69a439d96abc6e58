#include "ui/dialogs/online/online_screenshots.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <memory>

#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/online/dialog_post_skrawl_param.h"
#include "ui/dialogs/online/gallery_post.h"

#if BRELVANE_HAVE_WEBKIT
#include <QWebFrame>
#include <QWebView>

#include "ui/dialogs/online/web_dialogs.h"
#endif

namespace {

void Save(QDialog& dialog, const QString& path) {
    dialog.show();
    QCoreApplication::processEvents();
    dialog.grab().save(path);
    dialog.hide();
}

}  // namespace

void SaveOnlineScreenshots(const QString& folder) {
#if BRELVANE_HAVE_WEBKIT
    {
        DialogBrushStore store(nullptr);
        // A page of our own in place of the service's: nothing leaves the machine.
        store.view()->setHtml(
            "<html><body style='font-family:sans-serif;margin:16px'><h2>Brushes</h2>"
            "<p><a href='#'>Soft Pencil</a> &middot; <a href='#'>Ink Pen</a> &middot; "
            "<a href='#'>Watercolour</a></p><script>window.shown = true;</script></body></html>");
        // A picture tool, not a test: it gives up after about ten seconds.
        for (int i = 0; i < 1000 && !store.view()
                                         ->page()
                                         ->mainFrame()
                                         ->evaluateJavaScript("window.shown === true")
                                         .toBool();
             ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        store.resize(store.sizeHint());
        Save(store, folder + "/brush_store.png");
    }
#endif
    DialogPostSkrawlParam skrawl(nullptr, nullptr);
    Save(skrawl, folder + "/skrawl_options.png");
    DialogPostKeshelParam gallery(nullptr);
    Save(gallery, folder + "/gallery_options.png");
    // The sketch button's menu as a press pops it up, from a canvas that is never shown.
    auto canvas = std::make_unique<WidgetCanvas>(nullptr);
    if (canvas->isValid()) {
        canvas->showSketchMenu();
        if (QMenu* menu = canvas->sketchMenu()) {
            QCoreApplication::processEvents();
            menu->grab().save(folder + "/sketch_menu.png");
            menu->hide();
        }
    }
}
