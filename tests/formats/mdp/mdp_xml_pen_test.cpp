// Pen layers in the XML part: the "Pen" element written from the strokes, read back through the
// whole file equal and redrawn, hand-written elements, value forms and hostile values.
#include "formats/mdp/mdp_xml_pen.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brush/pen/pen_strokes.h"
#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_file.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace {

using mdptest::CTempDir;

// Records one stroke in the layer's pen data through a brush engine set up for the brush's kind.
// No pixels are asked for here; a test that compares images calls RasterizePen afterwards.
void AddStroke(CMangaLayer& layer, const std::vector<TStrokePoint>& points, uint32_t colour,
               bool erase, double size) {
    CBrushInfo brush;
    brush.SetSize(size, true);
    CStrokeInput input;
    // The input is given a pointer to the local brush, which therefore has to stay alive until
    // AddPenStroke has returned.
    input.SetBrush(&brush);
    input.points = points;
    TStrokeSettings settings;
    settings.foreground = colour;
    settings.erase = erase ? 1 : 0;
    CBrushEngine engine;
    engine.SetBrushKind(brush.kind);
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(AddPenStroke(layer.GetPen(), input, engine, settings, TRect(), CDirtyTileGrid()));
}

TStrokePoint P(double x, double y, double p) {
    TStrokePoint point;
    point.Set(x, y, p);
    return point;
}

std::string Print(const TiXmlElement& e) {
    TiXmlPrinter printer;
    e.Accept(&printer);
    return printer.CStr();
}

// Searches by kind, so tests need not know which index the pen layer has in a new or loaded
// document. Returns null if there is none; the layer stays owned by the document.
CMangaLayer* PenLayer(CMangaEngine& doc) {
    for (int i = 0; i < doc.GetLayers()->GetCount(); ++i)
        if (doc.GetLayer(i)->IsPen()) return doc.GetLayer(i);
    return nullptr;
}

// Works on the element alone, without a file: WritePenXml gets the layer's strokes and fills the
// Pen element with one Obj per stroke, in the order they were added.
TEST(MdpXmlPen, WritesInfoFirstThenAttributesAndPoints) {
    auto doc = mdptest::NewDocument(64, 64);
    CMangaLayer* layer = doc->AddPenLayer(nullptr, false, false);
    ASSERT_NE(layer, nullptr);
    AddStroke(*layer, {P(1.0 / 3, 1e6, 1.0), P(10, 20, 0.37)}, 0xFF102030u, false, 8);
    AddStroke(*layer, {P(5, 5, 0.5)}, 0xFFFFFFFFu, true, 4);
    TiXmlElement pen("Pen");
    WritePenXml(*layer, &pen);
    const TiXmlElement* obj = pen.FirstChildElement("Obj");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->FirstChildElement()->ValueStr(), "Info");
    // The stroke colour 0xFF102030 is split into decimal channels: 0x10 is 16, 0x20 is 32 and 0x30
    // is 48.
    EXPECT_STREQ(obj->Attribute("r"), "16");
    EXPECT_STREQ(obj->Attribute("g"), "32");
    EXPECT_STREQ(obj->Attribute("b"), "48");
    EXPECT_STREQ(obj->Attribute("aa"), "true");
    // An ordinary stroke has no eraser attribute at all, rather than one saying false.
    EXPECT_EQ(obj->Attribute("eraser"), nullptr);
    const TiXmlElement* v = obj->FirstChildElement("V");
    ASSERT_NE(v, nullptr);
    // Numbers are written with six significant digits: 1.0 / 3 is cut to 0.333333, and 1e6
    // switches to exponent form. A coordinate with more digits does not come back exactly.
    EXPECT_STREQ(v->Attribute("x"), "0.333333");
    EXPECT_STREQ(v->Attribute("y"), "1e+06");
    EXPECT_EQ(v->Attribute("p"), nullptr);  // pressure 1 is not written
    EXPECT_STREQ(v->NextSiblingElement("V")->Attribute("p"), "0.37");
    const TiXmlElement* eraser = obj->NextSiblingElement("Obj");
    ASSERT_NE(eraser, nullptr);
    EXPECT_STREQ(eraser->Attribute("eraser"), "true");
    EXPECT_STREQ(eraser->FirstChildElement("V")->Attribute("p"), "0.5");
}

