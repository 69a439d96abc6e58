// Pure start-up decisions of the entry function and the main window's constructor: the
// interface scale from the screen's dots per inch, the interface language from the stored index
// and the system locale, and the fixed-point gaps of the idle render.
#pragma once

#include <QLocale>
#include <cstdint>

// The screen's logical dpi, truncated, over 96, held to 0.1 .. 3.0; a dpi that is not a finite
// positive number gives 1.0.
double uiScaleForDpi(double logicalDpi);

struct TLanguageChoice {
    int id = 0;             // 0 English, 1 Japanese, 2 Simplified and 3 Traditional Chinese, ...
    bool translate = true;  // false: English texts, chosen on purpose
};

// Index 0 picks by the locale's language, 1 English, 2..13 the id index - 1; any other index
// leaves id 0 with the translate flag on (English texts).
TLanguageChoice chooseLanguage(int index, const QLocale& system);

// The stored "language/index" text as an index: 0 (automatic) when it is not a whole number.
int parseLanguageIndex(const QString& text, bool present);

// The gap before the next progressive render step from how long the last one took.
uint64_t idleRenderIntervalFor(uint64_t stepMs);
