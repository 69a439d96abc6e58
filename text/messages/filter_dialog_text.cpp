/*
 * Looks up filter dialog texts by id; the align preview goes through the same lookup with a fixed
 * id.
 */
#include "text/messages/filter_dialog_text.h"

#include "text/language/text_table.h"

namespace {
const TTextRow kFilterRows[] = {
#include "text/filter_rows.inc"
};

constexpr int kAlignPreviewId = 503;

}  // namespace

QString uiTextFilter(int id) {
    return lookUpText(kFilterRows, id);
}

QString uiTextAlignPreview() {
    return uiTextFilter(kAlignPreviewId);
}
