// The installed font families as the text features offer them, and the process-wide tables of
// face names and character sets built from them once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace neet {

// Character-set codes kept with each face: Japanese families and their "@" variants carry
// kFontCharSetJapanese, every other face kFontCharSetDefault.
constexpr int32_t kFontCharSetDefault = 0;
constexpr int32_t kFontCharSetJapanese = 128;

// What the font list needs to know of one installed family.
struct TFontFamilyInfo {
    std::wstring name;
    bool writesJapanese = false;
    // Japanese, Chinese (either script) or Korean: such a family gets an "@" entry.
    bool writesCjk = false;
};

// Face names in offer order with their character sets. Names are compared exactly
// (case-sensitive); the first entry of a name wins.
class CFontList {
public:
    // Rebuilds the list from the installed families (an empty list without a GUI application).
    // With japaneseFirst, the families that write Japanese come first with character set 128,
    // then every family with 0; each family writing Japanese, Chinese or Korean is followed by
    // its "@" entry with the same character set. Families keep the font database's order.
    void Enumerate(bool japaneseFirst);
    // The same from a given family list (the font database's, or a test's).
    void EnumerateFamilies(const std::vector<TFontFamilyInfo>& families, bool japaneseFirst);
    // The installed families as the font database reports them.
    static std::vector<TFontFamilyInfo> InstalledFamilies();

    // Appends the face unless the name is already listed; true when appended.
    bool Add(const std::wstring& name, int32_t charSet);
    // Drops the face; true when it was listed.
    bool Remove(const std::wstring& name);
    // index receives the first match, -1 when absent.
    bool Find(const std::wstring& name, int32_t& index) const;
    // 0 when the name is not listed.
    int32_t GetCharSet(const std::wstring& name) const;
    // Empty outside 0 .. Count() - 1.
    std::wstring GetName(int32_t index) const;
    int32_t GetCharSetAt(int32_t index) const;
    int32_t Count() const { return int32_t(names.size()); }
    void Clear();

private:
    std::vector<std::wstring> names;
    std::vector<int32_t> charSets;
};

// The process-wide list (empty until RefreshFontList runs).
CFontList& GlobalFontList();

// Builds the process-wide list and the tables from the installed families, once per process;
// later calls do nothing. GUI thread only.
void RefreshFontList();
// Whether RefreshFontList has done its work.
bool FontTablesBuilt();
// Replaces the tables with the list's entries in order (RefreshFontList's last step; tests use
// it to offer a chosen set of faces). Marks the tables built.
void SetFontTables(const CFontList& list);
// Empty tables and the list, as before start-up (tests of the start-up step).
void ResetFontTablesForTesting();

// The names and character-set tables, in the same order: an index into one is an index into the
// other (the text dialog's font combo box and the font chooser show this order).
const std::vector<std::wstring>& FontNameTable();
const std::vector<int32_t>& FontCharSetTable();
// The character set of a face in the tables; 0 when absent.
int32_t LookupFontCharSet(const std::wstring& face);
// The index of a face in the tables; -1 when absent.
int32_t LookupFontIndex(const std::wstring& face);

}  // namespace neet
