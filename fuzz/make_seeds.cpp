// Writes the seed inputs of the file-format harnesses with the program's own writers:
// `fuzz_make_seeds <corpus folder>` fills <folder>/<harness>/seed_* with small valid MDP
// files (one with a shape of every stored kind), their parts, pixel block streams, pictures,
// clipboard images, settings, palette and colour history files, swatch files, gradient files,
// brush files and paper textures.
#include <tinyxml.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSettings>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/io/bit_stream.h"
#include "base/io/palette_files.h"
#include "base/io/settings_file.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_mask.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/text_data.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/aco/aco_file.h"
#include "formats/brush/brush_file.h"
#include "formats/brush/brush_list_file.h"
#include "formats/brush/brush_xml.h"
#include "formats/gradient/gradient_file.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "fuzz/fuzz_files.h"

using namespace neet;
namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

// Set once by main before any seed is written; Put builds every path from it.
fs::path g_root;

// Reads raw bytes, whitespace included. A file that cannot be opened gives an empty result, so
// callers that look into the header read only after a successful save.
TBytes ReadAll(const std::wstring& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes one seed: harness "mdp_file" and name "one32" give <root>/mdp_file/seed_one32. The folder
// is made when needed and a file of the same name is replaced, so names must differ within a
// harness.
void Put(const char* harness, const std::string& name, const TBytes& bytes) {
    const fs::path folder = g_root / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / ("seed_" + name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::printf("%s/seed_%s %zu bytes\n", harness, name.c_str(), bytes.size());
}

// Assembles the number from bytes, lowest first, whatever the byte order of the machine: 10 01 00
// 00 in hex gives 0x110, or 272. Widening each byte before the shift keeps the top one out of a
// signed int's sign bit. Four bytes must be readable at p.
uint32_t LE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A small document of the given layer kinds with a few painted pixels; the first layer gets a
// mask when asked.
bool SaveDocument(const std::string& name, int width, int height, const std::vector<int>& kinds,
                  bool mask) {
    // Builds the document in memory, saves it once to a scratch file and cuts that file into the
    // seeds of four harnesses. Returns false as soon as a layer, the mask or the save fails, with
    // no seed written by then.
    CMangaEngine doc;
    if (!doc.SetCanvasSize(width, height)) return false;
    for (int kind : kinds) {
        CMangaLayer* layer = doc.GetLayers()->Append(nullptr);
        if (!layer || !layer->Init(kind, width, height, &doc)) return false;
        // The remainders keep all six points inside the canvas, so width and height must not be
        // zero. On 8 by 6 they fall on (0,0), (5,3), (2,0), (7,3), (4,0) and (1,3). The 8-bit
        // values run from 7 to 207 and fit a byte.
        for (int i = 0; i < 6; ++i) {
            const int x = (i * 5) % width, y = (i * 3) % height;
            if (kind == kLayer32bpp) layer->GetImage32().SetPixel(x, y, 0xFF102030u + i);
            if (kind == kLayer8bpp) layer->GetImage8().SetPixel(x, y, uint8_t(40 * i + 7));
            if (kind == kLayer1bpp) layer->GetImage1().SetPixel(x, y, 1);
        }
    }
    if (mask && doc.GetLayer(0)) {
        CMangaLayerMask* m = doc.GetLayer(0)->AddMask(width, height);
        if (!m) return false;
    }
    // Every call saves to the same scratch name, so the bytes are read back before the next
    // document is saved.
    const std::wstring path = fuzz_files::Path("seed.mdp");
    MDPSaveOptions options;
    if (!SaveMDP(doc, path, options)) return false;
    const TBytes file = ReadAll(path);
    Put("mdp_file", name, file);
    Put("mdp_import", name, file);
    // The file is a fixed-size header, the XML and then the chunks. The header holds the XML's
    // length at byte 12, so with a length of 900 the chunks begin 900 bytes after the header.
    const uint32_t xmlSize = LE32(file.data() + 12);
    Put("mdp_xml", name,
        TBytes(file.begin() + kMDPHeaderSize, file.begin() + kMDPHeaderSize + xmlSize));
    // One zero byte goes in front of the chunks, as in PutPack; seeds of this harness must keep
    // the same leading byte.
    TBytes pack = {0};
    pack.insert(pack.end(), file.begin() + kMDPHeaderSize + xmlSize, file.end());
    Put("mdp_pack", name, pack);
    return true;
}

// A document with a vector layer holding one shape of every kind the format stores, bitmaps of
// the three depths among them.
bool SaveVectorDocument() {
    // Puts all the shapes on a single vector layer. A shape or bitmap that cannot be made gives up
    // the whole document, so the seed never holds just some of the kinds.
    CMangaEngine doc;
    if (!doc.SetCanvasSize(40, 30)) return false;
    CMangaLayer* layer = doc.GetLayers()->Append(nullptr);
    if (!layer || !layer->Init(kLayerVector, 40, 30, &doc)) return false;
    CMangaLayerVector& list = layer->GetVectorList();
    const std::vector<TPoint2> pts{{1.5, 2}, {30, 3.25}, {20, 25}};
    CImageTile<CImage32, 128> image32;
    CImageTile<CImage8, 128> image8;
    CImageTile<CImage1, 128> image1;
    // Small sizes that differ from each other. The 1-bit image is 9 wide so that its row goes past
    // eight pixels, and the pixel set in it is the ninth.
    if (!image32.Resize(3, 2) || !image8.Resize(4, 3) || !image1.Resize(9, 2)) return false;
    image32.SetPixel(1, 1, 0xff336699u);
    image8.SetPixel(2, 2, 200);
    image1.SetPixel(8, 1, 1);
    // Counts 0 to 9, one object each, with the 8-bit bitmap as the default case. The 1-bit bitmap
    // follows the loop as an eleventh object.
    for (int kind = 0; kind < 10; ++kind) {
        CShapeObject* s = list.AddObject(nullptr);
        if (!s) return false;
        // Gives each shape its own opaque grey. The factor repeats 0x15 in three bytes, and the
        // largest product, 9 times 0x15, is 0xBD, so nothing carries into the next byte or the
        // alpha.
        s->style.colour = 0xff000000u | uint32_t(kind * 0x151515);
        switch (kind) {
            case 0:
                s->SetRect(3, 4, 20, 10);
                s->angle = 0.5;
                s->style.round = true;
                break;
            case 1:
                s->SetEllipse(5, 5, 12, 9);
                break;
            case 2:
                s->SetRectFrame(2, 2, 30, 20, 3);
                break;
            case 3:
                s->SetPolygon(pts, false, 1.0);
                s->style.oddEven = true;
                break;
            case 4:
                s->SetFrame(pts, 2);
                break;
            case 5:
                s->SetLine(pts, false, 0.5, 4);
                break;
            case 6:
                s->SetCurve({{1, 2, 3}, {4.5, 5, 6}}, 2, 0.25, true);
                break;
            case 7:
                s->SetComic(L"Page");
                break;
            case 8:
                if (!s->SetBitmap32FromTile(image32, kShapeBitmap)) return false;
                break;
            default:
                if (!s->SetBitmap8FromTile(image8, kShapeBitmap)) return false;
                break;
        }
    }
    // Added last, after the other bitmaps, since the cut seed below relies on a bitmap standing at
    // the end of the file.
    CShapeObject* dots = list.AddObject(nullptr);
    if (!dots || !dots->SetBitmap1FromTile(image1, kShapeBitmap)) return false;
    dots->SetPosition(10, 12);
    const std::wstring path = fuzz_files::Path("vector.mdp");
    MDPSaveOptions options;
    if (!SaveMDP(doc, path, options)) return false;
    const TBytes file = ReadAll(path);
    Put("mdp_file", "vector_kinds", file);
    const uint32_t xmlSize = LE32(file.data() + 12);
    Put("mdp_xml", "vector_saved",
        TBytes(file.begin() + kMDPHeaderSize, file.begin() + kMDPHeaderSize + xmlSize));
    // The same file cut inside its last bitmap chunk.
    Put("mdp_file", "vector_cut", TBytes(file.begin(), file.end() - 9));
    return true;
}

// A document with a text layer and a text object, both with their stored renderings.
bool SaveTextDocument() {
    // The same text is stored in two ways, as a text layer and as an object on a vector layer,
    // each with a small picture standing for its drawn form.
    CMangaEngine doc;
    if (!doc.SetCanvasSize(40, 30)) return false;
    CMangaLayer* text = doc.GetLayers()->Append(nullptr);
    if (!text || !text->Init(kLayerText, 40, 30, &doc)) return false;
    CTextLayerData& t = text->GetText();
    t.SetFont(L"IPAGothic", 128);
    t.unit = kTextUnitPixel;
    t.cs = 16;
    t.edgePixel = 1;
    t.rotRad = 0.3;
    // Mixes Japanese with Latin letters, an accent stored as a separate combining character, and a
    // character above U+FFFF, which takes two units where wchar_t has 16 bits and one where it has
    // 32.
    t.SetLines({L"\u65e5\u672c abc", L"e\u0301 \U00020B9F"});
    t.SetOffset(2, 3);
    // The rendering is 12 by 6, smaller than the canvas. Its size is set before the pixel is
    // painted, so that the pixel has a place in the image.
    if (!text->SetSize(12, 6)) return false;
    text->GetImage32().SetPixel(2, 2, 0xff102030u);
    CMangaLayer* vector = doc.GetLayers()->Append(nullptr);
    if (!vector || !vector->Init(kLayerVector, 40, 30, &doc)) return false;
    CShapeObject* object = vector->GetVectorList().AddObject(nullptr);
    CImageTile<CImage32, 128> image;
    if (!object || !image.Resize(5, 4)) return false;
    image.SetPixel(1, 1, 0xff405060u);
    // The bitmap is stored as kShapeText, not kShapeBitmap, so the object counts as text with a
    // rendering and not as a plain picture.
    if (!object->SetBitmap32FromTile(image, kShapeText)) return false;
    // t still refers to the first layer's text here, after a second layer was appended, so
    // appending must not move existing layers.
    object->GetTextData().CopyFrom(t);
    object->SetPosition(4, 5);
    const std::wstring path = fuzz_files::Path("text.mdp");
    MDPSaveOptions options;
    if (!SaveMDP(doc, path, options)) return false;
    const TBytes file = ReadAll(path);
    Put("mdp_file", "text_kinds", file);
    const uint32_t xmlSize = LE32(file.data() + 12);
    Put("mdp_xml", "text_saved",
        TBytes(file.begin() + kMDPHeaderSize, file.begin() + kMDPHeaderSize + xmlSize));
    // The same file cut inside the text object's chunk: the text is drawn again.
    Put("mdp_file", "text_cut", TBytes(file.begin(), file.end() - 9));
    return true;
}

// A document with a 3D layer: the starter scene with a roof, a stairway, a camera and a mesh of
// a quad and a triangle added.
bool SaveSceneDocument() {
    // Holds the whole 3D scene in one object of a vector layer, and extends the starter scene's
    // list with four more objects before the save.
    CMangaEngine doc;
    if (!doc.SetCanvasSize(80, 60)) return false;
    CMangaLayer* vector = doc.GetLayers()->Append(nullptr);
    if (!vector || !vector->Init(kLayerVector, 80, 60, &doc)) return false;
    CShapeObject* scene = vector->GetVectorList().AddObject(nullptr);
    if (!scene) return false;
    scene->SetOwner(&doc);
    if (!MakeStarterScene(*scene, 40, 30, 80, 60)) return false;
    scene->box.Set(2, 3, 64, 48);
    C3DObjectList& list = *scene->Get3DList();
    C3DObject* roof = list.AddObject(nullptr);
    C3DObject* stairs = list.AddObject(nullptr);
    C3DObject* camera = list.AddObject(nullptr);
    C3DObject* mesh = list.AddObject(nullptr);
    // One check covers all four, and it comes before any of them is filled in.
    if (!roof || !stairs || !camera || !mesh) return false;
    roof->SetRoof(80, 30.5, 60, 0.25);
    stairs->SetStairway(50, 10, 12.5, 4);
    // The added camera is set from the scene's present one, then marked as the default camera.
    camera->SetCamera(scene->GetScene());
    camera->defaultCamera = true;
    // Four corners, the last raised by 2.5 so that the quad is not flat. Faces name the corners by
    // index from 0, so the order of the AddVertex calls matters: the triangle 0, 2, 3 uses the
    // first, third and fourth.
    C3DMesh vertices;
    vertices.AddVertex(0, 0, 0);
    vertices.AddVertex(10, 0, 0);
    vertices.AddVertex(10, 5, 0);
    vertices.AddVertex(0, 5, 2.5);
    C3DFaceList faces;
    faces.AddQuad(0, 1, 2, 3);
    faces.AddTriangle(0, 2, 3);
    mesh->SetMesh(vertices, faces, 20, 10, 5);
    // Refreshes the scene's cache after the list was changed and before it is saved; a failure
    // here drops the seed.
    if (!scene->UpdateCache()) return false;
    const std::wstring path = fuzz_files::Path("scene.mdp");
    MDPSaveOptions options;
    if (!SaveMDP(doc, path, options)) return false;
    const TBytes file = ReadAll(path);
    Put("mdp_file", "scene_kinds", file);
    const uint32_t xmlSize = LE32(file.data() + 12);
    Put("mdp_xml", "scene_saved",
        TBytes(file.begin() + kMDPHeaderSize, file.begin() + kMDPHeaderSize + xmlSize));
    return true;
}

// Writes up to three seeds for one pixel type: the tiles with compress 0 and 1, then the rows. A
// failure simply returns, leaving the seeds already written, and does not reach the exit code.
template <class T>
void PutBlocks(const std::string& name, int depthChoice, int width, int height) {
    CImageTile<T, 128> image;
    if (!image.Resize(width, height)) return;
    // Scatters 40 pixels, wrapped into the image: at 150 by 20 the first three are (0,0), (7,11)
    // and (14,2).
    for (int i = 0; i < 40; ++i) image.SetPixel((i * 7) % width, (i * 11) % height, 0xFFu);
    // Header: choice byte (depth and tiles/rows), width and height as 16-bit values.
    auto header = [&](bool tiles) {
        // The choice byte is even for rows and odd for tiles: depth choice 2 gives 4 and 5. Width
        // and height follow, low byte first, so 150 is stored as 150, 0. A reader of these seeds
        // must split them in the same way.
        const int choice = depthChoice * 2 + (tiles ? 1 : 0);
        return TBytes{uint8_t(choice), uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                      uint8_t(height >> 8)};
    };
    for (int compress = 0; compress < 2; ++compress) {
        const std::wstring path = fuzz_files::Path("tiles.bin");
        CPackWriter writer;
        if (!writer.Open(path)) return;
        // The header's place is kept free first, because the length of the body is known only once
        // the tiles are written. The length is the distance from start to the present position,
        // less the header itself.
        const int64_t start = writer.ReserveChunkHeader();
        if (!WriteTilesSequential(image, writer, compress)) return;
        if (!writer.FinishChunkHeader(start, writer.GetPosition() - start - kPackHeaderSize, "t"))
            return;
        if (!writer.Close()) return;
        const TBytes file = ReadAll(path);
        TBytes seed = header(true);
        // Drops the chunk header, since the seed carries its own five bytes in its place and wants
        // only the tile data after them.
        seed.insert(seed.end(), file.begin() + kPackHeaderSize, file.end());
        Put("mdp_blocks", name + "_tiles" + std::to_string(compress), seed);
    }
    // Rows are written to memory and need no scratch file. Only the bytes up to the present
    // position are taken, as the buffer may be longer than what was written.
    CBitStream rows;
    if (!WriteRows(image, rows) || rows.IsFailed()) return;
    TBytes seed = header(false);
    seed.insert(seed.end(), rows.GetBuffer(), rows.GetBuffer() + rows.GetPosition());
    Put("mdp_blocks", name + "_rows", seed);
}

// A chunk container of a stored and a deflated chunk.
void PutPack() {
    // Wraps one text in both storage modes, so that the two chunks should unpack to the same
    // bytes, and adds an empty one.
    const std::wstring path = fuzz_files::Path("pack.bin");
    CPackWriter writer;
    if (!writer.Open(path)) return;
    const char text[] = "stored body of a chunk, then the same deflated";
    // sizeof counts the closing zero too, so the body is 47 bytes long, not 46.
    writer.WriteChunk(text, sizeof text, "plain", kPackModeStored);
    writer.WriteChunk(text, sizeof text, "packed", kPackModeDeflated);
    // A length of 0 makes a chunk with a header and no body.
    writer.WriteChunk(text, 0, "empty", kPackModeStored);
    // The file is read only after a successful close, when everything written has reached it.
    if (!writer.Close()) return;
    TBytes seed = {0};
    const TBytes file = ReadAll(path);
    seed.insert(seed.end(), file.begin(), file.end());
    Put("mdp_pack", "chunks", seed);
}

void PutPictures() {
    // The colours form a slope and the alpha varies from pixel to pixel. The largest values, 224,
    // 216 and 184, all fit a byte, so nothing wraps.
    QImage image(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) image.setPixel(x, y, qRgba(x * 28, y * 36, 90, 40 + x * y * 3));
    // A format that Qt cannot write is skipped without an error. GIF is the likely one, as Qt's
    // own support for it only reads.
    for (const char* format : {"PNG", "BMP", "GIF", "JPG", "PPM", "XPM"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format)) continue;
        Put("brush_picture", QString(format).toLower().toStdString(),
            TBytes(bytes.begin(), bytes.end()));
    }
}

void PutClipboardImages() {
    // Format byte, width, height, then colour table entries for indexed formats and the rows.
    const std::vector<int> formats = {QImage::Format_ARGB32,     QImage::Format_RGB32,
                                      QImage::Format_Indexed8,   QImage::Format_Mono,
                                      QImage::Format_Grayscale8, QImage::Format_RGB888,
                                      QImage::Format_RGBA64};
    for (int format : formats) {
        const int w = 5, h = 4;
        // Format, width and height are stored less one, so that a zero byte still means a usable
        // value: 5 by 4 becomes 4 and 3.
        TBytes seed = {uint8_t(format - 1), uint8_t(w - 1), uint8_t(h - 1)};
        // Only indexed formats carry a table. Its length is 2, black and white, and each entry is
        // four bytes with the lowest first: 0xFF000000 becomes 00 00 00 FF.
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
            // The table's length: two bytes for up to 256 entries, one for up to 2.
            seed.push_back(2);
            if (format == QImage::Format_Indexed8) seed.push_back(0);
            for (uint32_t c : {0xFF000000u, 0xFFFFFFFFu})
                for (int i = 0; i < 4; ++i) seed.push_back(uint8_t(c >> (8 * i)));
        }
        // Filler for the rows, wrapping at 256. 200 bytes are enough for the largest format in the
        // list: RGBA64 takes 8 bytes a pixel, so 5 by 4 needs 160.
        for (int i = 0; i < 200; ++i) seed.push_back(uint8_t(i * 37 + format));
        Put("clipboard_image", "format" + std::to_string(format), seed);
    }
}

