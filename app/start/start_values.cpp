#include "app/start/start_values.h"

#include <algorithm>
#include <cmath>

#include "text/language/ui_language.h"

double uiScaleForDpi(double logicalDpi) {
    if (!std::isfinite(logicalDpi) || logicalDpi <= 0.0) return 1.0;
    const double whole = std::trunc(std::min(logicalDpi, 1e6));
    const double scale = whole / 96.0;
    if (scale < 0.1) return 0.1;
    if (scale > 3.0) return 3.0;
    return scale;
}

TLanguageChoice chooseLanguage(int index, const QLocale& system) {
    const TInterfaceLanguage language = interfaceLanguageFor(index, system);
    TLanguageChoice choice;
    choice.id = language.id;
    choice.translate = language.translate;
    return choice;
}

int parseLanguageIndex(const QString& text, bool present) {
    return languageIndexFromText(text, present);
}

uint64_t idleRenderIntervalFor(uint64_t stepMs) {
    if (stepMs <= 100) return 150;
    if (stepMs <= 200) return 500;
    if (stepMs <= 300) return 1000;
    return 1500;
}
