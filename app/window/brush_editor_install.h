// The brush editor in the window: made on first use over the brush list, opened by a double
// click, a row's gear and Brush > Edit (which also closes it), reloaded while shown whenever the
// current brush changes, and kept to entries that are still in the library.
#pragma once

class DialogBrushEdit;
class MainWindow;

// Connects the brush list's edit requests and activations to the editor.
void InstallBrushEditor(MainWindow* window);
// Brush > Edit: hides a shown editor, else opens it on the current brush.
void ToggleBrushEditor(MainWindow* window);
// The editor, made on the first call.
DialogBrushEdit* BrushEditorOf(MainWindow* window);
