/*
 * Turns mouse input into changes of a 3D scene's camera or current object, then redraws the scene
 * off screen and paints the result. A press records the pointer position and the sliders it hit,
 * later moves work from that state, and the release ends it. The scene and its shadows are
 * rendered into two images of equal size, which are composed centred in the display image, so
 * picking has to undo that centring. Resize comes before any drawing, because Render returns early
 * while the display has no image.
 */
#include "engine/scene3d/view3d.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/system/key_state.h"
#include "image/plain/image_ops.h"
#include "image/plain/pixel_access.h"
#include "image/qt/screen_image.h"
#include "image/raster/line.h"
#include "image/spans/paint_init.h"

namespace neet {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kShadowKey = 0xffff0000u;
constexpr uint32_t kChecker0 = 0xffd0d0d0u;
constexpr uint32_t kChecker1 = 0xffe8e8e8u;
// Sides of the rendered area: past this a mistaken frame would only ask for gigabytes.
constexpr int kMaxRenderSide = 16384;

}  // namespace

// The step depends on the distance before the step, so zooming in and out are not exact inverses
// across a threshold: 10 steps in by 2 to 8, and 8 steps out by 1 to 9. The absolute value keeps
// the table usable when the distance has passed zero.
double ZoomStep3D(double distance) {
    const double d = std::fabs(distance);
    if (d < 10) return 1;
    if (d < 30) return 2;
    if (d < 100) return 5;
    if (d < 400) return 10;
    if (d < 600) return 15;
    if (d < 800) return 20;
    if (d < 2000) return 40;
    return 100;
}

double PanFactor3D(double distance) {
    const double d = std::fabs(distance);
    if (d < 10) return 0.1;
    if (d < 30) return 0.25;
    if (d < 100) return 0.5;
    if (d < 500) return 1;
    if (d < 1000) return 2;
    return 5;
}

double MoveFactor3D(double distance) {
    const double d = std::fabs(distance);
    if (d < 300) return 0.25;
    if (d < 1000) return 1;
    if (d < 3000) return 2;
    return 5;
}

double SliderAngle3D(int p, int start, int length) {
    // With start 590 and length 180, p = 725 lies 45 pixels past the middle and gives pi/2. The
    // clamp matters because a drag goes on after the pointer has left the slider.
    const double a = (p - length / 2 - start) / 90.0 * kPi;
    return std::clamp(a, -kPi, kPi);
}

// The three images are owned here and freed by the destructor; the scene and the background are
// only borrowed and must outlive their use by the view.
C3DView::C3DView(C3DScene* s, double scale)
    : scene(s),
      uiScale(scale),
      display(new CImageView()),
      renderImage(new CImage32()),
      shadowImage(new CImage32()),
      keyDown([](int vk) { return IsKeyDown(vk); }) {}

C3DView::~C3DView() {
    delete display;
    delete renderImage;
    delete shadowImage;
}

int C3DView::RenderWidth() const {
    return renderImage->width;
}

int C3DView::RenderHeight() const {
    return renderImage->height;
}

void C3DView::SetRenderFrame(int w, int h) {
    // Only stores the frame. The images take the new aspect at the next Resize.
    renderFrame = TRect{0, 0, std::clamp(w, 1, kMaxRenderSide), std::clamp(h, 1, kMaxRenderSide)};
}

TRect C3DView::SliderRect(int which) const {
    const int W = display->width, H = display->height;
    const double s = uiScale;
    // The sliders follow the display, not the rendered area. At scale 1 on an 800 pixel wide
    // display, yaw covers x 590 to 769 and y 10 to 29, and pitch starts at x 770, y 30, so the two
    // meet at a corner without overlapping.
    const int s10 = static_cast<int>(10 * s), s20 = static_cast<int>(20 * s),
              s180 = static_cast<int>(180 * s);
    switch (which) {
        case kSliderYaw:
            return TRect{W - s20 - s180 - s10, s10, s180, s20};
        case kSliderPitch:
            return TRect{W - s20 - s10, s20 + s10, s20, s180};
        default:
            return TRect{s10, H - s20 - s10, s180, s20};
    }
}

bool C3DView::IsCameraDrag() const {
    const bool ctrl = Key(kVkControl);
    // Control separates orbit and pan from zoom, so this and IsZoomDrag are never both true for
    // the same keys. In camera mode with only Control held both are false, and a drag falls
    // through to the move tool.
    return ((cameraMode || Key(kVkSpace)) && !ctrl) || (Key(kVkAlt) && !ctrl);
}

