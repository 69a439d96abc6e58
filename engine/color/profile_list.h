// The ICC profiles found at start-up, split into RGB and CMYK, and the probe that reads a
// profile file safely: regular files of a bounded size only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

// What ProbeIccProfile found.
constexpr int kIccProbeNone = 0;  // not a profile, too large, or another colour space
constexpr int kIccProbeRgb = 1;
constexpr int kIccProbeCmyk = 2;

// The colour space of a profile held in memory, and its description when name is given.
int ProbeIccProfile(const void* bytes, int64_t length, std::wstring* name);

// Reads a profile file whole. False for anything but a regular file of 1 to kIccMaxProfileBytes
// bytes: a FIFO or a device is never waited on, a huge file never allocated.
bool ReadIccProfileFile(const std::wstring& path, std::vector<uint8_t>& bytes);
// ReadIccProfileFile, then ProbeIccProfile.
int ProbeIccProfileFile(const std::wstring& path, std::wstring* name);

class CColorProfileList {
public:
    void Clear();
    // Every "*.icc" and "*.icm" regular file of the folder, by name ignoring case, goes to the
    // RGB or the CMYK lists; other colour spaces and unreadable files stay out. A profile
    // without a description is listed by its file name.
    void AddFolder(const std::wstring& folder);
    void Build(const std::vector<std::wstring>& folders);

    // Parallel lists: entry i of a name list describes entry i of the path list.
    std::vector<std::wstring> rgbPaths;
    std::vector<std::wstring> rgbNames;
    std::vector<std::wstring> cmykPaths;
    std::vector<std::wstring> cmykNames;
};

// The folders searched, in order: "color/icc" under each folder of XDG_DATA_DIRS
// (/usr/local/share and /usr/share when unset), "icc" under XDG_DATA_HOME (~/.local/share when
// unset), ~/.color/icc, then the program's own profile folder when given.
std::vector<std::wstring> IccProfileFolders(const std::wstring& ownFolder);

// The program's list, built once at start-up.
CColorProfileList& AppColorProfileList();

}  // namespace neet
