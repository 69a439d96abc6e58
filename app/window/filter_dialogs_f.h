// The Filter menu's swirl and wave entries get their dialogs here: their launchers, and the
// session memory they forget together.
#pragma once

class MainWindow;

void InstallFilterDialogsF(MainWindow& window);
// Positions and remembered values back to a fresh start of the program.
void ForgetFilterDialogsF();
