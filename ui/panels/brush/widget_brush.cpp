#include "ui/panels/brush/widget_brush.h"

#include <QBoxLayout>

#include "base/system/ui_scale.h"
#include "ui/panels/brush/widget_brush_bottom.h"
#include "ui/panels/brush/widget_brush_list.h"
#include "ui/panels/brush/widget_brush_top.h"

WidgetBrush::WidgetBrush(QWidget* parent)
    : WidgetPanelFrame(QStringLiteral("WidgetBrush"), parent) {
    brushList = new WidgetBrushList;
    searchBar = new WidgetBrushTop(brushList);
    buttonBar = new WidgetBrushBottom(brushList);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addWidget(searchBar, 1);
    column->addWidget(brushList, 100);
    column->addWidget(buttonBar, 1);
    // No minimum height: the left dock column shares a low window's height with five panels.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(searchBar, &WidgetBrushTop::filterChanged, buttonBar, &WidgetBrushBottom::updatePanel);
    connect(brushList, &WidgetBrushList::removeRequested, buttonBar, &WidgetBrushBottom::onRemove);
}

QSize WidgetBrush::sizeHint() const {
    return QSize(neet::ScaleUI(240), neet::ScaleUI(80));
}
