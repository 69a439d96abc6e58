// Edit > Canvas Size: the new width and height in a unit, the anchor that says where the old
// picture sits in the new canvas, whether pixels past it are deleted, and a preview of the
// reduced document with the new canvas's outline.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "image/plain/image.h"
#include "ui/dialogs/size/dialog_size_fields.h"

class QCheckBox;
class QRadioButton;

namespace neet {
class CMangaEngine;
}

// The preview: the reduced document centred on a checkerboard with the outline of the new
// canvas placed by the anchor.
class WidgetResizeImage : public QWidget {
    Q_OBJECT

public:
    explicit WidgetResizeImage(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The reduced document; false, an empty 1 x 1 thumbnail, when it cannot be had.
    bool setDocument(neet::CMangaEngine& document);
    void setAnchor(int value) { anchor = value; }
    void setNewSize(int w, int h) {
        newWidth = w;
        newHeight = h;
    }
    // Draws the view as the paint event shows it (the tests and the bench read it).
    const QImage& redraw();
    const QImage& picture() const { return view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    neet::CImage32 thumbnail;
    QImage view;
    double scaleX = 1.0;
    double scaleY = 1.0;
    int anchor = 4;
    int newWidth = 1;
    int newHeight = 1;
};

class DialogCanvasResize : public DialogSizeFields {
    Q_OBJECT

public:
    explicit DialogCanvasResize(QWidget* parent = nullptr);

    // The opening size: the fields, the base of "%", the centre anchor. Ignored below 1.
    void setSize(int w, int h);
    // The resolution of cm and inch (600 until set).
    void setDpi(int value) { dpi = value; }
    // The first checked anchor, 4 when none is.
    int anchor() const;
    bool deleteCropped() const;

    WidgetResizeImage* preview() const { return image; }
    QRadioButton* anchorButton(int i) const { return anchors[i]; }
    QCheckBox* deleteBox() const { return cropBox; }

    static QString text(int id);

public slots:
    void onRadioChange();

protected:
    int fieldDpi() const override { return dpi; }
    void widthTyped() override { updatePreview(); }
    void heightTyped() override { updatePreview(); }

private:
    void updatePreview();

    WidgetResizeImage* image = nullptr;
    QRadioButton* anchors[9] = {};
    QCheckBox* cropBox = nullptr;
    int dpi = 600;
};
