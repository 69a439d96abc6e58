// The 3D scene element of a vector shape from the input's text: its first "S" element read into
// a shape. The rules checked: nothing crashes or runs away; the scene keeps at most 1024 objects,
// the vertex and face budgets, divisions and steps in range, finite values within the limits,
// faces naming only existing vertices, a picture no larger than its limit; and what the reader
// kept writes and reads back to the same element.
#include <tinyxml.h>

#include <cmath>
#include <string>

#include "engine/vector/shape_object.h"
#include "formats/mdp/mdp_xml_scene.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace mdp_scene_fuzz {

bool Within(double v, double limit) {
    return std::isfinite(v) && v >= -limit && v <= limit;
}

void CheckScene(const CShapeObject& shape) {
    const C3DObjectList* list = shape.Get3DList();
    FUZZ_CHECK(list && list->GetCount() <= 1024);
    FUZZ_CHECK(shape.GetScene().GetObjectList() == list);
    FUZZ_CHECK(shape.image32.width <= kScenePictureMaxSide);
    FUZZ_CHECK(shape.image32.height <= kScenePictureMaxSide);
    FUZZ_CHECK(Within(shape.GetScene().distance, kMdpMax3DLength));
    FUZZ_CHECK(Within(shape.GetScene().fov, kMdpMax3DAngle));
    int vertices = 0, faces = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        const C3DObject& o = *list->GetItem(i);
        FUZZ_CHECK(o.divLong >= k3DMinDivisions && o.divLong <= k3DMaxDivisions);
        FUZZ_CHECK(o.divShort >= k3DMinDivisions && o.divShort <= k3DMaxDivisions);
        FUZZ_CHECK(o.stairN >= 0 && o.stairN <= k3DMaxSteps);
        FUZZ_CHECK(Within(o.px, kMdpMax3DLength) && Within(o.ry, kMdpMax3DAngle));
        if (o.kind == k3DMesh) {
            vertices += o.GetMeshData().VertexCount();
            faces += o.GetFaces().FaceCount();
        }
        for (int f = 0; f < o.GetFaces().FaceCount(); ++f) {
            const T3DFace* face = o.GetFaces().GetFace(f);
            FUZZ_CHECK(face->count == 3 || face->count == 4);
            for (int k = 0; k < face->count; ++k)
                FUZZ_CHECK(face->idx[k] >= 0 && face->idx[k] < o.GetMeshData().VertexCount());
        }
    }
    FUZZ_CHECK(vertices <= kMdpMax3DVertices && faces <= kMdpMax3DFaces);
}

std::string Written(const CShapeObject& shape) {
    TiXmlElement s("S");
    WriteSceneXml(&s, shape);
    TiXmlPrinter printer;
    s.Accept(&printer);
    return printer.Str();
}

}  // namespace mdp_scene_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mdp_scene_fuzz;
    const std::string text(reinterpret_cast<const char*>(data), data ? size : 0);
    TiXmlDocument parsed;
    parsed.Parse(text.c_str());
    const TiXmlElement* s = parsed.FirstChildElement("S");
    if (!s) return 0;
    CShapeObject shape;
    ReadSceneXml(s, shape);
    CheckScene(shape);

    // What was kept is a scene the writer stores whole.
    const std::string once = Written(shape);
    TiXmlDocument again;
    again.Parse(once.c_str());
    FUZZ_CHECK(again.FirstChildElement("S") != nullptr);
    CShapeObject reread;
    FUZZ_CHECK(ReadSceneXml(again.FirstChildElement("S"), reread));
    FUZZ_CHECK(Written(reread) == once);
    return 0;
}
