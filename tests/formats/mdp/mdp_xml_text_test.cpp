/*
 * Checks that text data written as XML attributes and "Line" children reads back with the same
 * values. The first tests work on single elements in memory, calling the writer on a TinyXML
 * element or parsing a short string through ReadFrom. The later ones save and load whole
 * documents, so the text travels together with the pixels stored for it. Styled supplies the
 * sample record for both groups, and the expected values are taken from it again after loading.
 */
#include "formats/mdp/mdp_xml_text.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/layer/layer.h"
#include "engine/layer/layer_parts.h"
#include "engine/text/font_list.h"
#include "engine/text/text_data.h"
#include "engine/vector/shape_object.h"
#include "engine/vector/vector_layer.h"
#include "formats/mdp/mdp_file.h"
#include "image/tiles/tile_image.h"
#include "tests/formats/mdp/mdp_xml_fixture.h"

namespace neet {
namespace {

using mdptest::CTempDir;

// italic and under are left alone, so the tests see false flags written as well as true ones.
CTextData Styled() {
    CTextData t;
    t.SetFont(L"IPA\u30b4\u30b7\u30c3\u30af", 128);
    t.bold = t.strike = t.column = true;
    t.unit = kTextUnitPixel;
    // As a double this is 0.30000000000000004. Printed with six digits it would come back as 0.3
    // and fail the exact comparison.
    t.cs = 0.1 + 0.2;
    t.cm = -3.25;
    t.lm = -5;
    t.align = kTextAlignCenter;
    t.rotRad = -0.5;
    // The alpha has to be ff in both edge colours: only six hex digits are written and reading
    // puts ff back, so another alpha would not compare equal.
    t.edgeColor = 0xff405060u;
    t.edgeColor2 = 0xff708090u;
    t.edgePixel = 2;
    t.edgePixel2 = 3;
    // An empty line in the middle, a combining accent and a character beyond U+FFFF each have to
    // survive the conversion.
    t.SetLines({L"\u65e5\u672c abc", L"", L"e\u0301 \U00020B9F"});
    return t;
}

// TinyXML lists attributes in the order they were added, so the result shows the writer's order.
std::vector<std::string> AttributeNames(const TiXmlElement& e) {
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) names.push_back(a->Name());
    return names;
}

// Reads the attributes and lines of one element written as text.
bool ReadFrom(const std::string& xml, CTextData& text, const CFontList* fonts) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    // Text that gives no root element returns false here too, so false means either unusable XML
    // or a value the reader refused. The element belongs to doc and is used only while doc lives.
    const TiXmlElement* e = doc.RootElement();
    return e && ReadTextXml(e, text, fonts);
}

TEST(MdpXmlText, WritesTheAttributesInOrderAndOneLineChildPerLine) {
    TiXmlElement e("Layer");
    WriteTextXml(&e, Styled());
    const std::vector<std::string> expected = {
        "type",   "font",      "unit",      "cs",         "lm",        "cm",
        "column", "bold",      "italic",    "strike",     "under",     "align",
        "rotRad", "edgePixel", "edgeColor", "edgePixel2", "edgeColor2"};
    EXPECT_EQ(AttributeNames(e), expected);
    EXPECT_STREQ(e.Attribute("type"), "text");
    EXPECT_STREQ(e.Attribute("unit"), "pixel");
    EXPECT_STREQ(e.Attribute("align"), "center");
    // The alpha byte is dropped: 0xff405060 becomes "405060".
    EXPECT_STREQ(e.Attribute("edgeColor"), "405060");
    EXPECT_STREQ(e.Attribute("edgeColor2"), "708090");
    EXPECT_STREQ(e.Attribute("bold"), "true");
    EXPECT_STREQ(e.Attribute("italic"), "false");
    int lines = 0;
    // The empty second line needs a child of its own. Without it the count would be 2 and the
    // third line would move up on reading.
    for (const TiXmlElement* l = e.FirstChildElement("Line"); l; l = l->NextSiblingElement("Line"))
        ++lines;
    EXPECT_EQ(lines, 3);
}

