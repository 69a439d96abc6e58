#include "text/language/text_coverage.h"

bool hasOwnText(const TTextCoverage (&coverage)[kTextColumns], const TTextRow* rows, size_t count,
                int language, int id) {
    if (language <= 0 || language >= kTextColumns) return false;
    const TTextCoverage& c = coverage[language];
    if (!c.any) return false;
    const char* english = selectText(rows, count, id, 0);
    if (!english || !*english) return false;
    for (size_t k = 0; k < c.englishCount; ++k)
        if (id >= c.english[k].first && id <= c.english[k].last) return false;
    return true;
}
