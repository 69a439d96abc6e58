// Strict readers and the writers of the MDP XML part's value forms.
#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/io/convert.h"
#include "base/io/xml_attr.h"
#include "formats/mdp/mdp_xml_values_internal.h"

namespace neet {

// An attribute with empty text counts as present here, although the number readers below give it
// their default.
bool MdpHasAttr(const TiXmlElement* element, const char* name) {
    return element && element->Attribute(name) != nullptr;
}

bool MdpReadInt(const TiXmlElement* element, const char* name, int def, int& value) {
    // Set before anything can fail, so every false return leaves the default in value.
    value = def;
    const std::string text = GetAttributeString(element, name);
    if (text.empty()) return true;
    int parsed = 0;
    if (!TryParseInt(text, &parsed)) return false;
    value = parsed;
    return true;
}

bool MdpReadInt64(const TiXmlElement* element, const char* name, int64_t def, int64_t& value) {
    value = def;
    const std::string text = GetAttributeString(element, name);
    if (text.empty()) return true;
    // One leading sign is allowed; a sign with nothing after it is refused.
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    // strtoll would skip leading blanks and stop quietly at the first other character, so the
    // digits are checked beforehand.
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // strtoll reports overflow only through errno and never clears it, so an old ERANGE would
    // refuse a good number. 9223372036854775808 is one too large and is refused rather than held
    // at the maximum.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end != '\0') return false;
    value = static_cast<int64_t>(parsed);
    return true;
}

bool MdpReadReal(const TiXmlElement* element, const char* name, double def, double& value) {
    value = def;
    const std::string text = GetAttributeString(element, name);
    if (text.empty()) return true;
    double parsed = 0.0;
    if (!TryParseDouble(text, &parsed) || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool MdpReadBool(const TiXmlElement* element, const char* name, bool def) {
    return StringToBool(GetAttributeString(element, name), def);
}

uint32_t MdpReadHex(const TiXmlElement* element, const char* name) {
    return ParseHex(GetAttributeString(element, name));
}

void MdpWriteInt64(TiXmlElement* element, const char* name, int64_t value) {
    SetAttributeString(element, name, std::to_string(static_cast<long long>(value)));
}

void MdpWriteHex(TiXmlElement* element, const char* name, uint32_t value, int digits) {
    SetAttributeString(element, name, IntToHex(value, digits));
}

std::string MdpExactReal(double value) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308.
    // to_chars writes no terminator, so the string is built up to r.ptr.
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return r.ec == std::errc() ? std::string(text, r.ptr) : DoubleToString(value);
}

int MdpRealToInt(double value) {
    // The negated test also catches NaN, which gives 0. Both limits are tested before the cast,
    // since casting a double outside the int range is undefined. The cast cuts towards zero: -1.9
    // gives -1.
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(value);
}

// Going through the int keeps the cast to a byte from wrapping: 300.7 becomes 300 and then 255.
uint8_t MdpRealToByte(double value) {
    const int v = MdpRealToInt(value);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace neet
