// The application-wide side of pen input: Qt sends a pen's proximity to the application object,
// not to a widget, so a filter on the application keeps the pen record's flags and tells the
// active canvas.
#pragma once

#include <QObject>

namespace neet {
class CMangaManager;
}

class CanvasTabletRouter : public QObject {
public:
    // Filters the application's events from construction to destruction; the manager holds the
    // pen record (the process-wide one by default).
    explicit CanvasTabletRouter(neet::CMangaManager* manager = nullptr);
    ~CanvasTabletRouter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    neet::CMangaManager* core;
};
