#include "base/io/palette_files.h"

#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <memory>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "base/io/folder.h"
#include "base/io/settings_file.h"

namespace neet {

namespace {

// The built-in first group, row by row; the repeated colours belong to it.
constexpr uint32_t kDefaultPalette[] = {
    0xFF000000, 0xFF1A1A1A, 0xFF343434, 0xFF4C4C4C, 0xFF656565, 0xFF7F7F7F, 0xFF9A9A9A, 0xFFB3B3B3,
    0xFFCCCCCC, 0xFFE5E5E5, 0xFFFFF6DF, 0xFFFFD79B, 0xFFFFBB7E, 0xFFF1A570, 0xFFDF7D4E, 0xFFD75C36,
    0xFFB72129, 0xFFB7215A, 0xFFB7215A, 0xFF7C156D, 0xFFFFF1DF, 0xFFFFF1DF, 0xFFFCA68E, 0xFFFF867E,
    0xFFFC676B, 0xFFD0907E, 0xFFC27662, 0xFFC56764, 0xFFBE5068, 0xFFB33F89, 0xFFFFE4D4, 0xFFF1B8A3,
    0xFFEDAC93, 0xFFED9C7F, 0xFFEA8A6D, 0xFFDB5E4D, 0xFFCC5448, 0xFFBA4032, 0xFF962229, 0xFF6A2528,
    0xFFFFDCE1, 0xFFFFC6CD, 0xFFFFA6AF, 0xFFFF8994, 0xFFFF737E, 0xFFFF505B, 0xFFF53E5D, 0xFFF5225A,
    0xFFFC1C67, 0xFFDB0986, 0xFFFFFCD9, 0xFFFFF144, 0xFFFFC400, 0xFFFFAB36, 0xFFFF8325, 0xFFFD510A,
    0xFFFF1408, 0xFFFF3671, 0xFFFF0DA1, 0xFFFF37CB, 0xFFF8FF24, 0xFFDEFF25, 0xFFC8F150, 0xFFB1E91D,
    0xFFACD833, 0xFF49D11D, 0xFF21B84F, 0xFF259B71, 0xFF007B79, 0xFF00A9A6, 0xFF3DD1C3, 0xFF74F5E9,
    0xFF72F8FF, 0xFFB9FFF8, 0xFFE3FFFF, 0xFFCAF3FF, 0xFF8EE5FF, 0xFF47D5FF, 0xFF00A8FF, 0xFF0068C6,
    0xFF0068C6, 0xFF08367E, 0xFFDCE7FF, 0xFFA7C4FF, 0xFF64A1FF, 0xFF0065FF, 0xFF595EFF, 0xFF9595FF,
    0xFFC3CAFF, 0xFFD9C3FF, 0xFFC892FF, 0xFFAB64DC, 0xFF7C18C3, 0xFFE626C8, 0xFFDCDBCF, 0xFFE3D4CF,
    0xFFF0D8DC, 0xFFE9CFDD, 0xFFDFD5E6, 0xFFCAD9E6, 0xFFCAE2E6, 0xFFD8E9E0, 0xFFE2E9D8, 0xFFFF0000,
    0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFFFFFF,
};
static_assert(sizeof(kDefaultPalette) / sizeof(kDefaultPalette[0]) == 110,
              "the built-in group holds 110 colours");

QString Key(int index, const char* name) {
    return QString::number(index) + QLatin1Char('/') + QLatin1String(name);
}

// In a name, every escape is one that Qt turns into a character that is neither a letter nor "@",
// none ends the line, and the quotes pair up: otherwise Qt joins the next line to this value.
bool EscapesAreSafe(const QString& value) {
    static const QString kSafe = QStringLiteral("abfnrtv\"'?\\;,");
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('"')) quoted = !quoted;
        if (value[i] != QLatin1Char('\\')) continue;
        if (++i == value.size() || !kSafe.contains(value[i])) return false;
    }
    return !quoted;
}

// The line as Qt may read it when it opens the file, or empty to leave it out. Qt rebuilds every
// "@Variant(...)" value from its serialised bytes at once, before any key is asked for, and a
// list or region there can ask for gigabytes or loop for minutes. So only what these files hold
// passes: section headers, channels that are plain decimals or a serialised byte exactly as the
// writer puts it, and names that can form no "@Variant(" once Qt has removed quotes and escapes. A
// refused value becomes empty, so its key is still there (a channel reads 0, a name is empty).
QByteArray SafeLine(const QByteArray& bytes) {
    static const QRegularExpression kSection(QStringLiteral(R"re(^\s*\[[^\]]*\]\s*$)re"));
    static const QRegularExpression kKey(QStringLiteral(R"re(^\s*(\d+[\\/])?(name|r|g|b)\s*=)re"));
    static const QString kByte = QStringLiteral(
        R"re(@Variant\(\\0\\0\\0\\x86(\\[0abfnrtv"\\]|\\x[0-9a-fA-F]{1,2}|[^\\"])\))re");
    static const QRegularExpression kChannel(QStringLiteral(R"re(^\s*([+-]?\d{1,20}|)re") + kByte +
                                             QStringLiteral(R"re(|")re") + kByte +
                                             QStringLiteral(R"re(")\s*$)re"));
    static const QRegularExpression kVariant(QStringLiteral(R"re((^|^@|[^@]|[^@]@)Variant\()re"));
    const QString line = QString::fromUtf8(bytes.constData(), bytes.size());
    const QRegularExpressionMatch key = kKey.match(line);
    if (!key.hasMatch()) return kSection.match(line).hasMatch() ? bytes : QByteArray();
    const QString value = line.mid(key.capturedEnd());
    const bool safe = key.captured(2) == QLatin1String("name")
                          ? EscapesAreSafe(value) && !kVariant.match(value).hasMatch()
                          : kChannel.match(value).hasMatch();
    return safe ? bytes : line.left(key.capturedEnd()).toUtf8();
}

