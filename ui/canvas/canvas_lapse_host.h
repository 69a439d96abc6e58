// What a canvas's time-lapse recording and automatic thumbnail ask of the main window: the
// recording options, the always-record switch and its folder, the clock that names its files,
// the conversion of a finished recording and the thumbnail settings. The main window installs
// itself; without a host nothing is recorded automatically and no thumbnail is written.
#pragma once

#include <QDateTime>
#include <QString>

#include "ui/dialogs/dialog_lapse.h"

class QWidget;
class WidgetCanvas;

class WidgetCanvasLapseHost {
public:
    virtual ~WidgetCanvasLapseHost() = default;

    virtual TLapseOptions lapseOptions() const { return kept; }
    virtual void setLapseOptions(const TLapseOptions& options) { kept = options; }
    // "timelapse/always" and the folder its recordings go to.
    virtual bool lapseAlways() const { return false; }
    virtual QString lapseFolder() const { return QString(); }
    // Local time that names always-record files.
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // A finished recording to convert: to MP4 or to an animated GIF.
    virtual void convertRecording(QWidget* parent, const QString& path, bool toMp4) {}

    // "env/autoThumb", "env/autoThumbFolder", "env/autoThumbMax".
    virtual bool autoThumb() const { return false; }
    virtual QString autoThumbFolder() const { return QStringLiteral("_thumb_"); }
    virtual int autoThumbMax() const { return 512; }

    // The installed host (null restores the do-nothing host).
    static void set(WidgetCanvasLapseHost* host);
    static WidgetCanvasLapseHost& get();

private:
    TLapseOptions kept;
};

// Start Recording: the options dialog, then the file; Cancel in either starts nothing (OK in the
// first keeps the options).
void beginTimelapseDialog(WidgetCanvas* canvas);
