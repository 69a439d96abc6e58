// Gradient elements of any text: a refused element leaves the gradient as it was; an accepted
// one has its ends pinned, maps pixels through full tables, and written out and read back it
// gives the same gradient again.
#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/io/xml_attr.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/gradient_checks.h"
#include "image/plain/gradient.h"
#include "image/plain/gradient_edit.h"
#include "image/plain/gradient_xml.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TiXmlDocument doc;
    if (!ParseXmlText(doc, reinterpret_cast<const char*>(data), size)) return 0;
    const TiXmlElement* root = doc.RootElement();
    if (!root) return 0;
    const CGradient before = CGradient::MakeDefault(L"before");
    CGradient g = before;
    if (!ReadGradientXml(g, root)) {
        FUZZ_CHECK(SameGradient(g, before));
        return 0;
    }
    if (g.stops.size() >= 2)
        FUZZ_CHECK(g.stops.front().position == 0.0 && g.stops.back().position == 1.0);
    gradient_checks::CheckGradientMap(g, 0xFF000000u, 0xFFFFFFFFu, gradient_checks::kMapColours);
    if (!gradient_checks::Printable(g)) return 0;
    // Six significant digits are what the file keeps: once written, a gradient reads back the
    // same every time after.
    TiXmlElement first("Gradient");
    WriteGradientXml(g, &first);
    CGradient once;
    FUZZ_CHECK(ReadGradientXml(once, &first));
    TiXmlElement second("Gradient");
    WriteGradientXml(once, &second);
    CGradient twice;
    FUZZ_CHECK(ReadGradientXml(twice, &second));
    FUZZ_CHECK(SameGradient(once, twice));
    TGradientTable32 table;
    g.MakeTable32(table, 0xFF000000u, 0xFFFFFFFFu);
    FUZZ_CHECK(table.table.size() == 65536);
    return 0;
}
