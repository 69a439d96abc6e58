// The XML part of an MDP document from the input's text: the parser with its depth guard, the
// summary for previews and the rebuild of a document without a binary part. A document read
// keeps a size the format allows, a summary agrees with the document, and vector layers hold
// only shapes of a kind the format stores, within the list's capacity and the coordinate range,
// text keeps its edge widths in the drawable range, scenes their object and picture limits, and
// the watercolour edge its kind and settings in their ranges.
#include <tinyxml.h>

#include <algorithm>
#include <string>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_effect.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/text_data.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_xml.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace mdp_xml_fuzz {

bool SideAllowed(int side) {
    return side >= kMdpMinSide && side <= kMdpMaxSide;
}

bool CoordAllowed(double v) {
    return v >= -kMdpMaxShapeCoord && v <= kMdpMaxShapeCoord;
}

// Text read from a file keeps its widths in the range the renderer draws.
void CheckText(const CTextData& text) {
    FUZZ_CHECK(text.edgePixel >= 0 && text.edgePixel <= kMaxTextEdge);
    FUZZ_CHECK(text.edgePixel2 >= 0 && text.edgePixel2 <= kMaxTextEdge);
}

// side: the document's longer side; a scene's picture holds no more of its frame than that.
void CheckShapes(const CMangaLayerVector& list, int side) {
    FUZZ_CHECK(list.GetCount() <= 1024);
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* s = list.GetItem(i);
        FUZZ_CHECK(s && s->GetKind() != kShapeNone);
        if (s->GetKind() == kShapeText) CheckText(s->GetTextData());
        if (s->GetKind() == kShapeScene) {
            FUZZ_CHECK(s->Get3DList() && s->Get3DList()->GetCount() <= 1024);
            FUZZ_CHECK(s->image32.width <= kScenePictureMaxSide &&
                       s->image32.height <= kScenePictureMaxSide);
            FUZZ_CHECK(s->image32.width <= side && s->image32.height <= side);
        }
        for (const TPoint2& p : s->points) FUZZ_CHECK(CoordAllowed(p.x) && CoordAllowed(p.y));
        FUZZ_CHECK(s->style.repeatx <= kMdpMaxShapeRepeat &&
                   s->style.repeaty <= kMdpMaxShapeRepeat);
    }
}

// The watercolour edge read from a file: a kind the file stores and settings in their ranges.
void CheckEffect(const CMangaLayerEffect& effect) {
    FUZZ_CHECK(effect.type >= 0 && effect.type <= 2);
    FUZZ_CHECK(effect.edgeWidth >= 1 && effect.edgeWidth <= 10);
    FUZZ_CHECK(effect.edgeAlpha >= 0 && effect.edgeAlpha <= 255);
}

}  // namespace mdp_xml_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mdp_xml_fuzz;
    const std::string text(reinterpret_cast<const char*>(data), data ? size : 0);
    TiXmlDocument parsed;
    const bool parses = ParseMdpXml(parsed, text);

    const std::wstring path = fuzz_files::Path("part.mdi");
    if (!fuzz_files::Write(path, data, size)) return 0;
    MDPInfo info;
    const bool summarised = ReadMDPInfo(info, path);
    if (summarised) {
        FUZZ_CHECK(parses);
        FUZZ_CHECK(SideAllowed(info.width) && SideAllowed(info.height));
        FUZZ_CHECK(info.layerCount >= 0);
    }

    CMangaEngine document;
    MDPLoadOptions options = MDPLoadOptions::ForOpening();
    const bool read =
        ReadMDPXml(document, path, fuzz_files::Path("none.mdp"), 0, 0, nullptr, options, nullptr);
    if (!read) return 0;
    FUZZ_CHECK(parses);
    FUZZ_CHECK(SideAllowed(document.GetWidth()) && SideAllowed(document.GetHeight()));
    if (summarised) {
        FUZZ_CHECK(info.width == document.GetWidth() && info.height == document.GetHeight());
    }
    for (int i = 0; i < document.GetLayers()->GetCount(); ++i) {
        const CMangaLayer* layer = document.GetLayer(i);
        if (layer && layer->GetKind() == kLayerVector)
            CheckShapes(layer->GetVectorList(),
                        std::max(document.GetWidth(), document.GetHeight()));
        if (layer && layer->GetKind() == kLayerText) CheckText(layer->GetText());
        if (layer) CheckEffect(layer->GetEffect());
    }
    return 0;
}
