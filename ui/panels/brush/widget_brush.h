// The docked brush panel: the search bar above the brush list and the button bar below it.
#pragma once

#include "ui/panels/widget_panel_frame.h"

class WidgetBrushBottom;
class WidgetBrushList;
class WidgetBrushTop;

class WidgetBrush : public WidgetPanelFrame {
    Q_OBJECT

public:
    explicit WidgetBrush(QWidget* parent = nullptr);

    WidgetBrushList* list() const { return brushList; }
    WidgetBrushTop* top() const { return searchBar; }
    WidgetBrushBottom* bottom() const { return buttonBar; }

    QSize sizeHint() const override;

private:
    WidgetBrushList* brushList = nullptr;
    WidgetBrushTop* searchBar = nullptr;
    WidgetBrushBottom* buttonBar = nullptr;
};
