// The settings object that every settings file of the program is read and written through: an
// INI file in UTF-8, so keys and values in any language survive a save and a load.
#pragma once

#include <memory>
#include <string>

class QSettings;

namespace neet {

// A new INI settings object on the path (the file need not exist yet); the caller owns it.
// Values are written when the object is destroyed or synced.
std::unique_ptr<QSettings> NewIniSettings(const std::wstring& path);

}  // namespace neet
