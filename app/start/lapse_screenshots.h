// Pictures of the time-lapse and preview-player windows for review: the recording options, the
// preview player over an animated document and a canvas while it records.
#pragma once

#include <QString>

class MainWindow;

// "dialog_lapse.png", "anime_player.png" and "canvas_recording.png".
void scheduleLapseScreenshots(MainWindow& window, const QString& folder);