TEST(MdpXmlText, EdgesAreWrittenOnlyWithAWidth) {
    CTextData t;
    t.edgePixel = 0;
    // A negative width is treated like zero, and the colour belonging to it is left out along with
    // the width.
    t.edgePixel2 = -4;
    TiXmlElement e("S");
    WriteTextXml(&e, t);
    EXPECT_EQ(e.Attribute("edgePixel"), nullptr);
    EXPECT_EQ(e.Attribute("edgeColor"), nullptr);
    EXPECT_EQ(e.Attribute("edgePixel2"), nullptr);
    EXPECT_STREQ(e.Attribute("unit"), "pt");
    EXPECT_STREQ(e.Attribute("align"), "top");
    t.align = 7;  // any other value is written as "top"
    WriteTextXml(&e, t);
    EXPECT_STREQ(e.Attribute("align"), "top");
}

TEST(MdpXmlText, OurWriterRoundTripsEveryStoredField) {
    const CTextData source = Styled();
    TiXmlElement e("Layer");
    WriteTextXml(&e, source);
    CFontList fonts;
    // The character set is not among the written attributes. It is looked up by font name, so the
    // face must be in the list for 128 to come back.
    fonts.Add(source.font, 128);
    CTextData read;
    ASSERT_TRUE(ReadTextXml(&e, read, &fonts));
    EXPECT_EQ(read.font, source.font);
    EXPECT_EQ(read.charSet, 128);
    EXPECT_EQ(read.bold, true);
    EXPECT_EQ(read.italic, false);
    EXPECT_EQ(read.strike, true);
    EXPECT_EQ(read.under, false);
    EXPECT_EQ(read.column, true);
    EXPECT_EQ(read.unit, kTextUnitPixel);
    EXPECT_EQ(read.cs, source.cs);  // exactly, not to six digits
    EXPECT_EQ(read.cm, source.cm);
    EXPECT_EQ(read.lm, source.lm);
    EXPECT_EQ(read.align, kTextAlignCenter);
    EXPECT_EQ(read.rotRad, source.rotRad);
    EXPECT_EQ(read.edgeColor, source.edgeColor);
    EXPECT_EQ(read.edgeColor2, source.edgeColor2);
    EXPECT_EQ(read.edgePixel, 2);
    EXPECT_EQ(read.edgePixel2, 3);
    EXPECT_EQ(read.lines, source.lines);
}

// "right" is understood on reading but becomes the same value as the end alignment, which has only
// one written form. A file with "right" therefore holds "bottom" after a save.
TEST(MdpXmlText, RightReadsAsEndAndIsWrittenBottom) {
    CTextData t;
    ASSERT_TRUE(ReadFrom("<S align=\"right\"/>", t, nullptr));
    EXPECT_EQ(t.align, kTextAlignEnd);
    TiXmlElement e("S");
    WriteTextXml(&e, t);
    EXPECT_STREQ(e.Attribute("align"), "bottom");
    // Unknown words keep the value.
    t.align = kTextAlignCenter;
    // The call still returns true: an unknown word is skipped and does not count as a damaged
    // value.
    ASSERT_TRUE(ReadFrom("<S align=\"middle\"/>", t, nullptr));
    EXPECT_EQ(t.align, kTextAlignCenter);
}

TEST(MdpXmlText, AnUnknownUnitIsKept) {
    CTextData t;
    t.unit = kTextUnitPixel;
    ASSERT_TRUE(ReadFrom("<S unit=\"mm\"/>", t, nullptr));
    EXPECT_EQ(t.unit, kTextUnitPixel);
    ASSERT_TRUE(ReadFrom("<S unit=\"pt\"/>", t, nullptr));
    EXPECT_EQ(t.unit, kTextUnitPoint);
}

