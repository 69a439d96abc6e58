/*
 * Shows a list of brush sizes as editable text and turns the text back into numbers on request.
 * The list given at construction is copied and not changed afterwards; edits live in the text
 * field alone. The caller calls apply after OK, and before showing the dialog again, because a
 * show refills the field.
 */
#include "ui/dialogs/dialog_brush_size.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/panels/brush/brush_size_file.h"
#include "ui/panels/brush/widget_brush_size.h"

namespace {}  // namespace

DialogBrushSize::DialogBrushSize(const std::vector<double>& sizes, QWidget* parent)
    : QDialog(parent), shown(sizes) {
    setWindowTitle(WidgetBrushSize::text(0));
    auto* layout = new QVBoxLayout(this);
    text = new QPlainTextEdit;
    layout->addWidget(text);
    init = new QPushButton(WidgetBrushSize::text(1));
    layout->addWidget(init);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(init, &QPushButton::clicked, this, &DialogBrushSize::onButtonInit);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

QSize DialogBrushSize::sizeHint() const {
    return QSize(neet::ScaleUI(350), neet::ScaleUI(400));
}

std::vector<double> DialogBrushSize::apply() const {
    // Parses whatever the field holds at the moment of the call, whether or not OK was pressed, so
    // the caller must check the dialog's result first.
    return parseBrushSizeText(text->toPlainText());
}

void DialogBrushSize::onButtonInit(bool) {
    // Replaces the text alone, so Cancel still drops the built-in sizes.
    text->setPlainText(brushSizeText(defaultBrushSizes()));
}

void DialogBrushSize::showEvent(QShowEvent* event) {
    text->setPlainText(brushSizeText(shown));
    QDialog::showEvent(event);
    BrushDialogMemory().sizePosition.Restore(*this);
}

void DialogBrushSize::hideEvent(QHideEvent* event) {
    BrushDialogMemory().sizePosition.Keep(*this);
    QDialog::hideEvent(event);
}
