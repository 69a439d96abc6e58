// The tone-curve dialog: the curve graph beside the channel choice ("RGB", "R", "G", "B"; only
// "RGB" for 8-bit and 1-bit layers) and Reset. The canvas previews when a curve edit ends, on
// Reset and on show; OK applies the curves as one step.
#pragma once

#include "ui/dialogs/filter/dialog_filter_frame.h"

class QComboBox;
class QPushButton;
class WidgetToneCurve;

class DialogFilterToneCurve : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterToneCurve(QWidget* parent = nullptr);

    WidgetToneCurve* curveWidget() const { return curves; }
    QComboBox* channelCombo() const { return combo; }
    QPushButton* resetButton() const { return reset; }

    static void forgetPosition();

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }
    void showEvent(QShowEvent* event) override;

public slots:
    void onComboSelect(int idx);
    void onReset(bool b);

private:
    WidgetToneCurve* curves = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* reset = nullptr;
};
