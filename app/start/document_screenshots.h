// Pictures of a document's road through the window for people to look at: the New dialog, a
// painted canvas, the layer dock with folders, masks and clipping (also during a drag), the
// navigator dock on it (turned, zoomed in, both bars), a gradient dragged over it with the
// gradient tool, the export options and the PNG and JPEG save questions, the layer properties
// dialog of a 32-bit and an 8-bit layer, the canvas with everything selected, the canvas after
// Undo, the document opened again from its saved file, and the question that offers an
// auto-saved document back.
#pragma once

#include <QString>

class MainWindow;

// Saves the pictures named in the steps ("new_dialog.png", "dock_layer.png", "dock_navi.png",
// "canvas_gradient.png", "export_dialog.png", "canvas_undo.png", "recovery_question.png", ...)
// into the folder, one step per timer tick, then closes the window.
void scheduleDocumentScreenshots(MainWindow& window, const QString& folder);
