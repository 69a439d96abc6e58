// Brush files of any bytes imported into a private data folder: nothing is written outside its
// three brush folders, a failed import leaves them empty, and an imported brush holds only
// finite values in range and names files that exist in its folders (or that it carried none of).
#include <filesystem>
#include <string>
#include <vector>

#include "formats/brush/brush_file.h"
#include "fuzz/brush_checks.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;
namespace fs = std::filesystem;

namespace brush_file_fuzz {

size_t CountFiles(const fs::path& folder) {
    std::error_code ec;
    size_t n = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->is_regular_file(ec) ? 1 : 0;
    return n;
}

}  // namespace brush_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brush_file_fuzz;
    const fs::path root = fuzz_files::Folder();
    const fs::path home = root / "home";
    std::error_code ec;
    fs::remove_all(home, ec);
    for (const char* sub : {"brush_bitmap", "brush_texture", "brush_script"})
        fs::create_directories(home / "data" / sub, ec);
    const std::wstring input = (home / "input.mdb").wstring();
    if (!fuzz_files::Write(input, data, size)) return 0;
    const TBrushFolders folders = {(home / "data/brush_bitmap/").wstring(),
                                   (home / "data/brush_texture/").wstring(),
                                   (home / "data/brush_script/").wstring()};

    CBrushInfo brush;
    std::vector<std::wstring> installed;
    const bool ok = ImportBrushMDB(input, brush, folders, &installed);
    brush_checks::CheckBrush(brush);
    const size_t inData = CountFiles(home / "data");
    FUZZ_CHECK(CountFiles(home) == inData + 1);  // the input, and the brush folders
    if (!ok) {
        FUZZ_CHECK(installed.empty() && inData == 0);
    } else {
        FUZZ_CHECK(inData == installed.size());
        // Compared as texts: a carried name need not be valid in the narrow encoding.
        for (const std::wstring& f : installed) {
            bool inside = false;
            for (const std::wstring& folder : {folders.images, folders.textures, folders.scripts})
                inside = inside || (f.compare(0, folder.size(), folder) == 0 &&
                                    f.find_first_of(L"/\\", folder.size()) == std::wstring::npos);
            FUZZ_CHECK(inside);
        }
    }
    fs::remove_all(home, ec);
    return 0;
}
