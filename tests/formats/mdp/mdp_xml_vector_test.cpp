// Vector layers in MDP files: the hand-written file with every stored kind opens, draws and saves
// back element for element and chunk for chunk; a document saved twice gives the same bytes but
// its save time; damaged and absurd shapes load what they can and name the layer.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/io/xml_attr.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"
#include "formats/mdp/mdp_xml_vector.h"
#include "tests/formats/mdp/mdp_vector_fixture.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_xml_vector_test {

using mdptest::CTempDir;

// Position of the vector layer in the fixture, behind the raster layer at 0. The chunk names
// "layer1vector..." carry the same number.
constexpr int kShapesLayer = 1;

// Both sides of a comparison go through this printer, so differences in spacing between the
// hand-written and the saved XML do not count.
std::string Printed(const TiXmlElement* e) {
    TiXmlPrinter printer;
    e->Accept(&printer);
    return printer.Str();
}

// Every "Layer" element of an XML part, printed.
std::vector<std::string> LayerElements(const std::string& xml) {
    // A missing root or "Layers" gives an empty list. Callers should check the size first, because
    // two empty lists compare equal.
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    std::vector<std::string> out;
    const TiXmlElement* root = doc.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    for (const TiXmlElement* e = layers ? layers->FirstChildElement("Layer") : nullptr; e;
         e = e->NextSiblingElement("Layer"))
        out.push_back(Printed(e));
    return out;
}

// A chunk's body as stored after inflating; empty when it is missing.
std::string ChunkBody(const std::wstring& mdpPath, const std::string& name) {
    // The size of the XML part is needed first: chunks are found relative to the end of header and
    // XML, so the data start must be set before ReadChunk.
    TMDPHeader header;
    if (!ReadMDPHeader(mdpPath, header)) return std::string();
    CPackReader reader;
    if (!reader.Open(mdpPath)) return std::string();
    reader.SetDataStart(kMDPHeaderSize + header.xmlSize);
    TPackHeader chunk;
    CPackBody body;
    if (!reader.ReadChunk(name, chunk, body) || !body.data) return std::string();
    // The length is passed explicitly because the body may contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(body.data), size_t(body.size));
}

// The layer is not checked, so call this only once a document with at least two layers has been
// loaded.
CMangaLayerVector& Shapes(CMangaEngine& doc) {
    return doc.GetLayer(kShapesLayer)->GetVectorList();
}

// An empty xml stands for the fixture's own XML, and skip names one chunk to leave out of the
// file. Loading is not tried when the file could not be written.
bool LoadFixture(CMangaEngine& doc, const std::wstring& path, MDPLoadOptions& options,
                 const std::string& xml = "", const std::string& skip = "") {
    return vectorfixture::WriteFixtureFile(path, xml, skip) &&
           mdptest::LoadForOpening(doc, path, options);
}

