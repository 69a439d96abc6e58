// The value mappings of the colour adjustment dialogs: the hue slider as the engine's 0..359,
// the HCL strengths as offsets, the colour balance's three sliders as its six amounts, and the
// channel operation's sources and presets.
#pragma once

#include <QString>

#include "filters/kernels/channel_ops.h"

// -180..180 as 0..359: a negative hue gets 360 added, so both ends give 180.
int hueForEngine(int slider);
// A 0..200 strength (100 unchanged) as the HCL offset -1..1.
float hclOffset(int slider);
// The label of a 0..200 strength: value - 100, "+" before positive results.
QString strengthText(int slider);

// Cyan/red, magenta/green and yellow/blue sliders (-255..255) as the amounts red, yellow, green,
// cyan, blue, magenta: each side of a slider feeds its own colour.
neet::TColorBalance colorBalanceAmounts(int cyanRed, int magentaGreen, int yellowBlue);

// The twelve sources every channel combo offers, and the sources of A, R, G and B that each
// preset sets (preset 0 changes nothing).
constexpr int kChannelSourceCount = 12;
constexpr int kChannelPresetCount = 6;
// The literal item texts; 10 and 11 come from the filter text table.
QString channelSourceText(int index);
// False for preset 0 and indices out of range; else the four sources in A, R, G, B order.
bool channelPreset(int preset, int sources[4]);
