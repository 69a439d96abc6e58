#include "tests/app/process/menu_texts_child.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/form/main_window_form.h"
#include "app/window/main_window.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "filters/core/filter_canvas.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_shortcut.h"
#include "ui/hub/ui_hub.h"
#include "ui/panels/navi/widget_navi.h"

namespace {

// Line breaks and backslashes escaped, so that one text stays one line.
void sayText(const QString& key, QString text) {
    text.replace('\\', "\\\\").replace('\n', "\\n");
    std::printf("%s=%s\n", key.toUtf8().constData(), text.toUtf8().constData());
}

void sayEntries(const QString& kind, const QObject& root) {
    for (const QAction* a : root.findChildren<QAction*>()) {
        if (a->objectName().startsWith("action_")) sayText(kind + ":" + a->objectName(), a->text());
    }
    for (const QMenu* m : root.findChildren<QMenu*>()) {
        if (m->objectName().startsWith("menu_")) sayText(kind + ":" + m->objectName(), m->title());
    }
}

// Answers every message box as it shows: No (or Discard) where it has one, so that the close's
// question about the document closes without saving, else its escape or only button.
void answerBoxes(MainWindow& window) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QAbstractButton* button = box->button(QMessageBox::No);
        if (!button) button = box->button(QMessageBox::Discard);
        if (!button) button = box->escapeButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
        if (button) button->click();
    });
    timer->start(10);
}

}  // namespace

void reportMenuTexts(MainWindow& window) {
    answerBoxes(window);
    sayEntries("shown", window);
    // The form's own wording, from a form no text pass has touched.
    {
        QMainWindow plain;
        MainWindowForm form;
        form.setupUi(&plain);
        sayEntries("form", plain);
    }
    for (const CommandEntry& entry : UIHub::instance()->commandTable.commands())
        sayText("command:" + entry.id, entry.displayName + "\t" + entry.category);
    {
        DialogShortcut dialog(&window);
        const QAbstractItemModel* model = dialog.categoryView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            sayText("category:" + QString::number(row), model->index(row, 0).data().toString());
    }
    if (auto* navi = window.findChild<WidgetNaviPanel*>()) {
        for (int i = 0; i < WidgetNaviPanel::kActionCount; ++i)
            sayText("navi:" + QString::number(i),
                    navi->action(i)->toolTip() + "\t" + navi->action(i)->statusTip());
    }
    // The Filter menu's first entry before any filter and after Levels, on a document of its own;
    // Levels runs without its dialog.
    MainWindowForm& f = *window.form();
    window.onFilterMenu();
    sayText("lastFilterBefore", f.action_FilterLast->text());
    auto* canvas = new WidgetCanvas(&window);
    if (canvas->canvas()->InitDocument(64, 48, neet::kLayer32bpp, 72)) {
        window.addCanvasWindow(canvas, "levels");
        window.setFilterLauncher(neet::kFilterLevel, [](WidgetCanvas&) {});
        f.action_FilterLevel->trigger();
        window.onFilterMenu();
        sayText("lastFilterAfter", f.action_FilterLast->text());
        // Snap > Add 3D Perspective once the canvas thread has taken in the document's set-up;
        // the wait has no limit (the test runner's timeout catches a hang).
        neet::KeshelCanvasThread* thread = canvas->canvasThread();
        while (thread && thread->HasPending()) {
            QCoreApplication::processEvents();
            thread->WaitDrained(1000);
        }
        neet::CMangaEngine* engine = canvas->engine();
        const int layers = engine->GetLayers()->GetCount();
        f.action_SnapAdd3D->trigger();
        sayText("added3d", QString::number(engine->GetLayers()->GetCount() - layers));
        if (const neet::CMangaLayer* layer = engine->GetLayer(engine->GetLayers()->GetCurrent()))
            sayText("layer3d", QString::fromStdWString(layer->GetName()));
    }
    std::printf("done=1\n");
    std::fflush(stdout);
    QTimer::singleShot(0, &window, [&window] { window.close(); });
}
