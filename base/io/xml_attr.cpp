/*
 * Parses XML text through a padded copy and moves typed values in and out of TinyXML attributes.
 * The typed readers and writers go through GetAttributeString and SetAttributeString, which hold
 * the null checks on element and name, and leave the text forms to the conversion functions. An
 * absent attribute and an empty one both arrive as empty text, so the typed readers treat them
 * alike.
 */
#include "base/io/xml_attr.h"

#include <tinyxml.h>

#include "base/io/convert.h"

namespace neet {

namespace {

// TinyXML steps over a UTF-8 character by the length its lead byte announces, up to 4 bytes, also
// when the text ends inside it, and then reads the byte it lands on: with this many NULs after
// the text every such step lands on a NUL, which ends every loop of the parser.
constexpr size_t kXmlParsePadding = 4;

}  // namespace

bool ParseXmlText(TiXmlDocument& document, const char* text, size_t size) {
    std::string padded;
    padded.reserve(size + kXmlParsePadding);
    // Null text leaves only the padding, whatever size says; TinyXML reports an empty document as
    // an error, so the result is false.
    if (text) padded.assign(text, size);
    padded.append(kXmlParsePadding, '\0');
    document.Parse(padded.data(), nullptr, TIXML_ENCODING_UTF8);
    return !document.Error();
}

std::string GetAttributeString(const TiXmlElement* element, const char* name) {
    if (!element || !name) return std::string();
    const char* v = element->Attribute(name);
    return v ? std::string(v) : std::string();
}

std::wstring GetAttributeWString(const TiXmlElement* element, const char* name) {
    return Utf8ToWString(GetAttributeString(element, name));
}

void SetAttributeString(TiXmlElement* element, const char* name, const std::string& value) {
    if (!element || !name) return;
    // c_str ends at the first NUL, so anything after one inside value is not stored.
    element->SetAttribute(name, value.c_str());
}

void SetAttributeWString(TiXmlElement* element, const char* name, const std::wstring& value) {
    SetAttributeString(element, name, WStringToUtf8(value));
}

// The index counts only children of that name: among a, b, a, index 1 of "a" is the third child.
const TiXmlElement* FindChildElement(const TiXmlElement* element, const char* name, int index) {
    if (!element || !name || index < 0) return nullptr;
    const TiXmlElement* child = element->FirstChildElement(name);
    for (int i = 0; child && i < index; ++i) child = child->NextSiblingElement(name);
    return child;
}

TiXmlElement* FindChildElement(TiXmlElement* element, const char* name, int index) {
    // The cast to const picks the other overload; without it this one would call itself forever.
    return const_cast<TiXmlElement*>(
        FindChildElement(static_cast<const TiXmlElement*>(element), name, index));
}

int CountChildElements(const TiXmlElement* element, const char* name) {
    if (!element || !name) return 0;
    int n = 0;
    for (const TiXmlElement* c = element->FirstChildElement(name); c;
         c = c->NextSiblingElement(name)) {
        ++n;
    }
    return n;
}

int GetAttributeInt(const TiXmlElement* element, const char* name, int def) {
    int v = def;
    // The result is ignored: v starts as def, and the fallback relies on a failed parse leaving it
    // so.
    TryParseInt(GetAttributeString(element, name), &v);
    return v;
}

double GetAttributeDouble(const TiXmlElement* element, const char* name, double def) {
    double v = def;
    TryParseDouble(GetAttributeString(element, name), &v);
    return v;
}

bool GetAttributeBool(const TiXmlElement* element, const char* name, bool def) {
    return StringToBool(GetAttributeString(element, name), def);
}

uint32_t GetAttributeColor(const TiXmlElement* element, const char* name, uint32_t def) {
    const std::string text = GetAttributeString(element, name);
    // Only empty text gives def; malformed text still goes to ParseColor.
    return text.empty() ? def : ParseColor(text);
}

void SetAttributeInt(TiXmlElement* element, const char* name, int value) {
    SetAttributeString(element, name, IntToString(value));
}

void SetAttributeBool(TiXmlElement* element, const char* name, bool value) {
    SetAttributeString(element, name, BoolToString(value));
}

void SetAttributeColor(TiXmlElement* element, const char* name, uint32_t colour) {
    SetAttributeString(element, name, ColorToString(colour));
}

void SetAttributeDouble(TiXmlElement* element, const char* name, double value) {
    SetAttributeString(element, name, DoubleToString(value));
}

void SetAttributeDouble(TiXmlElement* element, const char* name, double value, int decimals) {
    SetAttributeString(element, name, FormatDouble(value, decimals));
}

}  // namespace neet
