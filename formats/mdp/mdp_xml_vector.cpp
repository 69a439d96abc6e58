// Vector layers' shapes in the XML part: one "S" element per shape with its style and geometry,
// image shapes' bitmaps as row-stream chunks, and the page frame attributes.
#include "formats/mdp/mdp_xml_vector.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml_scene.h"
#include "formats/mdp/mdp_xml_text.h"
#include "formats/mdp/mdp_xml_values_internal.h"

namespace neet {

namespace {

// Also serves as the alpha mask: ReadShape ORs it onto colours, which are stored without alpha.
constexpr uint32_t kOpaqueBlack = 0xff000000u;
// Taken by an image shape whose "dpi" is missing, unreadable or not above 0.
constexpr int32_t kDefaultDpi = 600;

void SetNumber(TiXmlElement* e, const char* name, double value) {
    SetAttributeString(e, name, FormatNumber(value));
}

// Bounds both single coordinates and point lists, so the geometry setters get no value from a file
// beyond this range.
double ClampCoord(double v) {
    return std::clamp(v, -kMdpMaxShapeCoord, kMdpMaxShapeCoord);
}

// What one "S" element's reading found wrong; the shape keeps what could be read.
struct TShapeRead : TMdpCheckedRead {
    // Running total of the scene pictures' bytes, owned by the caller and shared by the shapes it
    // reads, so the budget covers them together and not each one alone.
    uint64_t* scenePictureBytes = nullptr;

