// The 3D perspective pictures of the screenshot run: the editor on a stage, three boxes, a plane
// and a camera, seen in rotate mode with the sliders of the current box; and a canvas where brush
// strokes beside a box's edges were snapped to the lines through its vanishing points.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Shows the editor on its own scene, saves "editor_3d.png" in the folder and hides it again;
// false when the picture could not be written.
bool saveScene3DEditorScreenshot(const QString& folder);

// A new white document through the window: Snap > Add 3D Perspective, a new colour layer above
// it (the scene's picture hides what lies beneath), the brush, Snap > 3D Perspective, then a stroke
// beside the starter box toward each of its vanishing points, each drawn a few degrees off the
// line. Saves "canvas_snap_3d.png" (the screen) and "canvas_snap_3d_only.png" (the canvas), closes
// the document, leaves the ruler off and calls next.
void scheduleScene3DStrokeScreenshots(MainWindow& window, const QString& folder,
                                      const std::function<void()>& next);
