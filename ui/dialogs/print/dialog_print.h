// The print dialog: fit to the paper or print at the image's resolution with a scale, and a
// preview of the page with the picture placed as it will print.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

class QComboBox;
class QPushButton;
class QLabel;

class DialogPrint : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewSide = 250;

    // paper: (0, 0) to (W - 1, H - 1) in device pixels; dpi the printer's resolution; picture the
    // document as it prints (may be null: an empty page), docDpi its resolution.
    DialogPrint(const QRect& paper, int dpi, const QImage& picture, int docDpi,
                QWidget* parent = nullptr);

    int mode() const;
    QString scaleText() const;
    QComboBox* modeCombo() const { return modeBox; }
    QComboBox* scaleCombo() const { return scaleBox; }
    QPushButton* okButton() const { return ok; }
    // The preview as last drawn.
    const QImage& previewImage() const { return preview; }
    // Draws the preview again from the current choices.
    void redraw();

public slots:
    void onComboSelect(int index);
    void onComboZoomChange(const QString& s);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* modeBox = nullptr;
    QComboBox* scaleBox = nullptr;
    QPushButton* ok = nullptr;
    QLabel* view = nullptr;
    QImage preview;
    QImage picture;
    // The picture reduced once to about the preview's size, for the usual small scales.
    QImage reduced;
    int paperW = 0;
    int paperH = 0;
    int printerDpi = 0;
    int documentDpi = 0;
};
