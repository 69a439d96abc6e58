/*
 * Offers three radio buttons for an animated picture and reports the checked one. The flag given
 * to the constructor decides whether the two conversions can be picked and which row starts
 * checked, and the caller reads the answer through choice(). The window position sits in the
 * shared dialog memory, not in the dialog object.
 */
#include "ui/dialogs/dialog_open_apng.h"

#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 3400;
constexpr int kTextGif = 3401;
constexpr int kTextCanvas = 3402;
constexpr int kTextMp4 = 3403;

}  // namespace

DialogOpenApng::DialogOpenApng(QWidget* parent, bool conversions)
    : DialogKeptPosition(parent, OtherDialogMemory().openApngPosition) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* box = new QVBoxLayout(this);
    mp4Button = new QRadioButton(uiTextGeneral(kTextMp4), this);
    gifButton = new QRadioButton(uiTextGeneral(kTextGif), this);
    canvasButton = new QRadioButton(uiTextGeneral(kTextCanvas), this);
    box->addWidget(mp4Button);
    box->addWidget(gifButton);
    box->addWidget(canvasButton);
    // Pictures the conversions cannot read keep the rows, disabled, so that they do not move.
    mp4Button->setEnabled(conversions);
    gifButton->setEnabled(conversions);
    (conversions ? mp4Button : canvasButton)->setChecked(true);
    box->addWidget(okCancelButtons(this));
    box->addStretch();
}

// Radio buttons with the same parent exclude each other, so two tests settle the answer and the
// canvas is what remains.
DialogOpenApng::EChoice DialogOpenApng::choice() const {
    if (mp4Button->isChecked()) return EChoice::kMp4;
    if (gifButton->isChecked()) return EChoice::kGif;
    return EChoice::kCanvas;
}

// The small height works because the layout's minimum size still makes room for every row.
QSize DialogOpenApng::sizeHint() const {
    return QSize(neet::ScaleUI(400), neet::ScaleUI(50));
}

void DialogOpenApng::resetRemembered() {
    OtherDialogMemory().openApngPosition.Forget();
}

void DialogOpenApng::showEvent(QShowEvent* event) {
    DialogKeptPosition::showEvent(event);
    update();
}
