// The strokes of a pen layer in the XML part: a "Pen" element with one "Obj" per stroke holding
// its brush ("Info"), colour, flags and "V" points.
#pragma once

class TiXmlElement;

namespace neet {

class CMangaLayer;
class CPenStrokeList;
class CBrushEngine;
class CStrokeInput;
struct TStrokeSettings;

// The most "Obj" elements a "Pen" element is read with, and points per stroke.
constexpr int kMdpMaxPenStrokes = 100000;
constexpr int kMdpMaxPenPoints = 1 << 17;

// One "Obj" per stroke of the layer, appended to the "Pen" element.
void WritePenXml(const CMangaLayer& layer, TiXmlElement* pen);

// Rebuilds the layer's strokes from its "Pen" child (none: no strokes) and redraws the layer.
// False when a stroke could not be read whole (a number that is none, too many strokes or
// points): the strokes read whole are kept.
bool ReadPenXml(CMangaLayer& layer, const TiXmlElement* layerElement);

// A stroke of the reader: added to the list with an empty rect and grid.
bool ReadPenStroke(CPenStrokeList& pen, const CStrokeInput& input, const CBrushEngine& engine,
                   const TStrokeSettings& colour);

}  // namespace neet
