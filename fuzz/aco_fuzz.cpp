// Swatch files of any bytes, decoded in memory and imported from a file: both ways agree, a
// refused input leaves the group as it was, an accepted one gives between one and the counted
// number of opaque unnamed colours without reading past the counted bytes, and those colours
// written out and read back come back the same.
#include <string>
#include <vector>

#include "formats/aco/aco_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TPalette before = {TPaletteEntry{0xFF123456u, L"kept"}};
    TPalette decoded = before;
    const EAcoResult result = DecodeACO(data, size, decoded);
    if (result == EAcoResult::Ok) {
        FUZZ_CHECK(size >= 4 && data[0] == 0 && data[1] == 1);
        const size_t count = size_t(data[2]) << 8 | data[3];
        FUZZ_CHECK(!decoded.empty() && decoded.size() <= count && size >= 4 + 10 * count);
        for (const TPaletteEntry& e : decoded)
            FUZZ_CHECK((e.color >> 24) == 0xFF && e.name == L"NONAME");
        const std::vector<uint8_t> bytes = EncodeACO(decoded);
        TPalette again;
        FUZZ_CHECK(DecodeACO(bytes.data(), bytes.size(), again) == EAcoResult::Ok);
        FUZZ_CHECK(again == decoded);
    } else {
        FUZZ_CHECK(result == EAcoResult::NotSupported);
        FUZZ_CHECK(decoded == before);
    }

    const std::wstring path = fuzz_files::Path("swatch.aco");
    if (!fuzz_files::Write(path, data, size)) return 0;
    TPalette imported = before;
    FUZZ_CHECK(ImportACO(path, imported) == result);
    FUZZ_CHECK(imported == decoded);
    return 0;
}
