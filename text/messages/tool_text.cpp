/*
 * Picks the row text for the current language, translates it, and fills the file-open question's
 * placeholder from state held by UILanguage.
 */
#include "text/messages/tool_text.h"

#include <iterator>

#include "text/language/text_table.h"
#include "text/language/ui_language.h"

namespace {

const TTextRow kRows[] = {
#include "text/tool_rows.inc"
};

// Japanese, both Chinese scripts and Korean word the already-open question without "%1".
bool HasNoPlaceholder(int language) {
    return language == kLangJapanese || language == kLangZhHans || language == kLangZhHant ||
           language == kLangKorean;
}

}  // namespace

QString uiTextTool(int id) {
    const int language = UILanguage::instance()->textLanguage();
    const char* text = selectText(kRows, std::size(kRows), id, language);
    if (!text) return QString();
    QString result = translatedText(text);
    if (id == kToolTextAlreadyOpen) {
        // Differing pointers mean the language has its own wording. A Korean interface that fell
        // back to English still needs "%1" filled, so the language alone cannot decide.
        const bool ownText = text != selectText(kRows, std::size(kRows), id, kLangEnglish);
        if (!(ownText && HasNoPlaceholder(language)))
            result.replace(QStringLiteral("%1"), UILanguage::instance()->textArgument());
    }
    return result;
}
