// The options of rasterizing a document into a new one: output depth, the area of the page
// guide to keep and three switches, remembered until the program exits; and the dialog that
// holds them.
#pragma once

#include <QDialog>
#include <QSize>
#include <QWidget>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;

namespace neet {
class CMangaEngine;
}

// Output list: 32-bit colour, 8-bit grayscale, 1-bit.
enum ERasterOutput { kRasterColor = 0, kRasterGray = 1, kRasterMono = 2 };
// Area list: the canvas, extended to the crop marks, the finish line, the safe line.
enum ERasterArea { kAreaCanvas = 0, kAreaTombo = 1, kAreaFinish = 2, kAreaSafe = 3 };

class WidgetRasterOption : public QWidget {
    Q_OBJECT

public:
    // Applies the remembered output and switches; the area comes with updateForDocument.
    explicit WidgetRasterOption(QWidget* parent = nullptr);

    // Fills the area list for the document (null: no document, every area offered): a two-page
    // spread has no finish or safe line; with the page guide hidden or anything selected the
    // list shows the canvas and is disabled.
    void updateForDocument(const neet::CMangaEngine* document);
    int outputIndex() const;
    // The chosen area while the list is enabled, else the canvas.
    int areaIndex() const;
    bool isForceBlackWhite() const;
    bool isSkipText() const;
    bool isNoHalftone() const;
    // The values a run used become the remembered ones.
    void remember() const;
    QString text(int id) const;

    QComboBox* outputBox() const { return output; }
    QComboBox* areaBox() const { return area; }

    static void resetRemembered();

private:
    QComboBox* output = nullptr;
    QComboBox* area = nullptr;
    QCheckBox* blackWhite = nullptr;
    QCheckBox* skipText = nullptr;
    QCheckBox* noHalftone = nullptr;
};

class DialogRaster : public DialogKeptPosition {
    Q_OBJECT

public:
    explicit DialogRaster(QWidget* parent = nullptr);

    WidgetRasterOption* options() const { return option; }
    QString text(int id) const;
    QSize sizeHint() const override;

    static void resetRemembered();

private:
    WidgetRasterOption* option = nullptr;
};
