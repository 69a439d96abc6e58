// The 3D scene of a vector shape in the XML part: the scene's frame and flags on its "S" element,
// and the children "ObjectCount", "Camera" and "Objects" with one "Object" per 3D object.
#pragma once

#include <cstdint>

class TiXmlElement;

namespace neet {

class CShapeObject;

// What a file may give a scene; past these values are clamped and past the counts the rest
// is dropped, so a file can neither overflow the arithmetic nor ask for huge allocations.
constexpr double kMdpMax3DLength = 1e7;
constexpr double kMdpMax3DAngle = 1e6;
// Vertices and faces of all imported meshes of one scene together.
constexpr int32_t kMdpMax3DVertices = 1 << 18;
constexpr int32_t kMdpMax3DFaces = 1 << 18;
// Bytes the pictures of the scenes one file opens may take together (each picture holds only the
// part of its frame on the canvas, four bytes a pixel).
constexpr uint64_t kMdpScenePictureBudget = uint64_t(256) << 20;

// Writes the scene's "type" "3d", frame, flags and children onto s. Reals are written exactly,
// so that a reopened scene draws as it was saved.
void WriteSceneXml(TiXmlElement* s, const CShapeObject& shape);

// Gives shape the scene of s (its name already read into the style) and renders its picture.
// Values past the limits above are held there. False when something was lost: a value that is
// no number, objects past the list's capacity, vertices or faces past the limits or naming
// missing vertices, faces of another corner count, an unknown object type, or a picture that
// could not be had. What could be read stays. With pictureBytes, the picture's bytes are added to
// it; a picture that would take it past kMdpScenePictureBudget is not made (the scene stays,
// without one) and the read is false.
bool ReadSceneXml(const TiXmlElement* s, CShapeObject& shape, uint64_t* pictureBytes = nullptr);

}  // namespace neet
