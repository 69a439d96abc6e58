// The layer properties and buttons bars in the main window: made with the docks, wired to the
// Layer menu's commands, and shown in the layer dock's frame while no layer panel holds them.
#include <QBoxLayout>

#include "app/window/main_window.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_panel.h"
#include "ui/panels/widget_panel_frame.h"

void MainWindow::InitLayerBars() {
    layerPropertyBar = new WidgetLayerPanel;
    layerPropertyBar->setCustomOpacity(&preferences.layerCustomOpacity);
    layerButtonBar = new WidgetLayerBottom;
    WidgetLayerPanel* properties = layerPropertyBar;
    layerButtonBar->setAddBelowSource([properties] { return properties->addBelow(); });
    connect(layerButtonBar, &WidgetLayerBottom::addLayerRequested, this,
            &MainWindow::runLayerCommand);
    connect(layerButtonBar, &WidgetLayerBottom::addMaskRequested, this, &MainWindow::onLayerAddLM);
    connect(layerButtonBar, &WidgetLayerBottom::duplicateRequested, this,
            &MainWindow::onLayerDuplicate);
    connect(layerButtonBar, &WidgetLayerBottom::mergeRequested, this, &MainWindow::onLayerMerge);
    connect(layerButtonBar, &WidgetLayerBottom::removeRequested, this, &MainWindow::onLayerRemove);

    WidgetPanelFrame* frame = panel(kDockLayer);
    if (!frame || frame->layout()) return;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(layerPropertyBar);
    column->addStretch();
    column->addWidget(layerButtonBar);
}
