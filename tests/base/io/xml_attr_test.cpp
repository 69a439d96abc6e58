/*
 * Checks the neet helpers that set and get TinyXML attributes, look up child elements and parse
 * text of a given length. The round-trip tests set attributes on a tree, print it, parse the print
 * into a second document and read the values there, so escaping and number formatting are covered
 * along with the helpers. Other tests parse small literals or build a lone element to reach
 * missing, malformed and null input. The last one feeds the parser cut-off texts that have no
 * terminating NUL.
 */
#include "base/io/xml_attr.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace xml_attr_test {

// Serialises a document and parses it back, as a file write and read would.
class XmlRoundTripTest : public ::testing::Test {
protected:
    // Prints the tree into text_ and parses that into back_. The returned root belongs to back_,
    // so it stays valid until the next call or the end of the test, and it is null when nothing
    // was parsed. Clearing first matters because parsing appends nodes, and an earlier root would
    // otherwise be found first. The check is an EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    TiXmlElement* Reparse(const TiXmlDocument& doc) {
        TiXmlPrinter printer;
        doc.Accept(&printer);
        text_ = printer.CStr();
        back_.Clear();
        // The encoding is given outright because the printed trees carry no declaration that names
        // it.
        back_.Parse(text_.c_str(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_FALSE(back_.Error()) << back_.ErrorDesc() << "\n" << text_;
        return back_.RootElement();
    }
    std::string text_;
    TiXmlDocument back_;
};

TEST_F(XmlRoundTripTest, WideTextSurvivesFileForm) {
    TiXmlDocument doc;
    // The document takes ownership through LinkEndChild, so the test does not delete the element.
    auto* root = new TiXmlElement("brush");
    doc.LinkEndChild(root);
    // The markup characters and both kinds of quote have to be escaped in the file and restored on
    // reading. 0x7B46 takes three bytes in UTF-8, E7 AD 86, and 0x1F3A8 lies above 0xFFFF and
    // takes four.
    const std::wstring name = std::wstring(L"\x7B46 <pen> & \"ink\" '") + wchar_t(0x1F3A8);
    neet::SetAttributeWString(root, "name", name);
    neet::SetAttributeWString(root, "empty", L"");

    TiXmlElement* back = Reparse(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(neet::GetAttributeWString(back, "name"), name);
    // The narrow reader hands back the UTF-8 bytes unchanged.
    EXPECT_EQ(neet::GetAttributeString(back, "name").substr(0, 3), "\xE7\xAD\x86");
    EXPECT_EQ(neet::GetAttributeWString(back, "empty"), L"");
}

TEST_F(XmlRoundTripTest, JapaneseUtf8AttributeReadsAsUtf16Characters) {
    TiXmlDocument doc;
    doc.Parse("<layer name=\"\xE7\xB7\x9A\xE7\x94\xBB\"/>", nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(doc.Error());
    // The six bytes are two characters of three bytes each: E7 B7 9A gives 0x7DDA and E7 94 BB
    // gives 0x753B.
    EXPECT_EQ(neet::GetAttributeWString(doc.RootElement(), "name"), L"\x7DDA\x753B");
}

TEST_F(XmlRoundTripTest, TypedValuesRoundTrip) {
    TiXmlDocument doc;
    auto* root = new TiXmlElement("settings");
    doc.LinkEndChild(root);
    neet::SetAttributeInt(root, "size", -42);
    neet::SetAttributeInt(root, "big", 2147483647);
    neet::SetAttributeBool(root, "on", true);
    neet::SetAttributeBool(root, "off", false);
    // The alpha of 0x7F has no place in #RRGGBB, so it is lost on writing and reads back as 0xFF.
    neet::SetAttributeColor(root, "colour", 0x7F12ABEFu);
    neet::SetAttributeDouble(root, "ratio", 0.5);
    neet::SetAttributeDouble(root, "third", 1.0 / 3);
    // The last argument limits the digits after the point, and trailing zeros are dropped: 12.0
    // becomes "12" and 2.25 stays "2.25" at three, while 1.23456 becomes "1.23" at two.
    neet::SetAttributeDouble(root, "angle", 12.0, 3);
    neet::SetAttributeDouble(root, "zoom", 2.25, 3);
    neet::SetAttributeDouble(root, "scale", 1.23456, 2);

    TiXmlElement* back = Reparse(doc);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(neet::GetAttributeInt(back, "size", 0), -42);
    EXPECT_EQ(neet::GetAttributeInt(back, "big", 0), 2147483647);
    // The default is the opposite of the stored value here and in the next check, so a getter that
    // merely fell back to it would fail.
    EXPECT_TRUE(neet::GetAttributeBool(back, "on", false));
    EXPECT_FALSE(neet::GetAttributeBool(back, "off", true));
    EXPECT_EQ(neet::GetAttributeColor(back, "colour", 0), 0xFF12ABEFu);  // stored opaque
    EXPECT_EQ(neet::GetAttributeDouble(back, "ratio", 0), 0.5);
    // The stored text is 0.333333, about 3.3e-7 below one third, hence the tolerance. 0.5 and 2.25
    // are exact in both decimal and binary, so they are compared for equality.
    EXPECT_NEAR(neet::GetAttributeDouble(back, "third", 0), 1.0 / 3, 1e-6);
    EXPECT_EQ(neet::GetAttributeDouble(back, "zoom", 0), 2.25);

    // The file texts themselves: booleans as words, colours as #RRGGBB, doubles short.
    EXPECT_EQ(neet::GetAttributeString(back, "on"), "true");
    EXPECT_EQ(neet::GetAttributeString(back, "colour"), "#12ABEF");
    EXPECT_EQ(neet::GetAttributeString(back, "ratio"), "0.5");
    EXPECT_EQ(neet::GetAttributeString(back, "third"), "0.333333");
    EXPECT_EQ(neet::GetAttributeString(back, "angle"), "12");
    EXPECT_EQ(neet::GetAttributeString(back, "zoom"), "2.25");
    EXPECT_EQ(neet::GetAttributeString(back, "scale"), "1.23");
}

TEST(XmlAttrTest, MissingOrMalformedAttributesKeepDefaults) {
    TiXmlDocument doc;
    doc.Parse("<b size=\"12a\" ratio=\" 1\" on=\"TRUE\" colour=\"#gg0000\" blank=\"\"/>");
    ASSERT_FALSE(doc.Error());
    const TiXmlElement* e = doc.RootElement();

    EXPECT_EQ(neet::GetAttributeString(e, "absent"), "");
    EXPECT_EQ(neet::GetAttributeWString(e, "absent"), L"");
    EXPECT_EQ(neet::GetAttributeInt(e, "absent", 9), 9);
    EXPECT_EQ(neet::GetAttributeDouble(e, "absent", 1.5), 1.5);
    EXPECT_TRUE(neet::GetAttributeBool(e, "absent", true));
    EXPECT_EQ(neet::GetAttributeColor(e, "absent", 0x12345678u), 0x12345678u);

    // An attribute that is present but empty counts as missing for numbers and colours.
    EXPECT_EQ(neet::GetAttributeInt(e, "blank", 9), 9);
    EXPECT_EQ(neet::GetAttributeDouble(e, "blank", 1.5), 1.5);
    EXPECT_EQ(neet::GetAttributeColor(e, "blank", 0x12345678u), 0x12345678u);

    // The whole text must be a number: "12a" does not read as 12, and the leading space in " 1" is
    // enough to refuse it.
    EXPECT_EQ(neet::GetAttributeInt(e, "size", 9), 9);
    EXPECT_EQ(neet::GetAttributeDouble(e, "ratio", 1.5), 1.5);
    EXPECT_FALSE(neet::GetAttributeBool(e, "on", false));
    // Colours differ from numbers here: text that is present but not valid hex gives opaque black
    // rather than the caller's default.
    EXPECT_EQ(neet::GetAttributeColor(e, "colour", 0x12345678u), 0xFF000000u);
}

TEST(XmlAttrTest, NullElementsAndNamesAreHarmless) {
    EXPECT_EQ(neet::GetAttributeString(nullptr, "a"), "");
    EXPECT_EQ(neet::GetAttributeWString(nullptr, "a"), L"");
    EXPECT_EQ(neet::GetAttributeInt(nullptr, "a", 3), 3);
    neet::SetAttributeWString(nullptr, "a", L"x");
    neet::SetAttributeInt(nullptr, "a", 1);
    // The cast picks between the const and non-const overloads, which a bare nullptr would leave
    // ambiguous.
    EXPECT_EQ(neet::FindChildElement(static_cast<TiXmlElement*>(nullptr), "c", 0), nullptr);
    EXPECT_EQ(neet::CountChildElements(nullptr, "c"), 0);

    TiXmlElement e("e");
    // A null name adds no attribute at all, as the next check shows.
    neet::SetAttributeInt(&e, nullptr, 1);
    EXPECT_EQ(e.FirstAttribute(), nullptr);
    EXPECT_EQ(neet::GetAttributeString(&e, nullptr), "");
}

TEST(XmlAttrTest, SettingTwiceReplacesTheValue) {
    TiXmlElement e("e");
    neet::SetAttributeInt(&e, "v", 1);
    neet::SetAttributeInt(&e, "v", 2);
    EXPECT_EQ(neet::GetAttributeString(&e, "v"), "2");
    // Reading the value alone would not reveal a second "v" left beside the first, so the
    // attributes are counted.
    int attributes = 0;
    for (const TiXmlAttribute* a = e.FirstAttribute(); a; a = a->Next()) ++attributes;
    EXPECT_EQ(attributes, 1);
}

TEST(XmlChildrenTest, FindByNameAndIndex) {
    TiXmlDocument doc;
    // The mask and the comment stand between the layers to show that the index counts matching
    // elements, not child nodes: layer 2 is the fifth child.
    doc.Parse("<r><layer id=\"0\"/><mask/><layer id=\"1\"/><!-- c --><layer id=\"2\"/></r>");
    ASSERT_FALSE(doc.Error());
    TiXmlElement* r = doc.RootElement();

    EXPECT_EQ(neet::CountChildElements(r, "layer"), 3);
    EXPECT_EQ(neet::CountChildElements(r, "mask"), 1);
    EXPECT_EQ(neet::CountChildElements(r, "none"), 0);
    for (int i = 0; i < 3; ++i) {
        TiXmlElement* c = neet::FindChildElement(r, "layer", i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(neet::GetAttributeInt(c, "id", -1), i);
    }
    // Valid indexes run from 0 to the count less one, so 3 of 3 and a negative index both give
    // null.
    EXPECT_EQ(neet::FindChildElement(r, "layer", 3), nullptr);
    EXPECT_EQ(neet::FindChildElement(r, "layer", -1), nullptr);
    EXPECT_EQ(neet::FindChildElement(r, "none", 0), nullptr);

    // Goes through the overload for const elements, which must find the same children.
    const TiXmlElement* cr = r;
    EXPECT_NE(neet::FindChildElement(cr, "mask", 0), nullptr);
    EXPECT_EQ(neet::FindChildElement(cr, "mask", 1), nullptr);

    // Only direct children count.
    TiXmlDocument nested;
    nested.Parse("<r><g><layer/></g></r>");
    EXPECT_EQ(neet::CountChildElements(nested.RootElement(), "layer"), 0);
}

TEST(XmlChildrenTest, IndexTwoOfTwoIsNull) {
    TiXmlDocument doc;
    doc.Parse("<r><p/><p/></r>");
    EXPECT_NE(neet::FindChildElement(doc.RootElement(), "p", 1), nullptr);
    EXPECT_EQ(neet::FindChildElement(doc.RootElement(), "p", 2), nullptr);
}

TEST(XmlParseText, TextsCutAnywhereFailWithoutReadingPastTheirBytes) {
    // Characters of 4, 3 and 2 bytes in an attribute value and in text.
    const std::string whole =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"x\xF0\x9F\x8E\xA8\">"
        "\xE7\xB7\x9A\xC3\xA9</a>";
    // Once the root element has begun, every cut leaves it unclosed.
    const size_t root = whole.find("<a ");
    // The declaration is 38 bytes, so root is 38 and failure is required from n = 41, once "<a "
    // is complete, up to 59 of the 60 bytes. Shorter cuts are still parsed, but their result is
    // not checked. Some cuts fall inside a multi-byte character.
    for (size_t n = 0; n < whole.size(); ++n) {
        // Exactly n bytes, with no NUL after them.
        const std::vector<char> cut(whole.begin(), whole.begin() + long(n));
        TiXmlDocument doc;
        // An empty cut is passed as a null pointer with length 0, which the parser must also take.
        const bool parsed = neet::ParseXmlText(doc, n ? cut.data() : nullptr, n);
        if (n > root + 2) EXPECT_FALSE(parsed) << n;
    }
    const std::vector<char> bytes(whole.begin(), whole.end());
    TiXmlDocument doc;
    // The uncut text parses, so the failures above come from the cutting and not from the text
    // itself.
    ASSERT_TRUE(neet::ParseXmlText(doc, bytes.data(), bytes.size()));
    EXPECT_EQ(neet::GetAttributeString(doc.RootElement(), "b"), "x\xF0\x9F\x8E\xA8");
    EXPECT_STREQ(doc.RootElement()->GetText(), "\xE7\xB7\x9A\xC3\xA9");
}

}  // namespace xml_attr_test
