#include "text/messages/general_text.h"

#include "text/language/text_table.h"

namespace {

// The rows come from text/data/general, one file per language.
const TTextRow kGeneralRows[] = {
#include "text/general_rows.inc"
};

}  // namespace

QString uiTextGeneral(int id) {
    return lookUpText(kGeneralRows, id);
}
