// The option dialogs of the animation exports (animated GIF, APNG, MP4) and of the conversions of
// an APNG file to an animated GIF or an MP4 video. Choices the commands keep between runs live in
// process-wide statics, read at construction and stored by the commands after a successful run.
#pragma once

#include <QDialog>
#include <QSize>

#include "ui/dialogs/kept_position.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class KeptPosition;

// The frame rate read from an editable text: not a base-10 integer gives 8, then held to 1..120.
int ParseAnimeFrameRate(const QString& text);
// The seconds of a conversion: a base-10 integer, else 0 (no limit).
int ParseConvertSeconds(const QString& text);
// (index + 1) Mbit/s for the bit-rate list's index 0..9.
int BitRateOfIndex(int index);

// The shared frame (title, position kept per dialog kind, button box) of the family.
class DialogAnimeBase : public DialogKeptPosition {
    Q_OBJECT

public:
    QSize sizeHint() const override;

protected:
    DialogAnimeBase(KeptPosition& position, int titleId, QSize hint);
    // The frame-rate row ("60" ... "1", "12" selected, "fps").
    QComboBox* addFrameRateRow();
    // The bit-rate row ("1" ... "10", the remembered index, "Mbps (Average bit rate)").
    QComboBox* addBitRateRow(int index);
    // The two summary labels, the "Fit within" box and the seconds row.
    void addConvertRows();
    void addButtons(bool stretchBelow);

    QSize hint;

public:
    QComboBox* rateCombo = nullptr;
    QComboBox* bitRateCombo = nullptr;
    QLabel* sourceLabel = nullptr;
    QLabel* summaryLabel = nullptr;
    QCheckBox* shortBox = nullptr;
    QComboBox* secondsCombo = nullptr;

    // The combo's edit text becomes n; the selected item stays.
    void setFrameRate(int n);
    int frameRate() const;
    // Conversions: the limit in seconds, 0 when the box is cleared or the text no integer.
    int targetSeconds() const;
    void setSummary(const QString& source, const QString& summary);

public slots:
    void onCheckShort(bool b);
};

class DialogAGIF : public DialogAnimeBase {
    Q_OBJECT

public:
    DialogAGIF();
    // After all frames were written.
    void storeChoices() const;
    static void resetRemembered();

    QCheckBox* loopBox = nullptr;
    QCheckBox* transparentBox = nullptr;
};

class DialogAPNG : public DialogAnimeBase {
    Q_OBJECT

public:
    DialogAPNG();
    // 0 plays for ever, else the loop count.
    int plays() const;
    void storeChoices() const;
    static void resetRemembered();

    QCheckBox* transparentBox = nullptr;
    QCheckBox* loopBox = nullptr;
    QLabel* countLabel = nullptr;
    QSpinBox* countBox = nullptr;

public slots:
    void onInfinite(bool b);
};

class DialogMP4 : public DialogAnimeBase {
    Q_OBJECT

public:
    DialogMP4();
    // Remembers the bit-rate index and gives its bits per second.
    int storeSettings() const;
    static void resetRemembered();
};

class DialogConvertGif : public DialogAnimeBase {
    Q_OBJECT

public:
    DialogConvertGif();
    static void resetRemembered();
};

class DialogConvertMp4 : public DialogAnimeBase {
    Q_OBJECT

public:
    DialogConvertMp4();
    int storeSettings() const;
    static void resetRemembered();
};