TEST(MdpVectorFile, TheFixtureOpensWithEveryStoredKind) {
    CTempDir dir;
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(LoadFixture(doc, dir.File(L"kinds.mdp"), options));
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_EQ(doc.GetLayers()->GetCount(), 2);
    CMangaLayer* layer = doc.GetLayer(kShapesLayer);
    ASSERT_EQ(layer->GetKind(), kLayerVector);
    CMangaLayerVector& list = layer->GetVectorList();
    // The counter is stored in the file and may be higher than the number of shapes: here it is 14
    // with 11 shapes.
    EXPECT_EQ(list.GetIdCounter(), 14);
    // The rows follow the order of the elements in the file. The bitmaps are at 2, 5 and 9, the
    // numbers that end the names of their chunks. The hidden ellipse at 3 is loaded like the
    // others and keeps its place.
    struct {
        int kind;
        const wchar_t* name;
        uint32_t colour;
        uint8_t opacity;
        bool visible;
    } const expected[] = {
        {kShapeCurve, L"Curve", 0xffff0000u, 128, true},
        {kShapeRect, L"Rect", 0xff00ff80u, 255, true},
        {kShapeBitmap, L"Picture", 0xff000000u, 200, true},
        {kShapeEllipse, L"Kreis \u00f6", 0xff0000ffu, 255, false},
        {kShapeRectFrame, L"Box frame", 0xff000000u, 255, true},
        {kShapeBitmap, L"Tone", 0xff336699u, 255, true},
        {kShapePolygon, L"Polygon", 0xff808080u, 255, true},
        {kShapeFrame, L"Panel", 0xff000000u, 255, true},
        {kShapeLine, L"Line", 0xffffff00u, 255, true},
        {kShapeBitmap, L"Dots", 0xff000000u, 255, true},
        {kShapeComic, L"Page", 0xff000000u, 255, true},
    };
    // Has to stop the test on a wrong count, since the loop and the checks after it use fixed
    // indexes up to 10.
    ASSERT_EQ(list.GetCount(), 11);
    for (int i = 0; i < 11; ++i) {
        const CShapeObject& s = *list.GetItem(i);
        EXPECT_EQ(s.GetKind(), expected[i].kind) << i;
        EXPECT_EQ(s.style.name, expected[i].name) << i;
        EXPECT_EQ(s.style.colour, expected[i].colour) << i;
        EXPECT_EQ(s.style.opacity, expected[i].opacity) << i;
        EXPECT_EQ(s.style.visible, expected[i].visible) << i;
        // Shapes read from a file must point back to the document they were loaded into.
        EXPECT_EQ(s.GetOwner(), &doc) << i;
    }
    const CShapeObject& curve = *list.GetItem(0);
    EXPECT_EQ(curve.style.r, 3);
    EXPECT_EQ(curve.style.m, 0.5);
    ASSERT_EQ(curve.curvePoints.size(), 3u);
    EXPECT_EQ(curve.curvePoints[1].x, 50.5);
    EXPECT_EQ(curve.curvePoints[2].z, 1.25);
    const CShapeObject& rect = *list.GetItem(1);
    // The centre of this box is (10 + 100 / 2, 20 + 50 / 2) = (60, 45). Turning the rectangle
    // about its centre leaves that point covered, so the drawing is sampled there.
    EXPECT_EQ(rect.box, TRect(10, 20, 100, 50));
    EXPECT_EQ(rect.angle, 0.5);
    EXPECT_TRUE(rect.style.round);
    EXPECT_EQ(rect.style.roundRate, 0.25);
    EXPECT_EQ(list.GetItem(3)->angle, -1.25);
    EXPECT_EQ(list.GetItem(4)->style.r, 4);
    const CShapeObject& poly = *list.GetItem(6);
    EXPECT_TRUE(poly.style.oddEven);
    ASSERT_EQ(poly.points.size(), 4u);
    EXPECT_EQ(poly.points[3].y, 70.25);
    EXPECT_EQ(list.GetItem(8)->style.r, 8);
    const CShapeObject& page = *list.GetItem(10);
    EXPECT_EQ(page.style.innerWidth, 21.2);
    EXPECT_EQ(page.style.outerHeight, 36.4);
    EXPECT_TRUE(page.style.open);
    EXPECT_EQ(page.style.openOffset, 1.5);

    // The layer draws its shapes: the middle of the turned rectangle is covered, a corner of the
    // document outside every shape is not.
    EXPECT_NE(layer->GetImage32().GetPixel(60, 45) >> 24, 0u);
    // The shift leaves only the alpha byte, so the check is about coverage and not about colour.
    // Column 199 is the last one of the 200 pixel wide document.
    EXPECT_EQ(layer->GetImage32().GetPixel(199, 0) >> 24, 0u);

    // The bitmaps come from the chunks by index among all shapes.
    const CShapeObject& picture = *list.GetItem(2);
    // The depth decides which member holds the pixels: image32 for 32, image8 for 8 and image1 for
    // 1. It is therefore asserted before any pixel is read.
    ASSERT_EQ(picture.depth, 32);
    EXPECT_EQ(picture.box, TRect(120, 5, 5, 4));
    EXPECT_EQ(picture.style.zoomy, 1.5);
    EXPECT_EQ(picture.style.repeaty, 3);
    EXPECT_EQ(picture.style.dpi, 350);
    const CShapeObject& tone = *list.GetItem(5);
    ASSERT_EQ(tone.depth, 8);
    EXPECT_EQ(tone.style.repeatx, 4);
    const CShapeObject& dots = *list.GetItem(9);
    ASSERT_EQ(dots.depth, 1);
    EXPECT_EQ(dots.style.dpi, 300);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(picture.image32.GetPixel(x, y), vectorfixture::Bitmap32At(x, y));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(tone.image8.GetPixel(x, y), vectorfixture::Bitmap8At(x, y));
    // With one bit per pixel, nine columns do not fit into a single byte, so x = 8 also tests the
    // step into the next byte of a row.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(dots.image1.GetPixel(x, y), vectorfixture::Bitmap1At(x, y));
}

