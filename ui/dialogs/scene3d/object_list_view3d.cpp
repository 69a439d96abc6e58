/*
 * Turns mouse input and a borrowed scene into a scrollable list of rows drawn into an off-screen
 * image. The mouse methods store the last and pressed positions, and hitRow and dropRow derive
 * object indexes from these, the scroll value and the row height. compose uses the same functions
 * as the release handler, so the drag feedback and the actual move follow one rule. Rows count
 * from the top and objects from the bottom, with indexOfRow converting between them.
 */
#include "ui/dialogs/scene3d/object_list_view3d.h"

#include <QAbstractSlider>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "base/io/convert.h"
#include "base/numeric/pixel_value.h"
#include "base/system/key_state.h"
#include "base/system/ui_scale.h"
#include "base/system/wait_cursor.h"
#include "image/plain/image_ops.h"
#include "image/qt/screen_image.h"
#include "image/raster/circle.h"
#include "image/raster/dab.h"
#include "image/raster/line.h"
#include "image/spans/paint_init.h"
#include "ui/widgets/color_picker.h"

namespace {

constexpr int kColumn = 20;  // visibility column, design pixels

QString number(double v) {
    return QString::fromStdWString(neet::FormatDoubleW(v, 2));
}

int column() {
    return neet::ScaleUI(kColumn);
}

void disc(neet::CImage32& image, double x, double y, double r, uint32_t colour, int opacity) {
    neet::TCircleFillOption options;
    options.colour = colour;
    options.opacity = static_cast<uint8_t>(opacity);
    neet::FillCircleAA(options, image, neet::TCircle{x, y, r});
}

}  // namespace

// Sizes are formatted with two decimals; a kind without a case gives an empty line.
QString objectKindLine3D(const neet::C3DObject& o) {
    switch (o.kind) {
        case neet::k3DCamera:
            return QString("Camera [") + number(o.camera.fov) + " deg]";
        case neet::k3DBox:
            return "Box [" + number(o.boxW) + " x " + number(o.boxH) + " x " + number(o.boxD) +
                   " cm]";
        case neet::k3DPlane:
            return "Plane [" + number(o.planeX) + " x " + number(o.planeZ) + " cm]";
        case neet::k3DRoof:
            return "Roof [" + number(o.roofW) + " x " + number(o.roofH) + " x " + number(o.roofD) +
                   " cm]";
        case neet::k3DStairway:
            return "Stairway [" + number(o.stairW) + " x " + number(o.stairH) + " x " +
                   number(o.stairD) + " cm]";
        case neet::k3DMesh:
            return "Obj [" + QString::number(o.GetMeshData().VertexCount()) + " vertices]";
        default:
            return QString();
    }
}

ObjectListView3D::ObjectListView3D()
    : listImage(new neet::CImageView()),
      rowImage(new neet::CImageViewWin32()),
      keyDown([](int vk) { return neet::IsKeyDown(vk); }) {}

ObjectListView3D::~ObjectListView3D() {
    delete listImage;
    delete rowImage;
}

void ObjectListView3D::attach(QAbstractSlider* scrollBar, int y) {
    scroll = scrollBar;
    originY = y;
}

// Both pointers are borrowed and must outlive the binding. Source and hover are indexes into the
// previous list, so they are dropped, and resizing to the same size refreshes the scroll range for
// the new count.
void ObjectListView3D::bind(neet::C3DObjectList* l, neet::C3DCamera* c) {
    list = l;
    camera = c;
    source = -1;
    hover = -1;
    dragging = false;
    mouseDown = false;
    resize(listImage->width, listImage->height);
}

int ObjectListView3D::rowHeight() const {
    return neet::ScaleUI(40);
}

int ObjectListView3D::scrollValue() const {
    return scroll ? scroll->value() : 0;
}

// Of 5 objects, row 0 is index 4 and row 4 is index 0. A row outside the list, or a missing list,
// gives -1, so a caller holding an index of 0 or more knows that the list exists.
int ObjectListView3D::indexOfRow(int r) const {
    const int n = list ? list->GetCount() : 0;
    return r >= 0 && r < n ? n - 1 - r : -1;
}

int ObjectListView3D::hitRow() const {
    if (lastY < 0 || lastY >= listImage->height) return -1;
    // With rows of 40 pixels, a scroll value of 20 and lastY 70, the row is 90 / 40 = 2.
    return indexOfRow((scrollValue() + lastY) / rowHeight());
}

