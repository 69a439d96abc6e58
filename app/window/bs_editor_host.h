// The brush-script editor's link to the main window: the brush-script folder, the remembered
// editor folder, the brush list's current brush and the checked Brush > Brush Script command.
#pragma once

class MainWindow;
class BSEditHost;

// The host of the window's editor, made on first use and kept with the window.
BSEditHost* bsEditHost(MainWindow& window);
// Brush > Brush Script: creates the editor on first use, then shows or hides it.
void toggleBrushScriptEditor(MainWindow& window);
