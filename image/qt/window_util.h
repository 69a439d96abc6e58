// Small window and dialog helpers: centring a dialog on the main window, the help button every
// dialog drops, the numeric validator of the size fields and the dark window frame. Templates on
// the widget type, so this folder needs no widget library; the interface code that calls them
// passes its QWidget, QDialog and QLineEdit objects.
#pragma once

#include <QDoubleValidator>
#include <QPoint>
#include <QRect>

namespace neet {

// Centre of a rectangle as the dialogs have always measured it: (left + right) / 2 and
// (top + bottom) / 2 with integer division, right and bottom being the last column and row.
inline QPoint RectCentre(const QRect& r) {
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// Moves the widget so that the centre of its geometry lands on the centre of the main window's.
template <class Widget, class MainWindow>
void CenterOnMainWindow(Widget& widget, const MainWindow& mainWindow) {
    const QPoint shift = RectCentre(mainWindow.geometry()) - RectCentre(widget.geometry());
    widget.move(widget.pos() + shift);
}

// Clears the title bar's "?" button.
template <class Widget>
void RemoveHelpButton(Widget& widget) {
    widget.setWindowFlags(widget.windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Sizes from 0.01 to 30000 with two decimals; the validator belongs to parent.
constexpr double kSizeFieldMin = 0.01;
constexpr double kSizeFieldMax = 30000;
constexpr int kSizeFieldDecimals = 2;
template <class LineEdit>
QDoubleValidator* SetSizeValidator(LineEdit& edit, QObject* parent) {
    auto* validator =
        new QDoubleValidator(kSizeFieldMin, kSizeFieldMax, kSizeFieldDecimals, parent);
    edit.setValidator(validator);
    return validator;
}

// The window frame follows the dark theme only where the system draws frames for it; this
// platform's frames come from the window manager, so nothing is done here.
template <class Widget>
void SetDarkWindowFrame(Widget& widget, bool on) {
    (void)widget;
    (void)on;
}

}  // namespace neet
