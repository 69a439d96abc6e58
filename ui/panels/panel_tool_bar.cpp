/*
 * Makes tool bars with icons of 20 design units scaled to the screen, and actions from
 * UIHub::createAction with an empty text; the bar belongs to the given parent.
 */
#include "ui/panels/panel_tool_bar.h"

#include <QAction>
#include <QToolBar>

#include "base/system/ui_scale.h"
#include "ui/hub/ui_hub.h"

namespace {

constexpr int kIconSide = 20;

}  // namespace

QToolBar* PanelToolBar(QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(neet::ScaleUI(kIconSide), neet::ScaleUI(kIconSide)));
    return bar;
}

QAction* PanelToolAction(const char* icon, const QString& tip, QObject* parent) {
    QAction* action = UIHub::createAction(QString::fromLatin1(icon), QString(), parent, true);
    action->setStatusTip(tip);
    action->setToolTip(tip);
    return action;
}