// Loads the hand-written file, saves it under another name and compares the two. Layer elements
// must match as printed text and bitmap chunks byte for byte, so anything the loader drops or the
// writer adds shows up.
TEST(MdpVectorFile, TheFixtureSavesBackWithEqualLayerElementsAndChunks) {
    CTempDir dir;
    const std::wstring source = dir.File(L"kinds.mdp");
    const std::wstring target = dir.File(L"again.mdp");
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(LoadFixture(doc, source, options));
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(doc, target, save));
    const std::vector<std::string> before = LayerElements(vectorfixture::FixtureXml());
    const std::vector<std::string> after = LayerElements(mdptest::XmlPartOf(target));
    // Guards the next comparison, which would also hold if neither file yielded a layer.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(after, before);
    for (const char* chunk : {"layer1vector2", "layer1vector5", "layer1vector9"}) {
        // ChunkBody returns an empty string for a missing chunk, so without this check two missing
        // chunks would pass as equal.
        EXPECT_FALSE(ChunkBody(source, chunk).empty()) << chunk;
        EXPECT_EQ(ChunkBody(target, chunk), ChunkBody(source, chunk)) << chunk;
    }
    CMangaEngine again;
    ASSERT_TRUE(mdptest::LoadForOpening(again, target, options));
    EXPECT_TRUE(options.failedLayers.empty());
    // Samples every seventh pixel in both directions, 22 rows of 29 points, to check that the
    // raster layer below the shapes came through both files as well.
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ(again.GetLayer(0)->GetImage32().GetPixel(x, y), vectorfixture::PaperAt(x, y));
}

// A document made here with one shape of every stored kind.
void AddEveryKind(CMangaEngine& doc) {
    // The helper returns void because the gtest ASSERT macros need that. The order of the shapes
    // matters to the caller, which looks up the rectangle at 0, the ellipse at 1 and the bitmap at
    // 8.
    int index = -1;
    CMangaLayer* layer = doc.AddVectorLayer(&index, false, false);
    ASSERT_NE(layer, nullptr);
    CMangaLayerVector& list = layer->GetVectorList();
    // Whole and fractional coordinates are mixed to show the number format: the points are
    // expected as "1.5,2,40,3.25,20,30", with no trailing zeros.
    const std::vector<TPoint2> pts{{1.5, 2}, {40, 3.25}, {20, 30}};
    CShapeObject* s = list.AddObject(nullptr);
    s->SetRect(3, 4, 50, 20);
    // A quarter of pi, which needs all 16 digits to read back as the same double.
    s->angle = 0.7853981633974483;
    s->style.round = true;
    s->style.roundRate = 0.3;
    s = list.AddObject(nullptr);
    s->SetEllipse(10, 10, 30, 40);
    // Half transparent on purpose: only the red, green and blue bytes are stored, so this comes
    // back as 0xffff0000.
    s->style.colour = 0x80ff0000u;
    s = list.AddObject(nullptr);
    s->SetRectFrame(5, 5, 60, 60, 3);
    s = list.AddObject(nullptr);
    s->SetPolygon(pts, false, 1.0);
    s->style.oddEven = true;
    s = list.AddObject(nullptr);
    s->SetFrame(pts, 2);
    s = list.AddObject(nullptr);
    s->SetLine(pts, false, 0.5, 6);
    s = list.AddObject(nullptr);
    s->SetCurve({{1, 2, 3}, {4.5, 5, 6}}, 2, 0.25, true);
    s = list.AddObject(nullptr);
    s->SetComic(L"Page");
    CImageTile<CImage8, 128> image;
    ASSERT_TRUE(image.Resize(6, 5));
    image.SetPixel(2, 3, 200);
    s = list.AddObject(nullptr);
    ASSERT_TRUE(s->SetBitmap8FromTile(image, kShapeBitmap));
    // Together with the 6 x 5 image this gives the box (7, 9, 6, 5) that is expected after
    // loading.
    s->SetPosition(7, 9);
    s->style.zoomx = 0.125;
}

