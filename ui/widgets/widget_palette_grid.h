// The swatch-grid list widget that the palette and colour-history panels build on: a palette grid
// beside its vertical scroll bar, fed by the owner's entry list, reporting picks and right clicks.
#pragma once

#include <QWidget>

#include "ui/widgets/palette_grid.h"

class QScrollBar;

class WidgetPaletteGrid : public QWidget {
    Q_OBJECT

public:
    explicit WidgetPaletteGrid(QWidget* parent = nullptr);

    // The list stays the owner's; null shows an empty grid.
    void setEntries(PaletteGridEntries* entries);
    // 1.0, or 1.3 for the large swatches.
    void setZoom(double zoom);
    // The grid's current entry follows a colour set elsewhere (first RGB match).
    void selectColor(uint32_t colour);
    // After a change of the list: scroll bar and grid take the widget's size again.
    void updateScrollBar();

    QSize sizeHint() const override;
    const PaletteGrid& grid() const { return model; }
    PaletteGrid& grid() { return model; }
    QScrollBar* scrollBar() const { return scroll; }

signals:
    // A press or a drop made the entry current.
    void entrySelected(int index);
    // A right click released on the entry it pressed.
    void entryRightClicked(int index);
    // The hovered entry may have changed.
    void hoverChanged();
    // A double click: the owner edits its current entry.
    void doubleClicked();

private slots:
    void onScroll(int value);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void report(const PaletteGrid::Result& result);

    PaletteGrid model;
    QScrollBar* scroll = nullptr;
    neet::CMangaICCProfiles* (*profilesSource)() = nullptr;
};
