// Names of the XML part: chunk names, layer type names, anti-alias mode names, and the stored
// thumbnail's size.
#include <cstring>

#include "engine/layer/layer_kind.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

// Turns layer indices, layer kinds and anti-alias modes into the strings the file stores, and
// computes the stored thumbnail's size. One table serves both directions of the layer type lookup,
// so a name that was written leads back to the same kind. Nothing here keeps state between calls.
const char* const kMdpThumbChunk = "thumb";
const char* const kMdpIccRgbChunk = "icc_rgb";
const char* const kMdpIccCmykChunk = "icc_cmyk";

namespace {

// The index is put in without padding: index 3 with "img" gives "layer3img".
std::string LayerChunk(int index, const char* suffix) {
    return "layer" + std::to_string(index) + suffix;
}

struct TTypeName {
    int32_t kind;
    const char* name;
};

// The 16-bit and adjustment kinds have names of their own, so no layer leaves the file unnamed.
constexpr TTypeName kTypeNames[] = {
    {kLayer1bpp, "1bpp"},     {kLayer8bpp, "8bpp"},   {kLayer16bpp, "16bpp"},
    {kLayer32bpp, "32bpp"},   {kLayer64bpp, "64bpp"}, {kLayerFolder, "folder"},
    {kLayerVector, "vector"}, {kLayerText, "text"},   {kLayerPen, "pen"},
    {kLayerAdjust, "adjust"},
};

}  // namespace

std::string MdpLayerImageChunk(int index) {
    return LayerChunk(index, "img");
}
std::string MdpLayerMaskChunk(int index) {
    return LayerChunk(index, "mask");
}
std::string MdpLayerOverlayChunk(int index) {
    return LayerChunk(index, "overlay");
}
std::string MdpLayerVectorChunk(int index) {
    return LayerChunk(index, "vector");
}

const char* MdpLayerTypeName(int32_t kind) {
    for (const TTypeName& t : kTypeNames)
        if (t.kind == kind) return t.name;
    return "";
}

// The match is exact, case included; a name outside the table gives 0.
int32_t MdpLayerKindFromTypeName(const std::string& name) {
    for (const TTypeName& t : kTypeNames)
        if (name == t.name) return t.kind;
    return 0;
}

// The longer side gets kMdpThumbBox and the other is scaled by the same ratio, rounded down: 3000
// x 1500 gives the full box by half of it. A side of 0 or less counts as 1, so the division is
// never by zero.
void MdpThumbSize(int width, int height, int& thumbWidth, int& thumbHeight) {
    const int64_t w = width > 0 ? width : 1;
    const int64_t h = height > 0 ? height : 1;
    if (w >= h) {
        thumbWidth = kMdpThumbBox;
        thumbHeight = static_cast<int>(kMdpThumbBox * h / w);
    } else {
        thumbWidth = static_cast<int>(kMdpThumbBox * w / h);
        thumbHeight = kMdpThumbBox;
    }
}

const char* AntiAliasModeName(int32_t mode) {
    if (mode == 1) return "on";
    if (mode == 2) return "off";
    return "each";
}

int32_t AntiAliasModeFromName(const std::string& name) {
    if (name == "on") return 1;
    if (name == "off") return 2;
    return 0;
}

}  // namespace neet