void PutSettings() {
    // Each settings object lives in a block of its own, because QSettings may hold changes back
    // until it is destroyed. Reading the file inside the block could find it empty or incomplete.
    const std::wstring path = fuzz_files::Path("settings.ini");
    {
        std::unique_ptr<QSettings> s = NewIniSettings(path);
        s->setValue("tool/saveMdpFast", 1);
        // A path with characters outside ASCII, so the seed holds the escaped or encoded form the
        // settings writer gives them.
        s->setValue("recent/file0", QString::fromUtf8("/home/user/\xe7\x94\xbb\xe5\x83\x8f.mdp"));
        s->setValue("language/index", 3);
        // The length 4 is given because the data has a zero byte inside; without it the array
        // would end after two bytes.
        s->setValue("window/geometry", QByteArray("\x01\x02\x00\xff", 4));
    }
    // The harness input begins with a length byte and that many characters of a value text, here 5
    // and "value"; the file follows.
    TBytes seed = {5, 'v', 'a', 'l', 'u', 'e'};
    const TBytes file = ReadAll(path);
    seed.insert(seed.end(), file.begin(), file.end());
    Put("settings_file", "config", seed);

    const std::wstring history = fuzz_files::Path("NewHistory.ini");
    {
        std::unique_ptr<QSettings> s = NewIniSettings(history);
        // Keys are grouped by entry number. The first entry uses pixels for both sides, the second
        // mixes centimetres and inches.
        s->setValue("0/width", 1200.0);
        s->setValue("0/height", 800.0);
        s->setValue("0/widthUnit", "px");
        s->setValue("0/heightUnit", "px");
        s->setValue("0/dpi", 350);
        s->setValue("1/width", 18.2);
        s->setValue("1/height", 25.7);
        s->setValue("1/widthUnit", "cm");
        s->setValue("1/heightUnit", "inch");
        s->setValue("1/dpi", 600);
    }
    // Goes out as the bare file, with no value text in front, unlike the settings_file seeds.
    Put("new_history", "two", ReadAll(history));

    // A palette group file and a colour history, each behind an empty value text.
    const TPalette palette = {TPaletteEntry{0xFF102030u, L"Sky, blue"},
                              TPaletteEntry{0xFFFFFFFFu, L"\u767d"}, TPaletteEntry{}};
    // The single zero is the length of the value text, so the file starts at the second byte.
    const auto putFile = [](const char* name, const std::wstring& path) {
        TBytes bytes = {0};
        const TBytes file = ReadAll(path);
        bytes.insert(bytes.end(), file.begin(), file.end());
        Put("settings_file", name, bytes);
    };
    const std::wstring group = fuzz_files::Path("Palette.ini");
    // The same three entries go through both writers. A writer that fails leaves out its seed and
    // changes nothing else.
    if (WritePaletteFile(group, palette)) putFile("palette", group);
    const std::wstring colours = fuzz_files::Path("ColorHistory.ini");
    if (WriteColorHistoryFile(colours, palette)) putFile("history", colours);
}