// Hex digits may mix upper and lower case, and "000000" means opaque black, not transparent.
// edgeColor2 is read although edgePixel2 is absent, and that width keeps the 4 it had before.
TEST(MdpXmlText, EdgeColoursReadOpaqueAndWidthsWithoutAttributeAreKept) {
    CTextData t;
    t.edgePixel2 = 4;
    ASSERT_TRUE(
        ReadFrom("<S edgeColor=\"a1B2c3\" edgeColor2=\"000000\" edgePixel=\"1\"/>", t, nullptr));
    EXPECT_EQ(t.edgeColor, 0xffa1b2c3u);
    EXPECT_EQ(t.edgeColor2, 0xff000000u);
    EXPECT_EQ(t.edgePixel, 1);
    EXPECT_EQ(t.edgePixel2, 4);
}

// The numbers are read in turn until one fails. "12" is taken for cs, "abc" stops at cm, so lm
// stays 9 instead of 7 and rotRad stays 0.5. Flags and lines do not depend on that, and false only
// says the record is incomplete.
TEST(MdpXmlText, ABadNumberEndsTheNumbersButTheLinesAreRead) {
    CTextData t;
    t.lm = 9;
    t.rotRad = 0.5;
    EXPECT_FALSE(
        ReadFrom("<S cs=\"12\" cm=\"abc\" lm=\"7\" rotRad=\"1\" bold=\"true\"><Line text=\"a\"/>"
                 "<Line text=\"b\"/></S>",
                 t, nullptr));
    EXPECT_EQ(t.cs, 12.0);
    EXPECT_EQ(t.cm, 0.0);
    EXPECT_EQ(t.lm, 9.0);  // after the bad one: untouched
    EXPECT_EQ(t.rotRad, 0.5);
    EXPECT_TRUE(t.bold);
    EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"a", L"b"}));
}

// Size alone is no error: 1e300 is kept, while nan and inf end the reading. Edge widths must be
// plain integers, so "2e9" is refused but "2000000000" is read and cut to the limit. Widths are
// held between 0 and 32: -5 gives 0, 32 stays and 33 becomes 32.
TEST(MdpXmlText, BadAndAbsurdValuesGiveAClearRecord) {
    struct Case {
        const char* attributes;
        bool complete;
        double cs, cm, rot;
        int edge;
    } cases[] = {
        {"cs=\"nan\"", false, 10, 0, 0, 0},
        {"cs=\"inf\"", false, 10, 0, 0, 0},
        {"cs=\"1e300\"", true, 1e300, 0, 0, 0},
        {"cs=\"5\" cm=\"-1e12\"", true, 5, -1e12, 0, 0},
        {"cs=\"5\" rotRad=\"inf\"", false, 5, 0, 0, 0},
        {"cs=\"5\" edgePixel=\"2e9\"", false, 5, 0, 0, 0},
        {"cs=\"5\" edgePixel=\"2000000000\"", true, 5, 0, 0, kMaxTextEdge},
        {"cs=\"5\" edgePixel=\"-5\"", true, 5, 0, 0, 0},
        {"cs=\"5\" edgePixel=\"32\"", true, 5, 0, 0, 32},
        {"cs=\"5\" edgePixel=\"33\"", true, 5, 0, 0, 32},
    };
    for (const Case& c : cases) {
        // Each row needs a new record because attributes that are absent or not reached leave
        // their fields as they were.
        CTextData t;
        EXPECT_EQ(ReadFrom(std::string("<S ") + c.attributes + "/>", t, nullptr), c.complete)
            << c.attributes;
        EXPECT_EQ(t.cs, c.cs) << c.attributes;
        EXPECT_EQ(t.cm, c.cm) << c.attributes;
        EXPECT_EQ(t.rotRad, c.rot) << c.attributes;
        EXPECT_EQ(t.edgePixel, c.edge) << c.attributes;
    }
}

TEST(MdpXmlText, CharSetComesFromTheFontListAndIsZeroWhenAbsent) {
    CFontList fonts;
    fonts.Add(L"Gothic", 128);
    fonts.Add(L"Serif", 0);
    CTextData t;
    ASSERT_TRUE(ReadFrom("<S font=\"Gothic\"/>", t, &fonts));
    EXPECT_EQ(t.charSet, 128);
    // The 128 from the read before must not linger: a face missing from the list sets the
    // character set to 0.
    ASSERT_TRUE(ReadFrom("<S font=\"Missing Face\"/>", t, &fonts));
    EXPECT_EQ(t.font, L"Missing Face");  // kept by name
    EXPECT_EQ(t.charSet, 0);
    // Without a list the process-wide tables answer.
    SetFontTables(fonts);
    ASSERT_TRUE(ReadFrom("<S font=\"Gothic\"/>", t, nullptr));
    EXPECT_EQ(t.charSet, 128);
    // The tables are shared by the whole process, so later tests that pass no list would otherwise
    // look their fonts up in this one.
    ResetFontTablesForTesting();
}

