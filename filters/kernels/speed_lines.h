// Drawing of the comic speed lines: parallel flow lines, concentrated lines converging on a
// centre and sea-urchin flash spikes, each line a filled polygon with seeded random variation,
// into whichever targets the generator's parameter record has set.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "image/raster/speed_line_param.h"

namespace neet {

// Where and how a set of lines is laid out: area in document pixels (the generator's mask, when
// set, replaces it by its content bounds), the centre of concentrated and urchin lines in
// document pixels, and the scale every final coordinate and the width are multiplied by (1 for
// the result, the view level's scale for a preview).
struct TSpeedLineLayout {
    TRect area;
    double centreX = 0.0;
    double centreY = 0.0;
    double scale = 1.0;
};

// Every draw starts the sequence of SRand(seed) afresh and takes a fixed number of draws per line
// (flow and concentrated 3, urchin 4), also for the lines the clip area culls, so a preview that
// culls to the visible area and the result show the same lines. Lines are filled at full
// opacity into every target set, with quality 4 when highQuality. Nothing is drawn without a
// target. False, nothing drawn, for a spacing (line width) that is not above 0, a scale that is
// not above 0, or settings, area or centre that are not finite numbers. The generator's progress
// hears of every batch of lines and every round of tile row bands the pool draws; false too when
// it asks to stop, with the lines drawn so far left in the targets.
bool DrawSpeedLines(const CFlowLines& lines, const TSpeedLineLayout& layout, uint32_t seed);
bool DrawSpeedLines(const CConcentratedLines& lines, const TSpeedLineLayout& layout, uint32_t seed);
bool DrawSpeedLines(const CUrchinLines& lines, const TSpeedLineLayout& layout, uint32_t seed);

}  // namespace neet
