// The two small animated indicators drawn over a canvas: the busy spinner (a disc that grows from
// the centre every 800 ms while it fades from white to grey) and the recording mark (a red dot in
// a grey ring that fades out and back in over the last half second of every 5 s).
#pragma once

#include <cstdint>

namespace neet {
class CImage32;
}

// Both clear the image first; a time below 0 counts as 0.
void drawBusySpinner(neet::CImage32& image, int64_t timeMs);
void drawRecordingIndicator(neet::CImage32& image, int64_t timeMs);
