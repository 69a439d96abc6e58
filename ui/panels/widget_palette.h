// The palette dock's content: sixteen groups of named colours, one shown at a time as a grid of
// swatches with a group chooser, a delete button and the name of the hovered or current colour.
// A picked swatch becomes the foreground colour; a foreground set elsewhere selects its swatch.
#pragma once

#include <QString>
#include <array>

#include "base/io/palette_files.h"
#include "ui/panels/widget_panel_frame.h"

class QAction;
class QComboBox;
class QLabel;
class WidgetPaletteGrid;

namespace neet {
class CToolOptions;
}

class WidgetPalette : public WidgetPanelFrame {
    Q_OBJECT

public:
    // Null options: the process-wide brush manager's.
    explicit WidgetPalette(QWidget* parent = nullptr, neet::CToolOptions* options = nullptr);
    QSize sizeHint() const override;

    neet::TPaletteGroups& groups() { return palettes; }
    const neet::TPaletteGroups& groups() const { return palettes; }
    int currentGroup() const { return group; }
    // The current group's colours; show them again with selectGroup after a change.
    neet::TPalette& currentColors() { return palettes[size_t(group)]; }
    // 0..15 shows that group, keeping the grid's current index number; other values change
    // nothing but the controls.
    void selectGroup(int index);
    bool hasColors() const { return !palettes[size_t(group)].empty(); }
    // The combo's texts from the sixteen names.
    void setGroupNames(const std::array<QString, neet::kPaletteGroupCount>& names);
    // 1.0, or 1.3 for the large swatches.
    void setZoom(double zoom);
    // Asks, then empties the current group.
    void clearPalette();

    WidgetPaletteGrid* list() const { return grid; }
    QComboBox* groupCombo() const { return combo; }
    QAction* addAction() const { return actAdd; }
    QAction* deleteAction() const { return actDelete; }
    QLabel* nameLabel() const { return label; }

signals:
    // A swatch became the foreground colour: the colour panel follows.
    void foregroundPicked();
    // The groups changed in a way that is kept at once.
    void palettesChanged();

public slots:
    // Asks for a name and colour, then appends them to the current group and keeps the groups.
    void onAdd();
    // Asks for the current entry's new name and colour; kept with the others later.
    void onEdit();
    void onDelete();
    void updateControl();
    // The first swatch of the foreground's RGB becomes current.
    void syncPalette();
    void onComboSelect(int index);

private:
    void onEntrySelected(int index);

    neet::CToolOptions* options;
    neet::TPaletteGroups palettes;
    int group = 0;
    WidgetPaletteGrid* grid = nullptr;
    QComboBox* combo = nullptr;
    QAction* actAdd = nullptr;
    QAction* actDelete = nullptr;
    QLabel* label = nullptr;
};
