// The program's entry: one copy per data folder, the application object, the interface scale,
// the main window, the event loop and the teardown.
#pragma once

#include <QString>
#include <functional>

class MainWindow;

// Called once the main window is shown, before the event loop runs (tests and tools drive the
// window from here).
using TShownHook = std::function<void(MainWindow& window)>;

// Runs the program; returns 0 at once when another copy holds the data folder, otherwise the
// event loop's result.
int runProgram(int argc, char** argv, const TShownHook& onShown = {});

// Where the single-instance lock of a data folder lies: in the temporary folder, so that a copy
// refused by it changes nothing in the data folder.
QString instanceLockPath(const QString& dataFolder);
