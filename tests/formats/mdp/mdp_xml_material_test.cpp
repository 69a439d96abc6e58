// Comic materials in MDP files: the hand-written file with each material type opens and saves
// back element for element and chunk for chunk; damaged and absurd elements load what they can,
// name the layer when something was lost, and never allocate for sizes they do not hold.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_options.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"
#include "tests/formats/mdp/mdp_material_fixture.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace mdp_xml_material_test {

using mdptest::CTempDir;

// Parses the XML and prints each Layer element again into a string of its own, in document order.
// Since both sides of a comparison go through the same TiXmlPrinter, line breaks and indentation
// between elements in the source text make no difference, while names, attribute values and child
// order do. A missing root or Layers element gives an empty list.
std::vector<std::string> LayerElements(const std::string& xml) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    std::vector<std::string> out;
    const TiXmlElement* root = doc.FirstChildElement("Zaduda");
    const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
    for (const TiXmlElement* e = layers ? layers->FirstChildElement("Layer") : nullptr; e;
         e = e->NextSiblingElement("Layer")) {
        TiXmlPrinter printer;
        e->Accept(&printer);
        out.push_back(printer.Str());
    }
    return out;
}

// Reads one chunk of the file by name. An unreadable header, a pack that does not open, an absent
// chunk and a chunk without data all come back as an empty string, so callers that compare two
// bodies first check that one is not empty.
std::string ChunkBody(const std::wstring& mdpPath, const std::string& name) {
    TMDPHeader header;
    if (!ReadMDPHeader(mdpPath, header)) return std::string();
    CPackReader reader;
    if (!reader.Open(mdpPath)) return std::string();
    // Chunks lie behind the header and the XML part, whose length differs from file to file. The
    // start has to be set from this file's own header before ReadChunk looks for a name.
    reader.SetDataStart(kMDPHeaderSize + header.xmlSize);
    TPackHeader chunk;
    CPackBody body;
    if (!reader.ReadChunk(name, chunk, body) || !body.data) return std::string();
    return std::string(reinterpret_cast<const char*>(body.data), size_t(body.size));
}

// The overlay belongs to layer 0 of the document, so the reference is good only while the document
// lives.
const CMangaLayerOverlay& Materials(CMangaEngine& doc) {
    return doc.GetLayer(0)->GetOverlay();
}

// The fixture's XML with its "Material" lines replaced.
std::string WithMaterials(const std::string& materials) {
    // Everything from the first Material element to the end of the first layer is cut out, so the
    // materials have to be the last children of that layer in the fixture. An empty argument
    // leaves a layer with no materials at all.
    const std::string xml = materialfixture::FixtureXml();
    const size_t open = xml.find("<Material");
    const size_t close = xml.find("</Layer>");
    return xml.substr(0, open) + materials + xml.substr(close);
}

TEST(MdpMaterialFile, TheFixtureOpensWithEachType) {
    CTempDir dir;
    ASSERT_TRUE(materialfixture::WriteFixtureFile(dir.File(L"m.mdp")));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"m.mdp"), options));
    EXPECT_TRUE(options.failedLayers.empty());
    const CMangaLayerOverlay& o = Materials(doc);
    // Stops here on a wrong count, because items 0 to 3 are dereferenced below.
    ASSERT_EQ(o.GetCount(), 4);
    EXPECT_EQ(o.GetItem(0)->kind, kMaterialBitmap);
    EXPECT_EQ(o.GetItem(0)->geometry.x, -1);
    EXPECT_EQ(o.GetItem(0)->bitmap.width, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(o.GetItem(0)->bitmap.GetPixel(x, y), materialfixture::BitmapAt(x, y));
    EXPECT_EQ(o.GetItem(1)->kind, kMaterialFrameRect);
    EXPECT_EQ(o.GetItem(1)->geometry.x1, 1e6);
    EXPECT_EQ(o.GetItem(1)->geometry.y1, 140.5);
    // The low three bytes 0a, 14 and 1e are 10, 20 and 30, under an opaque ff. The same value is
    // looked for as a drawn pixel at (10, 20) further down.
    EXPECT_EQ(o.GetItem(1)->geometry.colour, 0xff0a141eu);
    EXPECT_EQ(o.GetItem(1)->geometry.frameWidth, 3);
    EXPECT_EQ(o.GetItem(2)->kind, kMaterialFramePoly);
    ASSERT_EQ(o.GetItem(2)->geometry.points.size(), 4u);
    EXPECT_EQ(o.GetItem(2)->geometry.points[1].x, 80.5);
    EXPECT_EQ(o.GetItem(2)->geometry.points[0].y, 0.333333);
    // 0.6 has no exact float form, so this equality fails if the scale passes through a float on
    // its way in. The same holds for 0.333333 above, while 0.5 would survive.
    EXPECT_EQ(o.GetItem(3)->geometry.mulx, 0.6);
    EXPECT_EQ(o.GetItem(3)->geometry.rot, 0.5);
    // Drawn: the bitmap's column 3 lands on x = 0 (floor(-1) - 5/2 = -3), the frame's band.
    EXPECT_EQ(o.GetImage().GetPixel(0, 40), materialfixture::BitmapAt(3, 1));
    EXPECT_EQ(o.GetImage().GetPixel(10, 20), 0xff0a141eu);
    EXPECT_EQ(o.GetImage().GetPixel(20, 30), 0xffff0000u);
}

