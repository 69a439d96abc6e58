/*
 * Looks up a hint by id in a table of language columns pulled in from an include file, retries in
 * English when the first lookup gives nothing, and returns the result as a wide string.
 */
#include "text/hints/canvas_hint.h"

#include <QString>

#include "text/language/text_table.h"
#include "text/language/ui_language.h"

namespace {

const TTextRow kRows[] = {
#include "text/canvas_hint_rows.inc"
};

constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

}  // namespace

std::wstring uiTextCanvasHint(int id) {
    // The language's text first, the English one only while nothing was found.
    QString result;
    const int language = UILanguage::instance()->textLanguage();
    if (language != kLangEnglish) {
        if (const char* own = selectText(kRows, kRowCount, id, language)) {
            result = translatedText(own);
        }
    }
    // Testing the result, not the pointer, makes an empty translation fall back like a missing
    // one.
    if (result.isEmpty()) {
        if (const char* english = selectText(kRows, kRowCount, id, kLangEnglish)) {
            result = translatedText(english);
        }
    }
    return result.toStdWString();
}

namespace neet {

std::wstring MessageString(int id) {
    return uiTextCanvasHint(id);
}

}  // namespace neet
