// Links the animation preview player to the main window: what makes the canvas busy for it, the
// frame activation and the benchmark log.
#pragma once

class DialogOnionPlay;
class MainWindow;

void ConfigurePlayer(MainWindow& window, DialogOnionPlay& player);
