// The brush element of any bytes, read as a list file's brush (with its group, version 1) and as
// an old one (version 0): every brush holds only finite values in their ranges and plain file
// names, and a brush that read, written out and read back, is written the same every time after.
#include <tinyxml.h>

#include <string>

#include "base/io/xml_attr.h"
#include "formats/brush/brush_xml.h"
#include "fuzz/brush_checks.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace brush_element_fuzz {

std::string Written(const CBrushInfo& brush) {
    TiXmlElement e("Brush");
    WriteBrushProperties(&e, brush, true, true);
    TiXmlPrinter printer;
    e.Accept(&printer);
    return printer.Str();
}

bool ReadText(const std::string& text, CBrushInfo& brush) {
    TiXmlDocument doc;
    if (!ParseXmlText(doc, text.data(), text.size()) || !doc.RootElement()) return false;
    return ReadBrushProperties(doc.RootElement(), brush, true, 1);
}

}  // namespace brush_element_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brush_element_fuzz;
    if (size > (size_t(1) << 20)) return 0;
    TiXmlDocument doc;
    if (!ParseXmlText(doc, reinterpret_cast<const char*>(data), size) || !doc.RootElement())
        return 0;
    for (int version = 0; version < 2; ++version) {
        CBrushInfo brush;
        const bool ok = ReadBrushProperties(doc.RootElement(), brush, version == 1, version);
        brush_checks::CheckBrush(brush);
        if (!ok) continue;
        CBrushInfo first, second;
        FUZZ_CHECK(ReadText(Written(brush), first));
        brush_checks::CheckBrush(first);
        const std::string once = Written(first);
        FUZZ_CHECK(ReadText(once, second));
        FUZZ_CHECK(Written(second) == once);
    }
    return 0;
}
