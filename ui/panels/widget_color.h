// The colour panel: foreground and background swatches, the transparent colour, the R, G, B
// fields with the colour code and its clipboard menu, and the picker. Every colour lives in the
// tool options; the panel stores none.
#pragma once

#include <QWidget>
#include <cstdint>

#include "ui/panels/widget_panel_frame.h"

class ClickableLabel;
class ColorPicker;
class QAction;
class QLineEdit;
class WidgetColorPicker;

namespace neet {
class CToolOptions;
}

// Six upper-case hex digits of the red, green and blue bytes; alpha is not written.
QString colorCodeText(uint32_t colour);
// A clipboard text as a colour code: 6 characters as they are, or 7 without the first one
// (whatever it is), all hex digits in either case. Gives the opaque colour and "#" followed by
// the six characters as they stood.
bool parseColorCode(const QString& text, uint32_t& colour, QString& display);

// A square of the panel's swatch row drawn from the tool options.
class WidgetColorSwatch : public QWidget {
    Q_OBJECT

public:
    explicit WidgetColorSwatch(neet::CToolOptions* options, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    neet::CToolOptions* options;
};

// The foreground square over the background square; a click swaps them, or while the
// transparent colour is on only makes the foreground active again.
class WidgetForeBG : public WidgetColorSwatch {
    Q_OBJECT

public:
    using WidgetColorSwatch::WidgetColorSwatch;

signals:
    void swapRequested();
    void reactivated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The transparent colour: a click makes strokes erase.
class WidgetTransparentButton : public WidgetColorSwatch {
    Q_OBJECT

public:
    using WidgetColorSwatch::WidgetColorSwatch;

signals:
    void selected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// R, G, B fields and the colour code. Mode 0 edits the foreground colour; mode 1 edits a
// picker model of a dialog and calls its callback after each change.
class WidgetRGBCode : public QWidget {
    Q_OBJECT

public:
    explicit WidgetRGBCode(neet::CToolOptions* options, QWidget* parent = nullptr);

    void setMode(int value) { mode = value; }
    void setTarget(ColorPicker* model, void (*fn)()) {
        target = model;
        callback = fn;
    }
    uint32_t currentColor() const;
    void setColorCode(uint32_t colour);
    void setCodeText(uint32_t colour);
    void clearEditFocus();
    // The code menu's state for the clipboard's text as it is now, without opening it.
    void prepareCodeMenu();

    QLineEdit* edit(int channel) const { return edits[channel]; }
    ClickableLabel* codeLabel() const { return label; }
    QAction* copyAction() const { return actCopy1; }
    QAction* copyHashAction() const { return actCopy2; }
    QAction* pasteAction() const { return actPaste; }

signals:
    // The foreground changed from a field or a paste (mode 0).
    void foregroundEdited(bool fromPaste);

public slots:
    void onActCopy1(bool);
    void onActCopy2(bool);
    void onActPaste(bool);
    void onEditRed();
    void onEditGreen();
    void onEditBlue();
    void onColorCode();

private:
    void editChannel(int channel, int shift);
    void applyColor(uint32_t colour, bool fromPaste);

    int mode = -1;
    ColorPicker* target = nullptr;
    void (*callback)() = nullptr;
    uint32_t pasted = 0;
    neet::CToolOptions* options;
    QLineEdit* edits[3] = {};
    ClickableLabel* label = nullptr;
    QAction* actCopy1 = nullptr;
    QAction* actCopy2 = nullptr;
    QAction* actPaste = nullptr;
};

class WidgetColorInfo : public QWidget {
    Q_OBJECT

public:
    explicit WidgetColorInfo(neet::CToolOptions* options, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    WidgetForeBG* swatches() const { return foreBG; }
    WidgetTransparentButton* transparentButton() const { return toumei; }
    WidgetRGBCode* code() const { return rgbCode; }
    void clearFocus();

public slots:
    void updateControl();

private:
    neet::CToolOptions* options;
    WidgetForeBG* foreBG;
    WidgetTransparentButton* toumei;
    WidgetRGBCode* rgbCode;
};

// The colour dock's content.
class WidgetColor : public WidgetPanelFrame {
    Q_OBJECT

public:
    // Null options: the process-wide brush manager's.
    explicit WidgetColor(QWidget* parent = nullptr, neet::CToolOptions* options = nullptr);
    QSize sizeHint() const override;

    // The picker and the fields show the foreground colour.
    void updateInfo();
    void repaintAll();
    // 0 bars, 1 ring.
    void setMode(int mode);
    int mode() const;

    WidgetColorInfo* info() const { return colorInfo; }
    WidgetColorPicker* picker() const { return colorPicker; }

signals:
    // The swatches were clicked without the transparent colour: the window swaps.
    void swapRequested();
    // The foreground changed here (picker, fields, paste, transparent switch): the window
    // follows with its menus and the palette selection.
    void foregroundChanged();

private:
    neet::CToolOptions* options;
    WidgetColorInfo* colorInfo;
    WidgetColorPicker* colorPicker;
};
