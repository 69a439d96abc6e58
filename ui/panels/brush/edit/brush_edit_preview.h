// The brush editor's preview: a sample stroke of a brush in a fixed image, framed when painted.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "image/qt/screen_image.h"

namespace neet {
class CBrushInfo;
}

class WidgetBrushEditPreview : public QWidget {
    Q_OBJECT

public:
    explicit WidgetBrushEditPreview(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // -1 renders the whole brush; 0..2 (a unified brush's set previews) only repaint.
    void setIndex(int n) { index = n; }
    void setLog(std::function<void(const QString&)> sink) { log = std::move(sink); }
    const neet::CImageView& strokeImage() const { return stroke; }

public slots:
    void updateBrushPreview(neet::CBrushInfo* info);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    neet::CImageView stroke;
    neet::CImageView frame;
    int index = -1;
    int renders = 0;
    std::function<void(const QString&)> log;
};
