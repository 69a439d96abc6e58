/*
 * Checks how a gradient is written to XML and read back. WriteGradientXml puts the live half into
 * Prop and Controls and the saved half into PropSrc and ControlsSrc under the given element.
 * ReadGradientXml takes them back, fills gaps with fallbacks and pins the end stops; when it
 * refuses an element it returns false and leaves the gradient as it was. Some tests parse literal
 * text through TParsed, others read back an element just written.
 */
#include "image/plain/gradient_xml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "base/io/xml_attr.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_edit.h"

namespace gradient_xml_test {

using namespace neet;

// The element of text; the test fails when it does not parse.
struct TParsed {
    // Kept beside root because root points into this document and would dangle without it.
    TiXmlDocument doc;
    const TiXmlElement* root = nullptr;
    // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failed parse
    // is recorded and the test goes on, possibly with a null root.
    explicit TParsed(const std::string& text) {
        EXPECT_TRUE(ParseXmlText(doc, text.data(), text.size())) << text;
        root = doc.RootElement();
    }
};

// The marker tells a missing attribute from an empty one and also covers a null element, so a
// failed lookup shows as a readable mismatch.
std::string Attr(const TiXmlElement* e, const char* name) {
    const char* v = e ? e->Attribute(name) : nullptr;
    return v ? v : "(absent)";
}

TEST(GradientXmlTest, DefaultGradientWritesItsDocumentedForm) {
    const CGradient g = CGradient::MakeDefault(L"A");
    TiXmlElement e("Gradient");
    WriteGradientXml(g, &e);
    const TiXmlElement* prop = e.FirstChildElement("Prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(Attr(prop, "name"), "A");
    EXPECT_EQ(Attr(prop, "type"), "linear");
    EXPECT_EQ(Attr(prop, "spread"), "pad");
    EXPECT_EQ(Attr(prop, "hue"), "0");
    EXPECT_EQ(Attr(prop, "aa"), "true");
    EXPECT_EQ(Attr(prop, "repeat"), "1");
    EXPECT_EQ(Attr(&e, "importFileName"), "(absent)");
    // Children in writing order.
    const char* order[] = {"Prop", "PropSrc", "Controls", "ControlsSrc"};
    const TiXmlElement* child = e.FirstChildElement();
    for (const char* name : order) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(std::string(child->Value()), name);
        child = child->NextSiblingElement();
    }
    const TiXmlElement* c = e.FirstChildElement("Controls")->FirstChildElement("Control");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Attr(c, "pos"), "0");
    EXPECT_EQ(Attr(c, "alpha"), "1");
    EXPECT_EQ(Attr(c, "interp"), "linear");
    EXPECT_EQ(Attr(c, "colorType"), "fore");
    // Foreground and background stops carry no colour attributes, since their colour is supplied
    // when a table is made.
    EXPECT_EQ(Attr(c, "colorR"), "(absent)");
    c = c->NextSiblingElement("Control");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Attr(c, "pos"), "1");
    EXPECT_EQ(Attr(c, "colorType"), "bg");
    EXPECT_EQ(c->NextSiblingElement("Control"), nullptr);
}

TEST(GradientXmlTest, EveryFieldRoundTrips) {
    // The live values avoid what the format would change: positions run from 0 to 1 because
    // reading pins the ends, spec colours have alpha byte 0xFF, and other stops keep the default
    // colour word, which is not written.
    CGradient g;
    g.name = L"Zw\u00e4lf";
    g.type = 2;
    g.spread = 1;
    g.antiAlias = 0;
    g.hue = 120;
    g.repeat = 7;
    // The saved values differ from their live twins, so mixing up Prop and PropSrc would be
    // noticed.
    g.savedName = L"saved";
    g.savedType = 1;
    g.savedSpread = 2;
    g.savedAntiAlias = 1;
    g.savedHue = 33;
    g.savedRepeat = 32;
    g.importFileName = L"/grads/one.grd";
    // Every curve and colour type, at positions six digits keep exactly.
    for (int interp = 0; interp <= 5; ++interp)
        g.stops.push_back({interp == 5 ? 1.0 : interp / 8.0, interp % 3,
                           interp % 3 == 2 ? 0xFF804020u : 0xFF000000u, 0.5, interp});
    g.savedStops = {{0.0, 2, 0xFF0A0B0Cu, 0.25, 3}, {1.0, 1, 0xFF000000u, 1.0, 4}};
    TiXmlElement e("Gradient");
    WriteGradientXml(g, &e);
    CGradient back;
    ASSERT_TRUE(ReadGradientXml(back, &e));
    EXPECT_TRUE(SameGradient(g, back));
}

