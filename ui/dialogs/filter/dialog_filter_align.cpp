/*
 * Lets the user choose how the selected layers are aligned, previews each choice on the canvas,
 * and commits or cancels the result. The three combos start from the filter memory, and their
 * handlers write each change back there before asking for a preview. runLayerAlign drives the
 * whole course: it brackets the modal dialog between BeforeFilter and AfterFilter and, once the
 * dialog closes, either applies the alignment from the final combo indices or cancels it.
 */
#include "ui/dialogs/filter/dialog_filter_align.h"

#include <QCheckBox>
#include <QComboBox>
#include <memory>

#include "filters/kernels/filter_kernels.h"
#include "text/messages/filter_dialog_text.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/filter_launcher.h"
#include "ui/canvas/widget_canvas.h"
#include "ui/dialogs/dialog_memory.h"

namespace {

// Text 0 of this group is the title; the items of the three combos start at offsets 10, 20 and 30.
constexpr int kAlignTextBase = 1900;
constexpr int kAlignPositionItems = 6;
constexpr int kAlignBaseItems = 2;
constexpr int kAlignReferenceItems = 2;

// Positions 1 and 4 centre the layers, so whether their edge or centre is placed does not matter.
bool AlignUsesBase(int positionIndex) {
    return positionIndex != 1 && positionIndex != 4;
}

// The item texts must have consecutive ids from firstText on, since the combo index is passed on
// as the choice itself.
QComboBox* MakeAlignCombo(QWidget* parent, int firstText, int count, int current) {
    auto* combo = new QComboBox(parent);
    for (int i = 0; i < count; ++i) combo->addItem(uiTextFilter(firstText + i));
    combo->setCurrentIndex(current);
    return combo;
}

}  // namespace

void DialogFilterAlign::forgetSettings() {
    FilterMemory().align = {};
}

DialogFilterAlign::DialogFilterAlign(QWidget* parent)
    : DialogFilterFrame(FilterMemory().align.position, kAlignTextBase, {}, parent) {
    setWindowTitle(text(0));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    position =
        MakeAlignCombo(this, kAlignTextBase + 10, kAlignPositionItems, FilterMemory().align.pos);
    base = MakeAlignCombo(this, kAlignTextBase + 20, kAlignBaseItems, FilterMemory().align.base);
    reference =
        MakeAlignCombo(this, kAlignTextBase + 30, kAlignReferenceItems, FilterMemory().align.ref);
    addRow(nullptr, position, nullptr, 0, 1, 0);
    addRow(nullptr, base, nullptr, 0, 1, 0);
    addRow(nullptr, reference, nullptr, 0, 1, 0);
    // The align dialog's box carries the unsharp-mask group's "Preview".
    addPreviewBox(0)->setText(uiTextAlignPreview());
    addButtons();
    // The remembered position may be one that ignores the base, so the base combo is brought in
    // line before the first show.
    enableBase();
    // Connected only now, when the combos already hold their remembered choices, so filling them
    // neither writes to the memory nor asks for a preview.
    connect(position, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogFilterAlign::onComboPos);
    connect(base, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogFilterAlign::onComboBase);
    connect(reference, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogFilterAlign::onComboRef);
    finishConstruction();
}

int DialogFilterAlign::positionIndex() const {
    return position->currentIndex();
}

int DialogFilterAlign::baseIndex() const {
    return base->currentIndex();
}

int DialogFilterAlign::referenceIndex() const {
    return reference->currentIndex();
}

void DialogFilterAlign::enableBase() {
    // Disabling keeps the combo's index, so the earlier choice is back when a position that uses
    // it is picked again.
    base->setEnabled(AlignUsesBase(position->currentIndex()));
}

void DialogFilterAlign::onComboPos(int value) {
    // Stored at the moment of change, not on OK, so a cancelled dialog also opens with these
    // choices next time.
    FilterMemory().align.pos = value;
    enableBase();
    preview();
}

void DialogFilterAlign::onComboBase(int value) {
    FilterMemory().align.base = value;
    preview();
}

void DialogFilterAlign::onComboRef(int value) {
    FilterMemory().align.ref = value;
    preview();
}

void DialogFilterAlign::updatePreview(neet::KeshelCanvas& canvas) {
    neet::PreviewLayerAlignFilter(canvas, positionIndex(), baseIndex(), referenceIndex());
}

bool runLayerAlign(WidgetCanvas& canvas) {
    neet::KeshelCanvas* keshel = canvas.canvas();
    if (!keshel) return false;
    // Paired with AfterFilter at the end. The return for a missing canvas lies before it, and both
    // outcomes of the dialog run on to the closing call.
    neet::BeforeFilter(*keshel);
    auto dialog = std::make_unique<DialogFilterAlign>(canvas.window());
    // 1 is QDialog::Accepted; closing the window counts as Cancel.
    const bool accepted = dialog->exec() == 1;
    if (accepted)
        neet::ApplyLayerAlignFilter(*keshel, dialog->positionIndex(), dialog->baseIndex(),
                                    dialog->referenceIndex());
    else
        neet::CancelLayerAlignFilter(*keshel);
    // The dialog had to live until here because the apply call reads its combos. It is destroyed
    // before the panels and the canvas are refreshed.
    dialog.reset();
    WidgetCanvas::host().refreshPanels(kFilterDialogRefresh);
    canvas.repaintDirty();
    neet::AfterFilter(*keshel);
    return accepted;
}
