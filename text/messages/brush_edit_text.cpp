#include "text/messages/brush_edit_text.h"

#include "text/language/text_table.h"
#include "text/messages/unified_brush_text.h"

namespace {

const TTextRow kBrushEditRows[] = {
#include "text/brush_edit_rows.inc"
};

}  // namespace

QString uiTextBrushEdit(int id) {
    // The unified brush's vocabulary is the same table's upper range, kept in a file of its own.
    const QString text = lookUpText(kBrushEditRows, id);
    return text.isEmpty() && id >= 1000 ? uiTextUnifiedBrush(id) : text;
}
