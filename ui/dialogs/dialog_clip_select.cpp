/*
 * Decides which clipboard a paste reads and, where the rule alone cannot tell, asks the user.
 * PickClipboard holds the rule and takes the question as a function, so it needs no window itself;
 * AskClipboardChoice is a question of that kind, run as a modal dialog. The dialog remembers its
 * position and checked button between openings.
 */
#include "ui/dialogs/dialog_clip_select.h"

#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/system/ui_scale.h"
#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 3500;
constexpr int kTextLayers = 3501;
constexpr int kTextSystem = 3502;

}  // namespace

EClipSource PickClipboard(bool ownHasDocument, bool ownIsPlainSingleLayer, bool systemHasImage,
                          const std::function<int()>& ask) {
    // The question is put only in this branch. With layers in the own clipboard and an image in
    // the system's, an answer of 0 gives kOwn, 1 gives kSystem, and -1 or any other number gives
    // kNone. An empty function counts as a cancelled question.
    if (ownHasDocument && systemHasImage) {
        if (ownIsPlainSingleLayer) return EClipSource::kSystem;
        const int choice = ask ? ask() : kClipChoiceCancelled;
        if (choice == kClipChoiceOwn) return EClipSource::kOwn;
        if (choice == kClipChoiceSystem) return EClipSource::kSystem;
        return EClipSource::kNone;
    }
    if (ownHasDocument) return EClipSource::kOwn;
    if (systemHasImage) return EClipSource::kSystem;
    return EClipSource::kNone;
}

DialogClipSelect::DialogClipSelect(QWidget* parent) : QDialog(parent) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* box = new QVBoxLayout(this);
    // Radio buttons with the same parent exclude each other, so checking one unchecks the other
    // without a button group.
    layersButton = new QRadioButton(uiTextGeneral(kTextLayers), this);
    systemButton = new QRadioButton(uiTextGeneral(kTextSystem), this);
    box->addWidget(layersButton);
    box->addWidget(systemButton);
    (SelectionDialogMemory().clip.choice == kClipChoiceSystem ? systemButton : layersButton)
        ->setChecked(true);
    box->addWidget(okCancelButtons(this));
}

int DialogClipSelect::choice() const {
    return layersButton->isChecked() ? kClipChoiceOwn : kClipChoiceSystem;
}

QSize DialogClipSelect::sizeHint() const {
    return QSize(neet::ScaleUI(250), 1);
}

void DialogClipSelect::resetRemembered() {
    SelectionDialogMemory().clip = {};
}

void DialogClipSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SelectionDialogMemory().clip.position.Restore(*this);
    update();
}

void DialogClipSelect::hideEvent(QHideEvent* event) {
    SelectionDialogMemory().clip.position.Keep(*this);
    // Kept on every hide, so a choice made before Cancel is also the one checked at the next
    // opening.
    SelectionDialogMemory().clip.choice =
        systemButton->isChecked() ? kClipChoiceSystem : kClipChoiceOwn;
    QDialog::hideEvent(event);
}

int AskClipboardChoice(QWidget* parent) {
    DialogClipSelect dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return kClipChoiceCancelled;
    // The dialog is closed by now, but it lives until the function returns, so its buttons can
    // still be read.
    return dialog.choice();
}
