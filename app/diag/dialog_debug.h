// The developer debug window: nine status lines, the numbered log the main window writes, and
// the device, memory and mip-tile buttons.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class WidgetLogView;

class DialogDebug : public QDialog {
    Q_OBJECT

public:
    static constexpr int kInfoLines = 9;

    explicit DialogDebug(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // One new paragraph, shown as written; no number, no check box asked. The view follows the
    // end while it is scrolled there.
    void appendLog(const QString& line);
    void appendLine(const QString& line) { appendLog(line); }
    QString text() const;
    // Lines outside 0..8 are ignored.
    void setInfoText(int index, const QString& text);
    QString infoText(int index) const;
    // "Add Log" gates the numbered log lines (ticked at creation), "Add WM Log" the pointer ones.
    bool isAddLog() const;
    bool isAddWMLog() const;
    void setAddLog(bool on);
    void setAddWMLog(bool on);
    QLineEdit* filterField() const { return filter; }

    // The mip-tile dump: while on, "Export Mip Tiles" writes each cached view tile as a PNG
    // into the debug folder before opening it. Off at start.
    static void setDumpEnabled(bool on);

public slots:
    void onClear(bool b);
    void onInfo(bool b);
    void onMemory(bool b);
    void onExportMipTiles(bool b);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::array<QLabel*, kInfoLines> info{};
    QLineEdit* filter = nullptr;
    WidgetLogView* log = nullptr;
    QCheckBox* addLog = nullptr;
    QCheckBox* addWMLog = nullptr;
};

// Both profilers count while either developer window is shown: hiding one leaves them on when
// the other is still visible.
void SyncDiagnosticProfilers();
