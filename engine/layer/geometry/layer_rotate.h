// The turned images of a layer rotated by an angle, built beside the layer so that a command can
// record its history step before anything of the layer changes.
#pragma once

#include <tuple>

#include "image/tiles/tile_image.h"

namespace neet {

// How a w x h image turns by an angle: the turned rectangle's box plus 2 pixels on each side,
// and how far the image's offsets move so that its centre stays where it was.
struct TTurnPlan {
    int width = 0;
    int height = 0;
    int shiftX = 0;
    int shiftY = 0;
};

// False for an angle that is not finite, an empty image or a box beyond maxSide.
bool PlanTurn(int w, int h, double angle, int maxSide, TTurnPlan& plan);

// The bearing a text turned by angle ends at: text angle - angle, brought back into -pi .. pi.
double TurnedTextAngle(double textAngle, double angle);

struct TLayerRotation {
    // The turned image of the layer's own depth (bits 0: the layer has none that turns), already
    // re-laid out, and its offsets; plan is the turn before the re-layout.
    int bits = 0;
    std::tuple<CImageTile1, CImageTile8, CImageTile16, CImageTile32, CImageTile64> images;
    int ofsx = 0;
    int ofsy = 0;
    TTurnPlan plan;
    // The turned mask, when the layer has one.
    bool hasMask = false;
    CImageTile16 mask;
    int maskX = 0;
    int maskY = 0;
    TTurnPlan maskPlan;
    // A text layer's new angle.
    bool turnsText = false;
    double textAngle = 0.0;
    // Set by a prepare that succeeded; the commit clears it. A vector layer is never ready.
    bool ready = false;
};

}  // namespace neet
