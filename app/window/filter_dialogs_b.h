// The Filter menu's levels, tone-curve and speed-line entries get their dialogs here.
#pragma once

class MainWindow;

void InstallFilterDialogsB(MainWindow& window);
