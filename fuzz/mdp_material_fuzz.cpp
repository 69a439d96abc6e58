// The "Material" elements of a layer from the input's text, read without a binary part: the list
// stays within its capacity, every value is finite and inside the coordinate range, polygons
// hold only the points the element has, and what is read writes back and reads again the same.
#include <tinyxml.h>

#include <cmath>
#include <string>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_xml.h"
#include "formats/mdp/mdp_xml_material.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace mdp_material_fuzz {

bool Held(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaterialCoordLimit;
}

void CheckOverlay(const CMangaLayerOverlay& overlay, size_t attributes) {
    FUZZ_CHECK(overlay.GetCount() <= 1024);
    for (int i = 0; i < overlay.GetCount(); ++i) {
        const CMaterialObject* m = overlay.GetItem(i);
        const CMaterialItem& g = m->geometry;
        FUZZ_CHECK(Held(g.x) && Held(g.y) && Held(g.mulx) && Held(g.muly) && std::isfinite(g.rot));
        FUZZ_CHECK(Held(g.x0) && Held(g.y0) && Held(g.x1) && Held(g.y1));
        FUZZ_CHECK(g.points.size() <= attributes);
        for (const TPoint2& p : g.points) FUZZ_CHECK(Held(p.x) && Held(p.y));
        FUZZ_CHECK(g.frameWidth >= 0 && g.frameWidth <= kMaterialFrameWidthLimit);
        FUZZ_CHECK(m->bitmap.width == 0 && m->bitmap.height == 0);
    }
}

}  // namespace mdp_material_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mdp_material_fuzz;
    const std::string text(reinterpret_cast<const char*>(data), data ? size : 0);
    TiXmlDocument parsed;
    if (!ParseMdpXml(parsed, text)) return 0;
    const TiXmlElement* layerElement = parsed.FirstChildElement();
    if (!layerElement) return 0;
    size_t attributes = 0;
    for (const TiXmlElement* e = layerElement->FirstChildElement("Material"); e;
         e = e->NextSiblingElement("Material"))
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++attributes;

    CMangaEngine doc;
    if (!doc.Initialize(64, 48, kLayer32bpp)) return 0;
    CMangaLayer* layer = doc.GetLayer(0);
    ReadMaterialXml(*layer, layerElement, nullptr, "layer0overlay");
    CheckOverlay(layer->GetOverlay(), attributes);

    // Written back, the list reads again with the same kinds.
    TiXmlElement written("Layer");
    TMdpChunkWrites chunks;
    WriteMaterialXml(*layer, &written, chunks, "layer0overlay");
    CMangaEngine again;
    if (!again.Initialize(64, 48, kLayer32bpp)) return 0;
    ReadMaterialXml(*again.GetLayer(0), &written, nullptr, "layer0overlay");
    const CMangaLayerOverlay& a = layer->GetOverlay();
    const CMangaLayerOverlay& b = again.GetLayer(0)->GetOverlay();
    FUZZ_CHECK(a.GetCount() == b.GetCount());
    for (int i = 0; i < a.GetCount() && i < b.GetCount(); ++i)
        FUZZ_CHECK(a.GetItem(i)->kind == b.GetItem(i)->kind);
    return 0;
}
