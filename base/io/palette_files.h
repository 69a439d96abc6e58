// Palette groups and the colour history as they are kept between runs: the entry record, the
// built-in first group, the names of the sixteen group files, the INI files of groups, palette
// exports and the history, and the rule by which a drawn colour joins the history.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace neet {

// One named colour of a palette group or of the colour history; 0xAARRGGBB.
struct TPaletteEntry {
    uint32_t color = 0xFF000000u;
    std::wstring name = L"NONAME";

    bool operator==(const TPaletteEntry& o) const { return color == o.color && name == o.name; }
    bool operator!=(const TPaletteEntry& o) const { return !(*this == o); }
};

using TPalette = std::vector<TPaletteEntry>;

constexpr int kPaletteGroupCount = 16;
// The history never holds more; the oldest goes when a new colour comes.
constexpr int kColorHistoryMax = 256;

using TPaletteGroups = std::array<TPalette, kPaletteGroupCount>;

// "Palette.ini" for group 0 (and below), "Palette2.ini" ... "Palette16.ini" for groups 1 to 15.
std::wstring PaletteFileName(int group);
// Appends the 110 built-in colours that stand in for a missing first group file.
void AppendDefaultPalette(TPalette& palette);

// A palette file (a group file of the settings folder or an exported palette): one INI group per
// colour, "0/name", "0/r", "0/g", "0/b", "1/name" ... The list ends at the first index without a
// name; a missing channel reads 0, any other value keeps its low 8 bits, and every colour read
// is opaque. Values that are not what the writer puts there (serialised lists, escapes that
// could hide one) read as empty, so a hostile file costs no more than its size to read. False,
// with the palette unchanged, when no file exists at the path; otherwise the palette holds
// exactly what the file lists (possibly nothing).
bool ReadPaletteFile(const std::wstring& path, TPalette& palette);
// Replaces the file with the palette's colours, alpha left out (an empty palette leaves a file
// that lists none); false when the file could not be written, which leaves the previous file as
// it was.
bool WritePaletteFile(const std::wstring& path, const TPalette& palette);

// The colour history file: the palette layout without names, ended by the first index without
// "r". Reads at most kColorHistoryMax entries, all opaque and named "NONAME"; a missing file
// gives an empty history.
void ReadColorHistoryFile(const std::wstring& path, TPalette& history);
bool WriteColorHistoryFile(const std::wstring& path, const TPalette& history);

// Group n of the settings folder (folder ends in "/"): the group is emptied and read from its
// file; with no file, group 0 gets the built-in colours and the others stay empty. Out-of-range
// groups are left alone.
void LoadPaletteGroup(const std::wstring& folder, int group, TPalette& palette);
void LoadPaletteGroups(const std::wstring& folder, TPaletteGroups& groups);
// Writes every group that holds colours and removes the file of every empty group, so an
// emptied group starts from its default again. False when a group file could not be written.
bool SavePaletteGroups(const std::wstring& folder, const TPaletteGroups& groups);

// Puts the colour at the front of the history: an entry of exactly the same 32 bits (alpha
// counts) moves there; a new colour pushes out the oldest once the history is full.
void AddColorHistory(TPalette& history, uint32_t color);

}  // namespace neet
