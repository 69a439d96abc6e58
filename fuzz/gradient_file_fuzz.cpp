// Gradient files of any bytes, decoded in memory and imported from a file: both ways agree, a
// refused file leaves the list as it was, and an accepted gradient has its ends pinned, maps
// pixels through full tables and, once written out and read back, reads the same every time
// after.
#include <string>
#include <vector>

#include "formats/gradient/gradient_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/gradient_checks.h"
#include "image/plain/gradient_edit.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const CGradient before = CGradient::MakeDefault(L"before");
    CGradient decoded = before;
    const bool accepted = DecodeGradientMDG(text, size, decoded);
    if (!accepted) {
        FUZZ_CHECK(SameGradient(decoded, before));
    } else {
        FUZZ_CHECK(decoded.stops.size() <= kMaxGradientStops);
        if (decoded.stops.size() >= 2)
            FUZZ_CHECK(decoded.stops.front().position == 0.0 &&
                       decoded.stops.back().position == 1.0);
    }
    if (accepted && gradient_checks::Printable(decoded)) {
        const std::string once = EncodeGradientMDG(decoded);
        CGradient first, second;
        FUZZ_CHECK(DecodeGradientMDG(once.data(), once.size(), first));
        const std::string twice = EncodeGradientMDG(first);
        FUZZ_CHECK(DecodeGradientMDG(twice.data(), twice.size(), second));
        FUZZ_CHECK(SameGradient(first, second));
    }

    const std::wstring path = fuzz_files::Path("input.mdg");
    if (!fuzz_files::Write(path, data, size)) return 0;
    std::vector<CGradient> list = {before};
    const EGradientFileResult result = ImportGradientMDG(path, list, 1);
    FUZZ_CHECK((result == EGradientFileResult::kOk) == accepted);
    FUZZ_CHECK(list.size() == (accepted ? 2u : 1u));
    FUZZ_CHECK(SameGradient(list[0], before));
    if (accepted) FUZZ_CHECK(list[1].importFileName == L"input.mdg" && !list[1].IsModified());
    // An imported gradient is one the gradient map may be handed.
    if (accepted)
        gradient_checks::CheckGradientMap(list[1], 0xFF204060u, 0xFFF0E0D0u,
                                          gradient_checks::kMapColours);
    return 0;
}
