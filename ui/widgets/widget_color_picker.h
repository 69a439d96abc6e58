// The colour picker widgets: the colour panel's ring picker of the drawing colour, the document
// background picker and the layer-colour picker. The model does the work; each widget forwards
// its size and mouse input and decides where the picked colour goes.
#pragma once

#include <QWidget>

#include "ui/widgets/color_picker.h"

class WidgetCanvas;

namespace neet {
class CToolOptions;
class CMangaLayer;
}  // namespace neet

// The foreground colour of the drawing tools. A pick sets it opaque, which also ends the
// transparent colour.
class WidgetColorPicker : public QWidget {
    Q_OBJECT

public:
    // Null options: the process-wide brush manager's.
    explicit WidgetColorPicker(QWidget* parent = nullptr, neet::CToolOptions* options = nullptr);

    QSize sizeHint() const override;
    void setMode(int mode);
    // Shows the foreground colour.
    void syncFromForeground();
    void relayout();
    const ColorPicker& model() const { return picker; }

signals:
    // A press or move on the plane or the hue control set the foreground.
    void colorPicked();
    // The drag that set it ended: the owner refreshes what follows the finished choice.
    void colorReleased();
    // A resize of an untouched picker: the owner refreshes its fields.
    void layoutReset();

private slots:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPick();

    ColorPicker picker;
    neet::CToolOptions* options;
};

// What the bar-layout pickers of the dialogs share: the model, a fixed size, the view drawn at
// the plane's origin without colour management, and a callback after each release.
class WidgetColorBarPicker : public QWidget {
    Q_OBJECT

public:
    explicit WidgetColorBarPicker(QWidget* parent = nullptr);

    void setCallback(void (*fn)()) { callback = fn; }
    ColorPicker& model() { return picker; }

protected slots:
    void paintEvent(QPaintEvent* event) override;

protected:
    ColorPicker picker;
    void (*callback)() = nullptr;
};

// The background colour of one document.
class WidgetColorBG : public WidgetColorBarPicker {
    Q_OBJECT

public:
    explicit WidgetColorBG(WidgetCanvas* canvas, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Writes the colour, alpha included, into the document and redraws it.
    void applyToDocument();

private slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WidgetCanvas* canvas;
};

// The current layer's colour (1- and 8-bit layers); the layer is that of the canvas the source
// names at each event.
class WidgetColorLayer : public WidgetColorBarPicker {
    Q_OBJECT

public:
    explicit WidgetColorLayer(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setCanvasSource(WidgetCanvas* (*source)()) { canvasSource = source; }
    // When set, the picker edits this layer instead of the canvas's current one (a dialog opened
    // for one layer keeps editing it whatever becomes current meanwhile).
    void setLayerSource(neet::CMangaLayer* (*source)()) { layerSource = source; }
    void syncFromLayer();
    void applyToLayer();

private slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    neet::CMangaLayer* targetLayer() const;

    WidgetCanvas* (*canvasSource)() = nullptr;
    neet::CMangaLayer* (*layerSource)() = nullptr;
};