TEST(MdpMaterialFile, TheFixtureSavesBackEqual) {
    CTempDir dir;
    ASSERT_TRUE(materialfixture::WriteFixtureFile(dir.File(L"m.mdp")));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"m.mdp"), options));
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(doc, dir.File(L"again.mdp"), save));
    // Only the Layer elements are compared; the rest of the XML part may differ.
    EXPECT_EQ(LayerElements(mdptest::XmlPartOf(dir.File(L"again.mdp"))),
              LayerElements(materialfixture::FixtureXml()));
    // The number after "overlay" is the place in the whole material list, not a count of bitmaps:
    // the two frames at 1 and 2 leave a gap, and the second chunk is still number 3.
    for (const char* chunk : {"layer0overlay0", "layer0overlay3"}) {
        const std::string body = ChunkBody(dir.File(L"m.mdp"), chunk);
        EXPECT_FALSE(body.empty()) << chunk;
        EXPECT_EQ(ChunkBody(dir.File(L"again.mdp"), chunk), body) << chunk;
    }
    // Frames have no chunk.
    EXPECT_TRUE(ChunkBody(dir.File(L"again.mdp"), "layer0overlay1").empty());
}

// A centre is saved as whole numbers, rounded down just as drawing does. Here floor(-2.5) is -3,
// and the left edge is -3 - 5/2 = -5 both before and after the save. Cutting toward zero would
// store -2 and move the bitmap one pixel to the right.
TEST(MdpMaterialFile, ANegativeFractionalCentreStaysWhereItWasDrawn) {
    CTempDir dir;
    ASSERT_TRUE(materialfixture::WriteFixtureFile(dir.File(L"m.mdp")));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"m.mdp"), options));
    CMangaLayerOverlay& o = doc.GetLayer(0)->GetOverlay();
    o.GetItem(0)->geometry.x = -2.5;
    o.GetItem(0)->geometry.y = 40.7;
    // The fields were written directly, so the image has to be drawn anew before it can serve as
    // the reference for the loaded one.
    ASSERT_TRUE(o.Rasterize());
    CMangaEngine loaded;
    MDPLoadOptions again;
    ASSERT_TRUE(mdptest::RoundTrip(doc, dir.File(L"b.mdp"), loaded, again));
    const CMangaLayerOverlay& l = Materials(loaded);
    EXPECT_EQ(l.GetItem(0)->geometry.x, -3);
    EXPECT_EQ(l.GetItem(0)->geometry.y, 40);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(l.GetImage().GetPixel(x, y), o.GetImage().GetPixel(x, y)) << x << "," << y;
}

// One damaged file and what loading it must give. The last two fields are independent: a material
// can be kept although something of it was lost, and an unknown one can vanish without the layer
// being named.
struct TBadMaterial {
    std::string what;
    std::string materials;
    std::string skip;  // a chunk left out of the file
    // Whether the layer must appear in failedLayers.
    bool failed;
    // Number of materials left in the overlay after loading.
    int count;
};

