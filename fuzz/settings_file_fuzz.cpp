// Settings files of any content read through the UTF-8 INI object, then a value in any language
// written into the same file: every key reads without harm, every line Qt writes passes the
// screen, and the written value reads back as it was, next to whatever the file held. The same
// bytes read as a palette group file and as the colour history give opaque colours, a history no
// longer than its limit, and lists that the writers keep as they are.
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "base/io/palette_files.h"
#include "base/io/settings_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"

using namespace neet;

namespace settings_file_fuzz {

void CheckPaletteReaders(const std::wstring& path) {
    TPalette palette;
    FUZZ_CHECK(ReadPaletteFile(path, palette));
    for (const TPaletteEntry& e : palette) FUZZ_CHECK((e.color >> 24) == 0xFF);
    TPalette history = {TPaletteEntry{0xFF010203u, L"old"}};
    ReadColorHistoryFile(path, history);
    FUZZ_CHECK(history.size() <= size_t(kColorHistoryMax));
    for (const TPaletteEntry& e : history)
        FUZZ_CHECK((e.color >> 24) == 0xFF && e.name == L"NONAME");

    const std::wstring copy = fuzz_files::Path("Palette.ini");
    if (WritePaletteFile(copy, palette)) {
        TPalette back;
        FUZZ_CHECK(ReadPaletteFile(copy, back));
        FUZZ_CHECK(back == palette);
    }
    if (WriteColorHistoryFile(copy, history)) {
        TPalette back;
        ReadColorHistoryFile(copy, back);
        FUZZ_CHECK(back == history);
    }
}

}  // namespace settings_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace settings_file_fuzz;
    TFuzzInput in(data, size);
    const std::string value = in.Text(64);
    const std::string file = in.Rest();
    const std::wstring path = fuzz_files::Path("settings.ini");
    if (!fuzz_files::Write(path, reinterpret_cast<const uint8_t*>(file.data()), file.size()))
        return 0;
    CheckPaletteReaders(path);

    const QString written = QString::fromUtf8(value.data(), int(value.size()));
    {
        std::unique_ptr<QSettings> settings = NewIniSettings(path);
        for (const QString& key : settings->allKeys()) (void)settings->value(key).toString();
        settings->setValue(QStringLiteral("fuzz/value"), written);
        settings->sync();
        // A file Qt cannot parse or write is left alone.
        if (settings->status() != QSettings::NoError) return 0;
    }
    QFile output(QString::fromStdWString(path));
    if (output.open(QIODevice::ReadOnly))
        for (const QByteArray& line : output.readAll().split('\n'))
            FUZZ_CHECK(SafeSettingsLine(line) == line);
    std::unique_ptr<QSettings> again = NewIniSettings(path);
    if (again->status() != QSettings::NoError) return 0;
    FUZZ_CHECK(again->value(QStringLiteral("fuzz/value")).toString() == written);
    return 0;
}