// The XML part without its save time.
std::string WithoutUpdateTime(const std::string& xml) {
    // The time is removed from the parsed tree and the rest printed, so the comparison does not
    // depend on how the time is written. XML without the root gives an empty string, which is why
    // the caller first checks that its XML is not empty.
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    TiXmlElement* root = doc.FirstChildElement("Zaduda");
    if (!root) return std::string();
    if (TiXmlElement* time = root->FirstChildElement("UpdateTime")) root->RemoveChild(time);
    return Printed(root);
}

// The save time is in the XML part only. That part is compared without it, while the binary part
// must match completely.
TEST(MdpVectorFile, OurDocumentSavedTwiceIsByteEqualButTheSaveTime) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(120, 90);
    AddEveryKind(*doc);
    const std::wstring first = dir.File(L"first.mdp");
    const std::wstring second = dir.File(L"second.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*doc, first, save));
    ASSERT_TRUE(SaveMDP(*doc, second, save));
    const std::string xml = mdptest::XmlPartOf(first);
    EXPECT_FALSE(xml.empty());
    EXPECT_EQ(WithoutUpdateTime(mdptest::XmlPartOf(second)), WithoutUpdateTime(xml));
    EXPECT_EQ(mdptest::BinaryPartOf(second), mdptest::BinaryPartOf(first));

    // The turn is kept; an opaque-black colour has no "c", a colour loses its alpha.
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(loaded, first, options));
    EXPECT_TRUE(options.failedLayers.empty());
    // Layer 0 comes from NewDocument, so the layer added by AddEveryKind is at 1.
    CMangaLayerVector& list = loaded.GetLayer(1)->GetVectorList();
    ASSERT_EQ(list.GetCount(), 9);
    EXPECT_EQ(list.GetItem(0)->angle, 0.7853981633974483);
    EXPECT_EQ(list.GetItem(1)->style.colour, 0xffff0000u);
    EXPECT_EQ(list.GetItem(8)->image8.GetPixel(2, 3), 200);
    EXPECT_EQ(list.GetItem(8)->box, TRect(7, 9, 6, 5));
    // Colours are written as six upper-case hex digits without alpha.
    EXPECT_NE(xml.find("c=\"FF0000\""), std::string::npos);
    EXPECT_NE(xml.find("rot=\"0.7853981633974483\""), std::string::npos);
    // A shape that is not turned has no "rot" attribute at all.
    EXPECT_EQ(xml.find("rot=\"0\""), std::string::npos);
    EXPECT_NE(xml.find("p=\"1.5,2,40,3.25,20,30\""), std::string::npos);
}

// The fixture's layers with the shapes layer's "S" elements replaced.
std::string ShapesXml(const std::string& shapes, const std::string& layerExtra = "") {
    // The names and ids of the two layers match the fixture, so its chunks "layer0img" and
    // "layer1vector..." can still be found. layerExtra is placed directly behind the id attribute
    // and must therefore begin with a space.
    return vectorfixture::XmlWithLayers(
        "<Layer name=\"Paper\" width=\"200\" height=\"150\" id=\"0\" binType=\"2\" "
        "bin=\"layer0img\" type=\"32bpp\" />\n"
        "<Layer name=\"Shapes\" width=\"200\" height=\"150\" id=\"1\"" +
        layerExtra + " type=\"vector\">\n" + shapes + "</Layer>\n");
}

TEST(MdpVectorFile, AFullListKeepsTheFirst1024Shapes) {
    std::string shapes;
    // Writes r0 to r1024, one shape more than the list takes. The surplus one is dropped from the
    // end, and this does not mark the layer as failed.
    for (int i = 0; i < 1025; ++i)
        shapes += "<S name=\"r" + std::to_string(i) + "\" type=\"rect\" x=\"" + std::to_string(i) +
                  "\" y=\"0\" w=\"2\" h=\"2\" />\n";
    CTempDir dir;
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(LoadFixture(doc, dir.File(L"full.mdp"), options, ShapesXml(shapes)));
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_EQ(Shapes(doc).GetCount(), 1024);
    // The last place holds r1023, so the shapes kept are the first ones in file order.
    EXPECT_EQ(Shapes(doc).GetItem(1023)->style.name, L"r1023");
    // Without "vectorCount" the counter is the number of shapes read.
    EXPECT_EQ(Shapes(doc).GetIdCounter(), 1024);
}

