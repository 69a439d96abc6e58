/*
 * Holds two independent row tables, each searched only by its own function: colour balance id 200
 * finds nothing through uiTextTransform.
 */
#include "text/messages/transform_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kTransformRows[] = {
#include "text/transform_rows.inc"
};

const TTextRow kColorBalanceRows[] = {
#include "text/color_balance_rows.inc"
};

}  // namespace

QString uiTextTransform(int id) {
    return lookUpText(kTransformRows, id);
}

QString uiTextColorBalance(int id) {
    return lookUpText(kColorBalanceRows, id);
}