bool C3DView::IsZoomDrag() const {
    const bool ctrl = Key(kVkControl);
    return (Key(kVkSpace) && ctrl) || (Key(kVkAlt) && ctrl);
}

bool C3DView::CanRotateYaw(const C3DObject* o) const {
    return o && toolMode == kToolRotate && !o->billboard && !o->IsGround() && o->kind != k3DCamera;
}

bool C3DView::ShowsSliders(const C3DObject* o) const {
    return o && o->kind != k3DCamera && toolMode == kToolRotate && !o->IsGround();
}

// Offset of a slider's value mark from its middle; angles from a file may be anything.
static int MarkOffset(double radians, double per360, int length) {
    const double v = radians * (180.0 / kPi) / per360 * length;
    // Converting a double outside the int range is undefined, so the value is clamped first; a
    // result that is not finite puts the mark in the middle.
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6, 1e6)) : 0;
}

static bool Contains(const TRect& r, int x, int y) {
    // The right and bottom sides are excluded, so a point on the shared border of two touching
    // rectangles belongs to just one.
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

int C3DView::MousePress(QPainter* painter, int x, int y, int b) {
    button = b;
    lastX = x;
    lastY = y;
    pressed = true;
    C3DObjectList* list = List();
    if (toolMode == kToolRotate) {
        // The loop does not stop at the first hit: on a display too small to keep the sliders
        // apart, one press can take several. Button 1 starts a drag, any other button resets that
        // angle to zero.
        for (int k = 0; k < 3; ++k) {
            if (!Contains(SliderRect(k), x, y)) continue;
            if (b == 1) {
                sliderDrag[k] = true;
            } else if (C3DObject* o = list ? list->GetCurrentItem() : nullptr) {
                (k == kSliderYaw ? o->ry : k == kSliderPitch ? o->rx : o->rz) = 0.0;
                modified = true;
            }
        }
    }
    if (toolMode == kToolSelect && list && !Key(kVkAlt) && !Key(kVkControl) && !Key(kVkSpace)) {
        // A miss gives -1 and selects the ground instead. If there is no valid index after that,
        // the selection stays as it was.
        int e = PickAt(x, y);
        if (e != list->GetCurrent()) {
            if (e == -1) e = list->FindGround();
            if (e >= 0 && e < list->GetCount()) {
                list->SetCurrent(e);
                list->SelectOnly(e);
            }
        }
    }
    // Since lastX and lastY were just set, this move has a zero delta and shifts nothing, but a
    // slider reads the absolute position, so the angle jumps to the pressed point at once.
    return MouseMove(painter, x, y);
}

int C3DView::MouseMove(QPainter* painter, int x, int y) {
    if (!pressed) return kMoveNone;
    if (!scene) return kMoveNone;
    C3DObjectList* list = List();
    // Without a current object (a list emptied, or read without one) the camera still orbits,
    // pans and zooms; only the object edits need one.
    C3DObject* o = list ? list->GetCurrentItem() : nullptr;
    int result = kMoveNone;
    // The same condition as ShowsSliders, so an object drawn without sliders also refuses to be
    // turned; yaw goes through CanRotateYaw, which refuses billboards as well.
    const bool turnable = o && o->kind != k3DCamera && toolMode == kToolRotate && !o->IsGround();
    if (sliderDrag[kSliderYaw]) {
        result = kMoveRefused;
        if (CanRotateYaw(o)) {
            const TRect r = SliderRect(kSliderYaw);
            // Yaw is negated here, and DrawSliders subtracts its mark offset to match; changing
            // one sign alone would make the mark run away from the pointer.
            o->ry = -SliderAngle3D(x, r.x, r.w);
            result = kMoveAngle;
            modified = true;
        }
    }
    if (sliderDrag[kSliderPitch]) {
        result = kMoveRefused;
        if (turnable) {
            const TRect r = SliderRect(kSliderPitch);
            o->rx = SliderAngle3D(y, r.y, r.h);
            result = kMoveAngle;
            modified = true;
        }
    }
    if (sliderDrag[kSliderRoll]) {
        result = kMoveRefused;
        if (turnable) {
            const TRect r = SliderRect(kSliderRoll);
            o->rz = SliderAngle3D(x, r.x, r.w);
            result = kMoveAngle;
            modified = true;
        }
    }
    const int dx = x - lastX, dy = y - lastY;
    if (IsCameraDrag()) {
        if (button == 1) {
            // A drag of 100 pixels changes the angle by 1 radian.
            scene->rx -= dy * 0.01;
            scene->ry -= dx * 0.01;
        } else {
            const double g = PanFactor3D(scene->distance);
            // The screen's left and up directions are turned by the camera's angles, X before Y,
            // so the pan follows the screen at any orbit. At distance 200 the factor is 1, and 10
            // pixels move the target by 10.
            const TPoint3 L = RotatedY(RotatedX(TPoint3(-1, 0, 0), scene->rx), scene->ry);
            const TPoint3 U = RotatedY(RotatedX(TPoint3(0, 1, 0), scene->rx), scene->ry);
            scene->target = scene->target + L * (dx * g) + U * (dy * g);
        }
        modified = true;
    } else if (IsZoomDrag()) {
        // Only the sign of dy counts: each move event changes the distance by half a wheel step,
        // 7.5 at distance 500, however far the pointer went.
        if (dy > 0) scene->distance -= ZoomStep3D(scene->distance) * 0.5;
        if (dy < 0) scene->distance += ZoomStep3D(scene->distance) * 0.5;
        modified = true;
    } else if (toolMode == kToolMove && o && o->kind != k3DCamera) {
        if (o->IsGround()) {
            result = kMoveRefused;
        } else {
            // The drag is turned by the camera's yaw so that the object follows the pointer. At
            // distance 500 the factor is 1: dx 10 and dy 4 give MoveXZ(10, -4) at yaw 0 and about
            // (4, 10) at yaw pi/2.
            const double m = MoveFactor3D(scene->distance), r = scene->ry;
            if (button == 1)
                o->MoveXZ((std::cos(r) * dx + std::sin(r) * dy) * m,
                          (std::sin(r) * dx - std::cos(r) * dy) * m);
            else
                o->MoveY(-m * dy);
            result = kMoveMoved;
            modified = true;
        }
    }
    Render(painter);
    lastX = x;
    lastY = y;
    return result;
}

void C3DView::MouseRelease() {
    pressed = false;
    sliderDrag[0] = sliderDrag[1] = sliderDrag[2] = false;
}

void C3DView::ZoomIn(QPainter* painter) {
    scene->distance -= ZoomStep3D(scene->distance);
    Render(painter);
    modified = true;
}

void C3DView::ZoomOut(QPainter* painter) {
    scene->distance += ZoomStep3D(scene->distance);
    Render(painter);
    modified = true;
}

TRect C3DView::MapToImage(int w, int h) const {
    TRect r = TRect::FitAspect(std::max(w, 1), std::max(h, 1), renderFrame.w, renderFrame.h);
    // A very narrow or flat frame could fit as 0 pixels on one side, so each side keeps at least
    // 1.
    r.w = std::clamp(r.w, 1, kMaxRenderSide);
    r.h = std::clamp(r.h, 1, kMaxRenderSide);
    return r;
}

void C3DView::Resize(QPainter* painter, int w, int h) {
    w = std::clamp(w, 1, kMaxRenderSide);
    h = std::clamp(h, 1, kMaxRenderSide);
    const TRect r = MapToImage(w, h);
    renderImage->Resize(r.w, r.h);
    shadowImage->Resize(r.w, r.h);
    display->Resize(w, h);
    Render(painter);
}

int C3DView::PickAt(int x, int y) const {
    if (!scene) return -1;
    const int rw = renderImage->width, rh = renderImage->height;
    // The inverse of the offset used in Render. With a display height of 800 and a render height
    // of 600, y 150 becomes 50. The halves must be divided separately, as there, or odd sizes
    // would pick one pixel off.
    const int px = x + rw / 2 - display->width / 2, py = y + rh / 2 - display->height / 2;
    return scene->Pick(TRect{0, 0, rw, rh}, px, py);
}

void C3DView::Render(QPainter* painter) {
    // A scene without a current object, even an empty one, is drawn all the same: a view left
    // as it was would show objects no longer there and not follow the camera.
    C3DObjectList* list = List();
    if (!scene || !display->Image()) return;
    const C3DObject* current = list ? list->GetCurrentItem() : nullptr;
    Fill(*renderImage, 0xffffffffu);
    if (background && background->HasPixels()) {
        TPaintContext32 ctx;
        InitPaintContext32(ctx, kOpNormal);
        ctx.opacity = 255;
        Blt(*renderImage, ctx, 0, 0, *background, 0, 0, background->width, background->height);
    }
    // Must be refilled before each scene render, and with the same value as ctx.key below, since
    // the keyed blit tells shadow pixels from empty ones by it.
    Fill(*shadowImage, kShadowKey);
    // Orbit, pan and zoom change only the scene's fields, so the eye is brought up to date before
    // rendering.
    scene->UpdateEye();
    const int rw = renderImage->width, rh = renderImage->height;
    scene->Render(*renderImage, shadowImage, TRect{0, 0, rw, rh});
    const int a = display->width / 2 - rw / 2, b = display->height / 2 - rh / 2;
    // The checkerboard only around the rendered area, which covers the rest.
    const int W = display->width, H = display->height;
    // The bottom and right strips take what the halving leaves over. For a 800 x 600 render in an
    // 800 x 800 display, the top and bottom strips are 100 high and the side strips have no width.
    CheckerRect(*display, 0, 0, W, b, kChecker0, kChecker1, 16, 0, 0);
    CheckerRect(*display, 0, b + rh, W, H - b - rh, kChecker0, kChecker1, 16, 0, 0);
    CheckerRect(*display, 0, b, a, rh, kChecker0, kChecker1, 16, 0, 0);
    CheckerRect(*display, a + rw, b, W - a - rw, rh, kChecker0, kChecker1, 16, 0, 0);
    Paste<CImage32>(*display, a, b, *renderImage);
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpKeyedCopy);
    ctx.key = TPixel32::FromWord(kShadowKey);
    ctx.opacity = 16;
    // The shadows go on after the paste, which would otherwise cover them, at a faint opacity of
    // 16.
    Blt(*display, ctx, a, b, *shadowImage, 0, 0, rw, rh);
    DrawRect32(*display, a, b, rw, rh, 0xff000000u, 128);
    if (current && ShowsSliders(current)) DrawSliders(*current);
    DrawTo(painter);
}