    // Empty text counts as absent, which differs from MdpHasAttr.
    bool Has(const char* name) const { return !GetAttributeString(e, name).empty(); }
    // A number, clamped to the coordinate range; text that is none reads as 0.
    double Coord(const char* name) {
        // The result needs no special case after a failure, because MdpReadReal has then set v to
        // the default 0.
        double v = 0.0;
        if (!MdpReadReal(e, name, 0.0, v)) damaged = true;
        return ClampCoord(v);
    }
    // A point list of tuples of the given size; a piece that is no number, or a tail too short
    // for a whole point, is damage (the whole points before it are kept).
    std::vector<double> Points(const char* name, size_t tuple) {
        std::vector<double> values;
        // The return value only marks the damage; whatever the parser put into values is still
        // used below.
        if (!ParseNumberList(GetAttributeString(e, name), values)) damaged = true;
        if (values.size() % tuple != 0) {
            damaged = true;
            // With tuples of 3, seven numbers leave a remainder of 1, so six stay and make two
            // points.
            values.resize(values.size() - values.size() % tuple);
        }
        for (double& v : values) v = ClampCoord(v);
        return values;
    }
};

// Takes the flat list x0, y0, x1, y1 and so on. The bound i + 1 leaves out an odd last number
// instead of reading past the end.
std::vector<TPoint2> Pairs(const std::vector<double>& v) {
    std::vector<TPoint2> points;
    points.reserve(v.size() / 2);
    for (size_t i = 0; i + 1 < v.size(); i += 2) points.emplace_back(v[i], v[i + 1]);
    return points;
}

// The three-number counterpart of Pairs, used for curve points; one or two numbers left at the end
// are ignored.
std::vector<TPoint3Value> Triples(const std::vector<double>& v) {
    std::vector<TPoint3Value> points;
    points.reserve(v.size() / 3);
    for (size_t i = 0; i + 2 < v.size(); i += 3) points.push_back({v[i], v[i + 1], v[i + 2]});
    return points;
}

// The inverse of Pairs: the points (1,2) and (3,4) become the list 1, 2, 3, 4.
std::string PairText(const std::vector<TPoint2>& points) {
    std::vector<double> values;
    values.reserve(points.size() * 2);
    for (const TPoint2& p : points) {
        values.push_back(p.x);
        values.push_back(p.y);
    }
    return FormatNumberList(values);
}

// The inverse of Triples; the order x, y, z must match the order in which Triples takes them.
std::string TripleText(const std::vector<TPoint3Value>& points) {
    std::vector<double> values;
    values.reserve(points.size() * 3);
    for (const TPoint3Value& p : points) {
        values.push_back(p.x);
        values.push_back(p.y);
        values.push_back(p.z);
    }
    return FormatNumberList(values);
}

// A shape that is not round writes neither attribute, so its rate is not stored and the reader
// keeps what the shape's setter left.
void WriteRound(TiXmlElement* s, const TShapeStyle& style) {
    if (!style.round) return;
    SetAttributeBool(s, "round", true);
    SetAttributeString(s, "roundRate", DoubleToString(style.roundRate));
}

void WriteBox(TiXmlElement* s, const TRect& box) {
    SetNumber(s, "x", box.x);
    SetNumber(s, "y", box.y);
    SetNumber(s, "w", box.w);
    SetNumber(s, "h", box.h);
}

// The size and depth of the bitmap a shape keeps in its chunk; 1 x 1 for a depth without one.
void SetBitmapSize(TiXmlElement* s, const CShapeObject& shape) {
    // The size must match the image that BitmapWrite stores for the same depth, because the reader
    // sizes its tile from these attributes before it reads the chunk.
    int w = 1, h = 1;
    if (shape.depth == 32) {
        w = shape.image32.width;
        h = shape.image32.height;
    } else if (shape.depth == 8) {
        w = shape.image8.width;
        h = shape.image8.height;
    } else if (shape.depth == 1) {
        w = shape.image1.width;
        h = shape.image1.height;
    }
    SetNumber(s, "width", w);
    SetNumber(s, "height", h);
    SetNumber(s, "bpp", shape.depth);
}

// A bitmap lost on writing loses the shape: it fails the save like a layer's pixels.
TMdpChunkWrite BitmapWrite(const CShapeObject& shape, const std::string& name) {
    TMdpChunkWrite chunk;
    chunk.layerBlock = true;
    // The shape is captured by reference and the name by value. The function runs after this one
    // has returned, so the shape must live unchanged until then, while the name passed in is a
    // temporary of WriteVectorXml.
    chunk.write = [&shape, name](CPackWriter& writer) {
        switch (shape.depth) {
            case 32:
                return WriteImageChunk(writer, kMDPBinRows, name, shape.image32, 1);
            case 8:
                return WriteImageChunk(writer, kMDPBinRows, name, shape.image8, 1);
            case 1:
                return WriteImageChunk(writer, kMDPBinRows, name, shape.image1, 1);
            default:
                // A depth without a bitmap still gets an empty chunk, so the name in "bin" exists.
                // The reader loads nothing for such a depth: an image shape is then dropped and a
                // text is drawn again.
                return writer.WriteChunk(nullptr, 0, name, kPackModeDeflated);
        }
    };
    return chunk;
}

// Only kinds whose every field the element carries are written: a shape without a kind would
// read back as a curve.
bool IsStoredKind(int kind) {
    // Keep this list in step with the cases of WriteShape: a kind accepted here but not handled
    // there would be written without a "type", and ReadShape takes that for a curve.
    switch (kind) {
        case kShapeRect:
        case kShapePolygon:
        case kShapeEllipse:
        case kShapeFrame:
        case kShapeRectFrame:
        case kShapeBitmap:
        case kShapeCurve:
        case kShapeLine:
        case kShapeComic:
        case kShapeText:
        case kShapeScene:
            return true;
        default:
            return false;
    }
}

// Writes the attributes shared by all kinds first, then those of the kind. Image and text shapes
// also queue a chunk under chunkName; the pixels themselves are written later, when the queued
// function runs.
void WriteShape(const CShapeObject& shape, TiXmlElement* s, TMdpChunkWrites& chunks,
                const std::string& chunkName) {
    const TShapeStyle& style = shape.style;
    // Opaque black is left out because the reader takes it for a missing "c". Other colours lose
    // their alpha byte: 0xffff0000 becomes "FF0000".
    if (style.colour != kOpaqueBlack)
        SetAttributeString(s, "c", IntToHex(style.colour & 0xffffff, 6));
    SetAttributeBool(s, "aa", style.aa);
    SetAttributeWString(s, "name", style.name);
    SetAttributeBool(s, "visible", style.visible);
    SetNumber(s, "alpha", style.opacity);
    // Turned shapes would come back straight without it.
    if (shape.angle != 0.0) SetAttributeString(s, "rot", MdpExactReal(shape.angle));
    switch (style.kind) {
        // A curve is the one kind without a "type", and an element without one is read back as a
        // curve.
        case kShapeCurve:
            SetNumber(s, "r", style.r);
            if (style.m != 0.0) SetNumber(s, "m", style.m);
            // ReadShape takes the opacity from "alpha" above, not from this attribute.
            if (style.opacity != 255) SetNumber(s, "a", style.opacity);
            SetAttributeString(s, "p", TripleText(shape.curvePoints));
            break;
        case kShapeRect:
            SetAttributeString(s, "type", "rect");
            WriteBox(s, shape.box);
            WriteRound(s, style);
            break;
        case kShapeEllipse:
            SetAttributeString(s, "type", "ellipse");
            WriteBox(s, shape.box);
            break;
        case kShapeRectFrame:
            SetAttributeString(s, "type", "frect");
            SetNumber(s, "r", style.r);
            WriteBox(s, shape.box);
            break;
        case kShapePolygon:
            SetAttributeString(s, "type", "poly");
            WriteRound(s, style);
            SetAttributeBool(s, "oddEven", style.oddEven);
            SetAttributeString(s, "p", PairText(shape.points));
            break;
        case kShapeFrame:
        case kShapeLine:
            // Frames and lines have the same attributes, so the type word alone tells the reader
            // which setter to call.
            SetAttributeString(s, "type", style.kind == kShapeFrame ? "frame" : "line");
            SetNumber(s, "r", style.r);
            SetAttributeString(s, "p", PairText(shape.points));
            break;
        case kShapeBitmap:
            SetAttributeString(s, "type", "img");
            SetNumber(s, "x", shape.box.x);
            SetNumber(s, "y", shape.box.y);
            SetBitmapSize(s, shape);
            SetNumber(s, "dpi", style.dpi);
            SetNumber(s, "zoomx", style.zoomx);
            SetNumber(s, "zoomy", style.zoomy);
            SetNumber(s, "repeatx", style.repeatx);
            SetNumber(s, "repeaty", style.repeaty);
            // ReadVectorXml does not look at "bin": it builds the chunk name from the element's
            // index, so the name given here must follow the same count.
            SetAttributeString(s, "bin", chunkName);
            chunks.push_back(BitmapWrite(shape, chunkName));
            break;
        case kShapeComic:
            SetAttributeString(s, "type", "comic");
            WriteComicFrameXml(s, style);
            break;
        case kShapeText:
            // This also writes the "type". The text is stored together with its rendering, so that
            // a reader can show the pixels when it has them and draw the text again when not.
            WriteTextXml(s, shape.text);
            SetNumber(s, "ofsx", shape.box.x);
            SetNumber(s, "ofsy", shape.box.y);
            SetBitmapSize(s, shape);
            SetAttributeString(s, "bin", chunkName);
            chunks.push_back(BitmapWrite(shape, chunkName));
            break;
        case kShapeScene:
            WriteSceneXml(s, shape);
            break;
        default:
            break;
    }
}

}  // namespace

// A missing or unreadable length becomes 0 and the others are clamped to the coordinate range, so
// every field read here is overwritten whatever the settings held before.
void ReadComicFrameXml(const TiXmlElement* element, TShapeStyle& settings) {
    TShapeRead read;
    read.e = element;
    settings.innerWidth = read.Coord("innerWidth");
    settings.innerHeight = read.Coord("innerHeight");
    settings.outerWidth = read.Coord("outerWidth");
    settings.outerHeight = read.Coord("outerHeight");
    settings.cutSize = read.Coord("cutSize");
    settings.open = MdpReadBool(element, "open", false);
    settings.openOffset = read.Coord("openOffset");
}

// Carries the same seven attributes that ReadComicFrameXml takes; a field added to one must be
// added to the other.
void WriteComicFrameXml(TiXmlElement* element, const TShapeStyle& settings) {
    SetAttributeString(element, "innerWidth", DoubleToString(settings.innerWidth));
    SetAttributeString(element, "innerHeight", DoubleToString(settings.innerHeight));
    SetAttributeString(element, "outerWidth", DoubleToString(settings.outerWidth));
    SetAttributeString(element, "outerHeight", DoubleToString(settings.outerHeight));
    SetAttributeString(element, "cutSize", DoubleToString(settings.cutSize));
    SetAttributeBool(element, "open", settings.open);
    SetAttributeString(element, "openOffset", DoubleToString(settings.openOffset));
}

// Adds one element per stored shape and queues the bitmaps in chunks. The queued functions refer
// to the shapes in this layer's list, so the list must not change until they have run.
bool WriteVectorXml(CMangaLayer& layer, TiXmlElement* layerElement, TMdpChunkWrites& chunks,
                    const std::string& prefix) {
    const CMangaLayerVector& list = layer.GetVectorList();
    // Chunk names follow the element's index, which is what the reader counts.
    int written = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CShapeObject* shape = list.GetItem(i);
        // A skipped shape does not advance the count. For a rectangle, a kind that is not stored
        // and an image, the elements are 0 and 1, and the image's chunk ends in "1".
        if (!shape || !IsStoredKind(shape->style.kind)) continue;
        TiXmlElement* s = new TiXmlElement("S");
        WriteShape(*shape, s, chunks, prefix + std::to_string(written));
        // From here the layer's element owns s.
        layerElement->LinkEndChild(s);
        ++written;
    }
    return true;
}

