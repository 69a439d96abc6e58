// The comic materials of a layer's "Layer" element: one "Material" child per placed bitmap or
// panel frame, each bitmap's pixels in a row-stream chunk named after its place in the list.
#pragma once

#include <string>

#include "formats/mdp/mdp_xml.h"

class TiXmlElement;

namespace neet {

class CMangaLayer;
class CPackReader;

// Appends one "Material" per material of the layer, and to chunks the writes of the bitmaps'
// pixels, named prefix + the material's index (frames count too).
void WriteMaterialXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                      const std::string& prefix);

// Reads every "Material" child into the layer's list (up to its capacity) and renders it once.
// reader may be null: bitmaps then come without pixels. False when something was lost or
// replaced by a default: a bitmap chunk missing or damaged, a size no image can have, a number
// that is not one, a list already full; what could be read stays. Unknown types and polygons
// without points are skipped without a word.
bool ReadMaterialXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader,
                     const std::string& prefix);

}  // namespace neet
