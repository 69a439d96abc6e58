// The Filter menu's dialogs for brightness/contrast, Gaussian blur, unsharp mask, noise, mosaic
// and posterization: their launchers, and the session memory they forget together.
#pragma once

class MainWindow;

void InstallFilterDialogsA(MainWindow& window);
// Positions and remembered values back to a fresh start of the program.
void ForgetFilterDialogsA();