TEST(MdpXmlPen, StrokesAndPixelsComeBackFromTheFileAndSaveAgainEqual) {
    CTempDir dir;
    auto doc = mdptest::NewDocument(300, 200);
    CMangaLayer* layer = doc->AddPenLayer(nullptr, false, false);
    ASSERT_NE(layer, nullptr);
    layer->SetName(L"ink");
    // Coordinates and pressures here have few digits, so they survive the six-digit text and can
    // be compared as doubles below. A value such as 1.0 / 3 would fail that comparison.
    AddStroke(*layer, {P(20, 20, 1), P(120, 80, 0.37), P(250, 150, 1)}, 0xFF204060u, false, 12);
    // The eraser crosses the first stroke, so the pixels also depend on the order of the strokes
    // and on the erase flag coming back.
    AddStroke(*layer, {P(20, 150, 1), P(250, 30, 1)}, 0xFF000000u, true, 6);
    layer->RasterizePen();
    // Makes sure something was drawn; otherwise the pixel comparison could pass on two blank
    // images.
    ASSERT_GT(layer->GetImage32().CountAllocatedTiles(), 0);

    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*doc, dir.File(L"a.mdp"), loaded, options));
    EXPECT_TRUE(options.failedLayers.empty());
    CMangaLayer* back = PenLayer(loaded);
    ASSERT_NE(back, nullptr);
    const CPenStrokeList* a = CPenStrokeList::Find(layer->GetPen());
    const CPenStrokeList* b = CPenStrokeList::Find(back->GetPen());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CPenStroke& s = *a->GetStroke(i);
        const CPenStroke& t = *b->GetStroke(i);
        EXPECT_EQ(t.colour.foreground, s.colour.foreground);
        EXPECT_EQ(t.colour.erase, s.colour.erase);
        // The seed has to come back with the stroke, since the loaded layer is redrawn from the
        // strokes and must match the first drawing.
        EXPECT_EQ(t.seed, s.seed);
        EXPECT_DOUBLE_EQ(t.brush.GetSize(), s.brush.GetSize());
        ASSERT_EQ(t.input.points.size(), s.input.points.size());
        for (size_t j = 0; j < s.input.points.size(); ++j) {
            EXPECT_DOUBLE_EQ(t.input.points[j].x, s.input.points[j].x);
            EXPECT_DOUBLE_EQ(t.input.points[j].pen.pressure, s.input.points[j].pen.pressure);
        }
    }
    // Every third pixel in both directions is checked, 6700 instead of 60000.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 300; x += 3)
            ASSERT_EQ(back->GetImage32().GetPixel(x, y), layer->GetImage32().GetPixel(x, y))
                << x << "," << y;

    // Saved again, the XML part is the same.
    CMangaEngine again;
    MDPLoadOptions options2;
    ASSERT_TRUE(mdptest::RoundTrip(loaded, dir.File(L"b.mdp"), again, options2));
    std::string first = mdptest::XmlPartOf(dir.File(L"a.mdp"));
    std::string second = mdptest::XmlPartOf(dir.File(L"b.mdp"));
    // Cuts out the text from the first Pen element up to its end tag, so differences elsewhere in
    // the XML do not count. The document has a single pen layer, which makes the first match the
    // right one.
    const auto penPart = [](const std::string& xml) {
        return xml.substr(xml.find("<Pen"), xml.find("</Pen>") - xml.find("<Pen"));
    };
    EXPECT_EQ(penPart(first), penPart(second));
}