TEST(MdpVectorFile, WithoutAChunkReaderEveryShapeButTheBitmapsIsBuilt) {
    TiXmlDocument xml;
    ASSERT_TRUE(ParseMdpXml(xml, vectorfixture::FixtureXml()));
    // Goes to the second "Layer" element, the one with the shapes. The steps are not checked for
    // null and rely on the structure of the fixture.
    const TiXmlElement* layerElement = xml.FirstChildElement("Zaduda")
                                           ->FirstChildElement("Layers")
                                           ->FirstChildElement("Layer")
                                           ->NextSiblingElement("Layer");
    CMangaEngine doc;
    CMangaLayer* layer = doc.AddVectorLayer(nullptr, false, false);
    ASSERT_NE(layer, nullptr);
    // Without a reader the bitmaps cannot be filled, so the result is false, yet the other shapes
    // stay in the layer.
    EXPECT_FALSE(ReadVectorXml(*layer, layerElement, nullptr, "layer1vector", nullptr, nullptr));
    CMangaLayerVector& list = layer->GetVectorList();
    // Eleven shapes less the three bitmaps. The remaining ones close up.
    ASSERT_EQ(list.GetCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(list.GetItem(i)->GetKind(), kShapeBitmap) << i;
    // The ellipse is at 3 in the file and moves to 2 because the bitmap before it is left out.
    EXPECT_EQ(list.GetItem(2)->style.name, L"Kreis \u00f6");
}

// One damaged layer and what should remain of it. failed says whether the layer is named in
// failedLayers, count is the number of shapes kept, and check may be null when the count says
// enough.
struct TBadShape {
    const char* what;
    std::string shapes;
    bool failed;
    int count;
    std::function<void(const CMangaLayerVector&)> check;
};

// Builds n coordinate pairs that wrap at the document's 200 x 150 size. Three points give
// "0,0,1,1,2,2", and point 200 is "0,50".
std::string Points(int n) {
    std::string p;
    for (int i = 0; i < n; ++i)
        p += (i ? "," : "") + std::to_string(i % 200) + "," + std::to_string(i % 150);
    return p;
}

// Size and depth are those of the fixture's picture, so its chunk fits. The text ends in a space
// so that more attributes can follow directly.
const std::string kImg32 =
    "<S type=\"img\" x=\"1\" y=\"2\" width=\"5\" height=\"4\" bpp=\"32\" zoomx=\"1\" "
    "zoomy=\"1\" bin=\"layer1vector2\" ";
std::string Img32(const std::string& more) {
    return kImg32 + more + "/>\n";
}
// The bitmap at index 2 of the fixture's chunks.
std::string Img32At2(const std::string& more) {
    // Chunks are found by the shape's index, not by its name in "bin". The two small rectangles
    // push the bitmap to index 2, where the fixture has a chunk, so these rows expect three
    // shapes.
    return "<S type=\"rect\" w=\"1\" h=\"1\" />\n<S type=\"rect\" w=\"1\" h=\"1\" />\n" +
           Img32(more);
}

// Damage is handled in grades. Coordinates that are no finite number fail the layer but keep the
// shape, and finite ones that are too large are only clamped. Incomplete points are dropped:
// "1,2,3,4,5" leaves two pairs. A bitmap that cannot be built, or a shape of unknown type, is left
// out and the layer is named.
TEST(MdpVectorFile, DamagedAndAbsurdShapesLoadWhatTheyCanAndNameTheLayer) {
    const double maxCoord = kMdpMaxShapeCoord;
    // An alpha that is no number leaves the shape opaque, while 300 keeps its low byte, 300 - 256
    // = 44. A dpi of 0 or below reads as 600. The rows with an impossible size or depth put the
    // bitmap at index 2 as well, so the absence of a chunk is not what makes them fail.
    const std::vector<TBadShape> cases = {
        {"nan position", "<S type=\"rect\" x=\"nan\" y=\"1\" w=\"5\" h=\"5\" />\n", true, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->box, TRect(0, 1, 5, 5)); }},
        {"inf size", "<S type=\"ellipse\" x=\"1\" y=\"1\" w=\"inf\" h=\"5\" />\n", true, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->box.w, 0); }},
        {"1e300 clamped", "<S type=\"rect\" x=\"1e300\" y=\"-1e300\" w=\"5\" h=\"5\" />\n", false,
         1,
         [&](const CMangaLayerVector& l) {
             // 1e300 is finite and so not an error, but it has to be clamped as a double before it
             // can become an int.
             EXPECT_EQ(l.GetItem(0)->box.x, int(maxCoord));
             EXPECT_EQ(l.GetItem(0)->box.y, -int(maxCoord));
         }},
        {"beyond int", "<S type=\"frect\" r=\"3000000000\" x=\"3000000000\" w=\"5\" h=\"5\" />\n",
         false, 1,
         [&](const CMangaLayerVector& l) {
             // 3000000000 is above the largest 32-bit int, 2147483647. Converted before clamping,
             // it could not give a dependable position or radius.
             EXPECT_EQ(l.GetItem(0)->box.x, int(maxCoord));
             EXPECT_EQ(l.GetItem(0)->style.r, int(maxCoord));
         }},
        {"rot nan", "<S rot=\"nan\" type=\"rect\" w=\"5\" h=\"5\" />\n", true, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->angle, 0.0); }},
        {"odd pairs", "<S type=\"poly\" p=\"1,2,3,4,5\" />\n", true, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->points.size(), 2u); }},
        {"short triple", "<S r=\"2\" p=\"1,2,3,4\" />\n", true, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->curvePoints.size(), 1u); }},
        {"a million points", "<S type=\"line\" r=\"1\" p=\"" + Points(1000000) + "\" />\n", false,
         1, [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->points.size(), 1000000u); }},
        {"curve without points", "<S />\n", false, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->GetKind(), kShapeCurve); }},
        {"malformed alpha", "<S alpha=\"half\" type=\"rect\" w=\"5\" h=\"5\" />\n", false, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->style.opacity, 255); }},
        {"alpha low bits", "<S alpha=\"300\" type=\"rect\" w=\"5\" h=\"5\" />\n", false, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->style.opacity, 44); }},
        {"dpi 0", Img32At2("dpi=\"0\""), false, 3,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(2)->style.dpi, 600); }},
        {"dpi -5", Img32At2("dpi=\"-5\""), false, 3,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(2)->style.dpi, 600); }},
        {"repeats of 1e9", Img32At2("dpi=\"350\" repeatx=\"1000000000\" repeaty=\"-4\""), false, 3,
         [](const CMangaLayerVector& l) {
             EXPECT_EQ(l.GetItem(2)->style.repeatx, kMdpMaxShapeRepeat);
             // A negative repeat count becomes 0 and does not fail the layer.
             EXPECT_EQ(l.GetItem(2)->style.repeaty, 0);
         }},
        {"repeat at the cap", Img32At2("dpi=\"350\" repeatx=\"1024\" repeaty=\"1025\""), false, 3,
         [](const CMangaLayerVector& l) {
             // The limit itself is allowed: 1024 stays and 1025 is brought down to it.
             EXPECT_EQ(l.GetItem(2)->style.repeatx, 1024);
             EXPECT_EQ(l.GetItem(2)->style.repeaty, 1024);
         }},
        {"1e9-pixel bitmap",
         "<S type=\"rect\" w=\"1\" h=\"1\" />\n<S type=\"rect\" w=\"1\" h=\"1\" />\n"
         "<S type=\"img\" width=\"1000000000\" height=\"1000000000\" bpp=\"32\" />\n",
         true, 2, nullptr},
        {"side past the limit",
         "<S type=\"rect\" w=\"1\" h=\"1\" />\n<S type=\"rect\" w=\"1\" h=\"1\" />\n"
         "<S type=\"img\" width=\"32761\" height=\"4\" bpp=\"32\" />\n",
         true, 2, nullptr},
        {"bpp 7",
         "<S type=\"rect\" w=\"1\" h=\"1\" />\n<S type=\"rect\" w=\"1\" h=\"1\" />\n"
         "<S type=\"img\" width=\"5\" height=\"4\" bpp=\"7\" />\n",
         true, 2, nullptr},
        {"missing chunk", "<S type=\"img\" width=\"5\" height=\"4\" bpp=\"32\" />\n", true, 0,
         nullptr},
        // Kept and drawn from its text when its rendering is not stored.
        {"text object", "<S type=\"text\" />\n<S type=\"rect\" w=\"2\" h=\"2\" />\n", false, 2,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->GetKind(), kShapeText); }},
        {"3D scene", "<S type=\"3d\" x=\"0\" y=\"0\" w=\"640\" h=\"480\" />\n", false, 1,
         [](const CMangaLayerVector& l) { EXPECT_EQ(l.GetItem(0)->GetKind(), kShapeScene); }},
        {"unknown type", "<S type=\"blob\" />\n", true, 0, nullptr},
    };
    for (const TBadShape& c : cases) {
        // Every row gets its own folder and document, so nothing from one damaged file reaches the
        // next.
        CTempDir dir;
        CMangaEngine doc;
        MDPLoadOptions options;
        ASSERT_TRUE(LoadFixture(doc, dir.File(L"bad.mdp"), options, ShapesXml(c.shapes))) << c.what;
        // The layer is listed once or not at all, and the raster layer is not affected by damage
        // to the shapes.
        EXPECT_EQ(options.failedLayers,
                  c.failed ? std::vector<std::wstring>{L"Shapes"} : std::vector<std::wstring>{})
            << c.what;
        // Even with all its shapes lost, the layer itself stays in the document.
        ASSERT_EQ(doc.GetLayers()->GetCount(), 2) << c.what;
        // Stops before the check, which reads shapes by index without looking at the count.
        ASSERT_EQ(Shapes(doc).GetCount(), c.count) << c.what;
        // Calling an empty std::function would throw, hence the test for rows without a check.
        if (c.check) c.check(Shapes(doc));
    }
}

