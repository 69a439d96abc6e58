/*
 * Resolves shortcut dialog ids against one private row table included at compile time.
 */
#include "text/messages/shortcut_text.h"

#include "text/language/text_table.h"

namespace {

const TTextRow kShortcutRows[] = {
#include "text/shortcut_rows.inc"
};

}  // namespace

QString uiTextShortcut(int id) {
    return lookUpText(kShortcutRows, id);
}
