// The number form of the vector objects' attributes and their comma-separated point lists.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "formats/mdp/mdp_xml_vector.h"

namespace neet {

std::string FormatNumber(double x) {
    // Text that reads back as no number would lose the whole object on the next open.
    if (!std::isfinite(x)) return "0";
    // FormatDouble prints integral values whole at any magnitude (not cut to an int) and keeps
    // at most three decimals otherwise, which is the stored form.
    return FormatDouble(x, 3);
}

int MdpDoubleToInt(double x) {
    if (x >= -2147483648.0 && x < 2147483648.0) return static_cast<int>(x);
    return INT32_MIN;
}

bool ParseNumberList(const std::string& text, std::vector<double>& values) {
    values.clear();
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = n;
        if (end > start) {
            double v = 0.0;
            if (!TryParseDouble(text.substr(start, end - start), &v) || !std::isfinite(v))
                return false;
            values.push_back(v);
        }
        start = end + 1;
    }
    return true;
}

std::string FormatNumberList(const std::vector<double>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += FormatNumber(values[i]);
    }
    return text;
}

}  // namespace neet
