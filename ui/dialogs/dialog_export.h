// The options of a still-image export: format, size limit, black-or-white layer colours and JPEG
// quality. The format, the limit box and the quality are remembered until the program exits; the
// limit's width and height live in the main settings.
#pragma once

#include <QDialog>
#include <QSize>

#include "ui/dialogs/kept_position.h"
#include "ui/dialogs/size_box_rows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSlider;
class QWidget;

// The format list of the export, in its order.
enum EExportFormat {
    kExportPng = 0,
    kExportPngTransparent = 1,
    kExportJpeg = 2,
    kExportBmp = 3,
    kExportGif = 4,
    kExportGifTransparent = 5,
    kExportFormatCount = 6,
};

class DialogExport : public DialogKeptPosition {
    Q_OBJECT

public:
    // settings: the main settings ("exportDialog/width" and "exportDialog/height"; null reads
    // 800 and stores nothing). colouredMono: the document has a 1- or 8-bit layer in a colour
    // other than opaque black or white, which alone enables the black-or-white box.
    DialogExport(QWidget* parent, QSettings* settings, bool colouredMono);

    int formatIndex() const;
    // With the limit box checked and both fields whole numbers of at least 1: the limit, also
    // stored in the settings, and true. Otherwise false, the settings unchanged: a limit below 1
    // would shrink the picture to nothing.
    bool storeSize(int& width, int& height);
    bool isForceBlackWhite() const;
    int quality() const;
    QSize sizeHint() const override;

    QComboBox* formatBox() const { return format; }
    QCheckBox* limitBox() const { return limit; }
    QLineEdit* widthField() const { return sizeBox.width; }
    QLineEdit* heightField() const { return sizeBox.height; }
    QCheckBox* blackWhiteBox() const { return blackWhite; }
    QSlider* qualitySlider() const { return slider; }
    QLabel* qualityNumber() const { return number; }
    // The quality row and its two notes, shown only for JPEG.
    QWidget* jpegRows() const { return jpeg; }

    // Forgets the position and the remembered choices, as a fresh start of the program has them.
    static void resetRemembered();

public slots:
    void onFormat(int index);
    void onCheckLimit(bool checked);
    void onJpegSliderChanged(int position);

private:
    void updateFormatControls();

    QSettings* settings;
    QComboBox* format = nullptr;
    QCheckBox* limit = nullptr;
    TSizeBoxRows sizeBox;
    QCheckBox* blackWhite = nullptr;
    QWidget* jpeg = nullptr;
    QSlider* slider = nullptr;
    QLabel* number = nullptr;
};
