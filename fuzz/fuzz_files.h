// Scratch files for harnesses whose readers take a path: one folder per process under the
// temporary folder, removed when the process ends, and the input written to a file in it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

inline void RemoveFolder();

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path p = std::filesystem::temp_directory_path(ec) /
                                        ("brelvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p, ec);
        return p;
    }();
    // Registered once the path is whole, so the removal runs before the path is destroyed.
    static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
    (void)removedAtExit;
    return folder;
}

inline void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

// The path of name inside the folder, as the readers take it.
inline std::wstring Path(const char* name) {
    return (Folder() / name).wstring();
}

// Writes the bytes to the named file (replacing it); false when it cannot be written.
inline bool Write(const std::wstring& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(std::filesystem::path(path).c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz_files
