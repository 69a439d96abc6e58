// The time-lapse options asked before a recording starts (or always-record is switched on): a
// mirrored picture, the selection, the draft layers.
#pragma once

#include <QDialog>

#include "ui/dialogs/kept_position.h"

class QCheckBox;

// The three choices, kept by the main settings ("timelapse/mirror", "timelapse/select",
// "timelapse/draft").
struct TLapseOptions {
    bool mirror = false;
    bool select = false;
    bool draft = true;
};

class DialogLapse : public DialogKeptPosition {
    Q_OBJECT

public:
    // The boxes start from the options; only storeSettings writes them back.
    explicit DialogLapse(TLapseOptions* options, QWidget* parent = nullptr);

    void storeSettings();

    QCheckBox* mirrorBox() const { return mirror; }
    QCheckBox* selectBox() const { return selection; }
    QCheckBox* draftBox() const { return draft; }

    // Forgets the position, as a fresh start of the program has it.
    static void resetRemembered();

private:
    TLapseOptions* options;
    QCheckBox* mirror = nullptr;
    QCheckBox* selection = nullptr;
    QCheckBox* draft = nullptr;
};
