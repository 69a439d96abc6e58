// The Select menu's transform commands and the strips under the document area that go with a
// running transform: starting one of the three kinds, OK (apply when changed, else end), Cancel
// (end unapplied), and the remembered filter and anchor choices.
#include "app/start/app_state.h"
#include "app/window/main_window.h"
#include "base/system/wait_cursor.h"
#include "canvas/input/canvas.h"
#include "canvas/view/view.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_kind.h"
#include "image/transform/transform.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/central/widget_central.h"
#include "ui/panels/transform/widget_transform.h"

namespace {

// The kind travels through toggleTransform() and beginTransform() to the canvas. Mesh is singled
// out on the way: it has its own strip, its own options and its own remembered filter, while free
// and distort share the other strip.
enum : int { kKindFree = 0, kKindMesh = 1, kKindDistort = 2 };

// The running transform of a canvas, or null.
neet::CTransform* RunningTransform(WidgetCanvas* canvas) {
    // A null canvas is accepted, so callers can pass currentCanvas() straight in. The inner canvas
    // tells whether a transform runs, but the view holds the transform object.
    if (!canvas || !canvas->isValid() || !canvas->canvas()->IsTransforming()) return nullptr;
    return canvas->view()->GetTransform();
}

// Smooth resampling is offered for colour and 8-bit layers and for folders.
bool FilterOffered(WidgetCanvas* canvas) {
    const neet::CMangaEngine* doc = canvas->engine();
    // The current layer alone decides; when several layers are selected, the kinds of the others
    // are not looked at.
    const neet::CMangaLayer* layer = doc ? doc->GetLayer(doc->layers.GetCurrent()) : nullptr;
    if (!layer) return false;
    const int kind = layer->GetKind();
    return kind == neet::kLayer32bpp || kind == neet::kLayer8bpp || kind == neet::kLayerFolder;
}

}  // namespace

void MainWindow::addTransformCommands() {
    // A transform may start on the current unlocked layer, or on the selected layers; the free
    // transform's entry also ends one under way.
    auto transformable = [this] {
        WidgetCanvas* canvas = currentCanvas();
        const neet::CMangaEngine* e = canvas && canvas->canvas() ? canvas->engine() : nullptr;
        return e && (e->CanTransformSelection(true) || e->CanTransformSelected());
    };
    commandRows.add({QStringLiteral("action_SelectTransform"),
                     [this] { toggleTransform(kKindFree); },
                     [this, transformable] {
                         WidgetCanvas* canvas = currentCanvas();
                         const bool e = canvas && canvas->canvas() && canvas->engine();
                         return transformable() || (e && canvas->canvas()->IsTransforming());
                     }});
    commandRows.add({QStringLiteral("action_SelectFree"), [this] { toggleTransform(kKindDistort); },
                     transformable});
    commandRows.add({QStringLiteral("action_SelectMesh"), [this] { toggleTransform(kKindMesh); },
                     transformable});
}

void MainWindow::installTransformStrips() {
    // Each hook looks up the current canvas when it is called, not when it is installed, so the
    // one pair of strips serves whichever document is active. Only the remembered filter differs
    // between the two sets of hooks.
    const auto hooksFor = [this](bool mesh) {
        TTransformStripHooks hooks;
        hooks.transform = [this] { return RunningTransform(currentCanvas()); };
        hooks.redraw = [this] {
            if (WidgetCanvas* canvas = currentCanvas()) canvas->relayout();
        };
        hooks.setFilter = [this](int filter) {
            if (WidgetCanvas* canvas = currentCanvas()) canvas->setTransformFilter(filter);
        };
        // The flag is captured by value because the hook outlives this call of hooksFor().
        hooks.rememberFilter = [mesh](int index) {
            (mesh ? AppState::instance()->meshFilter : AppState::instance()->transformFilter) =
                index;
        };
        hooks.rememberAnchor = [](int index) { AppState::instance()->transformAnchor = index; };
        hooks.ok = [this] { commitTransform(); };
        hooks.cancel = [this] { cancelActiveTransform(); };
        return hooks;
    };
    centralArea->transformStrip()->setHooks(hooksFor(false));
    centralArea->meshStrip()->setHooks(hooksFor(true));
}

// A running transform is committed whichever command was chosen. Choosing mesh during a free
// transform therefore applies or ends the free one and does not start a mesh; that takes a second
// command.
void MainWindow::toggleTransform(int kind) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return;
    neet::CWaitCursorScope wait;
    if (RunningTransform(canvas)) {
        commitTransform();
    } else if (canvas->canStartTransform()) {
        beginTransform(kind);
    }
}

// Returns true once the canvas has started the transform and the matching strip is set up and
// shown. A refused start returns false before either strip is touched, so their visibility stays
// as it was.
bool MainWindow::beginTransform(int kind) {
    WidgetCanvas* canvas = currentCanvas();
    if (!canvas) return false;
    neet::CWaitCursorScope wait;
    AppState* state = AppState::instance();
    const bool filterOffered = FilterOffered(canvas);
    if (kind == kKindMesh) {
        WidgetTransformMesh* strip = centralArea->meshStrip();
        // The grid size comes from the mesh strip as it stands now, before prepare() runs; the
        // other kinds pass 0 by 0.
        if (!canvas->beginTransform(kind, strip->meshColumns(), strip->meshRows())) return false;
        neet::CTransform* t = RunningTransform(canvas);
        strip->prepare(filterOffered, state->meshFilter, t->GetMeshLock(), t->GetOptionA(),
                       t->GetOptionB());
        centralArea->transformStrip()->hide();
        strip->show();
        strip->applyOptions();
        // The filter is read back from the strip after prepare() rather than taken from the
        // remembered value, so the canvas gets the choice the strip holds.
        canvas->setTransformFilter(strip->filterIndex());
    } else {
        if (!canvas->beginTransform(kind, 0, 0)) return false;
        neet::CTransform* t = RunningTransform(canvas);
        WidgetTransform* strip = centralArea->transformStrip();
        strip->prepare(filterOffered, state->transformFilter, state->transformAnchor,
                       t->perspective);
        centralArea->meshStrip()->hide();
        strip->show();
        strip->updateInfo();
        canvas->setTransformFilter(strip->filterIndex());
        // The anchor is a two-way choice: index 0 passes true, every other index passes false.
        t->SetAnchor(strip->anchorIndex() == 0);
    }
    canvas->relayout();
    return true;
}

// Returns true only when a changed transform was applied. False covers both no running transform
// and one that was ended because nothing had been modified.
bool MainWindow::commitTransform() {
    WidgetCanvas* canvas = currentCanvas();
    const neet::CTransform* t = RunningTransform(canvas);
    if (!t) return false;
    if (t->IsModified()) {
        canvas->applyTransform();
        return true;
    }
    canvas->endTransform();
    return false;
}

// Ends the transform without asking whether it was modified, and hides the strips even when there
// is no current canvas.
void MainWindow::cancelActiveTransform() {
    if (WidgetCanvas* canvas = currentCanvas()) canvas->endTransform();
    hideTransformPanels();
}

void MainWindow::hideTransformPanels() {
    if (!centralArea) return;
    centralArea->transformStrip()->hide();
    centralArea->meshStrip()->hide();
}

// Both strips are told, whichever is showing. Like hideTransformPanels(), this does nothing while
// the central area does not exist.
void MainWindow::updateTransformInfo() {
    if (!centralArea) return;
    centralArea->transformStrip()->updateInfo();
    centralArea->meshStrip()->followTransform();
}
