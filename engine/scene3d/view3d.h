// The interactive 3D view of the perspective editor: renders a scene into a display image with
// the rotation sliders of the selected object, and turns presses, drags and wheel steps into
// camera orbits, pans and zooms, object picks, moves and turns.
#pragma once

#include <functional>

#include "base/geometry/rect.h"
#include "engine/scene3d/scene3d.h"

class QPainter;

namespace neet {

class CImage32;
class CImageView;

// Step tables of the camera distance (its absolute value).
double ZoomStep3D(double distance);
double PanFactor3D(double distance);
double MoveFactor3D(double distance);
// The angle a slider position gives: 90 pixels per half turn from the middle, held to [-pi, pi].
double SliderAngle3D(int p, int start, int length);

class C3DView {
public:
    enum { kToolSelect = 0, kToolMove = 1, kToolRotate = 2 };
    enum { kSliderYaw = 0, kSliderPitch = 1, kSliderRoll = 2 };
    // MouseMove results.
    enum { kMoveNone = 0, kMoveAngle = 1, kMoveMoved = 2, kMoveRefused = 3 };
    // Held keys are asked through this (Windows virtual keys 32, 17, 18); tests inject their own.
    using KeyQuery = std::function<bool(int)>;

    C3DView(C3DScene* scene, double uiScale);
    ~C3DView();
    C3DView(const C3DView&) = delete;
    C3DView& operator=(const C3DView&) = delete;

    int MousePress(QPainter* painter, int x, int y, int button);
    int MouseMove(QPainter* painter, int x, int y);
    void MouseRelease();
    void ZoomIn(QPainter* painter);
    void ZoomOut(QPainter* painter);
    void Resize(QPainter* painter, int w, int h);
    // The render area for a box of w x h: the render frame's aspect fitted into it.
    TRect MapToImage(int w, int h) const;
    int PickAt(int x, int y) const;
    void Render(QPainter* painter);
    void DrawTo(QPainter* painter) const;

    bool IsCameraDrag() const;
    bool IsZoomDrag() const;
    bool CanRotateYaw(const C3DObject* object) const;
    TRect SliderRect(int which) const;

    // Width and height give the aspect of the rendered area; sides below 1 count as 1.
    void SetRenderFrame(int w, int h);
    void SetBackground(const CImage32* image) { background = image; }
    void SetKeyQuery(KeyQuery query) { keyDown = std::move(query); }
    void SetToolMode(int mode) { toolMode = mode; }
    int GetToolMode() const { return toolMode; }
    void SetCameraMode(bool on) { cameraMode = on; }
    bool GetCameraMode() const { return cameraMode; }
    bool IsModified() const { return modified; }
    void SetModified(bool on) { modified = on; }
    bool IsPressed() const { return pressed; }
    bool IsSliderDragged(int which) const { return sliderDrag[which]; }
    C3DScene* GetScene() const { return scene; }
    const CImageView& GetDisplay() const { return *display; }
    int RenderWidth() const;
    int RenderHeight() const;

private:
    bool Key(int vk) const { return keyDown && keyDown(vk); }
    C3DObjectList* List() const { return scene ? scene->GetObjectList() : nullptr; }
    bool ShowsSliders(const C3DObject* object) const;
    void DrawSliders(const C3DObject& object);

    C3DScene* scene;
    double uiScale;
    CImageView* display;
    CImage32* renderImage;
    CImage32* shadowImage;
    const CImage32* background = nullptr;
    TRect renderFrame{0, 0, 640, 480};
    bool modified = false;
    bool pressed = false;
    int lastX = 0;
    int lastY = 0;
    int button = 1;
    bool cameraMode = false;
    bool sliderDrag[3] = {false, false, false};
    int toolMode = kToolSelect;
    KeyQuery keyDown;
};

}  // namespace neet
