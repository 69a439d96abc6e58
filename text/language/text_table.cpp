/*
 * Finds an id's row in a table by binary search, picks the text for the chosen language and passes
 * it through Qt's translation. The current language comes from UILanguage on each lookup, so
 * nothing is cached here.
 */
#include "text/language/text_table.h"

#include <QObject>
#include <algorithm>

#include "text/language/ui_language.h"

const char* selectText(const TTextRow* rows, size_t count, int id, int language) {
    const TTextRow* end = rows + count;
    const TTextRow* row =
        std::lower_bound(rows, end, id, [](const TTextRow& r, int key) { return r.id < key; });
    // lower_bound gives the first id not below the key: with rows 10 and 20, asking for 15 lands
    // on 20, so the id must be compared again.
    if (row == end || row->id != id) return nullptr;
    if (language > 0 && language < kTextColumns && row->text[language]) return row->text[language];
    return row->text[0];
}

const char* selectText(const TTextRow* rows, size_t count, int id) {
    return selectText(rows, count, id, UILanguage::instance()->textLanguage());
}

QString translatedText(const char* text) {
    return QObject::tr(text, nullptr, -1);
}

QString lookUpText(const TTextRow* rows, size_t count, int id) {
    const char* text = selectText(rows, count, id);
    return text ? translatedText(text) : QString();
}
