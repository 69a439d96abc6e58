// The pen input windows: the choice of the interface that delivers pen pressure, and the view of
// the raw tablet samples of the last stroke.
#pragma once

#include <QDialog>
#include <vector>

#include "ui/dialogs/kept_position.h"

class QRadioButton;
class QTextEdit;

namespace neet {
struct TPenEvent;
}

class DialogTabletAPI : public QDialog {
    Q_OBJECT

public:
    explicit DialogTabletAPI(QWidget* parent = nullptr);

    // 1 WinTab, 2 Tablet PC, 0 both; any other value checks nothing.
    void setChoice(int value);
    // The checked button's value, -1 when none is.
    int choice() const;
    QSize sizeHint() const override;

    QRadioButton* wintabButton = nullptr;
    QRadioButton* tabletPcButton = nullptr;
    QRadioButton* bothButton = nullptr;
};

// Five lines a sample: "[index] ", "[x] ", "[y] ", "[p] " and an empty one.
QString lastStrokeText(const std::vector<neet::TPenEvent>& samples);

class DialogLastStroke : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogLastStroke(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QTextEdit* textView() const { return view; }

    static void resetRemembered();

private:
    QTextEdit* view = nullptr;
};