// The stroke is built by hand because AddStroke makes its own engine without symmetry. In a
// document 200 wide the stroke from x = 20 to 60 is mirrored to 180 to 140, so the mirror of its
// middle, x = 40, is looked for at 160.
TEST(MdpXmlPen, SymmetryAndSeedSurviveASave) {
    auto doc = mdptest::NewDocument(200, 100);
    CMangaLayer* layer = doc->AddPenLayer(nullptr, false, false);
    CBrushInfo brush;
    brush.SetSize(6, true);
    CStrokeInput input;
    input.SetBrush(&brush);
    input.points = {P(20, 50, 1), P(60, 50, 1)};
    CBrushEngine engine;
    engine.SetBrushKind(brush.kind);
    TSymmetry mirror;
    mirror.mode = TSymmetry::kMirror;
    // Must come before AddPenStroke, which takes the symmetry for the recorded stroke from the
    // engine.
    engine.SetSymmetry(mirror);
    ASSERT_TRUE(
        AddPenStroke(layer->GetPen(), input, engine, TStrokeSettings(), TRect(), CDirtyTileGrid()));
    CTempDir dir;
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*doc, dir.File(L"s.mdp"), loaded, options));
    CMangaLayer* back = PenLayer(loaded);
    ASSERT_NE(back, nullptr);
    const CPenStroke& s = *CPenStrokeList::Find(back->GetPen())->GetStroke(0);
    EXPECT_EQ(s.symmetry.mode, TSymmetry::kMirror);
    EXPECT_EQ(s.seed, CPenStrokeList::Find(layer->GetPen())->GetStroke(0)->seed);
    // The mirrored copy is drawn on reopening.
    EXPECT_EQ(back->GetImage32().GetPixel(200 - 40, 50), 0xFF000000u);
}

// Loads hand-written pen XML through a real file. A test may call Load many times; each call
// replaces the document and the options, so pointers obtained from Strokes() or PenLayer() are
// dead after the next one.
class MdpXmlPenRead : public ::testing::Test {
protected:
    CTempDir dir;
    std::unique_ptr<CMangaEngine> doc;
    MDPLoadOptions options;

    // The argument is everything inside the layer element, including the Pen element itself, so an
    // empty string means a pen layer without one. False means the file could not be written or the
    // load failed as a whole; lost strokes show only in options.failedLayers.
    bool Load(const std::string& penBody) {
        doc = std::make_unique<CMangaEngine>();
        const std::wstring path = dir.File(L"pen.mdp");
        const std::string layers =
            "<Layer name=\"ink\" width=\"256\" height=\"256\" type=\"pen\">" + penBody + "</Layer>";
        if (!mdptest::WriteMdp(path, mdptest::DocumentXml(256, 256, layers), std::string()))
            return false;
        // Fresh options on each call keep layer names reported by an earlier load out of this
        // one's result.
        options = MDPLoadOptions::ForOpening();
        return LoadMDP(*doc, path, options, nullptr);
    }
    // Needs a Load first, as doc is null until then. Gives null if the document has no pen layer.
    const CPenStrokeList* Strokes() {
        CMangaLayer* layer = PenLayer(*doc);
        return layer ? CPenStrokeList::Find(layer->GetPen()) : nullptr;
    }
};

// An empty attribute counts as absent and is no error, unlike a word in a number field. The
// pressure default of 1 has to agree with the writer, which leaves out p at full pressure.
TEST_F(MdpXmlPenRead, DefaultsOfAnAbsentOrEmptyAttribute) {
    ASSERT_TRUE(Load("<Pen><Obj><V/><V x=\"\" y=\"10\" p=\"\"/></Obj></Pen>"));
    EXPECT_TRUE(options.failedLayers.empty());
    ASSERT_NE(Strokes(), nullptr);
    ASSERT_EQ(Strokes()->GetCount(), 1);
    const CPenStroke& s = *Strokes()->GetStroke(0);
    EXPECT_EQ(s.colour.foreground, 0xFF000000u);
    EXPECT_EQ(s.colour.antiAlias, 1);
    EXPECT_EQ(s.colour.erase, 0);
    EXPECT_DOUBLE_EQ(s.brush.GetSize(), 1.0);
    ASSERT_EQ(s.input.points.size(), 2u);
    EXPECT_EQ(s.input.points[1].y, 10);
    EXPECT_EQ(s.input.points[1].pen.pressure, 1.0);
}

// The layer must stay a pen layer with no strokes and no allocated tiles, and its absence of
// content is not reported as a loss.
TEST_F(MdpXmlPenRead, NoPenElementLeavesAnEmptyPenLayer) {
    ASSERT_TRUE(Load(""));
    EXPECT_TRUE(options.failedLayers.empty());
    CMangaLayer* layer = PenLayer(*doc);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPen().GetStrokeCount(), 0);
    EXPECT_EQ(layer->GetImage32().CountAllocatedTiles(), 0);
}

