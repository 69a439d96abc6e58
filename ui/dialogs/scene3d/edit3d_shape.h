// Opening the 3D perspective editor on a layer's 3D scene and handing the result back as one
// history step.
#pragma once

class WidgetCanvas;

// When the layer's current shape is a 3D scene: runs the editor on a copy of it, and on OK
// records one "Vector(3D)" step and stores the edited scene into the shape. True when the layer
// holds such a scene (whatever the dialog's answer), false for every other layer.
bool Edit3DLayer(WidgetCanvas& canvas, int layerIndex);
