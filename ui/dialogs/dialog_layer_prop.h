// The layer properties dialog: name, draft and emission flags, the drawing colour of 1- and 8-bit
// layers (typed, picked or taken from the palette), the halftone screen of 8-bit layers, the
// watercolour edge of 32- and 64-bit layers and an animation layer's frame count. Colour,
// halftone and effect apply live to the layer the dialog was opened for; OK keeps them as one
// history step holding the state from before the dialog, Cancel puts that state back.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <cstdint>

#include "base/io/palette_files.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QSpinBox;
class QShowEvent;
class QHideEvent;
class WidgetCanvas;
class WidgetColorLayer;
class WidgetPaletteGrid;
class WidgetTrackbarStep;

namespace neet {
class CImage32;
}

// The halftone density text as the dialog reads it: not a number gives 60, below 10 gives 10,
// above 100 gives 100.
int HalftoneLinesOfText(const QString& text);

class DialogLayerProp : public QDialog {
    Q_OBJECT

public:
    // Builds the controls for the layer's kind and keeps its property block and effect settings
    // for Cancel and for the history step. canvas: the window the layer lives in (its redraws
    // follow the live changes); animeRow: the frame-count row is shown.
    DialogLayerProp(const neet::CImage32& thumbnail, neet::CMangaLayer* layer, WidgetCanvas* canvas,
                    bool animeRow, QWidget* parent = nullptr);
    ~DialogLayerProp() override;

    // The whole dialog for layer index of the canvas's document: filled, run modally, kept or
    // reverted. Vector and text layers, and an index that names no layer, open nothing. True
    // when it was accepted.
    static bool readLayer(WidgetCanvas* canvas, int index);

    // OK: the saved state back, one unlabelled property step for the layer, then the dialog's
    // values. False, the layer as before the dialog, when the step could not be recorded.
    bool commit();
    // Cancel: the saved state back.
    void revert();

    // The halftone choice as layer values: type 0 (off) to 3, and the line count.
    int halftoneType() const;
    int halftoneLines() const;

    QSize sizeHint() const override;

    neet::CMangaLayer* layer() const { return target; }
    QLineEdit* nameField() const { return nameEdit; }
    QLineEdit* channelField(int channel) const { return channelEdits[channel]; }
    WidgetColorLayer* picker() const { return colorPicker; }
    QCheckBox* halftoneCheck() const { return halftoneOn; }
    QComboBox* halftoneTypeCombo() const { return halftoneKind; }
    QComboBox* densityCombo() const { return density; }
    QComboBox* effectCombo() const { return effect; }
    WidgetTrackbarStep* widthBar() const { return edgeWidth; }
    QLabel* widthLabel() const { return edgeWidthLabel; }
    QCheckBox* ignoreCheck() const { return ignoreEdges; }
    QSpinBox* frameSpin() const { return frames; }
    QCheckBox* draftCheck() const { return draft; }

    // Live application, all to the dialog's layer.
    void applyColor(uint32_t colour);
    void applyHalftone();
    void afterEffectChange();
    void setColorEdits(uint32_t colour);
    void showPaletteEntry(int index);

    static void resetRemembered();

public slots:
    void onEditR(QString s);
    void onEditG(QString s);
    void onEditB(QString s);
    void onCheckHalftone(bool b);
    void onComboHalftone(int index);
    void onComboEffect();
    void onCheckIgnore(bool b);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onPaletteHover();
    void onPalettePick(int index);
    static void onPickerChanged();
    static void onWidthTracking();
    static void onWidthChanged();

    void editChannel(const QString& s, int shift);
    void setHalftone(const neet::CMangaLayerProp& prop);
    void setEffect();
    void updateEffectControls();
    void restoreSaved();
    void refreshCanvas();

    neet::CMangaLayer* target;
    WidgetCanvas* canvas;
    neet::CMangaLayerProp savedProp;
    neet::CMangaLayerEffect savedEffect;

    QLineEdit* nameEdit = nullptr;
    QLineEdit* channelEdits[3] = {};
    WidgetColorLayer* colorPicker = nullptr;
    // A copy of the palette panel's current group: clicks here never reach the panel's own.
    neet::TPalette paletteColors;
    WidgetPaletteGrid* palette = nullptr;
    QLabel* paletteEntry = nullptr;
    QCheckBox* halftoneOn = nullptr;
    QComboBox* halftoneKind = nullptr;
    QComboBox* density = nullptr;
    QLabel* linesLabel = nullptr;
    QComboBox* effect = nullptr;
    WidgetTrackbarStep* edgeWidth = nullptr;
    QLabel* edgeWidthLabel = nullptr;
    QCheckBox* ignoreEdges = nullptr;
    QSpinBox* frames = nullptr;
    QCheckBox* draft = nullptr;
    QCheckBox* emission = nullptr;
    bool widthActive = false;
};
