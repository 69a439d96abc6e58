// The developer windows' pictures for scripts/screenshots.
#pragma once

#include <QString>

class MainWindow;

// The benchmark window with its system lines and a theoretical run, and the debug window with
// status lines, numbered lines and the device facts, the raster test window and the rotated
// sprites' picture; drawn without being shown.
void scheduleDiagnosticScreenshots(MainWindow& window, const QString& folder);
