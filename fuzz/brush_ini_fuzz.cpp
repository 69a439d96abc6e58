// Older INI brush lists and group files of any bytes: entries appended only, at most the list
// limit of them, every brush with finite values in range and plain file names.
#include <string>
#include <vector>

#include "formats/brush/brush_list_file.h"
#include "formats/brush/brush_list_store.h"
#include "fuzz/brush_checks.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring path = fuzz_files::Path("Brush.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;
    std::vector<CBrushInfo> brushes(1);
    int index = 5;
    const int read = loadLegacyBrushIni(path, brushes, index);
    FUZZ_CHECK(read >= 0 && read <= kMaxBrushListEntries);
    FUZZ_CHECK(brushes.size() == size_t(read) + 1);
    for (const CBrushInfo& b : brushes) brush_checks::CheckBrush(b);

    // The settings class may have rewritten the file; it is written again for the groups.
    if (!fuzz_files::Write(path, data, size)) return 0;
    std::vector<TBrushGroup> groups(3);
    readBrushGroupIni(path, groups);
    FUZZ_CHECK(groups.size() <= size_t(kMaxBrushListEntries));
    return 0;
}
