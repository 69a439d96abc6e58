// The 3D perspective editor: the dialog with its mode tool bar and status line, the 3D view
// widget holding the working scene, the side panel with the property rows, the object list and
// the add, duplicate and delete tool bar, and the object name dialog. The dialog edits a copy;
// the caller copies it back only when the dialog is accepted.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/geometry/rect.h"
#include "engine/scene3d/scene3d.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QToolBar;
class ObjectListView3D;
class Dialog3D;

namespace neet {
class C3DView;
class CImage32;
}  // namespace neet

class Widget3D : public QWidget {
    Q_OBJECT

public:
    explicit Widget3D(Dialog3D* owner);
    ~Widget3D() override;

    // The working scene becomes a copy of list and of the camera pose, culling and shadowing of
    // camera; rect is the shape's place on the canvas, whose size gives the view's aspect.
    void setScene(const neet::C3DObjectList& list, const neet::C3DScene& camera,
                  const neet::TRect& rect);
    void updateBackground();
    void sceneChanged();
    void updateCursor();
    void renderView();

    neet::C3DObjectList& list() { return objects; }
    neet::C3DScene& scene() { return working; }
    neet::C3DView& view() { return *controller; }
    const neet::TRect& shapeRect() const { return rect; }
    // Renders the canvas inside rect at w x h for the composite background; unset shows none.
    std::function<bool(const neet::TRect& rect, int w, int h, neet::CImage32& out)> canvasSource;
    bool wheelReverse = false;
    int wheelSum = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Dialog3D* owner;
    neet::C3DObjectList objects;
    neet::C3DScene working;
    std::unique_ptr<neet::C3DView> controller;
    std::unique_ptr<neet::CImage32> icons[3];
    std::unique_ptr<neet::CImage32> background;
    neet::TRect rect{0, 0, 0, 0};
    bool held = false;
};

class Widget3DPanelList : public QWidget {
    Q_OBJECT

public:
    explicit Widget3DPanelList(Dialog3D* owner);
    ~Widget3DPanelList() override;
    ObjectListView3D& view() { return *listView; }
    QScrollBar* scrollBar() const { return scroll; }
    QSize sizeHint() const override;

public slots:
    void onScroll(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Dialog3D* owner;
    QScrollBar* scroll;
    std::unique_ptr<ObjectListView3D> listView;
};

class Widget3DPanelProp : public QWidget {
    Q_OBJECT

public:
    explicit Widget3DPanelProp(Dialog3D* owner);
    void updateFromSelection();
    void showRowsForKind(int kind);
    void updateButtonState();
    QSize sizeHint() const override;

    QLineEdit* sizeEdit[3];
    QSpinBox* divLong;
    QSpinBox* divShort;
    QSlider* fov;
    QLabel* fovValue;
    QCheckBox* defaultCamera;
    QPushButton* update;
    int shownKind = 0;

public slots:
    void onEditControl();
    void onSlider(int v);
    void onCheck(bool b);
    void onButton(bool b);

private:
    void applyCubeRule(bool equal);
    void changed();

    Dialog3D* owner;
    bool updating = false;
    QWidget* rows[8];
};

class Widget3DPanel : public QWidget {
    Q_OBJECT

public:
    explicit Widget3DPanel(Dialog3D* owner);
    void updateButtons();
    QSize sizeHint() const override;

    Widget3DPanelProp* prop;
    Widget3DPanelList* list;
    QAction* addBox;
    QAction* addPlane;
    QAction* addCamera;
    QAction* duplicate;
    QAction* remove;
    QPushButton* ok;

public slots:
    void onAddBox(bool checked);
    void onAddPlane(bool checked);
    void onAddCamera(bool checked);
    void onDuplicate(bool checked);
    void onDelete(bool checked);

private:
    Dialog3D* owner;
};

class Dialog3DProp : public QDialog {
    Q_OBJECT

public:
    Dialog3DProp(const QString& name, QWidget* parent);
    QString name() const;
    QLineEdit* nameEdit;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class Dialog3D : public QDialog {
    Q_OBJECT

public:
    // The program's one editor, made on first use.
    static Dialog3D* instance();
    explicit Dialog3D(QWidget* parent = nullptr);
    ~Dialog3D() override;

    // Loads a copy of a shape's scene (its objects, camera and place on the canvas).
    void setLayer(const neet::C3DObjectList& list, const neet::C3DScene& camera,
                  const neet::TRect& rect);
    // Copies the working scene back into a shape's objects and camera.
    void storeToLayer(neet::C3DObjectList& list, neet::C3DScene& camera);
    static QString text(int id);

    void updateStatusText();
    void refreshPanels();
    bool isModified() const;
    // Ask before closing with changes; tests answer through it without a message box.
    std::function<bool()> confirmDiscard;
    QSize sizeHint() const override;

    Widget3D* view3d;
    Widget3DPanel* panel;
    QLabel* status;
    QAction* actCamera;
    QAction* actSelect;
    QAction* actMove;
    QAction* actRotate;
    QAction* actMerge;
    QAction* actGround;

public slots:
    void onButtonOk(bool b);
    void onActionCamera(bool b);
    void onActionSelect(bool b);
    void onActionMove(bool b);
    void onActionRotate(bool b);
    void onActionMerge(bool b);
    void onActionGround(bool b);
    // Closing without OK: asks first when the scene was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseTool(int mode);
};
