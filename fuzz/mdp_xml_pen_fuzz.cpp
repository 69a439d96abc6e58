// The "Pen" element of a pen layer from the input's text, read into a small pen layer and drawn:
// strokes within the reader's limits, points finite, pressures and brush sizes in range,
// symmetry counts bounded.
#include <tinyxml.h>

#include <cmath>
#include <string>

#include "brush/pen/pen_strokes.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_xml_pen.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), data ? size : 0);
    TiXmlDocument parsed;
    parsed.Parse(text.c_str());
    const TiXmlElement* element = parsed.RootElement();
    if (!element) return 0;

    CMangaEngine document;
    document.width = 256;
    document.height = 256;
    CMangaLayer* layer = document.AddPenLayer(nullptr, false, false);
    if (!layer) return 0;
    ReadPenXml(*layer, element);
    const CPenStrokeList* list = CPenStrokeList::Find(layer->GetPen());
    FUZZ_CHECK(list != nullptr);
    FUZZ_CHECK(list->GetCount() <= kMdpMaxPenStrokes);
    FUZZ_CHECK(!list->IsRendering());
    for (const CPenStroke& s : list->GetStrokes()) {
        FUZZ_CHECK(!s.input.points.empty());
        FUZZ_CHECK(int(s.input.points.size()) <= kMdpMaxPenPoints);
        FUZZ_CHECK(s.brush.GetSize() >= 0.1 && s.brush.GetSize() <= 2000);
        FUZZ_CHECK(s.symmetry.count >= 1 && s.symmetry.count <= TSymmetry::kMaxRotationCopies);
        for (const TStrokePoint& p : s.input.points) {
            FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y));
            FUZZ_CHECK(p.pen.pressure >= 0.0 && p.pen.pressure <= 1.0);
        }
    }
    return 0;
}