// Swatch files as the export writes them: a few colours, and the built-in palette.
void PutSwatches() {
    // The encoder returns the bytes directly, so no scratch file is needed. The short list has no
    // names; the default palette is appended to an empty one, so it stands alone.
    const TPalette few = {TPaletteEntry{0xFF000000u, L""}, TPaletteEntry{0xFF80FF01u, L""}};
    Put("aco", "few", EncodeACO(few));
    TPalette defaults;
    AppendDefaultPalette(defaults);
    Put("aco", "defaults", EncodeACO(defaults));
}

// A gradient file and a gradient list as the editor and the exit write them.
void PutGradients() {
    CGradient spec = CGradient::MakeDefault(L"Sunset");
    // Removes the stops MakeDefault gave, so the seed has exactly the three added below, each with
    // a different kind of transition and the middle one taken from the background colour.
    spec.stops.clear();
    spec.AddSpecStop(0xFFFF8000u, 1.0, TGradientStop::kSmooth, 0.0);
    spec.AddStop(TGradientStop::kBackground, 0.5, TGradientStop::kFlat, 0.4);
    spec.AddSpecStop(0xFF203040u, 0.25, TGradientStop::kCubic, 1.0);
    spec.type = 1;
    spec.spread = 2;
    spec.repeat = 2;
    // The order matters: hue and file name are set after the revert point, so the gradient differs
    // from the state it would return to.
    spec.SetRevertPoint();
    spec.hue = 30;
    spec.importFileName = L"sunset.mdg";
    const auto bytes = [](const std::string& text) { return TBytes(text.begin(), text.end()); };
    // The same gradient goes out alone and as the second of a list, behind an unchanged default
    // one.
    Put("gradient_file", "sunset", bytes(EncodeGradientMDG(spec)));
    Put("gradient_list", "two",
        bytes(EncodeGradientList({CGradient::MakeDefault(L"Default"), spec})));
}

