// The entries of the stroke-correction combo boxes and the correction values they stand for:
// 0 to 40 one by one, then steps of 10. The brush's own stabiliser combo has one more entry
// first, -1, which makes the brush follow the tool bar's correction.
#pragma once

namespace neet {

// Tool bar combo: index <= 40 is the value; then 41 -> 50, 42 -> 60, ...
int CorrectionIndexToValue(int index);
// Values between the steps fall to the entry below (55 -> 41); values below 0 are their own.
int CorrectionValueToIndex(int value);

// Brush combo: 0 -> -1, 41 -> 40, 42 -> 50, ...
int StabilizerIndexToValue(int index);
int StabilizerValueToIndex(int value);

}  // namespace neet
