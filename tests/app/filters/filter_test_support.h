// What the Filter menu's window tests share: the injected clock, the fixture that builds their
// documents and runs a dialog from its menu entry, the preview timer's tick, the looks at the
// view's cache copies and the active layer, and the small readers of a dialog's rows.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/form/main_window_form.h"
#include "tests/app/documents/documents_support.h"
#include "tests/engine/document/tree_fixture.h"

class DialogFilterFrame;
class DialogFilterLevel;
class QObject;
class QWidget;

namespace neet {
class CMangaLayer;
}

namespace documents_test {

using FilterRows = std::vector<neet::tree_fixture::TTreeRow>;

// The injected clock: still, unless a step is set; then every reading moves it on by the step.
// Other threads read it too (the canvas thread, pool jobs), hence atomic.
extern std::atomic<int64_t> gFilterNow;
extern std::atomic<int64_t> gFilterStep;
int64_t FilterTestClock();

// Every pixel of the active layer's cache copy (the first entry), at whatever depth the copy
// holds, folded into one number; 0 while the view keeps no copy.
uint64_t CacheCopySum(WidgetCanvas* canvas);
// The same over every entry of the cache, each with its layer index.
uint64_t CacheCopiesSum(WidgetCanvas* canvas);
// The active layer's own images folded the same way.
uint64_t LayerSum(WidgetCanvas* canvas);

// A timer's tick sent as Qt would; Tick sends the dialog's preview timer's.
void SendTick(QObject& receiver, int timerId);
void Tick(DialogFilterFrame& dialog);

// The labels of a dialog's rows in their order, left to right; a combo's items.
QStringList RowLabels(QWidget* dialog);
QStringList ComboItems(QComboBox* combo);

// The levels input bar's middle knob dragged by the mouse to x.
void DragMiddleKnob(DialogFilterLevel& dialog, int toX);
// The same to a quarter of the bar.
void DragMiddleKnobToQuarter(DialogFilterLevel& dialog);

template <class Dialog>
Dialog* As(QWidget* modal) {
    auto* d = dynamic_cast<Dialog*>(modal);
    EXPECT_NE(d, nullptr);
    return d;
}

// A dialog stopped during its apply: its filter id and menu entry, how its launcher builds it
// (with the canvas window as parent) and the change made before OK (null: none).
struct TFilterStopCase {
    int id;
    QAction* MainWindowForm::*action;
    std::function<DialogFilterFrame*(QWidget*)> make;
    std::function<void(QWidget*)> change;
};

class FilterWindowTest : public DocumentWindowTest {
protected:
    // The clock at start, still, and the program's time read from it.
    void SetUp() override;
    void TearDown() override;

    // A document of the size whose layers are the rows (tree fixture flags), each painted by
    // paint(layer, row index) before the flags apply; nothing in the history.
    WidgetCanvas* PaintedDocument(const FilterRows& rows, int width, int height,
                                  const std::function<void(neet::CMangaLayer&, int)>& paint);

    // The menu entry triggered (it must be visible and enabled after the menus are updated), the
    // work queued as the answer to the dialog that opens; every answer used.
    template <class Dialog>
    void Run(QAction* action, std::function<void(Dialog&)> work) {
        script->push([work](QWidget* modal) {
            auto* dialog = dynamic_cast<Dialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            work(*dialog);
        });
        TriggerAnswered(action);
    }
    void Open(QAction* MainWindowForm::*action, std::function<void(QWidget*)> work) {
        Run<QWidget>(window->form()->*action, [work](QWidget& m) { work(&m); });
    }

    bool CacheActive(WidgetCanvas* canvas) const;
    // While a dialog is open: the layers and the history as they were.
    void ExpectUntouched(WidgetCanvas* canvas, const neet::TDocumentDigest& before);
    // After OK: one step with the label, the preview gone, undone byte for byte.
    void ExpectOneStepUndone(WidgetCanvas* canvas, const neet::TDocumentDigest& before,
                             const std::string& label);
    // A dialog opened twice on the canvas, each time from its start values (`forget` resets
    // them): `change` alters the preview (after a tick past the pause when it answers true, and
    // not before) in the cache copies only, layers and history as they were; the first round
    // cancels and leaves everything as it was, the second is one step with the label, undone
    // byte for byte.
    void ExpectPreviewThenCancelAndOk(WidgetCanvas* canvas, QAction* MainWindowForm::*action,
                                      const std::function<bool(QWidget*)>& change,
                                      const std::string& label,
                                      const std::function<void()>& forget);
    // The entry's launcher replaced by the menu's sequence with Esc pressed as the accepted
    // dialog's apply starts (its progress lets the key through); the case's dialog altered by its
    // change before OK. The apply ran, and the stop left the document and the history as they
    // were, with no message and the busy state ended. The entry keeps that launcher afterwards.
    void ExpectStopDuringApplyRollsBack(WidgetCanvas* canvas, const TFilterStopCase& c);
    // OK on the entry's dialog with the history step's first allocation failing: nothing
    // changes, the failure message comes when `warns`, and the busy state is ended.
    void ExpectApplyWithoutItsStep(WidgetCanvas* canvas, QAction* MainWindowForm::*action,
                                   bool warns);
    // The benchmark window's text written since `before`.
    QString NewLog(const QString& before) const;
    // OK on the entry's dialog as it opens writes the timing line.
    void ExpectTimingLineOfOk(QAction* MainWindowForm::*action, const char* line);

private:
    void TriggerAnswered(QAction* action);
};

}  // namespace documents_test
