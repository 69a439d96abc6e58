// XML attribute helpers over documents parsed from the input: typed readers agree with the
// text conversions (a value that does not parse gives the default), child lookups agree with
// their count, and every typed writer reads back as written.
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "fuzz/fuzz_input.h"

namespace xml_attr_fuzz {

// Checks one element, then its children down to depth 8. The readers look attributes up by name,
// so expected values come from the looked-up text and not from the attribute being visited, which
// may be a later duplicate.
void CheckElement(TiXmlElement* e, TFuzzInput& in, int depth) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const std::string text = neet::GetAttributeString(e, name);
        FUZZ_CHECK(text == e->Attribute(name));  // the first of that name
        int i = 0;
        const int def = in.I32();
        FUZZ_CHECK(neet::GetAttributeInt(e, name, def) == (neet::TryParseInt(text, &i) ? i : def));
        double d = 0;
        const double got = neet::GetAttributeDouble(e, name, 0.5);
        // The default is finite, so text that spells an infinity or a NaN has to fall back to 0.5.
        FUZZ_CHECK(std::isfinite(got));
        FUZZ_CHECK(got == (neet::TryParseDouble(text, &d) ? d : 0.5));
        // With a default of true only the exact text "false" reads as false; "0" and an empty text
        // both read as true.
        FUZZ_CHECK(neet::GetAttributeBool(e, name, true) == (text != "false"));
        const uint32_t colour = neet::GetAttributeColor(e, name, 0x12345678u);
        // The default's top byte is 0x12, which tells it apart from a colour read from text, whose
        // top byte must be 0xFF even when the text is no valid colour.
        FUZZ_CHECK(text.empty() ? colour == 0x12345678u : (colour >> 24) == 0xFF);
        FUZZ_CHECK(neet::Utf8ToWString(text) == neet::GetAttributeWString(e, name));
    }
    FUZZ_CHECK(neet::GetAttributeString(e, nullptr).empty());
    FUZZ_CHECK(neet::GetAttributeInt(nullptr, "a", 3) == 3);

    // Children by the name of the first child, by index.
    if (const TiXmlElement* first = e->FirstChildElement()) {
        const std::string name = first->Value();
        // For children a, b, a the count is 2: indexes 0 and 1 find an element, while 2 and -1
        // give null.
        const int count = neet::CountChildElements(e, name.c_str());
        FUZZ_CHECK(count >= 1);
        FUZZ_CHECK(neet::FindChildElement(e, name.c_str(), 0) == first);
        FUZZ_CHECK(neet::FindChildElement(e, name.c_str(), count - 1) != nullptr);
        FUZZ_CHECK(neet::FindChildElement(e, name.c_str(), count) == nullptr);
        FUZZ_CHECK(neet::FindChildElement(e, name.c_str(), -1) == nullptr);
    }
    if (depth < 8)
        for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            CheckElement(c, in, depth + 1);
}

// Overwrites attributes of the element, so it runs after CheckElement has read them as parsed.
void CheckWriters(TiXmlElement* e, TFuzzInput& in) {
    const int i = in.I32();
    neet::SetAttributeInt(e, "i", i);
    FUZZ_CHECK(neet::GetAttributeInt(e, "i", i + 1) == i);
    const bool b = in.Bool();
    neet::SetAttributeBool(e, "b", b);
    FUZZ_CHECK(neet::GetAttributeBool(e, "b", !b) == b);
    const uint32_t c = in.U32();
    neet::SetAttributeColor(e, "c", c);
    // Alpha is not kept: 0x00102030 reads back as 0xFF102030.
    FUZZ_CHECK(neet::GetAttributeColor(e, "c", 0) == (c | 0xFF000000u));
    // Multiples of 1/64 up to 31250 in size are exact in a double, so any error measured below
    // comes from the text.
    const double x = in.Range(-2000000, 2000000) / 64.0;
    const int decimals = in.Range(0, 8);
    neet::SetAttributeDouble(e, "d", x, decimals);
    // Rounding may move the value by half of the last decimal, 0.005 for two decimals. The default
    // of 1e300 makes a failed read miss the bound.
    FUZZ_CHECK(std::fabs(neet::GetAttributeDouble(e, "d", 1e300) - x) <=
               0.5 * std::pow(10.0, -decimals) + 1e-9);
    neet::SetAttributeDouble(e, "g", x);
    // This bound is relative: about 0.31 at 31250, and 0 must come back exactly.
    FUZZ_CHECK(std::fabs(neet::GetAttributeDouble(e, "g", 1e300) - x) <= std::fabs(x) * 1e-5);
    std::string text = in.Text(40);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());  // attributes are C texts
    const std::wstring wide = neet::Utf8ToWString(text);
    neet::SetAttributeWString(e, "w", wide);
    FUZZ_CHECK(neet::GetAttributeWString(e, "w") == wide);
    neet::SetAttributeString(nullptr, "x", "y");  // nothing to write to
}

}  // namespace xml_attr_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace xml_attr_fuzz;
    TFuzzInput in(data, size);
    const uint8_t seed = in.Byte();
    // The defaults in CheckElement draw on this one byte, which leaves the rest of the input to be
    // the XML.
    TFuzzInput values(&seed, 1);
    const std::string xml = in.Rest();
    TiXmlDocument doc;
    if (!neet::ParseXmlText(doc, xml.data(), xml.size())) return 0;
    TiXmlElement* root = doc.RootElement();
    if (!root) return 0;
    CheckElement(root, values, 0);

    // Starts again from the first byte, since Rest has already used up the input as XML.
    TFuzzInput writes(data, size);
    CheckWriters(root, writes);
    return 0;
}
