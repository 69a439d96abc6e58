// Attribute limits on XML text: tags over the limit lose the attributes past it and nothing
// else; tags at the limit, comments, CDATA, declarations and unreadable text pass unchanged; a
// million attributes are held back in linear time and the result parses.
#include "base/io/xml_limit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "base/io/xml_attr.h"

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

TEST(XmlLimit, NullTextIsNoCut) {
    std::string out = "kept";
    EXPECT_FALSE(LimitXmlAttributes(nullptr, 10, 0, out));
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace neet