TEST(MdpXmlText, NoLineChildrenGiveNoLinesAndManyLinesAllRead) {
    CTextData t;
    t.SetLines({L"old"});
    ASSERT_TRUE(ReadFrom("<S/>", t, nullptr));
    EXPECT_EQ(t.LineCount(), 1);  // appended to: the caller starts from an empty record
    // Reading appends, so reusing t would count its old line as well.
    CTextData fresh;
    std::string many = "<S>";
    for (int i = 0; i < 100000; ++i) many += "<Line text=\"x\"/>";
    many += "</S>";
    ASSERT_TRUE(ReadFrom(many, fresh, nullptr));
    EXPECT_EQ(fresh.LineCount(), 100000);
}

// --- Text layers in whole files -------------------------------------------------------------

class MdpTextLayer : public ::testing::Test {
protected:
    // The layer gets a text and, separately, pixels that do not come from drawing that text. That
    // lets a test tell stored pixels from newly drawn ones.
    void SetUp() override {
        source = mdptest::NewDocument(200, 100);
        layer = source->AddTextLayer(nullptr, false, false);
        ASSERT_NE(layer, nullptr);
        layer->GetText().CopyTextFrom(Styled());
        layer->GetText().color = 0xff112233u;
        layer->GetText().antialias = false;
        layer->GetText().SetOffset(-7, 12);
        // Pixels as a renderer left them; the file must give them back as stored.
        ASSERT_TRUE(layer->SetSize(30, 10));
        // Every column has one pixel whose value holds the column number, in a row that cycles
        // through 0 to 9. Column 12, for instance, has 0xff00000c in row 2, so a shifted or
        // swapped pixel is noticed.
        for (int i = 0; i < 30; ++i) layer->GetImage32().SetPixel(i, i % 10, 0xff000000u | i);
    }
    // Searches by kind because the document also holds a raster layer. The result is null when no
    // text layer was loaded, so callers check it first.
    CMangaLayer* TextLayer(CMangaEngine& doc) {
        for (int i = 0; i < doc.GetLayers()->GetCount(); ++i)
            if (doc.GetLayer(i)->GetKind() == kLayerText) return doc.GetLayer(i);
        return nullptr;
    }

    CTempDir dir;
    std::unique_ptr<CMangaEngine> source;
    // Points into source and is valid only as long as that document lives.
    CMangaLayer* layer = nullptr;
};

TEST_F(MdpTextLayer, ReadsBackWithItsStoredPixelsAndNoFailure) {
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*source, dir.File(L"text.mdp"), loaded, options));
    EXPECT_TRUE(options.failedLayers.empty());
    CMangaLayer* l = TextLayer(loaded);
    ASSERT_NE(l, nullptr);
    const CTextLayerData& t = l->GetText();
    EXPECT_EQ(t.font, Styled().font);
    EXPECT_EQ(t.charSet, 0);  // the face is not installed in this run's tables
    EXPECT_EQ(t.lines, Styled().lines);
    EXPECT_EQ(t.cs, Styled().cs);
    EXPECT_EQ(t.color, 0xff112233u);
    EXPECT_FALSE(t.antialias);
    EXPECT_EQ(t.GetOffsetX(), -7);
    EXPECT_EQ(t.GetOffsetY(), 12);
    ASSERT_EQ(l->GetImage32().width, 30);
    ASSERT_EQ(l->GetImage32().height, 10);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(l->GetImage32().GetPixel(i, i % 10), 0xff000000u | i);
    // This pixel was not set in SetUp. It must stay clear, which shows that the text was not drawn
    // over the stored image.
    EXPECT_EQ(l->GetImage32().GetPixel(1, 0), 0u);
}

