/*
 * Puts the picker and the numeric code field side by side and keeps them showing one colour. The
 * picker's callback is a plain function, so it finds the dialog through a file-wide pointer to the
 * one built last. A start colour goes to the code field at once but reaches the picker at show
 * time, and the result is read from the picker.
 */
#include "ui/dialogs/dialog_bg_color.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/new_image_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"
#include "ui/panels/widget_color.h"
#include "ui/widgets/widget_color_picker.h"

namespace {

constexpr int kTextTitle = 22;

DialogBgColor* gCurrent = nullptr;

// The picker moved: its colour shows in the code field.
void ShowPickedColour() {
    if (gCurrent) gCurrent->code()->setColorCode(gCurrent->picker()->model().color());
}

}  // namespace

DialogBgColor::DialogBgColor(WidgetCanvas* canvas, QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    gCurrent = this;
    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    colorPicker = new WidgetColorBG(canvas, this);
    colorPicker->setCallback(&ShowPickedColour);
    row->addWidget(colorPicker);
    codeField = new WidgetRGBCode(nullptr, this);
    codeField->setMode(1);
    row->addWidget(codeField);
    row->addStretch();
    box->addLayout(row);
    box->addWidget(okCancelButtons(this));
    box->addStretch();
    setWindowTitle(uiTextNewImage(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

DialogBgColor::~DialogBgColor() {
    // A dialog built later may have taken the pointer over, and then it must stay.
    if (gCurrent == this) gCurrent = nullptr;
}

DialogBgColor* DialogBgColor::current() {
    return gCurrent;
}

void DialogBgColor::setColor(uint32_t colour) {
    start = colour;
    codeField->setColorCode(colour);
}

uint32_t DialogBgColor::color() const {
    // Alpha is forced to full, so 0x00336699 comes back as 0xFF336699.
    return colorPicker->model().color() | 0xFF000000u;
}

void DialogBgColor::linkCodeToPicker(void (*fn)()) {
    codeField->setTarget(&colorPicker->model(), fn);
}

void DialogBgColor::showEvent(QShowEvent* event) {
    CanvasDialogMemory().bgColorPosition.Restore(*this);
    // Each showing begins from the start colour, not from what was picked in the showing before.
    colorPicker->model().setValue(start);
    QDialog::showEvent(event);
    update();
}

void DialogBgColor::hideEvent(QHideEvent* event) {
    CanvasDialogMemory().bgColorPosition.Keep(*this);
    QDialog::hideEvent(event);
}
