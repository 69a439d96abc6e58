// The shortcut file (Shortcut.ini) from a file of the input's bytes: loading never crashes and
// never alters the file; a file the table refuses leaves the factory keys in force; a file it takes
// binds every command to exactly the key text and flags of the last group naming it (groups read
// from "0" up to the first without an id), every other command unbound; and what the table then
// saves loads back the same.
#include <QHash>
#include <QSettings>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/io/settings_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_qt.h"
#include "ui/hub/command_table.h"

namespace shortcut_file_fuzz {

std::string ReadBack(const std::wstring& path) {
    std::string bytes;
    if (FILE* f = std::fopen(std::filesystem::path(path).c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace shortcut_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace shortcut_file_fuzz;
    fuzz_qt::EnsureApplication();
    const std::wstring path = fuzz_files::Path("Shortcut.ini");
    if (!fuzz_files::Write(path, data, size)) return 0;
    const QString file = QString::fromStdWString(path);

    CommandTable table;
    const bool taken = table.load(file);
    FUZZ_CHECK(ReadBack(path) == std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(table.commands().size() == CommandTable::kCommandCount);
    const CommandTable defaults;

    // The file's own text, group by group, as the settings class reads it.
    QHash<QString, CommandEntry> last;
    std::unique_ptr<QSettings> read = neet::NewScreenedIniCopy(path, neet::SafeSettingsLine);
    if (read) {
        for (int n = 0; n < 100000; ++n) {
            const QString group = QString::number(n) + "/";
            const QVariant id = read->value(group + "id");
            if (!id.isValid()) break;
            CommandEntry entry;
            entry.id = id.toString();
            entry.key = read->value(group + "key").toString();
            entry.ctrl = read->value(group + "ctrl").toBool();
            entry.shift = read->value(group + "shift").toBool();
            entry.alt = read->value(group + "alt").toBool();
            last.insert(entry.id, entry);
        }
    }
    for (int i = 0; i < table.commands().size(); ++i) {
        const CommandEntry& entry = table.commands()[i];
        FUZZ_CHECK(entry.id == defaults.commands()[i].id);
        FUZZ_CHECK(entry.displayName == entry.id && entry.category.isEmpty());
        if (!taken) {
            FUZZ_CHECK(entry.sameBinding(defaults.commands()[i]));
        } else if (last.contains(entry.id)) {
            FUZZ_CHECK(entry.sameBinding(last.value(entry.id)));
        } else {
            FUZZ_CHECK(!entry.isBound());
        }
    }

    const QString copy = QString::fromStdWString(fuzz_files::Path("ShortcutCopy.ini"));
    if (!table.save(copy)) return 0;
    CommandTable again;
    FUZZ_CHECK(again.load(copy));
    for (int i = 0; i < table.commands().size(); ++i)
        FUZZ_CHECK(again.commands()[i].sameBinding(table.commands()[i]));
    // Asking for every key text (which drops a reserved Ctrl+W) keeps the table whole.
    for (const CommandEntry& entry : table.commands()) table.keyText(entry.id);
    CommandEntry found;
    FUZZ_CHECK(!table.findByBinding(table.reservedBindings()[0], found));
    return 0;
}
