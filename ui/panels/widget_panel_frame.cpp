#include "ui/panels/widget_panel_frame.h"

#include <QHideEvent>
#include <QShowEvent>

WidgetPanelFrame::WidgetPanelFrame(const QString& name, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
}

void WidgetPanelFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!held) closed = false;
}

void WidgetPanelFrame::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Only the dock itself going away is the user closing the panel: a minimised or closing
    // window hides every panel without the dock being hidden.
    const QWidget* dock = parentWidget();
    if (!held && !event->spontaneous() && dock && dock->isHidden()) closed = true;
}
