// Vector shapes of kind 12: the 3D scene a shape holds, its rendered picture, drawing that
// picture into a layer, and the scene a new 3D layer starts with.
#include <algorithm>
#include <cmath>

#include "base/numeric/clamped_int.h"
#include "base/numeric/math_util.h"
#include "engine/document/document.h"
#include "engine/vector/shape_object.h"
#include "image/plain/image_ops.h"
#include "image/spans/paint_init.h"
#include "image/tiles/composite.h"

namespace neet {

namespace {

// Positions past this are far outside any tiled image; holding them keeps int sums safe.
constexpr double kSceneCoordLimit = 1 << 29;

}  // namespace

void CShapeObject::Set3DScene(const std::wstring& name) {
    style.kind = kShapeScene;
    style.name = name;
    box.Set(0, 0, 640, 480);
    scene.SetObjectList(nullptr);
    objects3d.reset(new C3DObjectList());
    scene.SetObjectList(objects3d.get());
}

TRect CShapeObject::ScenePictureRect() const {
    if (style.kind != kShapeScene) return TRect(0, 0, 0, 0);
    const int w = std::min(box.w, kScenePictureMaxSide);
    const int h = std::min(box.h, kScenePictureMaxSide);
    if (w < 1 || h < 1) return TRect(0, 0, 0, 0);
    TRect r(0, 0, w, h);
    if (owner && owner->GetWidth() > 0 && owner->GetHeight() > 0) {
        const int side = std::max(owner->GetWidth(), owner->GetHeight());
        // In frame coordinates the canvas starts at minus the frame's corner.
        const int64_t cx = -int64_t(box.x), cy = -int64_t(box.y);
        const int64_t x0 = std::max<int64_t>(0, cx), y0 = std::max<int64_t>(0, cy);
        const int64_t x1 = std::min<int64_t>(w, cx + side), y1 = std::min<int64_t>(h, cy + side);
        if (x1 <= x0 || y1 <= y0) return TRect(0, 0, 0, 0);
        r = TRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    }
    return r;
}

bool CShapeObject::KeepScenePictureInView() {
    if (style.kind != kShapeScene || !sceneDrawn) return true;
    const TRect want = ScenePictureRect();
    const bool held = want.w < 1 || want.h < 1 ? depth == 0 : depth == 32 && scenePicture == want;
    return held || UpdateCache();
}

bool CShapeObject::UpdateCache() {
    if (style.kind != kShapeScene) return true;
    const int w = std::min(box.w, kScenePictureMaxSide);
    const int h = std::min(box.h, kScenePictureMaxSide);
    const TRect part = ScenePictureRect();
    sceneDrawn = true;
    scene.SetDim(owner && owner->GetDimScenes());
    if (part.w < 1 || part.h < 1) {
        // A frame without area, or wholly off the canvas, has no picture; the old one would show
        // at the wrong place.
        image32.Resize(0, 0);
        depth = 0;
        scenePicture = TRect(0, 0, 0, 0);
        PrepareThumbnail();
        if (w >= 1 && h >= 1) {
            // The scene's vanishing points still follow the frame: a one-pixel render finds them.
            CImage32 dot;
            if (dot.Resize(1, 1)) scene.Render(dot, nullptr, TRect(0, 0, w, h));
        }
        return true;
    }
    // Drawn with a margin where the frame goes on: a line cut at the image's edge rounds its
    // end there, and the margin keeps that off the pixels the picture holds.
    constexpr int kMargin = 4;
    const TRect drawn = TRect::Intersect(
        TRect(part.x - kMargin, part.y - kMargin, part.w + 2 * kMargin, part.h + 2 * kMargin),
        TRect(0, 0, w, h));
    CImage32 picture, shadow;
    if (!picture.Resize(drawn.w, drawn.h) || !shadow.Resize(drawn.w, drawn.h)) return false;
    FillRect(picture, 0, 0, drawn.w, drawn.h, 0xffffffffu);
    FillRect(shadow, 0, 0, drawn.w, drawn.h, 0xffff0000u);
    // The whole frame is the view; the image is the part of it at (drawn.x, drawn.y).
    scene.Render(picture, &shadow, TRect(-drawn.x, -drawn.y, w, h));
    scene.MoveViewport(drawn.x, drawn.y);
    // Only the shadow's own pixels show, faintly.
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpKeyedCopy);
    ctx.key = TPixel32::FromWord(0xffff0000u);
    ctx.opacity = 16;
    Blt(picture, ctx, 0, 0, shadow, 0, 0, drawn.w, drawn.h);
    const CImage32* result = &picture;
    CImage32 kept;
    if (!(drawn == part)) {
        if (!kept.Resize(part.w, part.h)) return false;
        TPaintContext32 copy;
        InitPaintContext32(copy, kOpReplace);
        Blt(kept, copy, 0, 0, picture, part.x - drawn.x, part.y - drawn.y, part.w, part.h);
        result = &kept;
    }
    if (!image32.SetFromImage(*result)) {
        depth = 0;
        scenePicture = TRect(0, 0, 0, 0);
        return false;
    }
    depth = 32;
    scenePicture = part;
    PrepareThumbnail();
    Refresh();
    return true;
}

