#include "text/language/ui_language.h"

#include "base/io/convert.h"
#include "base/numeric/math_util.h"

TInterfaceLanguage interfaceLanguageFor(int index, const QLocale& system) {
    TInterfaceLanguage choice;
    if (index >= 2 && index < kLanguageIndexCount) {
        choice.id = index - 1;
        return choice;
    }
    if (index != 0 && index != 1) return choice;
    const QLocale::Language language = system.language();
    if (index == 1 || language == QLocale::English) {
        choice.translate = false;
        return choice;
    }
    switch (language) {
        case QLocale::Japanese:
            choice.id = kLangJapanese;
            break;
        case QLocale::Chinese: {
            const QLocale::Country country = system.country();
            const bool traditional = country == QLocale::HongKong || country == QLocale::Taiwan;
            choice.id = traditional ? kLangZhHant : kLangZhHans;
            break;
        }
        case QLocale::Korean:
            choice.id = kLangKorean;
            break;
        case QLocale::Portuguese:
            choice.id = kLangPortuguese;
            break;
        case QLocale::Spanish:
            choice.id = kLangSpanish;
            break;
        case QLocale::German:
            choice.id = kLangGerman;
            break;
        case QLocale::French:
            choice.id = kLangFrench;
            break;
        case QLocale::Russian:
            choice.id = kLangRussian;
            break;
        case QLocale::Hindi:
            choice.id = kLangHindi;
            break;
        case QLocale::Bengali:
            choice.id = kLangBengali;
            break;
        case QLocale::Polish:
            choice.id = kLangPolish;
            break;
        default:
            break;
    }
    return choice;
}

int languageIndexFromText(const QString& text, bool present) {
    if (!present) return 0;
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    return ok ? index : 0;
}

UILanguage* UILanguage::instance() {
    static UILanguage language;
    return &language;
}

void UILanguage::choose(int index, const QLocale& system) {
    const TInterfaceLanguage choice = interfaceLanguageFor(index, system);
    setLanguageId(choice.id);
    setTranslate(choice.translate);
}

int UILanguage::textLanguage() const {
    if (!translate()) return kLangEnglish;
    const int id = languageId();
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
