// The about box: our version and the libraries this build links, each with its licence as the
// system's packaging ships it, and the hidden corner presses that open the developer windows.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;

// The version shown in the about box's title.
const char* programVersion();

// One library of the list: shown name, web address, and the package whose copyright file
// holds its licence.
struct TAboutLibrary {
    const char* name;
    const char* address;
    const char* package;
};
const TAboutLibrary* aboutLibraries(int& count);

// The list, then one block per library: an empty line, twelve "=", the name, twelve "=", and the
// licence text read from the package's copyright file under docRoot (a note with the address
// when that file is missing).
QString aboutText(const QString& docRoot);

class DialogAbout : public QDialog {
    Q_OBJECT

public:
    // Presses in the top-left corner that open a diagnostic window.
    static constexpr int kCornerSize = 24;
    static constexpr int kPressesNeeded = 5;

    explicit DialogAbout(QWidget* parent = nullptr, const QString& docRoot = QString());
    QSize sizeHint() const override;
    QPlainTextEdit* textView() const { return view; }

    // Run when a counter reaches kPressesNeeded; the box closes after it. Plain presses count
    // for the debug window, presses with Shift for the benchmark window and presses with Ctrl
    // (and no Shift) for the raster test window.
    std::function<void()> openDebug;
    std::function<void()> openBenchmark;
    std::function<void()> openRasterTests;

public slots:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPlainTextEdit* view = nullptr;
    int plainPresses = 0;
    int shiftPresses = 0;
    int ctrlPresses = 0;
};