TEST_F(MdpTextLayer, AMissingBinaryPartDrawsTheTextAgainInsteadOfFailing) {
    const std::wstring path = dir.File(L"text.mdp");
    MDPSaveOptions save;
    ASSERT_TRUE(SaveMDP(*source, path, save));
    const std::string xml = mdptest::XmlPartOf(path);
    // Makes sure the lines really are in the XML part, since the text can only be drawn again from
    // there.
    ASSERT_NE(xml.find("<Line text="), std::string::npos);
    const std::wstring bare = dir.File(L"bare.mdp");
    // The same XML is written with an empty binary part, so no layer finds its pixels.
    ASSERT_TRUE(mdptest::WriteMdp(bare, xml, std::string()));
    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::LoadForOpening(loaded, bare, options));
    // Only the raster layer, whose pixels are gone, is named.
    ASSERT_EQ(options.failedLayers.size(), 1u);
    EXPECT_NE(options.failedLayers[0], layer->GetName());
    CMangaLayer* l = TextLayer(loaded);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetText().lines, Styled().lines);
    // Drawn from the text (this program has no font engine: an empty block), not the stored 30
    // x 10.
    EXPECT_NE(l->GetImage32().width, 30);
}

// --- Text objects of vector layers ------------------------------------------------------------

TEST(MdpTextObject, ReadsBackWithItsTextPositionAndStoredRendering) {
    CTempDir dir;
    auto source = mdptest::NewDocument(120, 90);
    CMangaLayer* layer = source->AddVectorLayer(nullptr, false, false);
    ASSERT_NE(layer, nullptr);
    CShapeObject* shape = layer->GetVectorList().AddObject(nullptr);
    ASSERT_NE(shape, nullptr);
    CImageTile<CImage32, 128> stored;
    ASSERT_TRUE(stored.Resize(12, 5));
    stored.SetPixel(3, 2, 0xff445566u);
    // Passing kShapeText makes this a text object whose rendering is the given tile.
    ASSERT_TRUE(shape->SetBitmap32FromTile(stored, kShapeText));
    shape->GetTextData().CopyFrom(Styled());
    shape->style.aa = true;
    shape->style.colour = 0xff010203u;
    shape->SetPosition(-4, 9);

    CMangaEngine loaded;
    MDPLoadOptions options;
    ASSERT_TRUE(mdptest::RoundTrip(*source, dir.File(L"obj.mdp"), loaded, options));
    EXPECT_TRUE(options.failedLayers.empty());
    const CShapeObject* read = nullptr;
    // Takes the first shape of the first vector layer that has one, and stops looking once it is
    // found.
    for (int i = 0; i < loaded.GetLayers()->GetCount() && !read; ++i)
        if (loaded.GetLayer(i)->GetKind() == kLayerVector &&
            loaded.GetLayer(i)->GetVectorList().GetCount() > 0)
            read = loaded.GetLayer(i)->GetVectorList().GetItem(0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetKind(), kShapeText);
    EXPECT_EQ(read->GetTextData().lines, Styled().lines);
    EXPECT_EQ(read->GetTextData().font, Styled().font);
    EXPECT_EQ(read->GetTextData().rotRad, Styled().rotRad);
    // The test sets no name. The loaded one is the three lines joined without a separator, to
    // which the empty line adds nothing.
    EXPECT_EQ(read->style.name, Styled().lines[0] + Styled().lines[1] + Styled().lines[2]);
    EXPECT_EQ(read->GetX(), -4);
    EXPECT_EQ(read->GetY(), 9);
    ASSERT_EQ(read->depth, 32);
    ASSERT_EQ(read->image32.width, 12);
    EXPECT_EQ(read->image32.GetPixel(3, 2), 0xff445566u);
    // A clear neighbour shows that the stored rendering was used and not a new drawing of the
    // text.
    EXPECT_EQ(read->image32.GetPixel(4, 2), 0u);
}

}  // namespace
}  // namespace neet
