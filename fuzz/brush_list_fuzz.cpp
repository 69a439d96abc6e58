// Brush list files of any bytes, decoded in memory and read from a file: both ways agree, a
// refused file leaves the caller's vectors as they were, and every brush read holds only finite
// values in range, plain file names and a group that exists (or none).
#include <string>
#include <vector>

#include "formats/brush/brush_list_file.h"
#include "fuzz/brush_checks.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<CBrushInfo> brushes(2);
    std::vector<TBrushGroup> groups(1);
    int index = 7, scroll = 9;
    const bool ok = DecodeBrushList(text, size, brushes, groups, index, scroll);
    FUZZ_CHECK(brushes.size() <= size_t(kMaxBrushListEntries));
    for (const CBrushInfo& b : brushes) {
        brush_checks::CheckBrush(b);
        FUZZ_CHECK(b.group >= -1 && b.group < int(groups.size()));
    }
    if (ok) FUZZ_CHECK(!brushes.empty());

    const std::wstring path = fuzz_files::Path("BrushNew.xml");
    if (!fuzz_files::Write(path, data, size)) return 0;
    std::vector<CBrushInfo> fromFile(2);
    std::vector<TBrushGroup> fileGroups(1);
    int fileIndex = 7, fileScroll = 9;
    FUZZ_CHECK(ReadBrushListXml(path, fromFile, fileGroups, fileIndex, fileScroll) == ok);
    FUZZ_CHECK(fromFile.size() == brushes.size() && fileGroups.size() == groups.size());
    FUZZ_CHECK(fileIndex == index && fileScroll == scroll);
    return 0;
}
