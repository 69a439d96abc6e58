// The message table of the comic-panel dialogs: dividing a panel, a new panel and a panel's
// properties.
#pragma once

#include <QString>

#include "text/language/text_coverage.h"

// Ids the dialogs ask for by name.
enum TKomaTextId {
    kKomaTextDivideTitle = 0,
    kKomaTextVerticalCount = 1,
    kKomaTextHorizontalCount = 2,
    kKomaTextPanelTitle = 1300,
    kKomaTextLineWidth = 1301,
    kKomaTextBorderColor = 1302,
    kKomaTextBlack = 1303,
    kKomaTextForeground = 1304,
    kKomaTextPosition = 1305,
    kKomaTextUnspecified = 1306,
    kKomaTextSafeLine = 1307,
    kKomaTextFinishLine = 1308,
};

// The text of the id in the interface language, English where that language has none, empty for
// an id without a text.
QString uiTextKoma(int id);

// Whether the text language (1..9) has its own text for the id, by the table's promised coverage.
bool komaTextTranslated(int language, int id);
