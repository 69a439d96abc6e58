// The colour-history panel: the colours recently drawn with, newest first, as a swatch grid; a
// click makes one the foreground colour, a double click edits one, the tool bar deletes one or
// clears them all.
#pragma once

#include <cstdint>

#include "base/io/palette_files.h"
#include "ui/panels/widget_panel_frame.h"

class QAction;
class QToolBar;
class WidgetPaletteGrid;

namespace neet {
class CToolOptions;
}

class WidgetColorHistory : public WidgetPanelFrame {
    Q_OBJECT

public:
    // Null options: the process-wide brush manager's.
    explicit WidgetColorHistory(QWidget* parent = nullptr, neet::CToolOptions* options = nullptr);
    QSize sizeHint() const override;

    // The foreground colour joins the history at the front.
    void reload();
    // The list changed from outside (the history file was read).
    void entriesChanged();
    // 1.0, or 1.3 for the large swatches, as the palette's.
    void setZoom(double zoom);

    // The window reads and writes the history file straight from this list.
    neet::TPalette& entries() { return history; }
    const neet::TPalette& entries() const { return history; }
    WidgetPaletteGrid* list() const { return grid; }
    QAction* deleteAction() const { return actDelete; }
    QAction* clearAction() const { return actClear; }

signals:
    // A swatch, picked or edited, became the foreground colour.
    void foregroundChanged();
    // The history was emptied by the user: the window saves it at once.
    void cleared();

public slots:
    void onDelete();
    void onClear();
    // Asks for the current entry's new name and colour.
    void onEdit();
    void updateControl();

private:
    neet::CToolOptions* options;
    neet::TPalette history;
    WidgetPaletteGrid* grid;
    QToolBar* toolBar;
    QAction* actDelete;
    QAction* actClear;
};
