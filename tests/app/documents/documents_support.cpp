/*
 * Drives a real main window through document commands and answers the dialogs they open. A command
 * that opens a modal dialog does not return until that dialog closes, so its answer has to be
 * queued first; a timer ticking in the dialog's own event loop then delivers it. Each test gets
 * its own folder, window and script in SetUp. Strokes are sent as mouse events and then waited for
 * until the canvas thread's queue is empty, so that a copy of the layers taken afterwards can be
 * compared with an earlier one.
 */
#include "tests/app/documents/documents_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <chrono>
#include <thread>

#include "app/form/main_window_form.h"
#include "app/start/app_state.h"
#include "base/system/alloc_fault.h"
#include "brush/engine/brush_manager.h"
#include "canvas/core/manager.h"
#include "canvas/input/canvas.h"
#include "canvas/input/canvas_thread.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/document/snap_state.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "image/tiles/tile_image.h"
#include "tests/app/menu_click.h"
#include "ui/dialogs/dialog_palette.h"
#include "ui/settings/window_state_manager.h"

namespace documents_test {

namespace {

// Calls back when the object it filters is hidden. The filter returns false, so the dialog still
// handles its own hide event.
class HideWatch : public QObject {
public:
    explicit HideWatch(std::function<void()> hidden) : onHide(std::move(hidden)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) onHide();
        return false;
    }

private:
    std::function<void()> onHide;
};

}  // namespace

// The timer keeps firing while a command is blocked in a dialog, because the dialog's nested event
// loop serves timers too. The hide callback captures this object, which owns the filter, so the
// filter cannot outlive what it clears.
ModalScript::ModalScript() : hideWatch(std::make_unique<HideWatch>([this] { handled = nullptr; })) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start();
}

ModalScript::~ModalScript() {
    timer.stop();
}

// Deals with at most one window per tick, a popup before a modal dialog. It can be entered again
// while an earlier call is still inside an answer, since the answer may open a dialog with a loop
// of its own.
void ModalScript::tick() {
    // A context menu runs its own loop; it is closed unanswered like a dialog left over.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        ++popupsClosed;
        popup->close();
        return;
    }
    // A dialog kept for reuse (one instance shown again) is a new question once it was hidden.
    if (handled && !handled->isVisible()) handled = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled || !modal->isVisible()) return;
    // Set before the answer runs: later ticks that find the same dialog still open must not spend
    // a second answer on it.
    handled = modal;
    modal->installEventFilter(hideWatch.get());
    // The text is read before the answer, which may close the box and take it away.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QString text = box->text();
        if (!box->informativeText().isEmpty()) text += "\n" + box->informativeText();
        texts << text;
    }
    if (answers.empty()) {
        ++unanswered;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        return;
    }
    // Taken off the queue before it is called. If the answer opens another dialog, the nested tick
    // must find the next answer at the front, not this one again.
    TAnswer answer = std::move(answers.front());
    answers.pop_front();
    answer(modal);
}

