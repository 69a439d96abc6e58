// The gradient tool's command: a two-colour gradient from the pressed to the released point
// over the current layer or its mask, inside the selection, as one history step; and the
// install function that hands it to the canvas controller.
#pragma once

#include <string>

namespace neet {

class CMangaCanvasController;

// The history labels of the two-colour gradient and of the gradient-object fill.
extern const std::string kGradationLabel;
extern const std::string kGradationTableLabel;

// Points in document coordinates. Draws with the tool's mode, type and spread and the
// foreground and background colours; the transparency lock keeps alpha. Returns the refresh
// flags, 0 when nothing was drawn or recorded: equal or undrawable points (not finite, too far
// out, too close), no current layer, a hidden or locked layer, a 16-bit or non-raster layer,
// a busy controller, or the "Custom" mode, which takes the gradient object.
int DrawGradation(CMangaCanvasController& controller, double startX, double startY, double endX,
                  double endY);

// The "Custom" mode: the gradient object through the tool's prepared 65536-entry tables, whose
// records give the type (linear, radial or conic), spread and anti-aliasing; the transparency
// lock keeps alpha. 8-bit layers take the ink of the colours, 1-bit layers their halftone over
// the old bits, masks the darkness weighted by alpha. Returns the refresh flags, 0 when nothing
// was drawn or recorded: the refusals of DrawGradation, or tables not prepared.
int DrawGradientTable(CMangaCanvasController& controller, double startX, double startY, double endX,
                      double endY);

// The gradient tool's release: the gradient object in the "Custom" mode, else DrawGradation.
int DrawGradientTool(CMangaCanvasController& controller, double startX, double startY, double endX,
                     double endY);

// Sets the controller's gradient entry; the main thread, before the first document opens.
void InstallGradientTools();

}  // namespace neet
