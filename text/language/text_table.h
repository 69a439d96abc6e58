// The rows of the interface text tables and the lookup rule they all share: the chosen language's
// own text, else the English one, else nothing; found texts go through Qt's translation pass.
#pragma once

#include <QString>
#include <cstddef>

// English first, then the nine languages with texts of their own, in the order of their ids.
constexpr int kTextColumns = 10;

struct TTextRow {
    int id;
    // Null where a language shows the English text (and, in column 0, where the id has none).
    const char* text[kTextColumns];
};

// The rows must be sorted by id. The UTF-8 text the rule picks for the id in the language chosen
// at start-up (UILanguage), or null when neither that language nor English has one.
const char* selectText(const TTextRow* rows, size_t count, int id);
// The same for an explicit text language (0 English, 1..9); an out-of-range one counts as 0.
const char* selectText(const TTextRow* rows, size_t count, int id, int language);

// A UTF-8 text through the translation pass (context "QObject", no disambiguation).
QString translatedText(const char* text);

// The table result: the picked text through the translation pass; empty, without the pass, when
// the id has no text.
QString lookUpText(const TTextRow* rows, size_t count, int id);

template <size_t N>
QString lookUpText(const TTextRow (&rows)[N], int id) {
    return lookUpText(rows, N, id);
}
