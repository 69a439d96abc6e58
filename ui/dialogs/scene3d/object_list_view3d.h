// The object list of the 3D perspective editor: one row per scene object, last object on top,
// with a visibility column, a kind line with the main sizes, the name and a colour swatch; rows
// are picked, hidden and shown, and dragged to reorder the objects.
#pragma once

#include <QString>
#include <functional>

#include "engine/scene3d/object3d.h"

class QAbstractSlider;
class QPainter;

namespace neet {
class CImage32;
class CImageView;
class CImageViewWin32;
}  // namespace neet

// The kind line of a row ("Box [100.00 x 100.00 x 100.00 cm]" and so on).
QString objectKindLine3D(const neet::C3DObject& object);

class ObjectListView3D {
public:
    using KeyQuery = std::function<bool(int)>;

    ObjectListView3D();
    ~ObjectListView3D();
    ObjectListView3D(const ObjectListView3D&) = delete;
    ObjectListView3D& operator=(const ObjectListView3D&) = delete;

    void attach(QAbstractSlider* scrollBar, int originY);
    // The scene it shows; null shows nothing.
    void bind(neet::C3DObjectList* list, neet::C3DCamera* camera);
    // Held keys (Ctrl) are asked through this; tests inject their own.
    void setKeyQuery(KeyQuery query) { keyDown = std::move(query); }

    void hitTest(int x, int y, int button);
    int doubleClick();
    void mouseMove(int x, int y);
    void mouseRelease();
    void resize(int width, int height);
    void paint(QPainter* painter);
    // Composes the rows into the list image without drawing it anywhere.
    void compose();
    int rowHeight() const;

    int hitRow() const;
    int dropRow() const;
    int hoverIndex() const { return hover; }
    int dragSource() const { return source; }
    bool isDragging() const { return dragging; }
    const neet::CImageView& image() const { return *listImage; }

private:
    int indexOfRow(int r) const;
    int scrollValue() const;
    bool ctrlHeld() const { return keyDown && keyDown(0x11); }
    void composeRow(neet::CImageViewWin32& row, int index, int column, int target);

    QAbstractSlider* scroll = nullptr;
    neet::C3DObjectList* list = nullptr;
    neet::C3DCamera* camera = nullptr;
    int originY = 0;
    int originX = 0;
    neet::CImageView* listImage;
    neet::CImageViewWin32* rowImage;
    bool mouseDown = false;
    int lastX = -1;
    int lastY = -1;
    int pressX = 0;
    int pressY = 0;
    bool dragging = false;
    int source = -1;
    bool swallow = false;
    int hover = -1;
    KeyQuery keyDown;
};
