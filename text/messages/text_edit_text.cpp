/*
 * Text and font chooser dialogs share one row table, searched by id.
 */
#include "text/messages/text_edit_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kTextEditRows[] = {
#include "text/text_edit_rows.inc"
};

}  // namespace

QString uiTextTextEdit(int id) {
    return lookUpText(kTextEditRows, id);
}
