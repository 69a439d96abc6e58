// Which ids of a text table each translating language gives a text of its own, written as the ids
// it leaves to English, so a table's translations can be checked against what it promises.
#pragma once

#include <cstddef>

#include "text/language/text_table.h"

struct TIdRange {
    int first;
    int last;
};

struct TTextCoverage {
    // False for a language that shows the English text for every id of the table.
    bool any;
    // Ids left to English, in ascending ranges.
    const TIdRange* english;
    size_t englishCount;
};

// Whether the text language (1..9) has a text of its own for the id: the id has a non-empty
// English text, the language covers the table and the id is not among its English ids. False for
// English (0) and for any language outside 1..9. `coverage` is indexed by text language; entry 0
// is not read.
bool hasOwnText(const TTextCoverage (&coverage)[kTextColumns], const TTextRow* rows, size_t count,
                int language, int id);
