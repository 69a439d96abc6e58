// The speed-line dialogs' sliders: each kind's rows with their texts, ranges, defaults and units,
// the value labels (the aspect ratio in words), the values remembered for the run, and the
// generator parameters the values give.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "image/raster/speed_line_param.h"

enum class TSpeedLineKind { kConcentrated = 0, kFlow = 1, kUrchin = 2 };
constexpr int kSpeedLineKinds = 3;
constexpr int kSpeedLineMaxRows = 7;

enum class TSpeedLineUnit { kPercent, kPixels, kAspect };

struct TSpeedLineRow {
    int textId;
    int min;
    int max;
    int initial;
    TSpeedLineUnit unit;
};

// The kind's dialog text group: the title, then its captions and buttons.
int SpeedLineTextBase(TSpeedLineKind kind);
// The rows top to bottom: five shared ones, then the aspect ratio (concentrated) or the offset
// and fade rows (urchin).
const std::vector<TSpeedLineRow>& SpeedLineRows(TSpeedLineKind kind);
// Text ids of the Reset and Update Randomness buttons, and of the centre or direction caption
// (0 for the urchin lines, which have none).
int SpeedLineResetText(TSpeedLineKind kind);
int SpeedLineSeedText(TSpeedLineKind kind);
int SpeedLinePickerText(TSpeedLineKind kind);

// What a row's value label shows: n " %", n " px", or the aspect in words with its size.
QString SpeedLineValueText(const TSpeedLineRow& row, int value);

// The values a dialog keeps while the program runs (never written to a file): the sliders, the
// random seed, and for the flow lines the direction in radians.
struct TSpeedLineMemory {
    int values[kSpeedLineMaxRows] = {};
    uint32_t seed = 0;
    double direction = 0.0;
};
// The kind's defaults: each row's first value, seed 0 and direction 0.
TSpeedLineMemory MakeSpeedLineDefaults(TSpeedLineKind kind);
// The kind's memory, kept with the other filter dialogs' values.
TSpeedLineMemory& SpeedLineMemory(TSpeedLineKind kind);
// The defaults into the memory, seed 0 and direction 0.
void ResetSpeedLineMemory(TSpeedLineKind kind);

// The slider values (one per row of the record's kind, each held to its row's range) into the
// generator's record: length, length randomness, line width as the spacing in pixels, density,
// density randomness as the spread of the lines' positions; the aspect ratio as n / 100 x 0.75
// (concentrated), the offset randomness and the fade position (urchin).
void SetSpeedLineParams(const int* values, neet::CConcentratedLines& lines);
void SetSpeedLineParams(const int* values, neet::CFlowLines& lines);
void SetSpeedLineParams(const int* values, neet::CUrchinLines& lines);
// The aspect slider's value as the generator's squash: -100..100 to -0.75..0.75.
double SpeedLineAspect(int value);

// A new seed from the clock's milliseconds: 0..9999.
uint32_t NextSpeedLineSeed(int64_t nowMs);
