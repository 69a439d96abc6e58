#include "base/io/settings_file.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstring>

#include "base/io/atomic_file.h"
#include "base/io/file.h"
#include "base/io/folder.h"

namespace neet {

namespace {

// Files larger than this are none of the program's: its largest hold a few megabytes.
constexpr qint64 kMaxSettingsBytes = 64 << 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// The value's elements as Qt's INI reader makes them: escapes resolved, quotes taken away, blanks
// after a closing quote skipped, split at commas outside quotes. Blanks at the ends are left for
// the caller to trim.
QStringList ValueElements(const QByteArray& s, bool utf8) {
    static const char kLetters[] = "abfnrtv\"?'\\";
    static const char kValues[] = "\a\b\f\n\r\t\v\"?'\\";
    QStringList elements;
    QString current;
    bool inQuotes = false;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '\\') {
            if (++i >= n) break;
            const char e = s[i++];
            const char* letter = e ? std::strchr(kLetters, e) : nullptr;
            if (letter) {
                current += QLatin1Char(kValues[letter - kLetters]);
            } else if (e == 'x' || DigitValue(e, 8) >= 0) {
                const int base = e == 'x' ? 16 : 8;
                uint32_t value = e == 'x' ? 0 : uint32_t(e - '0');
                bool digits = e != 'x';
                for (int d; i < n && (d = DigitValue(s[i], base)) >= 0; ++i, digits = true)
                    value = value * uint32_t(base) + uint32_t(d);
                if (digits) current += QChar(ushort(value));
            } else if ((e == '\n' || e == '\r') && i < n && (s[i] == '\n' || s[i] == '\r') &&
                       s[i] != e) {
                ++i;
            }
        } else if (c == '"') {
            ++i;
            inQuotes = !inQuotes;
            if (!inQuotes)
                while (i < n && IsBlank(s[i])) ++i;
        } else if (c == ',' && !inQuotes) {
            elements.append(current);
            current.clear();
            ++i;
        } else {
            int j = i + 1;
            while (j < n && s[j] != '\\' && s[j] != '"' && s[j] != ',') ++j;
            current += utf8 ? QString::fromUtf8(s.constData() + i, j - i)
                            : QString::fromLatin1(s.constData() + i, j - i);
            i = j;
        }
    }
    elements.append(current);
    return elements;
}

// Serialised types that read a fixed few bytes (numbers, characters, points, sizes, rectangles,
// lines, colours), by their ids in the stream version of settings files.
bool IsFixedSizeType(uint32_t id) {
    return (id >= 1 && id <= 7) || (id >= 19 && id <= 26) || id == 67 || (id >= 129 && id <= 135);
}

