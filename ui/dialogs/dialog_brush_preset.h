// The brush preset dialog of the brush panel's add-preset command: a brush built from one of the
// built-in presets, chosen by name and shown as a preview stroke, for the caller to insert.
#pragma once

#include <QDialog>
#include <QSize>
#include <memory>

class QComboBox;
class QLabel;
class QPaintEvent;

namespace neet {
class CBrushInfo;
}

class DialogBrushPreset : public QDialog {
    Q_OBJECT

public:
    explicit DialogBrushPreset(QWidget* parent = nullptr);
    ~DialogBrushPreset() override;

    // The brush being built: the defaults until the user picks a preset, then that preset. The
    // combo shows preset 0's name meanwhile, so OK without a choice gives the defaults.
    const neet::CBrushInfo& brush() const { return *built; }
    QComboBox* presetBox() const { return presets; }
    QLabel* previewLabel() const { return preview; }

    QSize sizeHint() const override;

public slots:
    // A choice of the user's (the combo's activated signal): the brush becomes preset index and
    // its preview is redrawn. An index outside the presets changes nothing.
    void onComboSelect(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePreview();

    std::unique_ptr<neet::CBrushInfo> built;
    QComboBox* presets = nullptr;
    QLabel* preview = nullptr;
};
