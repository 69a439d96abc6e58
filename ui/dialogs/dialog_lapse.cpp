/*
 * Shows the time-lapse options as check boxes over a record that belongs to the caller. The boxes
 * are filled once, in the constructor, and the record changes only when the caller runs
 * storeSettings, so skipping that call after Cancel leaves it untouched. The record must outlive
 * the dialog, which keeps just a pointer to it.
 */
#include "ui/dialogs/dialog_lapse.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "image/qt/window_util.h"
#include "text/messages/general_text.h"
#include "ui/dialogs/dialog_memory.h"
#include "ui/dialogs/ok_cancel.h"

namespace {

constexpr int kTextTitle = 4400;
constexpr int kTextMirror = 4401;
constexpr int kTextSelect = 4402;
constexpr int kTextDraft = 4403;

}  // namespace

DialogLapse::DialogLapse(TLapseOptions* kept, QWidget* parent)
    : DialogKeptPosition(parent, OtherDialogMemory().lapsePosition), options(kept) {
    neet::RemoveHelpButton(*this);
    setWindowTitle(uiTextGeneral(kTextTitle));
    auto* column = new QVBoxLayout(this);
    mirror = new QCheckBox(uiTextGeneral(kTextMirror), this);
    selection = new QCheckBox(uiTextGeneral(kTextSelect), this);
    draft = new QCheckBox(uiTextGeneral(kTextDraft), this);
    // Without a record the boxes show the defaults: mirror and selection off, draft on.
    const TLapseOptions start = options ? *options : TLapseOptions();
    mirror->setChecked(start.mirror);
    selection->setChecked(start.select);
    draft->setChecked(start.draft);
    column->addWidget(mirror);
    column->addWidget(selection);
    column->addWidget(draft);
    auto* row = new QHBoxLayout;
    row->addWidget(okCancelButtons(this));
    column->addLayout(row);
    column->addStretch();
}

void DialogLapse::storeSettings() {
    // With no record there is nowhere to write, and the choices end with the dialog.
    if (!options) return;
    options->mirror = mirror->isChecked();
    options->select = selection->isChecked();
    options->draft = draft->isChecked();
}

void DialogLapse::resetRemembered() {
    OtherDialogMemory().lapsePosition.Forget();
}
