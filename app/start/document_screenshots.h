// Pictures of a document's road through the window for people to look at: the New dialog, a
// painted canvas, the export options and the PNG and JPEG save questions, the layer properties
// dialog of a 32-bit and an 8-bit layer, the canvas with everything selected, the canvas after
// Undo, the document opened again from its saved file, and the question that offers an
// auto-saved document back.
#pragma once

#include <QString>

class MainWindow;

// Saves "new_dialog.png", "export_dialog.png", "export_dialog_jpeg.png", "png_dialog.png",
// "jpeg_dialog.png", "canvas_painted.png", "canvas_select_all.png", "canvas_undo.png",
// "canvas_reopened.png" and "recovery_question.png" into the folder, one step per timer tick,
// then closes the window.
void scheduleDocumentScreenshots(MainWindow& window, const QString& folder);
