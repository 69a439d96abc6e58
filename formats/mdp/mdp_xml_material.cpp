// Reading and writing the "Material" elements of a layer and the pixel chunks of its bitmaps.
#include "formats/mdp/mdp_xml_material.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml_values_internal.h"

namespace neet {

namespace {

TMdpChunkWrite BitmapWrite(const CMaterialObject& item, const std::string& name) {
    TMdpChunkWrite chunk;
    chunk.write = [&item, name](CPackWriter& writer) {
        return WriteImageChunk(writer, kMDPBinRows, name, item.bitmap, 1);
    };
    return chunk;
}

// A position written as a whole number: floored, so that a negative fractional centre lands
// where it was drawn (the drawing floors it too).
int WholePosition(double v) {
    return MdpRealToInt(std::floor(std::clamp(v, -kMaterialCoordLimit, kMaterialCoordLimit)));
}

void WriteColour(TiXmlElement* e, uint32_t colour) {
    SetAttributeInt(e, "red", int((colour >> 16) & 0xff));
    SetAttributeInt(e, "green", int((colour >> 8) & 0xff));
    SetAttributeInt(e, "blue", int(colour & 0xff));
}

// Reads of one element that remember whether a value had to be replaced.
struct TMaterialRead : TMdpCheckedRead {
    uint32_t Colour() {
        const int r = std::clamp(Int("red", 0), 0, 255);
        const int g = std::clamp(Int("green", 0), 0, 255);
        const int b = std::clamp(Int("blue", 0), 0, 255);
        return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
};

// Points a frame polygon keeps from a file; the rest mark the layer damaged. Panel division
// adds two points a cut, so real frames stay far below this.
constexpr long kMdpMaxFramePoints = 1024;

// The points "x0", "y0" ... of a polygon in one pass over the attributes, so that a huge "num"
// costs nothing beyond the attributes the element really has. Values are taken from the
// attribute at hand: looking each name up again would cost the square of their number.
std::vector<TPoint2> ReadPolygonPoints(TMaterialRead& read, int num) {
    const long kept = std::min<long>(num, kMdpMaxFramePoints);
    // Point j of an attribute name "x"+j or "y"+j below num; -1 for any other name.
    auto pointIndex = [num](const char* name) -> long {
        if ((name[0] != 'x' && name[0] != 'y') || name[1] < '0' || name[1] > '9') return -1;
        char* end = nullptr;
        const long j = std::strtol(name + 1, &end, 10);
        return *end == '\0' && j >= 0 && j < num ? j : -1;
    };
    long last = -1;
    for (const TiXmlAttribute* a = read.e->FirstAttribute(); a; a = a->Next()) {
        const long j = pointIndex(a->Name());
        if (j >= kept)
            read.damaged = true;
        else
            last = std::max(last, j);
    }
    std::vector<TPoint2> points(size_t(last + 1));
    for (const TiXmlAttribute* a = read.e->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const long j = pointIndex(name);
        if (j < 0 || j >= kept) continue;
        double v = 0.0;
        const std::string text = a->Value();
        if (!text.empty() && (!TryParseDouble(text, &v) || !std::isfinite(v))) {
            v = 0.0;
            read.damaged = true;
        }
        if (name[0] == 'x')
            points[size_t(j)].x = v;
        else
            points[size_t(j)].y = v;
    }
    return points;
}

}  // namespace

void WriteMaterialXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                      const std::string& prefix) {
    const CMangaLayerOverlay& overlay = layer.GetOverlay();
    for (int i = 0; i < overlay.GetCount(); ++i) {
        const CMaterialObject& item = *overlay.GetItem(i);
        const CMaterialItem& g = item.geometry;
        TiXmlElement* e = new TiXmlElement("Material");
        if (item.kind == kMaterialBitmap) {
            const std::string name = prefix + std::to_string(i);
            SetAttributeString(e, "type", "bitmap");
            SetAttributeInt(e, "width", item.bitmap.width);
            SetAttributeInt(e, "height", item.bitmap.height);
            SetAttributeInt(e, "bpp", 32);
            SetAttributeInt(e, "x", WholePosition(g.x));
            SetAttributeInt(e, "y", WholePosition(g.y));
            SetAttributeDouble(e, "mulx", g.mulx);
            SetAttributeDouble(e, "muly", g.muly);
            SetAttributeDouble(e, "rot", g.rot);
            SetAttributeString(e, "bin", name);
            chunks.push_back(BitmapWrite(item, name));
        } else if (item.kind == kMaterialFrameRect) {
            SetAttributeString(e, "type", "frameRect");
            SetAttributeDouble(e, "x0", g.x0);
            SetAttributeDouble(e, "y0", g.y0);
            SetAttributeDouble(e, "x1", g.x1);
            SetAttributeDouble(e, "y1", g.y1);
            SetAttributeInt(e, "fw", g.frameWidth);
            WriteColour(e, g.colour);
        } else {
            SetAttributeString(e, "type", "framePoly");
            SetAttributeInt(e, "num", int(g.points.size()));
            for (size_t j = 0; j < g.points.size(); ++j) {
                SetAttributeDouble(e, ("x" + std::to_string(j)).c_str(), g.points[j].x);
                SetAttributeDouble(e, ("y" + std::to_string(j)).c_str(), g.points[j].y);
            }
            SetAttributeInt(e, "fw", g.frameWidth);
            WriteColour(e, g.colour);
        }
        layerElement->LinkEndChild(e);
    }
}

bool ReadMaterialXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader,
                     const std::string& prefix) {
    if (!layerElement) return true;
    CMangaLayerOverlay& overlay = layer.GetOverlay();
    bool whole = true;
    bool any = false;
    int index = 0;
    for (const TiXmlElement* e = layerElement->FirstChildElement("Material"); e;
         e = e->NextSiblingElement("Material"), ++index) {
        any = true;
        if (overlay.GetCount() >= kPtrListCapacity) {
            whole = false;
            break;
        }
        TMaterialRead read{{e}};
        const std::string type = GetAttributeString(e, "type");
        CMaterialItem g;
        if (type == "bitmap") {
            const int w = read.Int("width", 0);
            const int h = read.Int("height", 0);
            CImageTile<CImage32, 128> pixels;
            const std::string name = prefix + std::to_string(index);
            TPackHeader header;
            if (reader && reader->FindChunk(name, header)) {
                // Sides are checked before anything is sized: a tiled image costs its grid.
                if (w < kMdpMinSide || w > kMdpMaxSide || h < kMdpMinSide || h > kMdpMaxSide) {
                    whole = false;
                    continue;
                }
                if (!pixels.Resize(w, h) ||
                    !ReadImageBlock<CImage32>(*reader, name, kMDPBinRows, pixels))
                    read.damaged = true;
            } else if (w != 0 || h != 0) {
                // Pixels the element promises but the file does not hold.
                read.damaged = true;
            }
            g.SetPlacement(read.Real("x", 0.0), read.Real("y", 0.0), read.Real("mulx", 1.0),
                           read.Real("muly", 1.0), read.Real("rot", 0.0));
            g.Sanitize();
            if (!overlay.AddBitmapFromTiled(pixels, g, false)) whole = false;
        } else if (type == "frameRect") {
            g.SetFrameRect(read.Real("x0", 0.0), read.Real("y0", 0.0), read.Real("x1", 100.0),
                           read.Real("y1", 100.0), read.Int("fw", 4));
            g.colour = read.Colour();
            g.Sanitize();
            if (!overlay.AddFrame(g, true, false)) whole = false;
        } else if (type == "framePoly") {
            const int num = read.Int("num", 0);
            if (num < 1) {
                whole = whole && !read.damaged;
                continue;
            }
            std::vector<TPoint2> points = ReadPolygonPoints(read, num);
            // Without a single point there is no frame, as with a count of 0.
            if (points.empty()) {
                whole = whole && !read.damaged;
                continue;
            }
            g.SetPolygon(points, read.Int("fw", 4));
            g.colour = read.Colour();
            g.Sanitize();
            if (!overlay.AddFrame(g, false, false)) whole = false;
        }
        if (read.damaged) whole = false;
    }
    if (any) overlay.Rasterize();
    return whole;
}

}  // namespace neet
