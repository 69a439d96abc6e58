// The main window's side of time-lapse recording and the automatic thumbnail: the host the
// canvases ask for their options, and the File > Time-lapse menu's states.
#pragma once

#include <QString>
#include <functional>

class MainWindow;
class QWidget;

void InstallLapseHost(MainWindow& window);
void RemoveLapseHost();
// Enables and checks the four Time-lapse entries for the active canvas.
void UpdateLapseActions(MainWindow& window);
// What converts a finished recording (to MP4 when toMp4, else to an animated GIF) in place of
// the window's own conversion dialogs; null gives the dialogs back.
using TRecordingConverter = std::function<void(QWidget* parent, const QString& path, bool toMp4)>;
void SetRecordingConverter(TRecordingConverter converter);
