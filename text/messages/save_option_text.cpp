/*
 * Looks up save-option and print texts in two separate tables, so the same id can mean a different
 * text in each.
 */
#include "text/messages/save_option_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kSaveOptionRows[] = {
#include "text/save_option_rows.inc"
};

const TTextRow kPrintRows[] = {
#include "text/print_rows.inc"
};

}  // namespace

QString uiTextSaveOption(int id) {
    return lookUpText(kSaveOptionRows, id);
}

QString uiTextPrint(int id) {
    return lookUpText(kPrintRows, id);
}
