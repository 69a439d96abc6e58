// The Filter menu's Japanese pattern and gradient map entries get their dialogs here; the
// gradient map runs the gradient editor modally over the window's own gradient list.
#pragma once

class MainWindow;
class WidgetCanvas;

void InstallFilterDialogsE(MainWindow& window);
// What a run of the program remembers forgotten, as after a restart.
void ForgetFilterDialogsE();

// The current gradient as a gradient map on the active layer: one "Filter (GradMap)" step, a
// warning when the step cannot be recorded (nothing changes then), and its timing line.
void applyGradientMap(MainWindow& window);
