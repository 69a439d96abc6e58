/*
 * Decides by elimination: a translating language has its own text for an id unless English has
 * none or a coverage range lists it.
 */
#include "text/language/text_coverage.h"

bool hasOwnText(const TCoverageRange* coverage, size_t coverageCount, const TTextRow* rows,
                size_t count, int language, int id) {
    if (language <= 0 || language >= kTextColumns) return false;
    const char* english = selectText(rows, count, id, 0);
    if (!english || !*english) return false;
    for (size_t k = 0; k < coverageCount; ++k) {
        const TCoverageRange& r = coverage[k];
        // Both ends are inclusive, so first == last covers one id.
        if (r.language == language && id >= r.first && id <= r.last) return false;
    }
    return true;
}
