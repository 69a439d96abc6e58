#include "app/start/start_values.h"

#include <algorithm>
#include <cmath>

double uiScaleForDpi(double logicalDpi) {
    if (!std::isfinite(logicalDpi) || logicalDpi <= 0.0) return 1.0;
    const double whole = std::trunc(std::min(logicalDpi, 1e6));
    const double scale = whole / 96.0;
    if (scale < 0.1) return 0.1;
    if (scale > 3.0) return 3.0;
    return scale;
}

TLanguageChoice chooseLanguage(int index, const QLocale& system) {
    TLanguageChoice choice;
    const QLocale::Language language = system.language();
    if (index == 1 || (index == 0 && language == QLocale::English)) {
        choice.translate = false;
        return choice;
    }
    if (index >= 2 && index <= 13) {
        choice.id = index - 1;
        return choice;
    }
    if (index != 0) return choice;
    switch (language) {
        case QLocale::Japanese:
            choice.id = 1;
            break;
        case QLocale::Chinese: {
            const QLocale::Country country = system.country();
            choice.id = (country == QLocale::HongKong || country == QLocale::Taiwan) ? 3 : 2;
            break;
        }
        case QLocale::Korean:
            choice.id = 4;
            break;
        case QLocale::Portuguese:
            choice.id = 5;
            break;
        case QLocale::Spanish:
            choice.id = 6;
            break;
        case QLocale::German:
            choice.id = 7;
            break;
        case QLocale::French:
            choice.id = 8;
            break;
        case QLocale::Russian:
            choice.id = 9;
            break;
        case QLocale::Hindi:
            choice.id = 10;
            break;
        case QLocale::Bengali:
            choice.id = 11;
            break;
        case QLocale::Polish:
            choice.id = 12;
            break;
        default:
            break;
    }
    return choice;
}

int parseLanguageIndex(const QString& text, bool present) {
    if (!present) return 0;
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    return ok ? index : 0;
}

uint64_t idleRenderIntervalFor(uint64_t stepMs) {
    if (stepMs <= 100) return 150;
    if (stepMs <= 200) return 500;
    if (stepMs <= 300) return 1000;
    return 1500;
}
