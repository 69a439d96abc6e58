// The XML part of an MDP document: the root element with the document's size, times, rulers,
// guides, colour settings, comic guide and animation, and one "Layer" element per layer that
// names the chunks of the binary part holding its pixels and mask. The writers also put those
// chunks into a chunk writer; the readers take them from the MDP file in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/progress.h"
#include "engine/document/drawing_aids.h"
#include "engine/vector/shape_style.h"

class TiXmlDocument;
class TiXmlElement;

namespace neet {

class CImage32;
class CMangaEngine;
class CMangaLayer;
class CPackWriter;
class CPackReader;
class CFontList;
struct MDPSaveOptions;
struct MDPLoadOptions;

// Document sides a file may declare; anything else is refused, never allocated.
constexpr int32_t kMdpMinSide = 1;
constexpr int32_t kMdpMaxSide = 32760;
// A layer's image may reach past the document, but not beyond this side.
constexpr int32_t kMdpMaxLayerSide = 2 * kMdpMaxSide;
// Layer and mask offsets a file may declare.
constexpr int32_t kMdpMaxOffset = 1 << 20;
// Result code of a write whose XML part file could not be created or written.
constexpr int kMdpResultXmlPart = 302;
// Rulers kept from a file; further "Snap" elements are ignored.
constexpr int kMdpMaxSnaps = 10;
// Side of the box the stored thumbnail fits.
constexpr int kMdpThumbBox = 256;

// Chunk names of the binary part. The layer chunks follow the layer's index in the list (bottom
// layer 0) at writing, which is the element's index among the "Layer" elements at reading.
extern const char* const kMdpThumbChunk;      // "thumb"
extern const char* const kMdpIccRgbChunk;     // "icc_rgb"
extern const char* const kMdpIccCmykChunk;    // "icc_cmyk"
std::string MdpLayerImageChunk(int index);    // "layer" N "img"
std::string MdpLayerMaskChunk(int index);     // "layer" N "mask"
std::string MdpLayerOverlayChunk(int index);  // "layer" N "overlay", a name prefix
std::string MdpLayerVectorChunk(int index);   // "layer" N "vector", a name prefix

// The "type" of a layer element, and back (0 for a name that is no stored kind). Every kind a
// document can hold has a name, so none is written without one and lost on reading.
const char* MdpLayerTypeName(int32_t kind);
int32_t MdpLayerKindFromTypeName(const std::string& name);

// The size of the stored thumbnail: the document fitted into 256 x 256 with its aspect ratio.
void MdpThumbSize(int width, int height, int& thumbWidth, int& thumbHeight);

// The stored thumbnail: the compositor's full render of the document (drafts drawn, on white or
// the background colour) area-averaged onto the target, whatever any view shows. False, the
// target untouched, for an empty target or when the render cannot be had.
bool RenderMdpThumb(CMangaEngine& document, CImage32& target);

// Element nesting an XML part may have. The parser recurses once per level, so a deeper file
// would exhaust the stack; real parts stay below ten levels.
constexpr int kMdpMaxXmlDepth = 64;
// Parses an XML part held in memory; false when it does not parse or nests deeper than
// kMdpMaxXmlDepth (then it is not handed to the parser at all).
bool ParseMdpXml(TiXmlDocument& xml, const std::string& text);
// Attributes one element of an XML part keeps; the parser's cost grows with their square, and
// the rest are left out before parsing (real elements hold a few dozen).
constexpr size_t kMdpMaxXmlAttributes = 2304;

// One chunk of the binary part, written after the XML part that names it is complete. The
// write refers to the document and the save's options, which outlive it.
struct TMdpChunkWrite {
    std::function<bool(CPackWriter&)> write;
    // A layer's pixel or mask block, whose failure fails the save; the other chunks' failures
    // surface when the writer is closed.
    bool layerBlock = false;
};
using TMdpChunkWrites = std::vector<TMdpChunkWrite>;

// --- Document ----------------------------------------------------------------------------------

// Writes the XML part to xmlPath and the chunks to the options' shared writer, or to a chunk
// writer opened on binaryPath. Every write raises the document's revision, and a creation time
// of 0 becomes the current time. False with result code 300 (binary part not opened), 301
// (closing it reported a failed write), 500 (a layer pixel or mask block failed; no XML part is
// written) or kMdpResultXmlPart (the XML part could not be written).
bool WriteMDPXml(CMangaEngine& document, const std::wstring& xmlPath,
                 const std::wstring& binaryPath, MDPSaveOptions& options);

// The XML part as text, and the writes of the chunks it names in the order of the binary part.
// Raises the document's revision and stamps the times as WriteMDPXml does.
void BuildMDPXml(CMangaEngine& document, MDPSaveOptions& options, std::string& xml,
                 TMdpChunkWrites& chunks);
// Runs the chunk writes into writer, reporting progress per layer block. False with result code
// kMDPResultLayerBlock and the writer's errno when a layer block failed (the rest are written).
bool WriteMDPChunks(const TMdpChunkWrites& chunks, CPackWriter& writer, MDPSaveOptions& options);

// Rebuilds the document from the XML part at xmlPath, reading chunks in place from the MDP file
// whose binary part runs from binaryStart to binaryEnd; the chunks are used only when the file
// ends exactly at binaryEnd. False, with the document untouched, when the XML part does not
// parse or declares a document size outside 1..32760. Layers whose pixels, mask or other data
// could not be read, and layers of kinds this program does not store yet, are named in the
// options' failedLayers; the rest loads. fonts and progress may be null.
bool ReadMDPXml(CMangaEngine& document, const std::wstring& xmlPath, const std::wstring& mdpPath,
                int64_t binaryStart, int64_t binaryEnd, const CFontList* fonts,
                MDPLoadOptions& options, TProgressFunc progress);

// The same from an XML part held in memory.
bool ReadMDPXmlText(CMangaEngine& document, const std::string& text, const std::wstring& mdpPath,
                    int64_t binaryStart, int64_t binaryEnd, const CFontList* fonts,
                    MDPLoadOptions& options, TProgressFunc progress);

// A file's summary for previews.
struct MDPInfo {
    int32_t width = 1;
    int32_t height = 1;
    int32_t dpi = 600;
    int32_t layerCount = 0;
    int32_t comicFrameCount = 0;
    // The page frame of the last comic shape; its comic fields only.
    TShapeStyle comicTemplate;
    CMangaComicGuide comicGuide;
    bool hasComicGuide = false;
};
// False when the XML part does not parse, has no root "Zaduda" or declares a size outside
// 1..32760.
bool ReadMDPInfo(MDPInfo& info, const std::wstring& xmlPath);

void WriteComicGuideXml(const CMangaComicGuide& guide, TiXmlElement* element);
// Absent attributes take the stored defaults; values that do not parse keep the defaults too.
void ReadComicGuideXml(CMangaComicGuide& guide, const TiXmlElement* element);

// --- Layers ------------------------------------------------------------------------------------

// What one read keeps between its layer elements.
struct TMdpReadState {
    bool binaryUsable = false;    // the chunks of the MDP file may be read
    int32_t nextFreeId = 0;       // the document's highest layer id + 1 before the first layer
    int32_t lastAppendedId = -1;  // the id of the last layer appended under `append`
    bool appended = false;        // lastAppendedId holds a layer
    // Layers whose derived images are rebuilt after the last element, several at a time; the
    // flag asks for thumbnails too.
    std::vector<std::pair<CMangaLayer*, bool>> refresh;
    // Bytes of the scene pictures read so far, against kMdpScenePictureBudget.
    uint64_t scenePictureBytes = 0;
};

// Appends one "Layer" element for the layer at index to layersElement, and the writes of its
// chunks to chunks.
void WriteLayerXml(CMangaLayer& layer, TiXmlElement* layersElement, TMdpChunkWrites& chunks,
                   int index, MDPSaveOptions& options);
// Reads one "Layer" element into the document. False when the element was skipped (a zero or
// unreadable size, or no layer could be had), so it gets no timing entry. A layer whose pixel,
// mask or other chunk is missing or damaged, or whose kind is not stored yet, is named in
// failedLayers. reader is null when the binary part is not usable.
bool ReadLayerXml(CMangaEngine& document, const TiXmlElement* element, int index,
                  CPackReader* reader, const CFontList* fonts, MDPLoadOptions& options,
                  TMdpReadState& state);
// Rebuilds the derived images of the layers the elements read, in parallel across layers, and
// empties the list. Every read of layer elements ends with it.
void RefreshReadLayers(TMdpReadState& state);

// The "LayerMask" child of a layer with a mask, and the write of its chunk: a layer that loses
// its mask fails like one that loses its pixels.
void WriteMaskXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                  const std::string& chunkName, MDPSaveOptions& options);
// Creates the layer's mask from a "LayerMask" child. False when the element names a chunk that
// is missing or does not decode (the mask keeps what was decoded); true without a child.
bool ReadMaskXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader);
// The watercolour edge effect attributes; sets refresh when the layer has the effect.
void ReadLayerEffectXml(const TiXmlElement* layerElement, CMangaLayer& layer, bool& refresh);

// "on" for 1, "off" for 2, "each" otherwise; and back: 1, 2, or 0 for any other text.
const char* AntiAliasModeName(int32_t mode);
int32_t AntiAliasModeFromName(const std::string& name);

}  // namespace neet
