#include "ui/dialogs/gradient/grad_text.h"

#include <climits>

#include "text/messages/general_text.h"
#include "ui/dialogs/gradient/dialog_grad_edit.h"

QString gradText(int id) {
    return uiTextGeneral(id);
}

QString DialogGradEdit::text(int id) {
    // The sum must not wrap into a small id.
    constexpr int kFirst = 3000;
    return id > INT_MAX - kFirst ? QString() : uiTextGeneral(id + kFirst);
}
