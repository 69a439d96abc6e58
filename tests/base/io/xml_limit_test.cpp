// Attribute limits on XML text: tags over the limit lose the attributes past it and nothing
// else; tags at the limit, comments, CDATA, declarations and unreadable text pass unchanged; a
// million attributes are held back in linear time and the result parses; text the parser accepts
// is still accepted after the cut, however its bytes fall.
#include "base/io/xml_limit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "base/io/xml_attr.h"

namespace xml_limit_test {

// Whether TinyXML takes the text, and its root's name when it does.
bool Accepted(const std::string& text, std::string& root) {
    TiXmlDocument xml;
    if (!neet::ParseXmlText(xml, text.data(), text.size())) return false;
    root = xml.RootElement() ? xml.RootElement()->ValueStr() : std::string();
    return true;
}

// A cut never turns accepted text into refused text, nor changes what the root is.
void ExpectStillAccepted(const std::string& text, size_t limit) {
    std::string out;
    if (!neet::LimitXmlAttributes(text.data(), text.size(), limit, out)) return;
    EXPECT_LT(out.size(), text.size());
    std::string before, after;
    if (!Accepted(text, before)) return;
    ASSERT_TRUE(Accepted(out, after)) << "limit " << limit << ": " << testing::PrintToString(text)
                                      << " became " << testing::PrintToString(out);
    EXPECT_EQ(after, before) << testing::PrintToString(text);
}

}  // namespace xml_limit_test

namespace neet {
namespace {

std::string Limited(const std::string& text, size_t limit, bool& cut) {
    std::string out = "untouched";
    cut = LimitXmlAttributes(text.data(), text.size(), limit, out);
    return cut ? out : text;
}

TEST(XmlLimit, TagsOverTheLimitLoseTheAttributesPastIt) {
    const struct {
        const char* text;
        size_t limit;
        const char* want;  // null: unchanged
    } cases[] = {
        {"<a x=\"1\" y=\"2\"/>", 2, nullptr},
        {"<a x=\"1\" y=\"2\" z=\"3\"/>", 2, "<a x=\"1\" y=\"2\"/>"},
        {"<a x=\"1\" y=\"2\" z=\"3\">t</a>", 2, "<a x=\"1\" y=\"2\">t</a>"},
        {"<a x='1' y = \"2\"\n z=\"3\" />", 1, "<a x='1'/>"},
        {"<r><a p=\"1\" q=\"2\"/><b s=\"1\"/></r>", 1, "<r><a p=\"1\"/><b s=\"1\"/></r>"},
        // A value holding what looks like markup.
        {"<a x=\"/>\" y=\"<>\" z=\"3\"/>", 2, "<a x=\"/>\" y=\"<>\"/>"},
        {"<a x=1 y=2 z=3/>", 2, "<a x=1 y=2/>"},
        {"<?xml version=\"1.0\" a=\"1\" b=\"2\"?><a/>", 1, nullptr},
        {"<!-- <a x=\"1\" y=\"2\"/> --><a/>", 1, nullptr},
        {"<r><![CDATA[<a x=\"1\" y=\"2\"/>]]></r>", 1, nullptr},
        {"<!DOCTYPE a><a x=\"1\"/></a x=\"1\" y=\"2\">", 1, nullptr},
        // Text the scan cannot follow is left to the parser.
        {"<a x=\"1\" y \"2\" z=\"3\"/>", 1, nullptr},
        {"<a x=\"1\" y=\"2", 1, nullptr},
        {"<a x=\"1\" y=", 1, nullptr},
        {"", 0, nullptr},
        {"<", 0, nullptr},
        {"<a", 0, nullptr},
    };
    for (const auto& c : cases) {
        bool cut = false;
        const std::string got = Limited(c.text, c.limit, cut);
        EXPECT_EQ(cut, c.want != nullptr) << c.text;
        EXPECT_EQ(got, c.want ? c.want : c.text) << c.text;
    }
}

TEST(XmlLimit, AMillionAttributesAreHeldBackAndTheRestParses) {
    std::string text = "<Layer name=\"a\"><Material type=\"framePoly\" num=\"1000000\"";
    for (int j = 0; j < 1000000; ++j) text += " x" + std::to_string(j) + "=\"" + "1\"";
    text += " fw=\"3\"/><Material type=\"frameRect\" x0=\"5\"/></Layer>";
    std::string out;
    ASSERT_TRUE(LimitXmlAttributes(text.data(), text.size(), 100, out));
    TiXmlDocument xml;
    ASSERT_TRUE(ParseXmlText(xml, out.data(), out.size()));
    const TiXmlElement* material = xml.RootElement()->FirstChildElement("Material");
    int n = 0;
    for (const TiXmlAttribute* a = material->FirstAttribute(); a; a = a->Next()) ++n;
    EXPECT_EQ(n, 100);
    EXPECT_STREQ(material->Attribute("x97"), "1");
    EXPECT_EQ(material->Attribute("x98"), nullptr);
    EXPECT_STREQ(material->NextSiblingElement("Material")->Attribute("x0"), "5");
}

TEST(XmlLimit, TheCutFollowsTheParserSoAcceptedTextStaysAccepted) {
    const struct {
        std::string text;
        size_t limit;
        std::string want;  // empty: unchanged
    } cases[] = {
        // A lead byte takes the byte after it, here the closing quote: the value runs on to the
        // next quote, and the tag ends at the "/>" after it.
        {std::string("<a x= x=1 y='/>") + std::string(7, '\xEE') + "'/1 =y'/>'/<\x8D>", 0,
         "<a/>'/<\x8D>"},
        // In text too: "<b" is part of a character, not a tag.
        {"<r>\xE2<b x='1' y='2' z='3'/></r>", 1, ""},
        // Vertical tab and form feed are white space to the parser.
        {"<a x=\v'1 2' y='3'/>", 0, "<a/>"},
        {"<a\fx='1'\fy='2'/>", 1, "<a\fx='1'/>"},
        // Byte order marks count as white space between attributes.
        {"<a x='1'\xEF\xBB\xBFy='2' z='3'/>", 1, "<a x='1'/>"},
        // "<?" without "xml", and "<" before a digit, end at the first ">".
        {"<r><1 x='>'/><b y='1' z='2'/></r>", 1, "<r><1 x='>'/><b y='1'/></r>"},
        // The declaration reads quoted values only for its own three names.
        {"<?xml version='>' a='1' b='2'?><a y='1' z='2'/>", 1,
         "<?xml version='>' a='1' b='2'?><a y='1'/>"},
        // The parser stops at a NUL; what follows is kept as it is.
        {std::string("<a x='1' y='2'/>\0<b p='1' q='2'/>", 33), 1,
         std::string("<a x='1'/>\0<b p='1' q='2'/>", 27)},
    };
    for (const auto& c : cases) {
        const std::string shown = testing::PrintToString(c.text);
        std::string out;
        const bool cut = LimitXmlAttributes(c.text.data(), c.text.size(), c.limit, out);
        EXPECT_EQ(cut, !c.want.empty()) << shown;
        if (cut) {
            EXPECT_EQ(out, c.want) << shown;
        }
        xml_limit_test::ExpectStillAccepted(c.text, c.limit);
    }
}

TEST(XmlLimit, NullTextIsNoCut) {
    std::string out = "kept";
    EXPECT_FALSE(LimitXmlAttributes(nullptr, 10, 0, out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace neet