// A brush list with a classic and a unified brush and a group, one brush element of each kind,
// a brush file carrying a tip image, and an older INI list.
void PutBrushes() {
    // Two brushes feed the list and the single elements; the first also feeds the brush file. A
    // change to either therefore shows in several seeds.
    const auto bytes = [](const std::string& text) { return TBytes(text.begin(), text.end()); };
    CBrushInfo leaf;
    leaf.SetType(kBrushBitmap);
    leaf.name = L"Leaf";
    leaf.group = 0;
    // EnsureTips is called first so that there is a tip to put the file name into.
    leaf.GetParam(0).EnsureTips(0).uFile = L"leaf.png";
    leaf.GetParam(0).textureFile = L"paper.png";
    leaf.pp.enabled = 1;
    CBrushInfo unified;
    unified.SetType(kBrushUnified);
    unified.name = L"Unified";
    unified.GetParam(0).uStrokeColor = kStrokeColorGrad;
    unified.GetParam(0).scatterEnabled = 1;
    // A curve through three points that rises above the straight line: 0.5 maps to 0.8.
    unified.GetParam(0).uSizeControl.curves[0].SetPoints({{0, 0}, {0.5, 0.8}, {1, 1}});
    TBrushGroup group;
    group.name = L"Inks";
    Put("brush_list", "two", bytes(EncodeBrushList({leaf, unified}, {group}, 1, 0)));
    // Writes each brush as a lone XML element outside any document, with both flags on. The
    // address tells which brush it is and so gives the seed its name.
    for (const CBrushInfo* b : {&leaf, &unified}) {
        TiXmlElement e("Brush");
        WriteBrushProperties(&e, *b, true, true);
        TiXmlPrinter printer;
        e.Accept(&printer);
        Put("brush_element", b == &leaf ? "leaf" : "unified", bytes(printer.Str()));
    }
    // A working folder under the corpus root, beside the harness folders, so it has to be removed
    // once the brush file is read.
    const fs::path folder = g_root / "brush_file_work";
    fs::create_directories(folder / "brush_bitmap");
    {
        // The inner block closes the stream, so the bytes are on disk before the export looks for
        // them. The file name must match the one set in uFile above; the content is plain text,
        // not a real picture.
        std::ofstream tip(folder / "brush_bitmap" / "leaf.png", std::ios::binary);
        tip << "tip bytes";
    }
    const std::wstring base = folder.wstring() + L"/";
    const std::wstring path = base + L"leaf.mdb";
    // The folders end with a slash, ready for a file name to be put straight after them. The
    // result is read before the folder is removed, and a failed export leaves no seed.
    if (ExportBrushMDB(path, leaf, {base + L"brush_bitmap/", base + L"brush_texture/", base}))
        Put("brush_file", "leaf", ReadAll(path));
    fs::remove_all(folder);
    // Older list files are given as fixed text, since only the newer format is written above:
    // general keys first, then a numbered section for each brush.
    Put("brush_ini", "two",
        bytes("version=1\nactiveIndex=1\n[0]\nname=Pen\nwidth=12\npGamma=0.5\npp=true\n"
              "[1]\nname=Leaf\ntype=bitmap\nbitmapFile=leaf.png\noption=30\noption2=4\n"));
}

}  // namespace

