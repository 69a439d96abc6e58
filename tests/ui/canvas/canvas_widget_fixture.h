// A canvas widget on a private core and a white 400 x 300 document shown at zoom 1 from the
// origin (widget pixels are document pixels), a host that records what the widget asks of the
// window, and a clock that stands still unless a test moves it.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/core/manager.h"
#include "ui/canvas/canvas_host.h"
#include "ui/canvas/widget_canvas.h"

namespace canvas_widget_test {

constexpr int kDocW = 400;
constexpr int kDocH = 300;

class RecordingHost : public WidgetCanvasHost {
public:
    // As the main window does: CHILD redraws the active canvas, CHILD_R also drops its caches.
    void refreshPanels(unsigned flags) override;
    WidgetCanvas* currentCanvas() override { return canvas; }
    void debugLog(const QString& text) override { log << text; }
    bool isPointerPen() const override { return pointerPen; }
    bool isPenContact() const override { return penContact; }
    bool isWheelForbidden() override { return wheelForbidden; }
    int brushCoord() const override { return coord; }
    void onPenTail(bool eraser) override { penTail.push_back(eraser); }
    void endFloating(bool) override { ++floatingEnds; }

    WidgetCanvas* canvas = nullptr;
    std::vector<unsigned> refreshes;
    QStringList log;
    std::vector<bool> penTail;
    bool pointerPen = false;
    bool penContact = false;
    bool wheelForbidden = false;
    int coord = 0;
    int floatingEnds = 0;
};

class CanvasWidgetTest : public ::testing::Test {
public:
    static int64_t Now();

protected:
    void SetUp() override;
    void TearDown() override;

    // Mouse events as Qt delivers them to the widget.
    void Mouse(QEvent::Type type, double x, double y, Qt::MouseButton button = Qt::LeftButton);
    // Press, moves along the line in equal steps, release.
    void MouseStroke(QPointF from, QPointF to, int moves, Qt::MouseButton button = Qt::LeftButton);
    // Waits (really) until the canvas thread has worked off its queue; then the stroke timer's
    // work runs once. False only after about a minute, so a loaded machine just takes longer.
    bool Drain();

    std::vector<uint32_t> LayerPixels() const;
    int HistorySteps() const;
    QImage Grab();
    neet::CMangaSettings& Settings() const;

    RecordingHost host;
    std::unique_ptr<neet::CMangaManager> manager;
    // The window the canvas sits in, as inside the document area.
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<WidgetCanvas> widget;
};

// Painted (non-transparent) pixels of the column x, from y0 to y1.
int PaintedInColumn(const std::vector<uint32_t>& pixels, int x, int y0, int y1);

}  // namespace canvas_widget_test
