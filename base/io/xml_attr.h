// Parsing text into TinyXML documents, and attribute and child-element helpers over TinyXML
// elements for the program's XML files. A missing element or attribute is never an error: readers
// give empty text, null or the caller's default, and writers on a null element do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace neet {

// Parses size bytes of UTF-8 text (no terminating NUL needed; the text ends at the first NUL)
// into document; false when it does not parse. Safe for any bytes: nothing outside the text is
// read.
bool ParseXmlText(TiXmlDocument& document, const char* text, size_t size);

std::string GetAttributeString(const TiXmlElement* element, const char* name);
std::wstring GetAttributeWString(const TiXmlElement* element, const char* name);
void SetAttributeString(TiXmlElement* element, const char* name, const std::string& value);
void SetAttributeWString(TiXmlElement* element, const char* name, const std::wstring& value);

// The index-th (from 0) child element with that name, or null when there are not that many.
TiXmlElement* FindChildElement(TiXmlElement* element, const char* name, int index);
const TiXmlElement* FindChildElement(const TiXmlElement* element, const char* name, int index);
int CountChildElements(const TiXmlElement* element, const char* name);

// Typed values in the files' text forms. Readers return def when the attribute is absent or
// empty, and also when an int, double or bool does not parse; a present but malformed colour
// reads as opaque black.
int GetAttributeInt(const TiXmlElement* element, const char* name, int def);
double GetAttributeDouble(const TiXmlElement* element, const char* name, double def);
bool GetAttributeBool(const TiXmlElement* element, const char* name, bool def);
uint32_t GetAttributeColor(const TiXmlElement* element, const char* name, uint32_t def);

void SetAttributeInt(TiXmlElement* element, const char* name, int value);
void SetAttributeBool(TiXmlElement* element, const char* name, bool value);
void SetAttributeColor(TiXmlElement* element, const char* name, uint32_t colour);
// Six significant digits in general notation (DoubleToString).
void SetAttributeDouble(TiXmlElement* element, const char* name, double value);
// At most `decimals` decimals without trailing zeros (FormatDouble).
void SetAttributeDouble(TiXmlElement* element, const char* name, double value, int decimals);

}  // namespace neet
