// Edit > Canvas Expansion: empty canvas added on the ticked edges, each amount in a unit. What
// the user enters is kept for the next opening, cancelled or not.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QHideEvent;
class QLineEdit;
class QShowEvent;

namespace neet {
class KeshelCanvas;
}

class DialogCanvasExpansion : public QDialog {
    Q_OBJECT

public:
    // Edges in this order.
    enum { kAbove, kBelow, kLeft, kRight, kEdges };

    explicit DialogCanvasExpansion(QWidget* parent = nullptr);

    // The canvas whose resolution converts cm and inch.
    void setCanvas(neet::KeshelCanvas* value) { canvas = value; }
    // Edge i in pixels: 0 when unticked, else the field held to 0..20000.
    int edgePixels(int i) const;
    // The field of edge i shows its kept amount in the unit.
    void showEdgeInUnit(int i, int unit);

    QCheckBox* edgeBox(int i) const { return boxes[i]; }
    QLineEdit* edgeField(int i) const { return edits[i]; }
    QComboBox* edgeUnit(int i) const { return units[i]; }

    // Back to the first opening's choices (tests).
    static void resetStored();

public slots:
    void onCheck(bool b);
    void onEdit0(const QString& s);
    void onEdit1(const QString& s);
    void onEdit2(const QString& s);
    void onEdit3(const QString& s);
    void onCombo0(int index);
    void onCombo1(int index);
    void onCombo2(int index);
    void onCombo3(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int dpi() const;
    void edited(int i);

    neet::KeshelCanvas* canvas = nullptr;
    QCheckBox* boxes[kEdges] = {};
    QLineEdit* edits[kEdges] = {};
    QComboBox* units[kEdges] = {};
    int amount[kEdges] = {};
};
