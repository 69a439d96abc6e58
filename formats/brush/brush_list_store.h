// Where the brush panel's two lists live between runs: the XML list files, written through a
// temporary beside them that takes the list's name in one step, read back with the temporary
// as the fallback of a missing list; and the older INI lists and group files, read only.
#pragma once

#include <string>
#include <vector>

#include "brush/model/brush_group.h"
#include "brush/model/brush_info.h"

namespace neet {

// The list file through the XML codec; the scroll position is written 0 and read and dropped.
bool loadBrushXml(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                  std::vector<TBrushGroup>& groups, int& currentIndex);
bool saveBrushXml(const std::wstring& path, const std::vector<CBrushInfo>& brushes,
                  const std::vector<TBrushGroup>& groups, int currentIndex);

// Appends the entries of an INI brush list ("0/name", "0/type", ...; "version" and
// "activeIndex" without a prefix) and returns how many were read; currentIndex becomes
// "activeIndex" (0 when missing). A missing or unreadable file gives 0. Group indices outside
// the list's groups are the caller's to check (FixBrushGroups, once the groups are read).
int loadLegacyBrushIni(const std::wstring& path, std::vector<CBrushInfo>& brushes,
                       int& currentIndex);

// Replaces groups with those of an INI group file ("0/name", "0/expand", ...); the first entry
// without a name ends the list.
void readBrushGroupIni(const std::wstring& path, std::vector<TBrushGroup>& groups);

// What LoadBrushListFile found.
struct TBrushListLoad {
    bool loaded = false;         // the vectors and index hold a list read from disk
    bool fromTemporary = false;  // read from the temporary, which then took the list's name
    // The path an unreadable list was moved to, so that the next save does not replace it; the
    // caller tells the user once. Empty when nothing was moved.
    std::wstring keptAside;
};

// Reads the list file; a list that does not read is moved aside. When the list is missing (or
// was moved aside) a temporary that reads whole is used instead and renamed to the list.
// Nothing loaded leaves the vectors and the index unchanged.
TBrushListLoad LoadBrushListFile(const std::wstring& listPath, const std::wstring& temporaryPath,
                                 std::vector<CBrushInfo>& brushes, std::vector<TBrushGroup>& groups,
                                 int& currentIndex);

// Moves a complete temporary (written by saveBrushXml) over the list in one step; false, both
// files as they were, when it cannot.
bool ReplaceBrushListFile(const std::wstring& temporaryPath, const std::wstring& listPath);

// One list as it is saved: its file, the temporary beside it and what goes into them.
struct TBrushListFile {
    std::wstring listPath;
    std::wstring temporaryPath;
    const std::vector<CBrushInfo>& brushes;
    const std::vector<TBrushGroup>& groups;
    int currentIndex;
};

// What SaveBrushListPair did, for the window's three warnings.
struct TBrushListSave {
    bool written = false;         // both temporaries were written whole
    bool brushReplaced = false;   // the brush list now holds the new list
    bool eraserReplaced = false;  // the eraser list now holds the new list
};

// Saves the brush and eraser lists: both temporaries are written first (both are attempted);
// only when both are whole does each replace its list. A list that was not replaced is exactly
// as it was; its temporary stays for the next start.
TBrushListSave SaveBrushListPair(const TBrushListFile& brushes, const TBrushListFile& erasers);

// Tests: while armed, ReplaceBrushListFile fails as a refused rename would.
void ArmBrushListReplaceFailure(bool armed);

}  // namespace neet