TEST(MdpMaterialFile, DamagedAndAbsurdMaterialsLoadWhatTheyCan) {
    // Points past those a frame keeps name the layer; the polygon keeps its first ones. The
    // parser's own cost grows with the square of an element's attributes, so the file's
    // attributes past a limit are left out before it runs.
    auto points = [](int n) {
        // The claimed count stays a million whatever n is, so the points present have to decide
        // the result. Coordinates follow from the index, which lets the check at the end tell
        // which points were kept.
        std::string s = "<Material type=\"framePoly\" num=\"1000000\"";
        for (int j = 0; j < n; ++j)
            s += " x" + std::to_string(j) + "=\"" + std::to_string(j % 200) + "\" y" +
                 std::to_string(j) + "=\"" + std::to_string((j * 7) % 150) + "\"";
        return s + " />\n";
    };
    const std::string manyPoints = points(3000);
    const std::string millionPoints = points(1000000);
    // Exactly at the limit: nothing is lost, and the overstated num alone must not name the layer.
    const std::string keptPoints = points(1024);
    // Finite but extreme numbers such as 1e300 or a zero scale load quietly, whereas nan, inf and
    // words in number fields name the layer. A bitmap without its chunk keeps its item even at a
    // size of 1e9, but with a chunk that cannot fill that size the item is dropped. A polygon with
    // num 0, or with no point attributes, is left out without a report.
    const std::vector<TBadMaterial> cases = {
        {"no materials", "", "", false, 0},
        {"frameRect defaults", "<Material type=\"frameRect\" />\n", "", false, 1},
        {"unknown type", "<Material type=\"blob\" />\n<Material />\n", "", false, 0},
        {"missing chunk",
         "<Material type=\"bitmap\" width=\"5\" height=\"3\" bpp=\"32\" x=\"4\" y=\"4\" />\n",
         "layer0overlay0", true, 1},
        {"size 1e9 with chunk",
         "<Material type=\"bitmap\" width=\"1000000000\" height=\"1000000000\" x=\"4\" />\n", "",
         true, 0},
        {"size 1e9 without chunk",
         "<Material type=\"bitmap\" width=\"1000000000\" height=\"1000000000\" x=\"4\" />\n",
         "layer0overlay0", true, 1},
        {"num 1e9, two points",
         "<Material type=\"framePoly\" num=\"1000000000\" x0=\"1\" y0=\"2\" x1=\"50\" y1=\"60\" "
         "/>\n",
         "", false, 1},
        {"num 0", "<Material type=\"framePoly\" num=\"0\" x0=\"1\" />\n", "", false, 0},
        {"num without points", "<Material type=\"framePoly\" num=\"7\" />\n", "", false, 0},
        {"nan and inf",
         "<Material type=\"frameRect\" x0=\"nan\" y0=\"inf\" x1=\"-inf\" y1=\"5\" />\n", "", true,
         1},
        {"1e300", "<Material type=\"frameRect\" x0=\"1e300\" y0=\"-1e300\" />\n", "", false, 1},
        {"scale 0",
         "<Material type=\"bitmap\" width=\"5\" height=\"3\" x=\"9\" y=\"9\" mulx=\"0\" "
         "muly=\"0\" />\n",
         "", false, 1},
        {"not a number", "<Material type=\"frameRect\" fw=\"wide\" red=\"lots\" />\n", "", true, 1},
        {"3000 points of a million", manyPoints, "", true, 1},
        {"a million points", millionPoints, "", true, 1},
        {"1024 points, all kept", keptPoints, "", false, 1},
    };
    for (const TBadMaterial& c : cases) {
        CTempDir dir;
        ASSERT_TRUE(materialfixture::WriteFixtureFile(dir.File(L"bad.mdp"),
                                                      WithMaterials(c.materials), c.skip))
            << c.what;
        CMangaEngine doc;
        MDPLoadOptions options;
        // Damage to a material never fails the load itself in these rows; it shows only in
        // failedLayers and in the count.
        ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"bad.mdp"), options)) << c.what;
        EXPECT_EQ(options.failedLayers,
                  c.failed ? std::vector<std::wstring>{L"Page"} : std::vector<std::wstring>{})
            << c.what;
        const CMangaLayerOverlay& o = Materials(doc);
        ASSERT_EQ(o.GetCount(), c.count) << c.what;
        for (int i = 0; i < o.GetCount(); ++i) {
            const CMaterialItem& g = o.GetItem(i)->geometry;
            EXPECT_TRUE(std::isfinite(g.x0) && std::isfinite(g.y0) && std::isfinite(g.x1) &&
                        std::isfinite(g.y1))
                << c.what;
            // The row with x0 of 1e300 is the one this bound is for: the value must be held to the
            // limit, not just be finite.
            EXPECT_LE(std::fabs(g.x0), kMaterialCoordLimit) << c.what;
        }
        // A frame keeps at most 1024 points, the first ones.
        const std::string what = c.what;
        // These strings must match the labels in the table exactly; a row renamed there would no
        // longer get the point check.
        if (what == "3000 points of a million" || what == "a million points" ||
            what == "1024 points, all kept") {
            const std::vector<TPoint2>& p = o.GetItem(0)->geometry.points;
            ASSERT_EQ(p.size(), 1024u) << c.what;
            // Index 1023 gives 1023 % 200 = 23 and 7161 % 150 = 111. Had the last of 3000 points
            // been kept instead, this would be (199, 143).
            EXPECT_EQ(p[1023], TPoint2(1023 % 200, (1023 * 7) % 150)) << c.what;
        }
    }
}

// A bare frameRect becomes a black, opaque frame from (0, 0) to (100, 100) with a width of 4. In
// the polygon each point has just one of its two attributes: that is enough for the point to
// count, and the absent coordinate reads as 0.
TEST(MdpMaterialFile, DefaultsOfAnEmptyFrameRect) {
    CTempDir dir;
    ASSERT_TRUE(materialfixture::WriteFixtureFile(
        dir.File(L"d.mdp"), WithMaterials("<Material type=\"frameRect\" />\n<Material "
                                          "type=\"framePoly\" num=\"2\" x0=\"3\" y1=\"4\" />\n")));
    CMangaEngine doc;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(doc, dir.File(L"d.mdp"), options));
    const CMangaLayerOverlay& o = Materials(doc);
    ASSERT_EQ(o.GetCount(), 2);
    const CMaterialItem& r = o.GetItem(0)->geometry;
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 100);
    EXPECT_EQ(r.y1, 100);
    EXPECT_EQ(r.frameWidth, 4);
    EXPECT_EQ(r.colour, 0xff000000u);
    const std::vector<TPoint2>& p = o.GetItem(1)->geometry.points;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], TPoint2(3, 0));
    EXPECT_EQ(p[1], TPoint2(0, 4));
}

}  // namespace mdp_xml_material_test
}  // namespace neet
