// The parameter record shared by the speed-line generators (flow, concentrated and urchin
// lines) and each generator's own fields, with the defaults their constructors set. The drawing
// steps live with the filters; the dialogs overwrite most values before drawing.
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "base/system/progress.h"
#include "image/tiles/image_fwd.h"

namespace neet {

// More shapes than this from one draw can only come from absurd settings.
constexpr int kMaxSpeedLines = 1 << 20;

struct TSpeedLineParams {
    TRect area;  // clip rectangle in target coordinates; the null rectangle clips nothing
    bool thinLines = false;
    bool highQuality = false;  // polygon filler quality 4
    CImageTile<CImage64, 128>* target64 = nullptr;
    CImageTile<CImage32, 128>* target32 = nullptr;
    CImageTile<CImage8, 128>* target8 = nullptr;
    CImageTile<CImage1, 128>* target1 = nullptr;
    // The dialogs always set the one that matches the target; zero until then.
    uint64_t colour64 = 0;
    uint32_t colour32 = 0;
    uint8_t value8 = 0;
    uint8_t value1 = 0;
    // Its content bounds replace the caller's rectangle as the region the lines are laid out
    // over. Not owned.
    const CImageTile<CImage8, 128>* mask = nullptr;
    int originX = 0;  // subtracted from positions and from area
    int originY = 0;
    TProgressFunc progress = nullptr;  // (done, total) per drawn shape
    bool antialias = true;
    double length = 0.5;    // fraction of the available extent
    double spacing = 10.0;  // pixels between neighbouring lines; scales the width too
    double density = 0.5;
    double lengthRandom = 0.1;
    double positionRandom = 0.2;  // fraction of the step between lines
    double widthRandom = 0.0;
    int waves = 0;  // concentrated and urchin lines: undulations of the inner ends
    double waveAmplitude = 0.1;
    double wavePhase = 0.0;  // turns

    bool HasTarget() const { return target64 || target32 || target8 || target1; }
    // extent / spacing x density lines, at least 1 and at most kMaxSpeedLines; settings that are
    // not numbers or a spacing of 0 or below give 1.
    int CountLines(double extent) const;
    // The region the lines are laid out over: the mask's content bounds when a mask is set
    // (null when it has none), otherwise the requested rectangle.
    TRect LayoutRegion(const TRect& requested) const;
    // area moved by the origin; the null rectangle stays null.
    TRect ClipArea() const;
};

class CFlowLines : public TSpeedLineParams {
public:
    bool tapered = true;     // a wedge rather than a band of constant width
    double direction = 0.0;  // radians
};

class CConcentratedLines : public TSpeedLineParams {
public:
    // Positive: the vertical extent scaled by (1 - squash / 2); negative: the horizontal by
    // (1 + squash / 2); the reach grows by (1 + |squash| / 2).
    double squash = 0.0;
};

class CUrchinLines : public TSpeedLineParams {
public:
    // Both set: a spindle; one: a wedge pointed at that end; neither: a band.
    bool taperOuter = true;
    bool taperInner = true;
    double spindleCentre = 0.5;  // where along the spike the spindle is widest
    double shiftRandom = 0.0;    // fraction of the radius
};

}  // namespace neet
