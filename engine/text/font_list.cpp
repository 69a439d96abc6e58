// The font list over Qt's font database (fontconfig underneath) and the process-wide tables.
#include "engine/text/font_list.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace neet {

namespace {

// names and charSets are parallel and change together. built is a flag of its own because a
// finished table may be empty.
struct TFontTables {
    std::vector<std::wstring> names;
    std::vector<int32_t> charSets;
    bool built = false;
};

TFontTables& Tables() {
    static TFontTables tables;
    return tables;
}

}  // namespace

// Qt's font database needs a QGuiApplication, hence the empty result without one.
std::vector<TFontFamilyInfo> CFontList::InstalledFamilies() {
    std::vector<TFontFamilyInfo> out;
    if (!QGuiApplication::instance()) return out;
    const QFontDatabase database;
    const QStringList families = database.families();
    out.reserve(size_t(families.size()));
    for (const QString& family : families) {
        // EnumerateFamilies makes the "@" entries itself, so those the database reports are left
        // out.
        if (family.isEmpty() || family.startsWith(QLatin1Char('@'))) continue;
        TFontFamilyInfo info;
        info.name = family.toStdWString();
        const QList<QFontDatabase::WritingSystem> systems = database.writingSystems(family);
        info.writesJapanese = systems.contains(QFontDatabase::Japanese);
        info.writesCjk = info.writesJapanese ||
                         systems.contains(QFontDatabase::SimplifiedChinese) ||
                         systems.contains(QFontDatabase::TraditionalChinese) ||
                         systems.contains(QFontDatabase::Korean);
        out.push_back(std::move(info));
    }
    return out;
}

void CFontList::Enumerate(bool japaneseFirst) {
    EnumerateFamilies(InstalledFamilies(), japaneseFirst);
}

// The second pass runs over all families and relies on Add refusing names already listed. A Latin
// family followed by a Japanese one thus gives, with japaneseFirst, the Japanese family and its
// "@" entry with 128, then the Latin one with 0. Without japaneseFirst every face gets 0.
void CFontList::EnumerateFamilies(const std::vector<TFontFamilyInfo>& families,
                                  bool japaneseFirst) {
    Clear();
    const auto addFamily = [this](const TFontFamilyInfo& f, int32_t charSet) {
        if (f.name.empty()) return;
        Add(f.name, charSet);
        if (f.writesCjk) Add(L"@" + f.name, charSet);
    };
    if (japaneseFirst) {
        for (const TFontFamilyInfo& f : families) {
            if (f.writesJapanese) addFamily(f, kFontCharSetJapanese);
        }
    }
    for (const TFontFamilyInfo& f : families) addFamily(f, kFontCharSetDefault);
}

bool CFontList::Add(const std::wstring& name, int32_t charSet) {
    int32_t index = -1;
    if (Find(name, index)) return false;
    names.push_back(name);
    charSets.push_back(charSet);
    return true;
}

// Both vectors lose the same position, which keeps them parallel; indexes of later faces drop by
// one.
bool CFontList::Remove(const std::wstring& name) {
    int32_t index = -1;
    if (!Find(name, index)) return false;
    names.erase(names.begin() + index);
    charSets.erase(charSets.begin() + index);
    return true;
}

bool CFontList::Find(const std::wstring& name, int32_t& index) const {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            index = int32_t(i);
            return true;
        }
    }
    index = -1;
    return false;
}

// 0 is also kFontCharSetDefault, so callers that must tell an absent face from a default one need
// Find.
int32_t CFontList::GetCharSet(const std::wstring& name) const {
    int32_t index = -1;
    return Find(name, index) ? charSets[size_t(index)] : 0;
}

std::wstring CFontList::GetName(int32_t index) const {
    if (index < 0 || index >= Count()) return std::wstring();
    return names[size_t(index)];
}

int32_t CFontList::GetCharSetAt(int32_t index) const {
    if (index < 0 || index >= Count()) return 0;
    return charSets[size_t(index)];
}

void CFontList::Clear() {
    names.clear();
    charSets.clear();
}

CFontList& GlobalFontList() {
    static CFontList list;
    return list;
}

// Call it once the GUI application exists: before that the family list is empty, yet the tables
// would be marked built and later calls would return here. Tables set earlier through
// SetFontTables also stop it.
void RefreshFontList() {
    if (Tables().built) return;
    CFontList& list = GlobalFontList();
    list.Enumerate(true);
    SetFontTables(list);
}

bool FontTablesBuilt() {
    return Tables().built;
}

void SetFontTables(const CFontList& list) {
    TFontTables& t = Tables();
    t.names.clear();
    t.charSets.clear();
    for (int32_t i = 0; i < list.Count(); ++i) {
        t.names.push_back(list.GetName(i));
        // Looking up by name gives this entry's own character set, because Add keeps names unique
        // within a list.
        t.charSets.push_back(list.GetCharSet(t.names.back()));
    }
    t.built = true;
}

void ResetFontTablesForTesting() {
    // Assigns into the existing object, so references handed out by FontNameTable and
    // FontCharSetTable stay valid and see the emptied vectors.
    Tables() = TFontTables();
    GlobalFontList().Clear();
}

const std::vector<std::wstring>& FontNameTable() {
    return Tables().names;
}

const std::vector<int32_t>& FontCharSetTable() {
    return Tables().charSets;
}

int32_t LookupFontIndex(const std::wstring& face) {
    const std::vector<std::wstring>& names = Tables().names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == face) return int32_t(i);
    }
    return -1;
}

// The index found in names is used on charSets directly, which holds because SetFontTables fills
// both in step.
int32_t LookupFontCharSet(const std::wstring& face) {
    const int32_t index = LookupFontIndex(face);
    return index < 0 ? 0 : Tables().charSets[size_t(index)];
}

}  // namespace neet
