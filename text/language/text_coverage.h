// Which ids of a text table each translating language gives a text of its own, written as the ids
// it leaves to English, so a table's translations can be checked against what it promises.
#pragma once

#include <cstddef>

#include "text/language/text_table.h"

// One run of ids that a text language (1..9) leaves to English. A table's list comes from its
// coverage file (text/data/<table>/coverage.txt); a language that leaves every id holds 0..max.
struct TCoverageRange {
    int language;
    int first;
    int last;
};

// Whether the text language (1..9) has a text of its own for the id: the id has a non-empty
// English text and lies in none of the language's ranges. False for English (0) and for any
// language outside 1..9.
bool hasOwnText(const TCoverageRange* coverage, size_t coverageCount, const TTextRow* rows,
                size_t count, int language, int id);

template <size_t C, size_t N>
bool hasOwnText(const TCoverageRange (&coverage)[C], const TTextRow (&rows)[N], int language,
                int id) {
    return hasOwnText(coverage, C, rows, N, language, id);
}
