/*
 * Looks up new-image dialog texts by id in one sorted row table.
 */
#include "text/messages/new_image_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kRows[] = {
#include "text/new_image_rows.inc"
};

}  // namespace

QString uiTextNewImage(int id) {
    return lookUpText(kRows, id);
}
