// The background swatch beside the background list of the standard new-document tab: a
// checkerboard for a transparent background, else the chosen colour, over the left half.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class WidgetBG : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBG(QWidget* parent = nullptr);

    // Index 0 transparent, 1 colour (0xAARRGGBB); re-renders the image.
    void setBackground(int index, uint32_t color);
    int backgroundIndex() const { return index; }
    uint32_t color() const { return colour; }
    const QImage& image() const { return picture; }
    void updateImage();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Picks the colour in the background-colour dialog; OK makes the background that colour.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture;
    int index = 0;
    uint32_t colour = 0xFFFFFFFFu;
};