void ModalScript::button(int standardButton) {
    push([standardButton](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QAbstractButton* b =
            box ? box->button(QMessageBox::StandardButton(standardButton)) : nullptr;
        if (!b) {
            ADD_FAILURE() << (box ? "the box has no such button" : "a message box was expected")
                          << ", got " << modal->metaObject()->className() << " \""
                          << modal->windowTitle().toStdString() << "\"";
            // Closed all the same: a test that goes wrong fails instead of waiting for ever.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        // A click goes the way a user's does, so the box closes with this button as its result.
        b->click();
    });
}

void ModalScript::file(const QString& path) {
    push([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "a file dialog was expected";
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(QFileInfo(path).fileName());
        // selectFile leaves the name field alone once the shown dialog's field has focus, which
        // depends on when the window manager activated it: the name is typed in as well.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        // QFileDialog's accept is protected, so it is called by name through the meta-object; the
        // direct connection runs it before this answer returns.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
}

void ModalScript::accept() {
    push([this](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // Read before accepting, while the dialog still shows the path it proposed. With no
            // selection, value(0) gives an empty string.
            suggested = files->selectedFiles().value(0);
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
}

void ModalScript::colour(bool ok, const QString& name, const QString& hex) {
    push([this, ok, name, hex](QWidget* modal) {
        auto* dialog = qobject_cast<DialogPaletteName*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the colour dialog was expected";
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            return;
        }
        // Recorded before anything is typed, so the entry shows what the dialog opened with, also
        // when it is then cancelled.
        texts << dialog->windowTitle() + "|" + dialog->nameField()->text() + "|" +
                     dialog->channelField(0)->text() + "," + dialog->channelField(1)->text() + "," +
                     dialog->channelField(2)->text();
        if (!ok) {
            dialog->reject();
            return;
        }
        // Typed as a user would: the hex field's edits fill the channels.
        const auto retype = [](QLineEdit* field, const QString& text) {
            // The whole old text is selected and deleted first, otherwise the typed characters
            // would be added to it.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        };
        // A null string leaves the field as it opened, while an empty but non-null one clears it.
        // The name is typed before the hex code, and OK comes last.
        if (!name.isNull()) retype(dialog->nameField(), name);
        if (!hex.isNull()) retype(dialog->hexField(), hex);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
}

// Gives a copy with zero sizes and no layers when there is no canvas or no engine. Names, kinds
// and pixels get one entry for each layer, so the same index means the same layer in all three,
// even where the pixels stay empty.
TDocumentCopy CopyDocument(WidgetCanvas* canvas) {
    TDocumentCopy copy;
    const neet::CMangaEngine* e = canvas ? canvas->engine() : nullptr;
    if (!e) return copy;
    copy.width = e->GetWidth();
    copy.height = e->GetHeight();
    copy.dpi = e->GetDpi();
    for (int i = 0; i < e->GetLayers()->GetCount(); ++i) {
        const neet::CMangaLayer* layer = e->GetLayer(i);
        copy.names.push_back(layer->GetName());
        copy.kinds.push_back(layer->GetKind());
        std::vector<uint32_t> pixels;
        if (layer->Is32bpp()) {
            // Through the layer's offset: a layer that grew past an edge still shows each
            // document point where it is.
            const auto& image = layer->GetImage32();
            // Subtracting the offset turns a document point into a layer point: with an offset of
            // -16, document x 0 is read from the layer's column 16. The pixels are stored row by
            // row, so (x, y) ends up at y * width + x.
            const int ox = layer->GetOffsetX(), oy = layer->GetOffsetY();
            for (int y = 0; y < copy.height; ++y)
                for (int x = 0; x < copy.width; ++x)
                    pixels.push_back(image.GetPixel(x - ox, y - oy));
        }
        copy.pixels.push_back(std::move(pixels));
    }
    return copy;
}

std::vector<int> HistorySteps(WidgetCanvas* canvas) {
    return canvas->canvas()->GetUndo()->GetUndoableSlots();
}

std::string NewestStepLabel(WidgetCanvas* canvas) {
    const std::vector<int> kept = HistorySteps(canvas);
    return kept.empty() ? std::string()
                        : canvas->canvas()->GetUndo()->GetUndoItem(kept.back())->label;
}

// An empty result stands for an unreadable file as well as for an empty one, so callers that
// compare bytes check for emptiness too.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Both copies must have the same size and layer order, and the point must lie inside the document.
// In a copy 64 wide, point (3, 2) is element 2 * 64 + 3 = 131. A pixel that changed to 0 also
// gives 0, the same as no change.
uint32_t PaintedAt(const TDocumentCopy& before, const TDocumentCopy& after, int x, int y) {
    for (size_t i = 0; i < after.pixels.size() && i < before.pixels.size(); ++i) {
        if (after.pixels[i].empty()) continue;
        const size_t at = size_t(y) * size_t(after.width) + size_t(x);
        if (after.pixels[i][at] != before.pixels[i][at]) return after.pixels[i][at];
    }
    return 0;
}

void DocumentWindowTest::SetUp() {
    AppState::instance()->clearRecentLists();
    // A fresh id in the name keeps the folders of different tests and runs apart.
    folder = QDir::tempPath() + "/documents-" + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QDir().mkpath(folder));
    window = std::make_unique<MainWindow>();
    // A window closed by an earlier test wrote its recent list into the shared settings.
    AppState::instance()->clearRecentLists();
    // Tools and rulers are process-wide: a key pressed by an earlier test may have changed them.
    window->setBrushTool();
    neet::CMangaManager::Instance().GetSnapState()->kind = neet::kSnapOff;
    // A first start maximises the window to the offscreen screen's small size, most of it docks.
    window->setWindowState(Qt::WindowNoState);
    // The spy is connected before the window is resized and shown, so a restore that finishes
    // early is still counted. wait() sees only new signals, which is why the spy is checked for an
    // earlier one before waiting.
    QSignalSpy settled(window->windowStateManager(), &WindowStateManager::restoreFinished);
    window->resize(1000, 800);
    window->show();
    // The settled layout makes the brush current again; a test's own tool choice comes after it.
    const WindowStateManager* manager = window->windowStateManager();
    if (manager->restorePending() || !manager->hasInitialState()) {
        QTest::qWaitForWindowExposed(window.get());
        if (settled.isEmpty()) ASSERT_TRUE(settled.wait(60000));
    }
    window->showBenchmarkWindow();
    neet::CMangaManager::Instance().GetBrushManager()->brush.SetPreset(12, true, false, 0.0);
    // Made only once the layout has settled, so its records start with the test's own dialogs.
    script = std::make_unique<ModalScript>();
    Settle();
}

void DocumentWindowTest::TearDown() {
    // Whatever is still open goes without questions.
    for (WidgetCanvas* canvas : window->canvasList()) {
        // The canvas and its engine each keep a modified flag; both are cleared so that closing
        // has nothing to ask about.
        canvas->setModified(false);
        if (neet::CMangaEngine* e = canvas->engine()) e->ClearModified();
    }
    // The script's timer stops before the window is destroyed, and the folder goes only after the
    // window is gone.
    script.reset();
    window.reset();
    Settle();
    QDir(folder).removeRecursively();
}

// processEvents leaves deferred deletions waiting, so they are sent explicitly. Handling one batch
// can post more events, hence several rounds. A widget closed with deleteLater may be gone after
// this, and pointers to it with it.
void DocumentWindowTest::Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A disabled action does nothing when triggered, so a test that depends on the command has to
// check its effect.
void DocumentWindowTest::Trigger(QAction* action) {
    action->trigger();
    Settle();
}

bool DocumentWindowTest::ClickMenuEntry(QMenu* menu, QAction* entry) {
    const bool clicked = menu_click::ClickMenuEntry(window.get(), menu, entry);
    Settle();
    return clicked;
}

// The history must be empty on entry, because an empty history afterwards is what marks the step
// as failed.
bool DocumentWindowTest::ApplyWithoutItsStep(WidgetCanvas* canvas,
                                             const neet::TDocumentDigest& before,
                                             const std::function<void()>& run) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Replaced on each attempt, so answers left from the last one cannot reach this one's
        // dialogs; `run` has to queue its answers again each time.
        script = std::make_unique<ModalScript>();
        run();
        const bool fired = neet::AllocationFailureFired();
        // Disarmed before the checks below, which allocate memory themselves.
        neet::DisarmAllocationFailure();
        EXPECT_TRUE(fired);
        if (HistorySteps(canvas).empty()) return true;
        EXPECT_EQ(HistorySteps(canvas).size(), 1u);
        Trigger(window->form()->action_EditUndo);
        // Drops the undone step as well, so the next attempt starts with an empty history again.
        canvas->canvas()->GetUndo()->ClearAll();
        EXPECT_TRUE(neet::SameDocumentState(before, DocDigest(canvas)))
            << neet::DescribeDigestDifference(before, DocDigest(canvas));
    }
    return false;
}

neet::TDocumentDigest DocumentWindowTest::DocDigest(WidgetCanvas* canvas) {
    return neet::DigestDocument(*canvas->engine());
}

void DocumentWindowTest::CloseAll() {
    for (WidgetCanvas* canvas : window->canvasList()) {
        canvas->setModified(false);
        canvas->engine()->ClearModified();
    }
    // Bounded, so a document that stays open ends in the failed assertion below instead of an
    // endless loop.
    for (int i = 0; i < 8 && !window->canvasList().empty(); ++i)
        Trigger(window->form()->action_FileClose);
    ASSERT_TRUE(window->canvasList().empty());
}

QString DocumentWindowTest::TempPath(const QString& name) const {
    return folder + "/" + name;
}

// Fills in the dialog through the settings it opens with, then accepts it unchanged. The sizes are
// written both as numbers and as text.
WidgetCanvas* DocumentWindowTest::NewDocument(int width, int height, int dpi, bool placeAtOrigin) {
    QSettings* config = window->config();
    config->setValue("newDialog/tabIndex", 0);
    config->setValue("newDialog/widthUnit", 0);
    config->setValue("newDialog/heightUnit", 0);
    config->setValue("newDialog/width", width);
    config->setValue("newDialog/height", height);
    config->setValue("newDialog/widthStr", QString::number(width));
    config->setValue("newDialog/heightStr", QString::number(height));
    config->setValue("newDialog/dpi", dpi);
    config->setValue("newDialog/layer", 0);
    config->setValue("newDialog/bgIndex", 0);
    const size_t before = window->canvasList().size();
    // Queued before the trigger, which returns only after the dialog has closed.
    script->accept();
    Trigger(window->form()->action_FileNew);
    EXPECT_EQ(window->canvasList().size(), before + 1);
    WidgetCanvas* canvas = window->currentCanvas();
    if (!canvas) return nullptr;
    if (placeAtOrigin) PlaceAtOrigin(canvas);
    return canvas;
}

void DocumentWindowTest::PlaceAtOrigin(WidgetCanvas* canvas) {
    neet::CMangaView* view = canvas->view();
    // A new window's layout may still be settling and resize the canvas, which moves the view:
    // placed again until a round of events leaves it where it was put.
    for (int round = 0; round < 10; ++round) {
        view->GetParam()->SetZoom(1.0);
        view->PlaceDocumentPoint(0, 0, 0, 0);
        canvas->onUpdate();
        // The size is noted before the events run; a different size or a moved corner afterwards
        // means that the layout was still changing, and another round follows.
        const QSize size = canvas->size();
        Settle();
        double vx = 0.0, vy = 0.0;
        view->DocumentToScreen(0, 0, vx, vy);
        if (canvas->size() == size && vx == 0.0 && vy == 0.0) return;
    }
}

// From (40, 60) to (280, 60) in 50 moves each step is 240 / 50 = 4.8 pixels: the first move is at
// x 44.8 and the last one exactly at the end point, where the button is released.
void DocumentWindowTest::Stroke(WidgetCanvas* canvas, QPointF from, QPointF to, int moves) {
    SendMouse(canvas, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= moves; ++i)
        SendMouse(canvas, QEvent::MouseMove, from + (to - from) * (double(i) / moves));
    SendMouse(canvas, QEvent::MouseButtonRelease, to);
    ASSERT_TRUE(Drain(canvas));
    Settle();
}

void DocumentWindowTest::SendMouse(WidgetCanvas* canvas, QEvent::Type type, QPointF p) {
    // Qt's conventions for mouse events: the held buttons no longer include the one being
    // released, and a move names no button of its own although the left one is held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, canvas->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
}

// Polls every millisecond, up to 20000 times, so a stuck queue gives false after 20 seconds or
// somewhat more. The timer's work is run here by hand once the queue is empty, without waiting for
// the timer itself.
bool DocumentWindowTest::Drain(WidgetCanvas* canvas) {
    neet::KeshelCanvasThread* thread = canvas->canvasThread();
    for (int i = 0; i < 20000; ++i) {
        if (thread->GetQueueSize() == 0) {
            canvas->timerBrush();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace documents_test
