// The onion-skin colour dialog: swatches of the previous-frame and next-frame tints, each opening
// a colour chooser whose choice applies at once; Cancel puts both colours back.
#pragma once

#include <QDialog>
#include <QSize>
#include <QWidget>
#include <functional>

#include "ui/dialogs/kept_position.h"

class WidgetCanvas;

// Redraws the active canvas, if any, after a colour changed.
using TOnionRedraw = std::function<void()>;

class WidgetOnionColor : public QWidget {
    Q_OBJECT

public:
    // which: 0 the previous-frame colour, 1 the next-frame colour.
    WidgetOnionColor(int which, TOnionRedraw redraw, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    uint32_t color() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int which;
    TOnionRedraw redraw;
};

class DialogOnionColor : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogOnionColor(TOnionRedraw redraw, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    WidgetOnionColor* previousSwatch = nullptr;
    WidgetOnionColor* nextSwatch = nullptr;

    static void resetRemembered();
};

// Animation > Onion Skin Settings: runs the dialog; anything but OK restores both colours and
// redraws.
void editOnionSettings(QWidget* parent, const TOnionRedraw& redraw);
