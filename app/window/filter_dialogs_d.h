// The Filter menu's chromatic aberration, lens blur and motion blur entries get their dialogs
// here.
#pragma once

class MainWindow;

void InstallFilterDialogsD(MainWindow& window);
// Forgets what these dialogs remember while the program runs (a fresh start, for tests).
void ForgetFilterDialogsD();