void C3DView::DrawSliders(const C3DObject& o) {
    for (int k = 0; k < 3; ++k) {
        const TRect r = SliderRect(k);
        FillRect(*display, r.x, r.y, r.w, r.h, 0xffffffffu);
        for (int i = 0; i < 4; ++i) {
            // The marks stand at quarters of the length, 0, 45, 90 and 135 for 180 pixels; the
            // longer one is the middle, angle zero.
            const int len = i == 2 ? 6 : 4;
            if (k == kSliderPitch)
                HLineBlend(*display, r.x, r.x + len, r.y + i * (r.h / 4), 0xff000000u, 128);
            else
                VLineBlend(*display, r.x + i * (r.w / 4), r.y, r.y + len, 0xff000000u, 128);
        }
        if (k == kSliderYaw && !o.billboard) {
            const int x = r.x + r.w / 2 - MarkOffset(o.ry, 360, r.w);
            VLineBlend(*display, x, r.y, r.y + r.h, 0xffff0000u, 255);
        } else if (k == kSliderPitch) {
            // The negative span cancels the subtraction: rx = pi/2 on a 180 pixel slider gives
            // offset -45, so the mark lies 45 below the middle, where SliderAngle3D reads pi/2
            // again.
            const int y = r.y + r.h / 2 - MarkOffset(o.rx, -360, r.h);
            HLineBlend(*display, r.x, r.x + r.w, y, 0xffff0000u, 255);
        } else if (k == kSliderRoll) {
            const int x = r.x + r.w / 2 - MarkOffset(o.rz, -360, r.w);
            VLineBlend(*display, x, r.y, r.y + r.h, 0xffff0000u, 255);
        }
        DrawRect32(*display, r.x, r.y, r.w, r.h, 0xff000000u, 255);
        // A billboard cannot be yawed, so its slider gets no value mark and is shaded instead.
        if (k == kSliderYaw && o.billboard)
            BlendRect(*display, r.x, r.y, r.w, r.h, 0xff000000u, 64);
    }
}

void C3DView::DrawTo(QPainter* painter) const {
    // With a null painter, Render still composes the display image and only the painting is
    // skipped.
    if (painter) display->DrawAtOrigin(painter);
}

}  // namespace neet
