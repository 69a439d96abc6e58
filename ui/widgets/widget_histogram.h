// The levels dialog's histogram: the level counts of the active layer drawn as bars, with the
// columns outside the chosen input range veiled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "image/qt/screen_image.h"

namespace neet {
class CMangaEngine;
}

// The value histogram and the red, green and blue histograms, 256 bins each.
struct THistogramRecord {
    THistogramRecord();
    void Clear();
    std::vector<uint64_t> value, red, green, blue;
};

// The counts of the document's active layer: a folder drawn alone, 64- and 32-bit layers by
// channel (pixels of alpha 0 left out), 8-bit layers by value. The layer's kind, or -1 with
// nothing counted for no document or no active layer.
int ComputeLevelHistogram(neet::CMangaEngine* document, THistogramRecord& out);

class WidgetHistogram : public QWidget {
    Q_OBJECT

public:
    explicit WidgetHistogram(QWidget* parent = nullptr);

    // Under the wait cursor, the counts and kind of the document's active layer.
    void computeLevelHistogram(neet::CMangaEngine* document);
    // Redraws the image for input levels low..high (0..255): channel bars for folders, 32- and
    // 64-bit layers, value bars for 8-bit layers, nothing for other kinds.
    void paintHistogram(int low, int high);

    THistogramRecord& histogram() { return record; }
    int layerKind() const { return kind; }
    void setLayerKind(int layerKind) { kind = layerKind; }
    const neet::CImageView& view() const { return image; }
    QSize sizeHint() const override;

    // Called after the repaint of a press, release or move when set.
    void (*onPress)() = nullptr;
    void (*onRelease)() = nullptr;
    void (*onMove)() = nullptr;

public slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    neet::CImageView image;
    THistogramRecord record;
    int kind = -1;
};
