// The interface language: chosen once at start-up from the stored index and the system locale,
// read without a lock by every text table afterwards, on any thread.
#pragma once

#include <QLocale>
#include <QString>
#include <atomic>

// Interface-language ids; the tables hold texts of their own for 1 to 9, and Hindi, Bengali and
// Polish show the English texts.
enum TUiLanguageId {
    kLangEnglish = 0,
    kLangJapanese = 1,
    kLangZhHans = 2,
    kLangZhHant = 3,
    kLangKorean = 4,
    kLangPortuguese = 5,
    kLangSpanish = 6,
    kLangGerman = 7,
    kLangFrench = 8,
    kLangRussian = 9,
    kLangHindi = 10,
    kLangBengali = 11,
    kLangPolish = 12,
};

// How many stored choices Help > Language offers: 0 automatic, 1 English, 2..13 one language.
constexpr int kLanguageIndexCount = 14;

struct TInterfaceLanguage {
    int id = kLangEnglish;
    bool translate = true;  // false only when English is chosen outright
};

// The choice for a stored "language/index": 0 picks by the system locale's language (Chinese by
// country), 1 is English, 2..13 the language id index - 1; any other index, and a system language
// without texts, leave id 0 with the translate flag on, which the tables answer in English too.
TInterfaceLanguage interfaceLanguageFor(int index, const QLocale& system);

// The stored "language/index" text as an index: 0 (automatic) when missing or not a number.
int languageIndexFromText(const QString& text, bool present);

class UILanguage {
public:
    // The one instance, made on first use with id 0, translation on and no text argument.
    static UILanguage* instance();

    // The start-up's language step: writes the id and the flag of interfaceLanguageFor.
    void choose(int index, const QLocale& system);

    void setLanguageId(int id) { id_.store(id, std::memory_order_relaxed); }
    void setTranslate(bool on) { translate_.store(on, std::memory_order_relaxed); }
    // Read directly by callers that pick by language whatever the translate flag holds.
    int languageId() const { return id_.load(std::memory_order_relaxed); }
    bool translate() const { return translate_.load(std::memory_order_relaxed); }

    bool isJa() const { return is(kLangJapanese); }
    bool isZhHans() const { return is(kLangZhHans); }
    bool isZhHant() const { return is(kLangZhHant); }
    bool isKo() const { return is(kLangKorean); }
    bool isPt() const { return is(kLangPortuguese); }
    bool isEs() const { return is(kLangSpanish); }
    bool isDe() const { return is(kLangGerman); }
    bool isFr() const { return is(kLangFrench); }
    bool isRu() const { return is(kLangRussian); }
    bool isHi() const { return is(kLangHindi); }
    bool isBn() const { return is(kLangBengali); }
    bool isPl() const { return is(kLangPolish); }

    // The language whose own texts the tables show (1..9), or 0 for the English texts.
    int textLanguage() const;

    // "en", "ja", "zh_Hans", ... for the id, whatever the translate flag; empty outside 0..12.
    QString code() const;
    // The locale named by code(): script as well as language for the two Chinese ids.
    QLocale locale() const;

    // The file name that takes the place of "%1" in the already-open question; GUI thread only.
    void setTextArgument(const QString& text) { argument = text; }
    QString textArgument() const { return argument; }

    // An opacity value on the 0..255 scale as "50 %": rounded, held to 0..100.
    QString percentText(int value) const;

private:
    UILanguage() = default;
    bool is(int id) const { return translate() && languageId() == id; }

    std::atomic<int> id_{kLangEnglish};
    std::atomic<bool> translate_{true};
    QString argument;
};
