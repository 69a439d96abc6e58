// The swirl and wave dialogs: the swirl's angle in degrees, the wave's amplitude and wavelength
// in pixels, each on a slider that previews on the canvas once it rests.
#pragma once

#include "ui/dialogs/filter/dialog_filter_frame.h"

class QLabel;
class QSlider;

class DialogFilterSwirl : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterSwirl(QWidget* parent = nullptr);
    // Forgets the kept position: centred again at the next opening.
    static void forgetSession();

    QSlider* slider() const { return angle; }
    QLabel* valueLabel() const { return value; }
    // The slider's angle in radians.
    double radians() const;
    QSize sizeHint() const override;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;

private slots:
    void onValueChange(int degrees);

private:
    QSlider* angle = nullptr;
    QLabel* value = nullptr;
};

class DialogFilterWave : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterWave(QWidget* parent = nullptr);
    // Forgets the position and the values the dialog kept while the program ran.
    static void forgetSession();

    QSlider* amplitudeSlider() const { return amplitude; }
    QSlider* lengthSlider() const { return length; }
    QSize sizeHint() const override;

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

private slots:
    void onValueChange(int value);

private:
    void updateLabels();

    QSlider* amplitude = nullptr;
    QSlider* length = nullptr;
    QLabel* amplitudeValue = nullptr;
    QLabel* lengthValue = nullptr;
};
