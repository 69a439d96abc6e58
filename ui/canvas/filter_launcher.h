// The sequence every dialog-driven filter runs on a canvas widget: the preview starts from the
// current pixels, the dialog runs modally, and only an accepted dialog applies its result and
// refreshes the layer panel and navigator. Works over any dialog with exec() and apply(); the
// Filter menu keeps one launcher per filter id and ends the preview after it.
#pragma once

#include <functional>
#include <memory>

#include "filters/core/filter_canvas.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"

// A filter's launcher on the active canvas widget.
using TFilterLauncher = std::function<void(WidgetCanvas& canvas)>;

// The layer panel and the navigator, after an accepted dialog.
constexpr unsigned kFilterDialogRefresh = 0x21;

// True when the dialog was accepted (and applied).
template <class Dialog>
bool runFilterDialog(WidgetCanvas& canvas, Dialog& dialog) {
    neet::KeshelCanvas* keshel = canvas.canvas();
    if (!keshel) return false;
    neet::BeforeFilter(*keshel);
    if (dialog.exec() != 1) return false;
    dialog.apply();
    WidgetCanvas::host().refreshPanels(kFilterDialogRefresh);
    return true;
}

// A launcher that makes its dialog with the factory (null: nothing runs), runs the sequence and
// deletes the dialog.
template <class Dialog, class Factory>
TFilterLauncher makeFilterLauncher(Factory factory) {
    return [factory](WidgetCanvas& canvas) {
        std::unique_ptr<Dialog> dialog(factory(canvas));
        if (dialog) runFilterDialog(canvas, *dialog);
    };
}
