// The layer properties bar above the layer list: the current layer's opacity (a trackbar and a
// percentage label opening a preset menu), its blend mode and six check boxes. Every edit goes
// to the active canvas's controller as one history step, then the panels are refreshed.
#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class ClickableLabel;
class WidgetTrackbarSimple;

class WidgetLayerPanel : public QWidget {
    Q_OBJECT

public:
    // The opacity trackbar's floor: 1 %.
    static constexpr int kMinOpacity = 3;
    static constexpr int kPresetCount = 10;

    explicit WidgetLayerPanel(QWidget* parent = nullptr);
    ~WidgetLayerPanel() override;

    // No wider than its narrowest layout: the check boxes' long names would widen the dock.
    QSize sizeHint() const override;

    // The one bar the trackbar's callbacks reach; null when none exists.
    static WidgetLayerPanel* instance();

    // The layer table's text of the bar's group.
    static QString text(int item);
    // round(opacity × 100 / 255) held to 0..100, then " %".
    static QString percentText(double opacity);
    // The 22 blend modes of a layer, without item data, appended to any combo box.
    static void addLayerBlend(QComboBox* combo);

    // Shows the current layer of the active canvas, or the disabled bar without one.
    void updateFromLayer();
    // The blend list anew: "Pass Through" first for a folder unless noPassThrough.
    void rebuildBlendCombo(bool noPassThrough);
    // The current layer's, or every selected layer's, opacity (0..255) as one step.
    void setLayerAlpha(int opacity);
    // The program-wide custom percentage of the preset menu; the window owns it, the opacity
    // dialog sets it. Null (the start) reads as 66.
    void setCustomOpacity(int* percent) { customPercent = percent; }
    int customOpacity() const;
    // "Add Below": the add buttons put the new layer under the current one while it differs
    // from Shift or Ctrl held.
    bool addBelow() const;

    // The parts, for the window's checks.
    QComboBox* blendCombo() const { return blend; }
    WidgetTrackbarSimple* opacityBar() const { return opacity; }
    QLabel* opacityLabel() const;
    QCheckBox* protectBox() const { return protect; }
    QCheckBox* clippingBox() const { return clipping; }
    QCheckBox* lockBox() const { return lock; }
    QCheckBox* showActiveBox() const { return showActive; }
    QCheckBox* referenceBox() const { return reference; }
    QCheckBox* addBelowBox() const { return below; }
    // The actions of the preset menu in order: ten presets, the custom one, "Custom...".
    QList<QAction*> presetActions() const;

signals:
    // "Custom..." chosen: the opacity dialog runs and answers with setLayerAlpha.
    void opacityDialogRequested();

public slots:
    void modeChange(int index);
    void onProtect();
    void onClip();
    void onLock();
    void onShowActive();
    void onReference();
    void onLabelAlpha();
    void onActAlpha(int idx);
    void onActAlphaCustom();
    void onActAlphaDialog();

private:
    static void onOpacityDrag();
    static void onOpacityRelease();
    // Presets and the custom choice: a running transform ends first.
    void applyPreset(int opacity);
    QCheckBox* makeBox(int textItem, int tipItem);

    QComboBox* blend = nullptr;
    WidgetTrackbarSimple* opacity = nullptr;
    ClickableLabel* percent = nullptr;
    QAction* presets[kPresetCount] = {};
    QAction* custom = nullptr;
    QAction* dialog = nullptr;
    QCheckBox* protect = nullptr;
    QCheckBox* clipping = nullptr;
    QCheckBox* lock = nullptr;
    QCheckBox* showActive = nullptr;
    QCheckBox* reference = nullptr;
    QCheckBox* below = nullptr;
    int* customPercent = nullptr;
};
