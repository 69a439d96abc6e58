/*
 * Runs the gradient editor: a list, a tool bar of commands and a property panel, all working on
 * the gradient vector and current index that the host owns. A command changes the vector, stores
 * the resulting index in the host and calls refreshList, which brings the rows, the panel and the
 * tool preview up to date. A press in the list takes a similar path without dropping the row
 * cache. In gradient-map mode that press also previews the gradient on the canvas, and a double
 * click accepts the dialog instead of hiding it.
 */
#include "ui/dialogs/gradient/dialog_grad_edit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/io/folder.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "formats/gradient/gradient_file.h"
#include "image/plain/gradient_edit.h"
#include "image/qt/window_util.h"
#include "text/messages/save_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/gradient/grad_list_ops.h"
#include "ui/dialogs/gradient/widget_grad_prop.h"
#include "ui/hub/ui_hub.h"
#include "ui/widgets/grad_list_view.h"

namespace {

QString FileFilter() {
    return DialogGradEdit::text(37) + " (*.mdg)";
}

}  // namespace

// --- The list widget ----------------------------------------------------------------------

WidgetGradList::WidgetGradList(DialogGradEdit* owner)
    : QWidget(owner),
      dialog(owner),
      scrollBar(new QScrollBar(Qt::Vertical, this)),
      view(std::make_unique<GradListView>()) {
    scrollBar->setFocusPolicy(Qt::NoFocus);
    // The view gets the address of the host's own vector, not a copy. This runs inside the
    // dialog's constructor, so the dialog's host pointer must already be set.
    view->attach(&dialog->host().gradients(), scrollBar);
    view->setCurrentIndex(dialog->host().currentGradientIndex());
    connect(scrollBar, SIGNAL(valueChanged(int)), this, SLOT(onSliderChanged(int)));
    connect(scrollBar, SIGNAL(sliderReleased()), this, SLOT(onSliderReleased()));
    // The Minimum policy makes the height from sizeHint the least the layout may give the list.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

WidgetGradList::~WidgetGradList() = default;

QSize WidgetGradList::sizeHint() const {
    return QSize(1, neet::ScaleUI(320));
}

void WidgetGradList::updateList() {
    const int bar = neet::ScaleUI(20);
    scrollBar->setGeometry(width() - bar, 0, bar, height());
    // Held to at least 1 by 1, since a widget narrower than the scroll bar would give a negative
    // width.
    view->resize(std::max(width() - bar, 1), std::max(height(), 1));
    view->setCurrentIndex(dialog->host().currentGradientIndex());
}

void WidgetGradList::selectIndex(int n) {
    view->setCurrentIndex(n);
    // An index outside the list still goes to the view but never to the host.
    if (n >= 0 && n < int(dialog->host().gradients().size()))
        dialog->host().setCurrentGradientIndex(n);
}

void WidgetGradList::onSliderChanged(int) {
    // Dragging the bar only repaints; the panel's window and the tool preview wait for the
    // release.
    update();
}

void WidgetGradList::onSliderReleased() {
    updateList();
    dialog->update();
    dialog->host().updateGradPreview();
}

void WidgetGradList::showEvent(QShowEvent*) {
    // The scroll bar holds the value to its range, so a position remembered from a longer list
    // ends at the last one possible.
    scrollBar->setValue(GradientDialogMemory().listScroll);
}

void WidgetGradList::hideEvent(QHideEvent*) {
    GradientDialogMemory().listScroll = scrollBar->value();
}

void WidgetGradList::paintEvent(QPaintEvent*) {
    // The view is rendered with the host's present colours before it is drawn onto the widget, so
    // a colour change shows at the next repaint.
    view->paint(dialog->host().foreColor(), dialog->host().backColor());
    QPainter painter(this);
    view->drawTo(&painter, 0, 0);
}

void WidgetGradList::resizeEvent(QResizeEvent*) {
    updateList();
    update();
}

void WidgetGradList::mousePressEvent(QMouseEvent* event) {
    view->mousePress(event->pos().x(), event->pos().y());
    const int n = view->currentIndex();
    // The view decides which row was hit; without a valid one the host's index stays as it was.
    if (n < 0 || n >= int(dialog->host().gradients().size())) return;
    dialog->host().setCurrentGradientIndex(n);
    WidgetGradProp* props = dialog->properties();
    const int stops = int(dialog->currentGradient().stops.size());
    // The stop selected in the previous gradient may not exist in this one: index 4 becomes 2 in a
    // gradient of three stops, and 0 when there are none. This must come before updateControls,
    // which reloads the panel.
    props->setSelectedAnchor(std::min(props->selectedAnchor(), std::max(stops - 1, 0)));
    props->updateControls();
    updateList();
    dialog->update();
    dialog->host().updateGradPreview();
    dialog->previewIfMapMode();
}

void WidgetGradList::mouseMoveEvent(QMouseEvent* event) {
    view->mouseMove(event->pos().x(), event->pos().y());
    update();
}

void WidgetGradList::mouseReleaseEvent(QMouseEvent* event) {
    const bool moved = view->mouseRelease(event->pos().x(), event->pos().y());
    // The dragged gradient stays the current one at its new place.
    if (moved) {
        // A drag reorders the vector, so the host's old index may now name another gradient until
        // it is replaced here.
        dialog->host().setCurrentGradientIndex(view->currentIndex());
        dialog->properties()->updateControls();
    }
    update();
}

void WidgetGradList::mouseDoubleClickEvent(QMouseEvent*) {
    // Accepting ends the modal run with a result, while the modeless editor is only hidden and can
    // be shown again.
    if (dialog->mode() == DialogGradEdit::kModeGradientMap)
        dialog->accept();
    else
        dialog->hide();
}

void WidgetGradList::wheelEvent(QWheelEvent* event) {
    const int step = neet::ScaleUI(30);
    // Each event moves one fixed step however far the wheel turned: deltas of -120 and -240 both
    // scroll 30 scaled pixels down.
    scrollBar->setValue(scrollBar->value() + (event->angleDelta().y() < 0 ? step : -step));
    update();
}

// --- The window ---------------------------------------------------------------------------

QPointer<DialogGradEdit> DialogGradEdit::editor;

DialogGradEdit::DialogGradEdit(GradEditHost* host, QWidget* parent) : QDialog(parent), owner(host) {
    neet::RemoveHelpButton(*this);
    // The invariant every command relies on: a current gradient exists.
    std::vector<neet::CGradient>& gradients = owner->gradients();
    if (gradients.empty()) gradients.push_back(neet::CGradient::MakeDefault(L"Gradient"));
    owner->setCurrentGradientIndex(
        neet::ClampGradientIndex(gradients, owner->currentGradientIndex()));

    // Created only after the vector is filled and the index clamped, because the list's
    // constructor reads both through this dialog.
    list = new WidgetGradList(this);
    toolBar = new QToolBar(this);
    toolBar->setIconSize(QSize(20, 20));
    const bool large = neet::GetUIScale() >= 2.0;
    // Builds one tool bar button: tip is a number for text(), and slot must be a SLOT() string
    // because the connection is made by name. The buttons appear in the order of the calls.
    auto make = [&](const char* icon, int tip, const char* slot) {
        QAction* a = UIHub::createAction(icon, QString(), this, large);
        a->setToolTip(text(tip));
        connect(a, SIGNAL(triggered()), this, slot);
        toolBar->addAction(a);
        return a;
    };
    actionAdd = make(":/images/icon_file", 55, SLOT(onAdd()));
    actionDuplicate = make(":/images/icon_copy", 56, SLOT(onDuplicate()));
    actionRemove = make(":/images/icon_trash", 57, SLOT(onRemove()));
    toolBar->addSeparator();
    actionExport = make(":/images/grad_export", 58, SLOT(onExport()));
    actionImport = make(":/images/grad_import", 59, SLOT(onImport()));
    props = new WidgetGradProp(this);

    auto* left = new QVBoxLayout;
    left->addWidget(list, 99);
    left->addWidget(toolBar, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(props);
    auto* all = new QHBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    // The stretch factors share the width 2 to 3, so of 500 pixels the list gets about 200 and the
    // panel 300.
    all->addLayout(left, 2);
    all->addLayout(right, 3);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Comes last because setMode reaches into props, which must exist by then.
    setMode(kModeEditor);
}

DialogGradEdit::~DialogGradEdit() = default;

QSize DialogGradEdit::sizeHint() const {
    return QSize(neet::ScaleUI(500), 1);
}

DialogGradEdit* DialogGradEdit::instance() {
    return editor.data();
}

void DialogGradEdit::resetStoredPosition() {
    // Only the flag is cleared; the next showEvent then centres the window instead of moving it to
    // the old position.
    GradientDialogMemory().placed = false;
}

void DialogGradEdit::showInstance(GradEditHost* host) {
    // The QPointer turns null by itself when the parent window deletes the editor, so a later call
    // makes a new one. An existing editor keeps the host it was made with, whatever is passed
    // here.
    if (!editor) {
        if (!host) return;
        editor = new DialogGradEdit(host, host->window());
        // Done before show, since changing the flags of a visible widget hides it.
        editor->setWindowFlags(editor->windowFlags() | Qt::Tool);
    }
    editor->setMode(kModeEditor);
    editor->host().selectCustomGradientTool();
    editor->show();
}

void DialogGradEdit::hideInstance() {
    if (editor) editor->hide();
}

bool DialogGradEdit::visibleState() {
    return editor && editor->isVisible();
}

void DialogGradEdit::refreshIfVisible() {
    if (!visibleState()) return;
    const neet::CWaitCursorScope wait;
    // The list may have been replaced: the index is held inside it and the panel reloaded too.
    editor->owner->setCurrentGradientIndex(editor->owner->currentGradientIndex());
    editor->refreshList();
}

void DialogGradEdit::setMode(int newMode) {
    currentMode = newMode;
    const bool map = newMode == kModeGradientMap;
    setWindowTitle(text(map ? 1 : 0));
    props->setMapMode(map);
}

void DialogGradEdit::previewIfMapMode() {
    if (currentMode == kModeGradientMap) owner->previewGradientMap(currentGradient());
}

// Refills an empty vector and clamps the index for this lookup only, without storing the clamped
// index in the host. The reference points into the vector, so adding or removing gradients can
// invalidate it.
neet::CGradient& DialogGradEdit::currentGradient() {
    std::vector<neet::CGradient>& gradients = owner->gradients();
    if (gradients.empty()) gradients.push_back(neet::CGradient::MakeDefault(L"Gradient"));
    const int index = neet::ClampGradientIndex(gradients, owner->currentGradientIndex());
    return gradients[size_t(index)];
}

void DialogGradEdit::refreshList() {
    // The cached rows go first, so that the repaint requested below draws them from the changed
    // gradients.
    list->listView().invalidateCache();
    props->updateControls();
    list->updateList();
    update();
    list->update();
    owner->updateGradPreview();
}

void DialogGradEdit::onAdd() {
    const int at = neet::InsertNewGradient(owner->gradients(), owner->currentGradientIndex(),
                                           text(37).toStdWString());
    // The view is not told here: refreshList calls updateList, which copies the host's index into
    // it.
    owner->setCurrentGradientIndex(at);
    refreshList();
}

void DialogGradEdit::onDuplicate() {
    const int at = neet::DuplicateGradientAt(owner->gradients(), owner->currentGradientIndex());
    list->selectIndex(at);
    refreshList();
}

void DialogGradEdit::onRemove() {
    std::vector<neet::CGradient>& gradients = owner->gradients();
    // The last gradient cannot be removed, which keeps the list from becoming empty.
    if (gradients.size() < 2) return;
    const QString question = text(52) + "\n\n" + QString::fromStdWString(currentGradient().name);
    if (QMessageBox::question(this, QString(), question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    const int at = neet::RemoveGradientAt(gradients, owner->currentGradientIndex());
    list->selectIndex(at);
    owner->setCurrentGradientIndex(at);
    refreshList();
}

void DialogGradEdit::onExport() {
    // A copy, because the file dialog runs its own event loop and a reference into the vector
    // could go stale if the list changed meanwhile.
    const neet::CGradient copy = currentGradient();
    const QString suggested = QString::fromStdWString(neet::GetDesktopFolder()) + "/" +
                              QString::fromStdWString(neet::GetGradientExportName(copy));
    const QString path = getSaveFileNameNoSuffix(this, "Export MDG", suggested, FileFilter());
    // An empty path means the dialog was cancelled, so no warning is due.
    if (path.isEmpty()) return;
    if (!neet::ExportGradientMDG(path.toStdWString(), copy))
        QMessageBox::warning(this, QString(), uiTextSave(kSaveTextFailedToSave) + "\n\n" + path);
}

void DialogGradEdit::onImport() {
    const QStringList paths = getOpenFileNamesWrap(this, "Import MDG", QString(), FileFilter());
    if (paths.isEmpty()) return;
    std::vector<std::wstring> files;
    for (const QString& p : paths) files.push_back(p.toStdWString());
    int current = owner->currentGradientIndex();
    neet::ImportGradientFiles(files, owner->gradients(), current, current);
    owner->setCurrentGradientIndex(current);
    refreshList();
}

void DialogGradEdit::showEvent(QShowEvent* event) {
    const TGradientDialogMemory& kept = GradientDialogMemory();
    // The position is shared by the modeless editor and the gradient map's dialog: whichever was
    // hidden last decides where the next one opens. Until one has been hidden, the window is
    // centred.
    if (kept.placed)
        move(kept.position);
    else if (QWidget* main = owner->window())
        neet::CenterOnMainWindow(*this, *main);
    owner->updateGradPreview();
    props->updateControls();
    previewIfMapMode();
    // Only the shared editor reports its visibility, so a separate gradient-map dialog leaves the
    // host's record of it alone. showInstance assigns the pointer before calling show, so the
    // first opening is reported too.
    if (this == editor.data()) owner->editorVisibilityChanged(true);
    QDialog::showEvent(event);
}

void DialogGradEdit::hideEvent(QHideEvent* event) {
    TGradientDialogMemory& kept = GradientDialogMemory();
    // Saved on every hide, whether the window was closed, accepted or hidden by a double click.
    kept.position = pos();
    kept.placed = true;
    if (this == editor.data()) owner->editorVisibilityChanged(false);
    QDialog::hideEvent(event);
}

// The dialog draws nothing of its own; its child widgets paint themselves.
void DialogGradEdit::paintEvent(QPaintEvent*) {}
