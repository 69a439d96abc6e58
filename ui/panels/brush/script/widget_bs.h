// The brush-script editor's preview of a run and its parameter column: the language line, the
// width slider, one row per option the script declares, and the debug log.
#pragma once

#include <QWidget>

#include "image/qt/screen_image.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSlider;

namespace neet {
class CBrushInfo;
}

class WidgetBS : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBS(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // What a run renders into.
    neet::CImageView& image() { return preview; }

private slots:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    neet::CImageView preview;
};

class WidgetBSParam : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 10;

    // changed runs after a press, release or click has written the controls into the brush.
    explicit WidgetBSParam(QWidget* parent = nullptr);

    void setFromBrush(const neet::CBrushInfo& brush);
    void writeToBrush(neet::CBrushInfo& brush) const;
    void updateValueLabels();
    void setControlsEnabled(bool enabled);

    // Called by every press, release and check-box click; the dialog writes and reruns there.
    void setChangeHandler(void (*handler)(void* owner), void* owner);

    QLabel* languageLabel() const { return language; }
    QSlider* widthSlider() const { return width; }
    QLabel* nameLabel(int n) const { return names[n]; }
    QSlider* slider(int n) const { return sliders[n]; }
    QCheckBox* checkBox(int n) const { return checks[n]; }
    QLabel* valueLabel(int n) const { return values[n]; }
    QPlainTextEdit* debugLog() const { return log; }

private slots:
    void onControlChanging();
    void onControlChanged();

private:
    QLabel* language;
    QLabel* widthLabel;
    QSlider* width;
    QLabel* widthValue;
    QLabel* names[kRows];
    QSlider* sliders[kRows];
    QCheckBox* checks[kRows];
    QLabel* values[kRows];
    QLabel* logLabel;
    QPlainTextEdit* log;
    // Whether row n is a check box, as setFromBrush found it.
    bool isCheck[kRows] = {};
    void (*changeHandler)(void*) = nullptr;
    void* changeOwner = nullptr;
};
