// The strips shown under the document area while a transform runs: WidgetTransform for the free
// box and the four-corner distort (nudges, flips, anchor, perspective, filter, OK and Cancel) and
// WidgetTransformMesh for the mesh (its size, filter, symmetry and lock options, OK and Cancel).
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace neet {
class CTransform;
}

// What the strips ask of the window. Unset hooks do nothing; an unset or null transform makes
// every option slot do nothing.
struct TTransformStripHooks {
    // The running transform of the active document, or null.
    std::function<neet::CTransform*()> transform;
    // The active document redrawn with the transform as it now is.
    std::function<void()> redraw;
    // The preview's sampling: 0 nearest, 1 bilinear, 2 bicubic.
    std::function<void(int)> setFilter;
    // The filter or anchor index chosen, kept for the next transform.
    std::function<void(int)> rememberFilter;
    std::function<void(int)> rememberAnchor;
    // OK applies the transform when it changed anything, else ends it; Cancel ends it.
    std::function<void()> ok;
    std::function<void()> cancel;
};

// Texts of the filter list and the anchor list, in index order.
enum : int { kTransformFilterCount = 3, kTransformAnchorCount = 2 };

class WidgetTransform : public QWidget {
    Q_OBJECT

public:
    explicit WidgetTransform(QWidget* parent = nullptr);
    void setHooks(TTransformStripHooks hooks);

    // Filled as a transform starts: the filter box enabled for layers it can resample smoothly,
    // the remembered filter and anchor, the perspective option as the transform has it.
    void prepare(bool filterEnabled, int filterIndex, int anchorIndex, bool perspective);
    int filterIndex() const;
    int anchorIndex() const;

    QToolButton* arrowButton(int i) const { return arrows[i]; }  // left, up, down, right
    QCheckBox* tenPixelBox() const { return tenPx; }
    QLabel* angleLabel() const { return angleText; }
    QPushButton* flipXButton() const { return flipX; }
    QPushButton* flipYButton() const { return flipY; }
    QComboBox* anchorBox() const { return anchor; }
    QCheckBox* perspectiveBox() const { return persp; }
    QComboBox* filterBox() const { return filter; }
    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }

public slots:
    void onLeft(bool b);
    void onUp(bool b);
    void onDown(bool b);
    void onRight(bool b);
    void on10px(bool b);
    void onFlipX(bool b);
    void onFlipY(bool b);
    void onPersp();
    void onButtonOk();
    void onButtonCancel();
    void onFilterSelect(int idx);
    void onAnchorSelect(int idx);
    // The angle in degrees in free mode, empty in the others.
    void updateInfo();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One state pushed, the translation moved by the step (10 with "10 px") times (dx, dy).
    void nudge(int dx, int dy);
    neet::CTransform* current() const;
    void redraw() const;

    TTransformStripHooks hooks;
    QToolButton* arrows[4] = {};
    QCheckBox* tenPx = nullptr;
    QLabel* angleText = nullptr;
    QPushButton* flipX = nullptr;
    QPushButton* flipY = nullptr;
    QComboBox* anchor = nullptr;
    QCheckBox* persp = nullptr;
    QComboBox* filter = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

class WidgetTransformMesh : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxCells = 12;
    static constexpr int kStartIndex = 3;  // 4 cells

    explicit WidgetTransformMesh(QWidget* parent = nullptr);
    void setHooks(TTransformStripHooks hooks);

    // Filled as a mesh transform starts: the mesh takes the boxes' size, the options show the
    // transform's.
    void prepare(bool filterEnabled, int filterIndex, bool lock, bool symmetryX, bool symmetryY);
    int filterIndex() const;
    // Mesh points across and down: the cells shown plus one.
    int meshColumns() const;
    int meshRows() const;

    QComboBox* columnBox() const { return divX; }
    QComboBox* rowBox() const { return divY; }
    QComboBox* filterBox() const { return filter; }
    QCheckBox* symmetryXBox() const { return symmX; }
    QCheckBox* symmetryYBox() const { return symmY; }
    QCheckBox* lockBox() const { return lock; }
    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }

public slots:
    void onDivX(int index);
    void onDivY(int index);
    void onButtonOk();
    void onButtonCancel();
    void onFilterSelect(int idx);
    void onCheckSymm(bool b);
    void onCheckLock(bool b);
    // The two symmetry boxes copied into the transform.
    void applyOptions();
    // The size boxes and symmetry boxes shown as the transform now has them (after an undo),
    // without pushing a state or resizing the mesh.
    void followTransform();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One cell by one cell is never made: the other box goes to 2 cells first. Each size edit
    // pushes one state, the other box's change included.
    void resizeMesh(QComboBox* other, int index);
    neet::CTransform* current() const;

    bool resizing = false;
    TTransformStripHooks hooks;
    QComboBox* divX = nullptr;
    QComboBox* divY = nullptr;
    QComboBox* filter = nullptr;
    QCheckBox* symmX = nullptr;
    QCheckBox* symmY = nullptr;
    QCheckBox* lock = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
