// The raster test window: ten buttons, each drawing test sprites or rebuilding the current
// document through one compositing path into a new "Untitled" document, or dumping the active
// layer's images.
#pragma once

#include <QDialog>

class MainWindow;

class DialogDebug2 : public QDialog {
    Q_OBJECT

public:
    explicit DialogDebug2(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The one window of the process, null until first made.
    static DialogDebug2* instance();
    // Makes the window on first use with main as parent and shows it; afterwards hides a visible
    // window and shows a hidden one.
    static void toggle(MainWindow* main);
    // Makes the window on first use with main as parent; shows it either way.
    static void open(MainWindow* main);

public slots:
    void onButton0(bool b);
    void onButton1(bool b);
    void onButton2(bool b);
    void onButton3(bool b);
    void onButton4(bool b);
    void onButton5(bool b);
    void onButton6(bool b);
    void onButton7(bool b);
    void onButton8(bool b);
    void onButton9(bool b);

protected:
    // The profilers are not this window's business.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