namespace {

// Reads the chunk into a tiled image of the given size and hands that to the shape. T fixes the
// pixel depth, and kind lets a text object take its rendering without becoming an image shape. The
// caller must have checked the sides.
template <class T>
bool ReadBitmap(CShapeObject& shape, CPackReader& reader, const std::string& name, int w, int h,
                int kind = kShapeBitmap) {
    CImageTile<T, 128> image;
    if (!image.Resize(w, h)) return false;
    if (!ReadImageBlock<T>(reader, name, kMDPBinRows, image)) return false;
    // Only the branch for T is instantiated, so each setter is compiled with its own image type
    // alone.
    if constexpr (std::is_same<T, CImage32>::value)
        return shape.SetBitmap32FromTile(image, kind);
    else if constexpr (std::is_same<T, CImage8>::value)
        return shape.SetBitmap8FromTile(image, kind);
    else
        return shape.SetBitmap1FromTile(image, kind);
}

// A text object: its text, and the stored rendering when the file has it (a face missing here
// then still shows as it was drawn); otherwise the text is drawn again. False when neither gives
// the object an image.
bool ReadTextShape(CShapeObject& shape, TShapeRead& read, CPackReader* reader,
                   const std::string& name, const CFontList* fonts) {
    shape.SetText(L"");
    ReadTextXml(read.e, shape.text, fonts);
    // The lines joined without a separator replace the name that ReadShape took from the element:
    // "ab" and "cd" give "abcd".
    std::wstring label;
    for (const std::wstring& line : shape.text.lines) label += line;
    shape.style.name = label;
    int x = shape.GetX(), y = shape.GetY();
    double v = 0.0;
    // A missing offset reads as 0, while text that is no number keeps the shape's present
    // position.
    if (MdpReadReal(read.e, "ofsx", 0.0, v)) x = MdpDoubleToInt(ClampCoord(v));
    if (MdpReadReal(read.e, "ofsy", 0.0, v)) y = MdpDoubleToInt(ClampCoord(v));
    // Set ahead of the choice below, so that a text drawn again also stands at the stored place.
    shape.SetPosition(x, y);
    // A value that is no number becomes 0 here, and a depth of 0 matches none of the three loads.
    int w = 0, h = 0, bpp = 0;
    MdpReadInt(read.e, "width", 0, w);
    MdpReadInt(read.e, "height", 0, h);
    MdpReadInt(read.e, "bpp", 0, bpp);
    TPackHeader header;
    // Without a reader, a depth or a chunk there is simply no stored rendering. The text is then
    // drawn again and nothing counts as damage.
    if (reader && read.Has("bpp") && reader->FindChunk(name, header)) {
        // The sides come from the file, so they are checked before ReadBitmap sizes a tiled image
        // with them.
        const bool sized =
            w >= kMdpMinSide && w <= kMdpMaxSide && h >= kMdpMinSide && h <= kMdpMaxSide;
        bool loaded = false;
        if (sized && bpp == 32)
            loaded = ReadBitmap<CImage32>(shape, *reader, name, w, h, kShapeText);
        if (sized && bpp == 8) loaded = ReadBitmap<CImage8>(shape, *reader, name, w, h, kShapeText);
        if (sized && bpp == 1) loaded = ReadBitmap<CImage1>(shape, *reader, name, w, h, kShapeText);
        if (loaded) {
            shape.SetPosition(x, y);
            return true;
        }
        // Reached only when the chunk exists but could not be used. The text is still drawn again
        // below, but the caller learns that the file was not whole.
        read.damaged = true;
    }
    return shape.RenderText();
}

// The image shape's bitmap and placement. False when the bitmap could not be had: the shape is
// then no image at all.
bool ReadImageShape(CShapeObject& shape, TShapeRead& read, CPackReader* reader,
                    const std::string& name) {
    // All five values are read before the bitmap is tried, so a bad number is recorded even if the
    // shape is then dropped.
    const int x = MdpDoubleToInt(read.Coord("x"));
    const int y = MdpDoubleToInt(read.Coord("y"));
    const int w = read.Int("width", 0);
    const int h = read.Int("height", 0);
    const int bpp = read.Int("bpp", 0);
    // Sides are checked before anything is sized: a tiled image costs its grid up front.
    const bool sized = w >= kMdpMinSide && w <= kMdpMaxSide && h >= kMdpMinSide && h <= kMdpMaxSide;
    // Stays false for any depth other than 32, 8 or 1, and the shape is then refused like one
    // whose chunk is missing.
    bool loaded = false;
    if (reader && sized) {
        if (bpp == 32) loaded = ReadBitmap<CImage32>(shape, *reader, name, w, h);
        if (bpp == 8) loaded = ReadBitmap<CImage8>(shape, *reader, name, w, h);
        if (bpp == 1) loaded = ReadBitmap<CImage1>(shape, *reader, name, w, h);
    }
    if (!loaded) return false;
    shape.SetPosition(x, y);
    TShapeStyle& style = shape.style;
    // Negative factors are kept and bounded by the same size as positive ones; a missing factor is
    // 1.
    style.zoomx = std::clamp(read.Real("zoomx", 1.0), -double(kMdpMaxShapeRepeat),
                             double(kMdpMaxShapeRepeat));
    style.zoomy = std::clamp(read.Real("zoomy", 1.0), -double(kMdpMaxShapeRepeat),
                             double(kMdpMaxShapeRepeat));
    // A resolution of 0 or less has no scale; the default stands.
    const int dpi = read.Int("dpi", 0);
    style.dpi = dpi > 0 ? dpi : kDefaultDpi;
    // A missing repeat leaves the style's own value, while a stored 0 is kept as 0.
    if (read.Has("repeatx"))
        style.repeatx = std::clamp(read.Int("repeatx", 1), 0, kMdpMaxShapeRepeat);
    if (read.Has("repeaty"))
        style.repeaty = std::clamp(read.Int("repeaty", 1), 0, kMdpMaxShapeRepeat);
    return true;
}

// Reads one "S" into shape. False when the shape must not stay: its kind is not kept here, or its
// bitmap is missing.
bool ReadShape(CShapeObject& shape, TShapeRead& read, CPackReader* reader,
               const std::string& chunkName, const CFontList* fonts) {
    const TiXmlElement* s = read.e;
    TShapeStyle& style = shape.style;
    const std::string colour = GetAttributeString(s, "c");
    // "FF0000" gives 0xffff0000; the shape's transparency comes from "alpha" instead.
    style.colour = colour.empty() ? kOpaqueBlack : (ParseHex(colour) | kOpaqueBlack);
    if (read.Has("rot")) shape.angle = read.Real("rot", 0.0);
    style.aa = MdpReadBool(s, "aa", false);
    style.name = GetAttributeWString(s, "name");
    // A missing attribute keeps the visibility the new shape already has.
    if (read.Has("visible")) style.visible = ParseBool(GetAttributeString(s, "visible"));
    int alpha = 255;
    // A missing value gives 255. Only the low eight bits are kept, so 300 becomes 44.
    if (MdpReadInt(s, "alpha", 255, alpha)) style.opacity = uint8_t(alpha & 0xff);
    const std::string type = GetAttributeString(s, "type");
    // Called after the shape's setter, so that stored values replace what the setter put into the
    // style. Attributes that are absent leave the setter's values standing.
    const auto roundAttrs = [&] {
        if (read.Has("round")) style.round = ParseBool(GetAttributeString(s, "round"));
        if (read.Has("roundRate")) style.roundRate = read.Real("roundRate", 1.0);
    };

    if (type.empty()) {
        const double r = read.Coord("r");
        const double m = read.Real("m", 0.0);
        // The points are read as whole triples, so a damaged tail shortens the curve but does not
        // lose it.
        shape.SetCurve(Triples(read.Points("p", 3)), r, m, true);
    } else if (type == "rect" || type == "ellipse" || type == "frect") {
        const double x = read.Coord("x"), y = read.Coord("y");
        const double w = read.Coord("w"), h = read.Coord("h");
        if (type == "rect") shape.SetRect(x, y, w, h);
        if (type == "ellipse") shape.SetEllipse(x, y, w, h);
        // Only this kind reads "r", so a stray "r" on a rectangle or an ellipse cannot mark it as
        // damaged.
        if (type == "frect") shape.SetRectFrame(x, y, w, h, read.Coord("r"));
        roundAttrs();
    } else if (type == "poly" || type == "frame" || type == "line") {
        const std::vector<TPoint2> points = Pairs(read.Points("p", 2));
        if (type == "poly") {
            // The false and 1.0 stand only when the element has no rounding attributes; roundAttrs
            // then puts the stored ones in their place.
            shape.SetPolygon(points, false, 1.0);
            roundAttrs();
            if (read.Has("oddEven")) style.oddEven = ParseBool(GetAttributeString(s, "oddEven"));
        } else if (type == "frame") {
            shape.SetFrame(points, read.Coord("r"));
        } else {
            shape.SetLine(points, false, 0.5, read.Coord("r"));
        }
    } else if (type == "img") {
        return ReadImageShape(shape, read, reader, chunkName);
    } else if (type == "comic") {
        // SetComic comes first and the stored frame values are then written over the style it
        // leaves.
        shape.SetComic(style.name);
        ReadComicFrameXml(s, style);
    } else if (type == "text") {
        return ReadTextShape(shape, read, reader, chunkName, fonts);
    } else if (type == "3d") {
        // A scene that lost something stays in the list with what could be read; only the damage
        // is passed on.
        if (!ReadSceneXml(s, shape, read.scenePictureBytes)) read.damaged = true;
    } else {
        // Kinds no writer makes.
        return false;
    }
    return true;
}

}  // namespace