// Whatever the value is (a serialised byte, a plain decimal, garbage), its integer's low byte.
uint32_t Channel(const QSettings& settings, int index, const char* name) {
    return uint32_t(settings.value(Key(index, name)).toLongLong()) & 0xFFu;
}

uint32_t ReadColor(const QSettings& settings, int index) {
    return 0xFF000000u | Channel(settings, index, "r") << 16 | Channel(settings, index, "g") << 8 |
           Channel(settings, index, "b");
}

// Names keep no control characters that the file would hold as numeric escapes (which the
// readers refuse), nor halves of surrogate pairs.
QString CleanName(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x07 || (u > 0x0D && u < 0x20) || u == 0x7F || c.isSurrogate()) continue;
        clean.append(c);
    }
    return clean;
}

// An unquoted name with commas reads as a list in INI files; it is one name all the same.
std::wstring ReadName(const QSettings& settings, int index) {
    const QVariant value = settings.value(Key(index, "name"));
    if (value.type() == QVariant::StringList)
        return CleanName(value.toStringList().join(QStringLiteral(", "))).toStdWString();
    return CleanName(value.toString()).toStdWString();
}

// Channels go in as one-byte values, as the files of earlier versions hold them.
void WriteColor(QSettings& settings, int index, uint32_t color) {
    settings.setValue(Key(index, "r"), QVariant::fromValue<uchar>(uchar(color >> 16)));
    settings.setValue(Key(index, "g"), QVariant::fromValue<uchar>(uchar(color >> 8)));
    settings.setValue(Key(index, "b"), QVariant::fromValue<uchar>(uchar(color)));
}

// An empty list still leaves a file: Qt writes none for a settings object without keys.
bool Finish(QSettings& settings, const std::wstring& path) {
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
    return FileExists(path) || WriteFileAtomically(path, nullptr, 0);
}

}  // namespace

std::wstring PaletteFileName(int group) {
    if (group <= 0) return L"Palette.ini";
    return L"Palette" + std::to_wstring(group + 1) + L".ini";
}

void AppendDefaultPalette(TPalette& palette) {
    for (uint32_t color : kDefaultPalette) palette.push_back(TPaletteEntry{color, L"NONAME"});
}

bool ReadPaletteFile(const std::wstring& path, TPalette& palette) {
    if (!FileExists(path)) return false;
    TPalette read;
    const std::unique_ptr<QSettings> settings = NewScreenedIniCopy(path, SafeLine);
    for (int i = 0; settings && settings->contains(Key(i, "name")); ++i)
        read.push_back(TPaletteEntry{ReadColor(*settings, i), ReadName(*settings, i)});
    palette.swap(read);
    return true;
}

bool WritePaletteFile(const std::wstring& path, const TPalette& palette) {
    const std::unique_ptr<QSettings> settings = NewIniSettings(path);
    settings->clear();
    for (size_t i = 0; i < palette.size(); ++i) {
        settings->setValue(Key(int(i), "name"),
                           CleanName(QString::fromStdWString(palette[i].name)));
        WriteColor(*settings, int(i), palette[i].color);
    }
    return Finish(*settings, path);
}

void ReadColorHistoryFile(const std::wstring& path, TPalette& history) {
    history.clear();
    if (!FileExists(path)) return;
    const std::unique_ptr<QSettings> settings = NewScreenedIniCopy(path, SafeLine);
    if (!settings) return;
    for (int i = 0; i < kColorHistoryMax && settings->contains(Key(i, "r")); ++i)
        history.push_back(TPaletteEntry{ReadColor(*settings, i), L"NONAME"});
}

bool WriteColorHistoryFile(const std::wstring& path, const TPalette& history) {
    const std::unique_ptr<QSettings> settings = NewIniSettings(path);
    settings->clear();
    for (size_t i = 0; i < history.size(); ++i) WriteColor(*settings, int(i), history[i].color);
    return Finish(*settings, path);
}

void LoadPaletteGroup(const std::wstring& folder, int group, TPalette& palette) {
    if (group < 0 || group >= kPaletteGroupCount) return;
    palette.clear();
    if (!ReadPaletteFile(folder + PaletteFileName(group), palette) && group == 0)
        AppendDefaultPalette(palette);
}

void LoadPaletteGroups(const std::wstring& folder, TPaletteGroups& groups) {
    for (int n = 0; n < kPaletteGroupCount; ++n) LoadPaletteGroup(folder, n, groups[size_t(n)]);
}

bool SavePaletteGroups(const std::wstring& folder, const TPaletteGroups& groups) {
    bool ok = true;
    for (int n = 0; n < kPaletteGroupCount; ++n) {
        const std::wstring path = folder + PaletteFileName(n);
        if (groups[size_t(n)].empty())
            RemoveFile(path);
        else
            ok = WritePaletteFile(path, groups[size_t(n)]) && ok;
    }
    return ok;
}

void AddColorHistory(TPalette& history, uint32_t color) {
    const auto same = std::find_if(history.begin(), history.end(),
                                   [color](const TPaletteEntry& e) { return e.color == color; });
    if (same != history.end())
        history.erase(same);
    else if (history.size() >= size_t(kColorHistoryMax))
        history.resize(size_t(kColorHistoryMax) - 1);
    history.insert(history.begin(), TPaletteEntry{color, L"NONAME"});
}

}  // namespace neet
