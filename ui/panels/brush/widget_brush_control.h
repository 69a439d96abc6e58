// The brush control panel: size (a breakpoint trackbar and a number field), opacity, stabilizer,
// anti-aliasing and the brush's option rows, all acting on the brush that strokes use; and the
// scroll area of the option rows that keeps the wheel from reaching the size.
#pragma once

#include <QScrollArea>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "ui/panels/widget_panel_frame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class WidgetCanvas;
class WidgetTrackbarSimple;
class WidgetTrackbarSimple2;

namespace neet {
class CBrushInfo;
}

// Stabilizer combo index and the brush's correction: 0 is -1 (the global setting), 1..41 are
// 0..40, 42..47 are 50..100 in tens.
int stabilizerIndexToCorrection(int index);
int correctionToStabilizerIndex(int correction);
// The size field's text for a size: whole numbers from 15 up, tenths below.
QString brushSizeFieldText(double size);
// The size field's text as a size: a failed parse is tried again with "," as the decimal point
// (and ".." as one), else 0; so is a value that is not finite.
double parseBrushSizeField(const QString& text);

// A scroll area whose wheel stops at either end instead of passing on to its parent.
class CustomScrollArea : public QScrollArea {
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class WidgetBrushControl : public WidgetPanelFrame {
    Q_OBJECT

public:
    static constexpr int kOptionRows = 10;
    // An option slider edit reaches the brush this long after its last change.
    static constexpr int64_t kPendingDelayMs = 500;

    explicit WidgetBrushControl(QWidget* parent = nullptr);
    ~WidgetBrushControl() override;

    // The one panel, for the trackbars' plain callbacks; null while none exists.
    static WidgetBrushControl* instance();

    QSize sizeHint() const override;
    // The size and opacity rows: a newcomer must find them without floating the dock.
    QSize minimumSizeHint() const override;

    // The document the size preview is drawn on; none until set.
    void setCanvasSource(std::function<WidgetCanvas*()> source) {
        canvasSource = std::move(source);
    }

    // The size palette's choice, held to 0.1..2000 (NaN gives 0.1).
    void setSize(double x);
    // From the window's 100 ms timer: applies an option slider edit 500 ms after its last change.
    void commitPending();
    void stepSize(bool down);
    void updateOptions();
    bool isPending() const { return pending; }

    WidgetTrackbarSimple2* sizeBar() const { return sizeTrack; }
    QLineEdit* sizeField() const { return sizeEdit; }
    WidgetTrackbarSimple* opacityBar() const { return opacityTrack; }
    QLabel* opacityText() const { return opacityLabel; }
    QComboBox* stabilizerCombo() const { return stabilizer; }
    QComboBox* antiAliasCombo() const { return antiAlias; }
    QComboBox* textureCombo() const { return texture; }
    QScrollArea* optionScrollArea() const { return optionArea; }
    QLabel* optionName(int i) const { return rows[size_t(i)].name; }
    QSlider* optionSlider(int i) const { return rows[size_t(i)].slider; }
    QCheckBox* optionCheck(int i) const { return rows[size_t(i)].check; }
    QLabel* optionValue(int i) const { return rows[size_t(i)].value; }

    // The trackbars' callbacks.
    void sizeDragStep();
    void sizeDragEnd();
    void opacityDragStep();
    void opacityDragEnd();

signals:
    // After the panel changed the brush (the brush list redraws its thumbnail).
    void brushEdited();

public slots:
    void updateControl();
    void increaseBrushSize();
    void decreaseBrushSize();

protected:
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void onEditChange();
    void onSlider(int value);
    void onOption();
    void onStabilizer(int index);
    void onAA(int index);

private:
    struct TOptionRow {
        QLabel* name = nullptr;
        QSlider* slider = nullptr;
        QCheckBox* check = nullptr;
        QLabel* value = nullptr;
    };

    static neet::CBrushInfo* brush();
    WidgetCanvas* canvas() const { return canvasSource ? canvasSource() : nullptr; }
    void storeOptionValues();
    void updateOptionLabels();
    void refreshAfterEdit();
    void renderPreviews();

    WidgetTrackbarSimple2* sizeTrack = nullptr;
    QLineEdit* sizeEdit = nullptr;
    WidgetTrackbarSimple* opacityTrack = nullptr;
    QLabel* opacityLabel = nullptr;
    QComboBox* stabilizer = nullptr;
    QComboBox* antiAlias = nullptr;
    QComboBox* texture = nullptr;
    // The three choices and the option rows, below the sliders.
    QWidget* choices = nullptr;
    CustomScrollArea* optionArea = nullptr;
    QWidget* optionContent = nullptr;
    QLabel* hintLabel = nullptr;
    // What the option rows' layout was last sized for: the rows shown, their kinds and texts.
    QString optionLayoutKey;
    std::array<TOptionRow, kOptionRows> rows;

    bool pending = false;
    uint64_t lastChange = 0;
    int wheelAccumulator = 0;
    std::function<WidgetCanvas*()> canvasSource;
};