// Appends one object for each "S" element that can be read. False means that a shape was dropped
// or damaged; the shapes that were read stay in the list all the same.
bool ReadVectorXml(CMangaLayer& layer, const TiXmlElement* layerElement, CPackReader* reader,
                   const std::string& prefix, const CFontList* fonts, TProgressFunc progress,
                   uint64_t* scenePictureBytes) {
    CMangaLayerVector& list = layer.GetVectorList();
    // Stands in when the caller keeps no total, so the picture budget then covers this layer
    // alone.
    uint64_t layerPictureBytes = 0;
    const int n = CountChildElements(layerElement, "S");
    bool whole = true;
    int i = 0;
    // The index advances for every "S", including those dropped below, because the writer numbered
    // the chunks by element. Counting only the kept shapes would give the later ones the wrong
    // bitmap.
    for (const TiXmlElement* s = layerElement ? layerElement->FirstChildElement("S") : nullptr; s;
         s = s->NextSiblingElement("S"), ++i) {
        int index = -1;
        CShapeObject* shape = list.AddObject(&index);
        // A full list passes over the rest, as files from writers without the limit expect.
        if (!shape) break;
        shape->SetOwner(layer.GetEngine());
        TShapeRead read;
        read.e = s;
        read.scenePictureBytes = scenePictureBytes ? scenePictureBytes : &layerPictureBytes;
        if (!ReadShape(*shape, read, reader, prefix + std::to_string(i), fonts)) {
            // The object was added before its kind was known, so a refused one is taken out again
            // by the index AddObject gave.
            list.RemoveAt(index);
            whole = false;
        } else {
            // Done last and only for shapes that stay, once the geometry and the style are both in
            // place.
            shape->RebuildImages();
        }
        // Checked for kept and dropped shapes alike, since a shape can stay and still have lost a
        // value.
        if (read.damaged) whole = false;
        ReportProgressCount(progress, i + 1, n);
    }
    return whole;
}

}  // namespace neet
