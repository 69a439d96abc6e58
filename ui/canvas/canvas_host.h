// What a canvas widget asks of the window that holds it: panel refreshes, the log sinks, the
// window's pen and wheel state, titles, status texts and auto-save files. The widget layer cannot
// reach the main window itself, so the main window installs a host; without one every request
// does nothing and every question has its neutral answer.
#pragma once

#include <QString>
#include <cstdint>

class WidgetCanvas;

class WidgetCanvasHost {
public:
    virtual ~WidgetCanvasHost() = default;

    // Panels follow the refresh flags a canvas operation returned.
    virtual void refreshPanels(unsigned flags) {}
    // Log sinks; lines are dropped while the window that would show them is closed.
    virtual void debugLog(const QString& text) {}
    virtual void benchLog(const QString& text) {}
    virtual void pointerLog(const QString& text) {}
    // Long commands time their phases: the mark starts the clock, a timed line logs the label and
    // the milliseconds since.
    virtual void markTime() {}
    virtual void timedLog(const QString& label) {}
    virtual void debugStatus(int index, const QString& text) {}
    virtual void debugStatusTiming(int index, const QString& label, uint64_t ms) {}

    // A pen is being handled through pointer messages (mouse events then stand aside).
    virtual bool isPointerPen() const { return false; }
    virtual void setPointerPen(bool active) {}
    // The pointer-message pen touches the surface.
    virtual bool isPenContact() const { return false; }
    virtual bool isWheelForbidden() { return false; }
    // "env/brushCoord": not 0 makes the mouse events drive strokes even with a pen.
    virtual int brushCoord() const { return 0; }
    // The window's option that hides the arrow under a visible brush outline.
    virtual bool hideBrushCursor() const { return false; }
    // Set when the window was shown, hidden or resized; reading it clears it.
    virtual bool takeSizeFlag() { return false; }
    // A long operation shows in the central widget's processing bar.
    virtual bool isProcessing() const { return false; }
    // Whether documents show through the display's own profile ("env/useMonitorProfile").
    virtual bool useMonitorProfile() const { return true; }

    // The window's document-wide follow-ups.
    virtual WidgetCanvas* currentCanvas() { return nullptr; }
    virtual void endFloating(bool endLiquify) {}
    virtual void onPenTail(bool eraser) {}
    virtual void onEditMenu() {}
    virtual void updateSnapButton() {}
    virtual void refreshColorHistoryIfVisible() {}
    virtual void updateNavigator() {}
    virtual void updateCanvasTitle(WidgetCanvas* canvas) {}
    virtual void updateStatusText(WidgetCanvas* canvas) {}
    virtual void setFrameTime(int64_t ms) {}
    virtual void removeAutoSave(WidgetCanvas* canvas) {}
    // The canvas's overlay buttons: the service and the sketch-sharing menus.
    virtual void showServiceMenu(WidgetCanvas* canvas) {}
    virtual void showSketchMenu(WidgetCanvas* canvas) {}
    // "env/showKeshelButton": the service button shows on the canvas.
    virtual bool showServiceButton() const { return false; }
    // "env/showSkrawlButton" with the sketch site set: its button shows on the canvas.
    virtual bool showSketchButton() const { return false; }
    // The sketch site: its token asked for while none is held; the current picture posted.
    virtual void postToShare() {}
    virtual void postToSketchService() {}
    // Layer > Clear on the active canvas, with its step.
    virtual void clearLayer() {}
    // The transform strips under the document area are hidden; the running transform's values
    // changed (the strip's angle follows a drag).
    virtual void hideTransformPanels() {}
    virtual void transformChanged() {}
};
