// The running gesture of the snap ruler editor: what a press armed on a finished curve ruler
// and the points as they were at that press.
#pragma once

#include <vector>

#include "base/geometry/point.h"

namespace neet {

// View pixels within which Ctrl picks a curve point.
constexpr double kRulerPointPickPixels = 8.0;

struct TSnapRulerDrag {
    bool consumed = false;     // the press was used by the ruler, so no tool sees the gesture
    bool ctrlAtPress = false;  // Ctrl was held at the press of a ruler being edited
    double rotateAngle = 0.0;  // the turn accumulated by a rotate drag, radians
    TPoint2 press;             // document pixels
    TPoint2 previous;          // the pointer at the previous step, document pixels
    std::vector<TPoint2> pointsAtPress;
};

// Folds an angle into (-pi/2, pi/2]; with snap it then takes the 15-degree step the truncated
// degrees fall in. Non-finite angles give 0.
double FoldParallelAngle(double radians, bool snap);

class CMangaView;

// The 3D object ruler being placed: over every scene shape of the vector layers whose frame
// (moved with its layer) holds the document point, the object under it is picked; when the last
// such pick found an object other than its scene's current one, that object becomes current and
// alone selected and the picture and layer are drawn again. True when something changed.
bool PickRulerSceneObject(CMangaView& view, double x, double y);

// The scene pictures of the view's document drawn again where their dimming no longer matches
// the ruler (dimmed while the 3D object ruler is chosen), with their layers; the document's
// GetDimScenes follows the ruler too. True when any picture was drawn.
bool RedrawDimmedScenes(CMangaView& view);

}  // namespace neet
