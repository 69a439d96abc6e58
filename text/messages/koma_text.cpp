/*
 * Looks up comic-panel dialog texts by id, and answers from the coverage ranges and the same rows
 * whether a language has its own text.
 */
#include "text/messages/koma_text.h"

#include <iterator>

#include "text/language/text_coverage.h"
#include "text/language/text_table.h"

namespace {

const TTextRow kKomaRows[] = {
#include "text/koma_rows.inc"
};

const TCoverageRange kKomaCoverage[] = {
#include "text/koma_coverage.inc"
};

}  // namespace

QString uiTextKoma(int id) {
    return lookUpText(kKomaRows, id);
}

bool komaTextTranslated(int language, int id) {
    return hasOwnText(kKomaCoverage, kKomaRows, language, id);
}
