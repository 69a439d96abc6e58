// The choice offered when an animated picture is opened: convert it to MP4 video or an animated
// GIF, or load its frames as the layers of a new document.
#pragma once

#include <QDialog>
#include <QSize>

#include "ui/dialogs/kept_position.h"

class QRadioButton;
class QShowEvent;

class DialogOpenApng : public DialogKeptPosition {
    Q_OBJECT

public:
    enum class EChoice { kMp4, kGif, kCanvas };

    // With conversions (an animated PNG) the MP4 choice is checked at every opening; without,
    // both conversions are shown disabled and "Load as Canvas" is checked.
    explicit DialogOpenApng(QWidget* parent = nullptr, bool conversions = false);

    // The checked choice; kCanvas when none is checked.
    EChoice choice() const;
    QSize sizeHint() const override;

    QRadioButton* mp4Choice() const { return mp4Button; }
    QRadioButton* gifChoice() const { return gifButton; }
    QRadioButton* canvasChoice() const { return canvasButton; }

    // Forgets the position, as a fresh start of the program has it.
    static void resetRemembered();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* mp4Button = nullptr;
    QRadioButton* gifButton = nullptr;
    QRadioButton* canvasButton = nullptr;
};
