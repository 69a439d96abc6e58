// The brush-size file (BrushSize.ini) and the size dialog's text from the input's bytes: reading
// never crashes or alters the file, every size it gives may be kept and there are never more than
// the list's bound; a written list reads back the same, and the next and previous commands on the
// sorted list only ever land on its own entries.
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"
#include "ui/panels/brush/brush_size_file.h"

namespace brush_size_file_fuzz {

void CheckList(const std::vector<double>& sizes) {
    FUZZ_CHECK(sizes.size() <= size_t(kBrushSizeListMax));
    for (double size : sizes) FUZZ_CHECK(isKeptBrushSize(size));
}

void CheckSteps(std::vector<double> sizes, double current) {
    std::sort(sizes.begin(), sizes.end());
    for (const auto& step : {nextBrushSize(sizes, current), prevBrushSize(sizes, current)})
        if (step) FUZZ_CHECK(std::find(sizes.begin(), sizes.end(), *step) != sizes.end());
}

}  // namespace brush_size_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brush_size_file_fuzz;
    fuzz_qt::EnsureApplication();
    const std::wstring path = fuzz_files::Path("BrushSize.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;

    const std::vector<double> read = readBrushSizeFile(path);
    FUZZ_CHECK(!read.empty());
    CheckList(read);
    CheckSteps(read, read.front());

    const std::wstring copy = fuzz_files::Path("BrushSizeCopy.ini");
    if (writeBrushSizeFile(copy, read)) FUZZ_CHECK(readBrushSizeFile(copy) == read);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const std::vector<double> parsed = parseBrushSizeText(text);
    CheckList(parsed);
    if (!parsed.empty()) CheckSteps(parsed, parsed.back());
    return 0;
}
