// Random INI text read as the main settings file: every key of the file goes through its
// conversion with a current value that is in range, and whatever the file says, the value that
// comes out keeps the key's range and form, and the saved layout is judged without harm. Nothing
// crashes and nothing allocates without bound.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

#include "base/io/settings_file.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "ui/settings/setting_values.h"
#include "ui/settings/window_state_manager.h"

namespace setting_values_fuzz {

// A value of the key's range to start from, as the window's controls hold one.
QVariant currentFor(const SettingKey& key) {
    switch (key.form) {
        case SettingForm::Bool:
            return false;
        case SettingForm::Double:
            return key.lo;
        case SettingForm::UInt:
            return 0xFF000000u;
        case SettingForm::Text:
            return key.rule == SettingRule::MoveUnit ? QVariant(10) : QVariant(QString());
        case SettingForm::Bytes:
            return QByteArray();
        default:
            return key.rule == SettingRule::NotZero ? 1 : int(key.lo);
    }
}

}  // namespace setting_values_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace setting_values_fuzz;
    TFuzzInput in(data, size);
    const std::string file = in.Rest();
    const std::wstring path = fuzz_files::Path("Config.ini");
    if (!fuzz_files::Write(path, reinterpret_cast<const uint8_t*>(file.data()), file.size()))
        return 0;
    const std::unique_ptr<QSettings> settings = neet::NewIniSettings(path);
    for (const SettingKey& key : mainSettingKeys()) {
        const QVariant current = currentFor(key);
        FUZZ_CHECK(settingInRange(key, current));
        const QVariant stored = settings->value(QString::fromLatin1(key.name));
        const QVariant value = settingValue(key, stored, current);
        FUZZ_CHECK(settingInRange(key, value));
        if (!stored.isValid()) FUZZ_CHECK(value == current);
    }
    // Whatever the layout bytes hold, judging them reads within them and ends.
    (void)windowLayoutIsSane(settingToBytes(settings->value(QStringLiteral("main/windowState2"))),
                             0);
    return 0;
}
