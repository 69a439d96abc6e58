// The layer-align dialog: where the selected layers go (an edge or centre line), whether their
// edge or their centre is placed, and what they are aligned to (the selected layers' union or
// the selection). Every change previews at once; the three choices are kept for the run.
#pragma once

#include "ui/dialogs/filter/dialog_filter_frame.h"

class QComboBox;

class DialogFilterAlign : public DialogFilterFrame {
    Q_OBJECT

public:
    explicit DialogFilterAlign(QWidget* parent = nullptr);

    int positionIndex() const;
    int baseIndex() const;
    int referenceIndex() const;
    QComboBox* positionCombo() const { return position; }
    QComboBox* baseCombo() const { return base; }
    QComboBox* referenceCombo() const { return reference; }

    // Forgets the kept choices and position, as a new run starts.
    static void forgetSettings();

protected:
    void updatePreview(neet::KeshelCanvas& canvas) override;
    // The launcher aligns the layers itself, from the three choices.
    void applyFilter() override {}
    bool previewsOnShow() const override { return true; }

public slots:
    void onComboPos(int value);
    void onComboBase(int value);
    void onComboRef(int value);

private:
    void enableBase();

    QComboBox* position = nullptr;
    QComboBox* base = nullptr;
    QComboBox* reference = nullptr;
};

// Layer > Align: the dialog on the canvas; OK moves the selected layers as one step, Cancel
// leaves them where they were. True when accepted.
class WidgetCanvas;
bool runLayerAlign(WidgetCanvas& canvas);
