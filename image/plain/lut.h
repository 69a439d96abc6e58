// Look-up tables that map every 8-bit or 16-bit channel value to a new one, shared by the filters
// and by the brush texture preparation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace neet {

// Brightness and contrast, each -100..100: contrast c scales the distance from the middle by
// (c + 100) / 100 below 0 and by c / 100 x 3 + 1 above, then the brightness is added (times 256
// for the 16-bit table); entries are clamped to the channel range. A contrast outside -100..100
// is held to it, so that no table turns the values round.
void MakeBrightnessContrastTable8(int brightness, int contrast, uint8_t table[256]);
void MakeBrightnessContrastTable16(int brightness, int contrast, uint16_t table[65536]);

// The level record: fractions 0..1 of the channel range, and the gamma (above 0, 1 neutral).
// The middle input is carried for the dialog and not used by the tables.
struct TLevelParam {
    double inputLow = 0.0;
    double inputMiddle = 0.5;
    double inputHigh = 1.0;
    double outputLow = 0.0;
    double outputHigh = 1.0;
    double gamma = 1.0;
};

// Every field finite, the fractions within 0..1, input high above input low and gamma above 0.
bool IsValidLevelParam(const TLevelParam& p);

// x = i / max held to input low..high; y = ((x - low) / (high - low)) ^ (1 / gamma);
// entry = trunc((y (output high - output low) + output low) max). False, table untouched, for a
// record IsValidLevelParam refuses.
bool MakeLevelTable8(const TLevelParam& p, uint8_t table[256]);
bool MakeLevelTable16(const TLevelParam& p, uint16_t table[65536]);

// n levels: trunc(min(max, max / (n - 1) trunc(i / (max / n)))). False, table untouched, for
// n below 2.
bool MakePosterizeTable8(int n, uint8_t table[256]);
bool MakePosterizeTable16(int n, uint16_t table[65536]);

// max - i.
void MakeInvertTable8(uint8_t table[256]);
void MakeInvertTable16(uint16_t table[65536]);

// A tone curve of 65536 values 0..65535: the 8-bit table takes every 256th entry divided by
// 256, the 16-bit one every entry, both truncated; values beyond the range are held to it.
// False, table untouched, when the curve holds fewer than 65536 values or one that is not a
// number.
bool CurveToTable8(const double* curve, size_t count, uint8_t table[256]);
bool CurveToTable16(const double* curve, size_t count, uint16_t table[65536]);

}  // namespace neet
