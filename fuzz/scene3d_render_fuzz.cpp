// A fuzzed 3D scene (every object kind, sizes, angles, divisions, steps, imported meshes with
// faces naming any vertex, camera pose, culling, shadowing, dim, viewport) rendered and picked
// into a 64 x 48 image. The rules checked: nothing crashes or runs away, a pick answers an index
// of the list or -1, and the picture stays inside the image.
#include <cmath>
#include <cstdint>

#include "engine/scene3d/scene3d.h"
#include "fuzz/fuzz_input.h"
#include "image/plain/image.h"

namespace scene3d_render_fuzz {

using namespace neet;

// Often ordinary, sometimes anything (NaN, infinities, huge, negative).
double Value(TFuzzInput& in, int lo, int hi) {
    // The ordinary branch draws a whole number at ten times the bounds and divides it, giving
    // steps of 0.1: for bounds -1 and 2 a draw of 15 becomes 1.5. The other branch ignores the
    // bounds, so no caller may count on them.
    return in.Bool() ? in.Range(lo * 10, hi * 10) / 10.0 : in.Double();
}

// Picks one kind of shape, then gives every kind the same pose and flags. What an input builds
// depends on the order of the draws, so adding or moving one changes the scene that a kept input
// stands for.
void AddObject(TFuzzInput& in, C3DObjectList& list) {
    C3DObject* o = list.AddObject(nullptr);
    if (!o) return;
    switch (in.Range(0, 6)) {
        case 0:
            o->SetBox(Value(in, -50, 300), Value(in, -50, 300), Value(in, -50, 300));
            break;
        case 1:
            o->SetPlane(Value(in, -50, 500), Value(in, -50, 500), in.Range(-2, 40),
                        in.Range(-2, 40));
            o->stage = in.Bool();
            break;
        case 2:
            o->SetRoof(Value(in, -50, 300), Value(in, -50, 300), Value(in, -50, 300),
                       Value(in, -1, 2));
            break;
        case 3:
            // Half the time the step count is any 32-bit integer, so huge and negative counts
            // reach the stairway too.
            o->SetStairway(Value(in, -50, 300), Value(in, -50, 50), Value(in, -50, 50),
                           in.Bool() ? in.Range(-5, 40) : in.I32());
            break;
        case 4: {
            C3DMesh mesh;
            const int n = in.Range(0, 40);
            for (int i = 0; i < n; ++i)
                mesh.AddVertex(Value(in, -100, 100), Value(in, -100, 100), Value(in, -100, 100));
            C3DFaceList faces;
            const int f = in.Range(0, 30);
            for (int i = 0; i < f; ++i) {
                // Only 0 to n - 1 name a vertex. With n = 4 the draws run from -2 to 6, so faces
                // miss at both ends; with n = 0 every index misses.
                const int a = in.Range(-2, n + 2), b = in.Range(-2, n + 2), c = in.Range(-2, n + 2);
                if (in.Bool())
                    faces.AddTriangle(a, b, c);
                else
                    faces.AddQuad(a, b, c, in.Range(-2, n + 2));
            }
            o->SetMesh(mesh, faces, Value(in, -10, 300), Value(in, -10, 300), Value(in, -10, 300));
            break;
        }
        case 5:
            o->SetCamera(C3DCamera());
            o->defaultCamera = in.Bool();
            break;
        default:
            break;  // left as constructed
    }
    o->px = Value(in, -500, 500);
    o->py = Value(in, -100, 300);
    o->pz = Value(in, -500, 500);
    o->rx = Value(in, -7, 7);
    o->ry = Value(in, -7, 7);
    o->rz = Value(in, -7, 7);
    o->billboard = in.Bool();
    o->visible = in.Range(0, 7) != 0;
    // Unchecked, as a file reader could leave them.
    o->divLong = in.Bool() ? in.Range(-3, 30) : in.I32();
    // Assigned after the shape calls, so whatever they left in these fields is overwritten.
    o->divShort = in.Bool() ? in.Range(-3, 30) : in.I32();
    // Comes last so that it works on the final shape and pose.
    if (in.Bool()) o->PlaceOnGround(Value(in, -100, 100));
}

}  // namespace scene3d_render_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scene3d_render_fuzz;
    TFuzzInput in(data, size);
    C3DObjectList list;
    const int objects = in.Range(0, 12);
    for (int i = 0; i < objects; ++i) AddObject(in, list);
    // An empty list would make the upper bound below -1, so selection is skipped.
    if (list.GetCount() > 0) {
        const int cur = in.Range(0, list.GetCount() - 1);
        list.SetCurrent(cur);
        list.SelectOnly(cur);
    }
    C3DScene scene;
    scene.SetObjectList(&list);
    scene.ry = Value(in, -7, 7);
    scene.rx = Value(in, -2, 2);
    scene.rz = Value(in, -7, 7);
    scene.fov = Value(in, -10, 200);
    scene.distance = Value(in, -100, 2000);
    scene.target = TPoint3(Value(in, -200, 200), Value(in, -200, 200), Value(in, -200, 200));
    // Must follow the angles, distance and target, which are final by now.
    scene.UpdateEye();
    scene.SetCulling(in.Bool());
    scene.SetShadowing(in.Bool());
    scene.SetDim(in.Bool());
    CImage32 icon(4, 4);
    scene.SetIcons(&icon, in.Bool() ? &icon : nullptr, &icon);
    // The last two values of the odd viewport can be negative or far larger than the 64 x 48
    // image.
    const TRect vp = in.Bool()
                         ? TRect(0, 0, 64, 48)
                         : TRect(in.Range(-100, 100), in.Range(-100, 100), in.I32(), in.I32());
    CImage32 image(64, 48), shadow(64, 48);
    scene.Render(image, &shadow, vp);
    FUZZ_CHECK(image.width == 64 && image.height == 48);
    for (const TPoint2& p : scene.GetVanishingPoints())
        FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
    for (int i = 0; i < 6; ++i) {
        // Reaches ten pixels past each edge of the image: 74 is 64 + 10, and 58 below is 48 + 10.
        const double x = in.Bool() ? in.Range(-10, 74) : in.Double();
        const double y = in.Bool() ? in.Range(-10, 58) : in.Double();
        const int picked = scene.Pick(vp, x, y);
        // For an empty list only -1 passes.
        FUZZ_CHECK(picked >= -1 && picked < list.GetCount());
    }
    return 0;
}
