// Attribute limits on any text: the scan ends, a cut text is shorter than the input, and a text
// that parses still parses after the cut, with the same root element. The input's first byte is
// the limit.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/io/xml_attr.h"
#include "base/io/xml_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t limit = data[0] % 8;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    std::string out;
    if (!neet::LimitXmlAttributes(text, n, limit, out)) return 0;
    if (out.size() >= n) std::abort();
    TiXmlDocument before;
    if (!neet::ParseXmlText(before, text, n)) return 0;
    TiXmlDocument after;
    if (!neet::ParseXmlText(after, out.data(), out.size())) std::abort();
    const TiXmlElement* a = before.RootElement();
    const TiXmlElement* b = after.RootElement();
    if (!a != !b || (a && a->ValueStr() != b->ValueStr())) std::abort();
    return 0;
}