TEST(GradientXmlTest, ReadingAppliesTheDocumentedFallbacks) {
    const TParsed p(
        "<Gradient><Prop name='n' type='weird' spread='reflect'/>"
        "<Controls>"
        "<Control pos='0.2' alpha='1' interp='cosine' colorType='spec' colorR='300' colorG='128'"
        " colorB='0'/>"
        "<Control pos='0.5' interp='power'/>"
        "<Control pos='0.7' alpha='0.5' interp='flat' colorType='bg'/>"
        "<Control pos='0.9' alpha='1' interp='nothing' colorType='spec' colorR='1'/>"
        "</Controls></Gradient>");
    CGradient g;
    // These two show opposite rules: an absent importFileName clears the old one, whereas an
    // absent PropSrc leaves the saved half alone.
    g.importFileName = L"old";
    g.savedName = L"kept";
    ASSERT_TRUE(ReadGradientXml(g, p.root));
    EXPECT_EQ(g.name, L"n");
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.spread, 2);
    EXPECT_EQ(g.antiAlias, 1);
    EXPECT_EQ(g.repeat, 1);
    EXPECT_EQ(g.hue, 0);
    EXPECT_EQ(g.savedName, L"kept");  // no PropSrc
    EXPECT_TRUE(g.importFileName.empty());
    ASSERT_EQ(g.stops.size(), 4u);
    EXPECT_EQ(g.stops[0].position, 0.0);        // pinned
    EXPECT_EQ(g.stops[0].colour, 0xFF2C8000u);  // 300 keeps its low byte, 44
    EXPECT_EQ(g.stops[0].interpolation, TGradientStop::kSmooth);
    EXPECT_EQ(g.stops[1].interpolation, TGradientStop::kCubic);
    EXPECT_EQ(g.stops[1].alpha, 0.0);  // absent alpha: transparent
    EXPECT_EQ(g.stops[1].colourType, TGradientStop::kForeground);
    EXPECT_EQ(g.stops[2].colourType, TGradientStop::kBackground);
    EXPECT_EQ(g.stops[3].position, 1.0);
    // After a flat stop the last takes its colour word.
    EXPECT_EQ(g.stops[3].colour, g.stops[2].colour);
    EXPECT_EQ(g.stops[3].interpolation, TGradientStop::kLinear);

    // Written back: the old names come out as the current ones.
    TiXmlElement e("Gradient");
    WriteGradientXml(g, &e);
    const TiXmlElement* c = e.FirstChildElement("Controls")->FirstChildElement("Control");
    EXPECT_EQ(Attr(c, "interp"), "smooth");
    EXPECT_EQ(Attr(c, "colorR"), "44");
    EXPECT_EQ(Attr(c->NextSiblingElement("Control"), "interp"), "cubic");
}

TEST(GradientXmlTest, SpecColourLosesItsAlphaByteAndSixDigitsStay) {
    CGradient g;
    // Colours are written as three decimal bytes and read back with alpha 0xFF, so 0x80FF8000
    // returns as 0xFFFF8000. The stop's separate alpha does survive.
    g.AddSpecStop(0x80FF8000u, 1.0, TGradientStop::kLinear, 0.0);
    g.AddStop(TGradientStop::kForeground, 1.0, TGradientStop::kLinear, 1.0 / 6.0);
    g.AddStop(TGradientStop::kForeground, 1.0, TGradientStop::kLinear, 1.0);
    TiXmlElement e("Gradient");
    WriteGradientXml(g, &e);
    const TiXmlElement* c = e.FirstChildElement("Controls")->FirstChildElement("Control");
    EXPECT_EQ(Attr(c, "colorR"), "255");
    EXPECT_EQ(Attr(c, "colorG"), "128");
    EXPECT_EQ(Attr(c, "colorB"), "0");
    EXPECT_EQ(Attr(c->NextSiblingElement("Control"), "pos"), "0.166667");
    CGradient back;
    ASSERT_TRUE(ReadGradientXml(back, &e));
    EXPECT_EQ(back.stops[0].colour, 0xFFFF8000u);
    // What returns is the number in the text, not 1 / 6, so such a position differs slightly from
    // its source after a round trip.
    EXPECT_EQ(back.stops[1].position, 0.166667);
}

// Numbers must be finite and valid to the last character, so nan, inf, the overflowing 1e999 and
// 0.5abc are refused; repeat must also be whole. The saved half is held to the same rule.
TEST(GradientXmlTest, ANonNumberRefusesTheElementAndChangesNothing) {
    const char* bad[] = {
        "<G><Prop hue='x'/></G>",
        "<G><Prop repeat='1.5'/></G>",
        "<G><PropSrc hue='nan'/></G>",
        "<G><Controls><Control pos='nan'/></Controls></G>",
        "<G><Controls><Control pos='0' alpha='inf'/></Controls></G>",
        "<G><Controls><Control pos='1e999'/></Controls></G>",
        "<G><Controls><Control pos='0'/><Control pos='1' colorG='g'/></Controls></G>",
        "<G><ControlsSrc><Control alpha='-nan'/></ControlsSrc></G>",
        "<G><Prop name='changed'/><Controls><Control pos='0.5abc'/></Controls></G>",
    };
    for (const char* text : bad) {
        const TParsed p(text);
        CGradient g = CGradient::MakeDefault(L"before");
        g.importFileName = L"file";
        // In the last text a good name precedes the bad position. A reader that stored values as
        // it went would already have changed g, so everything must be checked before the first
        // field is replaced.
        const CGradient before = g;
        EXPECT_FALSE(ReadGradientXml(g, p.root)) << text;
        EXPECT_TRUE(SameGradient(g, before)) << text;
    }
    CGradient g;
    EXPECT_FALSE(ReadGradientXml(g, nullptr));
}

// An element without children is still a valid read: properties and stops stay, while
// importFileName, an attribute of the element itself, is taken over.
TEST(GradientXmlTest, AbsentChildrenKeepTheirPart) {
    const TParsed p("<G importFileName='f.grd'/>");
    CGradient g = CGradient::MakeDefault(L"kept");
    const size_t stops = g.stops.size();
    ASSERT_TRUE(ReadGradientXml(g, p.root));
    EXPECT_EQ(g.name, L"kept");
    EXPECT_EQ(g.stops.size(), stops);
    EXPECT_EQ(g.importFileName, L"f.grd");
}

}  // namespace gradient_xml_test
