// The dialog that edits the brush-size list as text, one size a line, with a button that puts
// the built-in sizes back; nothing is applied before OK.
#pragma once

#include <QDialog>
#include <vector>

class QPlainTextEdit;
class QPushButton;

class DialogBrushSize : public QDialog {
    Q_OBJECT

public:
    // The list shown each time the dialog opens.
    explicit DialogBrushSize(const std::vector<double>& sizes, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The sizes of the text that parse and lie in (0, 2000], in the order written.
    std::vector<double> apply() const;
    QPlainTextEdit* textEdit() const { return text; }
    QPushButton* initButton() const { return init; }

public slots:
    void onButtonInit(bool b);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<double> shown;
    QPlainTextEdit* text = nullptr;
    QPushButton* init = nullptr;
};
