// Pen strokes in the XML part. Besides the stored attributes, each stroke keeps its symmetry
// ruler and dab seed as extra attributes, so that mirrored copies and jitter survive a save;
// readers that do not know them skip them, and files without them read as no symmetry.
#include "formats/mdp/mdp_xml_pen.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/io/xml_attr.h"
#include "brush/pen/pen_strokes.h"
#include "engine/layer/layer.h"
#include "formats/brush/brush_xml.h"
#include "formats/mdp/mdp_xml_values_internal.h"

namespace neet {

namespace {

// Saves the strokes of a pen layer as "Obj" elements and rebuilds them. Writing walks the layer's
// stroke list; reading passes each element to ReadObj, which gathers brush, points, colour and
// symmetry, adds the stroke through ReadPenStroke and only then sets its seed. A bad value is
// remembered as a false result while reading goes on, and the layer is redrawn once at the end.
void WriteSymmetry(TiXmlElement* e, const TSymmetry& s) {
    if (s.mode == TSymmetry::kNone) return;
    SetAttributeInt(e, "symMode", s.mode);
    SetAttributeInt(e, "symAxis", s.mirrorAxis);
    SetAttributeInt(e, "symCount", s.count);
    SetAttributeBool(e, "symMirrored", s.mirrored);
    SetAttributeInt(e, "symColumns", s.columns);
    SetAttributeInt(e, "symRows", s.rows);
    SetAttributeBool(e, "symHalf", s.halfOffset);
    SetAttributeString(e, "symOfsX", MdpExactReal(s.offsetX));
    SetAttributeString(e, "symOfsY", MdpExactReal(s.offsetY));
    SetAttributeString(e, "symX1", MdpExactReal(s.line.x1));
    SetAttributeString(e, "symY1", MdpExactReal(s.line.y1));
    SetAttributeString(e, "symX2", MdpExactReal(s.line.x2));
    SetAttributeString(e, "symY2", MdpExactReal(s.line.y2));
}

// Counts outside their ranges are held to them; a mode this program does not know is none.
bool ReadSymmetry(const TiXmlElement* e, TSymmetry& s) {
    // The chain stops at the first bad number and the fields after it are not read; that does no
    // harm, as the whole struct is then reset below.
    bool ok = MdpReadInt(e, "symMode", 0, s.mode) && MdpReadInt(e, "symAxis", 0, s.mirrorAxis) &&
              MdpReadInt(e, "symCount", 2, s.count) && MdpReadInt(e, "symColumns", 2, s.columns) &&
              MdpReadInt(e, "symRows", 2, s.rows) && MdpReadReal(e, "symOfsX", 0.0, s.offsetX) &&
              MdpReadReal(e, "symOfsY", 0.0, s.offsetY) &&
              MdpReadReal(e, "symX1", 0.0, s.line.x1) && MdpReadReal(e, "symY1", 0.0, s.line.y1) &&
              MdpReadReal(e, "symX2", 100.0, s.line.x2) &&
              MdpReadReal(e, "symY2", 100.0, s.line.y2);
    s.mirrored = MdpReadBool(e, "symMirrored", false);
    s.halfOffset = MdpReadBool(e, "symHalf", false);
    if (s.mode < TSymmetry::kNone || s.mode > TSymmetry::kTiling) s.mode = TSymmetry::kNone;
    if (s.mirrorAxis < TSymmetry::kVertical || s.mirrorAxis > TSymmetry::kLine)
        s.mirrorAxis = TSymmetry::kVertical;
    // Holding a value to its range is not damage: a symCount of 0 becomes 1 and the result stays
    // true.
    s.count = std::clamp(s.count, 1, TSymmetry::kMaxRotationCopies);
    s.columns = std::clamp(s.columns, 1, TSymmetry::kMaxTiles);
    s.rows = std::clamp(s.rows, 1, TSymmetry::kMaxTiles);
    // One bad number drops the whole symmetry, so that a stroke is not mirrored by a half-read
    // ruler.
    if (!ok) s = TSymmetry();
    return ok;
}

// False does not always mean that the stroke is missing: with a bad width, point, colour or
// symmetry it is still added from what could be read. Too many points or a failed add leave it
// out.
bool ReadObj(CPenStrokeList& list, const TiXmlElement* obj) {
    CBrushInfo brush;
    bool ok = true;
    if (const TiXmlElement* info = obj->FirstChildElement("Info"))
        ok = ReadBrushProperties(info, brush, false, 1);
    double width = 1.0;
    if (!MdpReadReal(obj, "width", 1.0, width)) ok = false;
    // Set after the "Info" properties, so that "width" has the last word before baseSize is taken
    // from the brush.
    brush.SetCurrentSize(width);

    CStrokeInput input;
    input.SetBrush(&brush);
    int count = 0;
    for (const TiXmlElement* v = obj->FirstChildElement("V"); v; v = v->NextSiblingElement("V")) {
        // Bad points count too. One point past the limit gives up the whole stroke instead of
        // cutting it short.
        if (++count > kMdpMaxPenPoints) return false;
        double x = 0.0, y = 0.0, p = 1.0;
        if (!MdpReadReal(v, "x", 0.0, x) || !MdpReadReal(v, "y", 0.0, y) ||
            !MdpReadReal(v, "p", 1.0, p)) {
            // Only this point is dropped; the stroke runs on from the one before it to the next
            // good one.
            ok = false;
            continue;
        }
        TStrokePoint point;
        point.Set(x, y, p);
        input.points.push_back(point);
    }
    // A stroke without usable points is not added. It counts as damage only if something before
    // was bad.
    if (input.points.empty()) return ok;

    int r = 0, g = 0, b = 0;
    if (!MdpReadInt(obj, "r", 0, r) || !MdpReadInt(obj, "g", 0, g) || !MdpReadInt(obj, "b", 0, b))
        ok = false;
    TStrokeSettings colour;
    // Alpha is always full, as the file holds none. Channels are held to a byte: r 300, g 0, b 16
    // gives 0xFFFF0010.
    colour.foreground = 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 |
                        uint32_t(std::clamp(g, 0, 255)) << 8 | uint32_t(std::clamp(b, 0, 255));
    colour.antiAlias = MdpReadBool(obj, "aa", true) ? 1 : 0;
    colour.erase = MdpReadBool(obj, "eraser", false) ? 1 : 0;
    colour.baseSize = brush.GetSize();
    colour.opacity = brush.alpha;

    CBrushEngine engine;
    engine.SetBrushKind(brush.kind);
    TSymmetry symmetry;
    if (!ReadSymmetry(obj, symmetry)) ok = false;
    engine.SetSymmetry(symmetry);
    // Leaves before the seed is set: the seed goes to the last stroke of the list, which after a
    // failed add would be an earlier one.
    if (!ReadPenStroke(list, input, engine, colour)) return false;
    int64_t seed = 1;
    // Read as 64 bits because a seed such as 4000000000 does not fit a signed 32-bit int. A bad or
    // out-of-range seed is not reported; the stroke keeps the one it was added with.
    if (MdpReadInt64(obj, "seed", 1, seed) && seed >= 0 && seed <= UINT32_MAX)
        list.GetStroke(list.GetCount() - 1)->seed = static_cast<uint32_t>(seed);
    return ok;
}

}  // namespace

bool ReadPenStroke(CPenStrokeList& pen, const CStrokeInput& input, const CBrushEngine& engine,
                   const TStrokeSettings& colour) {
    return pen.AddStroke(input, engine, colour, TRect(), CDirtyTileGrid());
}

void WritePenXml(const CMangaLayer& layer, TiXmlElement* pen) {
    const CPenStrokeList* list = CPenStrokeList::Find(layer.GetPen());
    if (!list) return;
    for (const CPenStroke& s : list->GetStrokes()) {
        // LinkEndChild hands each element to its parent, which deletes it with the tree.
        auto* obj = new TiXmlElement("Obj");
        auto* info = new TiXmlElement("Info");
        WriteBrushProperties(info, s.brush, false, false);
        obj->LinkEndChild(info);
        SetAttributeDouble(obj, "width", s.brush.GetSize());
        SetAttributeBool(obj, "aa", s.colour.antiAlias != 0);
        SetAttributeInt(obj, "r", (s.colour.foreground >> 16) & 0xFF);
        SetAttributeInt(obj, "g", (s.colour.foreground >> 8) & 0xFF);
        SetAttributeInt(obj, "b", s.colour.foreground & 0xFF);
        if (s.colour.erase) SetAttributeBool(obj, "eraser", true);
        WriteSymmetry(obj, s.symmetry);
        MdpWriteInt64(obj, "seed", s.seed);
        for (const TStrokePoint& p : s.input.points) {
            auto* v = new TiXmlElement("V");
            SetAttributeDouble(v, "x", p.x);
            SetAttributeDouble(v, "y", p.y);
            // Full pressure is left out to keep the file small; the reader's default of 1.0 puts
            // it back.
            if (p.pen.pressure != 1.0) SetAttributeDouble(v, "p", p.pen.pressure);
            obj->LinkEndChild(v);
        }
        pen->LinkEndChild(obj);
    }
}

bool ReadPenXml(CMangaLayer& layer, const TiXmlElement* layerElement) {
    bool ok = true;
    const TiXmlElement* pen = layerElement ? layerElement->FirstChildElement("Pen") : nullptr;
    CPenStrokeList* list = CPenStrokeList::Of(layer.GetPen());
    if (!list) return false;
    int strokes = 0;
    for (const TiXmlElement* obj = pen ? pen->FirstChildElement("Obj") : nullptr; obj;
         obj = obj->NextSiblingElement("Obj")) {
        // Failed strokes count towards the limit as well. Those read before it stay in the list.
        if (++strokes > kMdpMaxPenStrokes) {
            ok = false;
            break;
        }
        if (!ReadObj(*list, obj)) ok = false;
    }
    // Drawn once after all strokes, and also when there are none, so that the pixels match the
    // list.
    layer.RasterizePen();
    return ok;
}

}  // namespace neet