bool CShapeObject::Draw3DImage(CImageTile<CImage32, 128>& target, const TShapeDrawParam& param,
                               int dy, int slot) const {
    if (param.hideGuides) return true;
    // The frame moves with the target's origin but keeps its size: the picture is drawn 1:1.
    const double fx = std::floor(box.x + param.tx + param.ox * param.sx);
    const double fy = std::floor(box.y + param.ty + param.oy * param.sy + dy);
    if (!std::isfinite(fx) || !std::isfinite(fy)) return true;
    const int x = TruncToIntWithin(fx, kSceneCoordLimit);
    const int y = TruncToIntWithin(fy, kSceneCoordLimit);
    const int w = std::min(box.w, int(kSceneCoordLimit)),
              h = std::min(box.h, int(kSceneCoordLimit));
    const TRect r = TRect::Intersect(TRect(x, y, w, h), TRect(0, 0, target.width, target.height));
    if (r.w <= 0 || r.h <= 0) return true;
    TPaintContext32 ctx;
    ctx.slot = slot;
    ctx.op = kOpReplace;
    ctx.colour = TPixel32::FromWord(0xffffffffu);
    ctx.opacity = 255;
    target.FillRectOp(ctx, r.x, r.y, r.w, r.h);
    if (depth != 32 || image32.width < 1 || image32.height < 1) return true;
    ctx.op = kOpNormal;
    ctx.opacity = style.opacity;
    const uint64_t failed = image32.CountFailedAllocations();
    neet::Composite(ctx, target, x + scenePicture.x, y + scenePicture.y, image32, 0, 0,
                    image32.width, image32.height);
    return failed == image32.CountFailedAllocations();
}

bool MakeStarterScene(CShapeObject& shape, double centreX, double centreY, int docW, int docH) {
    shape.Set3DScene(L"3D");
    C3DObjectList* list = shape.Get3DList();
    C3DObject* stage = list->AddObject(nullptr);
    if (!stage) return false;
    stage->colour = Default3DGroundColor;
    stage->SetPlane(364, 273, 1, 1);
    stage->name = L"Stage";
    stage->SetDivisions(4, 3);
    stage->stage = true;
    stage->PlaceOnGround(0);
    C3DObject* box = list->AddObject(nullptr);
    if (!box) return false;
    box->colour = Default3DBoxColor;
    box->SetBox(100, 100, 100);
    box->name = L"Box1";
    box->PlaceOnGround(0);
    // The next box the editor adds is Box2.
    list->counters[C3DObjectList::kCounterBox] = 1;
    // The frame's centre lands on the view's centre, held onto the canvas.
    const double cx = std::min(double(docW), std::max(0.0, centreX));
    const double cy = std::min(double(docH), std::max(0.0, centreY));
    shape.box.x = TruncToInt(cx) - 320;
    shape.box.y = TruncToInt(cy) - 240;
    return shape.UpdateCache();
}

}  // namespace neet
