// The vector objects of a vector layer's "Layer" element: one "S" child per shape, the bitmaps of
// image shapes as row-stream chunks, the number form their attributes share and the page frame
// attributes the document summary also reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/progress.h"
#include "formats/mdp/mdp_xml.h"

class TiXmlElement;

namespace neet {

class CFontList;
class CMangaLayer;
class CPackReader;
struct TShapeStyle;

// Coordinates, sizes and line widths a file may give a shape; values past them are clamped.
constexpr double kMdpMaxShapeCoord = double(kMdpMaxOffset);
// Repeats of a bitmap shape per axis a file may ask for.
constexpr int32_t kMdpMaxShapeRepeat = 1024;

// An integral value (or one within 0.0001 of its integer part) as a plain decimal integer of any
// size, anything else with at most 3 decimals: 0.5, 1.25, 0.333, 2. Non-finite values give "0".
std::string FormatNumber(double x);

// A real cut toward zero when it lies in [-2^31, 2^31); any other value (NaN too) is INT32_MIN.
int MdpDoubleToInt(double x);

// Splits at commas, dropping empty pieces. False, values holding the pieces before, at the first
// piece that is not a finite number.
bool ParseNumberList(const std::string& text, std::vector<double>& values);
// The values through FormatNumber joined by single commas.
std::string FormatNumberList(const std::vector<double>& values);

// The seven page frame attributes. Absent, malformed or non-finite values read as 0 (open: false);
// sizes are clamped to the coordinate range.
void ReadComicFrameXml(const TiXmlElement* element, TShapeStyle& settings);
void WriteComicFrameXml(TiXmlElement* element, const TShapeStyle& settings);

// Appends one "S" per shape of the vector layer to layerElement, and to chunks the writes of the
// image shapes' bitmaps, named prefix + the shape's index in the list.
bool WriteVectorXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                    const std::string& prefix);

// Appends one shape per "S" child to the vector layer (up to the list's capacity). reader may
// be null: then no bitmap is read. False when something was lost: a bitmap chunk that is missing
// or damaged, a number that is not one, a shape kind this program cannot keep, a 3D scene
// clamped or cut short, a scene picture past the budget that scenePictureBytes counts (see
// ReadSceneXml; null counts this layer alone); the rest is read.
bool ReadVectorXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader,
                   const std::string& prefix, const CFontList* fonts, TProgressFunc progress,
                   uint64_t* scenePictureBytes = nullptr);

}  // namespace neet