TEST(MdpVectorFile, AMissingBitmapChunkNamesTheLayer) {
    CTempDir dir;
    CMangaEngine doc;
    MDPLoadOptions options;
    // The empty xml keeps all eleven elements of the fixture, while the chunk of the shape at
    // index 5 is left out.
    ASSERT_TRUE(LoadFixture(doc, dir.File(L"lost.mdp"), options, "", "layer1vector5"));
    EXPECT_EQ(options.failedLayers, std::vector<std::wstring>{L"Shapes"});
    // The shape without its bitmap is not kept as a shape of no kind.
    ASSERT_EQ(Shapes(doc).GetCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_NE(Shapes(doc).GetItem(i)->GetKind(), kShapeNone) << i;
}

TEST(MdpVectorFile, TheSummaryCountsPageFramesAndReadsTheLastOne) {
    CTempDir dir;
    // Holds the XML alone, without header or binary part. The summary can be read from that too.
    const std::wstring path = dir.File(L"pages.xml");
    const std::string page =
        "<S type=\"comic\" innerWidth=\"18.2\" innerHeight=\"25.7\" outerWidth=\"nan\" "
        "cutSize=\"0.3\" open=\"true\" openOffset=\"2\" />\n";
    // The first page frame has an inner width of 1 and the last one 18.2, which tells them apart.
    // The rectangle between them must not be counted.
    ASSERT_TRUE(mdptest::WriteWholeFile(
        path, ShapesXml("<S type=\"comic\" innerWidth=\"1\" />\n<S type=\"rect\" />\n" + page)));
    MDPInfo info;
    ASSERT_TRUE(ReadMDPInfo(info, path));
    EXPECT_EQ(info.comicFrameCount, 2);
    EXPECT_EQ(info.comicTemplate.innerWidth, 18.2);
    EXPECT_EQ(info.comicTemplate.innerHeight, 25.7);
    // "nan" gives 0 here, the same as the outer height that the element does not have, and the
    // call still succeeds.
    EXPECT_EQ(info.comicTemplate.outerWidth, 0.0);
    EXPECT_EQ(info.comicTemplate.outerHeight, 0.0);
    EXPECT_EQ(info.comicTemplate.cutSize, 0.3);
    EXPECT_TRUE(info.comicTemplate.open);
    EXPECT_EQ(info.comicTemplate.openOffset, 2.0);
}

}  // namespace mdp_xml_vector_test
}  // namespace neet
