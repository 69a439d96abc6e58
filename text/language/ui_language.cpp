/*
 * Turns the stored language index and the system locale into a language id and a translate flag,
 * and keeps both in one shared object. languageIndexFromText parses the stored text, choose runs
 * the rule and stores its result, and textLanguage then tells the text tables which column to
 * read. The id and the flag are atomics, while code and locale depend on the id alone.
 */
#include "text/language/ui_language.h"

#include "base/io/convert.h"
#include "base/numeric/math_util.h"

TInterfaceLanguage interfaceLanguageFor(int index, const QLocale& system) {
    TInterfaceLanguage choice;
    if (index >= 2 && index < kLanguageIndexCount) {
        choice.id = index - 1;
        return choice;
    }
    // An index below 0 or from 14 up keeps the defaults: id 0 with the flag on.
    if (index != 0 && index != 1) return choice;
    const QLocale::Language language = system.language();
    // Automatic choice on an English system ends like an explicit 1, with the flag off.
    if (index == 1 || language == QLocale::English) {
        choice.translate = false;
        return choice;
    }
    if (language == QLocale::Chinese) {
        const QLocale::Country country = system.country();
        // Chinese with any country but these two gets the simplified id.
        const bool traditional = country == QLocale::HongKong || country == QLocale::Taiwan;
        choice.id = traditional ? kLangZhHant : kLangZhHans;
        return choice;
    }
    // The other system languages that have texts of their own.
    static constexpr struct {
        QLocale::Language language;
        int id;
    } kOwnTexts[] = {
        {QLocale::Japanese, kLangJapanese},     {QLocale::Korean, kLangKorean},
        {QLocale::Portuguese, kLangPortuguese}, {QLocale::Spanish, kLangSpanish},
        {QLocale::German, kLangGerman},         {QLocale::French, kLangFrench},
        {QLocale::Russian, kLangRussian},       {QLocale::Hindi, kLangHindi},
        {QLocale::Bengali, kLangBengali},       {QLocale::Polish, kLangPolish},
    };
    // Without a match the id stays 0 and the flag stays on.
    for (const auto& own : kOwnTexts)
        if (own.language == language) choice.id = own.id;
    return choice;
}

int languageIndexFromText(const QString& text, bool present) {
    if (!present) return 0;
    bool ok = false;
    // " 3 " gives 3; a number out of range is passed on, since interfaceLanguageFor handles it.
    const int index = text.trimmed().toInt(&ok);
    return ok ? index : 0;
}

UILanguage* UILanguage::instance() {
    static UILanguage language;
    return &language;
}

void UILanguage::choose(int index, const QLocale& system) {
    const TInterfaceLanguage choice = interfaceLanguageFor(index, system);
    // These are two separate relaxed stores, so a reader running meanwhile could pair the new id
    // with the old flag; choose belongs before such reads.
    setLanguageId(choice.id);
    setTranslate(choice.translate);
}

int UILanguage::textLanguage() const {
    if (!translate()) return kLangEnglish;
    const int id = languageId();
    // Ids 10 to 12 have no column in the tables, so they map to 0.
    return id >= kLangJapanese && id <= kLangRussian ? id : kLangEnglish;
}

QString UILanguage::code() const {
    return QString::fromStdString(neet::LanguageCode(languageId()));
}

QLocale UILanguage::locale() const {
    return QLocale(code());
}

QString UILanguage::percentText(int value) const {
    return QString::number(neet::ByteToPercent(value)) + " %";
}
