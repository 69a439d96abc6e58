/*
 * Looks up the rotate-by-angle texts by id in one small row table.
 */
#include "text/messages/rotate_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kRotateRows[] = {
#include "text/rotate_rows.inc"
};

}  // namespace

QString uiTextRotate(int id) {
    return lookUpText(kRotateRows, id);
}
