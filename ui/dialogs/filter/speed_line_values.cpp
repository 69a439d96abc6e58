/*
 * Holds the slider tables of the speed-line kinds and turns slider values into label texts and
 * generator parameters. A kind picks its table through SpeedLineRows, and the defaults and the
 * range checks both walk that table. A row's place in the table is therefore also its index in the
 * remembered values and in the array the parameters are read from. The remembered values live in
 * the shared filter memory, one entry per kind.
 */
#include "ui/dialogs/filter/speed_line_values.h"

#include <algorithm>
#include <cstdlib>

#include "text/messages/filter_dialog_text.h"
#include "ui/dialogs/dialog_memory.h"

namespace {

using TUnit = TSpeedLineUnit;

// Row order is fixed by the code that reads the values by index: the first five rows feed
// SetSharedSpeedLineParams, and the sixth is the aspect.
const std::vector<TSpeedLineRow> kConcentratedRows = {
    {1101, 1, 100, 70, TUnit::kPercent}, {1102, 0, 100, 20, TUnit::kPercent},
    {1103, 1, 100, 10, TUnit::kPixels},  {1104, 3, 100, 50, TUnit::kPercent},
    {1105, 0, 100, 0, TUnit::kPercent},  {1106, -100, 100, 0, TUnit::kAspect},
};
const std::vector<TSpeedLineRow> kFlowRows = {
    {1201, 1, 100, 70, TUnit::kPercent}, {1202, 0, 100, 20, TUnit::kPercent},
    {1203, 1, 100, 10, TUnit::kPixels},  {1204, 3, 100, 50, TUnit::kPercent},
    {1205, 0, 100, 0, TUnit::kPercent},
};
const std::vector<TSpeedLineRow> kUrchinRows = {
    {1301, 1, 100, 50, TUnit::kPercent}, {1302, 0, 100, 20, TUnit::kPercent},
    {1303, 1, 100, 5, TUnit::kPixels},   {1304, 3, 100, 30, TUnit::kPercent},
    {1305, 0, 100, 0, TUnit::kPercent},  {1306, 0, 100, 0, TUnit::kPercent},
    {1307, 0, 100, 50, TUnit::kPercent},
};

// Texts of the aspect words.
constexpr int kAspectSquare = 1107;
constexpr int kAspectLandscape = 1108;
constexpr int kAspectPortrait = 1109;

// Holds an out-of-range kind to 0..2, so it cannot index past the remembered values: 7 becomes 2.
int KindIndex(TSpeedLineKind kind) {
    return std::clamp(int(kind), 0, kSpeedLineKinds - 1);
}

// The five rows every kind has; v receives the values held to their rows' ranges.
void SetSharedSpeedLineParams(TSpeedLineKind kind, const int* values, int* v,
                              neet::TSpeedLineParams& params) {
    const std::vector<TSpeedLineRow>& rows = SpeedLineRows(kind);
    // The caller's array needs one value for each row of the kind, seven for the urchin lines, and
    // v must have as much room.
    for (size_t i = 0; i < rows.size(); ++i) v[i] = std::clamp(values[i], rows[i].min, rows[i].max);
    params.length = v[0] / 100.0;
    params.lengthRandom = v[1] / 100.0;
    // The spacing stays in pixels while its neighbours become fractions: 10 stays 10, but a length
    // of 70 becomes 0.7.
    params.spacing = v[2];
    params.density = v[3] / 100.0;
    params.positionRandom = v[4] / 100.0;
}

}  // namespace

int SpeedLineTextBase(TSpeedLineKind kind) {
    return 1100 + 100 * KindIndex(kind);
}

const std::vector<TSpeedLineRow>& SpeedLineRows(TSpeedLineKind kind) {
    switch (kind) {
        case TSpeedLineKind::kFlow:
            return kFlowRows;
        case TSpeedLineKind::kUrchin:
            return kUrchinRows;
        default:
            return kConcentratedRows;
    }
}

int SpeedLineResetText(TSpeedLineKind kind) {
    switch (kind) {
        case TSpeedLineKind::kFlow:
            return 1206;
        case TSpeedLineKind::kUrchin:
            return 1308;
        default:
            return 1110;
    }
}

int SpeedLineSeedText(TSpeedLineKind kind) {
    // Relies on the two texts being neighbours in each group: 1111, 1207 and 1309.
    return SpeedLineResetText(kind) + 1;
}

int SpeedLinePickerText(TSpeedLineKind kind) {
    switch (kind) {
        case TSpeedLineKind::kFlow:
            return 1208;
        case TSpeedLineKind::kUrchin:
            return 0;
        default:
            return 1112;
    }
}

QString SpeedLineValueText(const TSpeedLineRow& row, int value) {
    switch (row.unit) {
        case TUnit::kPixels:
            return QString::number(value) + " px";
        case TUnit::kAspect:
            if (value == 0) return uiTextFilter(kAspectSquare);
            // The word carries the sign, so the number is shown without it: -40 gives the portrait
            // word and "40 %".
            return uiTextFilter(value > 0 ? kAspectLandscape : kAspectPortrait) + "  " +
                   QString::number(std::abs(value)) + " %";
        default:
            return QString::number(value) + " %";
    }
}

TSpeedLineMemory MakeSpeedLineDefaults(TSpeedLineKind kind) {
    TSpeedLineMemory memory;
    const std::vector<TSpeedLineRow>& rows = SpeedLineRows(kind);
    // Entries past the kind's last row stay 0, as the last two do for the flow lines.
    for (size_t i = 0; i < rows.size(); ++i) memory.values[i] = rows[i].initial;
    return memory;
}

TSpeedLineMemory& SpeedLineMemory(TSpeedLineKind kind) {
    // A reference into the shared memory, so what a caller writes through it is kept.
    return FilterMemory().speedLineValues[KindIndex(kind)];
}

void ResetSpeedLineMemory(TSpeedLineKind kind) {
    SpeedLineMemory(kind) = MakeSpeedLineDefaults(kind);
}

double SpeedLineAspect(int value) {
    return value / 100.0 * 0.75;
}

void SetSpeedLineParams(const int* values, neet::CConcentratedLines& lines) {
    int v[kSpeedLineMaxRows] = {};
    SetSharedSpeedLineParams(TSpeedLineKind::kConcentrated, values, v, lines);
    // Index 5 is the aspect row, already held to -100..100, so the squash stays within 0.75 either
    // way; 40 gives 0.3.
    lines.squash = SpeedLineAspect(v[5]);
}

void SetSpeedLineParams(const int* values, neet::CFlowLines& lines) {
    int v[kSpeedLineMaxRows] = {};
    SetSharedSpeedLineParams(TSpeedLineKind::kFlow, values, v, lines);
}

void SetSpeedLineParams(const int* values, neet::CUrchinLines& lines) {
    int v[kSpeedLineMaxRows] = {};
    SetSharedSpeedLineParams(TSpeedLineKind::kUrchin, values, v, lines);
    // Indices 5 and 6 exist only in the urchin table, the one with seven rows.
    lines.shiftRandom = v[5] / 100.0;
    lines.spindleCentre = v[6] / 100.0;
}

uint32_t NextSpeedLineSeed(int64_t nowMs) {
    // The remainder takes the sign of the dividend, so a negative clock is lifted back into range:
    // -1 becomes 9999. The seeds repeat every ten seconds.
    const int64_t r = nowMs % 10000;
    return uint32_t(r < 0 ? r + 10000 : r);
}
