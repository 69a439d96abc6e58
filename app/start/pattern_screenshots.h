// The sheet of the Japanese-pattern cells for the screenshot run: every pattern repeated over a
// square of its own, numbered by its place in the pattern list.
#pragma once

#include <QImage>
#include <QString>

// The nineteen patterns at size 32 in dark ink on paper, five to a row, each repeated over a
// 192 x 192 square with its index under it.
QImage makePatternSheet();
// Saves the sheet as "patterns.png" in the folder; false when it cannot be written.
bool savePatternSheet(const QString& folder);
