// Path helpers on texts from the input, and MakeUniquePath in a private folder: the input
// names a few files to create (relative to the folder, which is the working folder), then asks
// for a free path near one of them. A "free" path must really be free, and FileExists must
// agree with the file system.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io/convert.h"
#include "base/io/file.h"
#include "fuzz/fuzz_input.h"

namespace file_path_fuzz {

std::string g_folder;

void RemoveFolder() {
    if (g_folder.empty()) return;
    const std::string command = "rm -rf '" + g_folder + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", g_folder.c_str());
}

// A private working folder, made once and removed at exit.
bool EnterFolder() {
    if (!g_folder.empty()) return true;
    char pattern[] = "/tmp/brelvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_folder = pattern;
    std::atexit(RemoveFolder);
    return chdir(pattern) == 0;
}

bool ExistsOnDisk(const std::wstring& path) {
    struct stat st;
    return stat(neet::WStringToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// File names without separators or NUL, never "." or ".."; at most 40 bytes.
std::wstring FileNameFrom(TFuzzInput& in) {
    std::string s = in.Text(40);
    for (char& c : s)
        if (c == '/' || c == '\0') c = '_';
    if (s.empty() || s == "." || s == "..") s = "f" + s;
    // Only names that survive the trip through wide text, so the file on disk has this name.
    const std::wstring w = neet::Utf8ToWString(s);
    return neet::WStringToUtf8(w) == s ? w : std::wstring(L"g");
}

void CheckPathText(const std::wstring& path, const std::wstring& ext) {
    const std::wstring name = neet::GetFileName(path);
    const std::wstring e = neet::GetExtension(path);
    FUZZ_CHECK(e.empty() || e[0] == L'.');
    FUZZ_CHECK(e.size() <= name.size());
    FUZZ_CHECK(neet::GetExtensionLower(path).size() == e.size());
    // Putting the extension back changes nothing; a new one is what the path then ends in.
    FUZZ_CHECK(neet::ReplaceExtension(path, e) == path);
    const std::wstring replaced = neet::ReplaceExtension(path, ext);
    if (e.empty()) {
        FUZZ_CHECK(replaced == path);
    } else {
        FUZZ_CHECK(replaced.size() >= ext.size() &&
                   replaced.compare(replaced.size() - ext.size(), ext.size(), ext) == 0);
        FUZZ_CHECK(replaced.size() + e.size() == path.size() + ext.size());
    }
}

}  // namespace file_path_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace file_path_fuzz;
    TFuzzInput in(data, size);
    if (in.Byte() & 1) {
        const std::wstring ext = L"." + neet::Utf8ToWString(in.Text(6));
        const std::wstring path = neet::Utf8ToWString(in.Rest());
        std::wstring noSlash = ext;
        for (wchar_t& c : noSlash)
            if (c == L'/') c = L'_';
        CheckPathText(path, noSlash);
        return 0;
    }
    if (!EnterFolder()) return 0;
    std::vector<std::wstring> made;
    const int files = in.Range(1, 4);
    for (int i = 0; i < files; ++i) {
        const std::wstring name = FileNameFrom(in);
        if (FILE* f = std::fopen(neet::WStringToUtf8(name).c_str(), "wb")) {
            std::fclose(f);
            made.push_back(name);
        }
    }
    for (const std::wstring& name : made) {
        FUZZ_CHECK(ExistsOnDisk(name));
        FUZZ_CHECK(neet::FileExists(name));
        neet::CBinaryFile file;
        FUZZ_CHECK(file.OpenRead(name));
    }
    if (!made.empty()) {
        const std::wstring& target = made[in.Range(0, int(made.size()) - 1)];
        const std::wstring unique = neet::MakeUniquePath(target);
        FUZZ_CHECK(!unique.empty());
        FUZZ_CHECK(!ExistsOnDisk(unique));
        FUZZ_CHECK(neet::GetExtension(unique) == neet::GetExtension(target));
    }
    for (const std::wstring& name : made) std::remove(neet::WStringToUtf8(name).c_str());
    return 0;
}
