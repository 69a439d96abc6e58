// The stroke log below the document area: one line per pen and mouse-move event while it is
// shown, headed by the tablet interface in use, with buttons to clear it and to copy it out.
#pragma once

#include <QString>
#include <QWidget>

class QTextEdit;

class WidgetStrokeDebug : public QWidget {
    Q_OBJECT

public:
    explicit WidgetStrokeDebug(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QTextEdit* log() const { return text; }

    // Clears the log and writes the header for the tablet interface of the settings.
    void writeHeader();
    // The same for an explicit interface: 0 both, 1 Wintab, 2 TabletPC, no line for any other.
    void writeHeader(int tabletApi);
    // One line at the end, only while the log is shown.
    void appendLine(const QString& line);

public slots:
    void onClear(bool b);
    void onCopy(bool b);

private:
    QTextEdit* text = nullptr;
};
