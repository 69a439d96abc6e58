// What the grid settings dialog shows and hands back: its fields filled from the grid settings,
// and the settings taken from the accepted fields, by the chosen tab.
#pragma once

#include <QString>

namespace neet {
struct CMangaGridSetting;
}

struct TGridDialogValues {
    // 0 pixels, 1 centimetres, 2 millimetres, 3 divisions; another counts as 0.
    int tab = 0;
    QString pixelWidth, pixelHeight;
    int subdivisionIndex = 0;  // sub-divisions - 1
    QString cmWidth, cmHeight;
    QString mmWidth, mmHeight;
    int columnIndex = 0;  // columns - 1
    int rowIndex = 0;     // rows - 1
};

// The fields as the dialog opens: pixel sizes as integers, centimetres and millimetres as
// numbers of up to 6 significant digits, the lists at the count - 1.
TGridDialogValues GridDialogValues(const neet::CMangaGridSetting& grid);
// The accepted dialog: the tab becomes the unit and that tab's fields the sizes. Pixel text that
// is no integer reads 0; centimetre and millimetre text that is no number reads 0, and "nan" or
// "inf" keep the current size; the setters then hold every value to its limits.
void ApplyGridDialogValues(const TGridDialogValues& values, neet::CMangaGridSetting& grid);
