// The lens blur dialog: a radius on a non-linear slider and a brightness, previewed
// progressively on the view's copy of the active layer (one time slice per tick, the work so far
// shown), restarted once the sliders rest, and rendered in full on OK.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/dialogs/filter/dialog_filter_frame.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace neet {
class CLensBlur;
}

class DialogFilterLensBlur : public DialogFilterFrame {
    Q_OBJECT

public:
    // The tick of the progressive preview, the rest after a change before it starts again, and
    // the rendering time each tick spends.
    static constexpr int kTickMs = 50;
    static constexpr int kPauseMs = 300;
    static constexpr int kSliceMs = 100;

    explicit DialogFilterLensBlur(QWidget* parent = nullptr);
    ~DialogFilterLensBlur() override;
    // Forgets what a run of the program remembers: centred, radius 4 at the next opening.
    static void forgetSession();

    QSlider* radiusSlider() const { return radiusPos; }
    QSlider* brightnessSlider() const { return brightness; }
    QLabel* radiusLabel() const { return radiusValue; }
    QLabel* brightnessLabel() const { return brightnessValue; }
    QCheckBox* previewCheck() const { return check; }
    double radius() const;
    // The progressive run: its timer (0 when none runs), whether it is rendering, the blur.
    int tickTimer() const { return timerId; }
    bool isRunning() const { return running; }
    bool isRestartPending() const { return pending; }
    const neet::CLensBlur& blur() const { return *lens; }

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void done(int result) override;

private slots:
    void onValueChange(int value);
    void onPreviewChecked(bool b);

private:
    void updateLabels();
    void startPreview();
    void stepPreview();
    void stopTimer();

    std::unique_ptr<neet::CLensBlur> lens;
    QSlider* radiusPos = nullptr;
    QSlider* brightness = nullptr;
    QLabel* radiusValue = nullptr;
    QLabel* brightnessValue = nullptr;
    QCheckBox* check = nullptr;
    int64_t lastChange = 0;
    int timerId = 0;
    bool pending = false;
    bool running = false;
    bool ready = false;
};
