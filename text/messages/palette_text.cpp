/*
 * Looks up palette and colour dialog texts by id in one row table.
 */
#include "text/messages/palette_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kRows[] = {
#include "text/palette_rows.inc"
};

}  // namespace

QString uiTextPalette(int id) {
    return lookUpText(kRows, id);
}