// Paper textures as the texture list reads them: an 8-bit bottom layer under named layers, with
// titles for two languages, for one, and none.
bool PutTextures() {
    // Each inner list names the layers of one file, from layer 0 on. The third has a language mark
    // with no title after it, a mark that is not at the start of the name, and a plain one on the
    // last layer.
    const std::vector<std::vector<std::wstring>> namings = {
        {L"en:Paper", L"ja:Kami"}, {L"Plain"}, {L"ja:", L"old en:First", L"en:Second"}};
    bool ok = true;
    for (size_t n = 0; n < namings.size(); ++n) {
        CMangaEngine doc;
        if (!doc.Initialize(12, 6, kLayer8bpp)) return false;
        // Paints a diagonal that wraps at the bottom: column 7 lands in row 1 with value 140. The
        // largest value is 220, which fits a byte.
        for (int x = 0; x < 12; ++x)
            doc.GetLayer(0)->GetImage8().SetPixel(x, x % 6, uint8_t(20 * x));
        for (size_t i = 0; i < namings[n].size(); ++i) {
            // Initialize has already made layer 0, so the first name goes to it and a layer is
            // added only for each further name.
            CMangaLayer* layer = i == 0 ? doc.GetLayer(0) : doc.AddLayer(nullptr, false, false);
            if (!layer) return false;
            layer->SetName(namings[n][i]);
        }
        const std::wstring path = fuzz_files::Path("texture.mdp");
        MDPSaveOptions options;
        // A failed save is remembered and the next naming is still tried, while a document or
        // layer that cannot be made ends the function at once.
        if (!SaveMDP(doc, path, options)) {
            ok = false;
            continue;
        }
        Put("texture_name", "named" + std::to_string(n), ReadAll(path));
    }
    return ok;
}

