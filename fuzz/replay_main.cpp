// Replays kept fuzz inputs without libFuzzer: `fuzz_replay <harness> <file or folder>...` runs the
// harness once per file (folders are walked in name order) and fails when a path is missing.
// A harness that finds a fault aborts, so the test fails with the harness's message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/replay.h"

namespace fs = std::filesystem;

namespace {

bool RunFile(const TReplayEntry& entry, const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A copy of exactly the input's size, so reads past the end show under AddressSanitizer.
    std::vector<uint8_t> data(bytes);
    entry.run(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <harness> <file or folder>...\n", argv[0]);
        return 2;
    }
    const TReplayEntry* entry = nullptr;
    for (const TReplayEntry* e = kReplayEntries; e->name; ++e)
        if (std::strcmp(e->name, argv[1]) == 0) entry = e;
    if (!entry) {
        std::fprintf(stderr, "no harness named %s\n", argv[1]);
        return 2;
    }
    int files = 0;
    for (int i = 2; i < argc; ++i) {
        // Absolute, since a harness may change the working folder.
        std::error_code ec;
        const fs::path root = fs::absolute(argv[i], ec);
        if (fs::is_directory(root, ec)) {
            std::vector<fs::path> paths;
            for (const auto& item : fs::recursive_directory_iterator(root, ec))
                if (item.is_regular_file()) paths.push_back(item.path());
            std::sort(paths.begin(), paths.end());
            for (const fs::path& p : paths) {
                if (!RunFile(*entry, p)) return 1;
                ++files;
            }
        } else if (fs::is_regular_file(root, ec)) {
            if (!RunFile(*entry, root)) return 1;
            ++files;
        } else {
            std::fprintf(stderr, "missing: %s\n", argv[i]);
            return 1;
        }
    }
    std::printf("%s: %d inputs replayed\n", entry->name, files);
    return 0;
}
