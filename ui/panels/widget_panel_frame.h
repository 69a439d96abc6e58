// The frame every docked panel stands in until its own panel class exists: an empty widget with
// the panel's object name and the two flags the window's settings keep for each panel.
#pragma once

#include <QFrame>

class WidgetPanelFrame : public QFrame {
    Q_OBJECT

public:
    explicit WidgetPanelFrame(const QString& name, QWidget* parent = nullptr);

    // Set while the user has the panel's dock closed; the dock's own hide and show keep it.
    bool isClosed() const { return closed; }
    void setClosed(bool value) { closed = value; }
    // While held, showing or hiding leaves the closed flag alone (the exit shows every dock to
    // save the layout, and hiding all panels at once is not the user closing each).
    bool isHeld() const { return held; }
    void setHeld(bool value) { held = value; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool closed = false;
    bool held = false;
};
