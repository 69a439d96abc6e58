// Pictures of the brush editor for review: each of its four tabs on the current brush, and the
// tip-image gallery over the brush image folder.
#pragma once

#include <QString>

class MainWindow;

// "dialog_brush_edit_<n>.png" for tabs 0..3 and "dialog_brush_gallery.png", shortly after the
// start; the editor is opened for them and closed again without changing the brush.
void scheduleBrushEditorScreenshots(MainWindow& window, const QString& folder);
