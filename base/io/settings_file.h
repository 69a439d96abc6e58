// The settings object that every settings file of the program is read and written through: an
// INI file in UTF-8, so keys and values in any language survive a save and a load; and the
// screen that keeps Qt from rebuilding hostile serialised values as it opens such a file.
#pragma once

#include <QByteArray>
#include <memory>
#include <string>

class QSettings;

namespace neet {

// A new INI settings object on the path (the file need not exist yet); the caller owns it.
// Values are written when the object is destroyed or synced. Qt rebuilds every serialised value
// of the file as it opens it, so the file is screened first: a line whose value Qt would rebuild
// from anything but a few bytes (a serialised list, map, string or region, which may count
// entries by the billion), a line Qt would join to the next one, or a line that holds no key is
// taken out of the file, which keeps every other line as it was. A file that cannot be rewritten
// is left alone and read from a screened copy, one too large to be the program's reads as empty;
// what is then written goes nowhere.
std::unique_ptr<QSettings> NewIniSettings(const std::wstring& path);
// The same for files that have always been written as Qt's escaped Latin-1 text.
std::unique_ptr<QSettings> NewLatin1IniSettings(const std::wstring& path);

// A line of a settings file as it may reach Qt, or empty to take it out.
using TSettingsLineScreen = QByteArray (*)(const QByteArray& line);
// The general screen of NewIniSettings: the line itself when it is blank, a comment, a section
// header, or a key whose value Qt reads at no more cost than its length; otherwise empty.
QByteArray SafeSettingsLine(const QByteArray& line);
// A settings object (UTF-8) reading a copy of the file that holds only the lines the screen
// keeps; the copy goes with the object, and nothing written to it reaches the file. Null when the
// file cannot be read or is too large to be a settings file.
std::unique_ptr<QSettings> NewScreenedIniCopy(const std::wstring& path, TSettingsLineScreen screen);
// A settings object (UTF-8) for reading a file that must stay as it is: a copy of the lines the
// general screen keeps, so that what it reads is the file's content now (Qt's own cache of a
// file rewritten within a millisecond at the same size would give the old one). The caller
// writes nothing to it. Null when the file cannot be read or is too large to be a settings file.
std::unique_ptr<QSettings> NewIniReader(const std::wstring& path);

}  // namespace neet
