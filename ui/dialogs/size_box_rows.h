// The "fits in the following size" box shared by the export and the sketch-posting options: a
// width row and a height row ("Width [ ] px"), showing the box kept in the main settings, and
// the box read back and kept again.
#pragma once

class QBoxLayout;
class QLineEdit;
class QSettings;
class QWidget;

struct TSizeBoxRows {
    QLineEdit* width = nullptr;
    QLineEdit* height = nullptr;
    const char* widthKey = nullptr;
    const char* heightKey = nullptr;
};

// Appends the two rows to box, their widgets owned by owner. The fields show the settings' values
// under the keys: 800 when missing (or without settings), 0 for a value that is no number.
TSizeBoxRows AddSizeBoxRows(QWidget* owner, QBoxLayout* box, const QSettings* settings,
                            const char* widthKey, const char* heightKey);

// Both fields whole numbers of at least 1: the box, kept in the settings when there are any, and
// true. Otherwise false, nothing written: a box of 0 or less would shrink a picture to nothing.
bool ReadSizeBox(const TSizeBoxRows& rows, QSettings* settings, int& width, int& height);
