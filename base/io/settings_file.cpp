#include "base/io/settings_file.h"

#include <QSettings>
#include <QString>

#include "base/io/folder.h"

namespace neet {

std::unique_ptr<QSettings> NewIniSettings(const std::wstring& path) {
    auto settings = std::make_unique<QSettings>(ToQtPath(path), QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

}  // namespace neet