// The pointer has to travel half a row before a drop counts, and half a row is taken off towards
// the press point. With 40-pixel rows, 5 objects and a press at 20 (index 4), moving to 50 gives
// 30 / 40 = row 0, still the source; at 65 it gives 45 / 40 = row 1, index 3. Callers therefore
// also have to rule out the source itself.
int ObjectListView3D::dropRow() const {
    if (!dragging || lastY < 0 || lastY >= listImage->height) return -1;
    if (hitRow() == source) return -1;
    const int half = rowHeight() / 2;
    if (std::abs(lastY - pressY) < half) return -1;
    int v = scrollValue() + lastY;
    v += lastY > pressY ? -half : half;
    if (v < 0) return -1;
    return indexOfRow(v / rowHeight());
}

void ObjectListView3D::hitTest(int x, int y, int button) {
    mouseDown = true;
    lastX = pressX = x - originX;
    lastY = pressY = y - originY;
    if (pressX < 0) return;
    // The flag set by doubleClick is spent here: this press records its position but toggles,
    // selects and drags nothing.
    if (swallow) {
        swallow = false;
        mouseDown = false;
        return;
    }
    const int index = hitRow();
    // A negative index also covers a missing list, so the list is used freely below.
    if (index < 0 || button != 1) return;
    neet::C3DObject* o = list->GetItem(index);
    if (pressX < column()) {
        // Ctrl flips each other object separately and leaves the clicked one alone, so a mix of
        // shown and hidden objects is inverted, not made uniform. Cameras keep their flag in both
        // branches.
        if (ctrlHeld()) {
            for (int i = 0; i < list->GetCount(); ++i) {
                neet::C3DObject* other = list->GetItem(i);
                if (i != index && other->kind != neet::k3DCamera) other->visible = !other->visible;
            }
        } else if (o->kind != neet::k3DCamera) {
            o->visible = !o->visible;
        }
        return;
    }
    if (index != list->GetCurrent()) {
        neet::CWaitCursorScope wait;
        list->SetCurrent(index);
        list->SelectOnly(index);
    }
    // Runs even when the row was already current, so clicking a camera again returns the view to
    // that camera's stored parameters.
    if (o->kind == neet::k3DCamera && camera) camera->SetFromParams(o->camera);
    // Reached only by presses right of the visibility column, so toggling visibility never starts
    // a drag.
    source = index;
    dragging = true;
}

// Gives the object index under the last position, or -1 in the visibility column and where there
// is no row.
int ObjectListView3D::doubleClick() {
    swallow = true;
    if (lastX >= 0 && lastX < column()) {
        hitTest(lastX + originX, lastY + originY, 1);
        return -1;
    }
    return hitRow();
}

void ObjectListView3D::mouseMove(int x, int y) {
    lastX = x - originX;
    lastY = y - originY;
    hover = hitRow();
}

void ObjectListView3D::mouseRelease() {
    // Read before the reset below, because dropRow depends on dragging and source.
    const int target = dropRow();
    if (list && source >= 0 && target >= 0 && target != source) {
        neet::CWaitCursorScope wait;
        list->Move(target, source);
    }
    source = -1;
    dragging = false;
    mouseDown = false;
}

void ObjectListView3D::resize(int width, int height) {
    // At least one pixel each way, so a collapsed widget still has an image to compose into.
    listImage->Resize(std::max(width, 1), std::max(height, 1));
    if (list && scroll)
        setupSliderRangeStep(scroll, list->GetCount(), rowHeight(), listImage->height);
}

