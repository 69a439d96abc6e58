// The benchmark and debug windows: plain windows that show the lines the main window's
// diagnostic sinks write while they are open. The full diagnostics windows replace them later.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

// "Benchmark Log": one text view of timing lines.
class DialogBench : public QDialog {
    Q_OBJECT

public:
    explicit DialogBench(QWidget* parent = nullptr);
    void appendLine(const QString& text);
    QString text() const;

private:
    QPlainTextEdit* view = nullptr;
};

// "Debug Log": the trace view, nine information lines and the two trace gates.
class DialogDebug : public QDialog {
    Q_OBJECT

public:
    static constexpr int kInfoLines = 9;

    explicit DialogDebug(QWidget* parent = nullptr);
    void appendLine(const QString& text);
    QString text() const;
    // Lines outside 0..8 are ignored.
    void setInfoText(int index, const QString& text);
    QString infoText(int index) const;
    // "Add Log" gates the numbered trace lines (on at creation), "Add WM Log" the pointer lines.
    bool isAddLog() const;
    bool isAddWMLog() const;
    void setAddLog(bool on);
    void setAddWMLog(bool on);

private:
    QPlainTextEdit* view = nullptr;
    std::array<QLabel*, kInfoLines> info{};
    QCheckBox* addLog = nullptr;
    QCheckBox* addWMLog = nullptr;
};
