// The names of the files and sub-folders of the data folder that more than one part of the program
// reads or writes, the palette file names, the built-in first palette and the backup folder name.
#pragma once

#include <QDateTime>
#include <QString>

#include "base/io/palette_files.h"

// Each returns a new string holding the bare name, without folder and without a final "/".
namespace SettingsNames {
QString brushNew();
QString eraserNew();
QString brushSize();
QString grad();
QString newHistory();
QString shortcut();
QString brushBitmap();
QString brushPath();
QString brushScript();
QString brushTexture();
QString newTemplate();
QString timelapse();
QString backupSettings();
QString iccProfile();
}  // namespace SettingsNames

// "Palette.ini" for slot 0 and below, then "Palette2.ini" .. "Palette16.ini" for slots 1 .. 15.
QString paletteFileName(int slot);

// Appends the 110 built-in colours that stand in for a missing first palette file.
void defaultPalette(neet::TPalette& palette);

// The name of the backup folder an export at that local time writes: yyyyMMdd_hhmm.
QString settingsBackupName(const QDateTime& when);
