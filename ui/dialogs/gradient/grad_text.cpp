#include "ui/dialogs/gradient/grad_text.h"

#include "text/messages/general_text.h"

QString gradText(int id) {
    return uiTextGeneral(id);
}
