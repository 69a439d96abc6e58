#include "ui/dialogs/grid_values.h"

#include <cmath>

#include "engine/document/snap_state.h"

namespace {

constexpr int kSignificantDigits = 6;

QString Number(double v) {
    return QString::number(v, 'g', kSignificantDigits);
}

// A typed size: text that is no number reads 0 (the setter then takes its least); "nan", "inf"
// and "1e999" read as numbers but are no size, and keep the current one.
double Size(const QString& text, double current) {
    const double v = text.toDouble();
    return std::isfinite(v) ? v : current;
}

}  // namespace

TGridDialogValues GridDialogValues(const neet::CMangaGridSetting& grid) {
    TGridDialogValues values;
    const int unit = grid.GetUnit();
    values.tab = unit >= neet::kGridPixels && unit <= neet::kGridDivisions ? unit : 0;
    values.pixelWidth = QString::number(grid.pixelX);
    values.pixelHeight = QString::number(grid.pixelY);
    values.subdivisionIndex = grid.subdivisions - 1;
    values.cmWidth = Number(grid.cmX);
    values.cmHeight = Number(grid.cmY);
    values.mmWidth = Number(grid.mmX);
    values.mmHeight = Number(grid.mmY);
    values.columnIndex = grid.divX - 1;
    values.rowIndex = grid.divY - 1;
    return values;
}

void ApplyGridDialogValues(const TGridDialogValues& values, neet::CMangaGridSetting& grid) {
    switch (values.tab) {
        case neet::kGridCentimetres:
            grid.SetCm(Size(values.cmWidth, grid.cmX), Size(values.cmHeight, grid.cmY));
            break;
        case neet::kGridMillimetres:
            // Millimetres are numbers like centimetres: "12.5" is 12.5, not refused as an integer.
            grid.SetMm(Size(values.mmWidth, grid.mmX), Size(values.mmHeight, grid.mmY));
            break;
        case neet::kGridDivisions:
            grid.SetDivisions(values.columnIndex + 1, values.rowIndex + 1);
            break;
        default:
            grid.SetPixels(values.pixelWidth.toInt(), values.pixelHeight.toInt());
            grid.SetSubdivisions(values.subdivisionIndex + 1);
            break;
    }
}
