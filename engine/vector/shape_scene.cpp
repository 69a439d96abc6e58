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

bool CShapeObject::UpdateCache() {
    if (style.kind != kShapeScene) return true;
    const int w = std::min(box.w, kScenePictureMaxSide);
    const int h = std::min(box.h, kScenePictureMaxSide);
    if (w < 1 || h < 1) {
        // A frame without area has no picture; the old one would show at the wrong size.
        image32.Resize(0, 0);
        depth = 0;
        PrepareThumbnail();
        return true;
    }
    CImage32 picture, shadow;
    if (!picture.Resize(w, h) || !shadow.Resize(w, h)) return false;
    FillRect(picture, 0, 0, w, h, 0xffffffffu);
    FillRect(shadow, 0, 0, w, h, 0xffff0000u);
    scene.SetDim(owner && owner->snapState && owner->snapState->Is3D());
    scene.Render(picture, &shadow, TRect(0, 0, w, h));
    // Only the shadow's own pixels show, faintly.
    TPaintContext32 ctx;
    InitPaintContext32(ctx, kOpKeyedCopy);
    ctx.key = TPixel32::FromWord(0xffff0000u);
    ctx.opacity = 16;
    Blt(picture, ctx, 0, 0, shadow, 0, 0, w, h);
    if (!image32.SetFromImage(picture)) {
        depth = 0;
        return false;
    }
    depth = 32;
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
    neet::Composite(ctx, target, x, y, image32, 0, 0, image32.width, image32.height);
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