// Whether Qt turns the element into a value at no more cost than its length. Only "@Variant("
// and "@DateTime(" values are rebuilt from serialised bytes; the stream's first four bytes name
// the type. Blanks are trimmed at both ends, which at worst refuses an element Qt would keep as
// text.
bool ElementIsCheap(QString element) {
    while (!element.isEmpty() && (element.back() == ' ' || element.back() == '\t')) element.chop(1);
    int start = 0;
    while (start < element.size() && (element[start] == ' ' || element[start] == '\t')) ++start;
    element.remove(0, start);
    if (!element.startsWith(QLatin1Char('@')) || !element.endsWith(QLatin1Char(')'))) return true;
    if (element.startsWith(QLatin1String("@DateTime("))) return false;
    if (!element.startsWith(QLatin1String("@Variant("))) return true;
    const QByteArray stream = element.mid(9).toLatin1();
    if (stream.size() < 4) return true;
    const auto b = [&stream](int k) { return uint32_t(uchar(stream[k])); };
    return IsFixedSizeType(b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
}

bool ValueIsCheap(const QByteArray& value) {
    for (const bool utf8 : {true, false})
        for (const QString& element : ValueElements(value, utf8))
            if (!ElementIsCheap(element)) return false;
    return true;
}

std::unique_ptr<QSettings> OpenIni(const QString& file, bool utf8) {
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (utf8) settings->setIniCodec("UTF-8");
    return settings;
}

// The file's lines ('\n' apart) that the screen keeps, each ended by '\n'; `changed` tells whether
// the screen altered any line. False when the file cannot be read or is too large.
bool ScreenFile(const QString& path, TSettingsLineScreen screen, QByteArray& kept, bool& changed) {
    kept.clear();
    changed = false;
    QFile file(path);
    if (file.size() > kMaxSettingsBytes || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray all = file.readAll();
    kept.reserve(all.size() + 1);
    for (const QByteArray& bytes : all.split('\n')) {
        const QByteArray line = screen(bytes);
        changed = changed || line != bytes;
        if (!line.isEmpty()) {
            kept += line;
            kept += '\n';
        }
    }
    return true;
}

// Settings read from a temporary file holding the bytes, which the object owns.
std::unique_ptr<QSettings> OpenCopy(const QByteArray& bytes, bool utf8) {
    auto copy = std::make_unique<QTemporaryFile>();
    if (!copy->open() || copy->write(bytes) != bytes.size() || !copy->flush())
        return OpenIni(QString(), utf8);
    auto settings = OpenIni(copy->fileName(), utf8);
    copy.release()->setParent(settings.get());
    return settings;
}

// A hostile file is rewritten without its refused lines; one that cannot be, or is too large to
// read, is read from a screened copy.
std::unique_ptr<QSettings> NewScreenedSettings(const std::wstring& path, bool utf8) {
    const QString file = ToQtPath(path);
    if (!FileExists(path)) return OpenIni(file, utf8);
    QByteArray kept;
    if (QFile(file).size() <= kMaxSettingsBytes) {
        bool changed = false;
        // A file that cannot be read is no danger: Qt cannot read it either.
        if (!ScreenFile(file, SafeSettingsLine, kept, changed) || !changed)
            return OpenIni(file, utf8);
        if (WriteFileAtomically(path, kept.constData(), size_t(kept.size())))
            return OpenIni(file, utf8);
    }
    return OpenCopy(kept, utf8);
}

}  // namespace

QByteArray SafeSettingsLine(const QByteArray& line) {
    QByteArray body = line;
    if (body.endsWith('\r')) body.chop(1);
    // Qt ends a line at a carriage return too; the program writes none inside a line, nor NULs.
    if (body.contains('\r') || body.contains('\0')) return QByteArray();
    const int n = body.size();
    int start = 0;
    while (start < n && (IsBlank(body[start]) || body[start] == '\f' || body[start] == '\v'))
        ++start;
    if (start == n || body[start] == ';') return line;
    bool inQuotes = false;
    int equals = -1, end = n;
    for (int i = start; i < n; ++i) {
        const char c = body[i];
        if (c == '\\') {
            // A backslash at the end joins the next line to this one.
            if (++i == n) return QByteArray();
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '=' && !inQuotes && equals < 0) {
            equals = i;
        } else if (c == ';' && !inQuotes) {
            end = i;
            break;
        }
    }
    // An open quote joins the next line as well.
    if (inQuotes) return QByteArray();
    if (body[start] == '[') return body.indexOf(']', start) >= 0 ? line : QByteArray();
    if (equals < 0) return QByteArray();
    // Only an element that begins with '@' is rebuilt, and an '@' comes from the byte itself or
    // from an escape: most values have neither, and need no copy or parsing to tell.
    const char* value = body.constData() + equals + 1;
    const size_t length = size_t(end - equals - 1);
    if (!std::memchr(value, '@', length) && !std::memchr(value, '\\', length)) return line;
    return ValueIsCheap(body.mid(equals + 1, end - equals - 1)) ? line : QByteArray();
}

std::unique_ptr<QSettings> NewScreenedIniCopy(const std::wstring& path,
                                              TSettingsLineScreen screen) {
    QByteArray kept;
    bool changed = false;
    if (!ScreenFile(ToQtPath(path), screen, kept, changed)) return nullptr;
    return OpenCopy(kept, true);
}

std::unique_ptr<QSettings> NewIniReader(const std::wstring& path) {
    QByteArray kept;
    bool changed = false;
    if (!ScreenFile(ToQtPath(path), SafeSettingsLine, kept, changed)) return nullptr;
    return OpenCopy(kept, true);
}

std::unique_ptr<QSettings> NewIniSettings(const std::wstring& path) {
    return NewScreenedSettings(path, true);
}

std::unique_ptr<QSettings> NewLatin1IniSettings(const std::wstring& path) {
    return NewScreenedSettings(path, false);
}

}  // namespace neet
