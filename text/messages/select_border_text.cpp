/*
 * Finds a border dialog text by searching its own included rows for the id.
 */
#include "text/messages/select_border_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kSelectBorderRows[] = {
#include "text/select_border_rows.inc"
};

}  // namespace

QString uiTextSelectBorder(int id) {
    return lookUpText(kSelectBorderRows, id);
}
