// The layer properties and buttons bars in the main window: made with the docks, wired to the
// Layer menu's commands, and placed above and below the layer list.

#include "app/window/main_window.h"
#include "ui/dialogs/dialog_layer_values.h"
#include "ui/panels/layers/widget_layer_bottom.h"
#include "ui/panels/layers/widget_layer_list.h"
#include "ui/panels/layers/widget_layer_panel.h"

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
    // "Custom...": the typed percent becomes the remembered custom opacity and the layers'.
    connect(layerPropertyBar, &WidgetLayerPanel::opacityDialogRequested, this, [this] {
        DialogLayerOpacity::setCustomOpacity(preferences.layerCustomOpacity);
        DialogLayerOpacity dialog(this);
        if (dialog.exec() != QDialog::Accepted || !layerPropertyBar) return;
        const int opacity = dialog.opacity();
        preferences.layerCustomOpacity = DialogLayerOpacity::customOpacity();
        layerPropertyBar->setLayerAlpha(opacity);
    });

    if (layerWidget) layerWidget->setBars(layerPropertyBar, layerButtonBar);
}
