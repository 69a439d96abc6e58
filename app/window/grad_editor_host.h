// The gradient editor's link to the main window: the window's gradient list, its current index
// and the gradient tool, lent to the editor; and the window's commands that open the editor and
// put the built-in gradients back.
#pragma once

class MainWindow;
class GradEditHost;

// The host of the window's editor, made on first use and kept with the window.
GradEditHost* gradEditHost(MainWindow& window);
// Colour > gradient editor and the gradient tool's Custom colours.
void openGradientEditor(MainWindow& window);
// Help > restore gradients, after the question was answered OK: the list becomes the built-in
// gradients, the current index stays inside it, an open editor shows the first one.
void restoreBuiltinGradients(MainWindow& window);
