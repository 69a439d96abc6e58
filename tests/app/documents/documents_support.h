// The real main window with its document area for the document tests: a script of answers for
// the modal dialogs and message boxes the commands open (each answered from a timer, its text
// recorded), mouse strokes sent to a canvas widget, and a full copy of a document's layers.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "tests/engine/history/document_digest.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/file_dialogs.h"

namespace documents_test {

// Answers the modal windows that open, one queued answer each, in order. A window left without
// an answer is rejected (recorded as unanswered), and a popup menu closed, so that no test can
// hang on it.
class ModalScript {
public:
    using TAnswer = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript();

    void push(TAnswer answer) { answers.push_back(std::move(answer)); }
    // A message box: the button of the role.
    void button(int standardButton);
    // A file dialog: the path chosen and accepted.
    void file(const QString& path);
    // The dialog accepted as it is; a file dialog's suggestion is kept in `suggested`.
    void accept();
    // The palette colour dialog: its title, name and channels as it opened are recorded in
    // `texts` as "title|name|R,G,B"; then the name and the hex code are typed where given and OK
    // clicked, or Cancel clicked when ok is false.
    void colour(bool ok, const QString& name = QString(), const QString& hex = QString());
    QString suggested;

    // Texts of the message boxes seen, text and informative text joined by "\n".
    QStringList texts;
    int unanswered = 0;
    int popupsClosed = 0;
    int remaining() const { return int(answers.size()); }

private:
    void tick();

    std::deque<TAnswer> answers;
    QTimer timer;
    // A box on the stack may reuse the address of the one before: the guard clears with it.
    QPointer<QWidget> handled;
    // Clears the guard the moment the handled dialog hides, so one kept for reuse and shown again
    // before the next tick is still answered.
    std::unique_ptr<QObject> hideWatch;
};

// One document's pixels and structure, enough to tell two documents apart.
struct TDocumentCopy {
    int width = 0;
    int height = 0;
    int dpi = 0;
    std::vector<std::wstring> names;
    std::vector<int> kinds;
    std::vector<std::vector<uint32_t>> pixels;  // 32-bit layers only; empty for other kinds
};
TDocumentCopy CopyDocument(WidgetCanvas* canvas);
// The canvas's history steps that Undo can take back, oldest first, and the newest one's label
// (empty without one).
std::vector<int> HistorySteps(WidgetCanvas* canvas);
std::string NewestStepLabel(WidgetCanvas* canvas);
// The painted pixel of a stroke's layer at a document point: the first layer whose pixel there
// changed; 0 when none did.
uint32_t PaintedAt(const TDocumentCopy& before, const TDocumentCopy& after, int x, int y);
// Raw bytes of a file; empty when it cannot be read.
std::string ReadBytes(const QString& path);

// Answers each open dialog with the next queued path, and with none once they run out.
class QueuedOpenChooser : public DialogFileChooser {
public:
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
};

class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // File > New by its action, the dialog accepted with a width x height document; then, when
    // asked, document pixels become widget pixels.
    WidgetCanvas* NewDocument(int width, int height, int dpi, bool placeAtOrigin = true);
    // Document pixels become widget pixels: zoom 1, the document's corner at the widget's.
    void PlaceAtOrigin(WidgetCanvas* canvas);
    // Press, moves along the line in equal steps, release, in document pixels at zoom 1.
    void Stroke(WidgetCanvas* canvas, QPointF from, QPointF to, int moves);
    // One left-button mouse event at a widget position, sent straight to the canvas.
    void SendMouse(WidgetCanvas* canvas, QEvent::Type type, QPointF p);
    // The canvas thread's queue worked off and the stroke timer's work run once.
    bool Drain(WidgetCanvas* canvas);
    // Events and deferred deletions handled.
    void Settle();
    void Trigger(QAction* action);
    // Opens menu as a user does, and the submenus on the way to entry, and clicks entry; false
    // when the entry is not there to click.
    bool ClickMenuEntry(QMenu* menu, QAction* entry);
    // One apply whose history step's first allocation is to fail: `run` arms the countdown and
    // triggers the command with a fresh script. The countdown counts every allocation, so a
    // repaint can take the armed one before the step does; that run went ahead as a plain apply
    // with one step, which is undone (the document must equal `before`), and it is tried again,
    // at most five times. True when a run ended without a step, the step's own failure.
    bool ApplyWithoutItsStep(WidgetCanvas* canvas, const neet::TDocumentDigest& before,
                             const std::function<void()>& run);
    static neet::TDocumentDigest DocDigest(WidgetCanvas* canvas);
    // Every document window closed without questions.
    void CloseAll();
    QString TempPath(const QString& name) const;

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ModalScript> script;
    QString folder;
};

}  // namespace documents_test