// Takes the corpus folder as its only argument. Returns 2 for wrong usage, 1 when a document or
// texture could not be made and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    bool ok = SaveDocument("one32", 8, 6, {kLayer32bpp}, false);
    // The call stands before "&& ok" on purpose: the other way round, one failure would skip every
    // later document.
    ok = SaveDocument("kinds", 12, 9, {kLayer8bpp, kLayer1bpp, kLayer32bpp}, true) && ok;
    ok = SaveVectorDocument() && ok;
    ok = SaveTextDocument() && ok;
    ok = SaveSceneDocument() && ok;
    // The second argument is the depth choice, 0 to 4 from 1 bit to 64. The widths 150 and 130
    // exceed the 128 of the tile type, so those images need a second tile across; the others fit
    // in one.
    PutBlocks<CImage1>("d1", 0, 150, 20);
    PutBlocks<CImage8>("d8", 1, 20, 20);
    PutBlocks<CImage16>("d16", 2, 9, 9);
    PutBlocks<CImage32>("d32", 3, 130, 5);
    PutBlocks<CImage64>("d64", 4, 6, 6);
    // These writers return nothing, so a seed they leave out shows only as a missing line in the
    // printed list, not in the exit code.
    PutPack();
    PutPictures();
    PutClipboardImages();
    PutSettings();
    PutSwatches();
    PutGradients();
    PutBrushes();
    ok = PutTextures() && ok;
    return ok ? 0 : 1;
}
