// Gradient list files of any bytes, decoded in memory and read from a file: both ways agree, a
// refused file leaves the list as it was, an accepted list's gradients map pixels through full
// tables, and the list, written out and read back, reads the same every time after.
#include <string>
#include <vector>

#include "formats/gradient/gradient_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/gradient_checks.h"
#include "image/plain/gradient_edit.h"

using namespace neet;

namespace gradient_list_fuzz {

bool SameList(const std::vector<CGradient>& a, const std::vector<CGradient>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameGradient(a[i], b[i])) return false;
    return true;
}

}  // namespace gradient_list_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gradient_list_fuzz;
    const char* text = reinterpret_cast<const char*>(data);
    const std::vector<CGradient> before = {CGradient::MakeDefault(L"before")};
    std::vector<CGradient> decoded = before;
    const bool accepted = DecodeGradientList(text, size, decoded);
    if (!accepted) {
        FUZZ_CHECK(SameList(decoded, before));
    } else {
        bool printable = true;
        for (const CGradient& g : decoded) {
            FUZZ_CHECK(g.stops.size() <= kMaxGradientStops &&
                       g.savedStops.size() <= kMaxGradientStops);
            printable = printable && gradient_checks::Printable(g);
        }
        if (printable) {
            const std::string once = EncodeGradientList(decoded);
            std::vector<CGradient> first, second;
            FUZZ_CHECK(DecodeGradientList(once.data(), once.size(), first));
            FUZZ_CHECK(first.size() == decoded.size());
            const std::string twice = EncodeGradientList(first);
            FUZZ_CHECK(DecodeGradientList(twice.data(), twice.size(), second));
            FUZZ_CHECK(SameList(first, second));
        }
    }

    const std::wstring path = fuzz_files::Path("grad.xml");
    if (!fuzz_files::Write(path, data, size)) return 0;
    std::vector<CGradient> list = before;
    const EGradientFileResult result = ReadGradientList(path, list);
    FUZZ_CHECK((result == EGradientFileResult::kOk) == accepted);
    FUZZ_CHECK(SameList(list, accepted ? decoded : before));
    // The list's gradients are the ones the gradient map is handed; the first few are enough.
    for (size_t i = 0; accepted && i < list.size() && i < 4; ++i)
        gradient_checks::CheckGradientMap(list[i], 0xFF000000u, 0xFFFFFFFFu,
                                          gradient_checks::kMapColours);
    return 0;
}
