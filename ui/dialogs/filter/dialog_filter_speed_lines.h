// The speed-line dialogs: concentrated lines around a centre picked on a small map, parallel flow
// lines in a direction picked on a dial, and urchin lines around the middle of the canvas or the
// selection. Sliders preview once they rest, buttons at once; OK fills the lines into the active
// layer in the foreground colour as one step.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <vector>

#include "ui/dialogs/filter/dialog_filter_frame.h"
#include "ui/dialogs/filter/speed_line_values.h"

class KeptPosition;
class QSliderHD;
class WidgetImageDir;
class WidgetLineConcentCenter;

class DialogFilterSpeedLines : public DialogFilterFrame {
    Q_OBJECT

public:
    // The values a slider drag leaves behind are remembered only on its release (and on Reset).
    static constexpr int kTickMs = 50;
    static constexpr int kPauseMs = 150;

    // The 50 ms timer's id (0 before the dialog is shown), for ticks sent by tests.
    using DialogFilterFrame::previewTimer;

    TSpeedLineKind kind() const { return lineKind; }
    int rowCount() const { return int(sliders.size()); }
    QSliderHD* slider(int row) const { return sliders[size_t(row)]; }
    QLabel* valueLabel(int row) const { return labels[size_t(row)]; }
    QPushButton* resetButton() const { return reset; }
    QPushButton* seedButton() const { return seed; }
    // The centre the lines run around, in document pixels (flow lines: none).
    double centreX() const { return centre[0]; }
    double centreY() const { return centre[1]; }

    // Sets the centre from the document and, when reset, the defaults into the memory; then the
    // sliders from the memory.
    void setDefaults(bool reset);

protected:
    DialogFilterSpeedLines(TSpeedLineKind kind, KeptPosition& position, QWidget* parent);

    void updatePreview(neet::KeshelCanvas& canvas) override;
    void applyFilter() override;
    bool previewsOnShow() const override { return true; }

    WidgetLineConcentCenter* centrePicker = nullptr;
    WidgetImageDir* directionDial = nullptr;

protected slots:
    void onSliderMove(int value);
    void onSliderRelease();
    void onPushReset();
    void onPushSeed();

private:
    void buildSliderRows(QVBoxLayout* column);
    void updateLabels();
    void storeSettings();
    void values(int* out) const;
    // The centre in document pixels for the current document, selection and picker.
    void computeCentre(neet::KeshelCanvas& canvas);

    const TSpeedLineKind lineKind;
    std::vector<QSliderHD*> sliders;
    std::vector<QLabel*> labels;
    QPushButton* reset = nullptr;
    QPushButton* seed = nullptr;
    double centre[2] = {0.0, 0.0};
};

class DialogFilterLineConcent : public DialogFilterSpeedLines {
    Q_OBJECT

public:
    explicit DialogFilterLineConcent(QWidget* parent = nullptr);
    WidgetLineConcentCenter* picker() const { return centrePicker; }
    QSize sizeHint() const override;
};

class DialogFilterLineRyusen : public DialogFilterSpeedLines {
    Q_OBJECT

public:
    explicit DialogFilterLineRyusen(QWidget* parent = nullptr);
    WidgetImageDir* dial() const { return directionDial; }
    QSize sizeHint() const override;
};

class DialogFilterLineUrchin : public DialogFilterSpeedLines {
    Q_OBJECT

public:
    explicit DialogFilterLineUrchin(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The kept dialog positions, for tests that start from a fresh run.
void ForgetSpeedLinePositions();
