/*
 * Looks up unified brush texts and tells whether a language has its own wording, using coverage
 * ranges beside the same rows.
 */
#include "text/messages/unified_brush_text.h"

#include <iterator>

#include "text/language/text_coverage.h"
#include "text/language/text_table.h"
#include "text/language/ui_language.h"

namespace {

const TTextRow kUnifiedBrushRows[] = {
#include "text/unified_brush_rows.inc"
};

const TCoverageRange kUnifiedCoverage[] = {
#include "text/unified_brush_coverage.inc"
};

}  // namespace

QString uiTextUnifiedBrush(int id) {
    return lookUpText(kUnifiedBrushRows, id);
}

// The language comes from the caller, so the answer does not follow the interface setting.
bool unifiedBrushTextIsOwn(int language, int id) {
    return hasOwnText(kUnifiedCoverage, kUnifiedBrushRows, language, id);
}