// Finite values out of range are pulled into range without a report, and unknown elements are
// skipped. Text that is no finite number names the layer, also inside Info. The stroke whose only
// point has an inf coordinate disappears, while the one with a nan point keeps its stroke because
// a good point follows.
TEST_F(MdpXmlPenRead, HostileValuesAreRefusedOrHeld) {
    struct TCase {
        const char* body;
        bool failed;
        int strokes;
    };
    const TCase cases[] = {
        {"<Pen><Obj width=\"0\"><V x=\"5\" y=\"5\"/></Obj></Pen>", false, 1},
        {"<Pen><Obj width=\"1e300\"><V x=\"5\" y=\"5\"/></Obj></Pen>", false, 1},
        {"<Pen><Obj width=\"abc\"><V x=\"5\" y=\"5\"/></Obj></Pen>", true, 1},
        {"<Pen><Obj><V x=\"nan\" y=\"5\"/><V x=\"6\" y=\"6\"/></Obj></Pen>", true, 1},
        {"<Pen><Obj><V x=\"inf\" y=\"5\"/></Obj></Pen>", true, 0},
        {"<Pen><Obj><V x=\"1e300\" y=\"-1e300\"/><V x=\"5\" y=\"5\"/></Obj></Pen>", false, 1},
        {"<Pen><Obj r=\"999\" g=\"-4\" b=\"x\"><V x=\"5\" y=\"5\"/></Obj></Pen>", true, 1},
        {"<Pen><Obj><V x=\"5\" y=\"5\" p=\"7\"/></Obj></Pen>", false, 1},
        {"<Pen><Obj symMode=\"9\" symCount=\"1000000000\" seed=\"-3\"><V x=\"5\" y=\"5\"/>"
         "</Obj></Pen>",
         false, 1},
        {"<Pen><Thing/><Obj><Unknown/><V x=\"5\" y=\"5\"/></Obj></Pen>", false, 1},
        {"<Pen><Obj><Info type=\"pen\" R=\"nan\"/><V x=\"5\" y=\"5\"/></Obj></Pen>", true, 1},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Load(c.body)) << c.body;
        EXPECT_EQ(!options.failedLayers.empty(), c.failed) << c.body;
        // The list has to exist even in the row that expects no strokes.
        ASSERT_NE(Strokes(), nullptr) << c.body;
        EXPECT_EQ(Strokes()->GetCount(), c.strokes) << c.body;
        for (const CPenStroke& s : Strokes()->GetStrokes()) {
            // Width 0 has to come up to at least 0.1, and 1e300 has to come down to at most 2000.
            EXPECT_GE(s.brush.GetSize(), 0.1) << c.body;
            EXPECT_LE(s.brush.GetSize(), 2000) << c.body;
            // The row asking for 1000000000 copies would otherwise multiply the drawing work by
            // that number.
            EXPECT_LE(s.symmetry.count, TSymmetry::kMaxRotationCopies) << c.body;
            for (const TStrokePoint& p : s.input.points) {
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.body;
                EXPECT_LE(p.pen.pressure, 1.0) << c.body;
            }
        }
    }
}

TEST_F(MdpXmlPenRead, TooManyPointsDropTheStrokeWithoutHugeWork) {
    std::string body = "<Pen><Obj><V x=\"1\" y=\"1\"/></Obj><Obj>";
    // The loop runs to the limit inclusive, so the second stroke has one point too many. Bare V
    // elements are valid points, which leaves their number as the only thing wrong.
    for (int i = 0; i <= kMdpMaxPenPoints; ++i) body += "<V/>";
    body += "</Obj></Pen>";
    ASSERT_TRUE(Load(body));
    EXPECT_EQ(options.failedLayers, (std::vector<std::wstring>{L"ink"}));
    ASSERT_NE(Strokes(), nullptr);
    // The stroke over the limit is dropped whole, not shortened to its first points, and the one
    // before it stays.
    EXPECT_EQ(Strokes()->GetCount(), 1);
}

}  // namespace
}  // namespace neet
