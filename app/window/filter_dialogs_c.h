// The Filter menu's colour dialogs get their launchers here: hue, colour balance, channel
// operation and line extraction; and the session memory they forget together.
#pragma once

class MainWindow;

void InstallFilterDialogsC(MainWindow& window);
// Positions and remembered values back to a fresh start of the program.
void ForgetFilterDialogsC();