// c tells where the pointer is: 0 outside the visibility column, 1 inside it, 2 inside it with
// Ctrl held. target is the drop index during a visible drag and -1 otherwise; the hover tint is
// left out while dragging.
void ObjectListView3D::composeRow(neet::CImageViewWin32& row, int index, int c, int target) {
    const bool dark = neet::IsDarkTheme();
    const neet::C3DObject* o = list->GetItem(index);
    const bool isCamera = o->kind == neet::k3DCamera;
    const int w = row.width, h = row.height, col = column();
    neet::Fill(row, dark ? 0xff5c5c5cu : 0xffffffffu);
    if (index == list->GetCurrent())
        neet::BlendRect(row, col, 0, w - col, h, neet::UIColorDefault(), dark ? 196 : 128);
    if (index == hover && target < 0 && c == 0)
        neet::BlendRect(row, col, 0, w - col, h, neet::UIColorDefault(), 24);
    neet::DrawRect32(row, 0, 0, col, h, 0xff000000u, 128);
    if (o->visible) {
        const double cx = col / 2, cy = h / 2;
        if (dark) {
            disc(row, cx, cy, neet::ScaleUIf(5), 0xffffffffu, 160);
            disc(row, cx, cy, neet::ScaleUIf(2.5), 0xffffffffu, 160);
        } else {
            disc(row, cx, cy, neet::ScaleUIf(5), 0xff000000u, isCamera ? 16 : 64);
            disc(row, cx, cy, neet::ScaleUIf(2.5), 0xff000000u, isCamera ? 24 : 96);
        }
    }
    // The tint previews the click: the hovered row alone, or with Ctrl the rows other than it.
    if ((c == 1 && index == hover) || (c == 2 && index != hover))
        neet::BlendRect(row, 0, 0, col, h, 0xffff0000u, 12);
    if (row.Image()) {
        // The painter ends with this block, before the frame and the swatch are drawn over the
        // row.
        QPainter p(row.Image());
        p.setPen(dark ? Qt::white : Qt::black);
        const QString marker = isCamera && o->defaultCamera ? "*" : "";
        const int x = neet::ScaleUI(kColumn + 8);
        QFont font = p.font();
        font.setPixelSize(neet::ScaleUI(12));
        font.setBold(false);
        p.setFont(font);
        p.drawText(x, neet::ScaleUI(10) + 5, marker + objectKindLine3D(*o));
        font.setPixelSize(neet::ScaleUI(14));
        font.setBold(index == list->GetCurrent());
        p.setFont(font);
        p.drawText(x, neet::ScaleUI(18 + 10) + 5, marker + QString::fromStdWString(o->name));
    }
    neet::DrawRect32(row, 0, 0, w, h, 0xff000000u, 255);
    if (!isCamera) {
        const int s = neet::ScaleUI(10), m = neet::ScaleUI(5);
        // The grey square is one pixel larger on each side and frames the swatch: with w 200, h
        // 40, s 10 and m 5 it starts at (184, 24) and the colour at (185, 25).
        neet::FillRect(row, w - s - 6, h - s - m - 1, s + 2, s + 2, 0xff808080u);
        neet::FillRect(row, w - s - 5, h - s - m, s, s, o->GetColor());
    }
}

void ObjectListView3D::compose() {
    neet::Fill(*listImage, neet::ThemeColorGrey());
    if (!list) return;
    const int rh = rowHeight(), w = listImage->width, sv = scrollValue();
    int c = 0;
    if (lastX >= 0 && lastX < column()) c = ctrlHeld() ? 2 : 1;
    const int target = dropRow();
    // The pressed row is also the current one, so a target equal to it means no move and shows no
    // drag.
    const bool showsDrag = target >= 0 && target != list->GetCurrent();
    rowImage->Resize(w, rh);
    neet::CImage32 dragImage;
    for (int r = 0; r < list->GetCount(); ++r) {
        const int top = r * rh - sv;
        // Rows wholly above or below the image are skipped.
        if (top + rh <= 0 || top >= listImage->height) continue;
        const int index = indexOfRow(r);
        composeRow(*rowImage, index, c, showsDrag ? target : -1);
        int shift = 0;
        if (showsDrag) {
            // Dragging index 4 down to 2 shifts indexes 2 to 4 up by 10 pixels; dragging upwards
            // shifts the range down, hinting at the gap.
            const int lo = std::min(source, target), hi = std::max(source, target);
            if (index >= lo && index <= hi) shift = target > source ? 10 : -10;
        }
        neet::TPaintContext32 ctx;
        neet::InitPaintContext32(ctx, neet::kOpNormal);
        ctx.opacity = showsDrag && index == source ? 64 : 255;
        // rowImage is reused for the next row, so the dragged row is copied now. It stays faintly
        // in place while the copy, pasted after the loop to lie on top, follows the pointer.
        if (showsDrag && index == source && dragImage.Resize(w, rh))
            neet::Paste<neet::CImage32>(dragImage, 0, 0, *rowImage);
        neet::Blt(*listImage, ctx, 0, top + shift, *rowImage, 0, 0, w, rh);
    }
    // The width test fails when the source row was scrolled out of view and never copied.
    if (showsDrag && dragImage.width == w)
        neet::Paste<neet::CImage32>(*listImage, lastX - pressX + 50, lastY - rh / 2, dragImage);
}

void ObjectListView3D::paint(QPainter* painter) {
    // Composed anew for each paint, so changes to hover, drag or scene need no separate
    // invalidation of the image.
    compose();
    listImage->Draw(painter, originX, originY);
}
