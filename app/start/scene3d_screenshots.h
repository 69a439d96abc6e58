// The 3D perspective editor for the screenshot run: a stage, three boxes, a plane and a camera,
// seen in rotate mode with the sliders of the current box.
#pragma once

#include <QString>

// Shows the editor on its own scene, saves "editor_3d.png" in the folder and hides it again;
// false when the picture could not be written.
bool saveScene3DEditorScreenshot(const QString& folder);
