// Pictures shown in dialogs at a fixed size: a 32-bit image at its own size, and an embedded
// resource picture at its size scaled by the interface scale.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

namespace neet {
class CImage32;
}

class WidgetImage32 : public QWidget {
    Q_OBJECT

public:
    explicit WidgetImage32(const neet::CImage32* image = nullptr, QWidget* parent = nullptr);

    // A copy of the image, whose size becomes the size hint; null keeps the previous picture.
    void setImage(const neet::CImage32* image);
    const QImage& picture() const { return picture_; }
    QSize sizeHint() const override { return hint; }

public slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    QSize hint;
};

class WidgetResource : public QWidget {
    Q_OBJECT

public:
    explicit WidgetResource(const QString& path, QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    QSize sizeHint() const override { return hint; }

public slots:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QSize hint;
};
